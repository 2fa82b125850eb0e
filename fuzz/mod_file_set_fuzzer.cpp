// Modification file sets from outside: the input is split at the first two '\x01' bytes into
// the SD file, the alternative-names file and the UniProt-terminal-names file (missing parts
// are absent files). The set is imported record by record into a real database and rolled
// back. A bad record must be reported as action 'E', never thrown; the import must end after
// at most one call per line, and every action must be one of I, U, S, E.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <string_view>

#include "core/base/errors.h"
#include "core/database/fileset/modification_import.h"
#include "core/database/modification_database.h"
#include "testlib/modification_database_files.h"

namespace {

using namespace quorvane;

test::TempFolder& folder() {
    static test::TempFolder temp;
    return temp;
}

void open_database() {
    const std::string file = folder().file("fuzz.database");
    test::make_modification_database(file);
    ModificationDatabase& database = modification_database();
    database.file_name = file;
    database.monitored = false;
    open_modification_database(true);
    execute_sql("pragma synchronous = OFF;");
    execute_sql("pragma journal_mode = MEMORY;");
}

// Writes the part to the file and returns its name.
std::string write(const std::string& name, std::string_view part) {
    const std::string path = folder().file(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(part.data(), static_cast<std::streamsize>(part.size()));
    return path;
}

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "mod_file_set: %s\n", what.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool opened = (open_database(), true);
    (void)opened;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string parts[3];
    int count = 0;
    for (; count < 2; ++count) {
        const auto cut = input.find('\x01');
        if (cut == std::string_view::npos) {
            break;
        }
        parts[count] = write("part" + std::to_string(count), input.substr(0, cut));
        input.remove_prefix(cut + 1);
    }
    parts[count] = write("part" + std::to_string(count), input);
    ++count;
    const auto name = [&](int i) { return i < count ? parts[i].c_str() : nullptr; };

    ModificationImport& run = modification_import();
    try {
        run.begin(name(0), name(1), name(2));
        std::size_t lines = 4;
        for (const std::uint8_t byte :
             std::string_view(reinterpret_cast<const char*>(data), size)) {
            lines += byte == '\n' ? 1 : 0;
        }
        for (std::size_t calls = 0;; ++calls) {
            if (calls > lines) {
                fault("the import did not end");
            }
            run.import_record();
            const std::string actions = "IUSE";
            if (!run.message().empty() && actions.find(run.action()) == std::string::npos) {
                fault("unknown action");
            }
            if (run.more() == 0) {
                break;
            }
        }
        run.end(false);
    } catch (const std::exception& error) {
        fault("unexpected " + describe_exception(error));
    }
    return 0;
}

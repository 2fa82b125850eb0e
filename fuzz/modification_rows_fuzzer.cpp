// Rows of the modification database as another program may have written them, loaded into the
// registry. The input is split at '\x01' into the fields of one modification, one alternative
// name and one UniProt terminal name (see kFields); missing fields are empty. The rows are
// stored in a real database file, then loaded by name and by key, and checked for duplicates.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/errors.h"
#include "core/database/modification_database.h"
#include "core/database/modification_loading.h"
#include "core/database/sqlite3x.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/modification_database_files.h"

namespace {

using namespace quorvane;

enum Field {
    kName,
    kStructure,
    kResidueCode,
    kEndpoint,
    kUniprotName,
    kUniprotNameDform,
    kGpmawName,
    kKey,
    kDformKey,
    kAltName,
    kTransform,
    kTermName,
    kTermResidueCode,
    kTermTransform,
    kFields
};

std::vector<std::string> split(std::string_view input) {
    std::vector<std::string> fields;
    while (fields.size() + 1 < kFields) {
        const auto cut = input.find('\x01');
        if (cut == std::string_view::npos) {
            break;
        }
        fields.emplace_back(input.substr(0, cut));
        input.remove_prefix(cut + 1);
    }
    fields.emplace_back(input);
    fields.resize(kFields);
    return fields;
}

void run(const std::string& sql, const std::vector<std::string>& values) {
    sqlite3x::SqlCommand command(modification_database().connection, sql);
    for (std::size_t i = 0; i < values.size(); ++i) {
        command.bind_text(static_cast<int>(i + 1), values[i]);
    }
    command.execute();
}

// A bad row fails with the error class of the component that refuses it, all of them runtime
// errors (an impossible valence, an unreadable molfile, a registry rule); a logic error (a
// subscript out of range, a bad argument) or anything else is a fault.
bool expected(const std::exception& error) {
    return dynamic_cast<const std::runtime_error*>(&error) != nullptr;
}

void open_database() {
    static test::TempFolder folder;
    const std::string file = folder.file("fuzz.database");
    test::make_modification_database(file);
    ModificationDatabase& database = modification_database();
    database.file_name = file;
    database.monitored = false;
    open_modification_database(true);
    // Speed over durability: the file is thrown away.
    execute_sql("pragma synchronous = OFF;");
    execute_sql("pragma journal_mode = MEMORY;");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool opened = (open_database(), true);
    (void)opened;
    const auto f = split(std::string_view(reinterpret_cast<const char*>(data), size));
    execute_sql("delete from uniprot_terminal_names;");
    execute_sql("delete from alt_mod_names;");
    execute_sql("delete from modifications where id <> '';");
    default_translator().clear();
    try {
        run("insert into modifications (id, primary_name, structure, residue_code, "
            "terminal_endpoint, uniprot_name, uniprot_name_dform, gpmaw_name, structure_key, "
            "structure_key_dform) values ('M1', ?, ?, ?, ?, ?, ?, ?, ?, ?);",
            {f[kName], f[kStructure], f[kResidueCode], f[kEndpoint], f[kUniprotName],
             f[kUniprotNameDform], f[kGpmawName], f[kKey], f[kDformKey]});
        run("insert into alt_mod_names (id, alternative_name, modification_id, transform) "
            "values ('A1', ?, 'M1', ?);",
            {f[kAltName], f[kTransform]});
        run("insert into uniprot_terminal_names (id, name, terminal_mod_id, residue_code, "
            "residue_mod_id, residue_transform) values ('U1', ?, 'M1', ?, '', ?);",
            {f[kTermName], f[kTermResidueCode], f[kTermTransform]});
    } catch (const sqlite3x::database_error&) {
        return 0;  // rows the schema refuses never reach the registry
    }
    const auto attempt = [](auto&& call) {
        try {
            call();
        } catch (const std::exception& error) {
            if (!expected(error)) {
                std::fprintf(stderr, "unexpected %s\n", describe_exception(error).c_str());
                std::abort();
            }
        }
    };
    attempt([&] { load_modifications_by_names({f[kName], f[kAltName], f[kTermName]}); });
    default_translator().clear();
    attempt([&] { load_modifications_by_keys({f[kEndpoint]}, {f[kKey]}); });
    attempt([&] {
        const char endpoint = f[kEndpoint].empty() ? ' ' : f[kEndpoint][0];
        check_duplicate_keys("", f[kKey], f[kDformKey], f[kGpmawName], endpoint);
    });
    return 0;
}

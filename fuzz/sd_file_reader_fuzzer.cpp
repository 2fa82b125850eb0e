// SD files come from users and other programs, and SD text from the clipboard.
#include <cstddef>
#include <cstdint>
#include <string>

#include "clients/shared/sd_file_reader.h"

namespace {

using namespace quorvane;

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_name(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (upper(a[k]) != upper(b[k])) {
            return false;
        }
    }
    return true;
}

// A record read has a molfile that ends at "M  END" and items with names and values that are
// not empty, no two names alike.
void check_record(const client::TSDFileReader& reader) {
    check(reader.Molfile().ends_with("M  END\r\n"));
    const auto& fields = reader.Fields();
    for (std::size_t k = 0; k < fields.size(); ++k) {
        check(!fields[k].name.empty() && !fields[k].value.empty());
        check(reader.GetField(fields[k].name) == fields[k].value);
        for (std::size_t j = 0; j < k; ++j) {
            check(!same_name(fields[j].name, fields[k].name));
        }
    }
    check(fields.empty() == reader.FieldList().empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    client::TSDFileReader reader;
    reader.OpenText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.sdf");
    // Every call but the last takes at least one line.
    for (std::size_t calls = 0;; ++calls) {
        check(calls <= size + 1);
        try {
            if (!reader.NextRecord()) {
                break;
            }
            check_record(reader);
        } catch (const client::SDFileReaderError&) {
        }
        check(reader.BytesRead() <= 3 * static_cast<std::uint64_t>(size) + 2);
    }
    return 0;
}

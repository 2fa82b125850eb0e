// The SD reader on a stream without end: the input given again and again, as a device or a
// growing file would. No call may read without end: each reads at most five times the
// reader's part limit, records read are whole, and errors are the reader's own.
#include <cstddef>
#include <cstdint>
#include <string>

#include "clients/shared/sd_file_reader.h"
#include "clients/shared/text_line_reader.h"

namespace {

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvane;
    if (size == 0) {
        return 0;
    }
    const std::string chunk(reinterpret_cast<const char*>(data), size);
    std::uint64_t given = 0;
    client::TSDFileReader reader;
    reader.OpenLines(client::TextLineReader::from_chunks([&] {
                         given += chunk.size();
                         return chunk;
                     }),
                     "endless");
    for (int call = 0; call < 2; ++call) {
        const std::uint64_t before = given;
        try {
            if (!reader.NextRecord()) {
                break;  // a Ctrl-Z in the input ends it
            }
            check(reader.Molfile().ends_with("M  END\r\n"));
        } catch (const client::SDFileReaderError&) {
        }
        check(given - before <=
              5 * client::TSDFileReader::max_part_length + 2 * chunk.size() + 65536);
    }
    return 0;
}

// The SD reader on a stream without end: the input given again and again, as a device or a
// growing file would. No call may read without end: each reads at most four parts of the
// reader's limit and a line past it, records read are whole, and errors are the reader's own.
// The reader's
// limits are set small, so that every input reaches them in few lines: at the default limit
// each input would read tens of megabytes.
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

constexpr std::size_t kPartLimit = 2048;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvane;
    if (size == 0) {
        return 0;
    }
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The input repeated into chunks of some length, so that a short input is not read a few
    // bytes a call.
    std::string chunk = input;
    while (chunk.size() < kPartLimit / 4) {
        chunk += input;
    }
    std::uint64_t given = 0;
    client::TSDFileReader reader(kPartLimit);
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
        check(given - before <= 4 * (3 * kPartLimit + 3) + 2 * chunk.size());
    }
    return 0;
}

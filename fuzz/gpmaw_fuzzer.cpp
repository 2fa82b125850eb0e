// GPMAW files come from colleagues: any input must give a protein or a GpmawReaderError, and
// what reads is written and read back unchanged. The writer may refuse only what a GPMAW file
// cannot hold (below); any other refusal means that the reader took what it should have refused.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/formats/gpmaw/gpmaw_reader.h"
#include "core/formats/gpmaw/gpmaw_writer.h"
#include "fuzz/sequence_file_round_trip.h"

namespace {

// The writer's deliberate refusals that a file read here can meet:
// - a modification name or difference formula over 20 characters, the field width of the
//   format (a long inline definition, or a cycle tag and "{d}" added to a long name);
// - a modification name with a blank, which would end its field (an inline definition);
// - a long comment whose wrapped piece would read back as the inline-definition marker.
bool deliberate_refusal(const std::string& message) {
    for (const char* refusal : {"is too long (max. ", "' holds a blank, which would end its field",
                                "would read back as the start of the inline modification data"}) {
        if (message.find(refusal) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvane;
    fuzz::check_sequence_file_round_trip<GpmawReader, GpmawWriter, GpmawReaderError,
                                         GpmawWriterError>(data, size, deliberate_refusal);
    return 0;
}

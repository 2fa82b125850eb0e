// UniProt entries are pasted from anywhere: any input must give a protein or a
// UniprotReaderError, and what reads is written and read back unchanged. The writer may
// refuse only what the format cannot state, listed below; any other refusal of an entry that
// was read is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/formats/uniprot/uniprot_reader.h"
#include "core/formats/uniprot/uniprot_writer.h"
#include "fuzz/sequence_file_round_trip.h"

namespace {

// The writer's deliberate refusals (see uniprot_writer.h).
const char* const kDeliberateRefusals[] = {
    // a position beyond the six columns of a feature line
    "does not fit the six columns of a feature line",
    // a comment whose wrapped line reads back as a marker of the inline definitions
    "would read back as a marker of the inline modification data",
};

bool is_deliberate_refusal(const std::string& message) {
    for (const char* refusal : kDeliberateRefusals) {
        if (message.find(refusal) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvane;
    fuzz::check_sequence_file_round_trip<UniprotReader, UniprotWriter, UniprotReaderError,
                                         UniprotWriterError>(data, size, is_deliberate_refusal);
    return 0;
}

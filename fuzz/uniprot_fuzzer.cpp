// UniProt entries are pasted from anywhere: any input must give a protein or a
// UniprotReaderError, and what reads is written and read back unchanged (the writer refuses
// only what the format cannot state: positions beyond six columns).
#include <cstddef>
#include <cstdint>

#include "core/formats/uniprot/uniprot_reader.h"
#include "core/formats/uniprot/uniprot_writer.h"
#include "fuzz/sequence_file_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvane;
    fuzz::check_sequence_file_round_trip<UniprotReader, UniprotWriter, UniprotReaderError,
                                         UniprotWriterError>(data, size);
    return 0;
}

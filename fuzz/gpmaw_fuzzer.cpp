// GPMAW files come from colleagues: any input must give a protein or a GpmawReaderError, and
// what reads is refused by the writer or written and read back unchanged.
#include <cstddef>
#include <cstdint>

#include "core/formats/gpmaw/gpmaw_reader.h"
#include "core/formats/gpmaw/gpmaw_writer.h"
#include "fuzz/sequence_file_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvane;
    fuzz::check_sequence_file_round_trip<GpmawReader, GpmawWriter, GpmawReaderError,
                                         GpmawWriterError>(data, size);
    return 0;
}

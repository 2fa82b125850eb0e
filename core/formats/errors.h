#pragma once
// Error classes of the sequence file formats: one for each reader and each writer.

#include "core/base/errors.h"

namespace quorvane {

QUORVANE_ERROR_CLASS(FastaReaderError);
QUORVANE_ERROR_CLASS(FastaWriterError);
QUORVANE_ERROR_CLASS(GpmawReaderError);
QUORVANE_ERROR_CLASS(GpmawWriterError);
QUORVANE_ERROR_CLASS(UniprotReaderError);
QUORVANE_ERROR_CLASS(UniprotWriterError);

}  // namespace quorvane

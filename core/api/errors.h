#pragma once
// Error classes of the exported interface.

#include "core/base/errors.h"

namespace quorvane {

// A protein argument that no reader takes: too short, or in no format the library knows.
QUORVANE_ERROR_CLASS(ProteinParseError);
// A text result that would be longer than the caller's limit.
QUORVANE_ERROR_CLASS(ResultTooLargeError);

}  // namespace quorvane

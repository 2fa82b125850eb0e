#pragma once
// Error classes of the protein model.

#include "core/base/errors.h"

namespace quorvane {

QUORVANE_ERROR_CLASS(ResidueTableError);
// Raised by the checks of modification structures before they are registered.
QUORVANE_ERROR_CLASS(StructureCheckError);

}  // namespace quorvane

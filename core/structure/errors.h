#pragma once
// Error classes of the structure layer.

#include "core/base/errors.h"

namespace quorvane {

// Proteins the all-atom builder cannot build or lay out, and bad builder requests.
QUORVANE_ERROR_CLASS(MoleculeBuilderError);

}  // namespace quorvane

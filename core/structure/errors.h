#pragma once
// Error classes of the structure layer.

#include "core/base/errors.h"
#include "core/protein/errors.h"

namespace quorvane {

// MoleculeBuilderError (core/protein/errors.h): proteins the all-atom builder cannot build or
// lay out, and bad builder requests.
// Modification structures the transform and orientation tools refuse, and bad tool requests.
QUORVANE_ERROR_CLASS(StructureTransformError);
// Structures the fragment finder cannot map onto a protein.
QUORVANE_ERROR_CLASS(FragmentFinderError);

}  // namespace quorvane

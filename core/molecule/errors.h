/*
 * Declares one error class per area of the molecule toolkit, each through QUORVANE_ERROR_CLASS, so
 * callers can catch formula, valence, periodic table, file, InChI, rendering or mapping failures
 * separately.
 */
#pragma once
// Error classes of the molecule toolkit.

#include "core/base/errors.h"

namespace quorvane {

QUORVANE_ERROR_CLASS(MoleculeError);
QUORVANE_ERROR_CLASS(ValenceError);
QUORVANE_ERROR_CLASS(PeriodicTableError);
QUORVANE_ERROR_CLASS(FormulaError);
QUORVANE_ERROR_CLASS(MdlReaderError);
QUORVANE_ERROR_CLASS(MdlWriterError);
QUORVANE_ERROR_CLASS(QvnMolReaderError);
QUORVANE_ERROR_CLASS(QvnMolWriterError);
QUORVANE_ERROR_CLASS(InChIGeneratorError);
QUORVANE_ERROR_CLASS(MoleculeRendererError);
QUORVANE_ERROR_CLASS(MoleculeMapperError);

}  // namespace quorvane

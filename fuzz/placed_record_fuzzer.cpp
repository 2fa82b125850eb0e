// Modification records come from the database, file sets and inline definitions as any molfile
// reads. The copy a chain places of one, residue or terminal, keeps every atom, bond and join,
// and finite coordinates stay finite, or it is refused with a transform error.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/molecule/errors.h"
#include "core/molecule/mdl/mdl_reader.h"
#include "core/molecule/model/molecule.h"
#include "core/structure/errors.h"
#include "core/structure/modification_tools/modification_tools.h"

namespace {

using namespace quorvane;

bool finite(const Molecule& molecule) {
    for (const Atom* atom : molecule.atoms) {
        if (!std::isfinite(atom->x) || !std::isfinite(atom->y)) {
            return false;
        }
    }
    return true;
}

// Places a fresh reading of the text as `kind` (-1, 1 terminal; 0 residue) and checks the copy.
void place(const std::string& text, int kind) {
    Molecule molecule;
    std::istringstream in(text);
    MdlReader::instance().read(in, molecule);
    const std::size_t atoms = molecule.atoms.size();
    const std::size_t bonds = molecule.bonds.size();
    const bool was_finite = finite(molecule);
    try {
        if (kind == 0) {
            place_residue_modification(molecule);
        } else {
            place_terminal_modification(molecule, kind);
        }
    } catch (const StructureTransformError&) {
        return;
    }
    if (molecule.atoms.size() != atoms || molecule.bonds.size() != bonds ||
        (was_finite && !finite(molecule))) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        for (const int kind : {0, -1, 1}) {
            place(text, kind);
        }
    } catch (const MdlReaderError&) {
        return 0;
    }
    return 0;
}

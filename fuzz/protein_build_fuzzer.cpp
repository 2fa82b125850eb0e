// Any protein that HVK text describes must build in every expansion mode into a whole
// molecule with one formula, or be refused with the same builder error in every mode; layout
// keeps the formula. Valences are the one exception: a residue left condensed is a pseudo-atom
// that takes any number of bonds, so an overfull atom inside it shows only in the modes that
// expand it. A mode may thus build where a more expanded one exceeds a valence, never the
// other way round; the modes that get past valences still agree.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/molecule/errors.h"
#include "core/molecule/formula/formula.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/errors.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/errors.h"
#include "testlib/known_modifications.h"

namespace {

using namespace quorvane;

bool register_once() {
    test::register_known_modifications();
    return true;
}

// Indexes equal positions and every bond joins two listed atoms that list it.
bool whole(const Molecule& molecule) {
    for (std::size_t i = 0; i < molecule.atoms.size(); ++i) {
        if (molecule.atoms[i]->index != static_cast<int>(i)) {
            return false;
        }
    }
    for (std::size_t i = 0; i < molecule.bonds.size(); ++i) {
        const Bond* bond = molecule.bonds[i];
        if (bond->index != static_cast<int>(i) || bond->atom1 == bond->atom2) {
            return false;
        }
        for (const Atom* end : {bond->atom1, bond->atom2}) {
            if (end->index < 0 || static_cast<std::size_t>(end->index) >= molecule.atoms.size() ||
                molecule.atoms[static_cast<std::size_t>(end->index)] != end) {
                return false;
            }
        }
    }
    return true;
}

std::string formula_of(const Molecule& molecule) {
    Formula formula(molecule);
    formula.expand_residue_atoms();
    return formula.text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = register_once();
    (void)registered;
    unmapped_modification_names().clear();
    const std::string text(reinterpret_cast<const char*>(data), size);
    Protein protein;
    try {
        HvkReader reader;
        std::istringstream in(text);
        read_hvk(reader, in, protein);
    } catch (const HvkReaderError&) {
        return 0;
    }
    std::string first;
    bool have_first = false;
    bool valence_exceeded = false;
    // From the most expanded mode to the least.
    for (ExpansionMode mode :
         {ExpansionMode::kAll, ExpansionMode::kCondensed, ExpansionMode::kMinimal}) {
        MoleculeBuilder builder(protein, mode);
        std::string outcome;
        try {
            builder.build();
            if (!whole(builder.molecule())) {
                __builtin_trap();
            }
            outcome = formula_of(builder.molecule());
            builder.layout(4, 1000);
            if (!whole(builder.molecule()) || formula_of(builder.molecule()) != outcome) {
                __builtin_trap();
            }
        } catch (const MoleculeBuilderError& error) {
            outcome = std::string("builder: ") + error.what();
        } catch (const MoleculeMapperError& error) {
            outcome = std::string("mapper: ") + error.what();
        } catch (const ValenceError&) {
            if (have_first && !valence_exceeded) {
                __builtin_trap();
            }
            valence_exceeded = true;
            continue;
        }
        if (have_first && outcome != first) {
            __builtin_trap();
        }
        first = outcome;
        have_first = true;
    }
    return 0;
}

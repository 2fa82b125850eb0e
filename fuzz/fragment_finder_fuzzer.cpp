// Any molfile the reader takes maps onto a protein or fails with an error of the library
// (the finder's, the protein model's, the registry's or the InChI library's); a mapped
// protein is consistent and builds, or the builder refuses it with its own error; what builds
// has the formula of the source (atom conservation).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "core/molecule/errors.h"
#include "core/molecule/mdl/mdl_reader.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/errors.h"
#include "core/protein/model/protein.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/errors.h"
#include "core/structure/fragments/fragment_finder.h"
#include "testlib/atom_conservation.h"

namespace {

using namespace quorvane;

// Every residue sits in its chain at its index, and every crosslink joins residues of the
// protein.
bool consistent(const Protein& protein) {
    for (std::size_t c = 0; c < protein.chains().size(); ++c) {
        const Chain& chain = *protein.chains()[c];
        if (chain.index() != static_cast<int>(c) || chain.protein() != &protein) {
            return false;
        }
        for (std::size_t r = 0; r < chain.residues().size(); ++r) {
            const Residue& residue = *chain.residues()[r];
            if (residue.index() != static_cast<int>(r) || residue.chain() != &chain ||
                residue.residue_number() < 1 || residue.residue_number() > 23) {
                return false;
            }
        }
    }
    for (const auto& bridge : protein.disulfide_bridges()) {
        if (bridge->from()->chain()->protein() != &protein ||
            bridge->to()->chain()->protein() != &protein) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Molecule molecule;
    try {
        std::istringstream in(text);
        MdlReader::instance().read(in, molecule);
    } catch (const MdlReaderError&) {
        return 0;
    }
    Protein protein;
    FragmentFinder finder(molecule, protein);
    try {
        structure_to_protein(finder);
    } catch (const FragmentFinderError&) {
        return 0;
    } catch (const ProteinError&) {
        return 0;
    } catch (const InChIGeneratorError&) {
        return 0;
    } catch (const ValenceError&) {
        return 0;
    } catch (const FormulaError&) {
        return 0;
    }
    if (!consistent(protein)) {
        __builtin_trap();
    }
    // What builds holds every atom of the source.
    std::string lost;
    try {
        MoleculeBuilder builder(protein, ExpansionMode::kAll);
        builder.build();
        lost = test::atom_conservation_failure(molecule, builder.molecule());
    } catch (const MoleculeBuilderError&) {
    } catch (const MoleculeMapperError&) {
    }
    if (!lost.empty()) {
        std::fprintf(stderr, "atoms not conserved: %s\n", lost.c_str());
        __builtin_trap();
    }
    return 0;
}

// Explicit-hydrogen masks come from the molfile function's option text. The first byte picks
// the expansion mode, the rest is the mask, applied to a protein with a modified terminal, D
// and condensed residues, a ring closed by a lactam bond to a terminal and a cyclic chain.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/molecule/model/molecule.h"
#include "core/protein/model/protein.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/errors.h"

namespace {

using namespace quorvane;

std::unique_ptr<Protein> make_protein() {
    auto protein = std::make_unique<Protein>();
    Chain* a = protein->add_chain("A", 6);
    for (char letter : std::string("GCAKDC")) {
        a->add_residue_letter(letter);
    }
    a->residue(2)->set_dform(true);
    protein->add_lactam_cycle(a->residue(0), a->residue(4), ChainTerminal::kN,
                              LactamCycle::kSideChain, LactamCycle::kLactam);
    protein->add_disulfide_bridge(a->residue(1), a->residue(5), "");
    Chain* b = protein->add_chain("B", 3);
    for (char letter : std::string("GUG")) {
        b->add_residue_letter(letter);
    }
    protein->add_lactam_cycle(b->residue(0), b->residue(2), ChainTerminal::kN, ChainTerminal::kC,
                              LactamCycle::kLactam);
    Chain* c = protein->add_chain("C", 2);
    c->add_residue_letter('W');
    c->add_residue_letter('Y');
    protein->normalize_crosslinks();
    return protein;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::unique_ptr<Protein> protein = make_protein();
    if (size == 0) {
        return 0;
    }
    const auto mode = static_cast<ExpansionMode>(data[0] % 3);
    const std::string mask(reinterpret_cast<const char*>(data) + 1, size - 1);
    MoleculeBuilder builder(*protein, mode);
    builder.build();
    const std::size_t atoms = builder.molecule().atoms.size();
    try {
        builder.add_explicit_hydrogens(mask);
    } catch (const MoleculeBuilderError&) {
        return 0;
    }
    // A mask adds hydrogens only: never more than a few per atom.
    if (builder.molecule().atoms.size() > 5 * atoms) {
        __builtin_trap();
    }
    for (const Atom* atom : builder.molecule().atoms) {
        if (atom->index < 0 ||
            static_cast<std::size_t>(atom->index) >= builder.molecule().atoms.size()) {
            __builtin_trap();
        }
    }
    return 0;
}

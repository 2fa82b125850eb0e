#pragma once
// Test helper for the sequence file formats: the default registry as the database would fill
// it for real entries (UniProt names of residue modifications, UniProt terminal names, GPMAW
// names), and lactam and thioether cycles between sites that really react, so that generated
// proteins can be written in formats that check the chemistry of their cycles.

#include <memory>
#include <vector>

#include "core/molecule/model/molecule.h"
#include "core/protein/errors.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/protein/residues/residue_definitions.h"
#include "testlib/known_modifications.h"
#include "testlib/protein_generator.h"
#include "testlib/test_modifications.h"

namespace quorvane::test {

// Residue n with a phosphate on atom `at` (0-based), a hydroxyl oxygen: adds HPO3.
inline std::shared_ptr<Molecule> phosphorylated(int residue_number, int at) {
    auto molecule = residue_copy(residue_number);
    Atom* oxygen = molecule->atoms.at(at);
    Atom* phosphorus = molecule->add_atom("P", oxygen->x + 0.71, oxygen->y + 0.41);
    molecule->add_bond(oxygen, phosphorus, 1);
    molecule->add_bond(phosphorus, molecule->add_atom("O", phosphorus->x, phosphorus->y + 0.82), 2);
    molecule->add_bond(phosphorus,
                       molecule->add_atom("O", phosphorus->x + 0.71, phosphorus->y - 0.41), 1);
    molecule->add_bond(phosphorus,
                       molecule->add_atom("O", phosphorus->x - 0.71, phosphorus->y - 0.41), 1);
    return molecule;
}

// register_known_modifications(), then
//   "AcK"   also under its UniProt name "N6-acetyllysine";
//   "PhosS" phosphoserine, UniProt names "Phosphoserine" and "D-phosphoserine";
//   "PhosT" phosphothreonine, UniProt name "Phosphothreonine";
//   "MeG"   alanine's drawing filed as a glycine modification: chiral, based on glycine;
//   the GPMAW name "Ac" of "AcK" and "Ac" of the N-terminal "Acetyl";
//   UniProt terminal names "N-acetylmethionine", "N-acetylalanine", "N-acetylserine",
//   "N-acetylglycine", "N-acetylthreonine" (Acetyl on the plain residue),
//   "N-acetyl-D-alanine" (Acetyl on D-alanine), "N-acetylphosphoserine" (Acetyl on "PhosS")
//   and "Alanine amide" (Amide on alanine at the C-terminal).
inline void register_sequence_file_modifications() {
    register_known_modifications();
    ModificationTranslator& known = default_translator();
    known.register_alt_name("N6-acetyllysine", "AcK", ModificationTranslator::kNoTransform);
    known.register_modification("PhosS", "Phosphoserine", "D-phosphoserine", 'S',
                                phosphorylated(16, 5), "", "");
    known.register_modification("PhosT", "Phosphothreonine", "", 'T', phosphorylated(17, 6), "",
                                "");
    known.register_modification("MeG", "", "", 'G', residue_copy(1), "", "");
    known.register_gpmaw_name("Ac", "AcK");
    known.register_gpmaw_terminal_name("Ac", "Acetyl", ChainTerminal::kN);
    const int n = ChainTerminal::kN;
    for (const auto& [complex, letter] :
         std::vector<std::pair<const char*, char>>{{"N-acetylmethionine", 'M'},
                                                   {"N-acetylalanine", 'A'},
                                                   {"N-acetylserine", 'S'},
                                                   {"N-acetylglycine", 'G'},
                                                   {"N-acetylthreonine", 'T'}}) {
        known.register_terminal_mod_complex(
            complex, "Acetyl", n, static_cast<int>(residue_alphabet.find(letter)) + 1, "", false);
    }
    known.register_terminal_mod_complex("N-acetyl-D-alanine", "Acetyl", n, 1, "", true);
    known.register_terminal_mod_complex("N-acetylphosphoserine", "Acetyl", n, 0, "PhosS", false);
    known.register_terminal_mod_complex("Alanine amide", "Amide", ChainTerminal::kC, 1, "", false);
}

// Adds up to `count` cycles between ends that react: lactam bonds between an amino group
// (lysine side chain, free N-terminal) and an acid group (aspartate or glutamate side chain,
// free C-terminal), thioether bonds between a sulfur (cysteine side chain) and a hydroxyl
// (serine, threonine or tyrosine side chain, free C-terminal). Only unmodified side chains
// take part.
inline void add_reactive_cycles(Protein& protein, SeededRandom& random, int count) {
    struct End {
        Residue* residue;
        int terminal;
    };
    std::vector<End> amino, acid, sulfur, hydroxyl;
    for (const auto& chain : protein.chains()) {
        const auto& residues = chain->residues();
        if (residues.empty()) {
            continue;
        }
        if (!chain->cyclic() && !chain->terminal(ChainTerminal::kN)->modification()) {
            amino.push_back({residues.front().get(), ChainTerminal::kN});
        }
        if (!chain->cyclic() && !chain->terminal(ChainTerminal::kC)->modification()) {
            acid.push_back({residues.back().get(), ChainTerminal::kC});
            hydroxyl.push_back({residues.back().get(), ChainTerminal::kC});
        }
        for (const auto& residue : residues) {
            if (residue->modification()) {
                continue;
            }
            const char letter = residue->letter();
            const End side{residue.get(), LactamCycle::kSideChain};
            if (letter == 'K') {
                amino.push_back(side);
            } else if (letter == 'D' || letter == 'E') {
                acid.push_back(side);
            } else if (letter == 'C') {
                sulfur.push_back(side);
            } else if (letter == 'S' || letter == 'T' || letter == 'Y') {
                hydroxyl.push_back(side);
            }
        }
    }
    auto position = [](const End& end) {
        const int offset = end.terminal == ChainTerminal::kN   ? 0
                           : end.terminal == ChainTerminal::kC ? 2
                                                               : 1;
        return std::make_pair(end.residue->chain()->index(), 3 * end.residue->index() + offset);
    };
    for (int attempt = 0; attempt < 4 * count && count > 0; ++attempt) {
        const bool thioether = random.percent(50);
        const auto& ones = thioether ? sulfur : amino;
        const auto& twos = thioether ? hydroxyl : acid;
        if (ones.empty() || twos.empty()) {
            continue;
        }
        End one = random.pick(ones);
        End two = random.pick(twos);
        if (one.residue == two.residue) {
            continue;
        }
        if (position(two) < position(one)) {
            std::swap(one, two);
        }
        try {
            protein.add_lactam_cycle(one.residue, two.residue, one.terminal, two.terminal,
                                     thioether ? LactamCycle::kThioether : LactamCycle::kLactam);
            --count;
        } catch (const ProteinError&) {
            // An end already used: draw again.
        }
    }
    protein.normalize_crosslinks();
}

}  // namespace quorvane::test

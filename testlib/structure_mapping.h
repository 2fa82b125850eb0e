#pragma once
// Test helpers of the fragment finder tests: proteins built into molecules and written as
// molfiles, molecules mapped back, and mapped proteins as compact text.

#include <memory>
#include <sstream>
#include <string>

#include "core/molecule/inchi/inchi.h"
#include "core/molecule/mdl/mdl_reader.h"
#include "core/molecule/mdl/mdl_writer.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification.h"
#include "core/protein/registry/modification_translator.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/fragments/fragment_finder.h"
#include "testlib/atom_conservation.h"
#include "testlib/protein_summary.h"

namespace quorvane::test {

// The molecule's molfile text.
inline std::string molfile_of(const Molecule& molecule) {
    std::ostringstream out;
    MdlWriter::instance().write(molecule, out);
    return out.str();
}

// A molecule read from a molfile text.
inline std::unique_ptr<Molecule> molecule_from_molfile(const std::string& text) {
    auto molecule = std::make_unique<Molecule>();
    std::istringstream in(text);
    MdlReader::instance().read(in, *molecule);
    return molecule;
}

// The protein built with every atom drawn, as a molfile.
inline std::string built_molfile(const Protein& protein) {
    MoleculeBuilder builder(protein, ExpansionMode::kAll);
    builder.build();
    return molfile_of(builder.molecule());
}

// The structure key of the protein built with every atom drawn.
inline std::string built_key(const Protein& protein) {
    MoleculeBuilder builder(protein, ExpansionMode::kAll);
    builder.build();
    return inchi_key(builder.molecule());
}

// Maps a molfile text onto the target.
inline void map_molfile(const std::string& molfile, Protein& target,
                        ModificationDatabaseServices* database = nullptr) {
    const std::unique_ptr<Molecule> source = molecule_from_molfile(molfile);
    FragmentFinder finder(*source, target, database);
    structure_to_protein(finder);
}

// Empty when the protein mapped from the molfile, built with every atom drawn, has the
// formula of the atoms the finder keeps of the molfile's structure; else what differs.
inline std::string conservation_failure(const std::string& molfile, const Protein& mapped) {
    MoleculeBuilder builder(mapped, ExpansionMode::kAll);
    builder.build();
    return atom_conservation_failure(*molecule_from_molfile(molfile), builder.molecule());
}

// As protein_summary, with each chain's terminal modifications in braces:
// "A:{Acetyl}GK[AcK]{Amide} | SS ...".
inline std::string mapped_summary(const Protein& protein) {
    std::string text;
    for (const auto& chain : protein.chains()) {
        text += (text.empty() ? "" : " ") + std::string(1, chain->locant()) + ":";
        if (const auto& n = chain->terminal(ChainTerminal::kN)->modification()) {
            text += "{" + n->name + "}";
        }
        text += residue_summary(*chain);
        if (const auto& c = chain->terminal(ChainTerminal::kC)->modification()) {
            text += "{" + c->name + "}";
        }
    }
    const std::string crosslinks = crosslink_summary(protein);
    return crosslinks.empty() ? text : text + " | " + crosslinks;
}

// Registers a residue or terminal modification in the default registry with its structure
// keys, as the database registers its rows, so that the fragment finder finds it by key.
inline void register_keyed_modification(const std::string& name, char residue_letter,
                                        std::shared_ptr<const Molecule> structure) {
    std::string key;
    std::string mirrored;
    structure_keys(*structure, key, &mirrored);
    default_translator().register_modification(name, "", "", residue_letter, std::move(structure),
                                               key, mirrored);
}

inline void register_keyed_terminal_modification(const std::string& name, int terminal,
                                                 std::shared_ptr<const Molecule> structure) {
    std::string key;
    structure_keys(*structure, key, nullptr);
    default_translator().register_terminal_modification(name, terminal, std::move(structure), key);
}

}  // namespace quorvane::test

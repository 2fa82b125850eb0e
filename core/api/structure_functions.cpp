/*
 * Computes the structure-based protein results: the sum formula, the molfile, the molecule render
 * info and the InChI or InChIKey. Each function either uses the molfile molecule of a molfile
 * input as it stands or builds the protein with a MoleculeBuilder, in an expansion mode taken from
 * the options or fixed by the function. The option texts are read before any builder is made, so a
 * bad option throws before any build work starts. In protein_molfile, every step that edits atoms
 * directly calls build_once first, and the molecule is written only after the last edit.
 */
#include "core/api/structure_functions.h"

#include <cstddef>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "core/api/protein_input.h"
#include "core/api/structure_options.h"
#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/inchi/inchi.h"
#include "core/molecule/inchi/inchi_input.h"
#include "core/molecule/mdl/mdl_writer.h"
#include "core/molecule/model/residue_proxy.h"
#include "core/molecule/render/molecule_render_info.h"
#include "core/protein/index_maps/residue_index_map.h"
#include "core/structure/builder/fewest_atoms.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/builder/summed_formula.h"
#include "core/structure/layout/labels.h"
#include "core/structure/layout/repeating_groups.h"

namespace quorvane {
namespace {

// Builds only when the builder has not been built yet, so protein_molfile can call it before each
// direct edit and again before writing without building twice.
void build_once(MoleculeBuilder& builder) {
    if (!builder.built()) {
        builder.build();
    }
}

// Gives every placeholder atom ("X") the element.
void apply_x_proxy_atom(Molecule& molecule, int element) {
    // The placeholder's number comes from the molecule's own periodic table, the same table its
    // atom elements are numbered by.
    const int placeholder = molecule.periodic_table->atomic_number("X");
    for (Atom* atom : molecule.atoms) {
        if (atom->element == placeholder) {
            atom->element = element;
        }
    }
}

// An empty text with room for the molfile of the molecule, so that a molfile of megabytes is
// written without being copied over and over as it grows.
std::string molfile_room(const Molecule& molecule) {
    // Rough bytes per atom line and per bond line, plus a fixed allowance for the header and
    // closing lines; 1000 atoms and 1050 bonds reserve 48000 + 37800 + 1024 = 86824 bytes.
    constexpr std::size_t kAtomLine = 48;
    constexpr std::size_t kBondLine = 36;
    constexpr std::size_t kRest = 1024;
    std::string room;
    room.reserve(molecule.atoms.size() * kAtomLine + molecule.bonds.size() * kBondLine + kRest);
    return room;
}

}  // namespace

Formula structure_formula(const ProteinInput& input) {
    Formula formula;
    if (input.is_molfile) {
        // A molfile input's formula is its molecule's atoms as they stand.
        formula.add_molecule(input.molecule);
    } else if (std::optional<Formula> summed = summed_formula(input.protein)) {
        // Most proteins need no structure for their formula: their parts' formulas add up.
        formula = std::move(*summed);
    } else {
        // Only built when the parts' formulas cannot be summed; formula_only is set before the
        // build, and the protein is built condensed.
        MoleculeBuilder builder(input.protein, ExpansionMode::kCondensed);
        builder.formula_only = true;
        builder.build();
        formula.add_molecule(builder.molecule());
    }
    // Runs on all three paths, so residue pseudo-atoms from the molfile, the summed parts or the
    // condensed build all end up counted as their atoms.
    formula.expand_residue_atoms();
    return formula;
}

std::string protein_molfile(const Protein& protein, const char* options) {
    // All options are read and checked before the builder exists, so a bad option throws before
    // any layout or build.
    const MolfileOptions chosen = read_molfile_options(options);
    MoleculeBuilder builder(protein, chosen.expansion_mode);
    builder.expansion_context = chosen.expansion_context;
    builder.condensed_chain_threshold = chosen.condensed_chain_threshold;
    // Layout limits are given before anything below can build the molecule.
    builder.layout(chosen.residues_per_line, chosen.max_x_coordinate);
    // The optional is tested for a value, not for nonzero, so "repeating-groups-max-enum-count=0"
    // still enumerates, with a count of 0.
    if (chosen.repeating_group_max_count) {
        enumerate_repeating_groups(builder, *chosen.repeating_group_max_count);
    }
    if (chosen.residue_proxy_element) {
        build_once(builder);
        apply_residue_proxy_atom(builder.molecule(), *chosen.residue_proxy_element);
        // A chain length without a residue proxy atom has no effect: shortening runs only inside
        // this branch.
        if (chosen.proxy_chain_max_length) {
            shorten_proxy_atom_chains(builder.molecule(), *chosen.residue_proxy_element,
                                      *chosen.proxy_chain_max_length);
        }
    }
    // Hydrogens are added after the residue proxies are placed and before the X placeholders are
    // replaced.
    if (!chosen.explicit_hydrogen_mask.empty()) {
        builder.add_explicit_hydrogens(chosen.explicit_hydrogen_mask);
    }
    // Replaced last, so placeholders that earlier steps produce are replaced too.
    if (chosen.x_proxy_element) {
        build_once(builder);
        apply_x_proxy_atom(builder.molecule(), *chosen.x_proxy_element);
    }
    build_once(builder);
    std::ostringstream out(molfile_room(builder.molecule()));
    MdlWriter::instance().write(builder.molecule(), out);
    // Moving the stream out lets str() hand over its buffer instead of copying a text that can run
    // to megabytes.
    return std::move(out).str();
}

std::string structure_render_info(const ProteinInput& input, const char* options) {
    const RenderOptions chosen = read_render_options(options);
    MoleculeRenderInfoWriter writer;
    if (input.is_molfile) {
        // Drawn as it stands, with the hydrogens it was drawn with: the other options concern
        // built proteins only, though they are checked alike.
        std::string text = writer.render_info(input.molecule);
        if (chosen.label_name) {
            add_molecule_name_label(writer, input.molecule.name(), text);
        }
        return text;
    }
    // The hydrogen mode is set only for built proteins.
    writer.hydrogen_label_mode = chosen.hydrogen_mode;
    MoleculeBuilder builder(input.protein, chosen.expansion_mode);
    builder.layout(chosen.residues_per_line, chosen.max_x_coordinate);
    build_once(builder);
    Bounds box;
    // The box is widened for structure labels and residue numbers only when they will be drawn, so
    // the text written below and the labels added after it share one frame.
    builder.bounding_box(box, chosen.label_structures, chosen.number_every > 0);
    std::string text = writer.render_info_in_bounds(builder.molecule(), box);
    if (chosen.label_name) {
        add_molecule_name_label(writer, builder.molecule().name(), text);
    }
    if (chosen.label_structures) {
        add_name_labels(builder, text, box);
    }
    if (chosen.number_every > 0) {
        // The numbering map is built from the protein only when numbers are asked for.
        const UniprotIndexMap numbering(input.protein);
        add_number_labels(builder, chosen.absolute_numbering, chosen.number_every, text, box,
                          numbering);
    }
    return text;
}

std::string structure_inchi(const ProteinInput& input, bool key) {
    if (input.is_molfile) {
        return key ? inchi_key(input.molecule) : inchi_string(input.molecule);
    }
    // Refused before a build that could take minutes and gigabytes only to be refused.
    check_inchi_atom_count(fewest_built_atoms(input.protein), "at least ");
    // InChI needs every residue as real atoms, so the build is always fully expanded.
    MoleculeBuilder builder(input.protein, ExpansionMode::kAll);
    builder.build();
    return key ? inchi_key(builder.molecule()) : inchi_string(builder.molecule());
}

}  // namespace quorvane

// Building the molecule: layouts, expansion, residue placement and terminal groups.

#include "core/structure/builder/molecule_builder.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "core/base/errors.h"
#include "core/molecule/elements/periodic_table.h"
#include "core/protein/model/protein.h"
#include "core/protein/model/residue_record.h"
#include "core/protein/registry/modification.h"
#include "core/protein/residues/residue_definitions.h"
#include "core/protein/residues/residue_structures.h"
#include "core/structure/builder/placed_structures.h"
#include "core/structure/errors.h"

namespace quorvane {
namespace {

// Turns a Protein into one Molecule. build() clears any earlier partial result and creates one
// ChainLayout per chain. It then decides which residues get all their atoms and places each chain
// as a row with peptide bonds between neighbours. Last it closes bridges, cycles and cyclic chains
// and adds the terminal groups. Every step writes into molecule_ and into the ResidueLayout
// records, whose atom pointers later steps read, so the order of steps in build() is fixed.
// residue_layout() maps a Residue back to its record and refuses any residue that is not the one
// the record was made for.
const std::string kEmptyChain = "Cannot build an empty chain.";
const std::string kForeignResidue = "Molecule builder: residue ";
const std::string kForeignResidueEnd = " is not part of the built protein.";
const std::string kNoModificationStructure = "Molecule builder: modification '";
const std::string kNoModificationStructureEnd = "' has no structure.";

// Horizontal step from one residue's acid atom to the next residue's amino atom. Condensed
// residues do not move the cursor themselves, so this is also the distance between their
// pseudo-atoms: Gly at 0,0, Ala at 1,0.
constexpr double kResidueSpacing = 1.0;
// Vertical step between chain rows: chain A lies at y 0, chain B at y -5.
constexpr double kChainSpacing = 5.0;
// Where a condensed cysteine or selenocysteine draws its chalcogen, above the pseudo-atom.
constexpr double kChalcogenHeight = 0.8;

// Grows bounds to cover both corners of other. A box whose min_x exceeds max_x counts as empty and
// adds nothing.
void extend_bounds_by(Bounds& bounds, const Bounds& other) {
    if (other.min_x > other.max_x) {
        return;
    }
    extend_bounds(bounds, other.min_x, other.min_y);
    extend_bounds(bounds, other.max_x, other.max_y);
}

}  // namespace

// The molecule starts unnamed and build() gives it the protein's name. The protein is held by
// pointer only.
MoleculeBuilder::MoleculeBuilder(const Protein& protein, ExpansionMode mode)
    : protein_(&protein), mode_(mode), molecule_("", default_periodic_table()) {}

// The layouts go first (declaration order), then the molecule with every atom and bond.
MoleculeBuilder::~MoleculeBuilder() = default;

// Each step needs the ones before it. Marking needs the layouts and placement reads the expanded
// flags. Crosslinks and ring closures bond atoms that placement created. Terminals come last,
// after the ends closed by a ring have been marked.
void MoleculeBuilder::build() {
    if (built_) {
        return;
    }
    // A build that failed before leaves parts behind; start clean.
    chain_layouts_.clear();
    molecule_.clear();
    molecule_.set_name(protein_->name);
    // With no chains the molecule stays empty but named, and built_ stays false, so a later call
    // runs again.
    if (protein_->chains().empty()) {
        return;
    }
    create_layouts();
    mark_expanded_residues();
    place_chains();
    build_disulfide_bridges();
    build_cycles();
    close_cyclic_chains();
    place_terminals();
    built_ = true;
}

// Finds the record by the chain's index and the residue's index. It then checks that the chain
// layout and the residue layout point back to these very objects, so a residue whose indices
// merely fit is still refused with MoleculeBuilderError.
ResidueLayout& MoleculeBuilder::residue_layout(const Residue& residue) {
    const Chain* chain = residue.chain();
    const auto chain_index = static_cast<std::size_t>(chain->index());
    const bool known = chain_index < chain_layouts_.size() &&
                       chain_layouts_[chain_index]->chain == chain && residue.index() >= 0 &&
                       static_cast<std::size_t>(residue.index()) <
                           chain_layouts_[chain_index]->residue_layouts.size();
    throw_unless<MoleculeBuilderError>(
        known, [&] { return kForeignResidue + residue_locant(residue) + kForeignResidueEnd; });
    ResidueLayout& layout =
        chain_layouts_[chain_index]->residue_layouts[static_cast<std::size_t>(residue.index())];
    throw_unless<MoleculeBuilderError>(layout.residue == &residue, [&] {
        return kForeignResidue + residue_locant(residue) + kForeignResidueEnd;
    });
    return layout;
}

// Throws on the first chain without residues and leaves the layouts made so far. The next build()
// clears them.
void MoleculeBuilder::create_layouts() {
    chain_layouts_.reserve(protein_->chains().size());
    for (const auto& chain : protein_->chains()) {
        throw_unless<MoleculeBuilderError>(!chain->residues().empty(), kEmptyChain);
        chain_layouts_.push_back(std::make_unique<ChainLayout>(chain.get()));
    }
}

void MoleculeBuilder::mark_expanded_residues() {
    for (const auto& chain_layout : chain_layouts_) {
        const Chain& chain = *chain_layout->chain;
        // In condensed mode a cyclic chain has both end residues expanded, whatever its terminals
        // carry. Non-cyclic condensed chains and every kAll chain expand only an end that carries
        // a terminal modification. kMinimal does neither.
        if (mode_ == ExpansionMode::kCondensed && chain.cyclic()) {
            chain_layout->first_residue_layout->expanded = true;
            chain_layout->last_residue_layout->expanded = true;
        } else if (mode_ != ExpansionMode::kMinimal) {
            if (chain.terminal(ChainTerminal::kN)->modification()) {
                chain_layout->first_residue_layout->expanded = true;
            }
            if (chain.terminal(ChainTerminal::kC)->modification()) {
                chain_layout->last_residue_layout->expanded = true;
            }
        }
    }
    // Cycles are drawn as bonds between real atoms.
    for (const auto& cycle : protein_->lactam_cycles()) {
        // Both endpoints are expanded in every mode, kMinimal included: KAAD with a lactam A1-A4
        // gives EccE.
        for (int endpoint = 0; endpoint < 2; ++endpoint) {
            residue_layout(*cycle->endpoint_residue(endpoint)).expanded = true;
        }
    }
    // Threshold and context apply only in condensed mode.
    if (mode_ != ExpansionMode::kCondensed) {
        return;
    }
    if (condensed_chain_threshold != 0) {
        for (const auto& chain_layout : chain_layouts_) {
            // A chain of at most condensed_chain_threshold residues is drawn whole: with threshold
            // 3, GAG gives EEE while GAGG stays cccc.
            if (static_cast<long long>(chain_layout->residue_layouts.size()) <=
                condensed_chain_threshold) {
                chain_layout->expand_all = true;
                for (ResidueLayout& layout : chain_layout->residue_layouts) {
                    layout.expanded = true;
                }
            }
        }
    }
    if (expansion_context != 0) {
        const long long context = expansion_context;
        for (const auto& chain_layout : chain_layouts_) {
            // A chain already drawn whole has nothing left to widen.
            if (chain_layout->expand_all) {
                continue;
            }
            std::vector<ResidueLayout>& layouts = chain_layout->residue_layouts;
            const auto n = static_cast<long long>(layouts.size());
            // Seeds first, so that the marks of this pass do not spread further.
            std::vector<long long> seeds;
            for (long long i = 0; i < n; ++i) {
                const ResidueLayout& layout = layouts[static_cast<std::size_t>(i)];
                // D forms and modified residues are seeds here, although place_residue only marks
                // them expanded later.
                if (layout.expanded || layout.residue->dform() || layout.residue->modification()) {
                    seeds.push_back(i);
                }
            }
            for (long long i : seeds) {
                // Marks seed i and up to context residues on each side, clipped to 0..n-1. With n
                // 7, seed 2 and context 1: low is 1 and high is min(7, 4) - 1 = 3, giving cEEEccc.
                const long long low = std::max(0LL, i - context);
                const long long high = std::min(n, i + context + 1) - 1;
                for (long long k = low; k <= high; ++k) {
                    layouts[static_cast<std::size_t>(k)].expanded = true;
                }
            }
        }
    }
}

void MoleculeBuilder::place_chains() {
    // Each chain's row starts at x 0, and the rows go down by kChainSpacing. An expanded residue
    // advances the cursor itself inside place_residue, and kResidueSpacing then adds the length of
    // the peptide bond.
    Point cursor{0, 0};
    for (const auto& chain_layout : chain_layouts_) {
        cursor.x = 0;
        // The chain bounds include the row's start point before any residue is placed.
        extend_bounds(chain_layout->bounds, 0, cursor.y);
        ResidueLayout* previous = nullptr;
        for (ResidueLayout& layout : chain_layout->residue_layouts) {
            // Each residue's box starts at the cursor, so a condensed residue's box is its
            // pseudo-atom's point, grown upward for a chalcogen.
            layout.bounds = Bounds{};
            extend_bounds(layout.bounds, cursor.x, cursor.y);
            place_residue(layout, cursor);
            extend_bounds_by(chain_layout->bounds, layout.bounds);
            if (previous != nullptr) {
                // Bonds the previous residue's acid atom to this residue's amino atom. A condensed
                // residue's pseudo-atom serves as both.
                molecule_.add_bond(previous->acid_atom, layout.amino_atom, 1, kStereoNone);
            }
            cursor.x += kResidueSpacing;
            previous = &layout;
        }
        cursor.y -= kChainSpacing;
    }
}

void MoleculeBuilder::place_residue(ResidueLayout& layout, Point& position) {
    const Residue& residue = *layout.residue;
    const ResidueModificationPtr& modification = residue.modification();
    // Whole-chain expansion from the threshold, found by chain index.
    const bool expand_all =
        chain_layouts_[static_cast<std::size_t>(residue.chain()->index())]->expand_all;
    // Expands residues the marking pass left condensed: every residue in kAll, and D forms and
    // modified residues in any mode.
    if (mode_ == ExpansionMode::kAll || residue.dform() || modification || expand_all) {
        layout.expanded = true;
    }
    // Odd-indexed expanded residues are mirrored, so AAAA in kAll reads -f-f. Condensed residues
    // are never flipped.
    layout.flipped = layout.expanded && residue.index() % 2 == 1;

    if (modification) {
        throw_unless<MoleculeBuilderError>(modification->structure != nullptr, [&] {
            return kNoModificationStructure + modification->name + kNoModificationStructureEnd;
        });
        // With formula_only set, the check is made for formula use instead of structure use.
        check_residue_record(residue,
                             formula_only ? RecordUse::kFormulaOnly : RecordUse::kStructure);
        if (!formula_only) {
            layout.place(placed_residue_structure(*modification), layout.flipped, position,
                         layout.bounds, molecule_);
        } else if (stored_reversed(*modification)) {
            // Joined as the right record would be, so that its lactams close (or fail) as that
            // record's do.
            const std::unique_ptr<Molecule> mended = structure_copy(*modification->structure);
            // Only the private copy is changed; the modification's own structure keeps its stored
            // order.
            std::swap(mended->attachment_points[0], mended->attachment_points[1]);
            layout.place(*mended, layout.flipped, position, layout.bounds, molecule_);
        } else {
            // Where the atoms lie matters to no formula: it is placed as stored then.
            layout.place(*modification->structure, layout.flipped, position, layout.bounds,
                         molecule_);
        }
        return;
    }
    if (layout.expanded) {
        // residue_structure already returns the mirrored form, so place() is told not to flip it
        // again.
        layout.place(residue_structure(residue.residue_number(), layout.flipped), false, position,
                     layout.bounds, molecule_);
        return;
    }

    const int number = residue.residue_number();
    const bool selenium = number == kSelenocysteine;
    // Selenocysteine takes cysteine's three-letter code and differs only in its chalcogen, so CU
    // draws Cys, S, Cys, Se.
    const std::string symbol(residue_definition(selenium ? kCysteine : number).three_letter_code);
    Atom* pseudo_atom = molecule_.add_atom(symbol, position.x, position.y);
    // Chain numbers are 1-based: chain index 0 gives 1.
    pseudo_atom->chain_number = residue.chain()->index() + 1;
    layout.first_atom = pseudo_atom;
    // One atom serves as first, last, amino and acid atom. The bond range stays null.
    layout.last_atom = pseudo_atom;
    layout.amino_atom = pseudo_atom;
    layout.acid_atom = pseudo_atom;
    if (number == kCysteine || selenium) {
        Atom* chalcogen =
            molecule_.add_atom(selenium ? "Se" : "S", position.x, position.y + kChalcogenHeight);
        molecule_.add_bond(pseudo_atom, chalcogen, 1, kStereoNone);
        // The residue's atom range now ends at the chalcogen, where a bridge between condensed
        // cysteines bonds: S2-S5 for CAC.
        layout.last_atom = chalcogen;
        // Grows the box upward to y 0.8 above the row. x stays at min_x, since the chalcogen sits
        // straight above the pseudo-atom.
        extend_bounds(layout.bounds, layout.bounds.min_x, chalcogen->y);
    }
}

void MoleculeBuilder::close_cyclic_chains() {
    for (const auto& chain_layout : chain_layouts_) {
        if (!chain_layout->chain->cyclic()) {
            continue;
        }
        // The ring bond joins the first residue's amino atom to the last residue's acid atom: GAG
        // gives Gly1-Gly3.
        Atom* amino = chain_layout->first_residue_layout->amino_atom;
        Atom* acid = chain_layout->last_residue_layout->acid_atom;
        // A one-residue ring drawn as a single pseudo-atom has no bond to draw; its formula
        // is already that of the ring.
        if (amino != acid) {
            molecule_.add_bond(amino, acid, 1, kStereoNone);
        }
        // Both ends are marked as closed by the ring, so place_terminals adds a group to neither.
        chain_layout->terminal_in_cycle = {true, true};
    }
}

void MoleculeBuilder::place_terminals() {
    for (const auto& chain_layout : chain_layouts_) {
        for (int terminal = ChainLayout::kN; terminal <= ChainLayout::kC; ++terminal) {
            // place_terminal sets each end's terminal_bounds to what it placed. Both boxes then
            // grow the chain bounds.
            chain_layout->place_terminal(
                terminal, chain_layout->terminal_bounds[static_cast<std::size_t>(terminal)],
                molecule_);
        }
        extend_bounds_by(chain_layout->bounds, chain_layout->terminal_bounds[ChainLayout::kN]);
        extend_bounds_by(chain_layout->bounds, chain_layout->terminal_bounds[ChainLayout::kC]);
    }
}

}  // namespace quorvane

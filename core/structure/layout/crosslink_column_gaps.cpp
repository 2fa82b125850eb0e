// Gaps in a chain drawn as a column, one residue a line: the rows open gaps for crosslinks by
// moving residues along their row, and in a column that takes single lines aside, off the line
// the column runs down. Where every crosslink of the column runs to lines of columns, the lanes
// beside the columns keep the links clear without such gaps, and a line moved aside only leaves
// a residue's C=O on the bond down to the next line or a long bond back to the column. Such
// columns are tried without the gaps, their links set aside again, and kept so where that
// leaves fewer atoms on the bonds.

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "core/molecule/model/molecule.h"
#include "core/protein/model/protein.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/layout/layout_steps.h"

namespace quorvane {
namespace {

// The residue of each atom in a residue of any chain, null for the rest, and whether that
// residue's chain is a column.
struct AtomOwners {
    std::vector<const ResidueLayout*> residue;
    std::vector<char> in_column;
};

AtomOwners atom_owners(const Molecule& molecule,
                       const std::vector<std::unique_ptr<ChainLayout>>& chains) {
    AtomOwners owners{std::vector<const ResidueLayout*>(molecule.atoms.size(), nullptr),
                      std::vector<char>(molecule.atoms.size(), 0)};
    for (const auto& chain : chains) {
        const bool column = is_column(*chain);
        for (const ResidueLayout& layout : chain->residue_layouts) {
            if (layout.first_atom == nullptr) {
                continue;
            }
            for (int i = layout.first_atom->index; i <= layout.last_atom->index; ++i) {
                owners.residue[static_cast<std::size_t>(i)] = &layout;
                owners.in_column[static_cast<std::size_t>(i)] = column ? 1 : 0;
            }
        }
    }
    return owners;
}

// Whether the bond joins residue k of the chain to the line before or after it.
bool joins_neighbour(const ChainLayout& chain, std::size_t k, const Bond& bond) {
    const std::vector<ResidueLayout>& r = chain.residue_layouts;
    auto joins = [&](const Atom* p, const Atom* q) {
        return (bond.atom1 == p && bond.atom2 == q) || (bond.atom1 == q && bond.atom2 == p);
    };
    return (k > 0 && joins(r[k - 1].acid_atom, r[k].amino_atom)) ||
           (k + 1 < r.size() && joins(r[k].acid_atom, r[k + 1].amino_atom));
}

bool in_terminal_group(const ChainLayout& chain, const Atom& atom) {
    for (const int t : {ChainLayout::kN, ChainLayout::kC}) {
        const Atom* first = chain.terminal_first_atom[static_cast<std::size_t>(t)];
        if (first != nullptr && atom.index >= first->index &&
            atom.index <= chain.terminal_last_atom[static_cast<std::size_t>(t)]->index) {
            return true;
        }
    }
    return false;
}

// Whether the chain is a column whose crosslinks, if any, all end on lines of columns: the bonds
// from its residues to atoms of other residues, but for those that join it to the lines before
// and after.
bool linked_only_to_columns(const Molecule& molecule, const ChainLayout& chain,
                            const AtomOwners& owners) {
    if (!is_column(chain)) {
        return false;
    }
    for (std::size_t k = 0; k < chain.residue_layouts.size(); ++k) {
        const ResidueLayout& layout = chain.residue_layouts[k];
        if (layout.first_atom == nullptr) {
            continue;
        }
        for (int i = layout.first_atom->index; i <= layout.last_atom->index; ++i) {
            const Atom& atom = *molecule.atoms[static_cast<std::size_t>(i)];
            for (const Bond* bond : atom.bonds) {
                const Atom& other = *bond->other_atom(&atom);
                const ResidueLayout* owner = owners.residue[static_cast<std::size_t>(other.index)];
                if (owner == &layout || joins_neighbour(chain, k, *bond) ||
                    (owner == nullptr && in_terminal_group(chain, other))) {
                    continue;
                }
                if (owner == nullptr || !owners.in_column[static_cast<std::size_t>(other.index)]) {
                    return false;
                }
            }
        }
    }
    return true;
}

// The atoms of the chain's residues and terminal groups.
std::vector<int> chain_atoms(const ChainLayout& chain) {
    std::vector<int> atoms;
    auto add = [&](const Atom* first, const Atom* last) {
        for (int i = first->index; i <= last->index; ++i) {
            atoms.push_back(i);
        }
    };
    for (const ResidueLayout& layout : chain.residue_layouts) {
        if (layout.first_atom != nullptr) {
            add(layout.first_atom, layout.last_atom);
        }
    }
    for (const int t : {ChainLayout::kN, ChainLayout::kC}) {
        const auto e = static_cast<std::size_t>(t);
        if (chain.terminal_first_atom[e] != nullptr) {
            add(chain.terminal_first_atom[e], chain.terminal_last_atom[e]);
        }
    }
    return atoms;
}

// The bonds that run back from a line to the start of the next, as the wrapping draws them: the
// bond from each residue to the next, or to the C-terminal group, where it runs leftward.
std::vector<char> back_joins(const Molecule& molecule,
                             const std::vector<std::unique_ptr<ChainLayout>>& chains) {
    std::vector<char> joins(molecule.bonds.size(), 0);
    for (const auto& chain : chains) {
        const std::vector<ResidueLayout>& r = chain->residue_layouts;
        if (chain->chain->cyclic()) {
            continue;
        }
        for (std::size_t k = 0; k < r.size(); ++k) {
            const Atom* from = r[k].acid_atom;
            if (from == nullptr) {
                continue;
            }
            for (const Bond* bond : from->bonds) {
                const Atom* to = bond->other_atom(from);
                const bool next =
                    k + 1 < r.size() ? to == r[k + 1].amino_atom : in_terminal_group(*chain, *to);
                if (next && to->x < from->x) {
                    joins[static_cast<std::size_t>(bond->index)] = 1;
                }
            }
        }
    }
    return joins;
}

// The atoms that hold a crosslink: bonded to another residue than their own, but for the bonds
// to the lines before and after.
std::vector<char> crosslink_sites(const Molecule& molecule,
                                  const std::vector<std::unique_ptr<ChainLayout>>& chains,
                                  const AtomOwners& owners) {
    std::vector<char> sites(molecule.atoms.size(), 0);
    for (const auto& chain : chains) {
        for (std::size_t k = 0; k < chain->residue_layouts.size(); ++k) {
            const ResidueLayout& layout = chain->residue_layouts[k];
            if (layout.first_atom == nullptr) {
                continue;
            }
            for (int i = layout.first_atom->index; i <= layout.last_atom->index; ++i) {
                const Atom& atom = *molecule.atoms[static_cast<std::size_t>(i)];
                for (const Bond* bond : atom.bonds) {
                    const ResidueLayout* owner =
                        owners.residue[static_cast<std::size_t>(bond->other_atom(&atom)->index)];
                    if (owner != nullptr && owner != &layout &&
                        !joins_neighbour(*chain, k, *bond)) {
                        sites[static_cast<std::size_t>(i)] = 1;
                    }
                }
            }
        }
    }
    return sites;
}

// The atoms that lie on bonds of the molecule, each once a bond; on a bond that runs back to the
// next line, only the crosslink sites, as the lines are read past such bonds.
int atoms_on_bonds(const Molecule& molecule, const std::vector<char>& joins,
                   const std::vector<char>& sites) {
    int count = 0;
    for (const Bond* bond : molecule.bonds) {
        const bool join = joins[static_cast<std::size_t>(bond->index)];
        for (const Atom* atom : molecule.atoms) {
            count += (!join || sites[static_cast<std::size_t>(atom->index)]) &&
                             lies_on(*atom, *bond->atom1, *bond->atom2)
                         ? 1
                         : 0;
        }
    }
    return count;
}

// Whether an atom of the chains lies elsewhere now than before.
bool any_moved(const std::vector<ChainLayout*>& chains, const std::vector<Point>& before,
               const std::vector<Point>& now) {
    for (const ChainLayout* chain : chains) {
        for (const int i : chain_atoms(*chain)) {
            const auto a = static_cast<std::size_t>(i);
            if (now[a].x != before[a].x || now[a].y != before[a].y) {
                return true;
            }
        }
    }
    return false;
}

// The chain's atoms put back where they were before, its boxes fitted to them.
void put_chain_back(Molecule& molecule, ChainLayout& chain, const std::vector<Point>& before) {
    for (const int i : chain_atoms(chain)) {
        Atom& atom = *molecule.atoms[static_cast<std::size_t>(i)];
        atom.x = before[static_cast<std::size_t>(i)].x;
        atom.y = before[static_cast<std::size_t>(i)].y;
    }
    for (ResidueLayout& layout : chain.residue_layouts) {
        refit_bounds(molecule, layout);
    }
    for (const std::size_t t : {0U, 1U}) {
        if (chain.terminal_first_atom[t] != nullptr) {
            Bounds box;
            for (int i = chain.terminal_first_atom[t]->index;
                 i <= chain.terminal_last_atom[t]->index; ++i) {
                const Atom& atom = *molecule.atoms[static_cast<std::size_t>(i)];
                extend_bounds(box, atom.x, atom.y);
            }
            chain.terminal_bounds[t] = box;
        }
    }
    fit_chain_bounds(chain);
}

// The boxes of every residue, terminal group and chain, to be put back with the atoms.
struct ChainBoxes {
    std::vector<std::vector<Bounds>> residues;
    std::vector<std::array<Bounds, 2>> terminals;
    std::vector<Bounds> chains;
};

ChainBoxes boxes_of(const std::vector<std::unique_ptr<ChainLayout>>& chains) {
    ChainBoxes boxes;
    for (const auto& chain : chains) {
        boxes.residues.emplace_back();
        for (const ResidueLayout& layout : chain->residue_layouts) {
            boxes.residues.back().push_back(layout.bounds);
        }
        boxes.terminals.push_back(chain->terminal_bounds);
        boxes.chains.push_back(chain->bounds);
    }
    return boxes;
}

void put_back(const std::vector<std::unique_ptr<ChainLayout>>& chains, const ChainBoxes& boxes) {
    for (std::size_t c = 0; c < chains.size(); ++c) {
        ChainLayout& chain = *chains[c];
        for (std::size_t k = 0; k < chain.residue_layouts.size(); ++k) {
            chain.residue_layouts[k].bounds = boxes.residues[c][k];
        }
        chain.terminal_bounds = boxes.terminals[c];
        chain.bounds = boxes.chains[c];
    }
}

}  // namespace

std::vector<Point> places_if_columns(const Molecule& molecule,
                                     const std::vector<std::unique_ptr<ChainLayout>>& chains) {
    for (const auto& chain : chains) {
        if (is_column(*chain)) {
            return atom_places(molecule);
        }
    }
    return {};
}

void MoleculeBuilder::close_column_gaps(const std::vector<Point>& before_gaps) {
    if (before_gaps.empty()) {
        return;
    }
    const AtomOwners owners = atom_owners(molecule_, chain_layouts_);
    std::vector<ChainLayout*> columns;
    for (const auto& chain : chain_layouts_) {
        if (linked_only_to_columns(molecule_, *chain, owners)) {
            columns.push_back(chain.get());
        }
    }
    const std::vector<Point> now = atom_places(molecule_);
    if (!any_moved(columns, before_gaps, now)) {
        return;
    }
    const std::vector<char> sites = crosslink_sites(molecule_, chain_layouts_, owners);
    const int on_now = atoms_on_bonds(molecule_, back_joins(molecule_, chain_layouts_), sites);
    if (on_now == 0) {
        return;
    }
    const ChainBoxes boxes = boxes_of(chain_layouts_);
    for (ChainLayout* chain : columns) {
        put_chain_back(molecule_, *chain, before_gaps);
    }
    set_column_links_aside();
    if (atoms_on_bonds(molecule_, back_joins(molecule_, chain_layouts_), sites) >= on_now) {
        put_atoms_back(molecule_, now);
        put_back(chain_layouts_, boxes);
    }
}

}  // namespace quorvane

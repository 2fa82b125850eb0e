// Crosslinks within one chain that nest or cross each other (disulfide bridges, lactam and
// thioether cycles between side chains) drawn apart, as the sequence picture keeps them apart.
// A link whose ends lie in one row is drawn on the side of the row where it crosses the fewest
// others, as a bracket: its two sites raised to one height, above the heights of the links it
// spans or crosses on that side. A link between neighbouring rows, or between the two rows of a
// folded cyclic chain, runs through the gap between them. Rows move apart as far as their
// brackets need. A chain whose crosslinks neither nest nor cross is left as it was laid out.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "core/molecule/model/molecule.h"
#include "core/protein/model/protein.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/layout/layout_steps.h"

namespace quorvane {
namespace {

// The height between the brackets of nested or crossing links on one side of a row.
constexpr double kLevelStep = 0.7;
// A drawing is made again for links along each other only where a chain has at most so many
// links, as peptides with a few bridges and cycles do: a long chain with many costs no more.
constexpr std::size_t kMostLinksRedrawn = 12;
// How much further apart the sites of nested links between rows are spread along their rows.
constexpr double kSpreadStep = 1.0;
// The space between rows that crosslinks join, where the sites of both rows face each other.
constexpr double kRowLinkGap = 1.4;
// Clearing the row joins of sites and opening the rows for links between them take turns until
// no site lies on a join, at most this often.
constexpr int kJoinRounds = 4;
// The chains joined by bonds are opened for those bonds by turns, at most this often.
constexpr int kChainPasses = 4;
// A site of a ring's link to a corner is taken out from the ring by steps of this, at most this
// many.
constexpr double kLiftStep = 0.35;
constexpr int kMostLifts = 10;
// The row of a corner residue of a folded cyclic chain, where no bracket is drawn.
constexpr int kCorner = -1;

struct Link {
    // The residues by their order in the chain, and the atoms the link bond joins.
    std::array<ResidueLayout*, 2> ends{};
    std::array<Atom*, 2> sites{};
    int first = 0;
    int last = 0;
    std::array<int, 2> rows{};
    // The side of its row each end is drawn on: +1 above, -1 below, 0 as laid out.
    std::array<int, 2> sides{};
    double height = 0;
    // The heights of the two sites of a link between rows.
    std::array<double, 2> end_heights{};

    bool in_one_row() const { return rows[0] == rows[1] && rows[0] != kCorner; }
};

bool holds(const ResidueLayout& layout, const Atom* atom) {
    return atom->index >= layout.first_atom->index && atom->index <= layout.last_atom->index;
}

// The bond that joins the two residues of a crosslink, not their peptide bond; null for none.
Bond* link_bond(const ResidueLayout& a, const ResidueLayout& b) {
    const Molecule& molecule = *a.first_atom->molecule;
    for (int i = a.first_atom->index; i <= a.last_atom->index; ++i) {
        const Atom* atom = molecule.atoms[static_cast<std::size_t>(i)];
        for (Bond* bond : atom->bonds) {
            const Atom* other = bond->other_atom(atom);
            const bool peptide = (atom == a.acid_atom && other == b.amino_atom) ||
                                 (atom == a.amino_atom && other == b.acid_atom);
            if (holds(b, other) && !peptide) {
                return bond;
            }
        }
    }
    return nullptr;
}

// The crosslinks between side chains of the chain, each with both sites off the backbone.
std::vector<Link> links_of(const Protein& protein, ChainLayout& chain) {
    std::vector<Link> links;
    auto add = [&](const Residue* x, const Residue* y) {
        if (x->chain() != chain.chain || y->chain() != chain.chain || x == y) {
            return;
        }
        if (x->index() > y->index()) {
            std::swap(x, y);
        }
        ResidueLayout* a = &chain.residue_layouts[static_cast<std::size_t>(x->index())];
        ResidueLayout* b = &chain.residue_layouts[static_cast<std::size_t>(y->index())];
        if (a->first_atom == nullptr || b->first_atom == nullptr) {
            return;
        }
        Bond* bond = link_bond(*a, *b);
        if (bond == nullptr) {
            return;
        }
        Link link;
        link.ends = {a, b};
        link.sites = holds(*a, bond->atom1) ? std::array<Atom*, 2>{bond->atom1, bond->atom2}
                                            : std::array<Atom*, 2>{bond->atom2, bond->atom1};
        link.first = x->index();
        link.last = y->index();
        for (std::size_t e = 0; e < 2; ++e) {
            if (link.sites[e] == link.ends[e]->amino_atom ||
                link.sites[e] == link.ends[e]->acid_atom) {
                return;
            }
        }
        links.push_back(link);
    };
    for (const auto& bridge : protein.disulfide_bridges()) {
        add(bridge->from(), bridge->to());
    }
    for (const auto& cycle : protein.lactam_cycles()) {
        if (cycle->endpoint_terminal_index(0) == LactamCycle::kSideChain &&
            cycle->endpoint_terminal_index(1) == LactamCycle::kSideChain) {
            add(cycle->residue_endpoint(0), cycle->residue_endpoint(1));
        }
    }
    return links;
}

bool overlap(const Link& a, const Link& b) {
    return std::max(a.first, b.first) <= std::min(a.last, b.last);
}

bool cross(const Link& a, const Link& b) {
    return (a.first < b.first && b.first <= a.last && a.last < b.last) ||
           (b.first < a.first && a.first <= b.last && b.last < a.last);
}

// Whether any two links nest or cross: the links sorted by their first residue, one that
// starts before an earlier one ended.
bool any_overlap(std::vector<Link> links) {
    std::sort(links.begin(), links.end(),
              [](const Link& a, const Link& b) { return a.first < b.first; });
    int reach = -1;
    for (const Link& link : links) {
        if (link.first <= reach) {
            return true;
        }
        reach = std::max(reach, link.last);
    }
    return false;
}

// The row of every residue: a linear chain's rows start again at the left; a cyclic chain is
// folded later into a top row (0), a bottom row (1) and corners, as fold_cyclic_chain does.
std::vector<int> rows_of(const ChainLayout& chain) {
    const std::vector<ResidueLayout>& r = chain.residue_layouts;
    std::vector<int> rows(r.size(), 0);
    if (!chain.chain->cyclic()) {
        for (std::size_t k = 1; k < r.size(); ++k) {
            rows[k] = rows[k - 1] + (r[k].amino_atom->x < r[k - 1].amino_atom->x ? 1 : 0);
        }
        return rows;
    }
    const std::size_t last = r.size() - 1;
    const std::size_t p = top_row_end(r);
    if (p == last) {
        return rows;
    }
    std::size_t s = p + 1;
    if (p + 1 != last) {
        rows[p + 1] = kCorner;
        s = p + 2;
    }
    for (std::size_t k = s; k <= last; ++k) {
        rows[k] = 1;
    }
    if (s != last) {
        rows[last] = kCorner;
    }
    return rows;
}

// The sides each link may take: both in a linear chain's rows; outward in a folded ring.
std::vector<int> sides_of_row(bool cyclic, int row) {
    if (!cyclic) {
        return {1, -1};
    }
    return {row == 0 ? 1 : -1};
}

}  // namespace

// The atoms that move with a site when it is raised: those of its residue beyond the bond that
// leads from it toward the backbone; the site alone where they would take the backbone along.
std::vector<int> raised_atoms(const Molecule& molecule, const ResidueLayout& layout,
                              const Atom& site) {
    const int first = layout.first_atom->index;
    const auto count = static_cast<std::size_t>(layout.last_atom->index - first + 1);
    auto slot = [&](const Atom& atom) { return static_cast<std::size_t>(atom.index - first); };
    // Steps from the amino atom, around the site.
    std::vector<int> steps(count, -1);
    std::vector<const Atom*> queue{layout.amino_atom};
    steps[slot(*layout.amino_atom)] = 0;
    for (std::size_t next = 0; next < queue.size(); ++next) {
        for (const Bond* bond : queue[next]->bonds) {
            const Atom* other = bond->other_atom(queue[next]);
            if (other != &site && holds(layout, other) && steps[slot(*other)] < 0) {
                steps[slot(*other)] = steps[slot(*queue[next])] + 1;
                queue.push_back(other);
            }
        }
    }
    const Atom* stem = nullptr;
    for (const Bond* bond : site.bonds) {
        const Atom* other = bond->other_atom(&site);
        if (holds(layout, other) && steps[slot(*other)] >= 0 &&
            (stem == nullptr || steps[slot(*other)] < steps[slot(*stem)])) {
            stem = other;
        }
    }
    std::vector<int> moving{site.index};
    for (std::size_t next = 0; next < moving.size(); ++next) {
        const Atom& atom = *molecule.atoms[static_cast<std::size_t>(moving[next])];
        for (const Bond* bond : atom.bonds) {
            const Atom* other = bond->other_atom(&atom);
            const bool stem_bond = &atom == &site && other == stem;
            if (!stem_bond && holds(layout, other) &&
                std::find(moving.begin(), moving.end(), other->index) == moving.end()) {
                moving.push_back(other->index);
            }
        }
    }
    const bool takes_backbone = std::any_of(moving.begin(), moving.end(), [&](int index) {
        return index == layout.amino_atom->index || index == layout.acid_atom->index;
    });
    return takes_backbone ? std::vector<int>{site.index} : moving;
}

namespace {

// How far a residue reaches out on one side of its row, the atoms `left_out` aside.
double reach_of(const Molecule& molecule, const ResidueLayout& layout, int side,
                const std::vector<int>& left_out) {
    double reach = 0;
    for (int i = layout.first_atom->index; i <= layout.last_atom->index; ++i) {
        if (std::find(left_out.begin(), left_out.end(), i) == left_out.end()) {
            const Atom& atom = *molecule.atoms[static_cast<std::size_t>(i)];
            reach = std::max(reach, side * (atom.y - layout.amino_atom->y));
        }
    }
    return reach;
}

// How far each residue reaches out above (0) and below (1) its row.
using Reaches = std::vector<std::array<double, 2>>;

Reaches reaches_of(const Molecule& molecule, const std::vector<ResidueLayout>& r) {
    Reaches reaches(r.size(), {0.0, 0.0});
    for (std::size_t k = 0; k < r.size(); ++k) {
        if (r[k].first_atom != nullptr) {
            reaches[k] = {reach_of(molecule, r[k], 1, {}), reach_of(molecule, r[k], -1, {})};
        }
    }
    return reaches;
}

// How far the residues of a link reach out on one side of their row, but for the atoms that
// rise with its sites: a bracket passes above them.
double content_height(const Molecule& molecule, const Reaches& reaches, const Link& link,
                      int side) {
    const std::size_t which = side > 0 ? 0 : 1;
    double reach = 0;
    for (int k = link.first + 1; k < link.last; ++k) {
        reach = std::max(reach, reaches[static_cast<std::size_t>(k)][which]);
    }
    for (std::size_t e = 0; e < 2; ++e) {
        const ResidueLayout& end = *link.ends[e];
        reach = std::max(
            reach, reach_of(molecule, end, side, raised_atoms(molecule, end, *link.sites[e])));
    }
    return reach;
}

int crossings_on(const std::vector<Link>& links, std::size_t i, int side) {
    int crossed = 0;
    for (std::size_t j = 0; j < i; ++j) {
        const Link& other = links[j];
        crossed += other.in_one_row() && other.rows[0] == links[i].rows[0] &&
                           other.sides[0] == side && cross(links[i], other)
                       ? 1
                       : 0;
    }
    return crossed;
}

// The links between rows that leave the row of a link within one row toward `side` from a
// residue that link spans: a bracket on that side crosses each.
int row_links_leaving(const std::vector<Link>& links, const Link& bracket, int side) {
    int count = 0;
    for (const Link& other : links) {
        if (other.in_one_row() || other.rows[0] == other.rows[1]) {
            continue;
        }
        for (std::size_t e = 0; e < 2; ++e) {
            const int end = e == 0 ? other.first : other.last;
            count += other.rows[e] == bracket.rows[0] && bracket.first < end &&
                             end < bracket.last && (e == 0 ? -1 : 1) == side
                         ? 1
                         : 0;
        }
    }
    return count;
}

// Links within one row on the side that crosses the fewest links there already (with
// `count_row_links`, the links between rows that leave from the residues they span too), and of
// those the side where the residues they span reach out least.
void choose_sides(const Molecule& molecule, const std::vector<ResidueLayout>& r,
                  std::vector<Link>& links, bool cyclic, bool count_row_links) {
    const Reaches reaches = reaches_of(molecule, r);
    for (std::size_t i = 0; i < links.size(); ++i) {
        Link& link = links[i];
        if (link.in_one_row()) {
            int best = 0;
            int fewest = 0;
            double lowest = 0;
            for (const int side : sides_of_row(cyclic, link.rows[0])) {
                const int crossed = crossings_on(links, i, side) +
                                    (count_row_links ? row_links_leaving(links, link, side) : 0);
                const double reach = content_height(molecule, reaches, link, side);
                if (best == 0 || crossed < fewest || (crossed == fewest && reach < lowest)) {
                    best = side;
                    fewest = crossed;
                    lowest = reach;
                }
            }
            link.sides = {best, best};
        } else if (link.rows[0] != kCorner && link.rows[1] != kCorner) {
            // Across the gaps: the first end's row lies above the second's.
            link.sides = {-1, 1};
        }
    }
}

double height_of(const Atom& site, const ResidueLayout& layout, int side) {
    return side * (site.y - layout.amino_atom->y);
}

// Puts the end's residue on its side of the row, once: a residue asked for both sides keeps
// the first.
void put_on_side(Molecule& molecule, Link& link, std::size_t e, std::vector<char>& placed) {
    ResidueLayout& layout = *link.ends[e];
    const int side = link.sides[e];
    const auto index = static_cast<std::size_t>(layout.residue->index());
    if (side == 0 || placed[index]) {
        return;
    }
    placed[index] = 1;
    const bool mirrorable = layout.amino_atom == layout.acid_atom || layout.first_bond != nullptr;
    if (height_of(*link.sites[e], layout, side) < 0 && mirrorable) {
        mirror_about_backbone(molecule, layout);
    }
}

// Each bracket above the residues it spans and above the brackets of the links it spans or
// crosses on its side, the shortest links nearest the row.
void choose_heights(const Molecule& molecule, const std::vector<ResidueLayout>& r,
                    std::vector<Link>& links) {
    const Reaches reaches = reaches_of(molecule, r);
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (links[i].in_one_row() && links[i].sides[0] != 0) {
            order.push_back(i);
        }
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return links[a].last - links[a].first < links[b].last - links[b].first;
    });
    for (std::size_t k = 0; k < order.size(); ++k) {
        Link& link = links[order[k]];
        double height =
            std::max({height_of(*link.sites[0], *link.ends[0], link.sides[0]),
                      height_of(*link.sites[1], *link.ends[1], link.sides[1]),
                      content_height(molecule, reaches, link, link.sides[0]) + kLevelStep});
        for (std::size_t j = 0; j < k; ++j) {
            const Link& below = links[order[j]];
            if (below.rows[0] == link.rows[0] && below.sides[0] == link.sides[0] &&
                overlap(below, link)) {
                height = std::max(height, below.height + kLevelStep);
            }
        }
        link.height = height;
    }
}

}  // namespace

void refit_bounds(const Molecule& molecule, ResidueLayout& layout) {
    Bounds box;
    for (int i = layout.first_atom->index; i <= layout.last_atom->index; ++i) {
        const Atom& atom = *molecule.atoms[static_cast<std::size_t>(i)];
        extend_bounds(box, atom.x, atom.y);
    }
    layout.bounds = box;
}

namespace {

// Raises both sites of a bracket to its height, away from the row, and the sites of a link
// between rows to theirs.
void raise_sites(Molecule& molecule, const Link& link) {
    for (std::size_t e = 0; e < 2; ++e) {
        const ResidueLayout& layout = *link.ends[e];
        const Atom& site = *link.sites[e];
        const double height = link.in_one_row() ? link.height : link.end_heights[e];
        const double rise = height - height_of(site, layout, link.sides[e]);
        if (link.sides[e] == 0 || rise <= 0) {
            continue;
        }
        for (const int index : raised_atoms(molecule, layout, site)) {
            molecule.atoms[static_cast<std::size_t>(index)]->y += link.sides[e] * rise;
        }
        refit_bounds(molecule, *link.ends[e]);
    }
}

// The links that `keep` takes, as bonds between two sites.
template <typename Keep>
std::vector<RowLink> links_where(const std::vector<Link>& links, Keep keep) {
    std::vector<RowLink> bonds;
    for (const Link& link : links) {
        if (keep(link)) {
            bonds.push_back(
                {{static_cast<std::size_t>(link.first), static_cast<std::size_t>(link.last)},
                 {link.sites[0], link.sites[1]}});
        }
    }
    return bonds;
}

// Every link, as a bond between two sites.
std::vector<RowLink> all_links(const std::vector<Link>& links) {
    return links_where(links, [](const Link&) { return true; });
}

// The links within one row, drawn as brackets.
std::vector<RowLink> bracket_links(const std::vector<Link>& links) {
    return links_where(links, [](const Link& link) { return link.in_one_row(); });
}

// The links between residues of two rows.
std::vector<RowLink> row_links(const std::vector<Link>& links) {
    return links_where(
        links, [](const Link& link) { return !link.in_one_row() && link.rows[0] != link.rows[1]; });
}

// Takes the sites of links between rows that pass over atoms beyond everything else of their
// rows, each on its side, so that the bond leaves its row clear of the residues beside its ends.
void lower_row_link_sites(Molecule& molecule, const ChainLayout& chain,
                          const std::vector<int>& rows, std::vector<Link>& links) {
    const std::vector<ResidueLayout>& r = chain.residue_layouts;
    const Reaches reaches = reaches_of(molecule, r);
    for (Link& link : links) {
        if (link.in_one_row() || link.sides[0] == 0 ||
            !any_row_link_blocked(molecule, chain, rows, row_links({link}))) {
            continue;
        }
        for (std::size_t e = 0; e < 2; ++e) {
            const std::size_t which = link.sides[e] > 0 ? 0 : 1;
            const int end = e == 0 ? link.first : link.last;
            double reach = reach_of(molecule, *link.ends[e], link.sides[e],
                                    raised_atoms(molecule, *link.ends[e], *link.sites[e]));
            for (std::size_t k = 0; k < r.size(); ++k) {
                if (rows[k] == link.rows[e] && static_cast<int>(k) != end) {
                    reach = std::max(reach, reaches[k][which]);
                }
            }
            link.end_heights[e] = std::max(height_of(*link.sites[e], *link.ends[e], link.sides[e]),
                                           reach + kLevelStep);
        }
    }
}

// The residues of each row, as [begin, end) ranges.
std::vector<std::array<std::size_t, 2>> row_ranges(const std::vector<int>& rows) {
    std::vector<std::array<std::size_t, 2>> ranges;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (k == 0 || rows[k] != rows[k - 1]) {
            ranges.push_back({k, k + 1});
        } else {
            ranges.back()[1] = k + 1;
        }
    }
    return ranges;
}

// Moves the rows of a linear chain below each other again, `gap` between their boxes, and fits
// the chain's bounds.
void restack_rows(ChainLayout& chain, const std::vector<int>& rows, double gap) {
    std::vector<ResidueLayout>& layouts = chain.residue_layouts;
    const auto ranges = row_ranges(rows);
    Bounds& c_terminal = chain.terminal_bounds[ChainLayout::kC];
    const bool terminal_apart =
        ranges.size() > 1 && !is_empty(c_terminal) &&
        c_terminal.max_y < row_box(layouts, ranges.back()[0], ranges.back()[1]).min_y;
    Bounds chain_box;
    Bounds above;
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        const auto [begin, end] = ranges[k];
        const bool last = k + 1 == ranges.size();
        Bounds box = row_box(layouts, begin, end);
        if (k == 0) {
            unite(box, chain.terminal_bounds[ChainLayout::kN]);
        }
        if (last && !terminal_apart) {
            unite(box, c_terminal);
        }
        if (k > 0) {
            const double dy = above.min_y - box.max_y - gap;
            for (std::size_t i = begin; i < end; ++i) {
                layouts[i].translate(0, dy);
            }
            if (last && !terminal_apart) {
                translate_terminal(chain, ChainLayout::kC, 0, dy);
            }
            box.min_y += dy;
            box.max_y += dy;
        }
        unite(chain_box, box);
        above = box;
    }
    if (terminal_apart) {
        translate_terminal(chain, ChainLayout::kC, 0, above.min_y - c_terminal.max_y - gap);
        unite(chain_box, c_terminal);
    }
    chain.bounds = chain_box;
}

// The row of every residue, and the rows of each link's ends.
std::vector<int> place_in_rows(const ChainLayout& chain, std::vector<Link>& links) {
    const std::vector<int> rows = rows_of(chain);
    for (Link& link : links) {
        link.rows = {rows[static_cast<std::size_t>(link.first)],
                     rows[static_cast<std::size_t>(link.last)]};
    }
    return rows;
}

}  // namespace

// The chain's bounds fitted to its residues and terminal groups, after rows were opened.
void fit_chain_bounds(ChainLayout& chain) {
    Bounds box = union_of(chain.residue_layouts, 0, chain.residue_layouts.size());
    unite(box, chain.terminal_bounds[ChainLayout::kN]);
    unite(box, chain.terminal_bounds[ChainLayout::kC]);
    chain.bounds = box;
}

namespace {

// The atom of the residue that holds a site: the circle of a condensed residue, else the atom
// bonded to the site that stays when the site is raised.
const Atom* holder_of(const ResidueLayout& layout, const Atom& site,
                      const std::vector<int>& moving) {
    if (!layout.expanded) {
        return layout.amino_atom;
    }
    for (const Bond* bond : site.bonds) {
        const Atom* other = bond->other_atom(&site);
        if (holds(layout, other) &&
            std::find(moving.begin(), moving.end(), other->index) == moving.end()) {
            return other;
        }
    }
    return nullptr;
}

// Takes the site of a folded ring's link between a row and a corner out from the ring, straight
// out from its circle, by steps, to where the fewest atoms lie on the link and on the site's own
// bond: the corner's site is where the ring's turn put it, and a bond from it to a row runs
// along that row unless the row's site stands out beyond the row.
void lift_corner_links(Molecule& molecule, const ChainLayout& chain,
                       const std::vector<Link>& links) {
    // Out from the ring is away from the height of its middle.
    const Bounds ring = union_of(chain.residue_layouts, 0, chain.residue_layouts.size());
    const double middle = (ring.min_y + ring.max_y) / 2;
    for (const Link& link : links) {
        if ((link.rows[0] == kCorner) == (link.rows[1] == kCorner)) {
            continue;
        }
        const std::size_t e = link.rows[0] == kCorner ? 1 : 0;
        ResidueLayout& layout = *link.ends[e];
        const int side = layout.amino_atom->y > middle ? 1 : -1;
        const std::vector<int> moving = raised_atoms(molecule, layout, *link.sites[e]);
        const Atom* holder = holder_of(layout, *link.sites[e], moving);
        if (holder == nullptr) {
            continue;
        }
        const RowLink bond{
            {static_cast<std::size_t>(link.first), static_cast<std::size_t>(link.last)},
            {link.sites[0], link.sites[1]}};
        int fewest = atoms_on_link(molecule, chain, bond, e, *holder);
        if (fewest == 0) {
            continue;
        }
        std::vector<Point> start;
        for (const int index : moving) {
            const Atom& atom = *molecule.atoms[static_cast<std::size_t>(index)];
            start.push_back({atom.x, atom.y});
        }
        // A circle's site stands straight out from it first; the site's own side chain moves
        // as one.
        Atom& site = *link.sites[e];
        const double dx = layout.expanded ? 0 : holder->x - site.x;
        const double out =
            layout.expanded
                ? 0
                : holder->y + side * std::hypot(site.x - holder->x, site.y - holder->y) - site.y;
        int best = -1;
        for (int step = 0; step <= kMostLifts; ++step) {
            for (std::size_t i = 0; i < moving.size(); ++i) {
                Atom& atom = *molecule.atoms[static_cast<std::size_t>(moving[i])];
                atom.x = start[i].x + dx;
                atom.y = start[i].y + out + side * step * kLiftStep;
            }
            const int on = atoms_on_link(molecule, chain, bond, e, *holder);
            if (on < fewest) {
                fewest = on;
                best = step;
            }
        }
        for (std::size_t i = 0; i < moving.size(); ++i) {
            Atom& atom = *molecule.atoms[static_cast<std::size_t>(moving[i])];
            atom.x = start[i].x + (best < 0 ? 0 : dx);
            atom.y = start[i].y + (best < 0 ? 0 : out + side * best * kLiftStep);
        }
        refit_bounds(molecule, layout);
    }
}

// The disulfide bridges from the chain to other chains, as bonds from the chain's own site.
std::vector<RowLink> links_to_other_chains(MoleculeBuilder& builder, const Protein& protein,
                                           const ChainLayout& chain) {
    std::vector<RowLink> bonds;
    for (const auto& bridge : protein.disulfide_bridges()) {
        const Residue* own = bridge->from();
        const Residue* other = bridge->to();
        if (other->chain() == chain.chain) {
            std::swap(own, other);
        }
        if (own->chain() != chain.chain || other->chain() == chain.chain) {
            continue;
        }
        const ResidueLayout& a = builder.residue_layout(*own);
        const ResidueLayout& b = builder.residue_layout(*other);
        if (a.first_atom == nullptr || b.first_atom == nullptr) {
            continue;
        }
        const Bond* bond = link_bond(a, b);
        if (bond == nullptr) {
            continue;
        }
        const auto k = static_cast<std::size_t>(own->index());
        const bool first_own = holds(a, bond->atom1);
        bonds.push_back(
            {{k, k},
             {first_own ? bond->atom1 : bond->atom2, first_own ? bond->atom2 : bond->atom1},
             true,
             &b});
    }
    return bonds;
}

// The disulfide bridges between two other chains that pass the chain's height: drawn across
// it, from a chain above to one below. Their ends lie in no residue of the chain.
std::vector<RowLink> links_passing_chain(MoleculeBuilder& builder, const Protein& protein,
                                         const ChainLayout& chain) {
    std::vector<RowLink> bonds;
    const std::size_t none = chain.residue_layouts.size();
    for (const auto& bridge : protein.disulfide_bridges()) {
        if (bridge->from()->chain() == chain.chain || bridge->to()->chain() == chain.chain ||
            bridge->from()->chain() == bridge->to()->chain()) {
            continue;
        }
        const ResidueLayout& a = builder.residue_layout(*bridge->from());
        const ResidueLayout& b = builder.residue_layout(*bridge->to());
        if (a.first_atom == nullptr || b.first_atom == nullptr) {
            continue;
        }
        const Bond* bond = link_bond(a, b);
        if (bond != nullptr && std::min(bond->atom1->y, bond->atom2->y) < chain.bounds.max_y &&
            std::max(bond->atom1->y, bond->atom2->y) > chain.bounds.min_y) {
            bonds.push_back({{none, none}, {bond->atom1, bond->atom2}, true});
        }
    }
    return bonds;
}

// Whether the chain's site of a bridge to another chain lies on a link within a row as its
// sites were laid out, at their height: such a link is raised as a bracket above it.
bool any_bracket_on_bridge(const std::vector<RowLink>& brackets,
                           const std::vector<RowLink>& others) {
    for (const RowLink& bracket : brackets) {
        for (const RowLink& other : others) {
            if (lies_on(*other.sites[0], *bracket.sites[0], *bracket.sites[1])) {
                return true;
            }
        }
    }
    return false;
}

// Where each residue of a chain and its terminal groups stand along their rows, by the first
// atom of each.
struct ChainPlaces {
    std::vector<double> residues;
    std::array<double, 2> terminals{};
};

ChainPlaces places_of(const ChainLayout& chain) {
    ChainPlaces places;
    for (const ResidueLayout& layout : chain.residue_layouts) {
        places.residues.push_back(layout.first_atom == nullptr ? 0 : layout.first_atom->x);
    }
    for (const int t : {ChainLayout::kN, ChainLayout::kC}) {
        const Atom* first = chain.terminal_first_atom[t];
        places.terminals[static_cast<std::size_t>(t)] = first == nullptr ? 0 : first->x;
    }
    return places;
}

// Moves the residues and terminal groups of the chain back along their rows to `places`: the
// rows are opened by moves along them only.
void put_back(ChainLayout& chain, const ChainPlaces& places) {
    for (std::size_t k = 0; k < chain.residue_layouts.size(); ++k) {
        ResidueLayout& layout = chain.residue_layouts[k];
        if (layout.first_atom != nullptr) {
            layout.translate(places.residues[k] - layout.first_atom->x, 0);
        }
    }
    for (const int t : {ChainLayout::kN, ChainLayout::kC}) {
        const Atom* first = chain.terminal_first_atom[t];
        if (first != nullptr) {
            translate_terminal(chain, t, places.terminals[static_cast<std::size_t>(t)] - first->x,
                               0);
        }
    }
}

// The bonds that pass the chain's rows: its links between rows, and its bonds to other chains
// and those between other chains that pass it, which pass the rows as the first do.
std::vector<RowLink> links_across_rows(const std::vector<Link>& links,
                                       const std::vector<RowLink>& others,
                                       const std::vector<RowLink>& passing) {
    std::vector<RowLink> across = row_links(links);
    across.insert(across.end(), others.begin(), others.end());
    across.insert(across.end(), passing.begin(), passing.end());
    return across;
}

// The bonds with a site in the chain: all its links and its bonds to other chains.
std::vector<RowLink> links_with_sites(const std::vector<Link>& links,
                                      const std::vector<RowLink>& others) {
    std::vector<RowLink> sited = all_links(links);
    sited.insert(sited.end(), others.begin(), others.end());
    return sited;
}

// Clears the row joins of the chain's sites and opens its rows for its links between rows, its
// bonds to other chains and the bonds between other chains that pass it, by turns. True when
// anything moved.
bool reopen_rows(Molecule& molecule, ChainLayout& chain, const std::vector<int>& rows,
                 const std::vector<Link>& links, const std::vector<RowLink>& others,
                 const std::vector<RowLink>& passing) {
    const std::vector<RowLink> across = links_across_rows(links, others, passing);
    const std::vector<RowLink> sited = links_with_sites(links, others);
    std::vector<int> pushed(chain.residue_layouts.size(), 0);
    bool moved = turn_from_far_residues(molecule, chain, rows, others, pushed);
    for (int round = 0; round < kJoinRounds; ++round) {
        const bool cleared = clear_row_joins(chain, rows, sited, pushed);
        const bool opened = any_row_link_blocked(molecule, chain, rows, across) &&
                            open_row_gaps(molecule, chain, rows, across, pushed);
        moved = moved || cleared || opened;
        if (!cleared) {
            break;
        }
    }
    return moved;
}

// Moves the chain's rows by `act` (true when anything moved) and keeps the move only where
// `on_bonds` then counts less than before; the chain's bounds fitted to what is kept. True when
// a move was kept.
template <typename Count, typename Act>
bool keep_where_less(ChainLayout& chain, Count on_bonds, Act act) {
    const int before = on_bonds();
    const ChainPlaces places = places_of(chain);
    if (!act()) {
        return false;
    }
    const bool less = on_bonds() < before;
    if (!less) {
        put_back(chain, places);
    }
    fit_chain_bounds(chain);
    return less;
}

// Opens the rows of a chain with a bridge to or across another chain once more where a residue
// lies on a bond or a site on a join; where that leaves as much on the bonds, they go back.
void reopen_crowded_rows(MoleculeBuilder& builder, const Protein& protein, ChainLayout& chain) {
    Molecule& molecule = builder.molecule();
    const std::vector<RowLink> others = links_to_other_chains(builder, protein, chain);
    const std::vector<RowLink> passing = links_passing_chain(builder, protein, chain);
    if (others.empty() && passing.empty()) {
        return;
    }
    std::vector<Link> links = links_of(protein, chain);
    const std::vector<RowLink> sited = links_with_sites(links, others);
    const std::vector<RowLink> across = links_across_rows(links, others, passing);
    const std::vector<int> rows = place_in_rows(chain, links);
    if (sites_on_joins(chain, rows, sited) == 0 &&
        !any_row_link_blocked(molecule, chain, rows, across)) {
        return;
    }
    keep_where_less(
        chain,
        [&] { return sites_on_joins(chain, rows, sited) + atoms_on_links(molecule, across); },
        [&] { return reopen_rows(molecule, chain, rows, links, others, passing); });
}

// Opens the rows of a folded ring where a bridge from it to another chain, or between other
// chains, passes over its residues; where that leaves no fewer atoms on the bridges and on the
// ring's own links, they go back. True when the ring moved.
bool open_ring_for_bridges(MoleculeBuilder& builder, const Protein& protein, ChainLayout& chain) {
    Molecule& molecule = builder.molecule();
    std::vector<RowLink> bridges = links_to_other_chains(builder, protein, chain);
    const std::vector<RowLink> passing = links_passing_chain(builder, protein, chain);
    bridges.insert(bridges.end(), passing.begin(), passing.end());
    std::vector<Link> links = links_of(protein, chain);
    const std::vector<int> rows = place_in_rows(chain, links);
    if (bridges.empty() || !any_row_link_blocked(molecule, chain, rows, bridges)) {
        return false;
    }
    const std::vector<RowLink> own = all_links(links);
    return keep_where_less(
        chain, [&] { return atoms_on_links(molecule, bridges) + atoms_on_links(molecule, own); },
        [&] { return open_ring_rows(molecule, chain, bridges); });
}

// The disulfide bridges between two linear chains, with the rows of their sites.
std::vector<Bridge> bridges_between_chains(MoleculeBuilder& builder, const Protein& protein) {
    std::vector<Bridge> bridges;
    auto row_at = [&](const Residue& residue) {
        ChainRow row;
        for (const auto& chain : builder.chain_layouts()) {
            if (chain->chain == residue.chain()) {
                row.chain = chain.get();
            }
        }
        const std::vector<int> rows = rows_of(*row.chain);
        row.from = row.to = static_cast<std::size_t>(residue.index());
        while (row.from > 0 && rows[row.from - 1] == rows[row.to]) {
            --row.from;
        }
        while (row.to + 1 < rows.size() && rows[row.to + 1] == rows[row.from]) {
            ++row.to;
        }
        return row;
    };
    for (const auto& bridge : protein.disulfide_bridges()) {
        const Residue& a = *bridge->from();
        const Residue& b = *bridge->to();
        if (a.chain() == b.chain() || a.chain()->cyclic() || b.chain()->cyclic()) {
            continue;
        }
        const Bond* bond = link_bond(builder.residue_layout(a), builder.residue_layout(b));
        if (bond != nullptr) {
            bridges.push_back({bond, {row_at(a), row_at(b)}});
        }
    }
    return bridges;
}

// The disulfide bridges between a folded ring and another chain, each row the whole chain.
std::vector<Bridge> bridges_from_rings(MoleculeBuilder& builder, const Protein& protein) {
    std::vector<Bridge> bridges;
    auto whole = [&](const Residue& residue) {
        ChainRow row;
        for (const auto& chain : builder.chain_layouts()) {
            if (chain->chain == residue.chain()) {
                row = {chain.get(), 0, chain->residue_layouts.size() - 1};
            }
        }
        return row;
    };
    for (const auto& bridge : protein.disulfide_bridges()) {
        const Residue& a = *bridge->from();
        const Residue& b = *bridge->to();
        if (a.chain() == b.chain() || (!a.chain()->cyclic() && !b.chain()->cyclic())) {
            continue;
        }
        const Bond* bond = link_bond(builder.residue_layout(a), builder.residue_layout(b));
        if (bond != nullptr) {
            bridges.push_back({bond, {whole(a), whole(b)}});
        }
    }
    return bridges;
}

// Where a site still lies on a row join after the rows were opened, as when the gap opened in the
// next row for the site's own bond drew the join after the site each time the site moved off,
// the join is turned off the site instead, by moving the other row, and the rows opened again,
// by turns; they go back where that leaves as much on the joins and bonds.
void turn_crowded_joins(MoleculeBuilder& builder, const Protein& protein, ChainLayout& chain) {
    Molecule& molecule = builder.molecule();
    std::vector<Link> links = links_of(protein, chain);
    const std::vector<RowLink> others = links_to_other_chains(builder, protein, chain);
    const std::vector<RowLink> passing = links_passing_chain(builder, protein, chain);
    const std::vector<RowLink> sited = links_with_sites(links, others);
    const std::vector<RowLink> across = links_across_rows(links, others, passing);
    const std::vector<int> rows = place_in_rows(chain, links);
    if (sites_on_joins(chain, rows, sited) == 0) {
        return;
    }
    keep_where_less(
        chain,
        [&] { return sites_on_joins(chain, rows, sited) + atoms_on_links(molecule, across); },
        [&] {
            std::vector<int> pushed(chain.residue_layouts.size(), 0);
            bool moved = false;
            for (int round = 0;
                 round < kJoinRounds && turn_joins_off_sites(chain, rows, sited, pushed); ++round) {
                open_row_gaps(molecule, chain, rows, across, pushed);
                moved = true;
            }
            return moved;
        });
}

// The bonds from the sites of the chain's links to the atoms of their residues that hold them,
// as bonds within the site's residue: a site taken far beyond its row stands on a long one.
std::vector<RowLink> site_stems(const Molecule& molecule, const std::vector<Link>& links) {
    std::vector<RowLink> stems;
    for (const Link& link : links) {
        for (std::size_t e = 0; e < 2; ++e) {
            const ResidueLayout& layout = *link.ends[e];
            const Atom& site = *link.sites[e];
            const Atom* holder = holder_of(layout, site, raised_atoms(molecule, layout, site));
            if (holder != nullptr) {
                const auto k = static_cast<std::size_t>(e == 0 ? link.first : link.last);
                stems.push_back({{k, k}, {holder, &site}});
            }
        }
    }
    return stems;
}

// Where an atom of a row lies on the bond that holds a site of the row, as a side chain of a
// residue beside it hanging over a site taken far beyond the row, the row is opened there as for
// a link between rows, and again for the links where the moved residues come to lie on one;
// the rows go back where that leaves as much on those bonds, the links and the joins.
void open_rows_for_stems(MoleculeBuilder& builder, const Protein& protein, ChainLayout& chain) {
    Molecule& molecule = builder.molecule();
    std::vector<Link> links = links_of(protein, chain);
    const std::vector<int> rows = place_in_rows(chain, links);
    const std::vector<RowLink> stems = site_stems(molecule, links);
    if (!any_short_bond_blocked(molecule, chain, rows, stems)) {
        return;
    }
    const std::vector<RowLink> others = links_to_other_chains(builder, protein, chain);
    const std::vector<RowLink> sited = links_with_sites(links, others);
    const std::vector<RowLink> across =
        links_across_rows(links, others, links_passing_chain(builder, protein, chain));
    auto on_bonds = [&] {
        return atoms_on_links(molecule, stems) + atoms_on_links(molecule, across) +
               sites_on_joins(chain, rows, sited);
    };
    // The residues moved off a site's bond may come to lie on a link; they keep moving their way.
    std::vector<RowLink> bonds = stems;
    bonds.insert(bonds.end(), across.begin(), across.end());
    keep_where_less(chain, on_bonds, [&] { return open_row_gaps(molecule, chain, rows, bonds); });
}

// The pairs of the chain's links whose bonds run along each other.
int links_along(const std::vector<Link>& links) {
    int count = 0;
    for (std::size_t i = 0; i < links.size(); ++i) {
        for (std::size_t j = i + 1; j < links.size(); ++j) {
            count += bonds_run_along(*links[i].sites[0], *links[i].sites[1], *links[j].sites[0],
                                     *links[j].sites[1], kAlongSine, kAlongClearance)
                         ? 1
                         : 0;
        }
    }
    return count;
}

// For each link between two rows, how many links between the same two rows lie within its span.
std::vector<int> nesting_levels(const std::vector<Link>& links) {
    std::vector<int> levels(links.size(), 0);
    for (std::size_t i = 0; i < links.size(); ++i) {
        const Link& outer = links[i];
        if (outer.in_one_row() || outer.rows[0] == outer.rows[1]) {
            continue;
        }
        for (const Link& inner : links) {
            levels[i] +=
                inner.rows == outer.rows && inner.first > outer.first && inner.last < outer.last
                    ? 1
                    : 0;
        }
    }
    return levels;
}

// The residues of a row from `from` on move along by dx, the C-terminal group with the chain's
// last residue where it stands beside it.
void move_row_from(ChainLayout& chain, const std::vector<int>& rows, std::size_t from, double dx) {
    std::size_t to = from;
    while (to < rows.size() && rows[to] == rows[from]) {
        chain.residue_layouts[to++].translate(dx, 0);
    }
    const Bounds& terminal = chain.terminal_bounds[ChainLayout::kC];
    const Bounds& last = chain.residue_layouts.back().bounds;
    if (to == rows.size() && !is_empty(terminal) && terminal.min_y <= last.max_y &&
        terminal.max_y >= last.min_y) {
        translate_terminal(chain, ChainLayout::kC, dx, 0);
    }
}

bool between_rows(const Link& link) {
    return !link.in_one_row() && link.rows[0] != link.rows[1];
}

// Whether another link between the same two rows has its site in the row of end e before the
// link's: the link's site there is the second or a later one.
bool follows_in_row(const std::vector<Link>& links, const Link& link, std::size_t e) {
    return std::any_of(links.begin(), links.end(), [&](const Link& other) {
        return between_rows(other) && other.rows == link.rows &&
               (e == 0 ? other.first < link.first : other.last < link.last);
    });
}

// The sites of links between the same two rows spread a step further apart along each row, the
// rest of the row after each site moving with it: links from neighbouring sites to sites close
// together, nested or crossing, fan out wider.
void spread_row_links(ChainLayout& chain, const std::vector<int>& rows,
                      const std::vector<Link>& links) {
    for (const Link& link : links) {
        for (std::size_t e = 0; between_rows(link) && e < 2; ++e) {
            if (follows_in_row(links, link, e)) {
                move_row_from(chain, rows,
                              static_cast<std::size_t>(e == 0 ? link.first : link.last),
                              kSpreadStep);
            }
        }
    }
}

// Takes the sites of each link between rows a level further out for each link between the same
// rows that it spans.
void stagger_nested_links(Molecule& molecule, const std::vector<Link>& links) {
    const std::vector<int> levels = nesting_levels(links);
    for (std::size_t i = 0; i < links.size(); ++i) {
        for (std::size_t e = 0; levels[i] > 0 && e < 2; ++e) {
            const Link& link = links[i];
            for (const int index : raised_atoms(molecule, *link.ends[e], *link.sites[e])) {
                molecule.atoms[static_cast<std::size_t>(index)]->y +=
                    link.sides[e] * levels[i] * kLevelStep;
            }
            refit_bounds(molecule, *link.ends[e]);
        }
    }
}

}  // namespace

void MoleculeBuilder::separate_crosslinks() {
    for (const auto& chain_layout : chain_layouts_) {
        ChainLayout& chain = *chain_layout;
        std::vector<Link> links = links_of(*protein_, chain);
        if (links.empty()) {
            continue;
        }
        const bool cyclic = chain.chain->cyclic();
        const std::vector<int> rows = place_in_rows(chain, links);
        const std::vector<RowLink> across = cyclic ? std::vector<RowLink>{} : row_links(links);
        if (!any_overlap(links) && !any_row_link_blocked(molecule_, chain, rows, across) &&
            (cyclic || !any_bracket_on_bridge(bracket_links(links),
                                              links_to_other_chains(*this, *protein_, chain)))) {
            continue;
        }
        std::stable_sort(links.begin(), links.end(), [](const Link& a, const Link& b) {
            return a.first < b.first || (a.first == b.first && a.last < b.last);
        });
        choose_sides(molecule_, chain.residue_layouts, links, cyclic,
                     !cyclic && link_drawing_.brackets_off_row_links);
        std::vector<char> placed(chain.residue_layouts.size(), 0);
        for (Link& link : links) {
            put_on_side(molecule_, link, 0, placed);
            put_on_side(molecule_, link, 1, placed);
        }
        choose_heights(molecule_, chain.residue_layouts, links);
        if (!cyclic) {
            lower_row_link_sites(molecule_, chain, rows, links);
        }
        for (const Link& link : links) {
            raise_sites(molecule_, link);
        }
        if (!cyclic && link_drawing_.stagger) {
            stagger_nested_links(molecule_, links);
        }
        if (!cyclic && link_drawing_.spread) {
            spread_row_links(chain, rows, links);
        }
        if (cyclic) {
            fit_chain_bounds(chain);
            continue;
        }
        restack_rows(chain, rows, across.empty() ? kLayoutGap : kRowLinkGap);
        if (open_row_gaps(molecule_, chain, rows, across)) {
            fit_chain_bounds(chain);
        }
    }
}

namespace {

// Whether `test` holds for the links, placed in their rows, of a linear chain with at least two
// links and at most kMostLinksRedrawn.
template <typename Test>
bool any_chain_with_few_links(const Protein& protein,
                              const std::vector<std::unique_ptr<ChainLayout>>& chains, Test test) {
    for (const auto& chain : chains) {
        std::vector<Link> links = links_of(protein, *chain);
        if (chain->chain->cyclic() || links.size() < 2 || links.size() > kMostLinksRedrawn) {
            continue;
        }
        place_in_rows(*chain, links);
        if (test(links)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool any_nested_row_links(const Protein& protein,
                          const std::vector<std::unique_ptr<ChainLayout>>& chains) {
    return any_chain_with_few_links(protein, chains, [](const std::vector<Link>& links) {
        const std::vector<int> levels = nesting_levels(links);
        return std::any_of(levels.begin(), levels.end(), [](int level) { return level > 0; });
    });
}

bool any_row_links(const Protein& protein,
                   const std::vector<std::unique_ptr<ChainLayout>>& chains) {
    return any_chain_with_few_links(protein, chains, [](const std::vector<Link>& links) {
        return std::any_of(links.begin(), links.end(), between_rows);
    });
}

bool any_paired_row_links(const Protein& protein,
                          const std::vector<std::unique_ptr<ChainLayout>>& chains) {
    return any_chain_with_few_links(protein, chains, [](const std::vector<Link>& links) {
        return std::any_of(links.begin(), links.end(), [&](const Link& link) {
            return between_rows(link) && follows_in_row(links, link, 0);
        });
    });
}

bool any_bracket_over_row_links(const Protein& protein,
                                const std::vector<std::unique_ptr<ChainLayout>>& chains) {
    return any_chain_with_few_links(protein, chains, [](const std::vector<Link>& links) {
        return std::any_of(links.begin(), links.end(), [&](const Link& link) {
            return link.in_one_row() &&
                   row_links_leaving(links, link, 1) + row_links_leaving(links, link, -1) > 0;
        });
    });
}

bool any_links_crowded(const Molecule& molecule, const Protein& protein,
                       const std::vector<std::unique_ptr<ChainLayout>>& chains) {
    return any_chain_with_few_links(protein, chains, [&](const std::vector<Link>& links) {
        return links_along(links) > 0 || atoms_on_links(molecule, all_links(links)) > 0;
    });
}

void MoleculeBuilder::reopen_crosslink_rows() {
    // A bridge's site that the clearing of clashes turned away from the bridge's other end, so
    // that the bridge passes back over its own residue, may be turned toward it again, and two
    // bridges the rows leave along each other may part where a row moved first.
    const std::vector<Bridge> bridges = bridges_between_chains(*this, *protein_);
    open_rows_keeping_bridges_apart(molecule_, chain_layouts_, bridges, [this] {
        reopen_rows_for_crosslinks();
        set_column_links_aside();
    });
}

void MoleculeBuilder::reopen_rows_for_crosslinks() {
    // A chain that moves may move the site of a bond from another chain, which is opened for
    // again then.
    for (int pass = 0; pass < kChainPasses; ++pass) {
        bool bridged_moved = false;
        for (const auto& chain_layout : chain_layouts_) {
            ChainLayout& chain = *chain_layout;
            std::vector<Link> links = links_of(*protein_, chain);
            const std::vector<RowLink> others =
                chain.chain->cyclic() ? std::vector<RowLink>{}
                                      : links_to_other_chains(*this, *protein_, chain);
            const std::vector<RowLink> passing = chain.chain->cyclic()
                                                     ? std::vector<RowLink>{}
                                                     : links_passing_chain(*this, *protein_, chain);
            const bool bridged = !others.empty() || !passing.empty();
            if (((links.empty() && !bridged) || (pass > 0 && !bridged)) && !chain.chain->cyclic()) {
                continue;
            }
            const std::vector<int> rows = place_in_rows(chain, links);
            if (chain.chain->cyclic()) {
                if (!links.empty() && pass == 0) {
                    aim_ring_sites(molecule_, chain, all_links(links));
                    lift_corner_links(molecule_, chain, links);
                }
                bridged_moved = open_ring_for_bridges(*this, *protein_, chain) || bridged_moved;
                continue;
            }
            if (pass == 0) {
                // A bracket's site that the clearing of clashes turned onto its bracket's way
                // is turned about its circle again (as `link_drawing_` asks, a link's between
                // rows too).
                aim_ring_sites(
                    molecule_, chain,
                    link_drawing_.aim_row_link_sites ? all_links(links) : bracket_links(links));
            }
            if (reopen_rows(molecule_, chain, rows, links, others, passing)) {
                fit_chain_bounds(chain);
                bridged_moved = bridged_moved || bridged;
            }
        }
        if (!bridged_moved) {
            break;
        }
    }
    // The last gap opened for a bridge between chains, in this chain or another, may have moved
    // a residue onto a bond or a join's own residue so that the join turned onto a site.
    for (const auto& chain_layout : chain_layouts_) {
        if (!chain_layout->chain->cyclic()) {
            reopen_crowded_rows(*this, *protein_, *chain_layout);
            turn_crowded_joins(*this, *protein_, *chain_layout);
            open_rows_for_stems(*this, *protein_, *chain_layout);
        }
    }
    // Two bridges between chains that the rows left along each other are parted.
    if (part_bridges_along(molecule_, chain_layouts_, bridges_between_chains(*this, *protein_))) {
        for (const auto& chain_layout : chain_layouts_) {
            fit_chain_bounds(*chain_layout);
        }
    }
    // A chain in one row whose bridges still pass over atoms has its sites turned back toward
    // them and moves along.
    settle_one_row_chains_on_bridges(molecule_, chain_layouts_,
                                     bridges_between_chains(*this, *protein_));
}

void slide_rings_along_bridges(MoleculeBuilder& builder) {
    const std::vector<Bridge> bridges = bridges_from_rings(builder, builder.protein());
    if (bridges.empty()) {
        return;
    }
    keep_unless_more_on_bonds(builder.molecule(), builder.chain_layouts(), [&] {
        slide_rings_along_bridges(builder.molecule(), builder.chain_layouts(), bridges);
    });
}

}  // namespace quorvane

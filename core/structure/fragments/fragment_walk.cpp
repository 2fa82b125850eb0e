// Cutting a structure into residue fragments and chain-end fragments.
//
// A walk goes depth first from an atom, taking each atom's bonds in order through a next-bond
// counter, and when it runs dry resumes at the first atom of the fragment that has bonds left.
// Counters and visited marks live in one walker per mapping; resetting it clears only what the
// previous walk touched, so cutting a structure takes time linear in its size.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/molecule/elements/element_numbers.h"
#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/formula/formula.h"
#include "core/molecule/model/molecule.h"
#include "core/molecule/model/repeating_group.h"
#include "core/structure/errors.h"
#include "core/structure/fragments/fragment_finder.h"

namespace quorvane {
namespace {

const std::string kTooManyDisulfideSites =
    "Crosslinked fragments have too many potential disulfide bond sites; giving up.";
const std::string kCrosslinkInSplitFragment =
    "Crosslink detected within a fragment that was already split by a crosslink. This "
    "indicates tertiary (or even more complex) crosslinks that cannot yet be resolved by this "
    "algorithm.";
const std::string kSeveralTerminalBonds =
    "The structure mapping algorithm does not currently handle terminal fragments with "
    "multiple bonds to the terminal residue.";
const std::string kStereoHydrogenAtTerminal =
    "The structure mapping algorithm cannot currently handle explicit hydrogens that define "
    "stereo chemistry for a terminal residue's attachment point.";
const std::string kTerminalLinkedToBackbone =
    "Terminal is linked to another backbone indicating that it is either an exotic modified "
    "residue or a terminal-terminal chain linker. Neither of these can yet be mapped by this "
    "algorithm.";
const std::string kTerminalRingToResidue =
    "A terminal group that is also bonded to its residue (a ring through the chain end) "
    "cannot be mapped by this algorithm.";

const std::string kBondedCarbonyl =
    "A residue's carbonyl group carries a bond beyond its backbone and the chain end, which "
    "this algorithm cannot map.";
const std::string kUnkeyedHydrogenIsotope =
    "A hydrogen isotope other than protium, deuterium or tritium has no place in a structure "
    "key; the structure cannot be mapped.";
const std::string kRepeatedAtoms =
    "A repeating group holds atoms bonded to a residue chain; its repeats cannot be mapped.";
const std::string kParallelBonds =
    "Two bonds join the same pair of atoms; the structure cannot be mapped.";
const std::string kHypervalentHydrogens =
    "A nitrogen carries hydrogens above its lowest valence, which structure keys and the "
    "residues built do not reproduce; the structure cannot be mapped.";
const std::string kOpenAttachmentPoint =
    "An attachment point (an open bond) lies on atoms bonded to a residue chain; a structure "
    "with open bonds cannot be mapped.";
const std::string kOtherComponent =
    "The structure holds a component that is no part of a residue chain (";
const std::string kOtherComponentEnd =
    "), such as a counter-ion, a solvent molecule or a lone amino acid; the structure cannot be "
    "mapped without losing it.";
const std::string kUnplacedAtoms =
    "Atoms bonded to a residue chain belong to no residue and no chain end; the structure "
    "cannot be mapped without losing them.";

constexpr std::size_t kFragmentCapacity = 16;
constexpr int kTritium = 3;

std::size_t at(const Atom* atom) {
    return static_cast<std::size_t>(atom->index);
}

std::size_t at(const Bond* bond) {
    return static_cast<std::size_t>(bond->index);
}

class FragmentWalker {
  public:
    // A counter at this value has nothing left to walk, whatever the atom's bond count.
    static constexpr std::uint32_t kExhausted = std::numeric_limits<std::uint32_t>::max();

    explicit FragmentWalker(const Molecule& molecule)
        : atom_visited_(molecule.atoms.size(), false),
          atom_touched_(molecule.atoms.size(), false),
          next_bond_(molecule.atoms.size(), 0),
          bond_visited_(molecule.bonds.size(), false) {}

    BackboneMotif* current_motif = nullptr;
    TerminalFragment* current_terminal = nullptr;

    // Forgets the previous walk, then marks the fragment's atoms and bonds as visited, with
    // nothing left to walk at its atoms.
    void reset(const std::vector<Atom*>& atoms, const std::vector<Bond*>& bonds) {
        for (std::size_t a : touched_atoms_) {
            atom_visited_[a] = false;
            atom_touched_[a] = false;
            next_bond_[a] = 0;
        }
        for (std::size_t b : touched_bonds_) {
            bond_visited_[b] = false;
        }
        touched_atoms_.clear();
        touched_bonds_.clear();
        for (const Atom* atom : atoms) {
            mark(atom);
            next_bond_[at(atom)] = kExhausted;
        }
        for (const Bond* bond : bonds) {
            mark(bond);
        }
    }

    bool visited(const Atom* atom) const { return atom_visited_[at(atom)]; }
    bool visited(const Bond* bond) const { return bond_visited_[at(bond)]; }

    void mark(const Atom* atom) {
        touch(at(atom));
        atom_visited_[at(atom)] = true;
    }
    void mark(const Bond* bond) {
        if (!bond_visited_[at(bond)]) {
            bond_visited_[at(bond)] = true;
            touched_bonds_.push_back(at(bond));
        }
    }

    bool has_bonds_left(const Atom* atom) const {
        return next_bond_[at(atom)] < atom->bonds.size();
    }
    // The atom's next bond; its counter moves on.
    Bond* take_bond(const Atom* atom) {
        touch(at(atom));
        return atom->bonds[next_bond_[at(atom)]++];
    }
    void restart(const Atom* atom) {
        touch(at(atom));
        next_bond_[at(atom)] = 0;
    }

  private:
    void touch(std::size_t a) {
        if (!atom_touched_[a]) {
            atom_touched_[a] = true;
            touched_atoms_.push_back(a);
        }
    }

    std::vector<bool> atom_visited_;
    std::vector<bool> atom_touched_;
    std::vector<std::uint32_t> next_bond_;
    std::vector<bool> bond_visited_;
    std::vector<std::size_t> touched_atoms_;
    std::vector<std::size_t> touched_bonds_;
};

// What a walk does when it reaches an atom that has a role.
enum class RoleRule {
    // Cut atoms join and end that branch; backbone atoms of another motif end the walk.
    kSideChain,
    // Any role fails the mapping with the message of the rule's caller.
    kRefuse,
};

// One walk over a fragment's lists, steps "walk deep" and "resume" of the algorithm.
class FragmentWalk {
  public:
    FragmentWalk(MappingState& state, FragmentWalker& walker, std::vector<Atom*>& atoms,
                 std::vector<Bond*>& bonds, RoleRule rule, const std::string& refusal)
        : state_(state),
          walker_(walker),
          atoms_(atoms),
          bonds_(bonds),
          rule_(rule),
          refusal_(refusal) {}

    // Walks from `current` until nothing is left; returns the atom of another motif's
    // backbone that ended the walk (kSideChain only), else null.
    Atom* run(Atom* current) {
        while (current != nullptr) {
            Atom* reached = walk_deep(current);
            if (reached != nullptr) {
                return reached;
            }
            current = resume_atom();
        }
        return nullptr;
    }

    // Appends an atom and marks it, unless it is visited already.
    void take(Atom* atom) {
        if (!walker_.visited(atom)) {
            walker_.mark(atom);
            atoms_.push_back(atom);
        }
    }
    void take(Bond* bond) {
        if (!walker_.visited(bond)) {
            walker_.mark(bond);
            bonds_.push_back(bond);
        }
    }

  private:
    char role(const Atom* atom) const { return state_.roles[at(atom)]; }

    Atom* walk_deep(Atom* current) {
        while (walker_.has_bonds_left(current)) {
            Bond* bond = walker_.take_bond(current);
            take(bond);
            Atom* other = bond->other_atom(current);
            if (walker_.visited(other)) {
                continue;
            }
            const char other_role = role(other);
            if (other_role == kRoleNone) {
                take(other);
                current = other;
                continue;
            }
            if (rule_ == RoleRule::kRefuse) {
                throw FragmentFinderError(refusal_);
            }
            take(other);
            if (other_role != kRoleCut) {
                return other;
            }
            // A cut sulfur ends the branch; what hangs on it besides the cut bond stays.
            for (Bond* cut_bond : other->bonds) {
                Atom* neighbour = cut_bond->other_atom(other);
                if (role(neighbour) == kRoleNone) {
                    take(cut_bond);
                    take(neighbour);
                }
            }
            return nullptr;
        }
        return nullptr;
    }

    // The first atom of the fragment with bonds left and no role. Atoms before it never get
    // bonds back, so the search goes on from where it stopped.
    Atom* resume_atom() {
        while (resume_ < atoms_.size()) {
            Atom* atom = atoms_[resume_];
            if (walker_.has_bonds_left(atom) && role(atom) == kRoleNone) {
                return atom;
            }
            ++resume_;
        }
        return nullptr;
    }

    MappingState& state_;
    FragmentWalker& walker_;
    std::vector<Atom*>& atoms_;
    std::vector<Bond*>& bonds_;
    RoleRule rule_;
    const std::string& refusal_;
    std::size_t resume_ = 0;
};

void reset_backbone(BackboneMotif& motif) {
    motif.atoms.clear();
    motif.bonds.clear();
    motif.atoms.reserve(kFragmentCapacity);
    motif.bonds.reserve(kFragmentCapacity);
    motif.atoms.insert(motif.atoms.end(), {motif.n, motif.ca, motif.c, motif.o});
    motif.bonds.insert(motif.bonds.end(), {motif.n_ca, motif.ca_c, motif.c_o});
}

bool has_neighbour_with_role(const MappingState& state, const Atom* atom, char role) {
    for (const Bond* bond : atom->bonds) {
        if (state.roles[at(bond->other_atom(atom))] == role) {
            return true;
        }
    }
    return false;
}

// A hydrogen that carries nothing but its one bond: no isotope, no charge, no wedge. Chain ends
// drop such hydrogens; any other hydrogen is kept as a group of its own.
bool is_plain_hydrogen(const Bond& bond, const Atom* atom) {
    return atom->element == kHydrogen && atom->isotope == 0 && atom->charge == 0 &&
           atom->bonds.size() == 1 && bond.stereo == kStereoNone;
}

int plain_hydrogen_bonds(const Atom* atom) {
    int count = 0;
    for (const Bond* bond : atom->bonds) {
        count += is_plain_hydrogen(*bond, bond->other_atom(atom));
    }
    return count;
}

// The atom's implicit hydrogens; an atom beyond its valence, or without one (a sodium ion),
// has none.
int implicit_hydrogens(const Atom* atom) {
    try {
        return std::max(0, atom->free_valences());
    } catch (const std::exception&) {
        return 0;
    }
}

// The atom's plain explicit hydrogens and implicit hydrogens.
int hydrogen_count(const Atom* atom) {
    return plain_hydrogen_bonds(atom) + implicit_hydrogens(atom);
}

// A carbon whose neighbours besides `from` are all hydrogens.
bool is_methyl(const Atom* atom, const Atom* from) {
    if (atom->element != kCarbon) {
        return false;
    }
    for (const Bond* bond : atom->bonds) {
        const Atom* other = bond->other_atom(atom);
        if (other != from && other->element != kHydrogen) {
            return false;
        }
    }
    return true;
}

// The substituents of the motif's nitrogen, after its side chain: within a chain every one
// joins the fragment; at a chain's start only methyl groups do. Returns the atom of another
// motif's backbone that ended the walk, else null.
Atom* walk_nitrogen_substituents(const MappingState& state, FragmentWalker& walker,
                                 const BackboneMotif& motif, FragmentWalk& walk) {
    Atom* n = motif.n;
    if (has_neighbour_with_role(state, n, kRoleCarbonyl)) {
        // Within a chain every further substituent of the nitrogen joins the residue.
        for (Bond* bond : n->bonds) {
            if (state.roles[at(bond->other_atom(n))] == kRoleCarbonyl) {
                walker.mark(bond);
            }
        }
        for (bool found = true; found;) {
            found = false;
            for (Bond* bond : n->bonds) {
                Atom* other = bond->other_atom(n);
                if (walker.visited(bond) || walker.visited(other)) {
                    continue;
                }
                walk.take(bond);
                walk.take(other);
                if (Atom* reached = walk.run(other)) {
                    return reached;
                }
                found = true;
                break;
            }
        }
        return nullptr;
    }
    // At a chain's start only methyl groups join; the rest is the N-terminal group. The
    // nitrogen keeps one bond for that group, so the last methyl of a nitrogen without
    // hydrogens and without other groups stays with the chain end.
    int terminal_bonds = hydrogen_count(n);
    for (const Bond* bond : n->bonds) {
        const Atom* other = bond->other_atom(n);
        terminal_bonds +=
            !walker.visited(bond) && !walker.visited(other) && !is_plain_hydrogen(*bond, other);
    }
    for (Bond* bond : n->bonds) {
        Atom* other = bond->other_atom(n);
        if (walker.visited(bond) || walker.visited(other) || !is_methyl(other, n) ||
            terminal_bonds <= 1) {
            continue;
        }
        --terminal_bonds;
        walk.take(other);
        walk.take(bond);
        for (Bond* methyl_bond : other->bonds) {
            walk.take(methyl_bond);
            walk.take(methyl_bond->other_atom(other));
        }
    }
    return nullptr;
}

// Fills the motif's lists; returns the index of the link it met, if any.
std::optional<std::size_t> walk_side_chain(MappingState& state, FragmentWalker& walker,
                                           BackboneMotif& motif) {
    reset_backbone(motif);
    walker.reset(motif.atoms, motif.bonds);
    walker.current_motif = &motif;
    walker.current_terminal = nullptr;
    walker.restart(motif.ca);

    FragmentWalk walk(state, walker, motif.atoms, motif.bonds, RoleRule::kSideChain, "");
    auto link_to = [&](const Atom* reached) {
        state.links.push_back(
            {ResidueLink::kDisulfide, &motif, state.atom_motifs[at(reached)], std::nullopt});
        return state.links.size() - 1;
    };
    if (Atom* reached = walk.run(motif.ca)) {
        return link_to(reached);
    }

    if (Atom* reached = walk_nitrogen_substituents(state, walker, motif, walk)) {
        return link_to(reached);
    }
    return std::nullopt;
}

// A crosslinked pair becomes one unit: the second motif's backbone and side chain join the
// first motif's fragment, and both motifs carry the whole unit.
void merge_crosslinked_residues(MappingState& state, FragmentWalker& walker, BackboneMotif& first,
                                const ResidueLink& link) {
    BackboneMotif& second = *link.second;
    FragmentWalk walk(state, walker, first.atoms, first.bonds, RoleRule::kRefuse,
                      kCrosslinkInSplitFragment);
    for (Atom* atom : {second.n, second.ca, second.c, second.o}) {
        walk.take(atom);
    }
    for (Bond* bond : {second.n_ca, second.ca_c, second.c_o}) {
        walk.take(bond);
    }
    walk.run(first.ca);
    // The nitrogens' substituents (an N-methyl group) belong to the unit as they would to a
    // residue; left out, they would be in no fragment at all.
    for (const BackboneMotif* motif : {&first, &second}) {
        walk_nitrogen_substituents(state, walker, *motif, walk);
    }
    second.atoms = first.atoms;
    second.bonds = first.bonds;
}

void walk_residue(MappingState& state, FragmentWalker& walker, BackboneMotif& motif) {
    const std::optional<std::size_t> found = walk_side_chain(state, walker, motif);
    motif.walked = true;
    if (!found) {
        return;
    }
    const std::size_t index = *found;
    state.links[index].second->walked = true;

    int disulfide_bonds = 0;
    for (std::size_t k = 0; k < motif.atoms.size(); ++k) {
        const Atom* atom = motif.atoms[k];
        if ((atom->element != kSulfur && atom->element != kSelenium) ||
            state.roles[at(atom)] == kRoleCut) {
            continue;
        }
        for (const Bond* bond : atom->bonds) {
            const Atom* other = bond->other_atom(atom);
            if (bond->order != 1 || bond->stereo != kStereoNone ||
                (other->element != kSulfur && other->element != kSelenium)) {
                continue;
            }
            if (disulfide_bonds > 0) {
                throw FragmentFinderError(kTooManyDisulfideSites);
            }
            state.roles[at(atom)] = kRoleCut;
            state.roles[at(other)] = kRoleCut;
            ++disulfide_bonds;
        }
    }
    if (disulfide_bonds == 1) {
        state.links[index].kind = ResidueLink::kDisulfide;
        BackboneMotif& first = *state.links[index].first;
        BackboneMotif& second = *state.links[index].second;
        for (BackboneMotif* partner : {&first, &second}) {
            if (walk_side_chain(state, walker, *partner)) {
                throw FragmentFinderError(kCrosslinkInSplitFragment);
            }
        }
        return;
    }
    state.links[index].kind = ResidueLink::kBinaryCrosslink;
    merge_crosslinked_residues(state, walker, motif, state.links[index]);
}

void collect_terminal_fragment(MappingState& state, FragmentWalker& walker, ChainTrace& chain,
                               int terminal_index) {
    const bool n_end = terminal_index == 0;
    BackboneMotif& motif = n_end ? *chain.motifs.front() : *chain.motifs.back();
    TerminalFragment& fragment = n_end ? chain.n_terminal : chain.c_terminal;
    fragment.terminal_index = terminal_index;
    fragment.terminal_atom = n_end ? motif.n : motif.c;
    fragment.atoms.clear();
    fragment.bonds.clear();
    walker.reset(motif.atoms, motif.bonds);
    walker.current_motif = nullptr;
    walker.current_terminal = &fragment;

    Atom* terminal_atom = fragment.terminal_atom;
    Atom* substituent = nullptr;
    Bond* substituent_bond = nullptr;
    for (Bond* bond : terminal_atom->bonds) {
        Atom* other = bond->other_atom(terminal_atom);
        if (walker.visited(other)) {
            continue;
        }
        if (other->element == kHydrogen) {
            if (bond->stereo != kStereoNone) {
                throw FragmentFinderError(kStereoHydrogenAtTerminal);
            }
            // A labelled or charged hydrogen is the group at this end.
            if (is_plain_hydrogen(*bond, other)) {
                walker.mark(other);
                walker.mark(bond);
                continue;
            }
        }
        if (substituent != nullptr) {
            throw FragmentFinderError(kSeveralTerminalBonds);
        }
        substituent = other;
        substituent_bond = bond;
    }
    if (substituent == nullptr) {
        // The plain end (a hydrogen, or the one the builder puts on an open C-terminal) needs
        // room at the atom; without it only a crosslink can close the end.
        fragment.closed = hydrogen_count(terminal_atom) == 0;
        if (!n_end) {
            fragment.atoms.push_back(terminal_atom);
        }
        return;
    }
    if (state.roles[at(substituent)] != kRoleNone) {
        throw FragmentFinderError(kTerminalLinkedToBackbone);
    }
    fragment.atoms.reserve(kFragmentCapacity);
    fragment.bonds.reserve(kFragmentCapacity);
    fragment.atoms.push_back(terminal_atom);
    FragmentWalk walk(state, walker, fragment.atoms, fragment.bonds, RoleRule::kRefuse,
                      kTerminalLinkedToBackbone);
    walk.take(substituent);
    walk.take(substituent_bond);
    walk.run(substituent);
    // A bond back into the residue would be lost with the group: refuse the ring instead.
    const std::unordered_set<const Atom*> members(fragment.atoms.begin(), fragment.atoms.end());
    for (const Bond* bond : fragment.bonds) {
        if (!members.contains(bond->atom1) || !members.contains(bond->atom2)) {
            throw FragmentFinderError(kTerminalRingToResidue);
        }
    }
}

// The carbonyl oxygen has no other bond; the carbonyl carbon none besides its alpha atom, its
// oxygen and the next residue's nitrogen, unless it ends the chain, where the C-terminal
// group takes what else it has. Walks start at the alpha atom and the nitrogen, so anything
// else on the carbonyl would be in no fragment.
void check_carbonyls(const ChainTrace& chain) {
    const std::size_t count = chain.motifs.size();
    for (std::size_t k = 0; k < count; ++k) {
        const BackboneMotif& motif = *chain.motifs[k];
        if (motif.o->bonds.size() != 1) {
            throw FragmentFinderError(kBondedCarbonyl);
        }
        if (k + 1 == count && !chain.cyclic) {
            continue;
        }
        const Atom* next_n = chain.motifs[(k + 1) % count]->n;
        for (const Bond* bond : motif.c->bonds) {
            const Atom* other = bond->other_atom(motif.c);
            if (other != motif.ca && other != motif.o && other != next_n) {
                throw FragmentFinderError(kBondedCarbonyl);
            }
        }
    }
}

// The valence model gives a nitrogen with four bonds a fifth valence with a hydrogen; the
// InChI library gives such a nitrogen no hydrogen, and the builder redraws a chain's first
// nitrogen with its residue's hydrogens: either way hydrogens would be lost. A nitrogen with
// hydrogens must sit at its lowest valence for its charge. (Sulfur and selenium keep their
// higher valences with hydrogens in keys and in invented modifications.) A repeated bond
// would be read once by the key and counted twice by the formula.
void check_bonds_and_hydrogens(const Atom* atom) {
    for (std::size_t b = 0; b < atom->bonds.size(); ++b) {
        const Atom* other = atom->bonds[b]->other_atom(atom);
        for (std::size_t c = b + 1; c < atom->bonds.size(); ++c) {
            if (atom->bonds[c]->other_atom(atom) == other) {
                throw FragmentFinderError(kParallelBonds);
            }
        }
    }
    if (atom->element != kNitrogen) {
        return;
    }
    const int hydrogens = hydrogen_count(atom);
    if (hydrogens == 0) {
        return;
    }
    const ElementRecord& record = atom->molecule->periodic_table->element(atom->element);
    if (record.default_valence < 0) {
        return;  // any number of bonds, never an implicit hydrogen
    }
    const std::vector<int>* levels = record.valences_for_charge(atom->charge);
    const int lowest =
        levels != nullptr && !levels->empty() ? levels->front() : record.default_valence;
    int used = 0;
    for (const Bond* bond : atom->bonds) {
        used += bond->order;
    }
    // Explicit plain hydrogens are among the bonds and among the hydrogens.
    if (used - plain_hydrogen_bonds(atom) + hydrogens > lowest) {
        throw FragmentFinderError(kHypervalentHydrogens);
    }
}

// The formula of the component that holds the atom, with implicit hydrogens where the atoms
// have a valence for their charge.
std::string component_formula(const Molecule& source, const Atom* start) {
    Formula formula;
    std::vector<bool> seen(source.atoms.size(), false);
    std::vector<const Atom*> pending{start};
    seen[at(start)] = true;
    while (!pending.empty()) {
        const Atom* atom = pending.back();
        pending.pop_back();
        if (!atom->is_r_atom()) {
            if (atom->isotope != 0) {
                formula.isotope_seen.at(static_cast<std::size_t>(atom->element - 1)) = true;
                ++formula.isotope_counts[atom->element][atom->isotope];
            } else {
                ++formula.counts.at(static_cast<std::size_t>(atom->element - 1));
            }
            formula.counts[kHydrogen - 1] += implicit_hydrogens(atom);
        }
        formula.charge += atom->charge;
        for (const Bond* bond : atom->bonds) {
            const Atom* other = bond->other_atom(atom);
            if (!seen[at(other)]) {
                seen[at(other)] = true;
                pending.push_back(other);
            }
        }
    }
    return formula.text();
}

// A whole component without a chain (a counter-ion, water, a lone amino acid) would be in no
// fragment: the protein would lose it while the formula and key of the same structure hold it.
void check_no_other_components(const MappingState& state, const std::vector<bool>& reached) {
    if (state.chains.empty()) {
        return;  // no protein at all, which the caller reports
    }
    for (const Atom* atom : state.source->atoms) {
        if (!reached[at(atom)]) {
            throw FragmentFinderError(kOtherComponent + component_formula(*state.source, atom) +
                                      kOtherComponentEnd);
        }
    }
}

// Every atom connected to a chain is in a residue fragment or a chain-end fragment, or is a
// plain hydrogen of such an atom (which comes back as an implicit hydrogen), and every atom is
// connected to a chain.
void check_every_atom_placed(const MappingState& state) {
    const Molecule& source = *state.source;
    std::vector<bool> placed(source.atoms.size(), false);
    std::vector<Atom*> pending;
    auto place = [&](const std::vector<Atom*>& atoms) {
        for (const Atom* atom : atoms) {
            placed[at(atom)] = true;
        }
    };
    for (const auto& chain : state.chains) {
        for (const BackboneMotif* motif : chain->motifs) {
            place(motif->atoms);
            pending.push_back(motif->n);
        }
        place(chain->n_terminal.atoms);
        place(chain->c_terminal.atoms);
    }
    std::vector<bool> reached(source.atoms.size(), false);
    for (const Atom* atom : pending) {
        reached[at(atom)] = true;
    }
    while (!pending.empty()) {
        const Atom* atom = pending.back();
        pending.pop_back();
        // The key of the fragment holding it would be that of protium: a residue would be
        // named standard, or two invented modifications would share one structure.
        if (atom->element == kHydrogen && atom->isotope > kTritium) {
            throw FragmentFinderError(kUnkeyedHydrogenIsotope);
        }
        check_bonds_and_hydrogens(atom);
        if (!placed[at(atom)]) {
            const Bond* bond = atom->bonds.size() == 1 ? atom->bonds.front() : nullptr;
            if (bond == nullptr || !is_plain_hydrogen(*bond, atom) ||
                !placed[at(bond->other_atom(atom))]) {
                throw FragmentFinderError(kUnplacedAtoms);
            }
        }
        for (Bond* bond : atom->bonds) {
            Atom* other = bond->other_atom(atom);
            if (!reached[at(other)]) {
                reached[at(other)] = true;
                pending.push_back(other);
            }
        }
    }
    check_no_other_components(state, reached);
    // The protein would fill the open bond with a hydrogen.
    for (const Atom* atom : source.attachment_points) {
        if (atom != nullptr && reached[at(atom)]) {
            throw FragmentFinderError(kOpenAttachmentPoint);
        }
    }
    // Fragments hold the atoms drawn, once; the other repeats would be lost.
    for (const RepeatingGroup* group : source.repeating_groups) {
        if (group->repeat_count() == 1) {
            continue;
        }
        for (const Atom* atom : group->atoms) {
            if (reached[at(atom)]) {
                throw FragmentFinderError(kRepeatedAtoms);
            }
        }
    }
}

}  // namespace

void collect_fragments(MappingState& state) {
    FragmentWalker walker(*state.source);
    for (const auto& chain : state.chains) {
        for (BackboneMotif* motif : chain->motifs) {
            if (!motif->walked) {
                walk_residue(state, walker, *motif);
            }
        }
        if (!chain->cyclic) {
            collect_terminal_fragment(state, walker, *chain, 0);
            collect_terminal_fragment(state, walker, *chain, 1);
        }
    }
    for (const auto& chain : state.chains) {
        check_carbonyls(*chain);
    }
    check_every_atom_placed(state);
}

}  // namespace quorvane

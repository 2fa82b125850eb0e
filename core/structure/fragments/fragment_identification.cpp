// Naming the fragments of a cut structure by their structure keys.

#include <iostream>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/molecule/elements/element_numbers.h"
#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/inchi/inchi.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/crosslinks/binary_xlinks.h"
#include "core/protein/registry/modification_database_services.h"
#include "core/protein/registry/modification_translator.h"
#include "core/protein/residues/residue_definitions.h"
#include "core/protein/residues/residue_key_map.h"
#include "core/structure/errors.h"
#include "core/structure/fragments/fragment_steps.h"

namespace quorvane {
namespace {

namespace xlinks = temp_mod_xlator;

// Thrown by identify_crosslink when a motif of a binary crosslink already has a split structure or
// a residue number, which means an earlier link in state.links has already claimed it.
const std::string kCrosslinkInSplitFragment =
    "Crosslink detected within a fragment that was already split by a crosslink. This "
    "indicates tertiary (or even more complex) crosslinks that cannot yet be resolved by this "
    "algorithm.";
// Thrown by identify_fragments for an end of a non-cyclic chain that is marked closed but is not
// part of a cycle.
const std::string kEndClosedInResidue =
    "A chain end is closed within its residue (no valence is left for a terminal group, as in "
    "a C-terminal lactone); it cannot be mapped by this algorithm.";
// Thrown when an end in a cycle holds any atom besides its terminal atom and plain hydrogens.
const std::string kGroupOnCycleEnd =
    "A chain end closed by a crosslink also carries a group of its own; it cannot be mapped by "
    "this algorithm.";
// Prefix for names of crosslinks registered in mapped_xlinks. The suffix is the count of mapped
// crosslinks plus one, so the first such name ends in "_1".
const std::string kUnknownCrosslinkName = "Unknown_crosslink_";
// These strings are written to std::cout only while finder.diagnostics is set.
const std::string kMappedToKey = "Mapped to key ";
const std::string kFromKey = "From key = ";
const std::string kRule = "====================";
const std::string kThinRule = "--------------------";

// Residue number given to residues that neither the registry nor the database identifies.
// mark_bridged_unknown_residues looks for exactly this value.
constexpr int kUnknownResidue = 23;
// Endpoint code sent to the database for residues, alongside the 'N' and 'C' codes that
// identify_fragments gives to chain ends.
constexpr char kResidueEndpoint = ' ';

// A hydrogen carrying an isotope label or a charge is not plain, so it counts as a real part of
// its fragment.
bool is_plain_hydrogen(const Atom* atom) {
    return atom->element == kHydrogen && atom->isotope == 0 && atom->charge == 0;
}

// A motif cut out of a crosslink takes its InChI from its own split structure. Any other motif
// builds it from its atoms and bonds, with N and C as attachment points 1 and 2. In both cases the
// key is derived through the shared cache.
void set_residue_key(MappingState& state, BackboneMotif& motif) {
    motif.assignment.endpoint = kResidueEndpoint;
    motif.inchi = motif.split_structure != nullptr
                      ? inchi_string(*motif.split_structure)
                      : fragment_inchi_string(motif.atoms, motif.bonds, {motif.n, motif.c},
                                              &state.inchi_cache);
    motif.key = state.inchi_cache.key_from_inchi(motif.inchi);
}

// The record a fragment's key names: the one the database chose for it when it chose one (and
// it carries the key), else the registry's record of the key. Several records may share a
// structure; the database's choice keeps the answer independent of what was loaded before.
ResidueModificationPtr residue_modification_for(const std::string& key, const std::string& chosen) {
    // An empty name means the database made no choice. The name is also empty when there was no
    // database, because identify_modifications pads the list with empty strings.
    if (!chosen.empty()) {
        ResidueModificationPtr found = default_translator().try_name2modification(chosen);
        // The database's choice is accepted only if the record's name matches exactly and either
        // its key or its mirrored key equals this key. Otherwise the registry decides.
        if (found && found->name == chosen &&
            (found->structure_key() == key || found->structure_key_mirrored() == key)) {
            return found;
        }
    }
    // The registry returns a weak pointer, so the result is null when the registry does not know
    // the key.
    return default_translator().key2modification(key).lock();
}

TerminalModificationPtr terminal_modification_for(const std::string& key, int terminal,
                                                  const std::string& chosen) {
    if (!chosen.empty()) {
        TerminalModificationPtr found =
            default_translator().try_name2terminal_modification(chosen, terminal);
        // Unlike residues, chain-end records match only their plain key; there is no mirrored
        // form.
        if (found && found->name == chosen && found->structure_key() == key) {
            return found;
        }
    }
    // terminal is the index identify_fragments sets: 0 for the N end, 1 for the C end.
    return default_translator().key2terminal_modification(key, terminal).lock();
}

// On failure, returns false and resets the residue number to 0. identify_modifications then gives
// the motif kUnknownResidue.
bool identify_residue_modification(BackboneMotif& motif, const std::string& chosen) {
    ResidueAssignment& assignment = motif.assignment;
    const ResidueModificationPtr found = residue_modification_for(motif.key, chosen);
    if (!found) {
        assignment.residue_number = 0;
        return false;
    }
    assignment.residue_modification = found;
    assignment.residue_number = found->residue_number;
    // A modification without a mirror image of its own has one key for both forms.
    assignment.dform =
        motif.key == found->structure_key_mirrored() && motif.key != found->structure_key();
    return true;
}

bool identify_terminal_modification(TerminalFragment& fragment, const std::string& chosen) {
    const TerminalModificationPtr found =
        terminal_modification_for(fragment.key, fragment.terminal_index, chosen);
    if (!found) {
        fragment.assignment.residue_number = 0;
        return false;
    }
    fragment.assignment.terminal_modification = found;
    return true;
}

// Until the modifications are identified, every chain end with a group and every residue that
// is no standard one counts as unknown.
void key_terminal_fragment(MappingState& state, TerminalFragment& fragment) {
    // The terminal atom is written as the R-group, so the key describes the end group apart from
    // its attachment.
    fragment.inchi = fragment_inchi_string_with_rgroup(fragment.atoms, fragment.bonds,
                                                       fragment.terminal_atom, &state.inchi_cache);
    fragment.key = state.inchi_cache.key_from_inchi(fragment.inchi);
    // Queued for identify_modifications, which removes the ends it can name.
    state.unknown_terminals.push_back(&fragment);
}

void identify_residue(MappingState& state, BackboneMotif& motif) {
    set_residue_key(state, motif);
    // Chooses which block of the key is compared by key2residue.
    const bool full = motif.split_structure != nullptr ? needs_full_key(*motif.split_structure)
                                                       : needs_full_key(motif.atoms, motif.bonds);
    // Without stereo bonds, isotopes or charges, only the key's first block is compared.
    const ResidueKeyMatch match = key2residue(motif.key, !full);
    // A residue number of 0 means no standard residue matched.
    if (match.residue_number != 0) {
        motif.assignment.residue_number = match.residue_number;
        motif.assignment.dform = match.d_form;
        return;
    }
    state.unknown_residues.push_back(&motif);
}

// Nothing but plain hydrogens besides the terminal atom: the plain N-terminal, or an end that
// a cycle closes.
bool is_bare_end(const TerminalFragment& fragment) {
    // The terminal atom itself is skipped, so a fragment of only that atom counts as bare.
    for (const Atom* atom : fragment.atoms) {
        if (atom != fragment.terminal_atom && !is_plain_hydrogen(atom)) {
            return false;
        }
    }
    return true;
}

// The plain C-terminal: one unlabelled, uncharged oxygen and plain hydrogens besides the
// carbon, so that writing it as the hydroxyl loses nothing.
bool is_plain_c_terminal(const TerminalFragment& fragment) {
    // Example: atoms {C, O, H} give one oxygen and true. {C, O, O} gives two and false, {C, H}
    // gives none and false, and a labelled or charged O returns false at once.
    int oxygens = 0;
    for (const Atom* atom : fragment.atoms) {
        if (atom == fragment.terminal_atom || is_plain_hydrogen(atom)) {
            continue;
        }
        if (atom->element != kOxygen || atom->isotope != 0 || atom->charge != 0) {
            return false;
        }
        ++oxygens;
    }
    return oxygens == 1;
}

void identify_crosslink(FragmentFinder& finder, MappingState& state, ResidueLink& link) {
    // The side-chain crosslink registry is filled on first use.
    if (xlinks::side_chain_xlinks().by_name().empty()) {
        xlinks::register_side_chain_xlinks();
    }
    BackboneMotif& first = *link.first;
    BackboneMotif& second = *link.second;
    // A residue in two binary crosslinks would have to be cut twice.
    for (const BackboneMotif* motif : {&first, &second}) {
        if (motif->split_structure != nullptr || motif->assignment.residue_number != 0) {
            throw FragmentFinderError(kCrosslinkInSplitFragment);
        }
    }
    // The unit's InChI is read from the first motif's atom and bond lists only.
    first.inchi = crosslink_unit_inchi(first, second);
    first.key = inchi_key_from_inchi(first.inchi);

    if (const auto known =
            xlinks::key2xlink_modification(xlinks::side_chain_xlinks(), first.key).lock()) {
        // Keys of a registered crosslink are computed on first need.
        if (known->structure_key.empty()) {
            known->compute_xlink_keys();
        }
        // A key equal to the registered key keeps the registered residue order. Any other match
        // reads the unit the other way round, so the two numbers are given crosswise.
        const bool as_registered = first.key == known->structure_key;
        first.assignment.residue_number =
            as_registered ? known->first_residue_number : known->second_residue_number;
        second.assignment.residue_number =
            as_registered ? known->second_residue_number : known->first_residue_number;
        // A known crosslink returns here, so its motifs are never split.
        return;
    }
    // mapped_xlinks holds crosslinks already seen as unknown. A repeat is only reported, not
    // registered again.
    if (const auto mapped =
            xlinks::key2xlink_modification(xlinks::mapped_xlinks(), first.key).lock()) {
        if (finder.diagnostics) {
            std::cout << kMappedToKey << mapped->structure_key << "\n"
                      << kFromKey << first.key << std::endl;
        }
    } else {
        // The same unit with the second motif's N and C first. It is registered with the first key
        // so that either reading finds the entry.
        const std::string swapped_key = inchi_key_from_inchi(crosslink_unit_inchi(second, first));
        if (finder.diagnostics) {
            std::cout << kRule << "\n"
                      << first.key << "\n"
                      << swapped_key << "\n"
                      << kThinRule << std::endl;
        }
        // A copy of the unit with the four backbone atoms as attachment points 1 to 4, no R-group,
        // and the source's chiral flag.
        std::shared_ptr<Molecule> unit =
            copy_fragment(first.atoms, first.bonds, {first.n, first.c, second.n, second.c}, nullptr,
                          state.source->chiral);
        // Every unknown crosslink of a mapping gets a name of its own.
        const std::string name =
            kUnknownCrosslinkName + std::to_string(xlinks::mapped_xlinks().by_name().size() + 1);
        xlinks::register_xlink_modification(xlinks::mapped_xlinks(), name, 'X', 'X',
                                            std::move(unit), first.key, swapped_key);
    }
    // Either way the unit is unknown: each residue becomes one of its own, never both the
    // whole unit.
    split_unknown_crosslink(state, link, first.key);
}

// Names the chain-end groups and the residues that are no standard ones. The database, when
// there is one, is asked once for all their keys, known to the registry or not, and chooses
// the record of each; what neither knows stays unknown.
void identify_modifications(FragmentFinder& finder, MappingState& state) {
    // Nothing is left unknown, so the database is not asked.
    if (state.unknown_residues.empty() && state.unknown_terminals.empty()) {
        return;
    }
    // Without a database this stays empty, and every look-up below falls back to the registry.
    std::vector<std::string> chosen;
    if (finder.database != nullptr) {
        std::vector<std::string> endpoints;
        std::vector<std::string> keys;
        for (const TerminalFragment* fragment : state.unknown_terminals) {
            // Terminals are queued first and residues second. The loops below consume the names in
            // this same order.
            endpoints.emplace_back(1, fragment->assignment.endpoint);
            keys.push_back(fragment->key);
        }
        for (const BackboneMotif* motif : state.unknown_residues) {
            endpoints.emplace_back(1, kResidueEndpoint);
            keys.push_back(motif->key);
        }
        chosen = finder.database->choose_modifications_by_keys(endpoints, keys);
    }
    // After this, the vector holds exactly one name per fragment, padded with empty strings or
    // truncated as needed.
    chosen.resize(state.unknown_terminals.size() + state.unknown_residues.size());
    // One iterator runs across both loops, so the Nth name pairs with the Nth key sent to the
    // database.
    auto name = chosen.begin();
    std::vector<TerminalFragment*> terminals_left;
    for (TerminalFragment* fragment : state.unknown_terminals) {
        // A terminal that fails keeps residue number 0, set in identify_terminal_modification.
        if (!identify_terminal_modification(*fragment, *name++)) {
            terminals_left.push_back(fragment);
        }
    }
    std::vector<BackboneMotif*> residues_left;
    for (BackboneMotif* motif : state.unknown_residues) {
        if (!identify_residue_modification(*motif, *name++)) {
            motif->assignment.residue_number = kUnknownResidue;
            residues_left.push_back(motif);
        }
    }
    // Only fragments still unnamed stay in the lists that mark_bridged_unknown_residues reads.
    state.unknown_terminals = std::move(terminals_left);
    state.unknown_residues = std::move(residues_left);
}

}  // namespace

void identify_fragments(FragmentFinder& finder, MappingState& state) {
    // Crosslinks come first: known ones number their motifs, and unknown ones give their motifs
    // split structures that set_residue_key needs.
    for (ResidueLink& link : state.links) {
        if (link.kind == ResidueLink::kBinaryCrosslink) {
            identify_crosslink(finder, state, link);
        }
    }
    for (const auto& chain : state.chains) {
        for (BackboneMotif* motif : chain->motifs) {
            // Skips motifs already numbered by a known crosslink.
            if (motif->assignment.residue_number == 0) {
                identify_residue(state, *motif);
            }
        }
        // Cyclic chains have no ends to check or key.
        if (chain->cyclic) {
            continue;
        }
        for (const TerminalFragment* end : {&chain->n_terminal, &chain->c_terminal}) {
            if (end->closed && !end->in_cycle) {
                throw FragmentFinderError(kEndClosedInResidue);
            }
            // The cycle takes the end's place, so a group there would be lost.
            if (end->in_cycle && !is_bare_end(*end)) {
                throw FragmentFinderError(kGroupOnCycleEnd);
            }
        }
        TerminalFragment& n_end = chain->n_terminal;
        // The index and endpoint are set before keying because the look-up and the database query
        // read them.
        n_end.terminal_index = 0;
        n_end.assignment.endpoint = 'N';
        // A bare N end is the plain N-terminal, and an end in a cycle is taken by the cycle.
        // Neither is keyed.
        if (!n_end.in_cycle && !is_bare_end(n_end)) {
            key_terminal_fragment(state, n_end);
        }
        TerminalFragment& c_end = chain->c_terminal;
        c_end.terminal_index = 1;
        c_end.assignment.endpoint = 'C';
        // The C end is plain when it is just the hydroxyl, not when it is bare.
        if (!c_end.in_cycle && !is_plain_c_terminal(c_end)) {
            key_terminal_fragment(state, c_end);
        }
    }
    // Runs once, after all chains, so the database gets a single query.
    identify_modifications(finder, state);
}

// Collects the keys of unknown residues found in disulfide links. Every unknown residue with one
// of those keys then becomes cysteine, even one that is not bridged itself. Example: two unknown
// residues share a key and only one is bridged; both are marked. Marked motifs stay in
// state.unknown_residues.
void mark_bridged_unknown_residues(MappingState& state) {
    std::set<std::string> bridged;
    for (const ResidueLink& link : state.links) {
        if (link.kind != ResidueLink::kDisulfide) {
            continue;
        }
        for (const BackboneMotif* motif : {link.first, link.second}) {
            if (motif->assignment.residue_number == kUnknownResidue) {
                bridged.insert(motif->key);
            }
        }
    }
    // Without any bridged unknown residue there is nothing to mark.
    if (bridged.empty()) {
        return;
    }
    for (BackboneMotif* motif : state.unknown_residues) {
        if (motif->assignment.residue_number == kUnknownResidue && bridged.contains(motif->key)) {
            motif->assignment.residue_number = kCysteine;
        }
    }
}

std::shared_ptr<Molecule> copy_fragment(const std::vector<Atom*>& atoms,
                                        const std::vector<Bond*>& bonds,
                                        const std::vector<Atom*>& attachment_atoms,
                                        const Atom* rgroup_atom, bool chiral) {
    auto copy = std::make_shared<Molecule>("", default_periodic_table());
    copy->chiral = chiral;
    // Maps each original atom to its copy. Bonds and attachment points are resolved through this
    // map.
    std::unordered_map<const Atom*, Atom*> copies;
    copies.reserve(atoms.size());
    for (const Atom* atom : atoms) {
        copies.emplace(atom, copy->add_atom_copy(atom));
    }
    for (const Bond* bond : bonds) {
        const auto one = copies.find(bond->atom1);
        const auto two = copies.find(bond->atom2);
        // A bond reaching an atom outside the list is dropped.
        if (one != copies.end() && two != copies.end()) {
            copy->add_bond(one->second, two->second, bond->order, bond->stereo);
        }
    }
    for (std::size_t k = 0; k < attachment_atoms.size(); ++k) {
        // Attachment atoms must be in `atoms`; otherwise at() throws std::out_of_range. Numbering
        // starts at 1.
        copy->set_attachment_point(static_cast<int>(k) + 1, copies.at(attachment_atoms[k]));
    }
    if (rgroup_atom != nullptr) {
        Atom* rgroup = copies.at(rgroup_atom);
        // Charge and isotope are cleared on the copy before it becomes the R-group. The source
        // atom is unchanged.
        rgroup->charge = 0;
        rgroup->isotope = 0;
        copy->add_rgroup_atom(1, rgroup, true);
    }
    return copy;
}

// An empty fragment needs no full key.
bool needs_full_key(const std::vector<Atom*>& atoms, const std::vector<Bond*>& bonds) {
    for (const Bond* bond : bonds) {
        if (bond->stereo != kStereoNone) {
            return true;
        }
    }
    // A charge lives outside the key's first block: a charged residue drawn otherwise like a
    // standard one would lose its charge.
    for (const Atom* atom : atoms) {
        if (atom->isotope != 0 || atom->charge != 0) {
            return true;
        }
    }
    return false;
}

bool needs_full_key(const Molecule& molecule) {
    // Uses the molecule's own atom and bond lists.
    return needs_full_key(molecule.atoms.items(), molecule.bonds.items());
}

std::string crosslink_unit_inchi(const BackboneMotif& first, const BackboneMotif& second) {
    // The second motif contributes only its N and C. All atoms and bonds come from the first
    // motif's lists.
    return fragment_inchi_string(first.atoms, first.bonds, {first.n, first.c, second.n, second.c});
}

}  // namespace quorvane

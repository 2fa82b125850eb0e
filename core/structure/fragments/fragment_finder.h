#pragma once
// The fragment finder maps an all-atom structure (a Molecule, usually read from a molfile) back
// onto a Protein. It finds the peptide backbone motifs (N, alpha carbon, carbonyl C=O), strings
// them into chains along their peptide bonds, cuts the structure into one fragment per residue
// and one per chain end, names every fragment by its structure key (InChIKey), asks the
// modification database once which modification each key of a chain-end group or non-standard
// residue stands for (its choice, so that the answer never depends on what the registry happened
// to hold), invents modifications for what stays unknown and builds the protein with its
// crosslinks.
//
// Disulfide (and diselenide) bonds between residues are cut and become bridges. Other bonds
// between two residues make one crosslinked unit: a known side-chain lactam becomes a cycle
// between the two plain residues; an unknown one is split at the one bond that the structure
// builder can draw as a lactam or thioether cycle, each side becoming a residue of its own
// (proven by building the pair again), or the mapping is refused. Atoms never end up in two
// residues, and none is lost: every atom lands in a residue or a chain end (hydrogens as the
// implicit ones they stand for), or the mapping is refused. A whole component without a chain
// (a counter-ion, water, a lone amino acid) refuses the mapping too, naming its formula: the
// protein could not hold it. A structure that is one amino acid alone has no chain (a chain
// takes at least one peptide bond) and is refused as such.
//
// Every failure is FragmentFinderError or an error of the layers used (registry, protein
// model, InChI library, database look-up); the source molecule is never changed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/molecule/inchi/inchi_cache.h"
#include "core/protein/registry/modification.h"

namespace quorvane {

class Atom;
class Bond;
class ChainTerminal;
class ModificationDatabaseServices;
class Molecule;
class Protein;
class Residue;

// Roles of source atoms while a structure is cut.
constexpr char kRoleNone = 0;
constexpr char kRoleNitrogen = 'N';  // a motif's nitrogen
constexpr char kRoleCarbonyl = 'C';  // a motif's carbonyl carbon
constexpr char kRoleCut = 'X';       // a sulfur or selenium at a cut disulfide bond

// What a fragment was identified as.
struct ResidueAssignment {
    // ' ' for a residue, 'N' or 'C' for a chain end.
    char endpoint = ' ';
    // 0 while unknown, else 1..23.
    int residue_number = 0;
    bool dform = false;
    ResidueModificationPtr residue_modification;
    TerminalModificationPtr terminal_modification;
};

// One residue: its backbone and the fragment of the structure that belongs to it.
struct BackboneMotif {
    Atom* n = nullptr;
    Bond* n_ca = nullptr;
    Atom* ca = nullptr;
    Bond* ca_c = nullptr;
    Atom* c = nullptr;
    Bond* c_o = nullptr;
    Atom* o = nullptr;
    // Its residue fragment has been collected.
    bool walked = false;
    bool in_chain = false;
    // Belongs to no chain; its atoms are ordinary atoms of whatever fragment reaches them.
    bool lone = false;
    // The residue fragment: the backbone first, then what the walk added.
    std::vector<Atom*> atoms;
    std::vector<Bond*> bonds;
    std::string inchi;
    std::string key;
    ResidueAssignment assignment;
    // When an unknown crosslink was split: this residue's side of it as a structure of its own
    // (attachment points 1 and 2 on N and C), which then stands for the lists above.
    std::shared_ptr<Molecule> split_structure;
    // The residue made for it in the target protein.
    Residue* residue = nullptr;
};

// A chain end: the group on the first motif's N (N-terminal) or the last motif's carbonyl C.
struct TerminalFragment {
    Atom* terminal_atom = nullptr;
    std::vector<Atom*> atoms;
    std::vector<Bond*> bonds;
    std::string inchi;
    std::string key;
    ResidueAssignment assignment;
    int terminal_index = 0;  // 0 N-terminal, 1 C-terminal
    // No valence is left at the terminal atom for a group: only a cycle can close this end.
    bool closed = false;
    // The end takes part in a split crosslink: it is closed by a cycle and carries no group.
    bool in_cycle = false;
    ChainTerminal* terminal = nullptr;
};

struct ChainTrace {
    bool cyclic = false;
    TerminalFragment n_terminal;
    TerminalFragment c_terminal;
    // From N to C.
    std::vector<BackboneMotif*> motifs;
};

// How an unknown crosslinked unit is drawn as two residues and one cycle.
struct CrosslinkSplit {
    // The cycle's kind (LactamCycle::kLactam or kThioether) and, per motif (first, second),
    // the terminal index of its end: -1 for the side chain, 0 or 1 for a chain end.
    int cycle_kind = 0;
    int first_terminal = -1;
    int second_terminal = -1;
    // The key of the whole unit, and whether a rebuilt pair must match it whole (the unit is
    // drawn with stereo bonds or isotopes) or by its first block.
    std::string unit_key;
    bool full_key = true;
};

struct ResidueLink {
    static constexpr int kDisulfide = 0;
    static constexpr int kBinaryCrosslink = 1;

    int kind = kDisulfide;
    // The motif whose walk found the link, and the other one.
    BackboneMotif* first = nullptr;
    BackboneMotif* second = nullptr;
    // Set for a binary crosslink that no crosslink registry knows.
    std::optional<CrosslinkSplit> split;
};

// The working state of one mapping.
struct MappingState {
    explicit MappingState(const Molecule& source);

    const Molecule* source;
    // In the order found (source order of their N atoms).
    std::vector<std::unique_ptr<BackboneMotif>> motifs;
    // Per source atom: the motif whose backbone holds it, or null.
    std::vector<BackboneMotif*> atom_motifs;
    std::vector<ResidueLink> links;
    // Per source atom: kRoleNone, kRoleNitrogen, kRoleCarbonyl or kRoleCut.
    std::vector<char> roles;
    std::vector<BackboneMotif*> unknown_residues;
    std::vector<TerminalFragment*> unknown_terminals;
    std::vector<std::unique_ptr<ChainTrace>> chains;
    // Residues and chain ends drawn alike are named by the InChI library once.
    InChICache inchi_cache;
};

// Finds every backbone motif: an N single-bonded to a C (or X) alpha atom single-bonded to a
// carbon with a double-bonded O. FragmentFinderError when two motifs share an atom.
void find_backbone_motifs(MappingState& state, const Molecule& source);

// Strings the motifs into chains along their peptide bonds; a motif on its own is lone and
// released. FragmentFinderError when a motif would join two chains.
void assemble_chains(MappingState& state);

// Walks every chain's residue fragments and chain-end fragments, recognising disulfide
// bridges and binary crosslinks on the way.
void collect_fragments(MappingState& state);

// The source and the target of a mapping; neither is owned.
class FragmentFinder {
  public:
    // `database` answers the one look-up of structure keys; null for none, and then the
    // registry's record of a key is taken.
    FragmentFinder(const Molecule& source, Protein& target,
                   ModificationDatabaseServices* database = nullptr)
        : source(source), target(target), database(database) {}

    const Molecule& source;
    Protein& target;
    ModificationDatabaseServices* database;
    // Writes the diagnostic lines about unknown crosslinks to standard output; off by default,
    // since the library runs inside interactive programs.
    bool diagnostics = false;
};

// Empties the target and fills it from the source: chains from top to bottom, residues with
// their modifications and D forms, terminal modifications, head-to-tail cycles, bridges and
// side-chain cycles; unknown residue and terminal structures become modifications named
// "Unknown_residue_<n>" and "Unknown_terminal_<n>" in the target's own inline registry.
// FragmentFinderError "No residue chains were detected in the source structure." without a
// chain; the target keeps what was added when a later step fails.
void structure_to_protein(FragmentFinder& finder);

}  // namespace quorvane

#pragma once
// The tools behind the editing of modification structures: template structures, the swap of
// attachment points and R-group atoms for plain "markup" atoms that an outside structure editor
// can draw (and back), placeholder "X" atoms given an element, cleaning and orientation for
// display, and the check of a structure with its formula and its change against the plain
// residue or chain end.
//
// A residue modification carries attachment points 1 (backbone N side) and 2 (carbonyl C side)
// and no R-group atom; a terminal modification exactly one R-group atom and no attachment
// point. Molfiles are read by the process-wide MDL reader (source "std::istream") and written
// by the process-wide MDL writer; their errors pass on.

#include <string>

namespace quorvane {

class Molecule;

// Command words of the transform and of the check. The transform compares its command on the
// first three characters only; the check and the markup direction compare whole words.
extern const std::string kCommandGet;              // "GET": a template structure
extern const std::string kCommandSetX;             // "XAT": every X atom gets an element
extern const std::string kCommandCleanResidue;     // "CLR"
extern const std::string kCommandCleanTerminal;    // "CLT"
extern const std::string kMarkupForward;           // "FOR": attachment points to markup atoms
extern const std::string kMarkupBack;              // "BCK": markup atoms to attachment points
extern const std::string kCommandRGroupsToPoints;  // "APO": R1 and R2 to attachment points
extern const std::string kCommandPlaced;           // "PLC": a record as a chain places it
extern const std::string kCheckResidue;            // "MOD"
extern const std::string kCheckTerminal;           // "TRM"
extern const std::string kCheckNames;              // "NAM": handled by the exported check
extern const std::string kCheckKeys;               // "KEY": handled by the exported check

// The two terminal templates: a hydrogen on R-group atom 1 (N-terminal) and R-group atom 1 on
// an oxygen (C-terminal).
extern const std::string kNTerminalTemplate;
extern const std::string kCTerminalTemplate;

// Runs one transform. "GET" takes the first character of `structure`: 'n' and 'c' give the
// terminal templates, any other a residue's L structure by one-letter code; a non-empty
// parameter then runs the markup transform "FOR" with it as atom list. "XAT" gives every X
// atom the element of the symbol in `parameter`. "CLR" and "CLT" strip plain hydrogens and
// orient a residue or (direction from the parameter's first character: 'N' left, else right)
// terminal modification. "APO" is the check of a structure about to be taken as a
// modification's: it turns the R-group atoms R1 and R2 (each on one single bond) of a structure
// without attachment points into attachment points 1 and 2 on their neighbours, as monomers
// drawn elsewhere mark the amino and carbonyl sides. Two marks, R-group atoms or attachment
// points however they came, with the first on a carbonyl carbon or the second on a nitrogen
// (and neither the other way) fail as numbered the wrong way round. A structure without
// R-group atoms (with two attachment points or none), or with R1 alone and no attachment point
// (a terminal modification), comes back as it was; other R-group atoms, and other numbers of
// attachment points, fail, saying which forms a modification takes. Its parameter names the
// kind the structure is for, "MOD" (R1 alone fails too) or "TRM" (R1 and R2, and attachment
// points, fail too), or is empty for either. "PLC" gives a stored record's structure as a chain
// places it (place_residue_modification; with a parameter beginning with 'N' or 'C',
// place_terminal_modification for that chain end), for the pictures of stored records; a
// residue record whose attachment points no chain can be built through fails with the reason.
// Any other command is a markup direction for
// apply_markup_transform with `parameter` as atom list. An empty parameter counts as absent.
// StructureTransformError for an empty structure text with "GET" and for the failures named below.
std::string transform_modification_molfile(const std::string& structure,
                                           const std::string& parameter,
                                           const std::string& command);

// Swaps attachment points and R-group atom 1 for markup atoms ("FOR") or back ("BCK"). The
// atom list holds three blank-separated element symbols: symbol 1 stands for attachment point
// 1, symbol 2 for attachment point 2, symbol 3 for the R-group atom. "FOR" refuses a structure
// that already holds an atom of a markup element, so that "BCK" finds only what "FOR" made.
// StructureTransformError for bad or repeated symbols, a markup element met twice, a bad
// direction and markup atoms without exactly one bond.
std::string apply_markup_transform(const std::string& molfile, const std::string& atom_list,
                                   const std::string& direction);

// What run_structure_check reports: the structure's formula and average mass, and the formula
// (GPMAW form) and average mass of its change against the plain residue or chain end.
struct StructureCheckResult {
    std::string formula;
    double average_mass = 0;
    std::string change_formula;
    double change_average_mass = 0;
};

// Checks a residue modification ("MOD", `character` its base residue's one-letter code) or a
// terminal modification ("TRM", `character` 'N' or 'C'). StructureCheckError for another
// command, another terminal type and a structure the modification rules refuse; the residue
// table's error for an unknown residue letter.
StructureCheckResult run_structure_check(const std::string& molfile, const std::string& command,
                                         char character);

// Removes every plain explicit hydrogen (one bond without stereo, no isotope, no charge) whose
// atom gets it back as an implicit hydrogen; an atom that would fall to a lower valence or
// whose valence is undefined or exceeded keeps its hydrogens.
void strip_explicit_hydrogens(Molecule& molecule);

// Turns a structure with exactly two attachment points so that point 2 lies level to the right
// of point 1 and the structure hangs above that line; mirror images get their wedges inverted,
// so every configuration stays. A side group that then lies where a point's stub is drawn
// (within 45 degrees of level, outwards) is turned about its atom into the widest free room,
// unless that atom is a drawn stereocentre. StructureTransformError for another number of
// points.
void orient_residue_modification(Molecule& molecule);

// Turns a terminal modification about its R-group atom so that its chain of single neighbours
// points left (direction < 0, N-terminal groups) or right (C-terminal groups).
// StructureTransformError without exactly one R-group atom or with more than one bond on it.
void orient_terminal_modification(Molecule& molecule, int direction);

// A record's structure as a chain places it: oriented as above, then brought to the bond length
// of the residues around it (0.825) when its typical bond is more than 5 % off, as a structure
// drawn by another program keeps that program's length. The same failures as the orientation.
void place_residue_modification(Molecule& molecule);
void place_terminal_modification(Molecule& molecule, int direction);

}  // namespace quorvane

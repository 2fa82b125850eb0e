#pragma once
// The checks every path that accepts a modification from outside applies before it
// registers it.

#include <string>
#include <string_view>

namespace quorvane {

class Atom;
class Molecule;

// Returns when the name may name a modification; otherwise std::runtime_error saying which
// rule it breaks. The name is checked as passed: not trimmed, case folded only where a rule
// says so. Names that could be read as a residue code or the C-terminal "OH", characters
// outside letters, digits and "[](),.-+'_", unbalanced brackets and a final period are
// refused.
void check_modification_name(const std::string& name);

// The evidence notes that older UniProt entries append to a feature's text; a reader takes
// them off.
inline constexpr std::string_view kUniprotEvidenceNotes[] = {" (By similarity)", " (Probable)",
                                                             " (Potential)"};

// Returns when the name may be a UniProt name of a modification or a UniProt terminal name;
// otherwise std::runtime_error saying which rule it breaks. UniProt names are prose
// ("Methionine sulfoxide", "Cysteine sulfonic acid (-SO3H)"), so blanks are allowed, single
// and between words; what is refused is what a MOD_RES text could not give back as the name:
// characters other than printable ASCII (line breaks among them), a ';' (the notes begin
// there), a word beginning with '/' (a qualifier), a final period and a final evidence note.
void check_uniprot_name(const std::string& name);

// Returns when the structure suits a residue modification (exactly two filled
// attachment-point slots on two atoms, no R-group atoms, not numbered the wrong way round) or, with
// `residue` false, a terminal modification (exactly one R-group atom, no attachment-point
// slots at all); otherwise StructureCheckError.
void validate_modification_structure(const Molecule& molecule, bool residue);

// What marks the two places where a residue modification joins its chain.
enum class JoinMarkers { kAttachmentPoints, kRGroupAtoms };

// A residue modification joins its chain at its first mark (attachment point 1, or R1) on the
// amino side and at its second (point 2, R2) on the carbonyl side. Numbered the other way
// round, it would be stored reversed: the same formula, another molecule in every protein
// that uses it. When the atoms the marks stand on say so (the first on a carbonyl carbon or
// the second on a nitrogen, and neither on its own side), the message that tells the user to
// swap the numbers; otherwise empty, for atoms that tell the sides apart by nothing leave the
// numbers as they are.
std::string reversed_joins_message(const Atom& first, const Atom& second, JoinMarkers markers);

// Why a residue modification could not join its chain at the atoms its two marks stand on: both
// on one atom (no chain could be built through it), else numbered the wrong way round
// (reversed_joins_message); empty when it could.
std::string unusable_joins_message(const Atom& first, const Atom& second, JoinMarkers markers);

}  // namespace quorvane

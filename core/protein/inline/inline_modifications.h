#pragma once
// Inline modification definitions: a modification carried in full inside a protein text, as
// one line of four comma-separated values,
//   <letter>-residue | N-terminal | C-terminal , [name] , sum formula , Base64 of the QVNM bytes
// (older texts: kind, name, the Base64 text, and a final comma). Definitions read from a text
// are registered in the protein's own inline registry, so its residues and chain ends refer
// to them by name like to the modifications of the default registry.

#include <cstdint>
#include <ostream>
#include <string>

namespace quorvane {

class Molecule;
class Protein;
class ResidueModification;
class TerminalModification;

// 0 for 'N', 1 for 'C'; std::runtime_error "Invalid terminal symbol 'x'." otherwise.
int terminal_symbol2index(char symbol);

// Parses one definition; raises nothing. On success: the name without its brackets, the
// kind without an "inline-mod=" prefix ("K-residue", "N-terminal"), the kind's first
// character as letter, and the structure read into `target`. On failure false with the
// reason in `error`. `position` is advanced past every value accepted, so that after a
// failure it stands at the value that failed. The name is found by bracket balance, so a
// name may hold commas.
bool parse_inline_mod(const std::string& definition, std::string& name, std::string& kind,
                      char& letter, Molecule& target, std::int64_t& position, std::string& error);

// Parses one definition and registers it in the protein's inline registry (made when
// missing). std::runtime_error "Unable to read inline modification '...' error near
// character n: '...'." for a definition that does not parse; registration errors pass on.
void read_inline_mod_block(const std::string& definition, Protein& protein);

// One definition: the separator, "inline-mod=", the kind, "[" + prefix + name + "]", the
// formula and the Base64 structure. Errors of the binary writer pass on.
void write_inline_residue_mod(const ResidueModification& modification, std::ostream& out,
                              char separator, const std::string& name_prefix = "");
void write_inline_terminal_mod(int terminal, const TerminalModification& modification,
                               std::ostream& out, char separator,
                               const std::string& name_prefix = "");

// Every definition of the protein's inline registry, N-terminal ones, then residue ones,
// then C-terminal ones, each group in byte order of the names; nothing without a registry.
void write_inline_mods(const Protein& protein, std::ostream& out, char separator);

// Every inline modification as an SD record (molfile, fields "type", "primary_name",
// "structure_key", and for residue modifications "structure_key_mirrored", then "$$$$"),
// N-terminal, then C-terminal, then residue ones; lines end in CR LF.
void write_inline_mods_sdfile(const Protein& protein, std::ostream& out);

// The text without its "inline-mod" properties (a white-space character, "inline-mod",
// optional white space, "=", optional white space and a value up to white space).
std::string strip_inline_mod_properties(const std::string& text);

}  // namespace quorvane

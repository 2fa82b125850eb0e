#pragma once
// The checks the import applies to every record of a modification file set before it changes
// a row: identifiers, names, escaped comments and the structure of a modification.

#include <stdexcept>
#include <string>

namespace quorvane {

// Names stored with this prefix would collide with the inline definitions a Kivrel expression
// registers.
inline constexpr const char* kReservedNamePrefix = "._inline_";

// std::runtime_error for a name that begins with kReservedNamePrefix.
void reject_reserved_name(const std::string& name);

// 32 hexadecimal digits.
bool is_record_id(const std::string& id);
// std::runtime_error "Invalid ID - expected 32 hexadecimal characters." unless is_record_id.
void check_record_id(const std::string& id);

// The modification name rules and the reserved prefix; a failure is raised again as
// std::runtime_error with the text prefix + name + "': " + the rule's message.
void check_name(const std::string& name, const std::string& prefix);

// The UniProt name rule (core/protein/checks) and the reserved prefix, raised again as
// check_name does.
void check_uniprot_name(const std::string& name, const std::string& prefix);

// Undoes the escaping of the file set's comments: "\t" TAB, "\n" CR LF, "\\" a backslash;
// any other escape, or a backslash at the end, is a std::runtime_error.
std::string unescape_comments(const std::string& text);

// "The referenced primary name does not exist in the database" with the name and, for 'N' or
// 'C', its terminal.
std::runtime_error referenced_name_error(const std::string& name, char terminal_endpoint);

// What the database stores of a modification's structure.
struct StructureValues {
    double mass = 0;  // average mass of the structure
    std::string formula;
    double mass_difference = 0;      // average mass of the difference
    std::string formula_difference;  // mixed-sign (GPMAW) text
};

// Reads the molfile, checks it as a residue modification of the residue with the one-letter
// code (terminal false) or as a terminal modification at 'N' or 'C' (terminal true), and
// computes its values against the plain residue or the H (N-terminal) or OH (C-terminal) the
// group replaces. StructureCheckError for a structure that does not suit its kind.
StructureValues check_modification_structure(const std::string& molfile, char site, bool terminal);

}  // namespace quorvane

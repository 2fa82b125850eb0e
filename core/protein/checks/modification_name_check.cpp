/*
 * Decides whether a string may serve as a modification name, and otherwise throws
 * std::runtime_error naming the first rule it breaks. check_modification_name applies the rules in
 * a fixed order: blank, then residue codes, then one left-to-right pass that checks characters and
 * matches brackets on a stack, then the final period. That order decides which message a name that
 * breaks several rules gets. Residue codes are found by asking the residue table, and a
 * ResidueTableError counts as "not a code", so the table alone decides which letters and symbols
 * are taken.
 */
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/text_utils.h"
#include "core/protein/checks/modification_checks.h"
#include "core/protein/errors.h"
#include "core/protein/residues/residue_table.h"

namespace quorvane {
namespace {

// The only characters allowed besides ASCII letters and digits; a blank is not among them, so "My
// mod" is refused.
constexpr std::string_view kPunctuation = "[](),.-+'_";

// Maps ASCII only, whatever the locale; any other byte, including those of a multi-byte character,
// comes back unchanged.
char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_ascii_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

[[noreturn]] void refuse(const std::string& message) {
    throw std::runtime_error(message);
}

// Upper-cased first, so "a" is refused like "A"; the residue table decides, so X, U and O count as
// codes while B, J and Z do not.
bool is_residue_letter(char c) {
    try {
        letter2residue_number(ascii_upper(c));
        return true;
    } catch (const ResidueTableError&) {
        return false;
    }
}

// "ala", "ALA" and "aLA" all read as the three-letter code Ala.
bool is_residue_code(const std::string& name) {
    // Needs at least three characters, which check_residue_codes ensures. It rebuilds the table's
    // capitalisation, so "sEC" is looked up as "Sec".
    const std::string code{ascii_upper(name[0]), ascii_lower(name[1]), ascii_lower(name[2])};
    try {
        symbol2residue_number(code);
        return true;
    } catch (const ResidueTableError&) {
        return false;
    }
}

// Each rule applies only at its exact length, so "Ala1" and "OH2" pass; the "OH" test ignores
// case, so "oH" is refused.
void check_residue_codes(const std::string& name) {
    if (name.size() == 1 && is_residue_letter(name[0])) {
        refuse("Modification name may not be a standard 1-letter residue code.");
    }
    if (name.size() == 3 && is_residue_code(name)) {
        refuse("Modification name may not be a standard 3-letter residue code.");
    }
    if (name.size() == 2 && ascii_upper(name[0]) == 'O' && ascii_upper(name[1]) == 'H') {
        refuse("Modification name may not be the standard C-terminal code 'OH'.");
    }
}

// open holds the brackets not yet closed, innermost last. For "Ac[2)" the top is '[', so the
// message names the pair "[)".
void close_bracket(std::vector<char>& open, char closing) {
    const char opening = closing == ']' ? '[' : '(';
    if (open.empty()) {
        refuse(closing == ']' ? "Missing left square bracket." : "Missing left parenthesis.");
    }
    if (open.back() != opening) {
        refuse("Mismatched parenthesis pair '" + std::string{open.back(), closing} + "'.");
    }
    open.pop_back();
}

void check_characters(const std::string& name) {
    std::vector<char> open;
    for (std::size_t at = 0; at < name.size(); ++at) {
        const char c = name[at];
        // At each position the character rule is checked before the bracket rule, so "Ac(!" is
        // refused for '!', but in "Ac)!" the ')' is reached first and gives "Missing left
        // parenthesis."
        if (!is_ascii_alnum(c) && kPunctuation.find(c) == std::string_view::npos) {
            refuse("Invalid character '" + text_char_for_message(name, at) +
                   "' in modification name '" + name + "'.");
        }
        if (c == '[' || c == '(') {
            open.push_back(c);
        } else if (c == ']' || c == ')') {
            close_bracket(open, c);
        }
    }
    // Only the innermost unclosed bracket is named: in "[x(2)" the '(' is closed, so '[' is
    // reported.
    if (!open.empty()) {
        refuse("Missing right parenthesis/bracket to match '" + std::string(1, open.back()) + "'.");
    }
}

}  // namespace

void check_modification_name(const std::string& name) {
    if (name.empty()) {
        refuse("Modification name cannot be blank.");
    }
    check_residue_codes(name);
    check_characters(name);
    // Runs last, so "Ac(." gets the bracket message; name.back() is reachable only because an
    // empty name was refused above.
    if (name.back() == '.') {
        refuse("Modification names may not end with a period.");
    }
}

}  // namespace quorvane

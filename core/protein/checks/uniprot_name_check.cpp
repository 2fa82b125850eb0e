/*
 * Decides whether a string may be a UniProt modification or terminal name, throwing
 * std::runtime_error for the first rule it breaks. check_uniprot_name refuses a blank name, then
 * checks the blanks at the ends and doubled blanks. One pass then checks each character and looks
 * for a word starting with '/'. The ending comes last: a period or one of the evidence notes.
 */
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/base/text_utils.h"
#include "core/protein/checks/modification_checks.h"

namespace quorvane {
namespace {

[[noreturn]] void refuse(const std::string& message) {
    throw std::runtime_error(message);
}

// The range 0x20 to 0x7E: tab, line breaks and every byte of 0x80 or above fall outside, whether
// char is signed or not.
bool is_printable_ascii(char c) {
    return c >= ' ' && c <= '~';
}

void check_blanks(const std::string& name) {
    // front() and back() are reachable only because check_uniprot_name has already refused an
    // empty name.
    if (name.front() == ' ' || name.back() == ' ') {
        refuse("UniProt name may not begin or end with a blank.");
    }
    // A long feature text is wrapped at blanks and joined again with one.
    if (name.find("  ") != std::string::npos) {
        refuse("UniProt name may not hold two blanks in a row.");
    }
}

void check_characters(const std::string& name) {
    for (std::size_t at = 0; at < name.size(); ++at) {
        if (!is_printable_ascii(name[at]) || name[at] == ';') {
            refuse("Invalid character '" + text_char_for_message(name, at) + "' in UniProt name '" +
                   name + "'.");
        }
        // A '/' starts a word at the first position or after a blank. Inside a word it is allowed,
        // so "Phosphoserine/threonine" passes.
        if (name[at] == '/' && (at == 0 || name[at - 1] == ' ')) {
            refuse(
                "UniProt name may not hold a word beginning with '/' (UniProt qualifiers "
                "begin so).");
        }
    }
}

void check_end(const std::string& name) {
    if (name.back() == '.') {
        refuse("UniProt names may not end with a period.");
    }
    // Each note begins with a blank, so "Phosphoserine(Probable)" does not match; the message
    // drops that blank with substr(1).
    for (const std::string_view note : kUniprotEvidenceNotes) {
        if (name.ends_with(note)) {
            refuse("UniProt name may not end with the evidence note '" +
                   std::string(note.substr(1)) + "'.");
        }
    }
}

}  // namespace

void check_uniprot_name(const std::string& name) {
    if (name.empty()) {
        refuse("UniProt name cannot be blank.");
    }
    check_blanks(name);
    check_characters(name);
    check_end(name);
}

}  // namespace quorvane

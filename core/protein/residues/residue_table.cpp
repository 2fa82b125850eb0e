/*
 * Builds the residue look-up table from the static definitions and alphabet, and offers free
 * look-up functions over one process-wide instance that is built lazily. The constructor first
 * checks that the definitions and the alphabet agree letter by letter, then fills four indexes
 * that all hold the same 1-based numbers. One-letter codes are found through byte arrays in which
 * 0 means "no residue". Three-letter codes and names are found through maps whose std::less<>
 * comparator lets a string_view be looked up without building a string. Every failed look-up
 * throws ResidueTableError.
 */
#include "core/protein/residues/residue_table.h"

#include <cstddef>

#include "core/base/text_utils.h"
#include "core/protein/errors.h"

namespace quorvane {
namespace {

// True only when both have the same length and every definition's letter is the alphabet character
// at the same index; an alphabet one character longer fails on size before the loop runs.
bool definitions_match_alphabet(std::span<const ResidueDefinition> definitions,
                                std::string_view alphabet) {
    if (definitions.size() != alphabet.size()) {
        return false;
    }
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        if (definitions[i].letter != alphabet[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

ResidueTable::ResidueTable(std::span<const ResidueDefinition> definitions,
                           std::string_view alphabet) {
    // The check must come first: numbers come from alphabet positions while codes and names come
    // from definitions, so a mismatch would give a three-letter code the number of another letter.
    throw_unless<ResidueTableError>(definitions_match_alphabet(definitions, alphabet),
                                    "Static residue definitions are invalid (out-of-sync).");
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        // 1-based so that 0 stays free to mean "no residue" in letter_numbers; the first alphabet
        // character gets 1.
        const int n = static_cast<int>(i) + 1;
        // emplace never overwrites, so for a duplicate letter the map keeps the first number while
        // the byte array below keeps the last.
        letter_map.emplace(alphabet[i], n);
        // The cast to unsigned char makes bytes above 127 index 128..255 rather than a negative
        // position.
        letter_numbers[static_cast<unsigned char>(alphabet[i])] = static_cast<unsigned char>(n);
        three_letter_map.emplace(definitions[i].three_letter_code, n);
        name_map.emplace(definitions[i].name, n);
    }
}

void throw_unknown_residue_letter(char letter) {
    throw ResidueTableError("Unknown residue symbol '" + char_for_message(letter) + "'.");
}

// Reads the compile-time array, so it does not build residue_table(). `at` must be below
// text.size(); text[at] is not bounds-checked.
int letter2residue_number(std::string_view text, std::size_t at) {
    const int number = residue_letter_numbers[static_cast<unsigned char>(text[at])];
    if (number == 0) {
        throw ResidueTableError("Unknown residue symbol '" + text_char_for_message(text, at) +
                                "'.");
    }
    return number;
}

// Uses this table's own array, so a table built from another alphabet answers by that alphabet.
int ResidueTable::letter2residue_number(char letter) const {
    const int number = letter_numbers[static_cast<unsigned char>(letter)];
    if (number == 0) {
        throw_unknown_residue_letter(letter);
    }
    return number;
}

// Length 1 takes the one-letter path and its error; any length other than 1 or 3, including 0,
// gets the length message; the three-letter match is exact, so "ALA" fails.
int ResidueTable::symbol2residue_number(std::string_view symbol) const {
    if (symbol.size() == 1) {
        return letter2residue_number(symbol.front());
    }
    if (symbol.size() != 3) {
        throw ResidueTableError(
            "Invalid residue symbol length - must be 1 or 3. Symbol attempted to lookup was '" +
            std::string(symbol) + "'.");
    }
    const auto found = three_letter_map.find(symbol);
    if (found == three_letter_map.end()) {
        throw ResidueTableError("Unknown residue symbol '" + std::string(symbol) + "'.");
    }
    return found->second;
}

int ResidueTable::name2residue_number(std::string_view name) const {
    const auto found = name_map.find(name);
    if (found == name_map.end()) {
        throw ResidueTableError("Unknown residue name '" + std::string(name) + "'.");
    }
    return found->second;
}

// C++ initialises a function-local static once, even when several threads call at the same time.
const ResidueTable& residue_table() {
    // A throwing initialiser leaves the static unset, so the next call builds again.
    static const ResidueTable table(residue_definitions, residue_alphabet);
    return table;
}

int symbol2residue_number(std::string_view symbol) {
    return residue_table().symbol2residue_number(symbol);
}

int name2residue_number(std::string_view name) {
    return residue_table().name2residue_number(name);
}

// Returns 0 instead of throwing, so callers can go on to try other readings. "D-alanine" looks up
// "alanine" in name_map; "D-" alone looks up "" and finds nothing; "d-alanine" fails the exact
// prefix test.
int dform_name2residue_number(std::string_view name) {
    if (!name.starts_with("D-")) {
        return 0;
    }
    const auto& names = residue_table().name_map;
    const auto found = names.find(name.substr(2));
    return found == names.end() ? 0 : found->second;
}

}  // namespace quorvane

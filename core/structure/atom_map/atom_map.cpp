/*
 * Reads the atom-map mapping text, a run of "query,target" pairs in which each pair is closed by a
 * space or a line feed. map_query_atom finds the target of one query index. It accepts a "query,"
 * match only at the text's start or right after a separator, then converts the characters up to
 * the next separator with str2int. missing_atom_of_pairs walks the same text pair by pair and
 * converts both halves the same way. It checks them against the two atom counts and for repeated
 * query atoms, and returns a message rather than throwing. The two functions share no state.
 */
#include "core/structure/atom_map/atom_map.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "core/base/errors.h"
#include "core/base/text_utils.h"

namespace quorvane {
namespace {

// Together with kNotListedEnd this wraps the query index of the not-listed error; the tests
// compare the whole message text.
const std::string kNotListed = "Query atom index ";
const std::string kNotListedEnd =
    " is not listed in atom map. Map data does not correspond with residue molfile and is "
    "invalid.";
// Thrown when a found pair has no closing space or line feed, even if its target digits are
// present, as in "3,12".
const std::string kMalformed = "Atom map is malformed: Missing space or linefeed after atom-pair.";

// These are the same two characters as the " \n" sets passed to find_first_of below, so both must
// change together.
bool is_separator(char c) {
    return c == ' ' || c == '\n';
}

// A pair's index as the look-up reads it; nothing for what it would not read.
std::optional<int> pair_index(std::string_view text) {
    // Only BadConversion becomes "no index"; any other exception from str2int passes through to
    // the caller.
    try {
        return str2int(text);
    } catch (const BadConversion&) {
        return std::nullopt;
    }
}

// A count of zero is handled apart because count - 1 would wrap around; for 4 the text is "atoms 0
// to 3 only".
std::string atoms_range(std::size_t count) {
    return count == 0 ? std::string("no atoms")
                      : "atoms 0 to " + std::to_string(count - 1) + " only";
}

// Why the pair names an atom that does not exist; empty when both exist.
std::string missing_atom_of_pair(int query, int target, std::size_t query_atoms,
                                 std::size_t target_atoms) {
    const std::string pair =
        "Query atom " + std::to_string(query) + " maps to atom " + std::to_string(target);
    // The query is checked before the target, so a pair with both out of range reports only the
    // query side. A negative index fails the first test before the cast.
    if (query < 0 || static_cast<std::size_t>(query) >= query_atoms) {
        return pair + ", but the residue structure has " + atoms_range(query_atoms) + ".";
    }
    if (target < 0 || static_cast<std::size_t>(target) >= target_atoms) {
        return pair + ", but the target has " + atoms_range(target_atoms) + ".";
    }
    return {};
}

}  // namespace

std::string missing_atom_of_pairs(const std::string& mapping, std::size_t query_atoms,
                                  std::size_t target_atoms) {
    const std::string_view text(mapping);
    // The first pair that gave each query atom, to tell a second one.
    std::map<int, std::string_view> mapped;
    std::size_t start = 0;
    // Each space or line feed ends a token, so two separators in a row give an empty token, which
    // has no comma and is skipped below.
    while (start < text.size()) {
        std::size_t end = text.find_first_of(" \n", start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view pair = text.substr(start, end - start);
        // When the last token ran to the text's end, start becomes size + 1 and the loop stops.
        start = end + 1;
        const std::size_t comma = pair.find(',');
        if (comma == std::string_view::npos) {
            continue;
        }
        const std::string_view query_text = pair.substr(0, comma);
        // The target is everything after the first comma, including any further commas.
        const std::string_view target_text = pair.substr(comma + 1);
        const auto query = pair_index(query_text);
        const auto target = pair_index(target_text);
        if (!query || !target) {
            // This names the query half whenever the query failed, even if the target failed too.
            // For "3,x" the query reads, so the message names "x".
            return "The pair \"" + std::string(pair) + "\" does not name two atoms: \"" +
                   std::string(query ? target_text : query_text) + "\" is no atom index.";
        }
        std::string missing = missing_atom_of_pair(*query, *target, query_atoms, target_atoms);
        if (!missing.empty()) {
            return missing;
        }
        // emplace keeps the first pair for a query, so the message can quote both pairs. The views
        // point into mapping, which outlives the map.
        const auto [first, added] = mapped.emplace(*query, pair);
        if (!added) {
            return "Query atom " + std::to_string(*query) + " is mapped twice, in the pairs \"" +
                   std::string(first->second) + "\" and \"" + std::string(pair) + "\".";
        }
    }
    // An empty result also covers an empty mapping and one whose tokens all lack a comma.
    return {};
}

int map_query_atom(int query_index, const std::string& mapping) {
    // For query 3, wanted is "3,".
    const std::string wanted = to_string(query_index) + ",";
    // Only a whole query number counts: "13," must not be taken for "3,".
    std::size_t found = mapping.find(wanted);
    // A match preceded by any character but a separator is skipped. In "13,7 3,9 " the match at
    // position 1 follows '1' and is passed over; the one at position 5 follows a space and is
    // taken.
    while (found != std::string::npos && found > 0 && !is_separator(mapping[found - 1])) {
        found = mapping.find(wanted, found + 1);
    }
    if (found == std::string::npos) {
        throw std::runtime_error(kNotListed + to_string(query_index) + kNotListedEnd);
    }
    // start points just past the comma. In "3, 4,5 " the next separator is right there, so the
    // target text is empty.
    const std::size_t start = found + wanted.size();
    const std::size_t end = mapping.find_first_of(" \n", start);
    if (end == std::string::npos) {
        throw std::runtime_error(kMalformed);
    }
    // An empty or non-numeric target reaches str2int, which the tests show throwing BadConversion,
    // as it does for a number too large for an int.
    return str2int(std::string_view(mapping).substr(start, end - start));
}

}  // namespace quorvane

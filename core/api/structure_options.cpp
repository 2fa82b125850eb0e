/*
 * Reads the option texts of the molfile and molecule-render-info functions into MolfileOptions and
 * RenderOptions. Molfile options are always key=value pairs; render options are pairs when the
 * text holds a '=' anywhere and a compact letter string otherwise. read_layout_pair handles the
 * keys both share, and set_numbering, letter_int and the shared messages keep the two render
 * grammars giving the same results and refusals. Each value is checked as soon as it is read and
 * the first bad one throws; a repeated key overwrites the earlier value, except the explicit
 * hydrogen mask, which appends.
 */
#include "core/api/structure_options.h"

#include <cstring>
#include <limits>
#include <stdexcept>

#include "core/api/function_options.h"
#include "core/base/key_value_reader.h"
#include "core/molecule/elements/periodic_table.h"

namespace quorvane {
namespace {

// These two messages are shared by the pair and letter grammars, so a bad line setting gives the
// same text either way.
const char* const kResiduesPerLine =
    "Number of residues per residue line in generated structure must be >= 1.";
const char* const kMaxXCoordinate =
    "Max. X coordinate per residue line in generated structure must be >= 1.";
const char* const kRenderParameter = "Invalid molecule render info parameter";

// Throws std::runtime_error with the message when the condition fails; returns otherwise.
void require(bool condition, const char* message) {
    if (!condition) {
        throw std::runtime_error(message);
    }
}

// Matches exact, lowercase words only; on false the mode is left as it was and the caller throws.
bool expansion_mode_of(const std::string& value, ExpansionMode& mode) {
    if (value == "minimal") {
        mode = ExpansionMode::kMinimal;
    } else if (value == "condensed") {
        mode = ExpansionMode::kCondensed;
    } else if (value == "all") {
        mode = ExpansionMode::kAll;
    } else {
        return false;
    }
    return true;
}

// The layout keys that the molfile and the molecule render info share; false for another key.
// `reader` names the options in the expansion-mode message.
template <class Options>
bool read_layout_pair(const std::string& key, const std::string& value, const char* reader,
                      Options& options) {
    // The expansion mode message is the one place where the grammar's name (`reader`) appears.
    if (key == "expansion-mode") {
        if (!expansion_mode_of(value, options.expansion_mode)) {
            throw std::runtime_error(std::string("Invalid ") + reader + " expansion mode value '" +
                                     value + "'.");
        }
    } else if (key == "residues-per-line") {
        // option_int_value throws for a value that is not an integer in the int range (as "2O" or
        // "99999999999"), so only well-formed numbers reach the range check.
        options.residues_per_line = option_int_value(key, value);
        require(options.residues_per_line >= 1, kResiduesPerLine);
    } else if (key == "max-x-coordinate") {
        options.max_x_coordinate = option_int_value(key, value);
        require(options.max_x_coordinate >= 1, kMaxXCoordinate);
    } else {
        return false;
    }
    return true;
}

// Case matters: "Cl" gives 17, while "cl" and "Xx" give 0 and are refused. The message is
// completed with the symbol and a closing quote.
int element_of(const std::string& symbol, const char* message) {
    const int number = default_periodic_table().atomic_number(symbol);
    if (number == 0) {
        throw std::runtime_error(message + symbol + "'.");
    }
    return number;
}

// The integer right after a letter of the letter form: an optional sign and digits, within the
// int range. Advances the cursor past it.
int letter_int(char letter, const char*& cursor, const char* end) {
    // Reads from a copy of the cursor, which moves only on success, so on failure the message can
    // show the text from the letter on (cursor - 1).
    const char* p = cursor;
    bool negative = false;
    if (p != end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    // Accumulated in long long and stopped as soon as it passes the int maximum: for
    // "x99999999999" the tenth nine makes 9999999999, the loop breaks still on a digit, and the
    // check below throws.
    long long value = 0;
    const char* const digits = p;
    while (p != end && *p >= '0' && *p <= '9') {
        value = value * 10 + (*p - '0');
        if (value > std::numeric_limits<int>::max()) {
            break;
        }
        ++p;
    }
    // Throws when no digit follows the optional sign (as in "b" or "b-") or when the loop stopped
    // on a digit after passing the int range.
    if (p == digits || (p != end && *p >= '0' && *p <= '9')) {
        throw std::runtime_error(std::string(kRenderParameter) + ": '" + letter +
                                 "' must be followed by an integer ('" +
                                 std::string(cursor - 1, end) + "').");
    }
    cursor = p;
    // A negative value such as "-5" is returned as is; each caller checks its own range, so "x-5"
    // fails with the max-X-coordinate message.
    return static_cast<int>(negative ? -value : value);
}

// Shared by both grammars: absolute and relative numbering set the same two fields, so whichever
// comes last wins ("a5r3" numbers every 3rd residue, relatively).
void set_numbering(RenderOptions& options, int every, bool absolute) {
    require(every >= 1, "Invalid molecule render info parameter: 'number_every_n' must be >= 1.");
    options.number_every = every;
    options.absolute_numbering = absolute;
}

void read_render_pairs(const char* text, RenderOptions& options) {
    KeyValueReader reader(text);
    while (reader.next()) {
        const std::string key = reader.key();
        const std::string value = reader.value();
        if (read_layout_pair(key, value, "mol render info", options)) {
            continue;
        }
        if (key == "implicit-hydrogens") {
            // Exactly one character from '0' to '3': "22" and "5" are refused, as is an empty
            // value.
            if (value.size() != 1 || value[0] < '0' || value[0] > '3') {
                throw std::runtime_error("Invalid 'implicit-hydrogens' parameter value '" + value +
                                         "'. Expected 0..3.");
            }
            options.hydrogen_mode = value[0] - '0';
        } else if (key == "label-name") {
            // option_bool_value reads the word itself, so "label-name=off" sets false instead of
            // merely naming the key.
            options.label_name = option_bool_value(key, value);
        } else if (key == "label-structures") {
            options.label_structures = option_bool_value(key, value);
        } else if (key == "numbering-absolute") {
            set_numbering(options, option_int_value(key, value), true);
        } else if (key == "numbering-relative") {
            set_numbering(options, option_int_value(key, value), false);
        } else {
            // Any key not handled above, including a miscapitalised one, is refused.
            throw std::runtime_error(std::string(kRenderParameter) + " '" + key + "'.");
        }
    }
}

void read_render_letters(const char* text, RenderOptions& options) {
    const char* const end = text + std::strlen(text);
    // The cursor is advanced inside the switch as well, by letter_int and by the H digit, so one
    // pass consumes each letter with its argument.
    for (const char* p = text; p != end;) {
        const char letter = *p++;
        switch (letter) {
            // Only a plain space is skipped; a tab falls to the default and is refused.
            case ' ':
                break;
            // The letter form has no code for the condensed mode: 'C' means minimal and 'F' means
            // all.
            case 'C':
                options.expansion_mode = ExpansionMode::kMinimal;
                break;
            case 'F':
                options.expansion_mode = ExpansionMode::kAll;
                break;
            case 'b':
                options.residues_per_line = letter_int(letter, p, end);
                require(options.residues_per_line >= 1, kResiduesPerLine);
                break;
            case 'x':
                options.max_x_coordinate = letter_int(letter, p, end);
                require(options.max_x_coordinate >= 1, kMaxXCoordinate);
                break;
            case 'H':
                // H must be followed directly by one digit 0..3; a bare H at the end, as in "b10
                // H", is refused.
                if (p == end || *p < '0' || *p > '3') {
                    throw std::runtime_error(std::string(kRenderParameter) +
                                             ": Implicit hydrogen display control ('" +
                                             std::string(p - 1, end) + "') - expected H0..H3.");
                }
                options.hydrogen_mode = *p++ - '0';
                break;
            case 'n':
                options.label_name = true;
                break;
            case 'l':
                options.label_structures = true;
                break;
            case 'a':
            case 'r':
                set_numbering(options, letter_int(letter, p, end), letter == 'a');
                break;
            // The message quotes the rest of the text from the bad letter on: "nlq" names 'q', and
            // "b2O" names 'O', because 'b' took only the digits.
            default:
                throw std::runtime_error(std::string(kRenderParameter) + " '" +
                                         std::string(p - 1, end) + "'.");
        }
    }
}

}  // namespace

MolfileOptions read_molfile_options(const char* text) {
    MolfileOptions options;
    KeyValueReader reader(text);
    while (reader.next()) {
        const std::string key = reader.key();
        const std::string value = reader.value();
        if (read_layout_pair(key, value, "as_molfile", options)) {
            continue;
        }
        // Residue and X proxy symbols are turned into element numbers here, so an unknown symbol
        // fails before any build.
        if (key == "residue-proxy-atom") {
            options.residue_proxy_element =
                element_of(value, "Invalid residue proxy atom symbol '");
        } else if (key == "proxy-atom-chain-maxlen") {
            // Checked through the optional, which has just been given a value; values below 2 are
            // refused.
            options.proxy_chain_max_length = option_int_value(key, value);
            require(*options.proxy_chain_max_length >= 2,
                    "Proxy atom chain max. length must be >= 2.");
        } else if (key == "explicit-hydrogen-mask") {
            // Appended rather than replaced: "+XX" then "i-" gives "+XXi-".
            options.explicit_hydrogen_mask += value;
        } else if (key == "x-proxy-atom") {
            options.x_proxy_element = element_of(value, "Invalid 'X' proxy atom symbol '");
        } else if (key == "repeating-groups-max-enum-count") {
            // Zero is allowed and still counts as set; only negatives are refused.
            options.repeating_group_max_count = option_int_value(key, value);
            require(*options.repeating_group_max_count >= 0,
                    "Repeating group max. enumeration count must be >= 0.");
        } else if (key == "expansion-context") {
            options.expansion_context = option_int_value(key, value);
            require(options.expansion_context >= 0, "Expansion context must be >= 0.");
        } else if (key == "condensed-chain-threshold") {
            options.condensed_chain_threshold = option_int_value(key, value);
            require(options.condensed_chain_threshold >= 0,
                    "Condensed chain threshold must be >= 0.");
        } else {
            // Any key not handled above, including a miscapitalised one, is refused.
            throw std::runtime_error("Invalid as_molfile parameter '" + key + "'.");
        }
    }
    return options;
}

RenderOptions read_render_options(const char* text) {
    RenderOptions options;
    // Checked before strchr, which must not be given a null pointer.
    if (text == nullptr) {
        return options;
    }
    // A '=' anywhere selects the pair grammar, so letters mixed with pairs are read as pairs and
    // refused by their keys.
    if (std::strchr(text, '=') != nullptr) {
        read_render_pairs(text, options);
    } else {
        read_render_letters(text, options);
    }
    return options;
}

}  // namespace quorvane

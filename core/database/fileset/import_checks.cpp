/*
 * Validation helpers for imported modification records: record IDs, names checked under a caller's
 * message prefix, escaped comment text, the error for a missing referenced name, and the structure
 * check reduced to the values the database stores. Every failure is reported as an exception. Both
 * name checks run their own rule first and the reserved-prefix test second, through
 * check_with_prefix, so either failure carries the same wrapped message.
 */
#include "core/database/fileset/import_checks.h"

#include <exception>
#include <memory>

#include "core/base/text_utils.h"
#include "core/protein/checks/modification_checks.h"
#include "core/structure/modification_tools/modification_tools.h"

namespace quorvane {
namespace {

bool starts_with_reserved_prefix(const std::string& name) {
    // rfind starting at position 0 can only match at the start, so this is a prefix test; a name
    // equal to the prefix itself also counts as reserved.
    return name.rfind(kReservedNamePrefix, 0) == 0;
}

template <class Check>
void check_with_prefix(const std::string& name, const std::string& prefix, Check&& check) {
    // Either failure is rethrown with the prefix and the name in front: a prefix of "Name '" and
    // the name X give "Name 'X': " followed by the rule's message. Only std::exception is caught,
    // so other exception types pass through unwrapped.
    try {
        check(name);
        reject_reserved_name(name);
    } catch (const std::exception& error) {
        throw std::runtime_error(prefix + name + "': " + error.what());
    }
}

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

void reject_reserved_name(const std::string& name) {
    if (starts_with_reserved_prefix(name)) {
        throw std::runtime_error(std::string("Modification names starting with '") +
                                 kReservedNamePrefix + "' are not allowed to be registered.");
    }
}

bool is_record_id(const std::string& id) {
    // Exactly 32 characters, each a hex digit of either case, so upper- and lower-case IDs both
    // pass.
    if (id.size() != 32) {
        return false;
    }
    for (const char c : id) {
        if (!is_hex_digit(c)) {
            return false;
        }
    }
    return true;
}

void check_record_id(const std::string& id) {
    if (!is_record_id(id)) {
        throw std::runtime_error("Invalid ID - expected 32 hexadecimal characters.");
    }
}

void check_name(const std::string& name, const std::string& prefix) {
    check_with_prefix(name, prefix, [](const std::string& n) { check_modification_name(n); });
}

void check_uniprot_name(const std::string& name, const std::string& prefix) {
    check_with_prefix(name, prefix, [](const std::string& n) { check_uniprot_name(n); });
}

std::string unescape_comments(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            result += text[i];
            continue;
        }
        // This is tested before the index is advanced, so a lone backslash at the very end is
        // refused instead of being read past the end.
        if (i + 1 == text.size()) {
            throw std::runtime_error("Badly encoded text (trailing escape-char '\\').");
        }
        const char next = text[++i];
        if (next == 't') {
            result += '\t';
        } else if (next == 'n') {
            // A "\n" escape becomes two characters, CR and LF, so the result can be longer than
            // the input and the reserve is only a lower bound: the four characters a, backslash,
            // n, b yield a, CR, LF, b.
            result += "\r\n";
        } else if (next == '\\') {
            result += '\\';
        } else {
            throw std::runtime_error("Bad escape-sequence '\\" + char_for_message(next) + "'.");
        }
    }
    return result;
}

std::runtime_error referenced_name_error(const std::string& name, char terminal_endpoint) {
    std::string message = "The referenced primary name does not exist in the database";
    // A space means no terminal. 'N' with the name Ac gives "... (N-terminal 'Ac').", and ' '
    // gives "... ('Ac').". The error is returned for the caller to throw.
    if (terminal_endpoint != ' ') {
        message += " (" + std::string(1, terminal_endpoint) + "-terminal '" + name + "').";
    } else {
        message += " ('" + name + "').";
    }
    return std::runtime_error(message);
}

StructureValues check_modification_structure(const std::string& molfile, char site, bool terminal) {
    // The terminal flag picks which kind of check runs against site. Only the average masses of
    // the result are kept.
    const StructureCheckResult checked =
        run_structure_check(molfile, terminal ? kCheckTerminal : kCheckResidue, site);
    StructureValues values;
    values.formula = checked.formula;
    values.mass = checked.average_mass;
    values.formula_difference = checked.change_formula;
    values.mass_difference = checked.change_average_mass;
    return values;
}

}  // namespace quorvane

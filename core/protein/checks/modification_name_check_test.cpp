/*
 * Runs check_modification_name over a table of names, each paired with the exact message expected,
 * where an empty message means the name must be accepted. The cases are grouped by rule. Several
 * names break two rules at once, and these fix which rule is checked first, as in "Ac(." (unclosed
 * and ending in a period) or "Ac(!" (bad character after an opener). A refused name must throw
 * exactly std::runtime_error with the expected text.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/protein/checks/modification_checks.h"

namespace quorvane {
namespace {

struct NameCase {
    std::string name;
    std::string message;  // empty: accepted
};

TEST(ModificationNameCheckTest, NamesAreAcceptedOrRefusedByTheFirstRuleTheyBreak) {
    const std::string one_letter = "Modification name may not be a standard 1-letter residue code.";
    const std::string three_letter =
        "Modification name may not be a standard 3-letter residue code.";
    const std::string hydroxy = "Modification name may not be the standard C-terminal code 'OH'.";
    const std::string period = "Modification names may not end with a period.";
    // One-letter cases test the table's choice of letters in both cases; the length-bound cases
    // ("Ab1", "Ala1", "OH2", "HO") show that the code rules match whole names only.
    const std::vector<NameCase> cases = {
        {"", "Modification name cannot be blank."},
        // Residue codes in any case.
        {"A", one_letter},
        {"a", one_letter},
        {"X", one_letter},
        {"U", one_letter},
        {"O", one_letter},
        {"B", ""},
        {"J", ""},
        {"Z", ""},
        {"1", ""},
        {"ala", three_letter},
        {"ALA", three_letter},
        {"xaa", three_letter},
        {"sEC", three_letter},
        {"Ab1", ""},
        {"Ala1", ""},
        {"OH", hydroxy},
        {"oh", hydroxy},
        {"Oh", hydroxy},
        {"oH", hydroxy},
        {"OH2", ""},
        {"HO", ""},
        // Characters: letters, digits and [](),.-+'_ only; checked before brackets.
        {"My mod", "Invalid character ' ' in modification name 'My mod'."},
        {" ", "Invalid character ' ' in modification name ' '."},
        {"Ac;", "Invalid character ';' in modification name 'Ac;'."},
        {"Ac{2}", "Invalid character '{' in modification name 'Ac{2}'."},
        {"Ac\t", "Invalid character '\\x09' in modification name 'Ac\t'."},
        // A character of several bytes is named as typed; a byte that is none, as a byte.
        {"M\xc3\xa9", "Invalid character '\xc3\xa9' in modification name 'M\xc3\xa9'."},
        {"M\xe9", "Invalid character '\\xE9' in modification name 'M\xe9'."},
        {"Ac)!", "Missing left parenthesis."},
        {"Ac(!", "Invalid character '!' in modification name 'Ac(!'."},
        {"Me.Ac", ""},
        {"N-Me", ""},
        {"Ac-K(Me)", ""},
        {"A+B_c", ""},
        {"5'-phospho", ""},
        // Brackets.
        {"Ac(2)", ""},
        {"[(x)]", ""},
        {"Ac(2", "Missing right parenthesis/bracket to match '('."},
        {"[x(2)", "Missing right parenthesis/bracket to match '['."},
        {"[(x", "Missing right parenthesis/bracket to match '('."},
        {"Ac2)", "Missing left parenthesis."},
        {"x]", "Missing left square bracket."},
        {"Ac[2)", "Mismatched parenthesis pair '[)'."},
        {"[(x])", "Mismatched parenthesis pair '(]'."},
        // The period rule comes last.
        {"Ac(.", "Missing right parenthesis/bracket to match '('."},
        {"Me.", period},
        {".", period},
        {"Me(.)", ""},
    };
    for (const NameCase& c : cases) {
        // Puts the name in every failure message of this iteration, so a failing row can be found
        // among the many cases.
        SCOPED_TRACE("'" + c.name + "'");
        if (c.message.empty()) {
            EXPECT_NO_THROW(check_modification_name(c.name));
            continue;
        }
        try {
            check_modification_name(c.name);
            // Reached only when no exception was thrown for a name that should have been refused.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& error) {
            // Compares the exact dynamic type, so a subclass of std::runtime_error, such as a
            // residue-table error escaping the lookups, would fail even with the right text.
            EXPECT_EQ(typeid(error), typeid(std::runtime_error));
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace quorvane

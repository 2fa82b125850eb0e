/*
 * Tests the shape of the method table, its lookups, and the error-text and value-text helpers the
 * server uses. The table tests check four things: cell functions take consecutive DISPIDs from
 * 0xC9 in vector order, names are unique and optional parameters trail, each worksheet argument
 * has help text of bounded size, and the Server rows match the handler names one to one. Lookups
 * are checked both by DISPID and by name in any letter case. The helper tests pin the exact text
 * each helper gives for a set of inputs.
 */
#include "clients/sheetserver/method_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "clients/sheetserver/error_text.h"
#include "clients/sheetserver/value_text.h"
#include "clients/sheetserver/vantrel_functions.h"

namespace quorvane::sheetserver {
namespace {

TEST(MethodTable, CellFunctionsHoldConsecutiveDispidsInInterfaceOrder) {
    const auto methods = cell_functions();
    // Forty entries starting at 0xC9 put the last DISPID at 0xC9 + 39 = 0xF0.
    ASSERT_EQ(methods.size(), 40u);
    for (std::size_t i = 0; i < methods.size(); ++i) {
        // Each DISPID must equal its index plus 0xC9, so the table leaves no gap and follows
        // vector order; the name is printed when one differs.
        EXPECT_EQ(methods[i].dispid, static_cast<std::int32_t>(0xC9 + i)) << methods[i].name;
    }
    EXPECT_STREQ(methods.front().name, "VANTREL_VERSION");
    EXPECT_STREQ(methods.back().name, "VANTREL_FORMULA_ELEMENT_COUNT");
}

TEST(MethodTable, NamesAreUniqueAndOptionalParametersComeLast) {
    std::set<std::string> names;
    for (const MethodSpec& method : method_table()) {
        // insert's second member is false when the name is already in the set, so a repeated name
        // fails here.
        EXPECT_TRUE(names.insert(method.name).second) << method.name;
        EXPECT_NE(method.help, nullptr);
        bool optional_seen = false;
        for (std::size_t i = 0; i < method.parameter_count(); ++i) {
            // A parameter counts as optional when it has a default value; once one is seen, every
            // later parameter must have one too.
            const bool optional = method.parameters[i].default_value != nullptr;
            EXPECT_FALSE(optional_seen && !optional) << method.name;
            optional_seen = optional_seen || optional;
        }
    }
}

// The Function Wizard shows these texts beside each argument box; an empty one leaves the user
// guessing what the argument is, and it cuts one longer than its two lines (of some 75
// characters) with an ellipsis.
TEST(MethodTable, EveryWorksheetArgumentIsExplained) {
    std::vector<const MethodSpec*> worksheet;
    for (const MethodSpec& method : cell_functions()) {
        worksheet.push_back(&method);
    }
    for (const MethodSpec& method : renderer_worksheet_methods()) {
        worksheet.push_back(&method);
    }
    // Forty cell functions are asserted above, so the renderer's worksheet methods must add
    // exactly one entry to reach 41.
    ASSERT_EQ(worksheet.size(), 41u);
    for (const MethodSpec* method : worksheet) {
        for (std::size_t i = 0; i < method->parameter_count(); ++i) {
            const ParameterSpec& parameter = method->parameters[i];
            ASSERT_NE(parameter.help, nullptr) << method->name << " " << parameter.name;
            // Sizes are in bytes of the std::string: more than 10 and at most 120.
            EXPECT_GT(std::string(parameter.help).size(), 10u) << method->name;
            EXPECT_LE(std::string(parameter.help).size(), 120u)
                << method->name << " " << parameter.name;
        }
    }
    // The renderer's method must not be reachable through find_method's name lookup.
    EXPECT_EQ(find_method("VANTREL_IMAGE"), nullptr) << "a renderer method, not this object's";
}

// The table drives the server: each row of the server's own work has exactly one handler,
// and no handler is left without a row.
TEST(MethodTable, EachServerRowHasItsHandler) {
    // Multisets rather than sets, so a name listed twice on either side shows as a mismatch
    // instead of merging away.
    std::multiset<std::string> rows;
    for (const MethodSpec& method : method_table()) {
        if (method.core_call == CoreCall::Server) {
            rows.insert(method.name);
        }
    }
    std::multiset<std::string> handlers;
    for (const std::string_view name : server_method_names()) {
        handlers.insert(std::string(name));
    }
    EXPECT_EQ(handlers, rows);
    EXPECT_EQ(rows.size(), 21u);
}

TEST(MethodTable, FindsMethodsByDispidAndByNameInAnyCase) {
    ASSERT_NE(find_method(0xE6), nullptr);
    EXPECT_STREQ(find_method(0xE6)->name, "VANTREL_MW_MONO");
    // A lower-case name must give the same entry, compared by pointer, as its DISPID.
    EXPECT_EQ(find_method("vantrel_mw_mono"), find_method(0xE6));
    // 0xC8 is one below the first cell function's DISPID.
    EXPECT_EQ(find_method(0xC8), nullptr);
    ASSERT_NE(find_method(0x307), nullptr);
    EXPECT_STREQ(find_method(0x307)->name, "SDGetMol");
    EXPECT_EQ(find_method(0x307)->output_count(), 2u);
    EXPECT_EQ(find_method(0x194), nullptr);
    // Name lookup matches whole names: a prefix of "VANTREL_MW_MONO" finds nothing.
    EXPECT_EQ(find_method("VANTREL_MW"), nullptr);
}

TEST(CleanErrorText, MakesOneLineWithoutLeadingClass) {
    const struct {
        const char* raw;
        const char* cleaned;
    } cases[] = {
        {"class quorvane::ProteinError: bad", "quorvane::ProteinError: bad"},
        {"class quorvane::ProteinError: line 1\r\nline 2", "quorvane::ProteinError: line 1 line 2"},
        {"no class here: a class name", "no class here: a class name"},
        {" class x", " class x"},
        {"Class x", "Class x"},
        {"a\n\nb\r", "a  b"},
        {"class ", ""},
        {"", ""},
    };
    // Only a leading lower-case "class " is cut; a CR LF pair becomes one space, each LF becomes a
    // space, and a final CR leaves nothing, as "a\n\nb\r" gives "a  b".
    for (const auto& c : cases) {
        EXPECT_EQ(clean_error_text(c.raw), c.cleaned) << c.raw;
    }
}

// What a user is shown: one line without any error class, from the library's text as it came
// or from a number cell's text, which lost its leading "class " but kept its class.
TEST(ShownErrorText, MakesOneLineWithoutAnyErrorClass) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"class quorvane::HvkReaderError: [near character 5] class "
         "quorvane::ModificationTranslatorError: The name 'Foo' cannot be mapped.",
         "[near character 5] The name 'Foo' cannot be mapped."},
        {"quorvane::HvkReaderError: [near character 5] class "
         "quorvane::ModificationTranslatorError: The name 'Foo' cannot be mapped.",
         "[near character 5] The name 'Foo' cannot be mapped."},
        {"quorvane::FingerprintError: Invalid fingerprint character 'g'.",
         "Invalid fingerprint character 'g'."},
        {"class quorvane::ProteinError: line 1\r\nline 2", "line 1 line 2"},
        {"classification failed: no class here", "classification failed: no class here"},
        {"Argument \"multiplier\" must be an integer.",
         "Argument \"multiplier\" must be an integer."},
        {"", ""},
    };
    // The class and its colon go both at the start and after a "class " inside the text, while a
    // word that merely begins with "class", or a colon after plain words, leaves the text as it
    // is.
    for (const auto& c : cases) {
        EXPECT_EQ(shown_error_text(c.text), c.shown) << c.text;
    }
}

TEST(ValueText, NumbersAndIntegersAsText) {
    EXPECT_EQ(value_text(1.5), "1.5");
    // All fourteen significant digits survive in the text.
    EXPECT_EQ(value_text(1234.5678901234), "1234.5678901234");
    EXPECT_EQ(value_text(std::int32_t{-7}), "-7");
    EXPECT_EQ(value_text(true), "true");
    // The whole int32 range is accepted, but one past INT32_MAX, a trailing space, a leading '+'
    // and empty text give nullopt.
    EXPECT_EQ(parse_int32("-2147483648"), INT32_MIN);
    EXPECT_EQ(parse_int32("2147483648"), std::nullopt);
    EXPECT_EQ(parse_int32("12 "), std::nullopt);
    EXPECT_EQ(parse_int32("+1"), std::nullopt);
    EXPECT_EQ(parse_int32(""), std::nullopt);
}

TEST(ValueText, CountsUtf16UnitsAsCellsDo) {
    // utf16_length counts UTF-16 code units: one for each character below U+10000 and two for one
    // above, so the last case gives 2 + 1 = 3.
    EXPECT_EQ(utf16_length("abc"), 3u);
    EXPECT_EQ(utf16_length("\xC3\xA9"), 1u);      // U+00E9
    EXPECT_EQ(utf16_length("\xE2\x82\xAC"), 1u);  // U+20AC
    EXPECT_EQ(utf16_length("\xF0\x9F\x98\x80"
                           "a"),
              3u);  // U+1F600 takes a surrogate pair
}

}  // namespace
}  // namespace quorvane::sheetserver

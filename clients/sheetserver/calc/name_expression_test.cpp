/*
 * Tests the name expression functions against a made-up cell H7. The h7 context answers three
 * cells and a few office functions. One table of expressions is evaluated at that cell, and each
 * must give the expected name or none. A second test expands a small map of named expressions,
 * including one that refers to itself.
 */
#include "clients/sheetserver/calc/name_expression.h"

#include <gtest/gtest.h>

namespace quorvane::sheetserver {
namespace {

// The cell H7 of a sheet whose A1 holds "pep", B2 holds 4 and C3 an error; TEXT and UPPER as
// the office works them out, no other function.
NameContext h7() {
    NameContext context;
    // Column and row count from 0, so ROW() gives 7 and COLUMN() gives 8, as the cases "h7" and
    // "h8_2" expect.
    context.column = 7;
    context.row = 6;
    context.cell = [](const CellReference& cell) -> std::optional<NameValue> {
        if (cell.column == 0 && cell.row == 0) {
            return NameValue(std::string("pep"));
        }
        if (cell.column == 1 && cell.row == 1) {
            return NameValue(4.0);
        }
        if (cell.column == 2 && cell.row == 2) {
            // None stands for an error value, so any expression that reads C3 gives no name.
            return std::nullopt;
        }
        // Every other cell reads as empty text, so joining it with & adds nothing.
        return NameValue(std::string());
    };
    context.function = [](const std::string& name,
                          const std::vector<NameValue>& arguments) -> std::optional<NameValue> {
        if (name == "UPPER" && arguments.size() == 1) {
            auto text = std::get<std::string>(arguments[0]);
            for (char& c : text) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            return NameValue(text);
        }
        if (name == "TEXT" && arguments.size() == 2) {
            char text[16];
            // The "%03.0f" format pads the number to three digits whatever the second argument
            // says, so ROW() 7 gives "007".
            std::snprintf(text, sizeof text, "%03.0f", std::get<double>(arguments[0]));
            return NameValue(std::string(text));
        }
        if (name == "CONCATENATE") {
            std::string text;
            for (const auto& argument : arguments) {
                text += std::get<std::string>(argument);
            }
            return NameValue(text);
        }
        // Any other name fails, so NOW() and the add-in's own function make the whole expression
        // give no name.
        return std::nullopt;
    };
    return context;
}

// Worked case: in A1&B2*2&"|MOL0", B2*2 is 8 and is joined to "pep", giving "pep8|MOL0". In "x11",
// each comparison that holds gives 1, and "pep" equals "PEP" because text is compared without
// case.
TEST(NameExpression, WorksOutANameAtItsCellAsCalcDoes) {
    const struct {
        const char* expression;
        std::optional<std::string> name;
    } cases[] = {
        {R"("h"&ROW())", "h7"},
        {R"("h"&ROW()&"|SEQ0")", "h7|SEQ0"},
        {R"("h" & COLUMN() & "_" & ROW($B$2))", "h8_2"},
        {R"("h"&(ROW()-1))", "h6"},
        {R"("h"&ROW()-1)", "h6"},  // & binds after -
        {R"(A1&B2*2&"|MOL0")", "pep8|MOL0"},
        {R"($Sheet1.$A$1&"x")", "pepx"},
        {R"("p"&TEXT(ROW();"000"))", "p007"},
        {R"(UPPER(A1)&ROW())", "PEP7"},
        {R"("a"&1/4&"b"&1/3)", "a0.25b0.333333333333333"},
        {R"("n"&1E+20)", "n1E+020"},
        {R"("n"&-B2%)", "n-0.04"},
        {R"("say ""hi""")", "say \"hi\""},
        {R"("x"&(B2>3)&(A1="PEP"))", "x11"},
        // Not read: an error, a range, an unknown or add-in function, an unknown name.
        {R"("h"&C3)", std::nullopt},
        {R"("h"&A1:A3)", std::nullopt},
        {R"("h"&NOW())", std::nullopt},
        {R"(ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_VERSION())", std::nullopt},
        {R"(PicName&"x")", std::nullopt},
        {R"("h"&)", std::nullopt},
        {R"("h"&ROW(A1;B2))", std::nullopt},
        {R"("h"&1/0)", std::nullopt},
    };
    // The context is built once and read by every case.
    const NameContext context = h7();
    for (const auto& c : cases) {
        EXPECT_EQ(evaluate_name(c.expression, context), c.name) << c.expression;
    }
}

TEST(NameExpression, PutsNamedExpressionsInTheirPlaces) {
    const std::map<std::string, std::string> names = {
        {"PICN", R"(ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_IMAGE("nmf|SEQ0";$Sheet1.$A$2))"},
        {"PREFIX", R"("p"&SUFFIX)"},
        {"SUFFIX", R"("s")"},
        {"LOOP", "LOOP&1"},
    };
    // Names are matched without case, so PicN finds PICN. Its content goes in parentheses, which
    // keeps the operator order of the surrounding formula.
    EXPECT_EQ(with_names_expanded("=PicN", names),
              R"(=(ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_IMAGE("nmf|SEQ0";$Sheet1.$A$2)))");
    // Quoted text, a sheet name such as $PicN before a '.', and a longer name such as PicN2 stay
    // as written. prefix expands to ("p"&SUFFIX), and SUFFIX is then expanded in its turn.
    EXPECT_EQ(with_names_expanded(R"(=F(prefix;"PicN";$PicN.A1;PicN2))", names),
              R"(=F(("p"&("s"));"PicN";$PicN.A1;PicN2))");
    // A name using itself stops being put in its place.
    EXPECT_NE(with_names_expanded("=LOOP", names).find("LOOP"), std::string::npos);
    // With no names, the formula comes back unchanged.
    EXPECT_EQ(with_names_expanded("=A1+1", {}), "=A1+1");
}

}  // namespace
}  // namespace quorvane::sheetserver

/*
 * Checks formula_call against a table of formulas, each with the call it should give, or with none
 * where the formula must be left to Calc. Expected calls are built with the helpers below and
 * compared whole through the defaulted equality operators. So every field that the reader does not
 * set must also match its default.
 */
#include "clients/sheetserver/calc/formula_call.h"

#include <gtest/gtest.h>

namespace quorvane::sheetserver {
namespace {

using Kind = FormulaArgument::Kind;

// Fields that belong to other kinds stay at their defaults (empty text, 0, the default reference),
// as the reader leaves them, because equality compares all of them.
FormulaArgument text(std::string value) {
    return {Kind::Text, std::move(value), 0, {}};
}
FormulaArgument number(double value) {
    return {Kind::Number, "", value, {}};
}
FormulaArgument cell(std::string sheet, int column, int row) {
    return {Kind::Reference, "", 0, {std::move(sheet), column, row}};
}

// An empty `call` means the formula must be rejected.
struct Case {
    const char* formula;
    std::optional<FormulaCall> call;
};

TEST(FormulaCall, ReadsOneAddInCallWithKnownArguments) {
    // Worked cases: $AB$12 is column 1*26+2-1 = 27 and row 11; -2.5E1 is -25; $XFD$1048576 under a
    // quoted sheet is the last cell, 16383 and 1048575; XFE1, A0 and A1048577 fall just outside
    // the grid.
    const Case cases[] = {
        {"=ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_VERSION()", {{"VANTREL_VERSION", {}}}},
        {"=ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_FORMULA(A1)",
         {{"VANTREL_FORMULA", {cell("", 0, 0)}}}},
        {"=org.quorvane.vantrel.VantrelFunctions.vantrel_formula($AB$12)",
         {{"VANTREL_FORMULA", {cell("", 27, 11)}}}},
        {"=ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_FORMULA_MULT(\"H2O\";$A$2;\"N\")",
         {{"VANTREL_FORMULA_MULT", {text("H2O"), cell("", 0, 1), text("N")}}}},
        {"=ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_FORMULA_MULT(\"a\"\"b;)\";-2.5E1)",
         {{"VANTREL_FORMULA_MULT", {text("a\"b;)"), number(-25)}}}},
        {"=ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_FORMULA(\"\")",
         {{"VANTREL_FORMULA", {text("")}}}},
        {"=ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_FORMULA(Sheet2.B3)",
         {{"VANTREL_FORMULA", {cell("Sheet2", 1, 2)}}}},
        {"=ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_FORMULA($'It''s. 2'.$XFD$1048576)",
         {{"VANTREL_FORMULA", {cell("It's. 2", 16383, 1048575)}}}},
        // What needs calculating, or is not one value, is left to Calc.
        {"=ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_FORMULA(A1)&\"x\"", std::nullopt},
        {"=ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_FORMULA(A1:A2)", std::nullopt},
        {"=ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_FORMULA(A1&B1)", std::nullopt},
        {"=ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_FORMULA(peptide)", std::nullopt},
        {"=ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_FORMULA(-A1)", std::nullopt},
        {"=ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_FORMULA_ADD(A1;;\"N\")", std::nullopt},
        {"=ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_FORMULA(LOWER(A1))", std::nullopt},
        {"=ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_FORMULA(\"H2O)", std::nullopt},
        {"=ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_FORMULA(A0)", std::nullopt},
        {"=ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_FORMULA(XFE1)", std::nullopt},
        {"=ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_FORMULA(A1048577)", std::nullopt},
        {"=ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_FORMULA(1.2.3)", std::nullopt},
        {"=ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_FORMULA(A1", std::nullopt},
        {"=ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_FORMULA(.A1)", std::nullopt},
        {"=LEN(A1)", std::nullopt},
        {"=ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.(A1)", std::nullopt},
        {"ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_FORMULA(A1)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case is checked on its own, and any failure prints its formula.
        EXPECT_EQ(formula_call(c.formula), c.call) << c.formula;
    }
}

}  // namespace
}  // namespace quorvane::sheetserver

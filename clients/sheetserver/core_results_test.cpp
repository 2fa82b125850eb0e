// The cell functions against the real core library of the test home: each must give what the
// binding gives for its function code on the same input.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "clients/shared/client_test_support.h"
#include "clients/shared/core_library.h"
#include "clients/sheetserver/core_calls.h"
#include "clients/sheetserver/vantrel_functions.h"

namespace quorvane::sheetserver {
namespace {

using namespace std::string_literals;
using client::CoreLibrary;
using client::test::ScopedVariable;

// Written with bracketed groups at both ends; it serves most of the single-protein cases.
const std::string kPeptide = "[Ac]-CYIQNCPLG-[NH2]";
// Two residues carry the same "(1)" mark; this input feeds the cases that read such marks, such as
// the HELM, molfile and normalisation functions.
const std::string kBridged = "H-C(1)YIQNC(1)PLG-[NH2]";
// FASTA text with a header line, the input of the format, name and format-conversion cases.
const std::string kFasta = ">sp|P01178|OXYT_HUMAN Oxytocin\nCYIQNCPLG\n";
// UniProt flat-file text, used for the identifier case.
const std::string kUniprot =
    "ID   OXYT_HUMAN  Unreviewed;  9 AA.\nSQ   SEQUENCE   9 AA;  1010 MW;\n     CYIQNCPLG\n//\n";

class CoreResults : public ::testing::Test {
  protected:
    // Members are initialised in declaration order, so the home variable is set before library_ is
    // built, and calls_ binds a library_ that already exists.
    ScopedVariable home_{"VANTREL_DESKTOP_5_HOME", VANTREL_CLIENT_TEST_HOME};
    CoreLibrary library_;
    BoundCoreCalls calls_{library_};

    // Each call builds a fresh VantrelFunctions over the same calls_, so any result limit held in
    // calls_ carries from one call to the next.
    Value invoke(const char* method, const std::vector<Value>& arguments) {
        const MethodSpec* spec = find_method(method);
        EXPECT_NE(spec, nullptr) << method;
        return VantrelFunctions(calls_).invoke(*spec, arguments);
    }
    // Returns the MethodFailure text, or "(no failure)" when the call succeeds, so that a
    // comparison fails with readable output instead of an exception.
    std::string failure_of(const char* method, const std::vector<Value>& arguments) {
        try {
            invoke(method, arguments);
        } catch (const MethodFailure& failure) {
            return failure.what();
        }
        return "(no failure)";
    }
};

// Each case compares invoke's result with a direct library call that uses the function code for
// that cell function. The expected values are lambdas, so each library call runs only when its
// case is checked.
TEST_F(CoreResults, EachCellFunctionEqualsItsFunctionCode) {
    CoreLibrary& c = library_;
    // Code 1020 gives the fingerprints. The first is the expected value of
    // VANTREL_SEQUENCE_FINGERPRINT, and both are the inputs of VANTREL_TANIMOTO_SCORE.
    const std::string fingerprint = c.CoreUnaryProteinFunc(kPeptide, 1020, "");
    const std::string other_fingerprint = c.CoreUnaryProteinFunc("H-CYIQNCPLGG-OH", 1020, "");
    const std::string longer = "H-CYIQNCPLGK-[NH2]";
    // Computed once because it is both the expected value of the two-argument VANTREL_KIVREL_DIFF
    // case and the input of VANTREL_KIVREL_APPLIED.
    const std::string kivrel = c.CoreBinaryProteinFunc(longer, kPeptide, 3000, "");
    // The expected calls show the defaults the methods must supply when arguments are left off:
    // "20" for the render-info size, "N" as the third argument of the formula addition and
    // multiplication, and an integer second argument passed on as text (-3 becomes "-3").
    // VANTREL_KIVREL_DISTANCE must give the integer that std::stoi reads from the library's text.
    const struct {
        const char* method;
        std::vector<Value> arguments;
        std::function<Value()> expected;
    } cases[] = {
        {"VANTREL_VERSION", {}, [&] { return c.CoreVersionString(); }},
        {"VANTREL_FORMAT", {kFasta}, [&] { return c.CoreUnaryProteinFunc(kFasta, 1000, ""); }},
        {"VANTREL_ID", {kUniprot}, [&] { return c.CoreUnaryProteinFunc(kUniprot, 1001, ""); }},
        {"VANTREL_NAME", {kFasta}, [&] { return c.CoreUnaryProteinFunc(kFasta, 1002, ""); }},
        {"VANTREL_FULL_SEQUENCE",
         {kPeptide},
         [&] { return c.CoreUnaryProteinFunc(kPeptide, 1003, ""); }},
        {"VANTREL_MODIFICATIONS",
         {kPeptide},
         [&] { return c.CoreUnaryProteinFunc(kPeptide, 1004, ""); }},
        {"VANTREL_INLINE_MODS",
         {kPeptide},
         [&] { return c.CoreUnaryProteinFunc(kPeptide, 1005, ""); }},
        {"VANTREL_SEQUENCE",
         {kBridged},
         [&] { return c.CoreUnaryProteinFunc(kBridged, 1006, ""); }},
        {"VANTREL_FORMULA", {kPeptide}, [&] { return c.CoreUnaryProteinFunc(kPeptide, 1007, ""); }},
        {"VANTREL_AS_HVK",
         {kFasta, "residue-format=3-letter"s},
         [&] { return c.CoreUnaryProteinFunc(kFasta, 1008, "residue-format=3-letter"); }},
        {"VANTREL_AS_FASTA",
         {kPeptide},
         [&] { return c.CoreUnaryProteinFunc(kPeptide, 1009, ""); }},
        {"VANTREL_AS_UNIPROT",
         {kPeptide},
         [&] { return c.CoreUnaryProteinFunc(kPeptide, 1010, ""); }},
        {"VANTREL_AS_GPMAW",
         {kPeptide},
         [&] { return c.CoreUnaryProteinFunc(kPeptide, 1011, ""); }},
        {"VANTREL_AS_HELM", {kBridged}, [&] { return c.CoreUnaryProteinFunc(kBridged, 1012, ""); }},
        {"VANTREL_AS_MOLFILE",
         {kBridged},
         [&] { return c.CoreUnaryProteinFunc(kBridged, 1013, ""); }},
        {"VANTREL_SEQ_RENDER_INFO",
         {kPeptide},
         [&] { return c.CoreUnaryProteinFunc(kPeptide, 1014, "20"); }},
        {"VANTREL_SEQ_RENDER_INFO",
         {kPeptide, std::int32_t{4}},
         [&] { return c.CoreUnaryProteinFunc(kPeptide, 1014, "4"); }},
        {"VANTREL_MOL_RENDER_INFO",
         {kPeptide, "C"s},
         [&] { return c.CoreUnaryProteinFunc(kPeptide, 1015, "C"); }},
        {"VANTREL_NORM_SEQUENCE",
         {kBridged},
         [&] { return c.CoreUnaryProteinFunc(kBridged, 1016, ""); }},
        {"VANTREL_NORM_SEQUENCE_CHKSUM",
         {kBridged},
         [&] { return c.CoreUnaryProteinFunc(kBridged, 1017, ""); }},
        {"VANTREL_NORM_PROTEIN",
         {kBridged},
         [&] { return c.CoreUnaryProteinFunc(kBridged, 1018, ""); }},
        {"VANTREL_NORM_PROTEIN_CHKSUM",
         {kBridged},
         [&] { return c.CoreUnaryProteinFunc(kBridged, 1019, ""); }},
        {"VANTREL_PROTEIN_KEY",
         {kPeptide},
         [&] { return c.CoreUnaryProteinFunc(kPeptide, 1023, ""); }},
        {"VANTREL_PROTEIN_KEY_CHKSUM",
         {kPeptide},
         [&] { return c.CoreUnaryProteinFunc(kPeptide, 1024, ""); }},
        {"VANTREL_SEQUENCE_FINGERPRINT", {kPeptide}, [&] { return fingerprint; }},
        {"VANTREL_INCHI_STRING",
         {kPeptide},
         [&] { return c.CoreUnaryProteinFunc(kPeptide, 1021, ""); }},
        {"VANTREL_INCHI_KEY",
         {kPeptide},
         [&] { return c.CoreUnaryProteinFunc(kPeptide, 1022, ""); }},
        {"VANTREL_LIST", {kBridged}, [&] { return c.CoreUnaryProteinFunc(kBridged, 1025, ""); }},
        {"VANTREL_FULL_SEQUENCE_MW", {kPeptide}, [&] { return c.CoreProteinMw(kPeptide, 2000); }},
        {"VANTREL_MW_AVG", {kPeptide}, [&] { return c.CoreProteinMw(kPeptide, 2001); }},
        {"VANTREL_MW_MONO", {kPeptide}, [&] { return c.CoreProteinMw(kPeptide, 2002); }},
        {"VANTREL_KIVREL_DIFF", {longer, kPeptide}, [&] { return kivrel; }},
        {"VANTREL_KIVREL_DIFF",
         {longer, kPeptide, "L"s},
         [&] { return c.CoreBinaryProteinFunc(longer, kPeptide, 3000, "L"); }},
        {"VANTREL_KIVREL_APPLIED",
         {kivrel, kPeptide},
         [&] { return c.CoreBinaryProteinFunc(kivrel, kPeptide, 3001, ""); }},
        {"VANTREL_KIVREL_DISTANCE",
         {longer, kPeptide},
         [&] { return std::stoi(c.CoreBinaryProteinFunc(longer, kPeptide, 3002, "")); }},
        {"VANTREL_TANIMOTO_SCORE",
         {fingerprint, other_fingerprint},
         [&] { return c.CoreFingerprintDistance(fingerprint, other_fingerprint); }},
        {"VANTREL_FORMULA_MASS_AVG",
         {"C2 H6 O1"s},
         [&] { return c.CoreUnaryFormulaFunc("C2 H6 O1", 4000); }},
        {"VANTREL_FORMULA_MASS_MONO",
         {"C2 H6 O1"s},
         [&] { return c.CoreUnaryFormulaFunc("C2 H6 O1", 4001); }},
        {"VANTREL_FORMULA_ADD",
         {"C2 H6 O1"s, "H2 O1"s},
         [&] { return c.CoreBinaryFormulaFunc2("C2 H6 O1", "H2 O1", 5000, "N"); }},
        {"VANTREL_FORMULA_SUB",
         {"C2 H6 O1"s, "H2 O1"s, "G"s},
         [&] { return c.CoreBinaryFormulaFunc2("C2 H6 O1", "H2 O1", 5001, "G"); }},
        {"VANTREL_FORMULA_MULT",
         {"C2 H6 O1"s, std::int32_t{-3}},
         [&] { return c.CoreBinaryFormulaFunc2("C2 H6 O1", "-3", 5002, "N"); }},
        {"VANTREL_FORMULA_ELEMENT_COUNT",
         {"C2 H6 O1"s, "H"s},
         [&] { return c.CoreFormulaElementCount("C2 H6 O1", "H"); }},
    };
    // Methods with two cases, such as VANTREL_SEQ_RENDER_INFO and VANTREL_KIVREL_DIFF, count once
    // in this set. Its size against cell_functions() therefore checks that every cell function has
    // at least one case.
    std::set<std::string> covered;
    for (const auto& c : cases) {
        covered.insert(c.method);
        const Value expected = c.expected();
        // Value equality also compares which alternative is held, so a method that returns a
        // double where the library gives an integer string fails here.
        EXPECT_EQ(invoke(c.method, c.arguments), expected) << c.method;
        // A protein without inline definitions lists none; every other case must give
        // something, or the comparison proves nothing.
        if (c.method != "VANTREL_INLINE_MODS"s) {
            // Without this check, a method and a library call that both give empty text would pass
            // vacuously.
            EXPECT_NE(expected, Value{""s}) << c.method << " gives nothing to compare";
        }
    }
    EXPECT_EQ(covered.size(), cell_functions().size());
}

// Independent figures: water's masses from the element masses the core states it uses, and
// the count of a formula written by hand.
TEST_F(CoreResults, FormulaFunctionsGiveKnownFigures) {
    // The monoisotopic mass is held to 1e-5 and the average mass only to 1e-3.
    EXPECT_NEAR(std::get<double>(invoke("VANTREL_FORMULA_MASS_MONO", {"H2 O1"s})), 18.010565, 1e-5);
    EXPECT_NEAR(std::get<double>(invoke("VANTREL_FORMULA_MASS_AVG", {"H2 O1"s})), 18.015, 1e-3);
    // The count comes back as an int32 Value: six oxygens in "C6 H12 O6".
    EXPECT_EQ(invoke("VANTREL_FORMULA_ELEMENT_COUNT", {"C6 H12 O6"s, "O"s}),
              Value{std::int32_t{6}});
}

// The same bad input goes to a text method and to a number method to compare the two error forms.
TEST_F(CoreResults, CoreErrorsReachTextCellsRawAndNumberCellsCleaned) {
    const std::string raw = failure_of("VANTREL_FORMULA", {"H-AZ(-OH"s});
    EXPECT_TRUE(raw.starts_with("class quorvane::")) << raw;
    const std::string cleaned = failure_of("VANTREL_MW_MONO", {"H-AZ(-OH"s});
    EXPECT_TRUE(cleaned.starts_with("quorvane::")) << cleaned;
    // Dropping the six characters of "class ", removing CR and turning LF into a blank reproduces
    // by hand the cleaning that number cells get.
    std::string flattened = raw.substr(6);
    std::erase(flattened, '\r');
    std::ranges::replace(flattened, '\n', ' ');
    EXPECT_EQ(cleaned, flattened);
}

// A database file cut short to nothing is named as damaged in the cells, text and number cells
// alike, rather than told by SQLite's words alone.
TEST_F(CoreResults, AnEmptyDatabaseFileIsNamedAsDamagedInTheCells) {
    client::test::TempFolder folder;
    const std::string empty = folder.path() + "/empty.database";
    // The temporary stream creates the file and closes it at once, leaving it zero bytes long.
    std::ofstream{empty};
    // The working database name is saved so the library can be pointed back to it after the two
    // checks. A failed EXPECT does not return early, so the restore always runs.
    const std::string sound = library_.GetCoreDbFilename();
    library_.CoreSetDbFilename(empty);
    const std::string named = "The modification database \"" + empty +
                              "\" cannot be read: it is damaged, or it is no database of this "
                              "program. SQLite's reason: database disk image is malformed (the "
                              "file is empty)";
    // The text cell keeps the "class " prefix before the exception class, while the number cell's
    // text has lost it.
    EXPECT_EQ(failure_of("VANTREL_FORMULA", {"H-A[Foo]G-OH"s}),
              "class sqlite3x::database_error: " + named);
    EXPECT_EQ(failure_of("VANTREL_MW_MONO", {"H-A[Foo]G-OH"s}),
              "sqlite3x::database_error: " + named);
    library_.CoreSetDbFilename(sound);
}

// The escaped byte makes the argument invalid UTF-8, and the failure text must say so.
TEST_F(CoreResults, TextThatIsNotUtf8NeverReachesTheCore) {
    EXPECT_EQ(
        failure_of("VANTREL_FORMULA", {"H-\xE9-OH"s}).find("not valid UTF-8") != std::string::npos,
        true);
}

}  // namespace
}  // namespace quorvane::sheetserver

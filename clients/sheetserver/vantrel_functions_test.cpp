/*
 * Tests for VantrelFunctions, which finds a cell function's MethodSpec by name, checks and
 * converts the spreadsheet Values it is given, makes one CoreCalls call with the function's code
 * and the defaults of omitted options, and shapes the result or failure for a cell. RecordingCore
 * stands in for the core: it writes each call into one text and answers with the results a test
 * sets, or throws the failure text it was given. run ties the two together and returns the
 * recorded calls, the value and any MethodFailure text. The cases cover codes and defaults,
 * argument refusals, error text by result kind, the 32000-character cell limit counted in UTF-16
 * units, and the core's result limit.
 */
#include "clients/sheetserver/vantrel_functions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clients/shared/client_error.h"

namespace quorvane::sheetserver {
namespace {

using namespace std::string_literals;

// Records each core call as text and answers with what the test set.
class RecordingCore : public CoreCalls {
  public:
    // Calls are appended with no separator, so one invocation that reaches the core once reads as
    // a single entry such as "mw(P,2002)", and an empty text means the core was never reached.
    std::string calls;
    std::string text_result = "text";
    double number_result = 1.5;
    int count_result = 3;
    // answer records the call before it throws, so a failing case still shows which core call was
    // attempted.
    std::string failure;  // thrown as the core library's error text when not empty

    std::string version_string() override { return answer("version()"); }
    std::string unary_protein_func(const std::string& input, int code,
                                   const std::string& options) override {
        return answer("unary(" + input + "," + std::to_string(code) + "," + options + ")");
    }
    // The number-valued calls go through answer only to record the call and to throw; their result
    // comes from number_result or count_result, never from text_result.
    double protein_mw(const std::string& input, int code) override {
        answer("mw(" + input + "," + std::to_string(code) + ")");
        return number_result;
    }
    std::string binary_protein_func(const std::string& input, const std::string& reference,
                                    int code, const std::string& parameter) override {
        return answer("binary(" + input + "," + reference + "," + std::to_string(code) + "," +
                      parameter + ")");
    }
    double fingerprint_distance(const std::string& a, const std::string& b) override {
        answer("tanimoto(" + a + "," + b + ")");
        return number_result;
    }
    double unary_formula_func(const std::string& formula, int code) override {
        answer("formula(" + formula + "," + std::to_string(code) + ")");
        return number_result;
    }
    std::string binary_formula_func2(const std::string& formula, const std::string& operand,
                                     int code, const std::string& options) override {
        return answer("formula2(" + formula + "," + operand + "," + std::to_string(code) + "," +
                      options + ")");
    }
    int formula_element_count(const std::string& formula, const std::string& element) override {
        answer("count(" + formula + "," + element + ")");
        return count_result;
    }

  private:
    std::string answer(const std::string& call) {
        calls += call;
        if (!failure.empty()) {
            throw client::ClientError(failure);
        }
        return text_result;
    }
};

struct Outcome {
    std::string calls;
    Value value;
    std::string failure;
};

// Only MethodFailure is caught here, so the tests that expect the core's own error text show that
// invoke turns a thrown ClientError into a MethodFailure.
Outcome run(RecordingCore& core, const char* method, std::vector<Value> arguments) {
    const MethodSpec* spec = find_method(method);
    EXPECT_NE(spec, nullptr) << method;
    Outcome outcome;
    // Clearing first lets one RecordingCore serve every case in a loop, with each Outcome showing
    // only its own invocation.
    core.calls.clear();
    try {
        outcome.value = VantrelFunctions(core).invoke(*spec, arguments);
    } catch (const MethodFailure& failure) {
        outcome.failure = failure.what();
    }
    outcome.calls = core.calls;
    return outcome;
}

// Every method called with its required arguments only: the core call, its code and the
// defaults of the omitted arguments.
TEST(VantrelFunctions, EveryMethodPassesItsCodeAndDefaults) {
    const struct {
        const char* method;
        std::vector<Value> arguments;
        const char* call;
    } cases[] = {
        {"VANTREL_VERSION", {}, "version()"},
        {"VANTREL_FORMAT", {"P"s}, "unary(P,1000,)"},
        {"VANTREL_ID", {"P"s}, "unary(P,1001,)"},
        {"VANTREL_NAME", {"P"s}, "unary(P,1002,)"},
        {"VANTREL_FULL_SEQUENCE", {"P"s}, "unary(P,1003,)"},
        {"VANTREL_MODIFICATIONS", {"P"s}, "unary(P,1004,)"},
        {"VANTREL_INLINE_MODS", {"P"s}, "unary(P,1005,)"},
        {"VANTREL_SEQUENCE", {"P"s}, "unary(P,1006,)"},
        {"VANTREL_FORMULA", {"P"s}, "unary(P,1007,)"},
        {"VANTREL_AS_HVK", {"P"s}, "unary(P,1008,)"},
        {"VANTREL_AS_FASTA", {"P"s}, "unary(P,1009,)"},
        {"VANTREL_AS_UNIPROT", {"P"s}, "unary(P,1010,)"},
        {"VANTREL_AS_GPMAW", {"P"s}, "unary(P,1011,)"},
        {"VANTREL_AS_HELM", {"P"s}, "unary(P,1012,)"},
        {"VANTREL_AS_MOLFILE", {"P"s}, "unary(P,1013,)"},
        {"VANTREL_SEQ_RENDER_INFO", {"P"s}, "unary(P,1014,20)"},
        {"VANTREL_MOL_RENDER_INFO", {"P"s}, "unary(P,1015,)"},
        {"VANTREL_NORM_SEQUENCE", {"P"s}, "unary(P,1016,)"},
        {"VANTREL_NORM_SEQUENCE_CHKSUM", {"P"s}, "unary(P,1017,)"},
        {"VANTREL_NORM_PROTEIN", {"P"s}, "unary(P,1018,)"},
        {"VANTREL_NORM_PROTEIN_CHKSUM", {"P"s}, "unary(P,1019,)"},
        {"VANTREL_PROTEIN_KEY", {"P"s}, "unary(P,1023,)"},
        {"VANTREL_PROTEIN_KEY_CHKSUM", {"P"s}, "unary(P,1024,)"},
        {"VANTREL_SEQUENCE_FINGERPRINT", {"P"s}, "unary(P,1020,)"},
        {"VANTREL_INCHI_STRING", {"P"s}, "unary(P,1021,)"},
        {"VANTREL_INCHI_KEY", {"P"s}, "unary(P,1022,)"},
        {"VANTREL_LIST", {"P"s}, "unary(P,1025,)"},
        {"VANTREL_FULL_SEQUENCE_MW", {"P"s}, "mw(P,2000)"},
        {"VANTREL_MW_AVG", {"P"s}, "mw(P,2001)"},
        {"VANTREL_MW_MONO", {"P"s}, "mw(P,2002)"},
        {"VANTREL_KIVREL_DIFF", {"P"s, "R"s}, "binary(P,R,3000,)"},
        {"VANTREL_KIVREL_APPLIED", {"K"s, "R"s}, "binary(K,R,3001,)"},
        {"VANTREL_KIVREL_DISTANCE", {"P"s, "R"s}, "binary(P,R,3002,)"},
        {"VANTREL_TANIMOTO_SCORE", {"01"s, "11"s}, "tanimoto(01,11)"},
        {"VANTREL_FORMULA_MASS_AVG", {"C1"s}, "formula(C1,4000)"},
        {"VANTREL_FORMULA_MASS_MONO", {"C1"s}, "formula(C1,4001)"},
        {"VANTREL_FORMULA_ADD", {"C1"s, "H2"s}, "formula2(C1,H2,5000,N)"},
        {"VANTREL_FORMULA_SUB", {"C1"s, "H2"s}, "formula2(C1,H2,5001,N)"},
        {"VANTREL_FORMULA_MULT", {"C1"s, std::int32_t{3}}, "formula2(C1,3,5002,N)"},
        {"VANTREL_FORMULA_ELEMENT_COUNT", {"C1"s, "C"s}, "count(C1,C)"},
    };
    // The table has 40 rows, so adding or removing a cell function without a matching row fails
    // here before any call is made.
    ASSERT_EQ(std::size(cases), cell_functions().size());
    RecordingCore core;
    // VANTREL_KIVREL_DISTANCE reads its text result as an integer, and the default "text" would
    // make that case fail.
    core.text_result = "7";  // also an integer text, for the distance
    for (const auto& c : cases) {
        const Outcome outcome = run(core, c.method, c.arguments);
        EXPECT_EQ(outcome.calls, c.call) << c.method;
        EXPECT_EQ(outcome.failure, "") << c.method;
    }
}

TEST(VantrelFunctions, OptionsGivenAsNoneOrAsNumbersAreConverted) {
    RecordingCore core;
    const struct {
        const char* method;
        std::vector<Value> arguments;
        const char* call;
    } cases[] = {
        {"VANTREL_SEQ_RENDER_INFO", {"P"s, Value{}}, "unary(P,1014,20)"},
        {"VANTREL_SEQ_RENDER_INFO", {"P"s, 30.0}, "unary(P,1014,30)"},
        {"VANTREL_SEQ_RENDER_INFO", {"P"s, "-5"s}, "unary(P,1014,-5)"},
        {"VANTREL_FORMULA_MULT", {"C1"s, std::int32_t{-2}, "G"s}, "formula2(C1,-2,5002,G)"},
        {"VANTREL_FORMULA_ADD", {"C1"s, "H2"s, ""s}, "formula2(C1,H2,5000,)"},
        {"VANTREL_AS_HVK",
         {"P"s, "residue-format=3-letter"s},
         "unary(P,1008,residue-format=3-letter)"},
        {"VANTREL_FORMAT", {2.5}, "unary(2.5,1000,)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(core, c.method, c.arguments).calls, c.call) << c.method;
    }
}

// Each row expects an empty call record, which shows that the argument checks happen before the
// core is called. The value 3e9 is a whole number but lies beyond the 32-bit range, so it is
// refused like 2.5. A boolean is not accepted where text is expected.
TEST(VantrelFunctions, RefusesBadArgumentsBeforeTheCore) {
    RecordingCore core;
    const struct {
        const char* method;
        std::vector<Value> arguments;
        const char* failure;
    } cases[] = {
        {"VANTREL_MW_MONO",
         {},
         "Argument \"protein_text_or_molfile\" of VANTREL_MW_MONO is missing."},
        {"VANTREL_FORMULA_MULT",
         {"C1"s, Value{}},
         "Argument \"multiplier\" of VANTREL_FORMULA_MULT is missing."},
        {"VANTREL_FORMULA_MULT",
         {"C1"s, 2.5},
         "Argument \"multiplier\" of VANTREL_FORMULA_MULT must be an integer: \"2.5\"."},
        {"VANTREL_FORMULA_MULT",
         {"C1"s, 3e9},
         "Argument \"multiplier\" of VANTREL_FORMULA_MULT must be an integer: \"3e+09\"."},
        {"VANTREL_FORMULA_MULT",
         {"C1"s, "x"s},
         "Argument \"multiplier\" of VANTREL_FORMULA_MULT must be an integer: \"x\"."},
        {"VANTREL_FORMAT",
         {true},
         "Argument \"protein_text_or_molfile\" of VANTREL_FORMAT must be a text."},
        {"VANTREL_VERSION", {"x"s}, "VANTREL_VERSION takes at most 0 arguments, 1 were given."},
    };
    for (const auto& c : cases) {
        const Outcome outcome = run(core, c.method, c.arguments);
        EXPECT_EQ(outcome.failure, c.failure);
        EXPECT_EQ(outcome.calls, "") << c.method;
    }
}

// A text-valued cell keeps the core's text as it is; a number-valued one gets one line
// without the leading "class ".
TEST(VantrelFunctions, ErrorTextsKeepOrLoseTheirFormByResultKind) {
    RecordingCore core;
    // The text has a leading "class " and a CR LF line break, so both ways of reshaping it can be
    // seen.
    core.failure = "class quorvane::ProteinError: Unknown residue\r\nnear character 3";
    const struct {
        const char* method;
        std::vector<Value> arguments;
        const char* failure;
    } cases[] = {
        {"VANTREL_FORMULA",
         {"P"s},
         "class quorvane::ProteinError: Unknown residue\r\nnear character 3"},
        {"VANTREL_VERSION",
         {},
         "class quorvane::ProteinError: Unknown residue\r\nnear character 3"},
        {"VANTREL_FORMULA_ADD",
         {"C1"s, "H2"s},
         "class quorvane::ProteinError: Unknown residue\r\nnear character 3"},
        {"VANTREL_MW_MONO", {"P"s}, "quorvane::ProteinError: Unknown residue near character 3"},
        {"VANTREL_KIVREL_DISTANCE",
         {"P"s, "R"s},
         "quorvane::ProteinError: Unknown residue near character 3"},
        {"VANTREL_TANIMOTO_SCORE",
         {"1"s, "1"s},
         "quorvane::ProteinError: Unknown residue near character 3"},
        {"VANTREL_FORMULA_ELEMENT_COUNT",
         {"C1"s, "C"s},
         "quorvane::ProteinError: Unknown residue near character 3"},
    };
    // Text-valued functions (FORMULA, VERSION, FORMULA_ADD) pass the core's text through
    // unchanged. Number- and integer-valued ones drop "class " and join the two lines with one
    // space. KIVREL_DISTANCE counts as one of these: its core call returns text, but its result is
    // an integer.
    for (const auto& c : cases) {
        EXPECT_EQ(run(core, c.method, c.arguments).failure, c.failure) << c.method;
    }
}

TEST(VantrelFunctions, KivrelDistanceReadsAnIntegerText) {
    RecordingCore core;
    core.text_result = "-2";
    // "-2" becomes the integer -2, but "2.0" is refused even though its value is whole, so the
    // text must be an integer as written.
    EXPECT_EQ(run(core, "VANTREL_KIVREL_DISTANCE", {"P"s, "R"s}).value, Value{std::int32_t{-2}});
    core.text_result = "2.0";
    EXPECT_EQ(run(core, "VANTREL_KIVREL_DISTANCE", {"P"s, "R"s}).failure,
              "\"2.0\" is not a valid integer value.");
}

// The cell limit counts characters as the spreadsheet does (UTF-16 units), not bytes. A
// molfile too large for its cell says so in the cell, whether the core library or the server
// finds it too large.
TEST(VantrelFunctions, MolfileLongerThanACellHoldsSaysSoInTheCell) {
    // Rows 3 and 4 are both 32001 bytes long. The two-byte é is one UTF-16 unit, giving 32000
    // units, which fits. The four-byte emoji is a surrogate pair, giving 32001 units, which does
    // not fit. The last row shows the core's ResultTooLargeError becoming the same message in the
    // cell instead of a failure.
    RecordingCore core;
    const std::string too_large = "ERROR: Molfile string too large for LibreOffice Calc.";
    const struct {
        std::string molfile;
        std::string core_failure;
        bool fits;
    } cases[] = {
        {std::string(32000, 'M'), "", true},
        {std::string(32001, 'M'), "", false},
        {std::string(31999, 'M') + "\xC3\xA9", "", true},           // 32001 bytes, 32000 characters
        {std::string(31999, 'M') + "\xF0\x9F\x98\x80", "", false},  // a surrogate pair: 32001 units
        {"", "class quorvane::ResultTooLargeError: The result would be at least 40000", false},
    };
    for (const auto& c : cases) {
        core.text_result = c.molfile;
        core.failure = c.core_failure;
        const Outcome outcome = run(core, "VANTREL_AS_MOLFILE", {"P"s});
        // No row fails: an oversize molfile, whether the server measures it or the core refuses
        // it, becomes the text too_large as the cell's value.
        EXPECT_EQ(outcome.failure, "") << c.molfile.size();
        EXPECT_EQ(outcome.value, Value{c.fits ? c.molfile : too_large}) << c.molfile.size();
    }
    // Any other failure stays a failure.
    core.failure = "class quorvane::ProteinError: Unknown residue";
    EXPECT_EQ(run(core, "VANTREL_AS_MOLFILE", {"P"s}).failure, core.failure);
}

// No text result larger than a cell reaches one, whichever cell function made it.
TEST(VantrelFunctions, EveryTextLongerThanACellHoldsIsAnError) {
    RecordingCore core;
    int text_functions = 0;
    for (const MethodSpec& method : cell_functions()) {
        // Functions with an oversize_result, such as AS_MOLFILE, put a text in the cell instead of
        // failing, so they are tested above and skipped here.
        if (method.result != ValueKind::Text || method.oversize_result != nullptr) {
            continue;
        }
        ++text_functions;
        std::vector<Value> arguments;
        for (std::size_t i = 0; i < method.parameter_count(); ++i) {
            // Integer parameters get 2 so that the argument checks pass, and every other
            // parameter, optional ones included, gets "P", so every case reaches the core.
            const bool integer = method.parameters[i].kind == ValueKind::Integer;
            arguments.push_back(integer ? Value{std::int32_t{2}} : Value{"P"s});
        }
        // 32000 'M' characters is exactly the limit and must pass; one more character must fail,
        // and the message reports the count.
        core.text_result = std::string(32000, 'M');
        EXPECT_EQ(run(core, method.name, arguments).failure, "") << method.name;
        core.text_result = std::string(32001, 'M');
        EXPECT_EQ(run(core, method.name, arguments).failure,
                  "The result of " + std::string(method.name) +
                      " is too large for a spreadsheet cell (32001 characters, at most 32000).");
    }
    // This guards against the loop silently testing nothing, for example if the filter matched no
    // functions.
    EXPECT_GE(text_functions, 30);
}

// The core refuses what cannot fit the cell before it builds it; the server's own callers (a
// molfile written to a file) get no limit, so it is lifted after each cell, failed or not.
TEST(VantrelFunctions, CellCallsLimitTheCoreForTheirOwnDuration) {
    struct LimitRecordingCore : RecordingCore {
        std::vector<std::size_t> limits;
        // Only this subclass records limits. The plain RecordingCore does not override
        // limit_results, so the other tests do not see limit calls.
        void limit_results(std::size_t length) override { limits.push_back(length); }
    };
    LimitRecordingCore core;
    // A text-valued cell call sets the limit to 32000 before the core call and resets it to 0
    // afterwards, lifting the limit for the server's own callers.
    const std::vector<std::size_t> one_cell = {32000, 0};
    EXPECT_EQ(run(core, "VANTREL_AS_MOLFILE", {"P"s}).failure, "");
    EXPECT_EQ(core.limits, one_cell);
    core.limits.clear();
    // A failing core call still ends with the reset to 0, so a failed cell leaves no limit behind.
    core.failure = "class quorvane::ResultTooLargeError: too long";
    EXPECT_EQ(run(core, "VANTREL_SEQUENCE", {"P"s}).failure, core.failure);
    EXPECT_EQ(core.limits, one_cell);
    core.limits.clear();
    core.failure.clear();
    // MW_AVG has a number result, so no limit is set at all.
    run(core, "VANTREL_MW_AVG", {"P"s});
    EXPECT_TRUE(core.limits.empty());
}

TEST(VantrelFunctions, ResultThatIsNotUtf8IsAnError) {
    RecordingCore core;
    // The byte 0xFF never occurs in valid UTF-8, so this result is refused before it reaches a
    // cell.
    core.text_result = "abc\xFF";
    EXPECT_EQ(run(core, "VANTREL_NAME", {"P"s}).failure,
              "The result of VANTREL_NAME is not valid UTF-8 text.");
}

}  // namespace
}  // namespace quorvane::sheetserver

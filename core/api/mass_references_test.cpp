// The formula and mass functions answer exactly as a known-good build did
// (testdata/mass_references.tsv, made by tools/make_mass_references.py): every record of the
// shipped modification database in a peptide, plain peptides up to 3,000 residues, bridges,
// lactams, cycles, several chains, FASTA texts, and formulas with isotopes, charges and residue
// atoms, alone and combined. Masses to 17 significant digits, so that a change in how counts
// are summed or weighed that moves a mass by its last bit fails here.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/api/library_test_support.h"
#include "core/api/vantrel_desktop.h"
#include "testlib/fixture_table.h"

namespace quorvane {
namespace {

const std::string kReferences = "testdata/mass_references.tsv";

using MassReferencesTest = test::LibraryFixture;

std::string unescaped(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            plain += text[i];
            continue;
        }
        const char escape = text[++i];
        plain += escape == 't' ? '\t' : escape == 'n' ? '\n' : escape == 'r' ? '\r' : escape;
    }
    return plain;
}

std::string error_text() {
    return std::string("error: ") + VntlDsk_latest_error_message();
}

// The value after the call, or the error; taken by reference because argument order is open.
std::string number(int status, const double& value) {
    if (status != 0) {
        return error_text();
    }
    std::ostringstream text;
    text.precision(17);
    text << value;
    return text.str();
}

std::string answer(int code, const std::string& input, const std::string& operand,
                   const std::string& options) {
    double value = 0;
    if (code == VNTLDSK_SUM_FORMULA) {
        return test::LibraryFixture::protein_function(input, code);
    }
    if (code < VNTLDSK_FORMULA_AVERAGE_MASS) {
        return number(VntlDsk_protein_mw(input.c_str(), code, &value), value);
    }
    if (code < VNTLDSK_FORMULA_ADD) {
        return number(VntlDsk_unary_formula_func(input.c_str(), code, &value), value);
    }
    const char* result = nullptr;
    int length = 0;
    if (VntlDsk_binary_formula_func2(input.c_str(), operand.c_str(), code, options.c_str(), &result,
                                     &length) != 0) {
        return error_text();
    }
    return std::string(result, static_cast<std::size_t>(length));
}

TEST_F(MassReferencesTest, EveryAnswerAsTheKnownGoodBuildGaveIt) {
    const std::string database = folder_.file("default.database");
    std::filesystem::copy_file(VANTREL_DEFAULT_DATABASE, database);
    ASSERT_EQ(VntlDsk_set_db_filename(database.c_str(), 0), 0) << VntlDsk_latest_error_message();
    const std::vector<std::vector<std::string>> rows = test::fixture_rows(kReferences);
    ASSERT_GT(rows.size(), 1000u);
    for (std::vector<std::string> row : rows) {
        row.resize(5);  // a row whose answer is empty ends at its options
        const int code = std::stoi(row[0]);
        const std::string input = unescaped(row[1]);
        SCOPED_TRACE(row[0] + " " + row[1].substr(0, 60) + " " + row[2]);
        EXPECT_EQ(answer(code, input, unescaped(row[2]), row[3]), unescaped(row[4]));
    }
}

}  // namespace
}  // namespace quorvane

// Cross-check against truths from outside our code path: molfiles drawn by RDKit
// (tools/make_crosscheck_fixtures.py), their InChI and InChIKey from the InChI library's
// own molfile parser, and RDKit's formula and masses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/errors.h"
#include "core/molecule/formula/formula.h"
#include "core/molecule/inchi/inchi.h"
#include "core/molecule/model/molecule.h"
#include "testlib/file_text.h"
#include "testlib/fixture_table.h"
#include "testlib/mdl_text.h"

namespace quorvane {
namespace {

const std::string kFolder = "testdata/crosscheck/";

struct Reference {
    std::string file;
    std::string inchi;
    std::string inchi_key;
    std::string rdkit_formula;  // isotopes apart, as "[13C]2H4O2" or "HO4P-2"
    double rdkit_mol_wt;        // standard atomic weights, no electron mass
    double rdkit_exact_mol_wt;  // one electron mass less per positive charge
    int charge;
};

// Names the row in test output.
void PrintTo(const Reference& ref, std::ostream* out) {
    *out << ref.file;
}

std::vector<Reference> load_references() {
    std::vector<Reference> rows;
    // A malformed row is left out here and shows up in CrosscheckTable.CoversEveryMolfile.
    for (const auto& f : test::fixture_rows(kFolder + "reference.tsv")) {
        if (f.size() == 7) {
            rows.push_back(
                {f[0], f[1], f[2], f[3], std::stod(f[4]), std::stod(f[5]), std::stoi(f[6])});
        }
    }
    return rows;
}

const std::vector<Reference>& references() {
    static const std::vector<Reference> rows = load_references();
    return rows;
}

// (element number, mass number or 0) -> count, and the charge.
struct ElementCounts {
    std::map<std::pair<int, int>, int> counts;
    int charge = 0;
};

// RDKit's formula text: "C2[13C]H6[2H]NO2", "H4N+", "HO4P-2".
ElementCounts parse_rdkit_formula(const std::string& text) {
    static const std::regex kToken(R"((?:\[(\d+)([A-Z][a-z]?)\]|([A-Z][a-z]?))(\d*))");
    static const std::regex kCharge(R"(([+-])(\d*)$)");
    ElementCounts result;
    std::string body = text;
    std::smatch charge;
    if (std::regex_search(body, charge, kCharge)) {
        const int size = charge[2].length() > 0 ? std::stoi(charge[2]) : 1;
        result.charge = charge[1] == "+" ? size : -size;
        body = charge.prefix();
    }
    std::size_t covered = 0;
    for (std::sregex_iterator it(body.begin(), body.end(), kToken), end; it != end; ++it) {
        const std::smatch& m = *it;
        const bool isotope = m[1].matched;
        const int element =
            default_periodic_table().atomic_number(isotope ? m[2].str() : m[3].str());
        EXPECT_NE(element, 0) << text;
        const int mass_number = isotope ? std::stoi(m[1]) : 0;
        result.counts[{element, mass_number}] += m[4].length() > 0 ? std::stoi(m[4]) : 1;
        covered += static_cast<std::size_t>(m.length());
    }
    EXPECT_EQ(covered, body.size()) << "unparsed text in " << text;
    return result;
}

ElementCounts counts_of(const Formula& formula) {
    ElementCounts result;
    for (std::size_t i = 0; i < formula.counts.size(); ++i) {
        if (formula.counts[i] != 0) {
            result.counts[{static_cast<int>(i) + 1, 0}] = formula.counts[i];
        }
    }
    for (const auto& [element, by_mass] : formula.isotope_counts) {
        for (const auto& [mass_number, count] : by_mass) {
            if (count != 0) {
                result.counts[{element, mass_number}] = count;
            }
        }
    }
    result.charge = formula.charge;
    return result;
}

std::string describe(const ElementCounts& counts) {
    std::string text;
    for (const auto& [key, count] : counts.counts) {
        const auto& [element, mass_number] = key;
        text += (mass_number != 0 ? std::to_string(mass_number) : "") +
                default_periodic_table().element(element).symbol + std::to_string(count) + " ";
    }
    return text + "charge " + std::to_string(counts.charge);
}

// Molecules whose formula our valence models refuse, and why. The InChI library and RDKit
// have valence rules of their own; ours define no implicit-hydrogen count here.
const std::map<std::string, std::string> kFormulaRefused = {
    {"sodium_acetate_v2000.mol", "Na has no valence model for a charged atom"},
    {"iodobenzene_diacetate_v2000.mol", "neutral I allows one bond only; hypervalent I(III)"},
    {"cisplatin_v2000.mol", "Pt takes two bonds and has no model for four"},
    {"tetrafluoroborate_v2000.mol", "B has no valence model for a charged atom"},
    {"perchlorate_v2000.mol", "RDKit draws Cl+3 with four O-; Cl has no charged model"},
};

// Files that the reader refuses, with the message. RDKit leaves out the V3000 bond block
// of a molecule without bonds; our reader requires it. RDKit states valence 0 for a lone
// metal atom; the model would give it the hydrogen of its default valence instead.
const std::map<std::string, std::string> kReaderRefuses = {
    {"sodium_metal_v2000.mol",
     "Reading from 'std::istream', line 6: Atom Na@1 states valence 0 where its bonds and "
     "implicit hydrogens give 1. Explicit valences are not supported."},
    {"ammonium_v3000.mol",
     "Reading from 'std::istream', line 10: Expected V3000 BOND block start, but got "
     "'M  V30 END CTAB'."},
};

std::string file_text(const std::string& file) {
    return test::file_text(kFolder + file);
}

// The molecule of the file, or null when the reader refuses the file as expected.
std::unique_ptr<Molecule> read_molfile(const std::string& file) {
    const std::string text = file_text(file);
    if (const auto refused = kReaderRefuses.find(file); refused != kReaderRefuses.end()) {
        EXPECT_EQ(mdl_test::read_error(text), refused->second);
        return nullptr;
    }
    return mdl_test::read_text(text);
}

class Crosscheck : public ::testing::TestWithParam<Reference> {};

TEST_P(Crosscheck, InChIMatchesTheLibrarysOwnMolfileParser) {
    const Reference& ref = GetParam();
    const auto molecule = read_molfile(ref.file);
    if (molecule == nullptr) {
        return;
    }
    EXPECT_EQ(inchi_string(*molecule), ref.inchi);
    EXPECT_EQ(inchi_key(*molecule), ref.inchi_key);
}

TEST_P(Crosscheck, FormulaAndMassesMatchRdkit) {
    const Reference& ref = GetParam();
    const auto molecule = read_molfile(ref.file);
    if (molecule == nullptr) {
        return;
    }
    if (const auto refused = kFormulaRefused.find(ref.file); refused != kFormulaRefused.end()) {
        EXPECT_THROW(Formula{*molecule}, ValenceError) << refused->second;
        return;
    }
    const Formula formula(*molecule);
    const ElementCounts expected = parse_rdkit_formula(ref.rdkit_formula);
    EXPECT_EQ(expected.charge, ref.charge) << ref.rdkit_formula;
    EXPECT_EQ(describe(counts_of(formula)), describe(expected)) << ref.rdkit_formula;

    // Both subtract one electron mass per positive charge.
    EXPECT_NEAR(formula.monoisotopic_mass(), ref.rdkit_exact_mol_wt, 1e-4);
    // RDKit's average weight ignores the electron; ours does not.
    const double average = formula.average_mass() + formula.charge * kElectronMass;
    EXPECT_NEAR(average, ref.rdkit_mol_wt, 1e-4 * ref.rdkit_mol_wt);
}

std::string test_name(const ::testing::TestParamInfo<Reference>& info) {
    std::string name = info.param.file.substr(0, info.param.file.find('.'));
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(RdkitDrawn, Crosscheck, ::testing::ValuesIn(references()), test_name);

// Every drawn file has its reference row, so none is left out of the check unnoticed.
TEST(CrosscheckTable, CoversEveryMolfile) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(kFolder)) {
        if (entry.path().extension() == ".mol") {
            files.push_back(entry.path().filename().string());
        }
    }
    std::vector<std::string> rows;
    for (const Reference& ref : references()) {
        rows.push_back(ref.file);
    }
    std::sort(files.begin(), files.end());
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, files);
    EXPECT_GE(rows.size(), 50u);
    // Every known difference names a file that is checked.
    const auto expect_listed = [&rows](const auto& differences) {
        for (const auto& entry : differences) {
            EXPECT_TRUE(std::binary_search(rows.begin(), rows.end(), entry.first)) << entry.first;
        }
    };
    expect_listed(kFormulaRefused);
    expect_listed(kReaderRefuses);
}

}  // namespace
}  // namespace quorvane

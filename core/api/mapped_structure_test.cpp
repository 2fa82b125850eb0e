// A drawn peptide beside a counter-ion or a solvent molecule, through the exported functions:
// the codes that take the structure as it stands weigh and name all of it, and the codes that
// map it onto a protein refuse it, naming what the protein could not hold, instead of
// answering for the peptide alone.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/api/library_test_support.h"
#include "core/api/vantrel_desktop.h"
#include "core/molecule/mdl/mdl_reader.h"
#include "core/molecule/mdl/mdl_writer.h"
#include "core/molecule/model/molecule.h"

namespace quorvane {
namespace {

// IUPAC standard atomic weights and monoisotopic masses of the elements below.
struct Element {
    const char* symbol;
    double average;
    double monoisotopic;
};
const Element kElements[] = {
    {"C", 12.0107, 12.0},           {"H", 1.00794, 1.00782503207},  {"N", 14.0067, 14.0030740048},
    {"O", 15.9994, 15.99491461956}, {"F", 18.9984032, 18.99840322},
};

// Element symbol and count.
using Counts = std::vector<std::pair<std::string, int>>;

double mass_of(const Counts& counts, bool monoisotopic) {
    double mass = 0;
    for (const auto& [symbol, count] : counts) {
        for (const Element& element : kElements) {
            if (symbol == element.symbol) {
                mass += count * (monoisotopic ? element.monoisotopic : element.average);
            }
        }
    }
    return mass;
}

// Ala-Gly, C5 H10 N2 O3.
const Counts kAlaGly = {{"C", 5}, {"H", 10}, {"N", 2}, {"O", 3}};

struct Component {
    const char* name;
    // Heavy atoms with their charges; bonds join atom i to atom `bonded_to[i]` (-1 none) with
    // order `orders[i]`.
    std::vector<const char*> symbols;
    std::vector<int> charges;
    std::vector<int> bonded_to;
    std::vector<int> orders;
    // The component's formula as the refusal names it, and its element counts.
    const char* formula;
    Counts counts;
    // The formula of the whole structure; or, for an ion that the valence model gives no
    // valence, the refusal of the formula and mass codes.
    const char* whole_formula;
    const char* valence_error;
};

const Component kComponents[] = {
    {"water", {"O"}, {0}, {-1}, {0}, "H2 O", {{"H", 2}, {"O", 1}}, "C5 H12 N2 O4", nullptr},
    // Trifluoroacetic acid: C1(F3) - C2(=O)(OH).
    {"trifluoroacetate",
     {"C", "F", "F", "F", "C", "O", "O"},
     {0, 0, 0, 0, 0, 0, 0},
     {-1, 0, 0, 0, 0, 4, 4},
     {0, 1, 1, 1, 1, 2, 1},
     "C2 H F3 O2",
     {{"C", 2}, {"H", 1}, {"F", 3}, {"O", 2}},
     "C7 H11 F3 N2 O5",
     nullptr},
    {"sodium",
     {"Na"},
     {1},
     {-1},
     {0},
     "Na {+}",
     {},
     nullptr,
     "Valence is undefined for 'Na' atoms charged 1."},
    {"chloride",
     {"Cl"},
     {-1},
     {-1},
     {0},
     "Cl {-}",
     {},
     nullptr,
     "Valence is undefined for 'Cl' atoms charged -1."},
};

class MappedStructureTest : public test::LibraryFixture {
  protected:
    // The text of a unary function; empty with the error in `error` on failure.
    static std::string unary(const std::string& protein, int code, std::string& error) {
        const char* result = nullptr;
        int length = 0;
        if (VntlDsk_unary_protein_func(protein.c_str(), code, nullptr, &result, &length) != 0) {
            error = VntlDsk_latest_error_message();
            return "";
        }
        error.clear();
        return std::string(result, static_cast<std::size_t>(length));
    }

    // H-AG-OH as the library draws it, with the component drawn beside it.
    static std::string peptide_with(const Component& component) {
        std::string error;
        const std::string peptide = unary("H-AG-OH", 1013, error);
        EXPECT_EQ(error, "");
        Molecule molecule;
        std::istringstream in(peptide);
        MdlReader::instance().read(in, molecule);
        std::vector<Atom*> atoms;
        for (std::size_t i = 0; i < component.symbols.size(); ++i) {
            Atom* atom = molecule.add_atom(component.symbols[i], 8.0 + static_cast<double>(i), 2.0);
            atom->charge = component.charges[i];
            atoms.push_back(atom);
            if (component.bonded_to[i] >= 0) {
                molecule.add_bond(atoms[static_cast<std::size_t>(component.bonded_to[i])], atom,
                                  component.orders[i]);
            }
        }
        std::ostringstream out;
        MdlWriter::instance().write(molecule, out);
        return out.str();
    }
};

TEST_F(MappedStructureTest, AComponentBesideThePeptideIsWeighedOrRefusedButNeverDropped) {
    std::string error;
    const std::string peptide_key = unary("H-AG-OH", 1022, error);
    for (const Component& component : kComponents) {
        SCOPED_TRACE(component.name);
        const std::string molfile = peptide_with(component);

        // Mapping codes: one refusal that names the component.
        const std::string refusal =
            std::string(
                "class quorvane::FragmentFinderError: The structure holds a component "
                "that is no part of a residue chain (") +
            component.formula +
            "), such as a counter-ion, a solvent molecule or a lone amino acid; the structure "
            "cannot be mapped without losing it.";
        for (const int code : {1008, 1003, 1018, 1023}) {
            EXPECT_EQ(unary(molfile, code, error), "") << code;
            EXPECT_EQ(error, refusal) << code;
        }
        double mass = 0;
        EXPECT_EQ(VntlDsk_protein_mw(molfile.c_str(), 2000, &mass), -1);
        EXPECT_EQ(VntlDsk_latest_error_message(), refusal);

        // The InChIKey is the whole structure's: not the peptide's.
        const std::string key = unary(molfile, 1022, error);
        EXPECT_EQ(error, "");
        EXPECT_EQ(key.size(), 27u);
        EXPECT_NE(key, peptide_key);

        // Formula and masses: the whole structure, or the valence model's refusal.
        const std::string formula = unary(molfile, 1007, error);
        double average = 0;
        double monoisotopic = 0;
        const int average_status = VntlDsk_protein_mw(molfile.c_str(), 2001, &average);
        const std::string average_error = VntlDsk_latest_error_message();
        const int monoisotopic_status = VntlDsk_protein_mw(molfile.c_str(), 2002, &monoisotopic);
        const std::string monoisotopic_error = VntlDsk_latest_error_message();
        if (component.valence_error != nullptr) {
            const std::string valence =
                std::string("class quorvane::ValenceError: ") + component.valence_error;
            EXPECT_EQ(error, valence);
            EXPECT_EQ(average_status, -1);
            EXPECT_EQ(average_error, valence);
            EXPECT_EQ(monoisotopic_status, -1);
            EXPECT_EQ(monoisotopic_error, valence);
            continue;
        }
        Counts whole = kAlaGly;
        whole.insert(whole.end(), component.counts.begin(), component.counts.end());
        EXPECT_EQ(error, "");
        EXPECT_EQ(formula, component.whole_formula);
        EXPECT_EQ(average_status, 0) << average_error;
        EXPECT_EQ(monoisotopic_status, 0) << monoisotopic_error;
        EXPECT_NEAR(average, mass_of(whole, false), 1e-4);
        EXPECT_NEAR(monoisotopic, mass_of(whole, true), 1e-4);
    }
}

}  // namespace
}  // namespace quorvane

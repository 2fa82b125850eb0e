/*
 * Tests the element table at two levels. Most tests read the shared default_periodic_table and
 * check it against its built-in texts: line counts, sample rows, isotope ranges, symbol lookup,
 * slot layout, pseudo-element masses and free-valence answers. The TableConstruction fixture and
 * the mass-text tests instead build fresh tables with PeriodicTable::from_fixed_rows, so that the
 * construction steps can be fed malformed input and their exact error messages checked without
 * touching the shared table. Several expected numbers are worked out from the fixed rows, for
 * example the H+ and H2 masses and the slot counts.
 */
#include "core/molecule/elements/periodic_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/molecule/errors.h"
#include "testlib/expect_error.h"

namespace quorvane {
namespace {

// An unknown symbol gives number 0, so element() throws std::out_of_range and the calling test
// fails with an exception rather than reading a wrong slot.
const ElementRecord& element_of(std::string_view symbol) {
    const PeriodicTable& table = default_periodic_table();
    return table.element(table.atomic_number(symbol));
}

// Parses the same digits separately, so the exact comparisons check the table's parsing against an
// independent parse of the same text.
double text_to_double(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

using test::message_of;

// A final line without a newline would not be counted.
std::size_t line_count(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// ---------------------------------------------------------------- mass texts

TEST(IsotopeMassTable, HasTheSizeAndEndsOfTheNistTable) {
    // 3157 lines equals the 3157 entries counted in CoversElementsUpTo111And113And115, which shows
    // that no line of the text was cut off by an early empty line.
    EXPECT_EQ(line_count(isotope_mass_table), 3157u);
    EXPECT_EQ(isotope_mass_table.size(), 53080u);
    // The 16 characters are "H", tab, "1", tab, the 11-character mass and the newline.
    EXPECT_EQ(isotope_mass_table.substr(0, 16), "H\t1\t1.007825032\n");
    const std::string_view last = "Uup\t291\t291.19438\n";
    EXPECT_EQ(isotope_mass_table.substr(isotope_mass_table.size() - last.size()), last);

    // 116 lines match the elements 1..116 that TakesTheNamedIsotopeOfEachElement requires to have
    // a positive mass.
    EXPECT_EQ(line_count(monoisotopic_mass_table), 116u);
    EXPECT_EQ(monoisotopic_mass_table.size(), 1635u);
}

TEST(IsotopeMassTable, ReproducesTheTellingRows) {
    // The mass is kept as text so the test can both find the exact line in the table and compare
    // the parsed value.
    struct Row {
        std::string symbol;
        int mass_number;
        std::string mass;
    };
    const std::vector<Row> rows = {
        {"H", 1, "1.007825032"},  {"H", 2, "2.014101778"}, {"H", 3, "3.016049278"},
        {"H", 7, "7.05275"},      {"C", 8, "8.037675"},    {"C", 12, "12"},
        {"C", 13, "13.00335484"}, {"C", 22, "22.0572"},    {"Uup", 291, "291.19438"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.symbol + " " + std::to_string(row.mass_number));
        const std::string line =
            row.symbol + "\t" + std::to_string(row.mass_number) + "\t" + row.mass + "\n";
        EXPECT_NE(isotope_mass_table.find(line), std::string_view::npos);
        EXPECT_EQ(element_of(row.symbol).isotope_mass(row.mass_number), text_to_double(row.mass));
    }
}

TEST(IsotopeMassTable, ReproducesTheRangesOfTheCommonElements) {
    struct Range {
        std::string symbol;
        int first;
        int last;
    };
    const std::vector<Range> ranges = {
        {"H", 1, 7},    {"C", 8, 22},   {"N", 10, 25},   {"O", 12, 28},  {"F", 14, 31},
        {"Na", 18, 37}, {"P", 24, 46},  {"S", 26, 49},   {"Cl", 28, 51}, {"K", 32, 55},
        {"Se", 65, 94}, {"Br", 67, 97}, {"I", 108, 144},
    };
    for (const Range& range : ranges) {
        SCOPED_TRACE(range.symbol);
        const ElementRecord& record = element_of(range.symbol);
        EXPECT_EQ(record.first_isotope, range.first);
        // The last mass number is first + size - 1; H covers 1..7, which is seven masses.
        EXPECT_EQ(record.first_isotope + static_cast<int>(record.isotope_masses.size()) - 1,
                  range.last);
    }
}

TEST(IsotopeMassTable, CoversElementsUpTo111And113And115) {
    std::set<int> covered;
    std::size_t entries = 0;
    for (const ElementRecord& record : default_periodic_table().elements) {
        if (record.first_isotope != -1) {
            covered.insert(record.number);
            entries += record.isotope_masses.size();
        }
    }
    // Element 112 and elements 114 and 116..118 have no isotope list.
    std::set<int> expected = {113, 115};
    for (int n = 1; n <= 111; ++n) {
        expected.insert(n);
    }
    EXPECT_EQ(covered, expected);
    EXPECT_EQ(entries, 3157u);
}

// Published values (NIST, AME2003) at more digits than the table keeps.
TEST(IsotopeMassTable, AgreesWithPublishedIsotopeMasses) {
    struct Published {
        std::string symbol;
        int mass_number;
        double mass;
    };
    const std::vector<Published> published = {
        {"C", 12, 12.0},           {"H", 1, 1.00782503207},   {"H", 2, 2.0141017778},
        {"O", 16, 15.99491461956}, {"S", 32, 31.97207100},    {"N", 14, 14.0030740048},
        {"P", 31, 30.97376163},    {"Na", 23, 22.9897692809}, {"Cl", 35, 34.96885268},
        {"Fe", 56, 55.9349375},    {"I", 127, 126.904473},    {"U", 238, 238.0507882},
    };
    for (const Published& value : published) {
        SCOPED_TRACE(value.symbol + " " + std::to_string(value.mass_number));
        // The tolerance is relative: for U-238 it is about 2.4e-7.
        EXPECT_NEAR(element_of(value.symbol).isotope_mass(value.mass_number), value.mass,
                    value.mass * 1e-9);
    }
    EXPECT_EQ(element_of("C").isotope_mass(12), 12.0);
}

TEST(MonoisotopicMassTable, ReproducesTheQuotedRows) {
    for (const std::string line : {"H\t1.007825032", "C\t12", "O\t15.99491462", "S\t31.972071",
                                   "Cn\t285.17411", "Fl\t289.18728", "Lv\t292.19979"}) {
        SCOPED_TRACE(line);
        // The first line has no preceding newline, so it is matched at position 0. Other lines are
        // matched with a newline on both sides, so that one line cannot match part of a longer
        // one.
        const bool first = monoisotopic_mass_table.substr(0, line.size() + 1) == line + "\n";
        EXPECT_TRUE(first || monoisotopic_mass_table.find("\n" + line + "\n") != std::string::npos);
        const std::size_t tab = line.find('\t');
        EXPECT_EQ(element_of(line.substr(0, tab)).monoisotopic_mass,
                  text_to_double(line.substr(tab + 1)));
    }
}

// Each element's monoisotopic mass is the mass of one named isotope of its list.
TEST(MonoisotopicMassTable, TakesTheNamedIsotopeOfEachElement) {
    std::istringstream pairs(
        "H 1 He 4 Li 7 Be 9 B 11 C 12 N 14 O 16 F 19 Ne 20 Na 23 Mg 24 Al 27 Si 28 P 31 S 32 "
        "Cl 35 Ar 40 K 39 Ca 40 Sc 45 Ti 48 V 51 Cr 52 Mn 55 Fe 56 Co 59 Ni 58 Cu 63 Zn 64 "
        "Ga 69 Ge 74 As 75 Se 80 Br 79 Kr 84 Rb 85 Sr 88 Y 89 Zr 90 Nb 93 Mo 98 Tc 98 Ru 102 "
        "Rh 103 Pd 106 Ag 107 Cd 114 In 115 Sn 120 Sb 121 Te 130 I 127 Xe 132 Cs 133 Ba 138 "
        "La 139 Ce 140 Pr 141 Nd 142 Pm 145 Sm 152 Eu 153 Gd 158 Tb 159 Dy 164 Ho 165 Er 166 "
        "Tm 169 Yb 174 Lu 175 Hf 180 Ta 181 W 184 Re 187 Os 192 Ir 193 Pt 195 Au 197 Hg 202 "
        "Tl 205 Pb 208 Bi 209 Po 209 At 210 Rn 222 Fr 223 Ra 226 Ac 227 Th 232 Pa 231 U 238 "
        "Np 237 Pu 244 Am 243 Cm 247 Bk 247 Cf 251 Es 252 Fm 257 Md 258 No 259 Lr 262 Rf 261 "
        "Db 262 Sg 263 Bh 264 Hs 265 Mt 268 Ds 271 Rg 272 Uut 284 Uup 288");
    std::string symbol;
    int mass_number = 0;
    int count = 0;
    // Reads symbol and mass-number pairs until the stream runs out; 113 pairs are expected.
    while (pairs >> symbol >> mass_number) {
        SCOPED_TRACE(symbol);
        const ElementRecord& record = element_of(symbol);
        EXPECT_EQ(record.monoisotopic_mass, record.isotope_mass(mass_number));
        ++count;
    }
    EXPECT_EQ(count, 113);
    for (int n = 1; n <= 116; ++n) {
        EXPECT_GT(default_periodic_table().element(n).monoisotopic_mass, 0) << n;
    }
    // The mass text has no lines for Uus and Uuo, so they keep the -1 from the fixed rows.
    EXPECT_EQ(default_periodic_table().element(117).monoisotopic_mass, -1);
    EXPECT_EQ(default_periodic_table().element(118).monoisotopic_mass, -1);
}

// ---------------------------------------------------------------- slots and symbols

TEST(PeriodicTable, LooksSymbolsUpExactly) {
    struct Case {
        std::string symbol;
        int number;
    };
    // Look-up is exact: wrong case ("c", "CL", "ala"), a trailing space, the empty string and
    // "Og", which the table spells "Uuo", all give 0.
    const std::vector<Case> cases = {
        {"C", 6},     {"c", 0},     {"CL", 0},    {"", 0},      {"Cl", 17},   {"R", 154},
        {"X", 153},   {"Pg", 147},  {"D", 151},   {"T", 152},   {"H2", 155},  {"H+", 156},
        {"Nnn", 157}, {"HYD", 158}, {"Pol", 159}, {"Pep", 160}, {"Ala", 171}, {"Gln", 176},
        {"Glu", 177}, {"Xaa", 193}, {"ala", 0},   {"Uuo", 118}, {"Og", 0},    {"C ", 0},
    };
    const PeriodicTable& table = default_periodic_table();
    for (const Case& c : cases) {
        EXPECT_EQ(table.atomic_number(c.symbol), c.number) << "'" << c.symbol << "'";
    }
}

TEST(PeriodicTable, EverySymbolNamesItsOwnSlotAndEmptySlotsAreUnreachable) {
    const PeriodicTable& table = default_periodic_table();
    ASSERT_EQ(table.elements.size(), 193u);
    // That is 118 chemical elements, 11 pseudo-elements and 23 residue pseudo-atoms, which makes
    // 152 symbols.
    EXPECT_EQ(table.symbols.size(), 118u + 11u + 23u);
    for (const auto& [symbol, number] : table.symbols) {
        EXPECT_EQ(table.element(number).symbol, symbol);
    }
    for (int n = 1; n <= 193; ++n) {
        const ElementRecord& record = table.element(n);
        EXPECT_EQ(record.number, n);
        // There are 28 + 3 + 10 = 41 empty slots, and 152 + 41 = 193.
        const bool empty =
            (n >= 119 && n <= 146) || (n >= 148 && n <= 150) || (n >= 161 && n <= 170);
        EXPECT_EQ(record.symbol.empty(), empty) << n;
        if (empty) {
            EXPECT_EQ(record.default_valence, 0);
            EXPECT_EQ(record.average_mass, 0);
            EXPECT_EQ(record.monoisotopic_mass, -1);
        }
    }
}

TEST(PeriodicTable, RefusesElementNumbersOutside1To193) {
    const PeriodicTable& table = default_periodic_table();
    EXPECT_EQ(table.element(1).symbol, "H");
    EXPECT_EQ(table.element(193).symbol, "Xaa");
    // INT_MIN and INT_MAX check that the range test cannot overflow.
    for (int number : {0, -1, 194, INT_MIN, INT_MAX}) {
        EXPECT_THROW(table.element(number), std::out_of_range) << number;
    }
}

TEST(PeriodicTable, KeepsTheFixedRowsAndPseudoElementMasses) {
    EXPECT_EQ(element_of("Fe").default_valence, 2);
    EXPECT_EQ(element_of("Fe").average_mass, 55.845);
    EXPECT_EQ(element_of("Uuo").average_mass, 294);
    EXPECT_EQ(element_of("Uuo").monoisotopic_mass, -1);
    EXPECT_EQ(element_of("Trp").average_mass, 186.21);
    EXPECT_EQ(element_of("Trp").default_valence, -1);
    EXPECT_EQ(element_of("Trp").monoisotopic_mass, -1);

    // 1.00794 − 0.0005486 = 1.0073914.
    EXPECT_DOUBLE_EQ(element_of("H+").average_mass, 1.0073914);
    EXPECT_DOUBLE_EQ(element_of("H+").monoisotopic_mass, 1.007825032 - 0.0005486);
    EXPECT_DOUBLE_EQ(element_of("H2").average_mass, 2.01588);
    // 2 × 1.007825032 = 2.015650064.
    EXPECT_DOUBLE_EQ(element_of("H2").monoisotopic_mass, 2.015650064);
    // D takes hydrogen's isotope-2 mass for both its masses.
    EXPECT_EQ(element_of("D").monoisotopic_mass, 2.014101778);
    EXPECT_EQ(element_of("D").average_mass, 2.014101778);
    EXPECT_EQ(element_of("T").average_mass, 3.016049278);
    EXPECT_EQ(element_of("X").average_mass, 0);
    EXPECT_EQ(element_of("X").monoisotopic_mass, 0);
    // Only X, D, T, H2 and H+ receive derived masses, so Pg and R keep -1.
    EXPECT_EQ(element_of("Pg").monoisotopic_mass, -1);
    EXPECT_EQ(element_of("R").monoisotopic_mass, -1);
}

TEST(PeriodicTable, IsBuiltOnce) {
    // The function-local static is built once, so both calls return the same address.
    EXPECT_EQ(&default_periodic_table(), &default_periodic_table());
}

// ---------------------------------------------------------------- isotope look-ups

TEST(IsotopeMass, RefusesUnknownIsotopes) {
    // C's isotope list spans 8..22, so 7 and 23 are refused. D got copies of hydrogen's masses but
    // has no isotope list of its own. Cn has a monoisotopic mass but no isotope lines.
    EXPECT_EQ(message_of<PeriodicTableError>([] { element_of("C").isotope_mass(7); }),
              "Isotope number out of range (7). Must be 8..22.");
    EXPECT_EQ(message_of<PeriodicTableError>([] { element_of("C").isotope_mass(23); }),
              "Isotope number out of range (23). Must be 8..22.");
    EXPECT_EQ(message_of<PeriodicTableError>([] { element_of("D").isotope_mass(2); }),
              "Atom 'D' has no known isotopes.");
    EXPECT_EQ(message_of<PeriodicTableError>([] { element_of("Cn").isotope_mass(285); }),
              "Atom 'Cn' has no known isotopes.");
}

// ---------------------------------------------------------------- valences

TEST(ValenceModel, GivesTheListsOfTheSpecifications) {
    const ElementRecord& nitrogen = element_of("N");
    const std::vector<std::pair<int, std::vector<int>>> levels = {
        {0, {3, 5}}, {-1, {2}}, {-2, {1}}, {1, {4}}, {2, {3}}, {3, {2}}, {4, {1}}};
    for (const auto& [charge, valences] : levels) {
        ASSERT_NE(nitrogen.valences_for_charge(charge), nullptr) << charge;
        EXPECT_EQ(*nitrogen.valences_for_charge(charge), valences) << charge;
    }
    EXPECT_EQ(nitrogen.valences_for_charge(-3), nullptr);
    EXPECT_EQ(nitrogen.valences_for_charge(5), nullptr);
    EXPECT_EQ(*element_of("Se").valences_for_charge(-1), (std::vector<int>{1, 3, 5, 7}));

    // Only the six elements named in valence_model_specs have any list at all.
    const std::set<std::string> modelled = {"C", "N", "O", "P", "S", "Se"};
    for (const ElementRecord& record : default_periodic_table().elements) {
        const bool has_model =
            std::any_of(record.valence_levels.begin(), record.valence_levels.end(),
                        [](const auto& list) { return list.has_value(); });
        EXPECT_EQ(has_model, modelled.count(record.symbol) == 1) << record.symbol;
    }
}

TEST(ValenceModel, AnswersFreeValences) {
    struct Case {
        std::string symbol;
        int charge;
        int used;
        int free;
        int max_free;
    };
    const int undefined = kUndefinedFreeValences;
    // Traces: for S at -1 with used 2, the levels are 1,3,5,7, so lower_bound gives 3 and the
    // answer is 1, while the maximum is max(2,7)−2 = 5. For N at +4 the list {1} gives 1, and the
    // maximum is max(3,1) = 3. He and Na fall back to their default valences at charge 0.
    const std::vector<Case> cases = {
        {"N", 0, 4, 1, 1},    // levels 3, 5
        {"N", 0, 6, -1, -1},  // beyond the highest level
        {"N", 0, 2, 1, 3},
        {"S", -1, 2, 1, 5},  // levels 1, 3, 5, 7
        {"N", -1, 0, 2, 3},  // highest is the default valence 3, not the listed 2
        {"N", 4, 0, 1, 3},
        {"O", 1, 0, 3, 5},
        {"C", 1, 3, 0, 1},  // highest is max(4, 3)
        {"Na", 1, 0, undefined, undefined},
        {"Na", 0, 1, 0, 0},
        {"He", 0, 0, 0, 0},
        {"N", -3, 0, undefined, undefined},
        {"Ala", 0, 7, 0, 0},  // any number of bonds
        {"Ala", 1, 0, undefined, undefined},
        {"X", 0, 3, 0, 0},
        {"X", -2, 0, undefined, undefined},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol + " charge " + std::to_string(c.charge) + " used " +
                     std::to_string(c.used));
        EXPECT_EQ(element_of(c.symbol).free_valences(c.charge, c.used), c.free);
        EXPECT_EQ(element_of(c.symbol).max_free_valences(c.charge, c.used), c.max_free);
    }
}

// The charge is checked before the any-bond branch, so Ala throws just like N and Na.
TEST(ValenceModel, RefusesChargesOutsideMinus4To5) {
    for (const std::string symbol : {"N", "Na", "Ala"}) {
        const ElementRecord& record = element_of(symbol);
        EXPECT_EQ(message_of<ValenceError>([&] { record.free_valences(6, 0); }),
                  "Charge out of range (6). Must be -4..5.");
        EXPECT_EQ(message_of<ValenceError>([&] { record.max_free_valences(-5, 0); }),
                  "Charge out of range (-5). Must be -4..5.");
    }
    EXPECT_NO_THROW(check_charge(-4));
    EXPECT_NO_THROW(check_charge(5));
    EXPECT_THROW(check_charge(INT_MIN), ValenceError);
}

// ---------------------------------------------------------------- construction

class TableConstruction : public ::testing::Test {
  protected:
    // table is declared before nitrogen, so the table exists when the reference is taken. The
    // reference stays valid because the slot vector is never resized afterwards.
    PeriodicTable table = PeriodicTable::from_fixed_rows();
    ElementRecord& nitrogen = table.element(7);
};

TEST_F(TableConstruction, SetValenceModelReplacesTheLists) {
    nitrogen.set_valence_model("0:3,5 -1:2");
    // The tab and the double space are plain separators. The -1 list from the first call is gone,
    // because each call replaces the whole model.
    nitrogen.set_valence_model("0:3  \t+1:4");
    EXPECT_EQ(nitrogen.valences_for_charge(-1), nullptr);
    EXPECT_EQ(*nitrogen.valences_for_charge(1), std::vector<int>{4});
    EXPECT_EQ(*nitrogen.valences_for_charge(0), std::vector<int>{3});
}

TEST_F(TableConstruction, SetValenceModelRefusesMalformedSpecifications) {
    struct Case {
        std::string specification;
        std::string message;
    };
    // Each specification fails at its first bad entry. In "0:3 1", the valid "0:3" was stored only
    // in the local copy, so nothing reaches nitrogen.
    const std::vector<Case> cases = {
        {"0:3 1",
         "Valence entry '1': Invalid or missing charge separator (expected a ':' after the "
         "charge)."},
        {"0:3 6:1", "Charge out of range (6). Must be -4..5."},
        {"-5:1", "Charge out of range (-5). Must be -4..5."},
        {"0:3 +1:4 1:2",
         "Valence entries '0:3 +1:4 1:2' for element 'N' contains duplicate definitions for "
         "charge 1."},
        {"0:3,a", "Valence entry '0:3,a' contains invalid valence value 'a'."},
        {"0:3,,5", "Valence entry '0:3,,5' contains invalid valence value ','."},
        {"0:3,3", "Valence entry '0:3,3' contains non-ascending or negative valence values."},
        {"1:0", "Valence entry '1:0' contains non-ascending or negative valence values."},
        {"0:35", "Invalid valence entry '0:35'; valence values must be separated by commas."},
        {"0:3,", "Invalid valence entry '0:3,'; valence values must be separated by commas."},
        {"1:", "Valence entry '1:' contains no valence definitions."},
        {"0:2,3",
         "Valence entry '0:2,3' for element 'N' conflicts with the element's default valence "
         "(3)."},
        {"x:1", "Valence entry 'x:1': class quorvane::BadConversion: str2int(\"x\")"},
        {":1", "Valence entry ':1': class quorvane::BadConversion: str2int(\"\")"},
    };
    // A known model is set first so the loop can check that each refused specification left it
    // unchanged.
    nitrogen.set_valence_model("0:3,5 -1:2");
    for (const Case& c : cases) {
        EXPECT_EQ(
            message_of<PeriodicTableError>([&] { nitrogen.set_valence_model(c.specification); }),
            c.message);
        // A refused specification leaves the model as it was.
        ASSERT_NE(nitrogen.valences_for_charge(-1), nullptr);
        EXPECT_EQ(*nitrogen.valences_for_charge(0), (std::vector<int>{3, 5}));
    }
    // Slot 153 is X, whose default valence -1 forbids any model.
    EXPECT_EQ(message_of<PeriodicTableError>([&] { table.element(153).set_valence_model("0:1"); }),
              "Invalid valence specification 'X 0:1'. You cannot define a valence model for an "
              "atom that allows any number of incoming bonds.");
}

TEST_F(TableConstruction, ApplyValenceSpecificationNeedsAKnownSymbolAndASpace) {
    table.apply_valence_specification("O 0:2 -1:1");
    EXPECT_EQ(*table.element(8).valences_for_charge(-1), std::vector<int>{1});
    EXPECT_EQ(message_of<PeriodicTableError>([&] { table.apply_valence_specification("N"); }),
              "Invalid valence entry 'N' (expected at least an atom symbol followed by a space).");
    EXPECT_EQ(message_of<PeriodicTableError>([&] { table.apply_valence_specification("n 0:3"); }),
              "Invalid atom symbol 'n'.");
}

TEST_F(TableConstruction, ReadsTextTablesUpToTheFirstEmptyLine) {
    // The leading CR of the first line is dropped, a space works as well as a tab, and the empty
    // line stops reading before O.
    table.read_monoisotopic_masses("\rC\t12\r\nH 1.5\n\nO\t16\n");
    EXPECT_EQ(table.element(6).monoisotopic_mass, 12);
    EXPECT_EQ(table.element(1).monoisotopic_mass, 1.5);
    EXPECT_EQ(table.element(8).monoisotopic_mass, -1);

    // The "\r\n" line is empty once its CR is dropped, so O is never read.
    table.read_isotope_masses("C\t12\t12\r\nC\t13\t13.5\nH\t1\t1.25\n\r\nO\t16\t16\n");
    EXPECT_EQ(table.element(6).first_isotope, 12);
    EXPECT_EQ(table.element(6).isotope_masses, (std::vector<double>{12, 13.5}));
    EXPECT_EQ(table.element(1).isotope_mass(1), 1.25);
    EXPECT_EQ(table.element(8).first_isotope, -1);
}

TEST_F(TableConstruction, RefusesMalformedMassTexts) {
    struct Case {
        bool isotopes;
        std::string text;
        std::string message;
    };
    // The mass number must be an integer that fills its whole field, so "1.5" is refused.
    // Repeating C after H is a duplicate even though its mass numbers would continue the run.
    const std::vector<Case> cases = {
        {false, "C\t12\nC\t12\n", "Atom C has duplicate mono-isotopic mass value."},
        {false, "Zz\t12\n", "Invalid atom symbol Zz in mono-isotopic mass table."},
        {false, "C\t12x\n", "Bad mono-isotopic mass line 'C\t12x'."},
        {false, "C\n", "Bad mono-isotopic mass line 'C'."},
        {true, "C\t12\t12\nC\t14\t14\n",
         "Bad isotope mass line (non-consecutive isotope numbers) 'C\t14\t14'."},
        {true, "Zz\t1\t1\n", "Invalid atom symbol Zz in isotope mass table."},
        {true, "C\t12\t12\nH\t1\t1\nC\t13\t13\n", "Duplicate isotope mass list for atom 'C'."},
        {true, "C\t12\n", "Bad isotope mass line 'C\t12'."},
        {true, "C\t1.5\t12\n", "Bad isotope mass line 'C\t1.5\t12'."},
    };
    for (const Case& c : cases) {
        // A fresh table for each case, because a failed read keeps the lines stored before the
        // failure, as the first C line of the duplicate cases shows.
        PeriodicTable fresh = PeriodicTable::from_fixed_rows();
        const std::string message = message_of<PeriodicTableError>([&] {
            if (c.isotopes) {
                fresh.read_isotope_masses(c.text);
            } else {
                fresh.read_monoisotopic_masses(c.text);
            }
        });
        EXPECT_EQ(message, c.message);
    }
}

}  // namespace
}  // namespace quorvane

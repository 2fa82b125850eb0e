/*
 * Builds the element table: a fixed list of element rows fills 193 numbered slots, text
 * specifications add per-charge valence lists, and two tab-separated texts add monoisotopic masses
 * and consecutive isotope masses. build_periodic_table runs these steps in order, and its last
 * step derives the hydrogen-based pseudo-element masses, so it needs the hydrogen masses read just
 * before it. ElementRecord answers valence and isotope queries from the data those steps store.
 * The table's slot vector and its symbol map always agree: slot n-1 holds number n, and each
 * symbol maps to the slot it names.
 */
#include "core/molecule/elements/periodic_table.h"

#include "core/base/text_utils.h"

#include <algorithm>
#include <charconv>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "core/molecule/errors.h"

namespace quorvane {

namespace {

// One hard-coded element row; number selects the slot, and default_valence -1 marks an atom that
// accepts any number of bonds.
struct FixedRow {
    int number;
    const char* symbol;
    int default_valence;
    double average_mass;
};

// Chemical elements 1..118, pseudo-elements and residue pseudo-atoms (average mass of the
// residue in a chain). Pseudo-element masses derived from hydrogen are set after the
// isotope masses are read.
constexpr FixedRow kFixedRows[] = {
    {1, "H", 1, 1.00794},
    {2, "He", 0, 4.002602},
    {3, "Li", 1, 6.941},
    {4, "Be", 2, 9.012182},
    {5, "B", 3, 10.811},
    {6, "C", 4, 12.0107},
    {7, "N", 3, 14.0067},
    {8, "O", 2, 15.9994},
    {9, "F", 1, 18.9984032},
    {10, "Ne", 0, 20.1797},
    {11, "Na", 1, 22.98976928},
    {12, "Mg", 2, 24.305},
    {13, "Al", 3, 26.9815386},
    {14, "Si", 4, 28.0855},
    {15, "P", 3, 30.973762},
    {16, "S", 2, 32.065},
    {17, "Cl", 1, 35.453},
    {18, "Ar", 0, 39.948},
    {19, "K", 1, 39.0983},
    {20, "Ca", 2, 40.078},
    {21, "Sc", 3, 44.955912},
    {22, "Ti", 3, 47.867},
    {23, "V", 3, 50.9415},
    {24, "Cr", 3, 51.9961},
    {25, "Mn", 4, 54.938045},
    {26, "Fe", 2, 55.845},
    {27, "Co", 2, 58.933195},
    {28, "Ni", 2, 58.6934},
    {29, "Cu", 1, 63.546},
    {30, "Zn", 2, 65.38},
    {31, "Ga", 2, 69.723},
    {32, "Ge", 4, 72.64},
    {33, "As", 3, 74.9216},
    {34, "Se", 2, 78.96},
    {35, "Br", 1, 79.904},
    {36, "Kr", 0, 83.798},
    {37, "Rb", 1, 85.4678},
    {38, "Sr", 2, 87.62},
    {39, "Y", 3, 88.90585},
    {40, "Zr", 4, 91.224},
    {41, "Nb", 3, 92.90638},
    {42, "Mo", 4, 95.96},
    {43, "Tc", 6, 98},
    {44, "Ru", 4, 101.07},
    {45, "Rh", 3, 102.9055},
    {46, "Pd", 4, 106.42},
    {47, "Ag", 1, 107.8682},
    {48, "Cd", 2, 112.411},
    {49, "In", 3, 114.818},
    {50, "Sn", 2, 118.71},
    {51, "Sb", 3, 121.76},
    {52, "Te", 4, 127.6},
    {53, "I", 1, 126.90447},
    {54, "Xe", 0, 131.293},
    {55, "Cs", 1, 132.9054519},
    {56, "Ba", 2, 137.327},
    {57, "La", 3, 138.90547},
    {58, "Ce", 3, 140.116},
    {59, "Pr", 3, 140.90765},
    {60, "Nd", 3, 144.242},
    {61, "Pm", 3, 145},
    {62, "Sm", 2, 150.36},
    {63, "Eu", 2, 151.964},
    {64, "Gd", 3, 157.25},
    {65, "Tb", 3, 158.92535},
    {66, "Dy", 3, 162.5},
    {67, "Ho", 3, 164.93032},
    {68, "Er", 3, 167.259},
    {69, "Tm", 3, 168.93421},
    {70, "Yb", 2, 173.054},
    {71, "Lu", 3, 174.9668},
    {72, "Hf", 4, 178.49},
    {73, "Ta", 5, 180.94788},
    {74, "W", 6, 183.84},
    {75, "Re", 0, 186.207},
    {76, "Os", 3, 190.23},
    {77, "Ir", 3, 192.217},
    {78, "Pt", 2, 195.084},
    {79, "Au", 1, 196.966569},
    {80, "Hg", 2, 200.59},
    {81, "Tl", 1, 204.3833},
    {82, "Pb", 2, 207.2},
    {83, "Bi", 3, 208.9804},
    {84, "Po", 0, 209},
    {85, "At", 3, 210},
    {86, "Rn", 0, 222},
    {87, "Fr", 1, 223},
    {88, "Ra", 2, 226},
    {89, "Ac", 0, 227},
    {90, "Th", 4, 232.03806},
    {91, "Pa", 0, 231.03588},
    {92, "U", 6, 238.02891},
    {93, "Np", 5, 237},
    {94, "Pu", 4, 244},
    {95, "Am", 4, 243},
    {96, "Cm", 3, 247},
    {97, "Bk", 3, 247},
    {98, "Cf", 0, 251},
    {99, "Es", 0, 252},
    {100, "Fm", 0, 257},
    {101, "Md", 0, 258},
    {102, "No", 0, 259},
    {103, "Lr", 0, 262},
    {104, "Rf", 0, 267},
    {105, "Db", 0, 268},
    {106, "Sg", 0, 271},
    {107, "Bh", 0, 272},
    {108, "Hs", 0, 270},
    {109, "Mt", 0, 276},
    {110, "Ds", 0, 281},
    {111, "Rg", 0, 280},
    {112, "Cn", 0, 285},
    {113, "Uut", 0, 285},
    {114, "Fl", 0, 289},
    {115, "Uup", 0, 289},
    {116, "Lv", 0, 293},
    {117, "Uus", 0, 294},
    {118, "Uuo", 0, 294},
    // Pseudo-elements.
    {147, "Pg", 0, 0},
    {151, "D", 1, 0},
    {152, "T", 1, 0},
    {153, "X", -1, 0},
    {154, "R", 0, 0},
    {155, "H2", 0, 0},
    {156, "H+", 0, 0},
    {157, "Nnn", 0, 0},
    {158, "HYD", 0, 0},
    {159, "Pol", -1, 0},
    {160, "Pep", 0, 0},
    // Residue pseudo-atoms, in the order of the three-letter residue codes.
    {171, "Ala", -1, 71.08},
    {172, "Arg", -1, 156.19},
    {173, "Asn", -1, 114.1},
    {174, "Asp", -1, 115.09},
    {175, "Cys", -1, 70.07},
    {176, "Gln", -1, 128.13},
    {177, "Glu", -1, 129.11},
    {178, "Gly", -1, 57.05},
    {179, "His", -1, 137.14},
    {180, "Ile", -1, 113.16},
    {181, "Leu", -1, 113.16},
    {182, "Lys", -1, 128.17},
    {183, "Met", -1, 131.2},
    {184, "Phe", -1, 147.18},
    {185, "Pro", -1, 97.12},
    {186, "Ser", -1, 87.08},
    {187, "Thr", -1, 101.1},
    {188, "Trp", -1, 186.21},
    {189, "Tyr", -1, 163.18},
    {190, "Val", -1, 99.13},
    {191, "Sec", -1, 150.04},
    {192, "Pyl", -1, 237.3},
    {193, "Xaa", -1, 43.03},
};

// Wraps text in single quotes for the error messages below.
std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// Splits on runs of is_c_space characters, so leading, trailing and repeated separators give no
// empty fields; empty or all-space text gives an empty vector. The views point into text, so they
// are valid only while text is.
std::vector<std::string_view> split_at_white_space(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && is_c_space(text[pos])) {
            ++pos;
        }
        std::size_t end = pos;
        while (end < text.size() && !is_c_space(text[end])) {
            ++end;
        }
        if (end > pos) {
            fields.push_back(text.substr(pos, end - pos));
        }
        pos = end;
    }
    return fields;
}

// Lines of a text table up to its first empty line, with one leading and one trailing CR
// dropped from each.
std::vector<std::string_view> table_lines(std::string_view text) {
    // Example: "\rC\t12\r\nH 1.5\n\nO\t16\n" gives "C\t12" and "H 1.5" and stops before "O\t16". A
    // "\r\n" line also counts as empty once its CR is dropped.
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!line.empty() && line.front() == '\r') {
            line.remove_prefix(1);
        }
        if (line.empty()) {
            break;
        }
        lines.push_back(line);
        pos = end + 1;
    }
    return lines;
}

// True only when from_chars parses the whole field, so "12x" fails, and so does "1.5" when T is
// int.
template <class T>
bool parse_number(std::string_view text, T& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// Reads the valences after ':' of one entry: single digits, strictly ascending from 1,
// separated by single commas.
std::vector<int> parse_valence_values(std::string_view entry, std::size_t start) {
    std::vector<int> values;
    std::size_t pos = start;
    while (pos < entry.size()) {
        const char c = entry[pos];
        if (c < '0' || c > '9') {
            throw PeriodicTableError("Valence entry " + quoted(entry) +
                                     " contains invalid valence value '" + std::string(1, c) +
                                     "'.");
        }
        const int value = c - '0';
        // The first value must exceed 0 and each later one must exceed the one before, so "1:0"
        // and "0:3,3" are refused.
        if (value <= (values.empty() ? 0 : values.back())) {
            throw PeriodicTableError("Valence entry " + quoted(entry) +
                                     " contains non-ascending or negative valence values.");
        }
        values.push_back(value);
        ++pos;
        if (pos == entry.size()) {
            break;
        }
        // A digit must be followed by a comma and another digit.
        if (entry[pos] != ',' || pos + 1 == entry.size()) {
            throw PeriodicTableError("Invalid valence entry " + quoted(entry) +
                                     "; valence values must be separated by commas.");
        }
        ++pos;
    }
    // Reached with no values only when nothing follows the colon, as in "1:".
    if (values.empty()) {
        throw PeriodicTableError("Valence entry " + quoted(entry) +
                                 " contains no valence definitions.");
    }
    return values;
}

// Maps charge -4..5 to index 0..9 of valence_levels. Callers must check the range first, because
// the cast gives a huge index for a charge below kMinCharge.
std::size_t charge_index(int charge) {
    return static_cast<std::size_t>(charge - kMinCharge);
}

}  // namespace

// The error message reads "Charge out of range (6). Must be -4..5.".
void check_charge(int charge) {
    check_range<ValenceError>(charge, kMinCharge, kMaxCharge, "Charge");
}

// The range check comes first, so an out-of-range charge throws even for an element that has no
// lists at all.
const std::vector<int>* ElementRecord::valences_for_charge(int charge) const {
    check_charge(charge);
    const auto& list = valence_levels[charge_index(charge)];
    return list ? &*list : nullptr;
}

// The charge is checked before the default_valence test, so an any-bond element with a bad charge
// throws. Example: N with charge 0 and used 4 has levels {3,5}; lower_bound finds 5, giving 1.
// With used 6 nothing is at or above it, so the highest level, 5, gives -1.
int ElementRecord::free_valences(int charge, int used) const {
    const std::vector<int>* levels = valences_for_charge(charge);
    if (default_valence == -1) {
        return charge == 0 ? 0 : kUndefinedFreeValences;
    }
    if (levels != nullptr) {
        const auto nearest = std::lower_bound(levels->begin(), levels->end(), used);
        return (nearest == levels->end() ? levels->back() : *nearest) - used;
    }
    // Without a list, only an uncharged atom falls back to its default valence: Na with charge 0
    // and used 1 gives 0, while Na with charge +1 is undefined.
    return charge == 0 ? default_valence - used : kUndefinedFreeValences;
}

int ElementRecord::max_free_valences(int charge, int used) const {
    const std::vector<int>* levels = valences_for_charge(charge);
    if (default_valence == -1) {
        return charge == 0 ? 0 : kUndefinedFreeValences;
    }
    if (levels != nullptr) {
        // The default valence can exceed the charge's list. For N at -1 the list is {2} and the
        // default is 3, so used 0 gives 3. For C at +1, max(4,3)-3 gives 1.
        return std::max(default_valence, levels->back()) - used;
    }
    return charge == 0 ? default_valence - used : kUndefinedFreeValences;
}

// Isotope masses sit at consecutive mass numbers starting at first_isotope.
double ElementRecord::isotope_mass(int mass_number) const {
    if (isotope_masses.empty()) {
        throw PeriodicTableError("Atom '" + symbol + "' has no known isotopes.");
    }
    // This is computed in long long so that a large first_isotope cannot overflow. Example: C has
    // first_isotope 8 and 15 masses, so last is 22.
    const long long last = first_isotope + static_cast<long long>(isotope_masses.size()) - 1;
    check_range<PeriodicTableError>(mass_number, first_isotope, last, "Isotope number");
    return isotope_masses[static_cast<std::size_t>(mass_number - first_isotope)];
}

// Entries whose charges are not named lose their list, so a second call replaces the model rather
// than merging into it.
void ElementRecord::set_valence_model(std::string_view specification) {
    if (default_valence == -1) {
        throw PeriodicTableError(
            "Invalid valence specification '" + symbol + " " + std::string(specification) +
            "'. You cannot define a valence model for an atom that allows any number of "
            "incoming bonds.");
    }
    // Built aside so that a failure leaves the current model in place.
    decltype(valence_levels) levels;
    for (std::string_view entry : split_at_white_space(specification)) {
        const std::size_t colon = entry.find(':');
        if (colon == std::string_view::npos) {
            throw PeriodicTableError(
                "Valence entry " + quoted(entry) +
                ": Invalid or missing charge separator (expected a ':' after the charge).");
        }
        int charge = 0;
        try {
            // str2int accepts a leading '+', as the built-in "+1:4" entries need. "+1" and "1"
            // both give charge 1, so using both is a duplicate.
            charge = str2int(std::string(entry.substr(0, colon)));
        } catch (const BadConversion& error) {
            throw PeriodicTableError("Valence entry " + quoted(entry) + ": " +
                                     describe_exception(error));
        }
        check_range<PeriodicTableError>(charge, kMinCharge, kMaxCharge, "Charge");
        // A list already present here was set by an earlier entry of the same specification,
        // because levels starts empty.
        auto& list = levels[charge_index(charge)];
        if (list) {
            throw PeriodicTableError("Valence entries " + quoted(specification) + " for element '" +
                                     symbol + "' contains duplicate definitions for charge " +
                                     std::to_string(charge) + ".");
        }
        list = parse_valence_values(entry, colon + 1);
        // The uncharged list must start at the default valence: for N (default 3), "0:3,5" is
        // accepted and "0:2,3" is refused.
        if (charge == 0 && list->front() != default_valence) {
            throw PeriodicTableError("Valence entry " + quoted(entry) + " for element '" + symbol +
                                     "' conflicts with the element's default valence (" +
                                     std::to_string(default_valence) + ").");
        }
    }
    valence_levels = std::move(levels);
}

// Every slot gets its number, including the slots no row fills; those keep an empty symbol, mass 0
// and valence 0, so atomic_number can never reach them.
PeriodicTable PeriodicTable::from_fixed_rows() {
    PeriodicTable table;
    table.elements.resize(kElementSlotCount);
    for (int n = 1; n <= kElementSlotCount; ++n) {
        table.elements[static_cast<std::size_t>(n - 1)].number = n;
    }
    for (const FixedRow& row : kFixedRows) {
        // element() range-checks each row number against the 193 slots just allocated.
        ElementRecord& record = table.element(row.number);
        record.symbol = row.symbol;
        record.default_valence = row.default_valence;
        record.average_mass = row.average_mass;
        table.symbols.emplace(row.symbol, row.number);
    }
    return table;
}

// The bound is compared as long long, and the subtraction runs only after the check, so INT_MIN
// and INT_MAX are refused without overflow.
const ElementRecord& PeriodicTable::element(int number) const {
    check_range<std::out_of_range>(number, 1, static_cast<long long>(elements.size()),
                                   "Element number");
    return elements[static_cast<std::size_t>(number - 1)];
}

ElementRecord& PeriodicTable::element(int number) {
    // The non-const overload reuses the const check; the const_cast removes only the const that
    // std::as_const added, since *this is non-const here.
    return const_cast<ElementRecord&>(std::as_const(*this).element(number));
}

// The map's std::less<> comparator lets a string_view be looked up without building a std::string.
// 0 can mean "unknown" because slot numbers start at 1.
int PeriodicTable::atomic_number(std::string_view symbol) const {
    const auto found = symbols.find(symbol);
    return found == symbols.end() ? 0 : found->second;
}

void PeriodicTable::apply_valence_specification(std::string_view specification) {
    // Only the first space separates the symbol; the rest, which may hold more spaces, is the
    // model.
    const std::size_t space = specification.find(' ');
    if (space == std::string_view::npos) {
        throw PeriodicTableError("Invalid valence entry " + quoted(specification) +
                                 " (expected at least an atom symbol followed by a space).");
    }
    const std::string_view symbol = specification.substr(0, space);
    const int number = atomic_number(symbol);
    if (number == 0) {
        throw PeriodicTableError("Invalid atom symbol " + quoted(symbol) + ".");
    }
    element(number).set_valence_model(specification.substr(space + 1));
}

// There is no rollback: if a line fails, the lines before it have already been stored in their
// records.
void PeriodicTable::read_monoisotopic_masses(std::string_view text) {
    for (std::string_view line : table_lines(text)) {
        const auto fields = split_at_white_space(line);
        double mass = 0;
        if (fields.size() != 2 || !parse_number(fields[1], mass)) {
            throw PeriodicTableError("Bad mono-isotopic mass line " + quoted(line) + ".");
        }
        const std::string symbol(fields[0]);
        const int number = atomic_number(symbol);
        if (number == 0) {
            throw PeriodicTableError("Invalid atom symbol " + symbol +
                                     " in mono-isotopic mass table.");
        }
        ElementRecord& record = element(number);
        // The -1 left by from_fixed_rows is what marks a mass as not yet read, so a second line
        // for the same symbol is caught here.
        if (record.monoisotopic_mass != -1) {
            throw PeriodicTableError("Atom " + symbol + " has duplicate mono-isotopic mass value.");
        }
        record.monoisotopic_mass = mass;
    }
}

// Consecutive lines with the same symbol form one run. The first line of a run sets first_isotope,
// and each later line must carry the next mass number. A symbol that comes back after another
// symbol's run finds first_isotope already set and is refused.
void PeriodicTable::read_isotope_masses(std::string_view text) {
    // This view points into text, which stays alive for the whole call.
    std::string_view previous_symbol;
    ElementRecord* record = nullptr;
    for (std::string_view line : table_lines(text)) {
        const auto fields = split_at_white_space(line);
        int mass_number = 0;
        double mass = 0;
        if (fields.size() != 3 || !parse_number(fields[1], mass_number) ||
            !parse_number(fields[2], mass)) {
            throw PeriodicTableError("Bad isotope mass line " + quoted(line) + ".");
        }
        if (record == nullptr || fields[0] != previous_symbol) {
            const std::string symbol(fields[0]);
            const int number = atomic_number(symbol);
            if (number == 0) {
                throw PeriodicTableError("Invalid atom symbol " + symbol +
                                         " in isotope mass table.");
            }
            record = &element(number);
            if (record->first_isotope != -1) {
                throw PeriodicTableError("Duplicate isotope mass list for atom '" + symbol + "'.");
            }
            previous_symbol = fields[0];
            record->first_isotope = mass_number;
        } else if (static_cast<long long>(mass_number) !=
                   record->first_isotope + static_cast<long long>(record->isotope_masses.size())) {
            throw PeriodicTableError("Bad isotope mass line (non-consecutive isotope numbers) " +
                                     quoted(line) + ".");
        }
        record->isotope_masses.push_back(mass);
    }
}

// Must run after both mass texts are read. D and T need hydrogen isotopes 2 and 3 (otherwise
// isotope_mass throws), and H2 and H+ need hydrogen's monoisotopic mass, which would otherwise
// still be -1.
void PeriodicTable::set_pseudo_element_masses() {
    const auto set_both = [this](std::string_view symbol, double average, double monoisotopic) {
        // An unknown symbol gives number 0, and element(0) throws std::out_of_range.
        ElementRecord& record = element(atomic_number(symbol));
        record.average_mass = average;
        record.monoisotopic_mass = monoisotopic;
    };
    const ElementRecord& hydrogen = element(1);
    set_both("X", 0, 0);
    set_both("D", hydrogen.isotope_mass(2), hydrogen.isotope_mass(2));
    set_both("T", hydrogen.isotope_mass(3), hydrogen.isotope_mass(3));
    // Both masses double hydrogen's: the average gives 2 × 1.00794 = 2.01588.
    set_both("H2", 2 * hydrogen.average_mass, 2 * hydrogen.monoisotopic_mass);
    // The average mass becomes 1.00794 − 0.0005486 = 1.0073914.
    set_both("H+", hydrogen.average_mass - kElectronMass,
             hydrogen.monoisotopic_mass - kElectronMass);
}

PeriodicTable build_periodic_table() {
    // The valence specifications do not depend on the masses. The two mass reads must both come
    // before set_pseudo_element_masses.
    PeriodicTable table = PeriodicTable::from_fixed_rows();
    for (std::string_view specification : valence_model_specs) {
        table.apply_valence_specification(specification);
    }
    table.read_monoisotopic_masses(monoisotopic_mass_table);
    table.read_isotope_masses(isotope_mass_table);
    table.set_pseudo_element_masses();
    return table;
}

const PeriodicTable& default_periodic_table() {
    // A throwing initialiser leaves the static uninitialised, so the next call retries.
    static const PeriodicTable table = build_periodic_table();
    return table;
}

// Each entry is "<symbol> <charge>:<valences> ..."; for example, N allows 3 or 5 bonds uncharged
// and 4 at charge +1.
constexpr std::array<std::string_view, 6> valence_model_specs = {
    "C 0:4 -1:3,5 +1:3",           "N 0:3,5 -1:2 -2:1 +1:4 +2:3 +3:2 +4:1",
    "O 0:2 -1:1 +1:3,5",           "P 0:3,5 -1:2,4,6 +1:4",
    "S 0:2,4,6 -1:1,3,5,7 +1:3,5", "Se 0:2,4,6 -1:1,3,5,7 +1:3,5",
};

}  // namespace quorvane

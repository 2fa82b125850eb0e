#pragma once
// The process-wide element table: symbols, default valences, valence models for
// charged and hypervalent states, average and monoisotopic masses, and the exact
// masses of the isotopes of each element.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// Charges for which an element can carry a valence model.
constexpr int kMinCharge = -4;
constexpr int kMaxCharge = 5;

// Answer of the free-valence look-ups when no valence is defined for the charge.
constexpr int kUndefinedFreeValences = -100000;

// Number of slots in the table: chemical elements, pseudo-elements and residue
// pseudo-atoms (element numbers 1..193).
constexpr int kElementSlotCount = 193;

// Mass subtracted from hydrogen to give the "H+" pseudo-element.
constexpr double kElectronMass = 0.0005486;

// Throws ValenceError unless kMinCharge <= charge <= kMaxCharge.
void check_charge(int charge);

struct ElementRecord {
    std::int32_t number = 0;
    std::string symbol;                // empty for an empty slot
    std::int32_t default_valence = 0;  // -1: any number of bonds
    double average_mass = 0;
    double monoisotopic_mass = -1;  // -1: undefined
    // Permitted valences per charge kMinCharge..kMaxCharge (index charge - kMinCharge),
    // strictly ascending; no list means no model for that charge.
    std::array<std::optional<std::vector<int>>, kMaxCharge - kMinCharge + 1> valence_levels;
    std::int32_t first_isotope = -1;  // mass number of isotope_masses[0]; -1: no isotopes
    std::vector<double> isotope_masses;

    // The valence list for a charge, or nullptr when the element has none for it.
    // Throws ValenceError for a charge outside kMinCharge..kMaxCharge.
    const std::vector<int>* valences_for_charge(int charge) const;

    // Free valences at the nearest permitted level at or above `used` (the highest level
    // when `used` exceeds them all, giving a negative answer); kUndefinedFreeValences when
    // the element has no valence for the charge. An element of default valence -1 has
    // 0 free valences uncharged and none defined when charged.
    int free_valences(int charge, int used) const;

    // As free_valences, but at the highest permitted level of the charge (for charge
    // lists, never below the default valence).
    int max_free_valences(int charge, int used) const;

    // Exact mass of the isotope with the given mass number; PeriodicTableError when the
    // element has no isotope list or the mass number is outside it.
    double isotope_mass(int mass_number) const;

    // Replaces the valence lists from a specification such as "0:3,5 -1:2 +1:4"
    // (entries of charge, ':' and ascending single-digit valences). Throws
    // PeriodicTableError on a malformed specification and leaves the lists unchanged.
    void set_valence_model(std::string_view specification);
};

class PeriodicTable {
  public:
    // Slot n-1 holds element number n.
    std::vector<ElementRecord> elements;
    // Every non-empty symbol; exact, case-sensitive look-up.
    std::map<std::string, std::int32_t, std::less<>> symbols;

    // The 193 slots from the fixed element rows: no valence models, no monoisotopic
    // masses, no isotope lists.
    static PeriodicTable from_fixed_rows();

    // Element number 1..kElementSlotCount; std::out_of_range otherwise.
    const ElementRecord& element(int number) const;
    ElementRecord& element(int number);

    // 0 when the symbol is unknown (also for the empty symbol).
    int atomic_number(std::string_view symbol) const;

    // Construction steps; each throws PeriodicTableError on a malformed input.
    // "<symbol> <model>", the model as ElementRecord::set_valence_model takes it.
    void apply_valence_specification(std::string_view specification);
    // Lines of "<symbol> <mass>"; stops at the first empty line.
    void read_monoisotopic_masses(std::string_view text);
    // Lines of "<symbol> <mass number> <mass>", mass numbers consecutive per element.
    void read_isotope_masses(std::string_view text);
    // Masses of "X", "D", "T", "H2" and "H+", derived from hydrogen's.
    void set_pseudo_element_masses();
};

// All construction steps on the built-in data.
PeriodicTable build_periodic_table();

// The table every molecule uses; built on first call, read-only afterwards. A failed
// build is retried on the next call.
const PeriodicTable& default_periodic_table();

// Built-in data the table is built from.
extern const std::array<std::string_view, 6> valence_model_specs;
extern const std::string_view monoisotopic_mass_table;  // "<symbol>\t<mass>\n" per element
extern const std::string_view isotope_mass_table;       // "<symbol>\t<mass number>\t<mass>\n"

}  // namespace quorvane

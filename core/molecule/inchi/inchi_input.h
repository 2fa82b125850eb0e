#pragma once
// The input record handed to the InChI library: atom entries with their
// neighbour lists, and the marker groups that stand for R-group atoms and
// attachment points.

#include <inchi_api.h>

#include <cstddef>
#include <string>
#include <vector>

namespace quorvane {

class Atom;
class Bond;

// The most input atoms (markers included) the InChI library takes without its large-molecule
// mode (it refuses 1024). Up to it both modes give the same text; above it only that mode
// gives one.
inline constexpr std::size_t kStandardInChIAtomLimit = 1023;

// The most input atoms the InChI library's input record can count.
inline constexpr std::size_t kLargestInChIAtomCount = 32767;

// InChIGeneratorError "InChI atom count out of range (<qualifier><count>). Must be 0..32767."
// for a count above kLargestInChIAtomCount.
void check_inchi_atom_count(std::size_t count, const char* qualifier = "");

class InChIInput {
  public:
    // Room for exactly `atom_count` entries; the chiral flag picks the options, and the
    // large-molecule mode is asked for above kStandardInChIAtomLimit entries.
    // InChIGeneratorError when the count does not fit the library's input.
    InChIInput(std::size_t atom_count, bool chiral);
    // The same with the large-molecule mode on or off whatever the count.
    InChIInput(std::size_t atom_count, bool chiral, bool large_molecules);

    InChIInput(const InChIInput&) = delete;
    InChIInput& operator=(const InChIInput&) = delete;

    int atom_count() const { return static_cast<int>(atoms_.size()); }

    // Fills entry `entry` from the atom: position, element, isotope and charge.
    // Its neighbours are added separately.
    void set_atom(int entry, const Atom& atom);

    // Lists `bond` at entry `entry` (standing for `atom`, one end of the bond),
    // with `neighbour` the entry of the other end.
    void add_bond_at(int entry, const Atom& atom, const Bond& bond, int neighbour);

    // Turns entry `from` (an R-group atom) into the R-group marker and puts
    // the second marker atom at entry `marker`. R-group `number` must be 1.
    void add_rgroup_marker(int from, int marker, int number);

    // Hangs the two markers of attachment point `number` (1..4) on entry
    // `from`, at entries `marker` and `marker` + 1, offset by `dx` and 2·`dx`.
    void add_attachment_markers(int from, int marker, int number, double dx);

    // Runs the library on the input; returns the InChI text.
    std::string inchi_text();

    // An exact description of everything the library reads, for reusing its answer to an
    // earlier input: the options, and per entry the element, isotope, charge, radical,
    // hydrogen request and neighbour list with bond types and stereo, in entry order, and the
    // position relative to the first entry on the molfile grid (0.0001). Two inputs with one
    // description are the same drawing, shifted. Empty when the input cannot be described so:
    // a position off that grid (the shift might not be exact), or every entry on one point
    // (the library reads that as a structure without coordinates).
    std::string reuse_key() const;

  private:
    void set_marker(int entry, const char* element, int mass, double x, double y);
    void add_single_bond(int from, int to);
    void add_neighbour(int entry, int neighbour, int order, int stereo);

    std::vector<inchi_Atom> atoms_;
    std::vector<const Atom*> sources_;  // the atom of each entry; null for markers
    std::string options_;
};

}  // namespace quorvane

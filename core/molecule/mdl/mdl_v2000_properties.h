#pragma once
// The property block of a V2000 molfile ("M  CHG", "M  STY", ...) and the
// bookkeeping one read keeps for it: the S-group table, the atoms whose charge
// or mass came from the atom block, and the repeating-unit links.

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace quorvane {

class Abbreviation;
class Annotation;
class Atom;
class Bond;
class Molecule;

class V2000Properties {
  public:
    explicit V2000Properties(Molecule& molecule) : molecule_(molecule) {}

    // Atom-block values that the first "M  CHG" or "M  ISO" line replaces.
    void note_block_charge(Atom* atom) { block_charged_.push_back(atom); }
    void note_block_mass(Atom* atom) { block_mass_.push_back(atom); }

    // Applies one property line. False when its first six characters are no
    // tag this reader knows; failures throw.
    bool apply(const std::string& line);

    // MdlReaderError for S-groups that the writer could not write back: cross bonds that
    // the atom lists made inner bonds, attachment labels that disagree, vectors and
    // repeating-group brackets too wide for their fields, repeating units without exactly
    // two cross bonds.
    void check_sgroups() const;

    // Turns every linked repeating unit and its REPEATS data into a repeating
    // group and removes both S-groups.
    void make_repeating_groups();

    // MdlReaderError when the atom block marked mass differences that no
    // "M  ISO" line gave values for.
    void check_block_masses() const;

  private:
    // One S-group index of the file. SUP and SRU fill the abbreviation, DAT
    // the annotation; other types leave both empty and their lines are ignored.
    struct SgroupEntry {
        Abbreviation* abbreviation = nullptr;
        Annotation* annotation = nullptr;
        bool linked = false;  // named in an "M  SPL" pair
        bool empty() const { return abbreviation == nullptr && annotation == nullptr; }
    };

    void read_charges(const std::string& line);
    void read_isotopes(const std::string& line);
    void read_rgroups(const std::string& line);
    void read_attachment_points(const std::string& line);
    void read_sgroup_types(const std::string& line);
    void read_sgroup_labels(const std::string& line);
    void read_sgroup_atoms(const std::string& line);
    void read_sgroup_bonds(const std::string& line);
    void read_subscript(const std::string& line);
    void read_group_class(const std::string& line);
    void read_bond_vector(const std::string& line);
    void read_sgroup_attachments(const std::string& line);
    void read_field_name(const std::string& line);
    void read_data_text(const std::string& line);
    void read_hierarchy(const std::string& line);

    template <class CheckValue>
    std::vector<std::pair<Atom*, int>> atom_values(const std::string& line, int most,
                                                   const std::string& count_subject,
                                                   const std::string& atom_subject,
                                                   CheckValue check_value) const;
    static void replace_block_values(const std::vector<std::pair<Atom*, int>>& values,
                                     std::vector<Atom*>& block_atoms, bool& seen, int Atom::*field);
    Abbreviation* abbreviation_at(const std::string& line, const char* refusal);
    Annotation* annotation_at(const std::string& line, const char* refusal);

    SgroupEntry& entry(int index);
    SgroupEntry& entry_at(const std::string& line);
    Atom* atom(int number, const std::string& subject) const;
    Bond* bond(int number) const;

    Molecule& molecule_;
    std::vector<SgroupEntry> sgroups_;
    std::vector<Atom*> block_charged_;
    std::vector<Atom*> block_mass_;
    bool charges_seen_ = false;
    bool isotopes_seen_ = false;
    // What the "M  APO" lines read so far gave: their items, and the atom of each point.
    int attachment_items_ = 0;
    std::array<Atom*, 2> attachment_atoms_{};
    std::vector<std::pair<Abbreviation*, Annotation*>> hierarchy_;
};

}  // namespace quorvane

#pragma once
// Data S-groups: a named value attached to atoms and bonds.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quorvane {

class Atom;
class Bond;
class Molecule;

class Annotation {
  public:
    // Made empty by Molecule::add_annotation.
    Annotation(Molecule& owner, std::int32_t sgroup_number, std::string data_text,
               std::string field_name_text)
        : molecule(&owner),
          number(sgroup_number),
          data(std::move(data_text)),
          field_name(std::move(field_name_text)) {}

    Molecule* molecule;
    std::int32_t number;  // S-group number, shared with the abbreviations' numbering
    std::string data;
    std::string field_name;
    std::vector<Atom*> atoms;
    std::vector<Bond*> bonds;
};

}  // namespace quorvane

#pragma once
// The records of the modification file set: one modification (an SD record), one alternative
// name and one UniProt terminal name (a line of a tab-separated file). Every field is a text,
// filled by the name the file gives it.

#include <map>
#include <string>

namespace quorvane {

class DataRecord {
  public:
    virtual ~DataRecord() = default;
    // The field table points into the record itself: a copy would fill the original.
    DataRecord(const DataRecord&) = delete;
    DataRecord& operator=(const DataRecord&) = delete;

    // Empties every field, then applies the record's defaults.
    void clear();
    // Fills the field of that name, matched ignoring case; a name that is no field of the
    // record is ignored.
    void set_field(const std::string& name, const std::string& value);
    virtual void apply_defaults() = 0;

  protected:
    DataRecord() = default;
    void add_field(const std::string& name, std::string& member);

  private:
    std::map<std::string, std::string*> fields_;
};

// A modification; its structure is the molfile of the SD record, not a field.
class ModRecord : public DataRecord {
  public:
    ModRecord();
    void apply_defaults() override;

    std::string id;
    std::string primary_name;
    // One-letter residue code + "-residue", or "N-terminal" or "C-terminal".
    std::string type;
    std::string unique_extra_key;
    std::string uniprot_name;
    std::string uniprot_name_dform;
    std::string gpmaw_name;
    std::string comments;  // escaped
    // Local-edit flag then enabled flag, each 'Y' or 'N'.
    std::string flags;
};

class AltNameRecord : public DataRecord {
  public:
    AltNameRecord();
    void apply_defaults() override;

    std::string id;
    std::string alt_name;
    std::string primary_name;
    // ' ', 'N' or 'C'; empty counts as ' '.
    std::string primary_name_terminal;
    // "d" for a D-form name, else empty.
    std::string transform;
    std::string comments;
    std::string flags;
};

class UniTermRecord : public DataRecord {
  public:
    UniTermRecord();
    void apply_defaults() override;

    std::string id;
    std::string name;
    std::string terminal;  // 'N' or 'C'
    std::string terminal_mod_name;
    std::string residue_code;
    std::string residue_mod_name;
    std::string residue_transform;  // "d" or empty
    std::string comments;
    std::string flags;
};

}  // namespace quorvane

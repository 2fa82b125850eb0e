#pragma once
// The data module for version 5 modification databases. It never opens the file itself: the
// core library holds the one connection and every statement runs through its SQL pass-through,
// handle 0 for selects and look-ups, handle 1 for inserts and updates, every value bound as a
// parameter. Written rows are read back, so the tables show what the database stored,
// including the masses, formulas and keys that the core library computed.

#include <QObject>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "clients/admin/abstract_data_module.h"

namespace quorvane::admin {

class TSqLiteDataModuleV5 : public QObject, public TAbstractDataModule {
    Q_OBJECT

  public:
    explicit TSqLiteDataModuleV5(client::CoreLibrary& core = client::core(),
                                 QObject* parent = nullptr);

    void OpenDatabaseFile(const std::string& file_name) override;
    void OpenDataSets() override;
    bool IsOpen() const override { return open_; }
    void ReloadModifications() override;
    void ReloadUniTermNames() override;

    TRecordTable& FindDataSet(const std::string& name) override;
    void SelectModification(int row) override;

    StructureKeys GetStructureKeys(const std::string& molfile) override;
    client::DuplicateNames DupcheckModificationKeys(const std::string& record_id,
                                                    const StructureKeys& keys,
                                                    const std::string& unique_extra_key,
                                                    char terminal_endpoint) override;

    std::string InsertModification(const ModificationValues& values) override;
    void UpdateModification(const std::string& record_id,
                            const ModificationValues& values) override;
    std::string InsertAltName(const std::string& modification_id,
                              const AltNameValues& values) override;
    void UpdateAltName(const std::string& record_id, const AltNameValues& values) override;
    std::string InsertUniTermName(const UniTermValues& values) override;
    void UpdateUniTermName(const std::string& record_id, const UniTermValues& values) override;

    std::string TransformStructure(const std::string& molfile, const std::string& parameter,
                                   const std::string& operation) override;
    std::string GetCoreVersion() override;
    bool IsRemote() const override { return false; }
    std::string GetDatabaseVersion() override;
    std::string GetResidueStructure(char residue_code) override;
    std::string GetRenderInfo(const std::string& molfile) override;
    std::string StoredStructureProblem(const std::string& molfile, const std::string& residue_code,
                                       const std::string& terminal_endpoint) override;

  private:
    using Parameters = std::vector<std::string>;

    void LoadModifications();
    void LoadAltNames(const std::string& modification_id);
    void LoadUniTermNames();
    void ReadAllRows(const std::string& sql, const Parameters& parameters, TRecordTable& table);
    QVariantList ReadRow(const TRecordTable& table);
    // Reads the one row of the select and puts it in place of the record with the id, or
    // appends it; makes it current.
    void RefreshRecord(const std::string& sql, const std::string& id, TRecordTable& table);
    std::string LookupId(const std::string& sql, const Parameters& parameters);

    void CheckName(const std::string& name);
    // UniProt names are prose with blanks, checked by a rule of their own.
    void CheckUniprotName(const std::string& name);
    // Refuses names by which protein texts would reach another enabled modification too;
    // modification_id is the modification's own row, empty for a new one.
    void CheckNamesFree(const std::string& modification_id, const std::vector<std::string>& names,
                        const std::string& gpmaw_name, const std::string& residue_code,
                        const std::string& terminal_endpoint);
    // record_id: the row an update writes, empty for an insert.
    void SetModificationParams(const std::string& record_id, const ModificationValues& values);
    // What the values store of their structure: its masses, formulas and keys. A structure the
    // check refuses is kept as stored while the record stays disabled with the structure and
    // kind it has; enabled, it is refused, saying how to mend it.
    struct CheckedStructure {
        client::ModificationDataCheck check;
        StructureKeys keys;
    };
    CheckedStructure CheckStructure(const std::string& record_id, const ModificationValues& values);
    // The core's check of the structure for the kind: a residue code, or " " and the endpoint.
    client::ModificationDataCheck CheckStructureOfKind(const std::string& molfile,
                                                       const std::string& residue_code,
                                                       const std::string& terminal_endpoint);
    // The stored row's structure, its kind and what was computed of it; none without the row.
    struct StoredStructure {
        std::string molfile;
        std::string residue_code;
        std::string terminal_endpoint;
        CheckedStructure checked;
    };
    std::optional<StoredStructure> StoredStructureOf(const std::string& record_id);
    // The modification the alternative name belongs to: its id, residue code and endpoint, and
    // whether it is enabled; `sql` finds it by the parameter.
    struct NameOwner {
        std::string id;
        std::string residue_code;
        std::string terminal_endpoint;
        bool enabled = false;
    };
    NameOwner AltNameOwner(const char* sql, const std::string& id);
    void SetAltNameParams(const NameOwner& owner, const AltNameValues& values);
    // record_id: the row an update writes, empty for an insert.
    void SetUniTermParams(const std::string& record_id, const UniTermValues& values);
    void BindText(unsigned index, const std::string& text);      // empty text: NULL
    void BindTextAsIs(unsigned index, const std::string& text);  // empty text stays empty
    void BindFlag(unsigned index, bool flag);

    client::CoreLibrary& core_;
    bool open_ = false;
    bool loading_ = false;         // no alternative names are read while modifications are filled
    std::string alt_names_owner_;  // the modification whose names AltNameDataSet holds
    TRecordTable* mod_data_set_;
    TRecordTable* alt_name_data_set_;
    TRecordTable* uni_term_data_set_;
    // The core's answer for a structure and kind never changes; the grid asks on every paint.
    // By structure, residue code and endpoint.
    std::map<std::tuple<std::string, std::string, std::string>, std::string> structure_problems_;
};

// A new record id: a random UUID as 32 upper-case hexadecimal digits.
std::string NewRecordId();

}  // namespace quorvane::admin

#pragma once
// What the windows of the administration program may do with the modification database. The
// windows call only this interface; TSqLiteDataModuleV5 implements it for version 5
// databases. Every failure throws ClientError with the text the user sees; a refused write
// changes neither the database nor the tables.

#include <string>
#include <string_view>

#include "clients/admin/record_table.h"
#include "clients/shared/client_error.h"
#include "clients/shared/core_library.h"

namespace quorvane::admin {

// What GetDatabaseVersion gives, before the reason, when the version cannot be read.
inline constexpr std::string_view kUnreadableDatabaseVersion =
    ":: ERROR :: Unable to read database version string: ";

// The values of a modification as the editor gives them. A residue modification has a
// residue code (one letter) and the terminal endpoint " "; a terminal modification the residue
// code " " and the endpoint "N" or "C". An empty unique extra key is stored as "-".
struct ModificationValues {
    std::string primary_name;
    std::string molfile;
    std::string unique_extra_key;
    std::string residue_code = " ";
    std::string terminal_endpoint = " ";
    std::string uniprot_name;
    std::string uniprot_name_dform;
    std::string gpmaw_name;
    std::string comments;
    bool is_local_edit = true;
    bool is_enabled = true;
};

struct AltNameValues {
    std::string alternative_name;
    bool dform = false;  // the name denotes the D-form of the modification
    std::string comments;
    bool is_local_edit = true;
    bool is_enabled = true;
};

// A UniProt terminal name: a terminal modification (by primary name and endpoint) combined
// with either a residue code or a residue modification (by primary name), not both.
struct UniTermValues {
    std::string name;
    std::string terminal_mod_name;
    std::string terminal_endpoint = "N";
    std::string residue_code;
    std::string residue_mod_name;
    bool residue_dform = false;
    std::string comments;
    bool is_local_edit = true;
    bool is_enabled = true;
};

struct StructureKeys {
    std::string key;
    std::string dform_key;  // the key of the mirror image
};

class TAbstractDataModule {
  public:
    virtual ~TAbstractDataModule() = default;

    // Hands the file to the core library, which opens it at the first statement.
    virtual void OpenDatabaseFile(const std::string& file_name) = 0;
    // Fills the three tables; the alternative names follow the current modification.
    virtual void OpenDataSets() = 0;
    virtual bool IsOpen() const = 0;
    // Read the table again and keep the current row on the same record when it is still there.
    virtual void ReloadModifications() = 0;
    virtual void ReloadUniTermNames() = 0;

    // "ModDataSet", "AltNameDataSet" or "UniTermDataSet"; another name throws.
    virtual TRecordTable& FindDataSet(const std::string& name) = 0;
    // Makes the row of ModDataSet current and fills AltNameDataSet with its names; -1 (no row
    // shown) empties AltNameDataSet and leaves ModDataSet as it is.
    virtual void SelectModification(int row) = 0;

    virtual StructureKeys GetStructureKeys(const std::string& molfile) = 0;
    // The modification (and the modification whose D-form) the structure would duplicate;
    // record_id is the edited record's own id, empty for a new one.
    virtual client::DuplicateNames DupcheckModificationKeys(const std::string& record_id,
                                                            const StructureKeys& keys,
                                                            const std::string& unique_extra_key,
                                                            char terminal_endpoint) = 0;

    // Each write checks, stores, reads the stored row back into its table and makes it
    // current; an insert returns the new record's id.
    virtual std::string InsertModification(const ModificationValues& values) = 0;
    virtual void UpdateModification(const std::string& record_id,
                                    const ModificationValues& values) = 0;
    virtual std::string InsertAltName(const std::string& modification_id,
                                      const AltNameValues& values) = 0;
    virtual void UpdateAltName(const std::string& record_id, const AltNameValues& values) = 0;
    virtual std::string InsertUniTermName(const UniTermValues& values) = 0;
    virtual void UpdateUniTermName(const std::string& record_id, const UniTermValues& values) = 0;

    virtual std::string TransformStructure(const std::string& molfile, const std::string& parameter,
                                           const std::string& operation) = 0;
    virtual std::string GetCoreVersion() = 0;
    virtual bool IsRemote() const = 0;
    // Never throws: a failure gives kUnreadableDatabaseVersion and the reason.
    virtual std::string GetDatabaseVersion() = 0;
    virtual std::string GetResidueStructure(char residue_code) = 0;
    virtual std::string GetRenderInfo(const std::string& molfile) = 0;

    // A residue structure cleaned and turned as OK stores it and as a peptide places it: point
    // 1 left, point 2 level to its right, groups off the stubs. Any other structure, and one
    // the core cannot turn, comes back as it is.
    std::string AsDrawnForResidues(const std::string& molfile) {
        try {
            return TransformStructure(molfile, "", "CLR");
        } catch (const client::ClientError&) {
            return molfile;
        }
    }
    // The picture of a stored structure: a record that keeps another program's coordinates
    // would draw its attachment points' stubs over its bonds.
    std::string GetStoredRenderInfo(const std::string& molfile) {
        return GetRenderInfo(AsDrawnForResidues(molfile));
    }
    // The picture of a record as a chain places it, turned and at the chain's bond length: a
    // residue record (a residue code), else a terminal one of the endpoint. A residue record
    // that no chain can be built through (numbered the wrong way round) fails with the reason.
    std::string GetPlacedRenderInfo(const std::string& molfile, const std::string& residue_code,
                                    const std::string& terminal_endpoint) {
        const bool residue = !residue_code.empty() && residue_code != " ";
        return GetRenderInfo(
            TransformStructure(molfile, residue ? std::string() : terminal_endpoint, "PLC"));
    }
    // Why a stored modification's structure cannot serve its kind (a residue code, or " " and
    // the endpoint), as the core's structure check says, with what the user can do about it;
    // empty when it can. Never throws.
    virtual std::string StoredStructureProblem(const std::string& molfile,
                                               const std::string& residue_code,
                                               const std::string& terminal_endpoint) = 0;
};

}  // namespace quorvane::admin

#pragma once
// The only road from a client program to the core library libvantrel_desktop.so.5: it finds
// the library's home folder from the environment at the first call, loads the library by full
// path, binds its exports by name, points it at the default modification database (watched
// for outside writes) and offers one wrapper per export. A wrapper checks its texts, calls the
// export, turns a failure into a ClientError carrying the library's latest error text
// unchanged, and copies every returned text at once (the library reuses its result memory).
//
// Home folder: VANTREL_DESKTOP_5_HOME, else VANTREL_FOR_SPREADSHEETS_5_HOME; it must be an
// absolute path. Library: <home>/lib/libvantrel_desktop.so.5; default database:
// <home>/db/vantrel_desktop_mod_db.database. Texts are UTF-8 both ways.
//
// Programs use the process-wide object, core(); tests make their own. Not thread-safe, like
// the core library: one thread per process calls it.

#include <memory>
#include <string>
#include <vector>

namespace quorvane::client {

// What VntlDsk_check_modification_data writes: for "MOD" and "TRM" the average mass and the
// formula, then the mass and the formula of the change; for "KEY" the structure key and the
// key of the mirror image (masses 0); for "NAM" and "UNI" nothing.
struct ModificationDataCheck {
    double mass = 0;
    std::string result1;
    double delta_mass = 0;
    std::string result2;
};

// The stored modifications that a structure would duplicate; empty when there is none.
struct DuplicateNames {
    std::string matching_name;
    std::string dform_matching_name;
};

// A UniProt terminal name about to be stored enabled, with the rows of the modifications it
// names: its own row (empty for a new one), the terminal modification's, and a residue code or
// a residue modification's row (the other empty), "d" for the D form.
struct UniprotTerminalNameRows {
    std::string id;
    std::string name;
    std::string terminal_mod_id;
    std::string residue_code;
    std::string residue_mod_id;
    std::string residue_transform;
};

class CoreLibrary {
  public:
    CoreLibrary();
    ~CoreLibrary();  // frees the library when it was loaded
    CoreLibrary(const CoreLibrary&) = delete;
    CoreLibrary& operator=(const CoreLibrary&) = delete;

    // Start-up and support.
    static std::string GetCoreHomeDir();    // with a trailing '/'; empty when neither is set
    void LoadCoreLibrary();                 // start-up; returns at once once it has succeeded
    void CheckCoreResult(int status);       // non-zero: throws the latest error text
    std::string GetCoreDbFilename() const;  // does not start the library
    void CoreSetDbFilename(const std::string& file_name);  // monitored

    // The core library's own texts and state.
    std::string CoreVersionString();
    std::string CoreLatestErrorMessage();
    void CoreReset();

    // Protein and formula functions (codes and options as the core library's header says).
    std::string CoreUnaryProteinFunc(const std::string& input, int code,
                                     const std::string& options);
    double CoreProteinMw(const std::string& input, int code);
    // Unary protein results known to be longer are refused before the work; 0: no limit.
    void CoreSetResultLimit(int length);
    std::string CoreBinaryProteinFunc(const std::string& input, const std::string& reference,
                                      int code, const std::string& parameter);
    double CoreFingerprintDistance(const std::string& fingerprint1,
                                   const std::string& fingerprint2);
    double CoreUnaryFormulaFunc(const std::string& formula, int code);
    std::string CoreBinaryFormulaFunc2(const std::string& formula, const std::string& operand,
                                       int code, const std::string& options);
    int CoreFormulaElementCount(const std::string& formula, const std::string& element);

    // Modification data.
    std::string CoreTransformModificationStructure(const std::string& structure,
                                                   const std::string& parameter,
                                                   const std::string& operation);
    ModificationDataCheck CoreCheckModificationData(const std::string& data,
                                                    const std::string& check_kind, char character);
    DuplicateNames CoreDupcheckModificationKeys(const std::string& id,
                                                const std::string& structure_key,
                                                const std::string& dform_structure_key,
                                                const std::string& unique_extra_key,
                                                char terminal_endpoint);
    // The message naming the enabled modification, other than the record id, that one of the
    // names or the GPMAW name already names (names: primary, UniProt and alternative names;
    // the id's stored alternative names and UniProt terminal names count too); empty when
    // there is none.
    std::string CoreDupcheckModificationNames(const std::string& id,
                                              const std::vector<std::string>& names,
                                              const std::string& gpmaw_name, char residue_code,
                                              char terminal_endpoint);
    // The message naming the record, other than the UniProt terminal name's own row, whose name
    // UniProt texts would confuse with this enabled UniProt terminal name, or that already names
    // what it names, or what UniProt texts read the name as instead; empty when there is none.
    std::string CoreDupcheckUniprotTerminalName(const UniprotTerminalNameRows& name);

    // Import and export of the modification file set; an empty file name is no such file.
    void CoreBeginImport(const std::string& sd_file, const std::string& alt_names_file,
                         const std::string& uniprot_terminal_names_file);
    // more, data_type and action are filled by the core library (left as they were when
    // every file has ended); returns the record's log line.
    std::string CoreImportRecord(bool& more, char& data_type, char& action);
    void CoreEndImport(bool accept);
    void CoreExportDatabaseToFile(const std::string& database_file, const std::string& sd_file,
                                  const std::string& alt_names_file,
                                  const std::string& uniprot_terminal_names_file, bool use_filter,
                                  const std::string& id_list);

    // SQL pass-through on the library's database connection, statement handles 0 to 4095.
    void CoreSqlPrepareStatement(int handle, const std::string& sql);
    void CoreSqlBindString(int handle, unsigned index, const std::string& text, bool null_if_empty);
    void CoreSqlBindDouble(int handle, unsigned index, double value);
    void CoreSqlExecDml(int handle);
    void CoreSqlExecSelect(int handle);
    bool CoreSqlNextRecord(int handle);
    std::string CoreSqlGetString(int handle, unsigned column);
    double CoreSqlGetDouble(int handle, unsigned column);
    void CoreSqlCloseSelect(int handle);

  private:
    struct Slots;

    void load_and_bind();
    void bind_slots();
    void point_at_default_database();
    void set_db_filename(const std::string& file_name);
    void unload();

    void* module_ = nullptr;
    std::unique_ptr<Slots> slots_;
    bool database_set_ = false;  // steps after binding are retried until they succeed
    std::string home_;
    std::string db_file_name_;
};

// The process-wide binding that the programs use.
CoreLibrary& core();

}  // namespace quorvane::client

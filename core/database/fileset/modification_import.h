#pragma once
// Import of a modification file set into the open modification database, one record per
// call, inside one transaction: begin opens the inputs and the transaction, import_record
// reads, checks and stores the next record and tells what it did, end commits or rolls back.
// Rows marked as locally edited are never overwritten, and a record is read and checked whole
// before any row changes.

#include <string>

#include "core/database/fileset/data_records.h"
#include "core/database/fileset/file_set_readers.h"
#include "core/database/fileset/other_case_values.h"

namespace quorvane {

class ModificationImport {
  public:
    ModificationImport();
    ModificationImport(const ModificationImport&) = delete;
    ModificationImport& operator=(const ModificationImport&) = delete;

    // Opens the database completely, the inputs given (a null name: no such file), and
    // starts the transaction; an import still in progress is rolled back first. When the
    // transaction cannot be started, or the database cannot be written, the inputs are closed
    // again and SQLite's reason is thrown.
    void begin(const char* sd_file, const char* alt_names_file,
               const char* uniprot_terminal_names_file);

    // Imports the next record of the first input still open (SD file, alternative names,
    // UniProt terminal names). A bad record is reported through action 'E' and the message;
    // the call then still succeeds. Throws when no import is in progress or its transaction
    // is gone (the database was closed or switched meanwhile), and when a record's failure
    // made SQLite roll back the transaction (a full disk): then with that record's message,
    // and the import has ended.
    void import_record();

    // Commits (accept) or rolls back the transaction, closes the inputs and empties the
    // modification registry, which refills from the changed database on demand.
    void end(bool accept);

    bool transaction_active() const { return transaction_active_; }
    // 1 while any input is still open.
    char more() const { return more_; }
    // Kind of the last record: 'R', 'N' or 'C' modification, 'A' alternative name,
    // 'U' UniProt terminal name; '?' for a modification record whose type field names no kind
    // (or was not read). A refused record tells its own kind too.
    char data_type() const { return data_type_; }
    // 'I' inserted, 'U' updated, 'S' skipped, 'E' error.
    char action() const { return action_; }
    // The last call's log text.
    const std::string& message() const { return message_; }

  private:
    void close_inputs();
    // The lists of values stored in another case are read again at their next use: in a new
    // import, and when rows were written since the import's last call (by SQL of the client's
    // own on the connection).
    void forget_other_case_values();
    void forget_other_case_values_if_written();
    void note_changes_seen();
    // After a failed record: ends the import, throwing the record's message, when SQLite
    // rolled back the transaction.
    void end_if_transaction_lost();
    void import_sd_record();
    void import_alt_name_record();
    void import_uniprot_terminal_name_record();
    // Runs one record's import, turning its failure into action 'E' and a message placed by
    // record and line and naming the record by `name` (the record's name field as read so far).
    template <class Import>
    void guarded(ImportInput& input, const std::string& name, Import&& import);

    ImportInput sd_input_;
    ImportInput alt_names_input_;
    ImportInput uniprot_terminal_names_input_;
    bool transaction_active_ = false;
    char more_ = 0;
    char data_type_ = 'R';
    char action_ = 'S';
    std::string message_;
    ModRecord mod_record_;
    AltNameRecord alt_name_record_;
    UniTermRecord uniterm_record_;
    std::string molfile_;
    OtherCaseValues other_case_modification_ids_;
    OtherCaseValues other_case_structure_keys_;
    OtherCaseValues other_case_alt_name_ids_;
    OtherCaseValues other_case_uniprot_terminal_name_ids_;
    // The connection's count of changed rows after the import's last call.
    long long changes_seen_ = -1;
};

// The one import of the process.
ModificationImport& modification_import();

}  // namespace quorvane

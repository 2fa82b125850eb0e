// Import and export of the modification file set.

#include <string>

#include "core/api/export_boundary.h"
#include "core/api/library_state.h"
#include "core/api/vantrel_desktop.h"
#include "core/database/fileset/modification_export.h"
#include "core/database/fileset/modification_import.h"

using namespace quorvane;

int VntlDsk_begin_import(const char* sd_file, const char* alt_names_file,
                         const char* uniprot_terminal_names_file) {
    // The three file names are passed on to begin without a null check.
    return run_export([&](LibraryState&) {
        modification_import().begin(sd_file, alt_names_file, uniprot_terminal_names_file);
    });
}

int VntlDsk_import_record(unsigned char* more, char* data_type, char* action,
                          const char** message) {
    return run_export([&](LibraryState&) {
        // All four places are checked before import_record runs, so a null place fails the call
        // without reading a record.
        required(more, "place for the more flag", "VntlDsk_import_record");
        required(data_type, "place for the data type", "VntlDsk_import_record");
        required(action, "place for the action", "VntlDsk_import_record");
        required(message, "place for the message", "VntlDsk_import_record");
        // The outputs are written only after import_record returns; when it throws, the caller's
        // places keep their old contents.
        ModificationImport& import = modification_import();
        import.import_record();
        *more = static_cast<unsigned char>(import.more());
        *data_type = import.data_type();
        *action = import.action();
        *message = import.message().c_str();
    });
}

int VntlDsk_end_import(int accept) {
    // Any nonzero accept counts as acceptance.
    return run_export([&](LibraryState&) { modification_import().end(accept != 0); });
}

int VntlDsk_export_database_to_file(const char* database_file, const char* sd_file,
                                    const char* alt_names_file,
                                    const char* uniprot_terminal_names_file) {
    // The older export: the same file set, unfiltered and with no id list.
    return VntlDsk_export_database_to_file2(database_file, sd_file, alt_names_file,
                                            uniprot_terminal_names_file, 0, nullptr);
}

int VntlDsk_export_database_to_file2(const char* database_file, const char* sd_file,
                                     const char* alt_names_file,
                                     const char* uniprot_terminal_names_file, int use_filter,
                                     const char* id_list) {
    return run_export([&](LibraryState&) {
        // Only the database file name is required; the other names and the id list are passed on
        // as given.
        required(database_file, "database file name", "VntlDsk_export_database_to_file2");
        // Only the low byte of use_filter is tested: 256 casts to 0 and turns the filter off.
        export_modification_file_set(database_file, sd_file, alt_names_file,
                                     uniprot_terminal_names_file,
                                     static_cast<unsigned char>(use_filter) != 0, id_list);
    });
}

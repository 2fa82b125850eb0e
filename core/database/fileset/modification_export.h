#pragma once
// Export of a modification database file into a modification file set: an SD file of
// modifications and tab-separated files of alternative names and UniProt terminal names, in
// the layout the import reads back. Reads databases of schema versions 3, 4 and 5 through a
// read-only connection of its own.

#include <string>

namespace quorvane {

// Writes the files whose names are given (a null name: that file is not written), limited,
// when use_filter is set, to the records whose identifiers id_list names (separated by ',',
// matched ignoring case). The SD file is always made when named; a tab file only when it has
// rows. Files are created exclusively, never over an existing file. Every write and the
// closing of every file is checked: on any failure the files this export created are removed
// and std::runtime_error (or sqlite3x::database_error) tells why, naming the file.
void export_modification_file_set(const std::string& database_file, const char* sd_file,
                                  const char* alt_names_file,
                                  const char* uniprot_terminal_names_file, bool use_filter,
                                  const char* id_list);

}  // namespace quorvane

#pragma once
// Writing the modification database as a file set (structures, alternative names, UniProt
// terminal names) through the core library, so that a failing export never costs the files
// that were there: the core library writes into private staging folders beside the targets,
// and only after it succeeded do the new files replace the old ones, all of them or none (as a
// ReplacingFileSet).

#include <string>
#include <vector>

class QAbstractItemModel;
class QString;

namespace quorvane::client {
class CoreLibrary;
}

namespace quorvane::admin {

class TRecordTable;

// An empty name: that file is not written.
struct ExportFileSet {
    std::string structures;
    std::string alt_names;
    std::string uniprot_terminal_names;
};

// The database file that the core library works on (it is started first, which points it at
// its default database when nobody chose another).
std::string CurrentDatabaseFile(client::CoreLibrary& core);

// The set named after a file: its last extension replaced by ".sdf", ".altnames.tsv" and
// ".uniterms.tsv", each kind only when chosen.
ExportFileSet ExportFileNames(const QString& name, bool structures, bool alt_names,
                              bool uniprot_terminal_names);
// The named files that exist, in set order.
std::vector<std::string> ExistingFiles(const ExportFileSet& files);

// Exports the database into the set, replacing files of the set that exist. A named file that
// the export does not make (a table without rows) is removed, so the set on disk is always the
// export's whole result. On any failure every old file is left as it was; a process killed
// while it puts the files in place leaves the rest to the next writer in their folder, or to the
// program's next start (NotePendingSet).
void ExportDatabase(client::CoreLibrary& core, const std::string& database_file,
                    const ExportFileSet& files, bool use_filter, const std::string& id_list);

// Notes in the settings (or forgets) the folders of a set being put in place; failures are
// ignored.
void NotePendingSet(const std::vector<std::string>& folders, bool pending);
// Completes the sets noted and not forgotten: those of a program killed between their renames.
// A note is kept until its set is completed or nothing of it is left in its folder; what waits,
// and why, is returned as messages for the user.
std::vector<std::string> CompleteNotedSets();

// The ids of the records that a grid shows, in display order: the ID field of the table row
// behind each shown row (the grid's model is a proxy over the table's rows).
std::vector<std::string> ShownIds(const QAbstractItemModel& shown, const TRecordTable& table);

// The export filter for what the grids show: the shown modifications, all alternative names
// of those, and the shown UniProt terminal names, comma separated. Uses a temporary table on
// the core library's connection.
std::string CollectExportIds(client::CoreLibrary& core,
                             const std::vector<std::string>& modification_ids,
                             const std::vector<std::string>& uniprot_terminal_name_ids);

}  // namespace quorvane::admin

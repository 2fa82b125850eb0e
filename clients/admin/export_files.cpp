#include "clients/admin/export_files.h"

#include <QAbstractProxyModel>
#include <QFileInfo>
#include <string_view>
#include <utility>

#include "clients/admin/admin_settings.h"
#include "clients/admin/record_table.h"
#include "clients/shared/client_error.h"
#include "clients/shared/core_library.h"
#include "clients/shared/replacing_file.h"
#include "clients/shared/settings_file.h"
#include "clients/shared/staging_folder.h"

namespace quorvane::admin {
namespace {

constexpr int kSelectHandle = 0;

QString with_extension(const QString& name, const QString& extension) {
    const qsizetype dot = name.lastIndexOf('.');
    const bool has_extension = dot > name.lastIndexOf('/');
    return (has_extension ? name.left(dot) : name) + extension;
}

std::string chosen(bool wanted, const QString& name) {
    return wanted ? name.toStdString() : std::string();
}

// The core library's message names the files it wrote, which the user never chose: they are
// the staging folder's. Its exception class says nothing to the user either.
std::string users_message(std::string message, const ExportFileSet& staged,
                          const ExportFileSet& files) {
    constexpr std::string_view kClassPrefix = "class ";
    const std::size_t class_end = message.find(": ");
    if (message.starts_with(kClassPrefix) && class_end != std::string::npos) {
        message.erase(0, class_end + 2);
    }
    for (auto [staged_name, name] :
         {std::pair{&staged.structures, &files.structures},
          {&staged.alt_names, &files.alt_names},
          {&staged.uniprot_terminal_names, &files.uniprot_terminal_names}}) {
        for (std::size_t at = 0;
             !staged_name->empty() && (at = message.find(*staged_name, at)) != std::string::npos;
             at += name->size()) {
            message.replace(at, staged_name->size(), *name);
        }
    }
    return message;
}

}  // namespace

std::string CurrentDatabaseFile(client::CoreLibrary& core) {
    core.LoadCoreLibrary();
    return core.GetCoreDbFilename();
}

ExportFileSet ExportFileNames(const QString& name, bool structures, bool alt_names,
                              bool uniprot_terminal_names) {
    return {chosen(structures, with_extension(name, ".sdf")),
            chosen(alt_names, with_extension(name, ".altnames.tsv")),
            chosen(uniprot_terminal_names, with_extension(name, ".uniterms.tsv"))};
}

std::vector<std::string> ExistingFiles(const ExportFileSet& files) {
    std::vector<std::string> existing;
    for (const std::string* name :
         {&files.structures, &files.alt_names, &files.uniprot_terminal_names}) {
        if (!name->empty() && QFileInfo::exists(QString::fromStdString(*name))) {
            existing.push_back(*name);
        }
    }
    return existing;
}

void ExportDatabase(client::CoreLibrary& core, const std::string& database_file,
                    const ExportFileSet& files, bool use_filter, const std::string& id_list) {
    // A name that holds no regular file (a FIFO, a device), or a file left alone (read-only,
    // with other names), stops the export before anything is written.
    client::ReplacingFileSet set({files.structures, files.alt_names, files.uniprot_terminal_names});
    const ExportFileSet staged_files{set.StagedName(0), set.StagedName(1), set.StagedName(2)};
    try {
        core.CoreExportDatabaseToFile(database_file, staged_files.structures,
                                      staged_files.alt_names, staged_files.uniprot_terminal_names,
                                      use_filter, id_list);
    } catch (const client::ClientError& error) {
        throw client::ClientError(users_message(error.what(), staged_files, files));
    }
    // A kind that the export did not make (a table without rows) removes its old file, so the
    // set on disk is always the export's whole result.
    NotePendingSet(set.Folders(), true);
    set.Commit();
    NotePendingSet(set.Folders(), false);
}

void NotePendingSet(const std::vector<std::string>& folders, bool pending) {
    try {
        const std::unique_ptr<client::SettingsFile> settings = OpenSettings();
        std::vector<std::string> noted = ReadPendingSetFolders(*settings);
        for (const std::string& folder : folders) {
            std::erase(noted, folder);
            if (pending) {
                noted.push_back(folder);
            }
        }
        WritePendingSetFolders(*settings, noted);
        SaveSettingsUnlessRefused(*settings);
    } catch (const std::exception&) {
        // Only a help for the next start: the next writer in the folder completes the set too.
    }
}

std::vector<std::string> CompleteNotedSets() {
    std::vector<std::string> waiting;
    try {
        const std::unique_ptr<client::SettingsFile> settings = OpenSettings();
        std::vector<std::string> noted = ReadPendingSetFolders(*settings);
        if (noted.empty()) {
            return waiting;
        }
        // A folder out of reach now (moved, on a share not mounted, behind a link the walk
        // refuses) keeps its note: its set is completed at a later start that reaches it.
        std::erase_if(noted, [&](const std::string& folder) {
            const std::string why = client::CompleteSetsLeftIn(folder);
            if (!why.empty()) {
                waiting.push_back("The files that an export or a backup was writing into \"" +
                                  folder +
                                  "\" were left part new and part old when it was "
                                  "stopped, and cannot be completed now: " +
                                  why + ". The next start that reaches the folder completes them.");
            }
            return why.empty();
        });
        WritePendingSetFolders(*settings, noted);
        SaveSettingsUnlessRefused(*settings);
    } catch (const std::exception&) {
        // Sets left pending are completed by the next writer in their folders, and refused
        // by the import meanwhile.
    }
    return waiting;
}

std::vector<std::string> ShownIds(const QAbstractItemModel& shown, const TRecordTable& table) {
    const auto* proxy = qobject_cast<const QAbstractProxyModel*>(&shown);
    std::vector<std::string> ids;
    for (int row = 0; row < shown.rowCount(); ++row) {
        const int source_row =
            proxy != nullptr ? proxy->mapToSource(shown.index(row, 0)).row() : row;
        ids.push_back(table.Text(source_row, "ID").toStdString());
    }
    return ids;
}

std::string CollectExportIds(client::CoreLibrary& core,
                             const std::vector<std::string>& modification_ids,
                             const std::vector<std::string>& uniprot_terminal_name_ids) {
    try {
        core.CoreSqlPrepareStatement(kSelectHandle, "delete from export_temp_ids;");
    } catch (const client::ClientError&) {
        // The temporary table does not exist yet on this connection.
        core.CoreSqlPrepareStatement(
            kSelectHandle,
            "create temporary table export_temp_ids as select * from xlation_ids where 1 = 2;");
    }
    core.CoreSqlExecDml(kSelectHandle);
    core.CoreSqlPrepareStatement(kSelectHandle, "insert into export_temp_ids values (?);");
    for (const std::string& id : modification_ids) {
        core.CoreSqlBindString(kSelectHandle, 1, id, false);
        core.CoreSqlExecDml(kSelectHandle);
    }
    std::vector<std::string> ids = modification_ids;
    core.CoreSqlPrepareStatement(kSelectHandle,
                                 "select id from alt_mod_names where modification_id in (select "
                                 "* from export_temp_ids);");
    core.CoreSqlExecSelect(kSelectHandle);
    while (core.CoreSqlNextRecord(kSelectHandle)) {
        ids.push_back(core.CoreSqlGetString(kSelectHandle, 0));
    }
    core.CoreSqlCloseSelect(kSelectHandle);
    ids.insert(ids.end(), uniprot_terminal_name_ids.begin(), uniprot_terminal_name_ids.end());
    std::string list;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        list += (i == 0 ? "" : ",") + ids[i];
    }
    return list;
}

}  // namespace quorvane::admin

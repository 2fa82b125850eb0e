/*
 * Exports the modification database to as many as three files: an SD file of modifications and two
 * TAB-separated name files. Every requested file name is checked first, for length and prior
 * existence. A read-only connection then builds temporary views, shaped by the database version
 * and optionally filtered by an ID list, and streams each view into an OutputFile inside one
 * transaction. OutputFile creates its file exclusively in a walked folder, buffers writes and
 * syncs on close. If anything throws, every file created so far is removed and the error is
 * rethrown. Values that would not read back as written are refused.
 */
#include "core/database/fileset/modification_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/base/os_utils.h"
#include "core/database/modification_database.h"
#include "core/database/sqlite3x.h"
#include "pathwalk/path_parts.h"
#include "pathwalk/written_path.h"

namespace quorvane {
namespace {

using sqlite3x::database_error;
using sqlite3x::SqlCommand;
using sqlite3x::SqlConnection;
using sqlite3x::SqlReader;

// write appends first and flushes once this size is reached, so one write can leave more than this
// in the buffer before it goes out.
constexpr std::size_t kWriteBufferSize = 64 * 1024;
const char* const kCrLf = "\r\n";

// The system's text for an errno code without its line break.
std::string error_text(int code) {
    std::string text = os_error_message(code);
    // The trailing line break is stripped so the text fits inside the one-line messages built by
    // fail and fail_to_create.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// An output file this export creates: made exclusively, written through a buffer, every
// write, the sync to the disk and the close checked.
class OutputFile {
  public:
    // exists_message_ is raised when openat reports EEXIST, which covers a file that appears
    // between the early existence check and create.
    OutputFile(std::string name, std::string exists_message)
        : name_(std::move(name)), exists_message_(std::move(exists_message)) {}
    // The destructor only closes the descriptor, without checking the result or removing the file;
    // removal happens only through remove_if_created.
    ~OutputFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the file; it must not exist. Its folder is walked and checked as every writer's
    // (pathwalk/written_path.h), and the file is made in the folder that was checked.
    void create() {
        refuse_name_of_folder();
        pathwalk::WrittenPath folder = pathwalk::ResolveWrittenPath(pathwalk::FolderOf(name_));
        if (!folder.refused.empty()) {
            throw std::runtime_error("Unable to create the file '" + name_ +
                                     "': " + folder.refused + ".");
        }
        // A path that resolved without error but is not a folder is reported as ENOTDIR if
        // something exists there, otherwise as ENOENT.
        if (folder.error == 0 && !S_ISDIR(folder.info.st_mode)) {
            folder.error = folder.exists ? ENOTDIR : ENOENT;
        }
        if (folder.error != 0) {
            fail_to_create(folder.error);
        }
        // The folder descriptor is kept, so openat and a later unlinkat both work in the folder
        // that was checked instead of resolving the path again.
        folder_ = std::move(folder.folder);
        name_in_folder_ = pathwalk::NameOf(name_);
        // O_EXCL makes the open fail with EEXIST whenever the name already exists, which
        // fail_to_create turns into exists_message_; 0666 is further reduced by the process umask.
        fd_ = ::openat(folder_.get(), name_in_folder_.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            fail_to_create(errno);
        }
        // created_ is set only after the open succeeded, so remove_if_created never unlinks a file
        // this object did not make.
        created_ = true;
    }

    void write(std::string_view text) {
        buffer_ += text;
        if (buffer_.size() >= kWriteBufferSize) {
            flush();
        }
    }

    // Written out and on the disk: a file reported written survives a crash, and a write the
    // disk lost (reported only now by some) fails here.
    void close() {
        flush();
        if (::fsync(fd_) != 0) {
            fail(errno);
        }
        // fd_ is cleared before ::close, so neither the destructor nor remove_if_created closes
        // the descriptor again, even when close fails. created_ stays true, so a failure in a
        // later file still unlinks this one.
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            fail(errno);
        }
    }

    // Removes the file when this export made it.
    void remove_if_created() noexcept {
        // noexcept: the results of close and unlinkat are ignored, because this runs while another
        // exception is being handled.
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
        if (created_) {
            ::unlinkat(folder_.get(), name_in_folder_.c_str(), 0);
            created_ = false;
        }
    }

  private:
    // A name ending in "/" or "/." names a folder, which is told as every writer tells it.
    void refuse_name_of_folder() const {
        const std::string last = pathwalk::NameOf(name_);
        // Only a last component that is empty or "." names a folder. Any other name returns here
        // without resolving the whole path.
        if (!last.empty() && last != ".") {
            return;
        }
        const pathwalk::WrittenPath named = pathwalk::ResolveWrittenPath(name_);
        // When missing_folder_named is false, nothing is thrown here, and create goes on to
        // resolve the parent folder.
        if (named.missing_folder_named) {
            throw std::runtime_error("Unable to create the file '" + name_ +
                                     "': " + pathwalk::WhyNoFolderNamed(name_, named) + ".");
        }
    }

    [[noreturn]] void fail_to_create(int code) const {
        if (code == EEXIST) {
            throw std::runtime_error(exists_message_);
        }
        throw std::runtime_error("Unable to create the file '" + name_ + "': " + error_text(code));
    }

    void flush() {
        std::size_t done = 0;
        while (done < buffer_.size()) {
            // A loop is needed because write may take only part of the buffer: done advances by
            // each short write, and an EINTR interruption simply retries.
            const ssize_t written = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                fail(errno);
            }
            done += static_cast<std::size_t>(written);
        }
        // The buffer is cleared only after every byte is written; fail throws before this, leaving
        // the unsent text in the buffer.
        buffer_.clear();
    }

    [[noreturn]] void fail(int code) const {
        throw std::runtime_error("Writing to '" + name_ + "' failed: " + error_text(code));
    }

    std::string name_;
    std::string exists_message_;
    pathwalk::Descriptor folder_;  // the folder checked, where the file is made
    std::string name_in_folder_;
    int fd_ = -1;
    // created_ is true from a successful create until remove_if_created; it decides whether the
    // file is unlinked.
    bool created_ = false;
    std::string buffer_;
};

// The export's own connection, closed however the export ends.
class ExportConnection {
  public:
    // The connection is opened read-only, and the destructor closes it even when the export throws
    // midway.
    explicit ExportConnection(const std::string& file)
        : connection_(sqlite3x::open(file, SQLITE_OPEN_READONLY)) {}
    ~ExportConnection() { sqlite3x::close(connection_); }
    ExportConnection(const ExportConnection&) = delete;
    ExportConnection& operator=(const ExportConnection&) = delete;

    SqlConnection& handle() { return connection_; }
    void execute(const std::string& sql) { SqlCommand(connection_, sql).execute(); }

  private:
    SqlConnection connection_ = nullptr;
};

// Comments as one line: backslashes doubled, CR dropped, LF and TAB written as "\n" and "\t".
std::string escaped(const std::string& column) {
    // Backslashes are doubled first, so the backslashes that the later replacements introduce for
    // LF and TAB are not doubled again. The text a, backslash, b, CR, LF, c, TAB becomes
    // a\\b\nc\t. This is the reverse of unescape_comments, except that CR comes back only together
    // with LF.
    return "replace(replace(replace(replace(" + column +
           ", '\\', '\\\\'), x'0D', ''), x'0A', '\\n'), x'09', '\\t')";
}

std::string mods_view(const std::string& version, const std::string& filter) {
    // Version 5 reads the structure column and earlier versions read molfile; version 3 has no
    // unique-extra column, so a constant '-' is written in its place.
    const std::string structure = version == "5" ? "mod.structure" : "mod.molfile";
    const std::string extra = version == "3" ? "'-'" : "mod.structure_key_unique_extra";
    // CRs are removed and each LF becomes CR LF, so every molfile has CR LF line ends.
    // write_sd_file relies on this column order: molfile is column 0, id is column 1 and
    // primary_name is column 2.
    return "create temporary view mods_v as select replace(replace(" + structure +
           ", x'0D', ''), x'0A', x'0D0A') as molfile, mod.id as id, mod.primary_name as "
           "primary_name, case when mod.residue_code = ' ' then mod.terminal_endpoint || "
           "'-terminal' else mod.residue_code || '-residue' end as type, " +
           extra +
           " as unique_extra_key, mod.uniprot_name as uniprot_name, mod.uniprot_name_dform as "
           "uniprot_name_dform, mod.gpmaw_name as gpmaw_name, " +
           escaped("mod.comments") +
           " as comments, mod.is_local_edit || mod.is_enabled as flags from modifications mod "
           "where mod.id <> ''" +
           filter + "; ";
}

// The inner join drops any alternative name whose modification_id matches no modification ID
// exactly, including case.
std::string altnames_view(const std::string& filter) {
    return "create temporary view altnames_v as select alt.id as id, alt.alternative_name as "
           "alt_name, mod.primary_name as primary_name, mod.terminal_endpoint as "
           "primary_name_terminal, alt.transform as transform, " +
           escaped("alt.comments") +
           " as comments, alt.is_local_edit || alt.is_enabled as flags from alt_mod_names alt "
           "inner join modifications mod on mod.id = alt.modification_id where alt.id <> ''" +
           filter + "; ";
}

// The terminal modification is joined with an inner join and the residue modification with a left
// outer join. A name with no residue modification, or an empty residue_mod_id, is kept with a NULL
// residue_mod_name.
std::string uniterms_view(const std::string& filter) {
    return "create temporary view uniterms_v as select utn.id as id, utn.name as name, "
           "md_t.terminal_endpoint as terminal, md_t.primary_name as terminal_mod_name, "
           "utn.residue_code as residue_code, md_r.primary_name as residue_mod_name, "
           "utn.residue_transform as residue_transform, " +
           escaped("utn.comments") +
           " as comments, utn.is_local_edit || utn.is_enabled as flags from "
           "uniprot_terminal_names utn inner join modifications md_t on md_t.id = "
           "utn.terminal_mod_id left outer join modifications md_r on md_r.id = "
           "utn.residue_mod_id and utn.residue_mod_id <> '' where utn.id <> ''" +
           filter + "; ";
}

// The filter on a table's own identifier, by its alias.
std::string filter_clause(bool use_filter, const std::string& alias) {
    // temp_ids holds upper-cased IDs, so applying upper to the row's ID makes the match
    // case-insensitive. The leading " and " joins the where clause each view already starts with
    // "id <> ''".
    return use_filter ? " and upper(" + alias + ".id) in (select id from temp_ids)" : std::string();
}

void fill_filter(ExportConnection& connection, const char* id_list) {
    connection.execute(
        "create temporary table temp_ids as select * from xlation_ids where 1 = 2; ");
    if (id_list == nullptr) {
        throw std::runtime_error("Export filter is turned ON but 'id_list' is NULL.");
    }
    SqlCommand insert(connection.handle(), "insert into temp_ids values (upper(?));");
    const std::string list = id_list;
    std::size_t start = 0;
    // The list is split on commas, without trimming spaces, and empty pieces are skipped:
    // "a1,,B2," inserts A1 and B2. A repeated ID is inserted twice, which does not change the "in"
    // test.
    for (;;) {
        const std::size_t comma = list.find(',', start);
        const std::string piece =
            list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!piece.empty()) {
            insert.bind_text(1, piece);
            insert.execute();
        }
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
}

std::string database_version(ExportConnection& connection) {
    SqlCommand select(connection.handle(), "select version_string from database_version; ");
    SqlReader row = select.open_reader();
    // Only the first row is read, and only versions 3, 4 and 5 are accepted, because mods_view
    // knows only those column layouts.
    if (!row.read()) {
        throw std::runtime_error("There is no data in the DATABASE_VERSION table.");
    }
    const std::string version = row.get_text(0);
    if (version != "3" && version != "4" && version != "5") {
        throw std::runtime_error("Database version '" + version + "' is not supported.");
    }
    return version;
}

// The molfile as the SD record carries it: CR LF line ends, trailing line ends dropped and
// one put back. A structure that would not read back as one record is refused.
std::string sd_molfile(const std::string& structure, const std::string& id,
                       const std::string& name) {
    std::string text = structure;
    // Trailing CR and LF are stripped, but at least one character is always kept.
    while (text.size() > 1 && (text.back() == '\r' || text.back() == '\n')) {
        text.pop_back();
    }
    const std::string where = "The structure of modification '" + name + "' (ID " + id + ") ";
    const std::size_t last = text.rfind('\n');
    const std::string last_line = last == std::string::npos ? text : text.substr(last + 1);
    if (last_line != "M  END") {
        throw std::runtime_error(where +
                                 "does not end with an 'M  END' line; it would not read back.");
    }
    // A "\n" is put in front so that a "$$$$" or "M  END" line at the very start is found too.
    // Because the molfile uses CR LF line ends, every line before the last one ends in "\r\n". For
    // example, "...M  END\r\nX\r\nM  END" is refused for its early M  END line.
    const std::string body = "\n" + text.substr(0, text.size() - last_line.size());
    if (body.find("\n$$$$\r\n") != std::string::npos) {
        throw std::runtime_error(where + "holds a '$$$$' line; it would not read back.");
    }
    if (body.find("\nM  END\r\n") != std::string::npos) {
        throw std::runtime_error(where +
                                 "holds an 'M  END' line before its end; it would not read back.");
    }
    // Exactly one CR LF is put back after the final "M  END" line.
    return text + kCrLf;
}

// A value the reader would split or take for the end of a record.
void check_value(const std::string& value, const std::string& column, const std::string& id,
                 bool tab_file) {
    // No value may hold CR or LF, and a TAB-file value may not hold TAB either. In the SD file, a
    // value that is exactly "$$$$" would end the record.
    const bool breaks = value.find_first_of(tab_file ? "\r\n\t" : "\r\n") != std::string::npos;
    if (breaks || (!tab_file && value == "$$$$")) {
        throw std::runtime_error(
            "The " + column + " of the record with ID " + id + " holds " +
            (breaks ? (tab_file ? "a line break or TAB" : "a line break") : "the text '$$$$'") +
            "; it would not read back.");
    }
}

void write_sd_file(ExportConnection& connection, OutputFile& file) {
    // The SD file is created even when the view has no rows, unlike the tab files.
    file.create();
    SqlCommand select(connection.handle(), "select * from mods_v; ");
    SqlReader row = select.open_reader();
    const int columns = row.column_count();
    while (row.read()) {
        file.write(sd_molfile(row.get_text(0), row.get_text(1), row.get_text(2)));
        // Column 0, the molfile, is skipped. Every other column is written as a ">  <name>" line,
        // then its value line if the value is not empty, then a blank line.
        for (int column = 1; column < columns; ++column) {
            file.write(">  <" + row.column_name(column) + ">" + kCrLf);
            const std::string value = row.get_text(column);
            check_value(value, row.column_name(column), row.get_text(1), false);
            if (!value.empty()) {
                file.write(value + kCrLf);
            }
            file.write(kCrLf);
        }
        file.write(std::string("$$$$") + kCrLf);
    }
    file.close();
}

// The header and the rows, TAB between columns, CR LF after every line; no file when the
// view has no row.
void write_tab_file(ExportConnection& connection, const char* select_text, OutputFile& file) {
    SqlCommand select(connection.handle(), select_text);
    SqlReader row = select.open_reader();
    // With no row, no file is created, so there is nothing for the caller to remove.
    if (!row.read()) {
        return;
    }
    file.create();
    const int columns = row.column_count();
    std::string line;
    for (int column = 0; column < columns; ++column) {
        line += (column > 0 ? "\t" : "") + row.column_name(column);
    }
    file.write(line + kCrLf);
    do {
        line.clear();
        for (int column = 0; column < columns; ++column) {
            const std::string value = row.get_text(column);
            // Column 0 is the ID in both tab views, so errors name the record.
            check_value(value, row.column_name(column), row.get_text(0), true);
            line += (column > 0 ? "\t" : "") + value;
        }
        file.write(line + kCrLf);
    } while (row.read());
    file.close();
}

// A name longer than a file name may be, said so before anything is done.
void refuse_too_long_name(const std::string& name) {
    // This runs before any file or connection exists, so a refusal leaves nothing to undo.
    if (file_name_too_long(name)) {
        throw std::runtime_error("Unable to create the file '" + name +
                                 "': its name is too long (a file name may have at most " +
                                 std::to_string(kMaxFileNameLength) + " characters).");
    }
}

}  // namespace

void export_modification_file_set(const std::string& database_file, const char* sd_file,
                                  const char* alt_names_file,
                                  const char* uniprot_terminal_names_file, bool use_filter,
                                  const char* id_list) {
    if (!file_exists(database_file)) {
        throw std::runtime_error("Vantrel modification database file '" + database_file +
                                 "' does not exist.");
    }
    // Each slot matches the same index in names. A null name leaves its slot empty, so that file
    // is neither created nor written.
    std::vector<std::unique_ptr<OutputFile>> outputs(3);
    const char* const names[] = {sd_file, alt_names_file, uniprot_terminal_names_file};
    const char* const what[] = {"Modifications SD file '", "Alternative names file '",
                                "UniProt terminal names file '"};
    for (int i = 0; i < 3; ++i) {
        if (names[i] == nullptr) {
            continue;
        }
        const std::string exists = what[i] + std::string(names[i]) + "' already exists.";
        refuse_too_long_name(names[i]);
        // This early check gives the clear message before the database is opened. The O_EXCL open
        // in create still catches a file that appears later.
        if (file_exists(names[i])) {
            throw std::runtime_error(exists);
        }
        outputs[i] = std::make_unique<OutputFile>(names[i], exists);
    }
    ExportConnection connection(database_file);
    sqlite3x::set_busy_timeout(connection.handle());
    refuse_damaged_database_file(connection.handle(), database_file);
    // temp_store=2 keeps the temporary table and views in memory instead of in a temporary file.
    connection.execute("pragma temp_store=2; ");
    // The filter table is created before the views whose filter clauses name it.
    if (use_filter) {
        fill_filter(connection, id_list);
    }
    // The version is read before the views are built, because mods_view depends on it.
    const std::string version = database_version(connection);
    connection.execute(mods_view(version, filter_clause(use_filter, "mod")));
    connection.execute(altnames_view(filter_clause(use_filter, "alt")));
    connection.execute(uniterms_view(filter_clause(use_filter, "utn")));
    try {
        // One read transaction: the three files show the database at one moment.
        connection.execute("begin transaction; ");
        if (outputs[0]) {
            write_sd_file(connection, *outputs[0]);
        }
        if (outputs[1]) {
            write_tab_file(connection, "select * from altnames_v; ", *outputs[1]);
        }
        if (outputs[2]) {
            write_tab_file(connection, "select * from uniterms_v; ", *outputs[2]);
        }
        connection.execute("commit transaction; ");
    } catch (...) {
        // Every created file is removed, including files that already closed successfully, so a
        // failed export leaves none of its outputs behind.
        for (auto& output : outputs) {
            if (output) {
                output->remove_if_created();
            }
        }
        throw;
    }
}

}  // namespace quorvane

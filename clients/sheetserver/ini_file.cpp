/*
 * Reads, edits and writes INI text held as an ordered list of sections, each an ordered list of
 * key and value entries. Parse, Set and Merge all add through section() and put(), which find an
 * existing name without regard to ASCII case before appending one. As a result, each name appears
 * once and a later value replaces an earlier one. SaveIniChanges resolves the path and holds a
 * lock file beside it across a reload, a merge and a write. Keys saved by another writer between
 * load and save are therefore not lost.
 */
#include "clients/sheetserver/ini_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "clients/shared/file_lock.h"
#include "clients/shared/preview_file.h"
#include "clients/shared/utf8_text.h"
#include "clients/sheetserver/server_files.h"
#include "pathwalk/written_path.h"

namespace quorvane::sheetserver {

namespace {

// Compares byte by byte after std::tolower, so strings of different lengths never match.
bool same_name(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Strips only spaces and tabs: "  a b\t" gives "a b", and a line of blanks gives an empty view.
std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Used by Set, so that no value it stores could split or overrun a line when Text writes it and
// Parse reads it back.
void require_line_text(std::string_view text, std::string_view what) {
    if (!client::is_clean_utf8(text) || text.find_first_of("\r\n") != std::string_view::npos) {
        throw IniFileError("The configuration " + std::string(what) +
                           " must be UTF-8 text on one line.");
    }
    if (text.size() > IniFile::max_line_length) {
        throw IniFileError("The configuration " + std::string(what) + " is too long.");
    }
}

// Holds an exclusive lock on "<path>.lock" for its lifetime.
// Beside the file, in the folder that the walk to it checked.
class LockFile {
  public:
    // The lock file is opened relative to the folder descriptor from the path walk. O_NOFOLLOW
    // makes the open fail where the lock name is a symbolic link. A new lock file is created with
    // mode 0600.
    LockFile(const pathwalk::WrittenPath& file, const std::string& path) {
        const std::string lock_name = file.name + ".lock";
        fd_ = openat(file.folder.get(), lock_name.c_str(),
                     O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) {
            throw std::system_error(errno, std::generic_category(),
                                    "Cannot lock the file \"" + path + "\"");
        }
        if (!client::LockExclusivelyWithin(fd_)) {
            // errno is saved before close can change it. The descriptor is closed here because a
            // constructor that throws never runs ~LockFile.
            const int error = errno;
            close(fd_);
            // Only a lock held elsewhere becomes an IniFileError; any other failure keeps its
            // errno in a system_error.
            if (error == EWOULDBLOCK) {
                throw IniFileError("Cannot lock the file \"" + path +
                                   "\": " + client::kLockedByAnotherProgram + ".");
            }
            throw std::system_error(error, std::generic_category(),
                                    "Cannot lock the file \"" + path + "\"");
        }
    }
    ~LockFile() { close(fd_); }
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

  private:
    int fd_ = -1;
};

}  // namespace

IniFile IniFile::Parse(std::string_view text) {
    if (!client::is_clean_utf8(text)) {
        throw IniFileError("The configuration file is not UTF-8 text.");
    }
    IniFile ini;
    Section* current = nullptr;
    for (std::string_view raw : SplitLines(text)) {
        // The length is checked on the raw line, before blanks are trimmed.
        if (raw.size() > max_line_length) {
            throw IniFileError("The configuration file has a line over " +
                               std::to_string(max_line_length) + " characters.");
        }
        const std::string_view line = trimmed(raw);
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // A header without ']' leaves no current section, so its key lines are skipped until
            // the next valid header. Text after ']' is ignored, and "[]" names a section with an
            // empty name. A repeated header reopens the existing section.
            current = close == std::string_view::npos
                          ? nullptr
                          : &ini.section(trimmed(line.substr(1, close - 1)));
            continue;
        }
        const std::size_t equals = line.find('=');
        // After trimming, an '=' at position 0 would mean an empty key, so such lines are skipped
        // like lines without '='.
        if (current != nullptr && equals != std::string_view::npos && equals > 0) {
            ini.put(*current, trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)));
        }
    }
    return ini;
}

// section() keeps names unique, so the first matching section and key is the only one.
std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
    for (const Section& s : sections_) {
        if (!same_name(s.name, section)) {
            continue;
        }
        for (const Entry& e : s.entries) {
            if (same_name(e.key, key)) {
                return e.value;
            }
        }
    }
    return std::nullopt;
}

void IniFile::Set(std::string_view section_name, std::string_view key, std::string_view value) {
    require_line_text(section_name, "section name");
    require_line_text(key, "key");
    require_line_text(value, "value");
    // Names with blanks at either end are refused because Parse trims them and the name would not
    // read back the same.
    if (section_name.find(']') != std::string_view::npos || trimmed(section_name).empty() ||
        trimmed(section_name).size() != section_name.size()) {
        throw IniFileError("Invalid configuration section name \"" + std::string(section_name) +
                           "\".");
    }
    // A key starting with '[', ';' or '#' would be read back by Parse as a section header or a
    // comment.
    if (key.find('=') != std::string_view::npos || trimmed(key).empty() ||
        trimmed(key).size() != key.size() || key.front() == '[' || key.front() == ';' ||
        key.front() == '#') {
        throw IniFileError("Invalid configuration key \"" + std::string(key) + "\".");
    }
    put(section(section_name), key, value);
}

// Keys found only here are kept. Keys in both stores take the other store's value, and new
// sections are appended in the other store's order.
void IniFile::Merge(const IniFile& other) {
    for (const Section& s : other.sections_) {
        Section& target = section(s.name);
        for (const Entry& e : s.entries) {
            put(target, e.key, e.value);
        }
    }
}

// A blank line follows each section, and an empty store gives empty text.
std::string IniFile::Text() const {
    std::string text;
    for (const Section& s : sections_) {
        text += "[" + s.name + "]\n";
        for (const Entry& e : s.entries) {
            text += e.key + "=" + e.value + "\n";
        }
        text += "\n";
    }
    return text;
}

// A new section is appended, which can move the vector. A reference taken earlier must not be used
// after another name is added.
IniFile::Section& IniFile::section(std::string_view name) {
    for (Section& s : sections_) {
        if (same_name(s.name, name)) {
            return s;
        }
    }
    sections_.push_back({std::string(name), {}});
    return sections_.back();
}

// An existing key keeps its stored spelling: setting "width" where "Width" exists changes only the
// value.
void IniFile::put(Section& target, std::string_view key, std::string_view value) {
    for (Entry& e : target.entries) {
        if (same_name(e.key, key)) {
            e.value = value;
            return;
        }
    }
    target.entries.push_back({std::string(key), std::string(value)});
}

IniFile LoadIniFile(const std::string& path) {
    std::error_code ignored;
    // An error from the existence check counts as a missing file and gives an empty store.
    if (!std::filesystem::exists(path, ignored)) {
        return {};
    }
    return IniFile::Parse(ReadImportFile(path));
}

void SaveIniChanges(const std::string& path, const IniFile& changes) {
    // The folders on the way are made as the walk checks them. Where the writers refuse the path
    // nothing is locked, and the write below says why.
    const pathwalk::WrittenPath file =
        pathwalk::ResolveWrittenPath(path, pathwalk::MissingFolders::kMake);
    std::optional<LockFile> lock;
    // A lock is taken only when the walk gave a usable folder and a real file name.
    if (file.folder.valid() && file.name != ".") {
        lock.emplace(file, path);
    }
    // The file is read only after the lock is held, so the merge starts from what other writers
    // last saved.
    IniFile merged = LoadIniFile(path);
    merged.Merge(changes);
    // The preview writer's exclusive temporary file and rename serve any small text file.
    client::WritePreviewFile(path, merged.Text());
}

}  // namespace quorvane::sheetserver

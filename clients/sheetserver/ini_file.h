#pragma once
// A small INI store for the spreadsheet add-in's per-user settings: "[section]" lines and
// "key=value" lines, whose names the add-in chooses. Sections and keys are found without regard
// to ASCII case and keep the order they were first seen in. Text is UTF-8; no Qt, so that the
// reader can be fuzzed on its own.

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::sheetserver {

class IniFileError : public std::runtime_error {
  public:
    explicit IniFileError(const std::string& message) : std::runtime_error(message) {}
};

class IniFile {
  public:
    static constexpr std::size_t max_line_length = 10'000'000;

    // Reads INI text. Lines end at CR LF, LF or CR; blank lines and lines starting with ';' or
    // '#' are skipped, as are key lines before the first section and lines without '='. Blanks
    // around names and values are dropped. Throws IniFileError for text that is not UTF-8 or a
    // line over max_line_length.
    static IniFile Parse(std::string_view text);

    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    // Throws IniFileError for a name or value that a line could not hold (a line break, a NUL,
    // invalid UTF-8, a section name with ']' or a key with '=' or a leading '[').
    void Set(std::string_view section, std::string_view key, std::string_view value);
    // Sets every key of the other store here.
    void Merge(const IniFile& other);
    bool Empty() const { return sections_.empty(); }

    // The store as text, each line ended by LF.
    std::string Text() const;

  private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    Section& section(std::string_view name);
    void put(Section& target, std::string_view key, std::string_view value);

    std::vector<Section> sections_;
};

// Loads the file; a missing file gives an empty store. Files over 64 MiB are refused.
IniFile LoadIniFile(const std::string& path);

// Merges the changes into the file under an exclusive lock (a "<path>.lock" file), writing the
// result to a new temporary file in the same folder that then replaces the file: keys that
// other writers saved in the meantime are kept, and a reader never sees half a file. The
// folder is created when missing.
void SaveIniChanges(const std::string& path, const IniFile& changes);

}  // namespace quorvane::sheetserver

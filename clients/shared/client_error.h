#pragma once
// The one exception of the client programs: it carries the text that the user sees, whether
// it comes from the core library (its latest error text, unchanged) or from the client units.

#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvane::client {

class ClientError : public std::runtime_error {
  public:
    explicit ClientError(const std::string& message) : std::runtime_error(message) {}
};

// Whether a text of the core library is an error of the class `name`: its texts begin with the
// error's class, "class <namespaces>::<name>: ".
inline bool IsCoreErrorOf(std::string_view text, std::string_view name) {
    const std::string_view head = text.substr(0, text.find(": "));
    return head.ends_with(name) && head.substr(0, head.size() - name.size()).ends_with("::");
}

// The text of a failure as a user is shown it, in a message box, a window or a file a window
// reads. The core library's texts begin with the class of the error ("class
// std::runtime_error: "), and a reader that tells what failed beneath it names that error's
// class inside its own text ("[near character 5] class quorvane::ModificationTranslatorError:
// "): a class tells a user nothing, and every "class <namespaces>::<name>: " where a word
// starts goes.
std::string WithoutErrorClass(std::string_view text);

// SQLite's reason in a text of the core library about a database: after "SQLite's reason: "
// where the library named the damaged file itself, otherwise the text without error classes.
std::string SQLiteReason(std::string_view text);

// When the failure is SQLite finding the database file damaged (or no database at all), a text
// that names the file and says so, with SQLite's reason; otherwise empty.
std::string DamagedDatabaseText(std::string_view text, const std::string& database_file);

// A reader's message about a text that the program handed it from a file or the clipboard:
// where the reader names the stream it read ("Reading from 'std::istream'"), the text's source
// is named instead, as given ("'/home/me/x.mol'", "the pasted text").
std::string WithReadSourceNamed(std::string message, std::string_view source);

}  // namespace quorvane::client

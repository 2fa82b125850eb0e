#include "clients/shared/client_error.h"

#include <array>
#include <cctype>

namespace quorvane::client {

namespace {

constexpr std::string_view kClass = "class ";

bool is_name_character(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// The length of "class <namespaces>::<name>: " at the start of the text; 0 when the text does
// not start so (a class name without a namespace, or with a blank, is no error class). Where
// `bare` the word "class" may be missing, as at the start of a failure line that the functions
// server wrote before it left the classes out.
std::size_t error_class_length(std::string_view text, bool bare) {
    std::size_t i = 0;
    if (text.starts_with(kClass)) {
        i = kClass.size();
    } else if (!bare) {
        return 0;
    }
    bool qualified = false;
    for (;;) {
        const std::size_t start = i;
        while (i < text.size() && is_name_character(text[i])) {
            ++i;
        }
        if (i == start) {
            return 0;
        }
        const std::string_view next = text.substr(i, 2);
        if (next == ": ") {
            return qualified ? i + 2 : 0;
        }
        if (next != "::") {
            return 0;
        }
        qualified = true;
        i += 2;
    }
}

}  // namespace

std::string WithoutErrorClass(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // Only where a word starts: "subclass a::b: " names no error.
        const bool word_starts = i == 0 || !is_name_character(text[i - 1]);
        const std::size_t length = word_starts ? error_class_length(text.substr(i), i == 0) : 0;
        if (length > 0) {
            i += length;
        } else {
            shown += text[i++];
        }
    }
    return shown;
}

std::string SQLiteReason(std::string_view text) {
    constexpr std::string_view kReason = "SQLite's reason: ";
    const std::string shown = WithoutErrorClass(text);
    const std::size_t at = shown.find(kReason);
    return at == std::string::npos ? shown : shown.substr(at + kReason.size());
}

std::string DamagedDatabaseText(std::string_view text, const std::string& database_file) {
    // SQLite's own texts for a damaged file and for a file that is no database.
    constexpr std::array<std::string_view, 2> kDamage = {"database disk image is malformed",
                                                         "file is not a database"};
    if (!IsCoreErrorOf(text, "database_error")) {
        return "";
    }
    const std::string reason = SQLiteReason(text);
    for (const std::string_view damage : kDamage) {
        if (reason.find(damage) != std::string::npos) {
            return "The modification database \"" + database_file +
                   "\" cannot be read: it is damaged, or it is no database of this program.\n\n"
                   "SQLite's reason: " +
                   reason;
        }
    }
    return "";
}

std::string WithReadSourceNamed(std::string message, std::string_view source) {
    constexpr std::string_view kStream = "Reading from 'std::istream'";
    const std::string named = "Reading from " + std::string(source);
    for (std::size_t at = message.find(kStream); at != std::string::npos;
         at = message.find(kStream, at)) {
        message.replace(at, kStream.size(), named);
        at += named.size();
    }
    return message;
}

}  // namespace quorvane::client

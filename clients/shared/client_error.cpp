#include "clients/shared/client_error.h"

#include <array>

namespace quorvane::client {

namespace {

constexpr std::string_view kClass = "class ";

// The line without a leading "class <namespaces>::<name>: ".
std::string_view without_leading_class(std::string_view line) {
    if (!line.starts_with(kClass)) {
        return line;
    }
    const std::size_t colon = line.find(": ");
    if (colon == std::string_view::npos) {
        return line;
    }
    const std::string_view name = line.substr(kClass.size(), colon - kClass.size());
    if (name.find("::") == std::string_view::npos || name.find(' ') != std::string_view::npos) {
        return line;
    }
    return line.substr(colon + 2);
}

}  // namespace

std::string WithoutErrorClass(std::string_view text) {
    std::string shown;
    for (;;) {
        const std::size_t end = text.find('\n');
        shown += without_leading_class(text.substr(0, end));
        if (end == std::string_view::npos) {
            return shown;
        }
        shown += '\n';
        text.remove_prefix(end + 1);
    }
}

std::string DamagedDatabaseText(std::string_view text, const std::string& database_file) {
    // SQLite's own texts for a damaged file and for a file that is no database.
    constexpr std::array<std::string_view, 2> kDamage = {"database disk image is malformed",
                                                         "file is not a database"};
    if (!IsCoreErrorOf(text, "database_error")) {
        return "";
    }
    const std::string_view reason = without_leading_class(text);
    for (const std::string_view damage : kDamage) {
        if (reason.find(damage) != std::string_view::npos) {
            return "The modification database \"" + database_file +
                   "\" cannot be read: it is damaged, or it is no database of this program.\n\n"
                   "SQLite's reason: " +
                   std::string(reason);
        }
    }
    return "";
}

}  // namespace quorvane::client

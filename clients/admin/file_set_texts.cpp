/*
 * Turns file kinds and file names into the texts of the import and export windows. Each function
 * builds its string from its arguments alone and keeps no state.
 */
#include "clients/admin/file_set_texts.h"

namespace quorvane::admin {

std::string ImportFileCaption(const std::string& what, const std::string& file) {
    // An empty file name picks the absence caption. Any other name is quoted exactly as given.
    return file.empty() ? "No " + what + " data file."
                        : "Importing " + what + " from \"" + file + "\".";
}

std::string OverwriteQuestion(const std::vector<std::string>& existing) {
    std::string text = "The following file(s) already exist(s). Do you want to overwrite\n\n";
    for (const std::string& name : existing) {
        text += "  " + name + "\n";
    }
    // With no names the question mark follows the blank line at once.
    return text + "?";
}

std::string SuggestionsFileName(const std::string& structures) {
    const std::size_t dot = structures.rfind('.');
    const std::size_t slash = structures.rfind('/');
    // A dot counts only after the last slash: for "/d.e/x" the dot is at 2 and the slash at 4, so
    // nothing is cut and the suffix follows the whole path.
    const bool has_extension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return structures.substr(0, has_extension ? dot : structures.size()) +
           ".suggested.altnames.tsv";
}

}  // namespace quorvane::admin

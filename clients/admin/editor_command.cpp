/*
 * Turns the editor's argument list into one command-line text and back, splitting it again with
 * Qt's own command splitting, and gives the desktop's molfile program as such a text.
 */
#include "clients/admin/editor_command.h"

#include <QProcess>
#include <QString>

#include "clients/shared/shell_utils.h"

namespace quorvane::admin {

namespace {

const char* const kMolfileMimeType = "chemical/x-mdl-molfile";

std::string quoted(const std::string& word) {
    // Plain words stay as they are, and other words are quoted: for example a"b becomes "a"""b",
    // which splitCommand reads back as a"b.
    if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) {
        return word;
    }
    std::string text = "\"";
    for (char c : word) {
        text += c == '"' ? std::string("\"\"\"") : std::string(1, c);
    }
    return text + "\"";
}

}  // namespace

std::string CommandLineText(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : " ") + quoted(word);
    }
    return text;
}

std::vector<std::string> CommandLineWords(const std::string& text) {
    std::vector<std::string> words;
    for (const QString& word : QProcess::splitCommand(QString::fromStdString(text))) {
        words.push_back(word.toStdString());
    }
    return words;
}

std::string DefaultMolEditorCommand() {
    // No default program gives an empty word list and so an empty text.
    return CommandLineText(client::DefaultCommandFor(kMolfileMimeType));
}

}  // namespace quorvane::admin

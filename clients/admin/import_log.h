#pragma once
// The import log: one coloured line per event of an import, the words that name what the core
// library reports for a record, and the alternative-name suggestions taken from its duplicate
// messages.

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QPlainTextEdit;

namespace quorvane::admin {

enum class LogStyle {
    kHeading,    // start and completion: black, bold
    kRecord,     // created or updated: black
    kSkipped,    // fuchsia, bold italic
    kError,      // a bad record, its suggestion notes, a cancelled or failed import: red, bold
    kAccepted,   // green, bold
    kDiscarded,  // red, bold
};

struct LogLook {
    QColor colour;
    bool bold = false;
    bool italic = false;
};
LogLook LookOf(LogStyle style);

struct LogEntry {
    QString text;
    LogStyle style;
};

// Appends the entries at the end of the log, each as a line of its own, in one edit, so that
// the window lays out and repaints once for many lines. A log shown at its end goes on
// showing its end; one the user has scrolled elsewhere stays where it is.
void AddLogLines(QPlainTextEdit& log, const std::vector<LogEntry>& entries);
void AddLogLine(QPlainTextEdit& log, const QString& text, LogStyle style);

// "YYYY-MM-DD HH:NN:SS - ".
QString LogTimeStamp(const QDateTime& now = QDateTime::currentDateTime());

// The words for the core library's record kinds and actions.
QString DataTypeWord(char data_type);
QString ActionWord(char action);
LogStyle StyleOfAction(char action);

// The header line of a suggestions file: the columns of an alternative-names file.
QString AltNameSuggestionHeader();
// A suggestion line from a duplicate message "... 'new name' is a duplicate of 'old name'."
// (or "... of the D-form of 'old name'. ..."): a new id, the new name as alternative name of
// the old one, and the transform. Nothing when the message does not hold both names.
std::optional<QString> AltNameSuggestion(const QString& message, const QString& transform);

}  // namespace quorvane::admin

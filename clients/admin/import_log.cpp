/*
 * Gives the import log its styles and appends entries to a plain text log, batching consecutive
 * entries of one style into one insertion. It also turns the import's one-letter data-type and
 * action codes into words and styles, and builds tab-separated alternative-name rows from
 * duplicate messages.
 */
#include "clients/admin/import_log.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextCursor>
#include <algorithm>

#include "clients/admin/sqlite_data_module_v5.h"

namespace quorvane::admin {

using namespace Qt::StringLiterals;

// Error, Discarded and any unlisted value all fall through to bold red.
LogLook LookOf(LogStyle style) {
    switch (style) {
        case LogStyle::kHeading:
            return {Qt::black, true, false};
        case LogStyle::kRecord:
            return {Qt::black, false, false};
        case LogStyle::kSkipped:
            return {QColor(0xFF, 0x00, 0xFF), true, true};
        case LogStyle::kAccepted:
            return {QColor(0x00, 0x80, 0x00), true, false};
        case LogStyle::kError:
        case LogStyle::kDiscarded:
            break;
    }
    return {QColor(0xFF, 0x00, 0x00), true, false};
}

namespace {

QTextCharFormat FormatOf(LogStyle style) {
    const LogLook look = LookOf(style);
    QTextCharFormat format;
    format.setForeground(look.colour);
    format.setFontWeight(look.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(look.italic);
    return format;
}

}  // namespace

void AddLogLines(QPlainTextEdit& log, const std::vector<LogEntry>& entries) {
    if (entries.empty()) {
        return;
    }
    QScrollBar& bar = *log.verticalScrollBar();
    // The view keeps following new lines only when the user was already at the bottom.
    const bool showing_end = bar.value() == bar.maximum();
    QTextCursor cursor(log.document());
    // One edit block makes the whole append one undo step.
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    // Lines of one style go in as one text, its line breaks making the blocks.
    for (auto run = entries.begin(); run != entries.end();) {
        // A run is the longest stretch of consecutive entries with the run's first style; Record,
        // Record, Error makes two insertions.
        const auto end = std::find_if(
            run, entries.end(), [&](const LogEntry& entry) { return entry.style != run->style; });
        // Starts at -1 because n lines need n-1 breaks: "ab" and "c" give 3 + 2 - 1 = 4, the size
        // of "ab\nc".
        qsizetype length = -1;
        for (auto entry = run; entry != end; ++entry) {
            length += entry->text.size() + 1;
        }
        QString text;
        text.reserve(length);
        text += run->text;
        for (auto entry = run + 1; entry != end; ++entry) {
            text += u'\n';
            text += entry->text;
        }
        // A new block only after existing text, so an empty log does not start with a blank line.
        if (!log.document()->isEmpty()) {
            cursor.insertBlock();
        }
        cursor.insertText(text, FormatOf(run->style));
        run = end;
    }
    cursor.endEditBlock();
    // Scrolled after the edit block ends, when the new maximum is known.
    if (showing_end) {
        bar.setValue(bar.maximum());
    }
}

void AddLogLine(QPlainTextEdit& log, const QString& text, LogStyle style) {
    AddLogLines(log, {{text, style}});
}

// The stamp ends with " - " so the message can follow directly.
QString LogTimeStamp(const QDateTime& now) {
    return now.toString("yyyy-MM-dd HH:mm:ss") + " - ";
}

QString DataTypeWord(char data_type) {
    switch (data_type) {
        case 'A':
            return u"Alt. name"_s;
        case 'C':
            return u"C-terminal"_s;
        case 'N':
            return u"N-terminal"_s;
        case 'R':
            return u"Residue"_s;
        case 'U':
            return u"UniProt terminal"_s;
        default:
            return u"<Unknown data type>"_s;
    }
}

QString ActionWord(char action) {
    switch (action) {
        case 'E':
            return u"ERROR"_s;
        case 'I':
            return u"created"_s;
        case 'S':
            return u"skipped"_s;
        case 'U':
            return u"updated"_s;
        default:
            return u"<unknown action done>"_s;
    }
}

// Only skipped and error actions get a style of their own.
LogStyle StyleOfAction(char action) {
    switch (action) {
        case 'S':
            return LogStyle::kSkipped;
        case 'E':
            return LogStyle::kError;
        default:
            return LogStyle::kRecord;
    }
}

QString AltNameSuggestionHeader() {
    return "id\talt_name\tprimary_name\tprimary_name_terminal\ttransform\tcomments\tflags";
}

// The alternative name is the first quoted name closed by "' ", and the primary name runs from the
// next quote to the first "'. ". From "'X' is a duplicate of 'Y'. more" that gives X and Y. Any
// missing part, or a "'. " before the second quote, gives no suggestion.
std::optional<QString> AltNameSuggestion(const QString& message, const QString& transform) {
    const qsizetype first_start = message.indexOf('\'');
    if (first_start < 0) {
        return std::nullopt;
    }
    const qsizetype first_end = message.indexOf("' ", first_start + 1);
    if (first_end < 0) {
        return std::nullopt;
    }
    const qsizetype second_start = message.indexOf('\'', first_end + 2);
    const qsizetype second_end = message.indexOf("'. ");
    if (second_start < 0 || second_end <= second_start) {
        return std::nullopt;
    }
    const QString alt_name = message.mid(first_start + 1, first_end - first_start - 1);
    const QString primary_name = message.mid(second_start + 1, second_end - second_start - 1);
    // Fields follow AltNameSuggestionHeader: a new id, the two names, an empty terminal, the
    // transform, then empty comments and flags.
    return QStringList{
        QString::fromStdString(NewRecordId()), alt_name, primary_name, "", transform, "", ""}
        .join('\t');
}

}  // namespace quorvane::admin

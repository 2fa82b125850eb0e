/*
 * Shows one caret analysis in its own window. Report puts the analysed text in a read-only
 * fixed-font memo, selects the found item there, and fills two bold labels: the first with the
 * item as the scan found it (ScanStartPos..ScanEndPos), the second with the item after narrowing
 * and the dropped "d" (StartPos..EndPos). Each label line holds the item's characters in quotes,
 * the target and the two positions. closeEvent turns every close request away, so the user cannot
 * close the window.
 */
#include "clients/editor/debug_form.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>

#include "clients/editor/utf16_offsets.h"

namespace quorvane::editor {
namespace {

// The characters s..i of the text (1-based, clamped to the text).
std::string_view span(std::string_view text, TextPos s, TextPos i) {
    const auto size = static_cast<TextPos>(text.size());
    // Both ends are clamped, begin into 0..size and end into begin..size, so an EndPos of StartPos
    // - 1 (a lone "d") or one past the text gives an empty or shortened span instead of reading
    // outside the text; "H-d-OH" with s 4, i 3 gives begin 3, end 3, "".
    const TextPos begin = std::clamp<TextPos>(s - 1, 0, size);
    const TextPos end = std::clamp<TextPos>(i, begin, size);
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

QString line(const char* order, std::string_view text, TextPos target, TextPos s, TextPos i) {
    // For "H-ACDEF-OH\n" at target 5 the two lines read 1st: "ACDEF" - 5 [3-7] and 2nd: "D" - 5
    // [5-5].
    return QStringLiteral("%1: \"%2\" - %3 [%4-%5]")
        .arg(QString::fromLatin1(order), QString::fromUtf8(span(text, s, i)))
        .arg(target)
        .arg(s)
        .arg(i);
}

}  // namespace

TDebugForm::TDebugForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("DebugForm"));
    DebugMemo_ = new QPlainTextEdit;
    DebugMemo_->setObjectName("DebugMemo");
    DebugMemo_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    DebugMemo_->setReadOnly(true);
    DebugLabel1_ = new QLabel;
    DebugLabel2_ = new QLabel;
    DebugLabel1_->setObjectName("DebugLabel1");
    DebugLabel2_->setObjectName("DebugLabel2");
    for (QLabel* label : {DebugLabel1_, DebugLabel2_}) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DebugMemo_, 1);
    layout->addWidget(DebugLabel1_);
    layout->addWidget(DebugLabel2_);
    resize(400, 250);
}

void TDebugForm::Report(std::string_view text, TextPos target, const TCaretInfo& info) {
    DebugMemo_->setPlainText(QString::fromUtf8(text));
    DebugLabel1_->setText(line("1st", text, target, info.ScanStartPos, info.ScanEndPos));
    const TextRange item = CaretItemRange(text, info);
    QTextCursor cursor = DebugMemo_->textCursor();
    // CaretItemRange counts UTF-8 bytes, the cursor counts UTF-16 units, so both ends are mapped;
    // the first setPosition sets the anchor and the KeepAnchor move selects up to the item's end.
    cursor.setPosition(static_cast<int>(Utf16OffsetOfUtf8(text, item.offset)));
    cursor.setPosition(static_cast<int>(Utf16OffsetOfUtf8(text, item.offset + item.length)),
                       QTextCursor::KeepAnchor);
    DebugMemo_->setTextCursor(cursor);
    DebugLabel2_->setText(line("2nd", text, target, info.StartPos, info.EndPos));
}

void TDebugForm::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window shown.
    event->ignore();
}

}  // namespace quorvane::editor

#pragma once
// The editor's debug console: the text the caret analysis ran on, with the item it found
// selected, and two lines on the item before and after it was narrowed. The user cannot close
// it; it goes with the editor.

#include <QWidget>
#include <string_view>

#include "clients/editor/caret_analysis.h"

class QLabel;
class QPlainTextEdit;

namespace quorvane::editor {

class TDebugForm : public QWidget {
  public:
    explicit TDebugForm(QWidget* parent);

    // The analysis of the text at the target position.
    void Report(std::string_view text, TextPos target, const TCaretInfo& info);

    QLabel* DebugLabel1() const { return DebugLabel1_; }
    QLabel* DebugLabel2() const { return DebugLabel2_; }
    QPlainTextEdit* DebugMemo() const { return DebugMemo_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QPlainTextEdit* DebugMemo_;
    QLabel* DebugLabel1_;
    QLabel* DebugLabel2_;
};

}  // namespace quorvane::editor

// Typing in the HVK editor with a 3000-residue protein in it, through the real window and the
// real core library: the caret label's work after a keystroke (under 1 ms), and the time from
// the last keystroke to a new structure picture on the screen (within 1 s, of which the
// editor waits 250 ms for the typing to stop).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <chrono>

#include "bench/peptide_texts.h"
#include "clients/editor/main_form.h"
#include "clients/rendering/paint_panel.h"
#include "clients/rendering/user_dialogs_test_support.h"
#include "clients/shared/core_library.h"

namespace {

using namespace quorvane::client;
using quorvane::editor::TMainForm;

// The window with the protein, the structure page shown, its first pictures drawn.
class TypingEditor {
  public:
    TypingEditor() : form_(library(), dialogs_) {
        form_.Start({});
        form_.resize(900, 700);
        form_.show();
        form_.GraphicsPages()->setCurrentIndex(1);
        form_.HvkMemo()->setPlainText(QString::fromStdString(bench::peptide(3000)));
        wait_for_pictures();
        QTextCursor cursor = form_.HvkMemo()->textCursor();
        // After "H-": each keystroke adds a residue.
        cursor.setPosition(2);
        form_.HvkMemo()->setTextCursor(cursor);
        form_.HvkMemo()->setFocus();
    }
    ~TypingEditor() { form_.SaveAction()->setEnabled(false); }

    TMainForm& form() { return form_; }

    void wait_for_pictures() {
        while (form_.UpdateRenderingsTimer()->isActive()) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        paint_structure();
    }

    // The structure picture painted as on the screen.
    void paint_structure() { benchmark::DoNotOptimize(form_.MoleculePanel()->Canvas()->grab()); }

  private:
    static CoreLibrary& library() {
        setenv("VANTREL_DESKTOP_5_HOME", VANTREL_CLIENT_TEST_HOME, 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "editor_typing_bench";
        static char* argv[] = {name, nullptr};
        static QApplication* application = new QApplication(argc, argv);
        (void)application;
        static CoreLibrary core;
        return core;
    }

    quorvane::rendering::test::ScriptedDialogs dialogs_;
    TMainForm form_;
};

// Two keystrokes (right, left), each followed by what the 100 ms timer runs.
void BM_CaretLabelAfterKeystroke(benchmark::State& state) {
    TypingEditor editor;
    for (auto _ : state) {
        QTest::keyClick(editor.form().HvkMemo(), Qt::Key_Right);
        editor.form().UpdateSelectionInfoTimerTimer();
        QTest::keyClick(editor.form().HvkMemo(), Qt::Key_Left);
        editor.form().UpdateSelectionInfoTimerTimer();
    }
}
BENCHMARK(BM_CaretLabelAfterKeystroke)->Unit(benchmark::kMicrosecond);

// From the last keystroke to the structure picture of the new text painted.
void BM_StructureRefreshAfterLastKeystroke(benchmark::State& state) {
    TypingEditor editor;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QTest::keyClicks(editor.form().HvkMemo(), QStringLiteral("K"));
        editor.wait_for_pictures();
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
    if (editor.form().MoleculePanel()->RenderInfo().empty()) {
        state.SkipWithError(editor.form().ErrMsgMemo()->toPlainText().toStdString().c_str());
    }
}
BENCHMARK(BM_StructureRefreshAfterLastKeystroke)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The work alone after the wait: both render-info texts from the core library and the
// structure painted.
void BM_PicturesOfTheText(benchmark::State& state) {
    TypingEditor editor;
    for (auto _ : state) {
        // A new text each time: the core library keeps the last one it read.
        state.PauseTiming();
        editor.form().HvkMemo()->textCursor().insertText(QStringLiteral("K"));
        state.ResumeTiming();
        editor.form().UpdateRenderingsTimerTimer();
        editor.paint_structure();
    }
    if (editor.form().MoleculePanel()->RenderInfo().empty()) {
        state.SkipWithError(editor.form().ErrMsgMemo()->toPlainText().toStdString().c_str());
    }
}
BENCHMARK(BM_PicturesOfTheText)->Unit(benchmark::kMillisecond);

}  // namespace

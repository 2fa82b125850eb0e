// Opens the HVK editor on a home folder's core library as a user would, with an example
// peptide and then with a text the library refuses, and saves the window as PNGs:
//   show_editor_window HOME OUT_FOLDER EXAMPLE_FILE
#include <QDir>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <cstdio>

#include "clients/editor/main_form.h"
#include "clients/rendering/paint_panel.h"
#include "clients/rendering/screenshot_program.h"
#include "clients/rendering/user_dialogs.h"
#include "clients/shared/core_library.h"

namespace {

using quorvane::editor::TMainForm;

// Lets the timers of the window run out: the caret label and the pictures.
void settle(TMainForm& form) {
    if (!QTest::qWaitFor([&form] { return !form.UpdateRenderingsTimer()->isActive(); }, 10000)) {
        std::fprintf(stderr, "show_editor_window: the pictures were not drawn in time\n");
    }
    QTest::qWait(200);
}

void place_caret(TMainForm& form, int offset) {
    QTextCursor cursor = form.HvkMemo()->textCursor();
    cursor.setPosition(offset);
    form.HvkMemo()->setTextCursor(cursor);
    form.HvkMemo()->setFocus();
    form.UpdateSelectionInfoTimer()->start();
    settle(form);
}

bool save(TMainForm& form, const QDir& out, const char* name) {
    return quorvane::rendering::screenshots::SavePicture(form,
                                                         out.filePath(QString::fromLatin1(name)));
}

int show(char** argv) {
    const QDir out(QString::fromLocal8Bit(argv[2]));
    quorvane::rendering::TQtUserDialogs dialogs;
    TMainForm form(quorvane::client::core(), dialogs);
    form.Start({QString::fromLocal8Bit(argv[3])});
    form.resize(760, 620);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "show_editor_window: the window never showed\n");
        return 1;
    }
    // The pictures of the loaded text, the caret on the tyrosine.
    form.UpdateRenderingsTimer()->start();
    settle(form);
    place_caret(form, 6);
    bool saved = save(form, out, "peptide-sequence.png");
    form.GraphicsPages()->setCurrentIndex(1);
    form.MoleculePanel()->Fit();
    settle(form);
    saved = save(form, out, "peptide-structure.png") && saved;

    // A C-terminal group the database does not know; a click on the error selects it.
    form.GraphicsPages()->setCurrentIndex(0);
    form.HvkMemo()->setPlainText(QStringLiteral("H-C(1)YIQNC(1)PLG-[NH3] name=Oxytocin"));
    settle(form);
    QTest::mouseClick(form.ErrMsgMemo()->viewport(), Qt::LeftButton);
    settle(form);
    saved = save(form, out, "error.png") && saved;
    // Nothing to ask about when the window goes.
    form.SaveAction()->setEnabled(false);
    return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    return quorvane::rendering::screenshots::RunScreenshotProgram(
        argc, argv, "show_editor_window", "HOME OUT_FOLDER EXAMPLE_FILE", show);
}

// Opens the administration program's main window on the database of a home folder, selects a
// modification as a user would and saves the window, the record editors on that modification
// and the options dialog as PNG pictures:
//   show_main_window HOME OUT_FOLDER
// The settings go to the configuration folder of the caller's environment.
#include <QDir>
#include <QTableView>
#include <QTest>

#include "clients/admin/main_form.h"
#include "clients/admin/modification_editor.h"
#include "clients/admin/name_editors.h"
#include "clients/admin/options_form.h"
#include "clients/admin/screenshots/home_main_window.h"
#include "clients/admin/sqlite_data_module_v5.h"
#include "clients/rendering/screenshot_program.h"

namespace {

using namespace quorvane::admin;
using quorvane::client::screenshots::SavePicture;

int show(char** argv) {
    const QDir out(QString::fromLocal8Bit(argv[2]));
    screenshots::HomeMainWindow window(argv[1]);
    if (!window.Start()) {
        return 1;
    }
    TMainForm& form = window.form;
    QTableView* grid = form.ModGrid();
    const QModelIndex row = grid->model()->index(2, 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(row).center());
    bool saved = SavePicture(form, out.filePath("main-window.png"));
    form.Pages()->setCurrentIndex(1);
    saved = SavePicture(form, out.filePath("uniprot-terminal-names.png")) && saved;
    form.Pages()->setCurrentIndex(0);

    // The record editors on the selected modification, as a double-click opens them.
    TEditModForm* editor = form.EditModForm();
    editor->LoadFromDataSet(window.data.FindDataSet("ModDataSet"));
    editor->show();
    saved = SavePicture(*editor, out.filePath("modification-editor.png")) && saved;
    editor->hide();
    editor->PrepareNew();
    editor->show();
    saved = SavePicture(*editor, out.filePath("modification-editor-new.png")) && saved;
    editor->hide();
    TEditUniTermForm* uni_term = form.EditUniTermForm();
    uni_term->LoadFromDataSet(window.data.FindDataSet("UniTermDataSet"));
    uni_term->show();
    saved = SavePicture(*uni_term, out.filePath("uniprot-terminal-name-editor.png")) && saved;
    uni_term->hide();

    TOptionsForm options(window.dialogs, QString::fromLocal8Bit(argv[1]) + "/bin", &form);
    options.LoadSettings();
    options.show();
    saved = SavePicture(options, out.filePath("options.png")) && saved;
    return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    return quorvane::client::screenshots::RunScreenshotProgram(argc, argv, "show_main_window",
                                                               "HOME OUT_FOLDER", show);
}

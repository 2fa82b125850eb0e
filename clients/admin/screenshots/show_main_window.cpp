// Opens the administration program's main window on the database of a home folder, selects a
// modification as a user would and saves the window, the record editors on that modification
// and the options dialog as PNG pictures:
//   show_main_window HOME OUT_FOLDER
// The settings go to the configuration folder of the caller's environment.
#include <stdlib.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <cstdio>
#include <exception>

#include "clients/admin/main_form.h"
#include "clients/admin/modification_editor.h"
#include "clients/admin/name_editors.h"
#include "clients/admin/options_form.h"
#include "clients/admin/screenshots/window_picture.h"
#include "clients/admin/sqlite_data_module_v5.h"

namespace {

using quorvane::admin::screenshots::save;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: show_main_window HOME OUT_FOLDER\n");
        return 2;
    }
    setenv("VANTREL_DESKTOP_5_HOME", argv[1], 1);
    QApplication application(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[2]));
    try {
        using namespace quorvane::admin;
        TQtUserDialogs dialogs;
        TSqLiteDataModuleV5 data;
        TMainForm form(data, dialogs, QString::fromLocal8Bit(argv[1]) + "/bin");
        form.show();
        const std::string database = std::string(argv[1]) + "/db/vantrel_desktop_mod_db.database";
        if (!form.Start({database})) {
            return 1;
        }
        form.resize(1182, 760);
        QTableView* grid = form.ModGrid();
        const QModelIndex row = grid->model()->index(2, 0);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(row).center());
        bool saved = save(form, out.filePath("main-window.png"));
        form.Pages()->setCurrentIndex(1);
        saved = save(form, out.filePath("uniprot-terminal-names.png")) && saved;
        form.Pages()->setCurrentIndex(0);

        // The record editors on the selected modification, as a double-click opens them.
        TEditModForm* editor = form.EditModForm();
        editor->LoadFromDataSet(data.FindDataSet("ModDataSet"));
        editor->show();
        saved = save(*editor, out.filePath("modification-editor.png")) && saved;
        editor->hide();
        editor->PrepareNew();
        editor->show();
        saved = save(*editor, out.filePath("modification-editor-new.png")) && saved;
        editor->hide();
        TEditUniTermForm* uni_term = form.EditUniTermForm();
        uni_term->LoadFromDataSet(data.FindDataSet("UniTermDataSet"));
        uni_term->show();
        saved = save(*uni_term, out.filePath("uniprot-terminal-name-editor.png")) && saved;
        uni_term->hide();

        TOptionsForm options(dialogs, QString::fromLocal8Bit(argv[1]) + "/bin", &form);
        options.LoadSettings();
        options.show();
        saved = save(options, out.filePath("options.png")) && saved;
        return saved ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "show_main_window: %s\n", error.what());
        return 1;
    }
}

// Opens the administration program's main window on the database of a home folder, selects a
// modification as a user would and saves the window, the record editors on that modification,
// the options dialog and the dialogs of the menus as PNG pictures:
//   show_main_window HOME OUT_FOLDER
// The settings go to the configuration folder of the caller's environment.
#include <QDir>
#include <QTableView>
#include <QTest>

#include "clients/admin/about_box.h"
#include "clients/admin/export_form.h"
#include "clients/admin/import_form.h"
#include "clients/admin/logon_form.h"
#include "clients/admin/main_form.h"
#include "clients/admin/modification_editor.h"
#include "clients/admin/name_editors.h"
#include "clients/admin/options_form.h"
#include "clients/admin/screenshots/home_main_window.h"
#include "clients/admin/sqlite_data_module_v5.h"
#include "clients/admin/version_check_form.h"
#include "clients/rendering/screenshot_program.h"
#include "clients/shared/core_library.h"

namespace {

using namespace quorvane::admin;
using quorvane::rendering::screenshots::SavePicture;

// Shows the window at the size it opens with, saves it and hides it again.
bool SaveShown(QWidget& window, const QString& path) {
    window.show();
    const bool saved = SavePicture(window, path);
    window.hide();
    return saved;
}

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

    form.EditAltNameForm()->PrepareNew("", "Ser(Ac)");
    saved =
        SaveShown(*form.EditAltNameForm(), out.filePath("alternative-name-editor.png")) && saved;

    TOptionsForm options(window.dialogs, QString::fromLocal8Bit(argv[1]) + "/bin", &form);
    options.LoadSettings();
    options.show();
    saved = SavePicture(options, out.filePath("options.png")) && saved;

    // The dialogs of the menus, each at the size it opens with.
    auto& core = quorvane::client::core();
    TExportForm export_form(
        core, window.dialogs, [] { return ShownRecords{}; }, &form);
    export_form.LoadSettings();
    saved = SaveShown(export_form, out.filePath("export.png")) && saved;
    TImportForm import_form(core, window.dialogs, &form);
    saved = SaveShown(import_form, out.filePath("import.png")) && saved;
    TMyLogonForm logon(window.dialogs);
    saved = SaveShown(logon, out.filePath("start-up.png")) && saved;
    TAboutBox about(window.data, &form);
    saved = SaveShown(about, out.filePath("about.png")) && saved;
    TVersionCheckForm version(window.dialogs, "/nonexistent/versions.txt", &form);
    version.ShowVersions("Quorvane Vantrel Desktop V2.4 2016-09-10 (r4058, Production,",
                         "Quorvane Vantrel Desktop V2.5 2017-01-01 (r4100, Production, x86_64)");
    saved = SaveShown(version, out.filePath("version-mismatch.png")) && saved;
    return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    return quorvane::rendering::screenshots::RunScreenshotProgram(argc, argv, "show_main_window",
                                                                  "HOME OUT_FOLDER", show);
}

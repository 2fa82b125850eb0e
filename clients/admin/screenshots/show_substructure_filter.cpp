// Opens the administration program's main window on the database of a home folder whose
// plug-in folder holds the substructure plug-in, filters the modifications by a phosphate
// query and saves pictures of the query dialog and of the filtered grid with its filter bar:
//   show_substructure_filter HOME OUT_FOLDER
// The settings go to the configuration folder of the caller's environment.
#include <QApplication>
#include <QClipboard>
#include <QDir>

#include "clients/admin/filter_bar.h"
#include "clients/admin/main_form.h"
#include "clients/admin/screenshots/home_main_window.h"
#include "clients/admin/sqlite_data_module_v5.h"
#include "clients/admin/sss_filter_form.h"
#include "clients/admin/structure_frame.h"
#include "clients/rendering/screenshot_program.h"
#include "clients/shared/query_molecules.h"

namespace {

using namespace quorvane::admin;
using quorvane::rendering::screenshots::SavePicture;

int show(char** argv) {
    const QDir out(QString::fromLocal8Bit(argv[2]));
    screenshots::HomeMainWindow window(argv[1]);
    if (!window.Start()) {
        return 1;
    }
    TMainForm& form = window.form;
    TModFilterBar& bar = *form.FilterBar();

    // The query dialog as the header click opens it, with the query pasted into its frame.
    TEditSssFilterForm dialog(window.dialogs, *form.OptionsForm(), window.data, &form);
    QApplication::clipboard()->setText(quorvane::client::kPhosphateQuery);
    dialog.Frame()->Paste();
    dialog.show();
    bool saved = SavePicture(dialog, out.filePath("substructure-query-dialog.png"));
    dialog.hide();

    bar.ApplySssQuery(quorvane::client::kPhosphateQuery);
    saved = SavePicture(form, out.filePath("substructure-filter.png")) && saved;

    // Under OR with a criterion on the name: the SSS filter is still ANDed, as the strip
    // says.
    bar.PutCriterion("Name", CriterionOperator::kContains, "Ser");
    bar.SetRootOperator(RootOperator::kOr);
    saved = SavePicture(form, out.filePath("substructure-filter-or-warning.png")) && saved;
    return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    return quorvane::rendering::screenshots::RunScreenshotProgram(
        argc, argv, "show_substructure_filter", "HOME OUT_FOLDER", show);
}

// Opens the administration program's main window on the database of a home folder whose
// plug-in folder holds the substructure plug-in, filters the modifications by a phosphate
// query and saves pictures of the query dialog and of the filtered grid with its filter bar:
//   show_substructure_filter HOME OUT_FOLDER
// The settings go to the configuration folder of the caller's environment.
#include <stdlib.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <exception>

#include "clients/admin/filter_bar.h"
#include "clients/admin/main_form.h"
#include "clients/admin/sqlite_data_module_v5.h"
#include "clients/admin/sss_filter_form.h"
#include "clients/admin/structure_frame.h"

namespace {

const char* const kPhosphate =
    "phosphate\n\n\n  5  4  0  0  0  0  0  0  0  0999 V2000\n"
    "    1.2990    0.7500    0.0000 P   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    0.0000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    2.5981    1.5000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    2.0490   -0.5490    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    0.5490    2.0490    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  2  0\n  1  3  1  0\n  1  4  1  0\n  1  5  1  0\nM  END\n";

bool save(QWidget& window, const QString& path) {
    QApplication::processEvents();
    QTest::qWait(200);
    const bool saved = window.grab().save(path);
    std::printf("%s\n", qPrintable(path));
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: show_substructure_filter HOME OUT_FOLDER\n");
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
        TModFilterBar& bar = *form.FilterBar();

        // The query dialog as the header click opens it, with the query pasted into its frame.
        TEditSssFilterForm dialog(dialogs, *form.OptionsForm(), data, &form);
        QApplication::clipboard()->setText(kPhosphate);
        dialog.Frame()->Paste();
        dialog.show();
        bool saved = save(dialog, out.filePath("substructure-query-dialog.png"));
        dialog.hide();

        bar.ApplySssQuery(kPhosphate);
        saved = save(form, out.filePath("substructure-filter.png")) && saved;

        // Under OR with a criterion on the name: the SSS filter is still ANDed, as the strip
        // says.
        bar.PutCriterion("Name", CriterionOperator::kContains, "Ser");
        bar.SetRootOperator(RootOperator::kOr);
        saved = save(form, out.filePath("substructure-filter-or-warning.png")) && saved;
        return saved ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "show_substructure_filter: %s\n", error.what());
        return 1;
    }
}

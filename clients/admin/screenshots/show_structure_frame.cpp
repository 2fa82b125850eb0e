// Shows the structure frame on its own with phosphotyrosine from a home folder's database,
// and the structure editor link's dialog as it waits for an editor, and saves them as PNG
// pictures:
//   show_structure_frame HOME OUT_FOLDER
#include <stdlib.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>
#include <cstdio>
#include <exception>

#include "clients/admin/options_form.h"
#include "clients/admin/screenshots/window_picture.h"
#include "clients/admin/sqlite_data_module_v5.h"
#include "clients/admin/structure_editor_link.h"
#include "clients/admin/structure_frame.h"

namespace {

using quorvane::admin::screenshots::save;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: show_structure_frame HOME OUT_FOLDER\n");
        return 2;
    }
    setenv("VANTREL_DESKTOP_5_HOME", argv[1], 1);
    QApplication application(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[2]));
    try {
        using namespace quorvane::admin;
        TQtUserDialogs dialogs;
        TSqLiteDataModuleV5 data;
        data.OpenDatabaseFile(std::string(argv[1]) + "/db/vantrel_desktop_mod_db.database");
        data.OpenDataSets();
        TRecordTable& modifications = data.FindDataSet("ModDataSet");
        const int row = modifications.FindRow("primary_name", "Tyr(PO3H2)");
        if (row < 0) {
            std::fprintf(stderr, "show_structure_frame: no phosphotyrosine\n");
            return 1;
        }
        TOptionsForm options(dialogs, QString::fromLocal8Bit(argv[1]) + "/bin");
        QDialog window;
        window.setWindowTitle("Structure");
        TStructureEditorFrame frame(dialogs, options, data, {}, &window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(&frame);
        const QString name = modifications.Text(row, "primary_name");
        frame.SetItemName(name);
        frame.SetMolfile(modifications.Text(row, "structure").toStdString());
        window.resize(519, 311);
        window.show();
        bool saved = save(window, out.filePath("structure-frame.png"));

        TEditorLinkForm& link = frame.EditorLink();
        link.Describe(name, "molecule-editor");
        link.show();
        saved = save(link, out.filePath("structure-editor-link.png")) && saved;
        return saved ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "show_structure_frame: %s\n", error.what());
        return 1;
    }
}

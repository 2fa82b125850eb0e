// Shows the structure frame on its own with phosphotyrosine from a home folder's database,
// and the structure editor link's dialog as it waits for an editor, and saves them as PNG
// pictures:
//   show_structure_frame HOME OUT_FOLDER
#include <QDialog>
#include <QDir>
#include <QVBoxLayout>
#include <cstdio>

#include "clients/admin/options_form.h"
#include "clients/admin/sqlite_data_module_v5.h"
#include "clients/admin/structure_editor_link.h"
#include "clients/admin/structure_frame.h"
#include "clients/rendering/screenshot_program.h"

namespace {

using namespace quorvane::admin;
using quorvane::rendering::screenshots::SavePicture;

// The home folder is argv[1] and the output folder argv[2]. The result is 1 when phosphotyrosine
// is missing, otherwise 0 only when both pictures were saved.
int show(char** argv) {
    const QDir out(QString::fromLocal8Bit(argv[2]));
    quorvane::rendering::TQtUserDialogs dialogs;
    TSqLiteDataModuleV5 data;
    data.OpenDatabaseFile(std::string(argv[1]) + "/db/vantrel_desktop_mod_db.database");
    data.OpenDataSets();
    // OpenDataSets has just filled this table, so FindRow searches every stored modification in
    // the order it was read.
    TRecordTable& modifications = data.FindDataSet("ModDataSet");
    const int row = modifications.FindRow("primary_name", "Tyr(PO3H2)");
    if (row < 0) {
        std::fprintf(stderr, "show_structure_frame: no phosphotyrosine\n");
        return 1;
    }
    TOptionsForm options(dialogs, QString::fromLocal8Bit(argv[1]) + "/bin");
    QDialog window;
    window.setWindowTitle("Structure");
    // The frame is a child of the dialog and sits in its layout, so the dialog's picture shows the
    // frame at the dialog's size.
    TStructureEditorFrame frame(dialogs, options, data, {}, &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(&frame);
    const QString name = modifications.Text(row, "primary_name");
    frame.SetItemName(name);
    // The row's stored molfile, handed over as a standard string.
    frame.SetMolfile(modifications.Text(row, "structure").toStdString());
    window.resize(519, 311);
    window.show();
    bool saved = SavePicture(window, out.filePath("structure-frame.png"));

    TEditorLinkForm& link = frame.EditorLink();
    link.Describe(name, "molecule-editor");
    link.show();
    // SavePicture runs before the && test, so the second picture is saved even after a failed
    // first one, and a failure in either shows in the result.
    saved = SavePicture(link, out.filePath("structure-editor-link.png")) && saved;
    return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    return quorvane::rendering::screenshots::RunScreenshotProgram(
        argc, argv, "show_structure_frame", "HOME OUT_FOLDER", show);
}

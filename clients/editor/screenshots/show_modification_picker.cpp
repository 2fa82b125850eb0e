// Opens the modification picker for residue, N-terminal and C-terminal modifications on the
// database of a home folder, clicks as a user would and saves each window as a PNG:
//   show_modification_picker HOME OUT_FOLDER
#include <QDir>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include "clients/editor/modification_list_model.h"
#include "clients/editor/select_modification_form.h"
#include "clients/rendering/screenshot_program.h"

namespace {

using quorvane::editor::ModificationListModel;
using quorvane::editor::TSelectModificationForm;

// Clicks the middle of the column's header section, halfway down, as a user would;
// sectionViewportPosition already allows for any sideways scroll of the header.
void click_header(QTableView& view, int column) {
    QHeaderView* header = view.horizontalHeader();
    const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
}

// Clicks the row of the name, scrolled into view.
void click_row(QTableView& view, const QString& name) {
    // Searches the name column from the first row for one exact match; a name not in the list
    // leaves the view as it is and no click is made.
    const auto found = view.model()->match(view.model()->index(0, ModificationListModel::kName),
                                           Qt::DisplayRole, name, 1, Qt::MatchExactly);
    if (found.isEmpty()) {
        return;
    }
    // Scrolling first puts the row inside the viewport, so the centre of its visualRect is a point
    // the click can hit.
    view.scrollTo(found.front(), QAbstractItemView::PositionAtTop);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(found.front()).center());
}

bool save(TSelectModificationForm& form, const QString& path) {
    form.show();
    return quorvane::rendering::screenshots::SavePicture(form, path);
}

// argv[2] is OUT_FOLDER, and the form reads from the default core library. One dialog serves all
// three kinds, so each picture shows the state the earlier steps left: the name sort clicked for
// residues gives way to the mass sort, and the C-terminal list keeps that mass sort.
int show(char** argv) {
    const QDir out(QString::fromLocal8Bit(argv[2]));
    TSelectModificationForm form;
    auto* view = form.findChild<QTableView*>(QStringLiteral("ModsListView"));
    // The kind is set and the list filled before the first show, so the residue list is in place
    // when the window first appears.
    form.SetTerminalKind(' ');
    form.FillList();
    form.show();
    click_header(*view, ModificationListModel::kName);
    click_row(*view, QStringLiteral("Ser(Ac)"));
    bool saved = save(form, out.filePath(QStringLiteral("residue-modifications.png")));
    form.SetTerminalKind('N');
    form.FillList();
    click_header(*view, ModificationListModel::kMass);
    // The save comes first in the &&, so every picture is still saved after a failure; the exit
    // code is 1 if any of the three saves failed.
    saved = save(form, out.filePath(QStringLiteral("n-terminal-modifications.png"))) && saved;
    form.SetTerminalKind('C');
    form.FillList();
    click_row(*view, QStringLiteral("NH2"));
    saved = save(form, out.filePath(QStringLiteral("c-terminal-modifications.png"))) && saved;
    return saved ? 0 : 1;
}

}  // namespace

// Hands the arguments, the program's name, its usage line and show to the shared screenshot
// runner.
int main(int argc, char** argv) {
    return quorvane::rendering::screenshots::RunScreenshotProgram(
        argc, argv, "show_modification_picker", "HOME OUT_FOLDER", show);
}

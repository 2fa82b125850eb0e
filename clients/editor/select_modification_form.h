#pragma once
// The modal dialog in which the editor's Modify button lets the user pick a modification of
// one kind (residue, N-terminal or C-terminal) from the modification database: one row per
// enabled modification with a picture of its structure; the user sorts by a header click,
// changes the row height and confirms a row. The editor then writes "[" + SelectedName() +
// "]" into its text.
//
// The editor makes the dialog once and keeps it: the sort column and direction, the row
// height and the column widths carry over from one showing to the next, while the list is
// read again at every showing.

#include <QDialog>
#include <QString>

#include "clients/rendering/molecule_renderer.h"

class QLabel;
class QPushButton;
class QTableView;

namespace quorvane::client {
class CoreLibrary;
}  // namespace quorvane::client

namespace quorvane::editor {

class ModificationListModel;
class ModificationSortModel;

class TSelectModificationForm : public QDialog {
  public:
    explicit TSelectModificationForm(QWidget* parent = nullptr);
    // With a binding of its own, for the tests.
    TSelectModificationForm(client::CoreLibrary& library, QWidget* parent);
    ~TSelectModificationForm() override;

    // ' ' residue modifications, 'N' N-terminal, 'C' C-terminal; set before each showing.
    char TerminalKind() const { return TerminalKind_; }
    void SetTerminalKind(char kind) { TerminalKind_ = kind; }

    // Fills the list and shows the dialog modally; true when the user confirmed a row. A
    // failing SQL statement or render-info call throws client::ClientError before anything is
    // shown.
    bool Execute();
    // The filling alone (what Execute does before showing): the list of the terminal kind,
    // the caption, the "Residue" column, and the last sort again.
    void FillList();

    // The primary name of the selected row; empty when none is selected.
    QString SelectedName() const;

    // The column of the last sort, -1 before the first header click; 1 ascending, -1
    // descending, 0 before the first header click.
    int SortColumn() const { return SortColumn_; }
    int SortDirection() const { return SortDirection_; }
    // The sort arrow of the column: up for 1, down for -1, none for 0.
    void SetSortArrow(int column, int direction);

    int RowHeight() const { return RowHeight_; }

  private:
    void build_widgets();
    void ColumnClick(int column);
    void SetRowHeight(int height);
    void fit_names();

    client::CoreLibrary& library_;
    char TerminalKind_ = ' ';
    int SortColumn_ = -1;
    int SortDirection_ = 0;
    int RowHeight_ = 120;
    rendering::TMoleculeRenderer renderer_;

    ModificationListModel* model_ = nullptr;
    ModificationSortModel* sort_model_ = nullptr;
    QTableView* ModsListView_ = nullptr;
    QPushButton* OkButton_ = nullptr;
};

}  // namespace quorvane::editor

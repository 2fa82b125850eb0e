// The main window's part of the record editors: the "&New" menu, the editing gestures of the
// grids, the about box and the summary's filter state.
#include <QAction>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>

#include "clients/admin/about_box.h"
#include "clients/admin/grid_model.h"
#include "clients/admin/main_form.h"
#include "clients/admin/modification_editor.h"
#include "clients/admin/name_editors.h"
#include "clients/admin/start_up.h"
#include "clients/shared/core_library.h"
#include "core/api/vantrel_desktop.h"

namespace quorvane::admin {
namespace {}  // namespace

void TMainForm::make_record_editors() {
    edit_mod_form_ = new TEditModForm(data_, dialogs_, *options_form_, this);
    edit_alt_name_form_ = new TEditAltNameForm(data_, dialogs_, this);
    edit_uni_term_form_ = new TEditUniTermForm(data_, dialogs_, this);

    const auto on_open = [this](QTableView* grid, void (TMainForm::*edit)()) {
        connect(grid, &QTableView::doubleClicked, this, edit);
        for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
            new QShortcut(QKeySequence(key), grid, this, edit, Qt::WidgetShortcut);
        }
    };
    on_open(mod_grid_, &TMainForm::EditCurrentModification);
    // The change of a modification is stored in the mixed-sign form, which can say what it
    // takes away ("-H2O1"); beside the formula it reads best in the formula's own convention.
    mod_model_->SetDeltaFormulaText([](const std::string& delta) {
        return client::core().CoreBinaryFormulaFunc2(delta, "", VNTLDSK_FORMULA_ADD, "N");
    });
    on_open(alt_names_grid_, &TMainForm::EditCurrentAltName);
    on_open(uni_term_grid_, &TMainForm::EditCurrentUniTermName);
}

void TMainForm::add_new_menu(QMenu* file) {
    QMenu* menu = file->addMenu("&New");
    const auto add = [&](const QString& caption, void (TMainForm::*slot)()) {
        QAction* action = menu->addAction(caption);
        connect(action, &QAction::triggered, this, slot);
        actions_.push_back(action);
    };
    add("&Modification...", &TMainForm::NewModification);
    add("&Alternative name...", &TMainForm::NewAltName);
    add("UniProt terminal naming...", &TMainForm::NewUniTermName);
    actions_.push_back(menu->menuAction());
}

void TMainForm::show_record_editor(QDialog& editor) {
    editor.move(CenterOver(geometry(), editor.size()));
    editor.exec();
}

// The grid's current row becomes the current record of its table, so that the editor and
// the data module work on the row the user sees.
void TMainForm::select_current_row(QTableView* grid, TGridSortModel& sorted, TRecordTable& table) {
    const QModelIndex current = grid->currentIndex();
    if (current.isValid()) {
        table.SetCurrentRow(sorted.mapToSource(current).row());
    }
}

// After a write the table's current record is the one written; the grid shows it as current.
static void follow_table(QTableView* grid, TGridSortModel& sorted, const TRecordTable& table) {
    if (table.CurrentRow() >= 0) {
        const QModelIndex shown = sorted.mapFromSource(sorted.sourceModel()->index(
            table.CurrentRow(), std::max(grid->currentIndex().column(), 0)));
        grid->setCurrentIndex(shown);
        grid->scrollTo(shown);
    }
}

void TMainForm::NewModification() {
    pages_->setCurrentIndex(0);
    edit_mod_form_->PrepareNew();
    show_record_editor(*edit_mod_form_);
    follow_table(mod_grid_, *mod_sorted_, data_.FindDataSet("ModDataSet"));
}

void TMainForm::EditCurrentModification() {
    TRecordTable& table = data_.FindDataSet("ModDataSet");
    select_current_row(mod_grid_, *mod_sorted_, table);
    if (table.CurrentRow() < 0) {
        return;
    }
    edit_mod_form_->LoadFromDataSet(table);
    show_record_editor(*edit_mod_form_);
    follow_table(mod_grid_, *mod_sorted_, table);
}

void TMainForm::NewAltName() {
    pages_->setCurrentIndex(0);
    // The name belongs to the row the user sees as current, never to one the filter hides.
    if (!mod_grid_->currentIndex().isValid()) {
        dialogs_.ShowError(this, "Choose the modification that the new alternative name is for.");
        return;
    }
    TRecordTable& modifications = data_.FindDataSet("ModDataSet");
    select_current_row(mod_grid_, *mod_sorted_, modifications);
    edit_alt_name_form_->PrepareNew(modifications.CurrentText("ID").toStdString(),
                                    modifications.CurrentText("PRIMARY_NAME"));
    show_record_editor(*edit_alt_name_form_);
    follow_table(alt_names_grid_, *alt_names_sorted_, data_.FindDataSet("AltNameDataSet"));
}

void TMainForm::EditCurrentAltName() {
    TRecordTable& names = data_.FindDataSet("AltNameDataSet");
    select_current_row(alt_names_grid_, *alt_names_sorted_, names);
    if (names.CurrentRow() < 0) {
        return;
    }
    edit_alt_name_form_->LoadFromDataSet(
        names, data_.FindDataSet("ModDataSet").CurrentText("PRIMARY_NAME"));
    show_record_editor(*edit_alt_name_form_);
    follow_table(alt_names_grid_, *alt_names_sorted_, names);
}

void TMainForm::NewUniTermName() {
    pages_->setCurrentIndex(1);
    edit_uni_term_form_->PrepareNew();
    show_record_editor(*edit_uni_term_form_);
    follow_table(uni_term_grid_, *uni_term_sorted_, data_.FindDataSet("UniTermDataSet"));
}

void TMainForm::EditCurrentUniTermName() {
    TRecordTable& names = data_.FindDataSet("UniTermDataSet");
    select_current_row(uni_term_grid_, *uni_term_sorted_, names);
    if (names.CurrentRow() < 0) {
        return;
    }
    edit_uni_term_form_->LoadFromDataSet(names);
    show_record_editor(*edit_uni_term_form_);
    follow_table(uni_term_grid_, *uni_term_sorted_, names);
}

void TMainForm::ShowAbout() {
    TAboutBox about(data_, this);
    about.move(CenterOver(geometry(), about.size()));
    about.exec();
}

}  // namespace quorvane::admin

#pragma once
// The filter bar under the modification grid: the grid filter's criteria and root operator,
// the substructure ("SSS") filter on the "Structure" column, and the two warning strips that
// say when the SSS filter does not combine as the root operator reads. A click on the
// "Structure" column's header edits the query.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "clients/admin/grid_filter.h"
#include "clients/rendering/user_dialogs.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace quorvane::admin {

class TAbstractDataModule;
class TEditSssFilterForm;
class TGridModel;
class TGridSortModel;
class TOptionsForm;
class TSssPlugin;
class TSubstructureFilter;

class TModFilterBar : public QWidget {
    Q_OBJECT

  public:
    // The options dialog is the program's one, which the query dialog's structure frame uses.
    TModFilterBar(TAbstractDataModule& data, rendering::TUserDialogs& dialogs,
                  TOptionsForm& options, TGridModel& model, TGridSortModel& sorted,
                  QTableView& grid, const std::string& plugin_folder, QWidget* parent = nullptr);
    ~TModFilterBar() override;

    // The header click: loads the plug-in, then lets the user edit the query and applies it.
    void EditSssQuery();
    // Sets the query and puts the SSS criterion into the filter, which is switched on.
    void ApplySssQuery(const std::string& molfile);
    // The column's filter value "SSS filter on": the criterion with the current query, or the
    // query dialog when there is none yet.
    void SwitchSssFilterOn();

    void SetRootOperator(RootOperator root);
    // A criterion on a grid column (by its caption), replacing one on the same column.
    void PutCriterion(const QString& caption, CriterionOperator op, const QString& value);
    void SetFilterActive(bool active);
    void ClearFilter();
    bool FilterInEffect() const { return filter_.InEffect(); }

    // Before a modification's structure is updated, so that it is matched anew.
    void DropSssCacheEntry(const QString& id);
    TSubstructureFilter& Substructure() { return *substructure_; }
    TEditSssFilterForm* SssFilterForm() const { return sss_form_; }
    QLabel* OrWarningPanel() const { return or_warning_; }
    QLabel* NotWarningPanel() const { return not_warning_; }

  signals:
    // After every change of the filter, once the grid has filtered again.
    void FilterChanged();

  private:
    QWidget* make_criteria_row();
    QLabel* make_warning(const QString& name, const QString& text);
    void put_sss_criterion();
    void filter_changed();
    bool accepts(int source_row);
    void report_later(const QString& text);
    void run(const std::function<void()>& action);
    bool ask_for_query(const std::string& molfile);
    int structure_column() const;

    TAbstractDataModule& data_;
    rendering::TUserDialogs& dialogs_;
    TOptionsForm& options_;
    TGridModel& model_;
    TGridSortModel& sorted_;
    QTableView& grid_;
    QPointer<TGridSortModel> sorted_guard_;
    std::unique_ptr<TSssPlugin> plugin_;
    std::unique_ptr<TSubstructureFilter> substructure_;
    TGridFilter filter_;
    TEditSssFilterForm* sss_form_ = nullptr;

    QCheckBox* active_check_ = nullptr;
    QComboBox* root_combo_ = nullptr;
    QComboBox* column_combo_ = nullptr;
    QComboBox* operator_combo_ = nullptr;
    QLineEdit* value_edit_ = nullptr;
    QLabel* filter_text_ = nullptr;
    QLabel* or_warning_ = nullptr;
    QLabel* not_warning_ = nullptr;
};

// The grid with the filter bar under it, as one widget.
QWidget* WithFilterBar(QWidget* grid, TModFilterBar* bar);

}  // namespace quorvane::admin

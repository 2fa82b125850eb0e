// The models behind the main window's grids keep Qt's model contract (checked by Qt's
// QAbstractItemModelTester) through everything the window does with them: loading, sorting by
// either field of a band, filtering, editing a record, adding one and reloading.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <string>
#include <vector>

#include "clients/admin/admin_test_support.h"
#include "clients/admin/grid_model.h"
#include "clients/admin/main_form.h"
#include "clients/admin/record_table.h"
#include "clients/admin/sqlite_data_module_v5.h"
#include "clients/shared/model_contract_test_support.h"

namespace quorvane::admin {
namespace {

class GridModels : public ::testing::Test {
  protected:
    GridModels() {
        test::ensure_widget_application();
        test::core_home();
        QSettings settings(QString::fromStdString(user_.settings_path()), QSettings::IniFormat);
        settings.setValue("Backup/UserReminded", true);
    }

    // Testers on every model of the grid: the sort model, the grid model and its table.
    void watch(QTableView* grid) {
        auto* sorted = qobject_cast<QSortFilterProxyModel*>(grid->model());
        ASSERT_NE(sorted, nullptr);
        auto* model = qobject_cast<TGridModel*>(sorted->sourceModel());
        ASSERT_NE(model, nullptr);
        contract_.Watch(sorted);
        contract_.Watch(model);
        contract_.Watch(&model->table());
    }

    test::TestUser user_;
    TSqLiteDataModuleV5 data_;
    rendering::test::ScriptedDialogs dialogs_;
    client::test::ModelContract contract_;
};

TEST_F(GridModels, KeepTheModelContractThroughWhatTheWindowDoes) {
    TMainForm form(data_, dialogs_, "/nonexistent");
    form.show();
    watch(form.ModGrid());
    watch(form.UniTermGrid());
    ASSERT_TRUE(form.Start({test::database_path()}));
    ASSERT_GT(form.ModGrid()->model()->rowCount(), 100);

    auto* sorted = static_cast<TGridSortModel*>(form.ModGrid()->model());
    for (const bool lower : {false, true}) {
        sorted->SetSortByLowerField(lower);
        for (const int column : {0, 3, 4}) {
            form.ModGrid()->sortByColumn(column, Qt::DescendingOrder);
            form.ModGrid()->sortByColumn(column, Qt::AscendingOrder);
        }
    }
    TRecordTable& modifications = data_.FindDataSet("ModDataSet");
    sorted->SetRowFilter([&](int row) { return modifications.Text(row, "RESIDUE_CODE") == "S"; });
    sorted->Refilter();
    EXPECT_GT(sorted->rowCount(), 0);
    EXPECT_LT(sorted->rowCount(), modifications.rowCount());
    sorted->SetRowFilter({});
    sorted->Refilter();

    // An edit, a new record and a reload through the data module, as the editors do them.
    data_.SelectModification(0);
    ModificationValues values;
    values.primary_name = modifications.CurrentText("PRIMARY_NAME").toStdString();
    values.molfile = modifications.CurrentText("STRUCTURE").toStdString();
    values.residue_code = modifications.CurrentText("RESIDUE_CODE").toStdString();
    values.terminal_endpoint = modifications.CurrentText("TERMINAL_ENDPOINT").toStdString();
    values.unique_extra_key = modifications.CurrentText("STRUCTURE_KEY_UNIQUE_EXTRA").toStdString();
    values.comments = "Checked by the model tester";
    data_.UpdateModification(modifications.CurrentText("ID").toStdString(), values);
    values.primary_name = "ModelTesterCopy";
    values.unique_extra_key = "model tester";
    data_.InsertModification(values);
    form.Refresh();
    data_.ReloadUniTermNames();
    EXPECT_NE(modifications.FindRow("PRIMARY_NAME", "ModelTesterCopy"), -1);

    EXPECT_EQ(client::test::ModelContract::complaints(), std::vector<std::string>());
}

}  // namespace
}  // namespace quorvane::admin

// Every window of the administration program shows its labels, buttons and group titles whole
// at the size it opens with.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clients/admin/about_box.h"
#include "clients/admin/admin_test_support.h"
#include "clients/admin/export_form.h"
#include "clients/admin/import_form.h"
#include "clients/admin/import_from_clipboard_form.h"
#include "clients/admin/logon_form.h"
#include "clients/admin/main_form.h"
#include "clients/admin/modification_editor.h"
#include "clients/admin/name_editors.h"
#include "clients/admin/options_form.h"
#include "clients/admin/sqlite_data_module_v5.h"
#include "clients/admin/sss_filter_form.h"
#include "clients/admin/version_check_form.h"
#include "clients/rendering/whole_texts_test_support.h"
#include "clients/shared/core_library.h"

namespace quorvane::admin {
namespace {

using rendering::test::CutCaptions;

class WindowCaptions : public ::testing::Test {
  protected:
    WindowCaptions() {
        test::ensure_widget_application();
        test::core_home();
        QSettings settings(QString::fromStdString(user_.settings_path()), QSettings::IniFormat);
        settings.setValue("Backup/UserReminded", true);
    }

    // The window shown and settled at the size it opens with.
    static std::vector<std::string> cut_when_shown(QWidget& window) {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
        std::vector<std::string> cut = CutCaptions(window);
        window.hide();
        return cut;
    }

    test::TestUser user_;
    TSqLiteDataModuleV5 data_;
    rendering::test::ScriptedDialogs dialogs_;
};

TEST_F(WindowCaptions, EveryWindowShowsItsCaptionsWhole) {
    TMainForm form(data_, dialogs_, "/nonexistent");
    form.show();
    ASSERT_TRUE(form.Start({test::database_path()}));
    QApplication::clipboard()->setText("H-AG-OH");  // defines no modification

    struct Window {
        const char* name;
        std::function<QWidget*()> open;  // prepared as the program prepares it
    };
    std::vector<std::unique_ptr<QWidget>> owned;
    const auto own = [&owned](QWidget* window) {
        owned.emplace_back(window);
        return window;
    };
    const std::vector<Window> windows = {
        {"main window", [&] { return &form; }},
        {"new modification",
         [&] {
             form.EditModForm()->PrepareNew();
             return form.EditModForm();
         }},
        {"edited modification",
         [&] {
             form.EditModForm()->LoadFromDataSet(data_.FindDataSet("ModDataSet"));
             return form.EditModForm();
         }},
        {"new alternative name",
         [&] {
             form.EditAltNameForm()->PrepareNew("x", "Ser(Ac)");
             return form.EditAltNameForm();
         }},
        {"UniProt terminal name",
         [&] {
             form.EditUniTermForm()->LoadFromDataSet(data_.FindDataSet("UniTermDataSet"));
             return form.EditUniTermForm();
         }},
        {"options",
         [&] {
             form.OptionsForm()->LoadSettings();
             return form.OptionsForm();
         }},
        {"export",
         [&] {
             auto* window =
                 new TExportForm(client::core(), dialogs_, [] { return ShownRecords{}; });
             window->LoadSettings();
             return own(window);
         }},
        {"import", [&] { return own(new TImportForm(client::core(), dialogs_)); }},
        {"import from clipboard",
         [&] { return own(new TImportFromClipboardForm(client::core(), data_, dialogs_)); }},
        {"start-up", [&] { return own(new TMyLogonForm(dialogs_)); }},
        {"about", [&] { return own(new TAboutBox(data_)); }},
        {"version mismatch",
         [&] {
             auto* window = new TVersionCheckForm(dialogs_, user_.settings_path() + ".versions");
             window->ShowVersions("Quorvane Vantrel Desktop V2.4 2016-09-10 (r4058, Production,",
                                  "Quorvane Vantrel Desktop V2.5 2017-01-01 (r4100, Production, "
                                  "x86_64)");
             return own(window);
         }},
        {"substructure query",
         [&] { return own(new TEditSssFilterForm(dialogs_, *form.OptionsForm(), data_)); }},
    };
    for (const Window& window : windows) {
        EXPECT_EQ(cut_when_shown(*window.open()), std::vector<std::string>()) << window.name;
    }
}

// The modification grid leaves no empty room at its right while comments are cut: the comments
// band takes the width the other columns leave, at the window's size and after a resize.
TEST_F(WindowCaptions, TheGridFillsTheWindowWithTheCommentsBand) {
    TMainForm form(data_, dialogs_, "/nonexistent");
    form.show();
    ASSERT_TRUE(form.Start({test::database_path()}));
    QTableView* grid = form.ModGrid();
    const int comments = 6;
    ASSERT_EQ(grid->model()->headerData(comments, Qt::Horizontal).toString().toStdString(),
              "GPMAW name\nComments");
    std::vector<int> comments_widths, view_widths;
    for (const int width : {1182, 1800, 900}) {
        form.resize(width, 700);
        QApplication::processEvents();
        EXPECT_GE(grid->horizontalHeader()->length(), grid->viewport()->width()) << width;
        comments_widths.push_back(grid->columnWidth(comments));
        view_widths.push_back(grid->viewport()->width());
    }
    // The spare width of the wider window went to the comments band.
    EXPECT_GT(view_widths[1], view_widths[0]);
    EXPECT_EQ(comments_widths[1] - comments_widths[0], view_widths[1] - view_widths[0]);
}

}  // namespace
}  // namespace quorvane::admin

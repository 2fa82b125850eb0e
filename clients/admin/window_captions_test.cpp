// Every window of the administration program shows its labels, buttons and group titles whole
// at the size it opens with.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFormLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <functional>
#include <initializer_list>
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

// A record editor named, opened as the program prepares it.
struct RecordEditor {
    std::string name;
    std::function<QDialog*()> open;
};

// The record editors of the main window, each prepared for a new record and for a stored one.
std::vector<RecordEditor> RecordEditors(TMainForm& form, TSqLiteDataModuleV5& data) {
    return {
        {"new modification",
         [&form] {
             form.EditModForm()->PrepareNew();
             return form.EditModForm();
         }},
        {"edited modification",
         [&form, &data] {
             form.EditModForm()->LoadFromDataSet(data.FindDataSet("ModDataSet"));
             return form.EditModForm();
         }},
        {"new alternative name",
         [&form] {
             form.EditAltNameForm()->PrepareNew("x", "Ser(Ac)");
             return form.EditAltNameForm();
         }},
        {"new UniProt terminal name",
         [&form] {
             form.EditUniTermForm()->PrepareNew();
             return form.EditUniTermForm();
         }},
        {"stored UniProt terminal name",
         [&form, &data] {
             form.EditUniTermForm()->LoadFromDataSet(data.FindDataSet("UniTermDataSet"));
             return form.EditUniTermForm();
         }},
    };
}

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
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, test::kPatienceMs));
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
    // Modifications defined inline, which the clipboard import shows.
    QApplication::clipboard()->setText(QString::fromStdString(client::core().CoreUnaryProteinFunc(
        "[Ac]-CYIQNCPLG-[NH2]", 1008, "inline-mods=include-all")));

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
    for (const RecordEditor& editor : RecordEditors(form, data_)) {
        EXPECT_EQ(cut_when_shown(*editor.open()), std::vector<std::string>()) << editor.name;
    }
}

// The last column of the widget's picture that holds ink (a pixel clearly darker than the
// corner's background), in device pixels; -1 when none does.
int last_inked_column(QWidget& widget) {
    const QImage picture = widget.grab().toImage();
    const int background = qGray(picture.pixel(0, 0));
    int last = -1;
    for (int x = 0; x < picture.width(); ++x) {
        for (int y = 0; y < picture.height(); ++y) {
            if (qGray(picture.pixel(x, y)) < background - 40) {
                last = x;
            }
        }
    }
    return last;
}

// Runs `check` on each record editor as it opens, with the application's font as it is and with
// full hinting.
void ForEachRecordEditorShown(
    TSqLiteDataModuleV5& data, rendering::TUserDialogs& dialogs,
    const std::function<void(QDialog& editor, const std::string& what)>& check) {
    const QFont font = QApplication::font();
    for (const auto hinting : {font.hintingPreference(), QFont::PreferFullHinting}) {
        QFont hinted = font;
        hinted.setHintingPreference(hinting);
        QApplication::setFont(hinted);
        TMainForm form(data, dialogs, "/nonexistent");
        form.show();
        ASSERT_TRUE(form.Start({test::database_path()}));
        for (const auto& [name, open] : RecordEditors(form, data)) {
            QDialog* editor = open();
            editor->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(editor, test::kPatienceMs));
            QApplication::processEvents();
            check(*editor, "the " + name + " editor, hinting " + std::to_string(hinting));
            editor->hide();
        }
    }
    QApplication::setFont(font);
}

// Runs `look` on each label with a text in the editor's forms, with the field of its row.
void ForEachFormLabel(QDialog& editor,
                      const std::function<void(QLabel& label, const QLayoutItem* field)>& look) {
    for (const QFormLayout* fields : editor.findChildren<QFormLayout*>()) {
        for (int row = 0; row < fields->rowCount(); ++row) {
            const QLayoutItem* item = fields->itemAt(row, QFormLayout::LabelRole);
            auto* label = item != nullptr ? qobject_cast<QLabel*>(item->widget()) : nullptr;
            if (label != nullptr && !label->text().isEmpty()) {
                SCOPED_TRACE(label->text().toStdString());
                look(*label, fields->itemAt(row, QFormLayout::FieldRole));
            }
        }
    }
}

// The labels of the record editors' forms as the dialogs open: after the last letter of each
// the label keeps a clear column, so that a glyph drawn a little wider than its font measures it
// (as a desktop's full hinting or subpixel smoothing draws it) is not cut off. Again with full
// hinting, and, through the test named "...AtScale2", on a screen scaled twice.
TEST_F(WindowCaptions, RecordEditorFormLabelsKeepRoomAfterTheirLastLetter) {
    ForEachRecordEditorShown(data_, dialogs_, [](QDialog& editor, const std::string& what) {
        SCOPED_TRACE(what);
        ForEachFormLabel(editor, [](QLabel& label, const QLayoutItem*) {
            const int columns = static_cast<int>(label.width() * label.devicePixelRatio());
            EXPECT_LT(last_inked_column(label), columns - 1);
        });
    });
}

// The last column, in the label's own units, that its text inks as the label draws it when it
// has room to spare: the label widened for a moment and drawn.
double drawn_text_right(QLabel& label) {
    const QSize size = label.size();
    label.resize(size.width() + 100, size.height());
    const int inked = last_inked_column(label);
    label.resize(size);
    return (inked + 1) / label.devicePixelRatio();
}

// Each record editor's form as it opens: every label is at least as wide as its text is drawn,
// and the field of its row starts after that text, clear of it. Again with full hinting, and,
// through the test named "...AtScale2", on a screen scaled twice.
TEST_F(WindowCaptions, RecordEditorFieldsStartAfterTheirLabelsDrawnText) {
    ForEachRecordEditorShown(data_, dialogs_, [](QDialog& editor, const std::string& what) {
        SCOPED_TRACE(what);
        ForEachFormLabel(editor, [](QLabel& label, const QLayoutItem* field) {
            ASSERT_NE(field, nullptr);
            const double text_right = drawn_text_right(label);
            EXPECT_LT(text_right, label.width());
            EXPECT_GE(field->geometry().left(), label.x() + text_right + 2)
                << "label " << label.x() << " + " << label.width() << ", text " << text_right;
        });
    });
}

// The column that shows the caption; -1 when none does.
int ColumnCaptioned(const QTableView& grid, const std::string& caption) {
    for (int column = 0; column < grid.model()->columnCount(); ++column) {
        if (grid.model()->headerData(column, Qt::Horizontal).toString().toStdString() == caption) {
            return column;
        }
    }
    return -1;
}

// No grid leaves empty room at its right while its texts are cut: one column (the comments, or
// the last one) takes the width the other columns leave, at the window's size, after a resize
// and after the grid sized its columns to new contents.
TEST_F(WindowCaptions, EveryGridFillsItsPanelWithOneColumn) {
    TMainForm form(data_, dialogs_, "/nonexistent");
    form.show();
    ASSERT_TRUE(form.Start({test::database_path()}));
    // Modifications defined inline, which the clipboard import shows.
    QApplication::clipboard()->setText(QString::fromStdString(client::core().CoreUnaryProteinFunc(
        "[Ac]-CYIQNCPLG-[NH2]", 1008, "inline-mods=include-all")));
    TImportFromClipboardForm clipboard(client::core(), data_, dialogs_);

    struct Grid {
        const char* name;
        QWidget* window;
        std::function<QTableView*()> shown;  // the grid, brought into view
        std::string filling;                 // the caption of the column that fills
        std::function<void()> new_contents;  // what gives the grid other contents; none: none
    };
    const auto select_modification = [&](int row) {
        form.ModGrid()->setCurrentIndex(form.ModGrid()->model()->index(row, 0));
        QApplication::processEvents();
    };
    const std::vector<Grid> grids = {
        {"modifications", &form,
         [&] {
             form.Pages()->setCurrentIndex(0);
             return form.ModGrid();
         },
         "GPMAW name\nComments", nullptr},
        {"alternative names", &form,
         [&] {
             form.Pages()->setCurrentIndex(0);
             select_modification(0);
             return form.AltNamesGrid();
         },
         "Comments", [&] { select_modification(1); }},
        {"UniProt terminal names", &form,
         [&] {
             form.Pages()->setCurrentIndex(1);
             return form.UniTermGrid();
         },
         "Comments", [&] { form.Refresh(); }},
        {"import from clipboard", &clipboard, [&] { return clipboard.Grid(); }, "STATUS", nullptr},
    };
    for (const Grid& each : grids) {
        SCOPED_TRACE(each.name);
        each.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(each.window, test::kPatienceMs));
        QTableView* grid = each.shown();
        const int filling = ColumnCaptioned(*grid, each.filling);
        ASSERT_GE(filling, 0);
        const auto fills = [&](int width) {
            each.window->resize(width, 700);
            QApplication::processEvents();
            EXPECT_GE(grid->horizontalHeader()->length(), grid->viewport()->width()) << width;
        };
        std::vector<int> filling_widths, view_widths;
        for (const int width : {1182, 1800, 900}) {
            fills(width);
            filling_widths.push_back(grid->columnWidth(filling));
            view_widths.push_back(grid->viewport()->width());
        }
        // The spare width of the wider window went to the filling column.
        EXPECT_GT(view_widths[1], view_widths[0]);
        EXPECT_EQ(filling_widths[1] - filling_widths[0], view_widths[1] - view_widths[0]);
        if (each.new_contents) {
            fills(1800);
            each.new_contents();
            QApplication::processEvents();
            EXPECT_GE(grid->horizontalHeader()->length(), grid->viewport()->width())
                << "after new contents";
        }
    }
}

}  // namespace
}  // namespace quorvane::admin

// The substructure filter and the plug-ins of the main window as a user meets them: the RDKit
// plug-in on a copy of the default database, a stand-in plug-in that fails, and none; and the
// pKa values window over a stand-in plug-in host.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <dlfcn.h>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>

#include "clients/admin/admin_test_support.h"
#include "clients/admin/filter_bar.h"
#include "clients/admin/main_form.h"
#include "clients/admin/modification_editor.h"
#include "clients/admin/options_form.h"
#include "clients/admin/plugin_values_form.h"
#include "clients/admin/sqlite_data_module_v5.h"
#include "clients/admin/sss_filter_form.h"
#include "clients/admin/structure_editor_link.h"
#include "clients/admin/structure_frame.h"
#include "clients/admin/substructure_filter.h"
#include "clients/shared/query_molecules.h"

namespace quorvane::admin {
namespace {

namespace fs = std::filesystem;
using test::query;
using IdSet = std::set<std::string>;

// The phosphate under another first line, which is all the stand-in plug-in reads of a query.
std::string titled(const std::string& first_line) {
    const std::string phosphate = client::kPhosphateQuery;
    return first_line + phosphate.substr(phosphate.find('\n'));
}

class PluginsOfTheMainWindow : public ::testing::Test {
  protected:
    PluginsOfTheMainWindow() {
        test::ensure_widget_application();
        test::core_home();
        QSettings settings(QString::fromStdString(user_.settings_path()), QSettings::IniFormat);
        settings.setValue("Backup/UserReminded", true);
    }

    // A home of the test's own: the core library, a copy of the default database, and the
    // given files in lib/plugins/ under the given names.
    void stage_home(const std::vector<std::pair<std::string, std::string>>& plugins) {
        client::test::stage_real_home(VANTREL_CLIENT_TEST_HOME, folder_);
        fs::create_directories(folder_ / "lib/plugins");
        for (const auto& [file, name] : plugins) {
            fs::create_symlink(file, folder_ / ("lib/plugins/" + name));
        }
        home_.emplace("VANTREL_DESKTOP_5_HOME", folder_.path());
    }
    std::string database() const { return folder_ / "db/vantrel_desktop_mod_db.database"; }

    std::unique_ptr<TMainForm> started() {
        auto form = std::make_unique<TMainForm>(data_, dialogs_, "/nonexistent");
        form->show();
        EXPECT_TRUE(form->Start({database()}));
        return form;
    }

    // The ids of the modifications that the file's select gives.
    IdSet ids_of(const std::string& where) const {
        IdSet ids;
        for (const auto& row :
             query(database(), "select id from modifications where id <> '' and (" + where + ")")) {
            ids.insert(row.at(0).value_or(""));
        }
        return ids;
    }
    IdSet shown_ids(TMainForm& form) {
        IdSet ids;
        QAbstractItemModel* shown = form.ModGrid()->model();
        const auto* sorted = static_cast<QSortFilterProxyModel*>(shown);
        TRecordTable& table = data_.FindDataSet("ModDataSet");
        for (int row = 0; row < shown->rowCount(); ++row) {
            ids.insert(
                table.Text(sorted->mapToSource(shown->index(row, 0)).row(), "ID").toStdString());
        }
        return ids;
    }

    // Clicks the header of the "Structure" column and, in the query dialog that opens, lets the
    // user set the query, then presses OK.
    void answer_header_click(TMainForm& form,
                             const std::function<void(TEditSssFilterForm&)>& set_query) {
        bool answered = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TEditSssFilterForm*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(dialog->SearchingLabel()->isHidden());
            set_query(*dialog);
            QTest::mouseClick(dialog->findChild<QPushButton*>("OkButton"), Qt::LeftButton);
            answered = true;
        });
        click_structure_header(form);
        EXPECT_TRUE(answered);
    }
    // ... pasting the molfile into the dialog's structure frame.
    void query_by_header_click(TMainForm& form, const std::string& molfile) {
        QApplication::clipboard()->setText(QString::fromStdString(molfile));
        answer_header_click(form, [](TEditSssFilterForm& dialog) {
            QTest::mouseClick(dialog.Frame()->findChild<QPushButton*>("PasteButton"),
                              Qt::LeftButton);
        });
    }
    void click_structure_header(TMainForm& form) {
        QHeaderView* header = form.ModGrid()->horizontalHeader();
        const QPoint centre(header->sectionViewportPosition(1) + header->sectionSize(1) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
    }
    static void choose_root(TMainForm& form, const QString& root) {
        auto* combo = form.FilterBar()->findChild<QComboBox*>("RootOperatorCombo");
        QTest::keyClick(combo, Qt::Key_Home);
        while (combo->currentText() != root && combo->currentIndex() < combo->count() - 1) {
            QTest::keyClick(combo, Qt::Key_Down);
        }
        ASSERT_EQ(combo->currentText(), root);
    }
    static void add_criterion(TMainForm& form, const QString& column, const QString& op,
                              const QString& value) {
        TModFilterBar* bar = form.FilterBar();
        bar->findChild<QComboBox*>("FilterColumnCombo")->setCurrentText(column);
        bar->findChild<QComboBox*>("FilterOperatorCombo")->setCurrentText(op);
        auto* edit = bar->findChild<QLineEdit*>("FilterValueEdit");
        edit->clear();
        QTest::keyClicks(edit, value);
        QTest::mouseClick(bar->findChild<QPushButton*>("AddCriterionButton"), Qt::LeftButton);
    }
    static IdSet minus(const IdSet& all, const IdSet& removed) {
        IdSet rest;
        std::set_difference(all.begin(), all.end(), removed.begin(), removed.end(),
                            std::inserter(rest, rest.end()));
        return rest;
    }

    test::TestUser user_;
    client::test::TempFolder folder_;
    std::optional<client::test::ScopedVariable> home_;
    TSqLiteDataModuleV5 data_;
    rendering::test::ScriptedDialogs dialogs_;
};

// The independent truth: the modifications whose formula (as the file stores it) holds
// phosphorus are the phosphates of the default set.
constexpr const char* kHoldsPhosphorus = "' ' || fmla || ' ' like '% P %'";

TEST_F(PluginsOfTheMainWindow, PhosphateQueryFindsThePhosphoModificationsUnderEachOperator) {
    stage_home({{SSS_RDKIT_PLUGIN, "vantrel_plugin_sss_rdkit.so"}});
    auto form = started();
    const IdSet all = ids_of("1 = 1");
    const IdSet phospho = ids_of(kHoldsPhosphorus);
    ASSERT_EQ(phospho.size(), 3u);  // Ser, Thr and Tyr
    ASSERT_EQ(shown_ids(*form), all);

    query_by_header_click(*form, client::kPhosphateQuery);
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_EQ(shown_ids(*form), phospho);
    EXPECT_EQ(form->SummaryLabel()->text(), "3 items shown (filtered) ");
    const int matched = form->FilterBar()->Substructure().CacheSize();
    EXPECT_EQ(matched, static_cast<int>(all.size()));

    // The SSS criterion alone: the NOT operators show exactly the other modifications.
    const struct {
        const char* root;
        IdSet expected;
    } alone[] = {{"OR", phospho},
                 {"AND NOT", minus(all, phospho)},
                 {"OR NOT", minus(all, phospho)},
                 {"AND", phospho}};
    for (const auto& c : alone) {
        choose_root(*form, c.root);
        EXPECT_EQ(shown_ids(*form), c.expected) << c.root;
        EXPECT_TRUE(form->FilterBar()->OrWarningPanel()->isHidden()) << c.root;
        EXPECT_TRUE(form->FilterBar()->NotWarningPanel()->isHidden()) << c.root;
    }
    // Matched once each: the operators reuse the results.
    EXPECT_EQ(form->FilterBar()->Substructure().CacheSize(), matched);

    // With a criterion on the name: the SSS filter is ANDed under OR too, and a NOT negates
    // both, each with its warning strip.
    add_criterion(*form, "Name", "contains", "Ser");
    const IdSet serine = ids_of("primary_name like '%Ser%'");
    const IdSet serine_phospho =
        ids_of("primary_name like '%Ser%' and " + std::string(kHoldsPhosphorus));
    ASSERT_EQ(serine_phospho.size(), 1u);
    const IdSet neither = minus(minus(all, serine), phospho);
    const struct {
        const char* root;
        IdSet expected;
        bool or_warning;
        bool not_warning;
    } combined[] = {{"AND", serine_phospho, false, false},
                    {"OR", serine_phospho, true, false},
                    {"AND NOT", neither, false, true},
                    {"OR NOT", neither, false, true}};
    for (const auto& c : combined) {
        choose_root(*form, c.root);
        EXPECT_EQ(shown_ids(*form), c.expected) << c.root;
        EXPECT_EQ(form->FilterBar()->OrWarningPanel()->isVisible(), c.or_warning) << c.root;
        EXPECT_EQ(form->FilterBar()->NotWarningPanel()->isVisible(), c.not_warning) << c.root;
    }

    QTest::mouseClick(form->FilterBar()->findChild<QPushButton*>("ClearFilterButton"),
                      Qt::LeftButton);
    EXPECT_EQ(shown_ids(*form), all);
    EXPECT_EQ(form->SummaryLabel()->text(), QString("%1 items shown (all) ").arg(all.size()));
    choose_root(*form, "AND");
    // The query stays: "SSS filter on" puts it back without the dialog.
    QTest::mouseClick(form->FilterBar()->findChild<QPushButton*>("SssFilterButton"),
                      Qt::LeftButton);
    EXPECT_EQ(shown_ids(*form), phospho);
    EXPECT_TRUE(dialogs_.messages.empty());
}

// A record without a structure is no hit, so a NOT search shows it.
TEST_F(PluginsOfTheMainWindow, RecordWithoutStructureIsNeverAHit) {
    stage_home({{SSS_RDKIT_PLUGIN, "vantrel_plugin_sss_rdkit.so"}});
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open(database().c_str(), &connection), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(connection,
                           "update modifications set structure = null "
                           "where primary_name = 'Ser(PO3H2)'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(connection);
    auto form = started();
    const IdSet all = ids_of("1 = 1");
    const IdSet without = ids_of("structure is null");
    ASSERT_EQ(without.size(), 1u);
    const IdSet hits = minus(ids_of(kHoldsPhosphorus), without);

    query_by_header_click(*form, client::kPhosphateQuery);
    EXPECT_EQ(shown_ids(*form), hits);
    choose_root(*form, "AND NOT");
    EXPECT_EQ(shown_ids(*form), minus(all, hits));
    EXPECT_TRUE(dialogs_.messages.empty());
}

// The query can be drawn in the user's structure editor: "Edit..." of the query dialog hands
// the structure to the editor the program's options name, and what it saves filters the grid.
TEST_F(PluginsOfTheMainWindow, QueryDrawnInTheStructureEditorFiltersTheGrid) {
    stage_home({{SSS_RDKIT_PLUGIN, "vantrel_plugin_sss_rdkit.so"}});
    auto form = started();
    test::write_file(user_ / "drawn.mol", client::kPhosphateQuery);
    test::use_fake_editor(user_, *form->OptionsForm(), {"save=" + user_ / "drawn.mol"});
    // An edit that never ends would hang the test in the link's dialog.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QString status;
    answer_header_click(*form, [&](TEditSssFilterForm& dialog) {
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            ADD_FAILURE() << "the link did not end";
            dialog.Frame()->EditorLink().reject();
        });
        watchdog.start(30000);
        QTest::mouseClick(dialog.Frame()->findChild<QPushButton*>("EditButton"), Qt::LeftButton);
        watchdog.stop();
        status = dialog.Frame()->EditorLink().StatusLabel()->text();
    });

    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_EQ(status, "Editing \"SSS query\" in fake_structure_editor...");
    EXPECT_EQ(data_.GetStructureKeys(form->FilterBar()->SssFilterForm()->GetQuery()).key,
              data_.GetStructureKeys(client::kPhosphateQuery).key);
    EXPECT_EQ(shown_ids(*form), ids_of(kHoldsPhosphorus));
}

class FakeSssPlugin : public PluginsOfTheMainWindow {
  protected:
    // The stand-in's count of match calls, from the library the program loaded; 0 before.
    int fake_match_calls() {
        const std::string path = folder_ / "lib/plugins/vantrel_plugin_sss_rdkit.so";
        void* fake = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (fake == nullptr) {
            return 0;
        }
        const auto calls = reinterpret_cast<int (*)()>(dlsym(fake, "fake_sss_match_calls"));
        const int count = calls != nullptr ? calls() : -1;
        dlclose(fake);
        return count;
    }
};

TEST_F(FakeSssPlugin, FailingPluginRejectsTheRecordsAndReportsOnce) {
    stage_home({{FAKE_SSS_PLUGIN, "vantrel_plugin_sss_rdkit.so"}});
    auto form = started();
    const int rows = form->ModGrid()->model()->rowCount();

    // The stand-in matches on the query's first line: " P " is any phosphorus atom line.
    int calls = fake_match_calls();
    query_by_header_click(*form, titled(" P "));
    EXPECT_EQ(shown_ids(*form), ids_of(kHoldsPhosphorus));
    EXPECT_EQ(fake_match_calls() - calls, rows);
    calls = fake_match_calls();
    choose_root(*form, "OR");
    choose_root(*form, "AND");
    EXPECT_EQ(fake_match_calls(), calls);  // each record matched once under one query

    // Every match fails: no record passes, and the error is shown once, after the filtering.
    query_by_header_click(*form, titled("THROW"));
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogs_.messages.empty(); }, test::kPatienceMs));
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text, "Fake match failure.");
    EXPECT_EQ(form->ModGrid()->model()->rowCount(), 0);
    choose_root(*form, "OR");
    QTest::qWait(20);
    EXPECT_EQ(dialogs_.messages.size(), 1u);

    // The grid keeps working.
    QTest::mouseClick(form->FilterBar()->findChild<QPushButton*>("ClearFilterButton"),
                      Qt::LeftButton);
    EXPECT_EQ(form->ModGrid()->model()->rowCount(), rows);
    form->ModGrid()->setCurrentIndex(form->ModGrid()->model()->index(3, 0));
    EXPECT_EQ(form->ModGrid()->currentIndex().row(), 3);

    // A query the plug-in refuses: its error, and the SSS criterion leaves the filter.
    query_by_header_click(*form, titled("REFUSE"));
    ASSERT_EQ(dialogs_.messages.size(), 2u);
    EXPECT_EQ(dialogs_.messages[1].text, "Fake refuses the query.");
    EXPECT_FALSE(form->FilterBar()->FilterInEffect());
    EXPECT_EQ(form->ModGrid()->model()->rowCount(), rows);
    // No query is left to switch on: the query dialog opens instead.
    bool asked = false;
    QTimer::singleShot(0, [&] {
        asked = qobject_cast<TEditSssFilterForm*>(QApplication::activeModalWidget()) != nullptr;
        QApplication::activeModalWidget()->close();
    });
    QTest::mouseClick(form->FilterBar()->findChild<QPushButton*>("SssFilterButton"),
                      Qt::LeftButton);
    EXPECT_TRUE(asked);
    EXPECT_EQ(dialogs_.messages.size(), 2u);
    EXPECT_EQ(form->ModGrid()->model()->rowCount(), rows);
}

// Saving a modification's new structure matches that modification anew, and only it.
TEST_F(FakeSssPlugin, EditedStructureIsMatchedAnew) {
    stage_home({{FAKE_SSS_PLUGIN, "vantrel_plugin_sss_rdkit.so"}});
    auto form = started();
    query_by_header_click(*form, titled(" P "));
    const IdSet phospho = ids_of(kHoldsPhosphorus);
    ASSERT_EQ(shown_ids(*form), phospho);
    const std::string serine = *ids_of("primary_name = 'Ser(PO3H2)'").begin();
    const int calls = fake_match_calls();

    ModificationValues values;
    values.primary_name = "Ser(PO3H2)";
    values.molfile = query(database(),
                           "select structure from modifications where "
                           "primary_name = 'Ser(Ac)'")
                         .at(0)
                         .at(0)
                         .value();
    values.residue_code = "S";
    values.unique_extra_key = "edited";
    data_.UpdateModification(serine, values);
    EXPECT_EQ(fake_match_calls() - calls, 1);
    EXPECT_EQ(shown_ids(*form), minus(phospho, {serine}));
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(PluginsOfTheMainWindow, WithoutPluginsTheProgramWorksAndTheHeaderClickSaysWhy) {
    stage_home({});
    auto form = started();
    const int rows = form->ModGrid()->model()->rowCount();
    EXPECT_GT(rows, 10);
    EXPECT_EQ(form->PluginValuesForm(), nullptr);

    click_structure_header(*form);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text, "Unable to load library \"vantrel_plugin_sss_rdkit.so\".");
    EXPECT_EQ(form->FilterBar()->SssFilterForm(), nullptr);  // no dialog opened
    EXPECT_EQ(form->ModGrid()->model()->rowCount(), rows);

    add_criterion(*form, "Name", "contains", "Lys(");
    EXPECT_EQ(shown_ids(*form), ids_of("primary_name like '%Lys(%'"));
}

// A library under the plug-in's name that lacks its exports is refused, and no dialog opens.
TEST_F(PluginsOfTheMainWindow, LibraryWithoutThePluginExportsIsRefused) {
    stage_home({{FAKE_PLUGIN_HOST, "vantrel_plugin_sss_rdkit.so"}});
    auto form = started();
    click_structure_header(*form);
    click_structure_header(*form);
    ASSERT_EQ(dialogs_.messages.size(), 2u);
    for (const auto& message : dialogs_.messages) {
        EXPECT_EQ(message.text,
                  "Unable to resolve address of function "
                  "\"VantrelPlugin_latest_error_message\".");
    }
    EXPECT_EQ(form->FilterBar()->SssFilterForm(), nullptr);
}

TEST_F(PluginsOfTheMainWindow, PkaValuesComeFromThePluginHostUntilItFails) {
    stage_home({{FAKE_PLUGIN_HOST, "vantrel_plugins.so"}});
    auto form = started();
    TPluginValuesForm* values = form->PluginValuesForm();
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->windowTitle(), "Plugins");
    EXPECT_EQ(values->ValuesMemo()->toPlainText(), "<No values>");
    values->show();
    EXPECT_FALSE(values->close());  // only the editor hides it
    values->ShowValues("water\n  test\n");
    EXPECT_EQ(values->ValuesMemo()->toPlainText(), "pKa of water");
    EXPECT_FALSE(values->Failed());
}

// The modification editor shows the pKa values window beside itself while it is shown, and
// the values of its structure 20 ms after each change of it.
TEST_F(PluginsOfTheMainWindow, PkaValuesWindowStandsBesideTheModificationEditor) {
    stage_home({{FAKE_PLUGIN_HOST, "vantrel_plugins.so"}});
    auto form = started();
    TPluginValuesForm* values = form->PluginValuesForm();
    ASSERT_NE(values, nullptr);
    EXPECT_FALSE(values->isVisible());
    const std::string stored = query(database(),
                                     "select structure from modifications where primary_name = "
                                     "'Ser(Ac)'")
                                   .at(0)
                                   .at(0)
                                   .value();
    const QString first_line =
        QString::fromStdString(stored.substr(0, stored.find_first_of("\r\n")));
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* editor = qobject_cast<TEditModForm*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        seen = true;
        // Shown beside the editor, with the values of the stored structure.
        EXPECT_TRUE(QTest::qWaitFor([&] { return values->isVisible(); }, test::kPatienceMs));
        EXPECT_EQ(values->pos(),
                  QPoint(editor->frameGeometry().right() + 1, editor->frameGeometry().top()));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return values->ValuesMemo()->toPlainText() == "pKa of " + first_line; },
            test::kPatienceMs))
            << values->ValuesMemo()->toPlainText().toStdString();
        // A pasted structure: its values, not at once but after the timer.
        QApplication::clipboard()->setText(QString::fromStdString(titled("PastedProbe")));
        QTest::mouseClick(editor->StructureFrame()->findChild<QPushButton*>("PasteButton"),
                          Qt::LeftButton);
        EXPECT_TRUE(editor->PluginUpdateTimer()->isActive());
        EXPECT_EQ(editor->PluginUpdateTimer()->interval(), 20);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return values->ValuesMemo()->toPlainText() == "pKa of PastedProbe"; },
            test::kPatienceMs));
        // It follows the editor.
        editor->move(editor->pos() + QPoint(37, 11));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return values->pos() ==
                       QPoint(editor->frameGeometry().right() + 1, editor->frameGeometry().top());
            },
            test::kPatienceMs));
        editor->reject();
    });
    QTableView* grid = form->ModGrid();
    const auto found = grid->model()->match(grid->model()->index(0, 0), Qt::DisplayRole, "Ser(Ac)",
                                            1, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    grid->setCurrentIndex(found.front());
    form->EditCurrentModification();
    EXPECT_TRUE(seen);
    // Hidden with the editor.
    EXPECT_FALSE(values->isVisible());
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(PluginsOfTheMainWindow, PluginHostThatFailsToStartIsNotCalledAgain) {
    {
        QSettings settings(QString::fromStdString(user_.settings_path()), QSettings::IniFormat);
        settings.setValue("Plugins/ClassPath", "/opt/FAIL.jar");
    }
    stage_home({{FAKE_PLUGIN_HOST, "vantrel_plugins.so"}});
    auto form = started();
    TPluginValuesForm* values = form->PluginValuesForm();
    ASSERT_NE(values, nullptr);
    values->ShowValues("water\n");
    EXPECT_TRUE(values->Failed());
    EXPECT_EQ(values->ValuesMemo()->toPlainText(), "Fake runtime failure.");
    EXPECT_EQ(values->windowTitle(), "Plugins");
    values->ValuesMemo()->setPlainText("unchanged");
    values->ShowValues("water\n");
    EXPECT_EQ(values->ValuesMemo()->toPlainText(), "unchanged");
    EXPECT_TRUE(dialogs_.messages.empty());
}

}  // namespace
}  // namespace quorvane::admin

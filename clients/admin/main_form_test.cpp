#include "clients/admin/main_form.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "clients/admin/admin_test_support.h"
#include "clients/admin/filter_bar.h"
#include "clients/admin/grid_model.h"
#include "clients/admin/import_export_menu.h"
#include "clients/admin/logon_form.h"
#include "clients/admin/options_form.h"
#include "clients/admin/sqlite_data_module_v5.h"
#include "clients/admin/start_up.h"
#include "clients/shared/window_placement.h"

namespace quorvane::admin {
namespace {

using test::database_path;
using test::query;

class MainWindow : public ::testing::Test {
  protected:
    MainWindow() {
        test::ensure_widget_application();
        test::core_home();
    }

    // A user who has been reminded of backups already, so the start shows no dialog.
    void mark_reminded() {
        QSettings settings(QString::fromStdString(user_.settings_path()), QSettings::IniFormat);
        settings.setValue("Backup/UserReminded", true);
    }

    std::unique_ptr<TMainForm> started() {
        auto form = std::make_unique<TMainForm>(data_, dialogs_, "/nonexistent");
        form->show();
        EXPECT_TRUE(form->Start({database_path()}));
        return form;
    }

    int file_count(const std::string& sql, const std::vector<std::string>& parameters = {}) {
        return std::stoi(query(database_path(), sql, parameters).at(0).at(0).value_or("-1"));
    }

    test::TestUser user_;
    TSqLiteDataModuleV5 data_;
    rendering::test::ScriptedDialogs dialogs_;
};

// Cells of the grid as the user sees them: the upper and the lower field of a band.
QString upper(QTableView* grid, int row, int column) {
    return grid->model()->index(row, column).data().toString();
}
QString lower(QTableView* grid, int row, int column) {
    return grid->model()->index(row, column).data(TGridModel::kLowerRole).toString();
}

TEST_F(MainWindow, ShowsTheDefaultDatabaseWithStructurePicturesInBands) {
    mark_reminded();
    auto form = started();
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_TRUE(
        form->windowTitle().startsWith("Quorvane Vantrel - admin tool  -  [using local "
                                       "database \""));
    QTableView* grid = form->ModGrid();
    const int modifications = file_count("select count(*) from modifications where id <> ''");
    ASSERT_GT(modifications, 10);
    EXPECT_EQ(grid->model()->rowCount(), modifications);
    EXPECT_EQ(form->SummaryLabel()->text(), QString("%1 items shown (all) ").arg(modifications));

    // Every band holds the two fields of its record as the file has them.
    for (int row = 0; row < 5; ++row) {
        const auto stored = query(database_path(),
                                  "select mw, fmla, residue_code, terminal_endpoint, gpmaw_name, "
                                  "comments from modifications where primary_name = ?",
                                  {upper(grid, row, 0).toStdString()});
        ASSERT_FALSE(stored.empty()) << upper(grid, row, 0).toStdString();
        EXPECT_NEAR(upper(grid, row, 3).toDouble(), std::stod(*stored[0][0]), 1e-9);
        EXPECT_EQ(lower(grid, row, 3).toStdString(), stored[0][1].value_or(""));
        EXPECT_EQ(upper(grid, row, 2).toStdString(), stored[0][2].value_or(""));
        EXPECT_EQ(lower(grid, row, 2).toStdString(), stored[0][3].value_or(""));
        EXPECT_EQ(lower(grid, row, 6).toStdString(), stored[0][5].value_or(""));
    }

    // The structure cells of the visible rows hold drawings: dark pixels on the base colour.
    const auto rows_with_pictures = [grid] {
        const QImage shown = grid->viewport()->grab().toImage();
        const QColor base = grid->palette().base().color();
        int rows = 0;
        for (int row = 1; row < 4; ++row) {  // row 0 is selected
            const QRect cell = grid->visualRect(grid->model()->index(row, 1));
            int dark = 0;
            for (int y = cell.top(); y <= cell.bottom(); ++y) {
                for (int x = cell.left(); x <= cell.right(); ++x) {
                    dark += shown.pixelColor(x, y).lightness() < base.lightness() - 120;
                }
            }
            rows += dark > 30;
        }
        return rows;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows_with_pictures() == 3; }, test::kPatienceMs))
        << rows_with_pictures() << " of 3 rows show a picture";

    // The alternative names follow the current modification.
    const QString current_id = data_.FindDataSet("ModDataSet").CurrentText("ID");
    EXPECT_EQ(form->AltNamesGrid()->model()->rowCount(),
              file_count("select count(*) from alt_mod_names where modification_id = ?",
                         {current_id.toStdString()}));
    EXPECT_EQ(form->UniTermGrid()->model()->rowCount(),
              file_count("select count(*) from uniprot_terminal_names where id <> ''"));
}

// A residue modification stored with its attachment points numbered the wrong way round, by an
// older program or a hand at the database: the grid marks it with a warning icon, and its name
// and its picture tell the reason and how to mend it. No record of the shipped database is
// marked.
TEST_F(MainWindow, ARecordStoredInAFormItsKindCannotUseIsMarked) {
    const std::vector<test::Row> record = query(
        database_path(),
        "select primary_name, structure from modifications where residue_code = 'S' and id <> '' "
        "and structure like '%M  APO  2%' limit 1");
    ASSERT_EQ(record.size(), 1u);
    const QString name = QString::fromStdString(record[0][0].value());
    // Its points swapped as a structure editor's user swaps their special atoms.
    const std::string swapped = data_.TransformStructure(
        data_.TransformStructure(record[0][1].value(), "Lr Lu Tm", "FOR"), "Lu Lr Tm", "BCK");
    test::change_behind(
        database_path(),
        "update modifications set structure = ? where id <> '' and primary_name = ?",
        {swapped, name.toStdString()});
    mark_reminded();
    auto form = started();
    QTableView* grid = form->ModGrid();
    const std::string reason =
        "The structure's attachment points are numbered the wrong way round: point 1 is on a "
        "carbonyl carbon and point 2 on a nitrogen. A residue modification is joined to the chain "
        "at attachment point 1 (amino side) and attachment point 2 (carbonyl side): swap the "
        "numbers of the two attachment points. To mend the record, load or paste a structure "
        "that suits it; or untick \"Enabled\" to keep it, unused, as it is.";
    QStringList marked;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        const QModelIndex first = grid->model()->index(row, 0);
        if (first.data(Qt::DecorationRole).value<QIcon>().isNull()) {
            EXPECT_EQ(first.data(Qt::ToolTipRole).toString(), first.data().toString());
            continue;
        }
        marked.append(first.data().toString());
        EXPECT_EQ(first.data(Qt::ToolTipRole).toString().toStdString(), reason);
        EXPECT_EQ(grid->model()->index(row, 1).data(Qt::ToolTipRole).toString().toStdString(),
                  reason);
    }
    EXPECT_EQ(marked, QStringList{name});
}

TEST_F(MainWindow, SortsByNamesAndMassesButNotByPictures) {
    mark_reminded();
    auto form = started();
    QTableView* grid = form->ModGrid();
    QHeaderView* header = grid->horizontalHeader();
    const auto click_header = [&](int column) {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    };
    const int rows = grid->model()->rowCount();

    click_header(3);  // MW, as numbers
    for (int row = 1; row < rows; ++row) {
        ASSERT_LE(upper(grid, row - 1, 3).toDouble(), upper(grid, row, 3).toDouble()) << row;
    }
    const QString first_by_mass = upper(grid, 0, 0);
    click_header(1);  // the pictures keep the order
    EXPECT_EQ(upper(grid, 0, 0), first_by_mass);

    click_header(0);
    for (int row = 1; row < rows; ++row) {
        ASSERT_LE(upper(grid, row - 1, 0).compare(upper(grid, row, 0), Qt::CaseInsensitive), 0);
    }
    // The band stays together through the sort.
    const auto stored =
        query(database_path(), "select fmla from modifications where primary_name = ?",
              {upper(grid, 7, 0).toStdString()});
    EXPECT_EQ(lower(grid, 7, 3).toStdString(), stored.at(0).at(0).value_or(""));
}

TEST_F(MainWindow, RowHeightButtonsAndWindowGeometryInTheSettings) {
    {
        QSettings settings(QString::fromStdString(user_.settings_path()), QSettings::IniFormat);
        settings.setValue("Backup/UserReminded", true);
        // Within the test's screen of 800 pixels, frame and all.
        settings.setValue("Window/Left", 4);
        settings.setValue("Window/Width", 790);
    }
    auto form = started();
    EXPECT_EQ(form->geometry().left(), 4);
    EXPECT_EQ(form->geometry().width(), 790);

    auto* increase = form->findChild<QPushButton*>("IncRowHeightButton");
    auto* decrease = form->findChild<QPushButton*>("DecRowHeightButton");
    ASSERT_TRUE(increase && decrease);
    const int before = form->ModGrid()->rowHeight(0);
    QTest::mouseClick(increase, Qt::LeftButton);
    EXPECT_EQ(form->PictureHeight(), 60);
    EXPECT_EQ(form->ModGrid()->rowHeight(0), before + 10);
    for (int i = 0; i < 10; ++i) {
        QTest::mouseClick(decrease, Qt::LeftButton);
    }
    EXPECT_EQ(form->PictureHeight(), 10);
    EXPECT_GT(form->ModGrid()->rowHeight(0), 10);  // two lines of text still fit

    form->setGeometry(70, 80, 1000, 650);
    form->close();
    QSettings saved(QString::fromStdString(user_.settings_path()), QSettings::IniFormat);
    EXPECT_EQ(saved.value("Window/Left").toInt(), 70);
    EXPECT_EQ(saved.value("Window/Top").toInt(), 80);
    EXPECT_EQ(saved.value("Window/Width").toInt(), 1000);
    EXPECT_EQ(saved.value("Window/Height").toInt(), 650);
    EXPECT_GT(saved.value("Window/AltNames_Height").toInt(), 0);
}

// Without a kept geometry the window opens on the screen, large enough to read (at least
// 900 x 650 where the screen has room).
TEST_F(MainWindow, OpensAtAReadableSizeOnTheScreenWithoutAKeptGeometry) {
    mark_reminded();
    auto form = started();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Frame and all on the screen.
    const QSize frame = form->frameGeometry().size() - form->size();
    EXPECT_EQ(form->size(),
              client::FirstWindowGeometry(screen).size().boundedTo(screen.size() - frame));
    EXPECT_GE(form->frameGeometry().width(), std::min(900, screen.width()));
    EXPECT_GE(form->frameGeometry().height(), std::min(650, screen.height()));
    EXPECT_TRUE(screen.contains(form->frameGeometry()));
}

// On a common screen the window first opens wide enough for the whole modification grid: no
// scroll bar, the last column and the comments whole.
TEST_F(MainWindow, AtItsFirstSizeTheGridShowsEveryColumnWhole) {
    mark_reminded();
    auto form = started();
    const QRect screen(0, 0, 1280, 1024);
    const QRect first = form->FirstGeometry(screen);
    EXPECT_TRUE(screen.contains(first));
    form->setGeometry(first);
    QApplication::processEvents();
    QTableView* grid = form->ModGrid();
    EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
    const int last = grid->model()->columnCount() - 1;
    EXPECT_LE(grid->columnViewportPosition(last) + grid->columnWidth(last),
              grid->viewport()->width());
    const QFontMetrics metrics(grid->horizontalHeader()->font());
    for (int column = 0; column <= last; ++column) {
        for (const QString& caption :
             grid->model()->headerData(column, Qt::Horizontal).toString().split('\n')) {
            EXPECT_GE(grid->columnWidth(column), metrics.horizontalAdvance(caption))
                << caption.toStdString();
        }
    }
}

// Dragging the lower edge of a row in the row header sizes every row, and the height comes
// back at the next start; "+" and "-" go on from it.
TEST_F(MainWindow, DraggingARowSizesEveryRowAndTheHeightIsRemembered) {
    mark_reminded();
    int dragged = 0;
    {
        auto form = started();
        QTableView* grid = form->ModGrid();
        QHeaderView* rows = grid->verticalHeader();
        const int before = grid->rowHeight(0);
        const int x = rows->width() / 2;
        const int edge = rows->sectionViewportPosition(1) + rows->sectionSize(1) - 1;
        QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, QPoint(x, edge));
        for (int step = 1; step <= 4; ++step) {
            QTest::mouseMove(rows->viewport(), QPoint(x, edge + 10 * step));
        }
        QTest::mouseRelease(rows->viewport(), Qt::LeftButton, {}, QPoint(x, edge + 40));
        dragged = grid->rowHeight(1);
        EXPECT_EQ(dragged, before + 40);
        for (const int row : {0, 2, grid->model()->rowCount() - 1}) {
            EXPECT_EQ(grid->rowHeight(row), dragged) << row;
        }
        EXPECT_EQ(form->PictureHeight(), PictureHeightOfRow(dragged));
        form->close();
    }
    auto again = started();
    EXPECT_EQ(again->ModGrid()->rowHeight(3), dragged);
    QTest::mouseClick(again->findChild<QPushButton*>("IncRowHeightButton"), Qt::LeftButton);
    EXPECT_EQ(again->ModGrid()->rowHeight(3), dragged + 10);
}

TEST_F(MainWindow, RemindsOfBackupsOnceWithTheOptionsWindow) {
    QString shown_page;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* options = qobject_cast<TOptionsForm*>(QApplication::activeModalWidget())) {
            shown_page = options->windowTitle();
            options->reject();
        }
    });
    answer.start(20);
    auto form = started();
    answer.stop();
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_TRUE(dialogs_.messages[0].text.startsWith("You have not decided on regular backups"));
    EXPECT_FALSE(shown_page.isEmpty());
    QSettings saved(QString::fromStdString(user_.settings_path()), QSettings::IniFormat);
    EXPECT_TRUE(saved.value("Backup/UserReminded").toBool());
    form->close();

    // Reminded once: the next start shows nothing.
    rendering::test::ScriptedDialogs quiet;
    TSqLiteDataModuleV5 data;
    TMainForm again(data, quiet, "/nonexistent");
    again.show();
    EXPECT_TRUE(again.Start({database_path()}));
    EXPECT_TRUE(quiet.messages.empty());
}

// Answers the start-up dialog whenever it is up: each answer is a name typed into its box and
// OK, or an empty optional for Cancel.
class LogonAnswers {
  public:
    explicit LogonAnswers(std::deque<std::optional<QString>> answers) : answers_(answers) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* logon = qobject_cast<TMyLogonForm*>(QApplication::activeModalWidget());
            if (logon == nullptr || answers_.empty()) {
                return;
            }
            const std::optional<QString> answer = answers_.front();
            answers_.pop_front();
            if (!answer) {
                logon->reject();
                return;
            }
            logon->FileNameEdit()->setText(*answer);
            logon->accept();
        });
        timer_.start(20);
    }

  private:
    std::deque<std::optional<QString>> answers_;
    QTimer timer_;
};

TEST_F(MainWindow, WithoutADatabaseArgumentTheStartUpDialogAsksUntilAFileOpens) {
    mark_reminded();
    {
        LogonAnswers answers({std::nullopt});
        TMainForm form(data_, dialogs_, "/nonexistent");
        EXPECT_FALSE(form.Start({"/VANTREL_DESKTOP_5_HOME=/x"}));
    }
    test::TempFolder folder;
    test::write_file(folder / "not-a-database.database", "plain text");
    LogonAnswers answers({QString(), QString::fromStdString(folder / "missing.database"),
                          QString::fromStdString(folder / "not-a-database.database"),
                          QString::fromStdString(database_path())});
    rendering::test::ScriptedDialogs said;
    TSqLiteDataModuleV5 data;
    TMainForm form(data, said, "/nonexistent");
    EXPECT_TRUE(form.Start({"/missing/file.database"}));
    ASSERT_GE(said.messages.size(), 4u);
    EXPECT_EQ(said.messages[0].text,
              "The database file \"/missing/file.database\" named on the command line does not "
              "exist. Locate the database file to use.");
    EXPECT_EQ(said.messages[1].text, "You must select a file or type a file name.");
    EXPECT_EQ(
        said.messages[2].text,
        QString::fromStdString("The file " + folder / "missing.database" + " does not exist."));
    // A file that is no database fails to open and the dialog comes back; the menus that its
    // unreadable version disabled work again once the real database is open.
    EXPECT_EQ(said.messages[3].title, "Startup error");
    EXPECT_TRUE(said.messages[3].text.contains("SQLite's reason: file is not a database"))
        << said.messages[3].text.toStdString();
    EXPECT_EQ(said.messages.back().title, "Startup error");
    EXPECT_GT(form.ModGrid()->model()->rowCount(), 10);
    for (QAction* action : form.Actions()) {
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    }
}

// A database named on the command line that is no file is told, with the reason, before the
// start-up dialog asks for another: one that does not exist, and a folder.
TEST_F(MainWindow, ADatabaseArgumentThatIsNoFileIsToldBeforeTheStartUpDialog) {
    mark_reminded();
    test::TempFolder folder;
    const struct {
        std::string given;
        std::string why;
    } cases[] = {
        {folder / "missing.database", "does not exist"},
        {folder.path(), "is a folder, not a database file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        dialogs_.messages.clear();
        // The number of messages said when the dialog came up; the user then cancels.
        std::optional<std::size_t> told_before_asked;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto* logon = qobject_cast<TMyLogonForm*>(QApplication::activeModalWidget())) {
                told_before_asked = dialogs_.messages.size();
                logon->reject();
            }
        });
        watch.start(20);
        TMainForm form(data_, dialogs_, "/nonexistent");
        EXPECT_FALSE(form.Start({c.given}));
        EXPECT_EQ(told_before_asked, 1u);
        ASSERT_EQ(dialogs_.messages.size(), 1u);
        EXPECT_EQ(dialogs_.messages[0].title, "Startup error");
        EXPECT_EQ(dialogs_.messages[0].text.toStdString(),
                  "The database file \"" + c.given + "\" named on the command line " + c.why +
                      ". Locate the database file to use.");
    }
}

}  // namespace
}  // namespace quorvane::admin

namespace quorvane::admin {
namespace {

// A database whose pages were overwritten, and an empty file, read as damaged, with SQLite's
// reason and the file named, not as a database of another version. The window then names no
// database, offers nothing that needs one (not even an export) but leaves the program, and
// shows its grids' captions whole.
TEST_F(MainWindow, ADamagedDatabaseIsReportedAsDamagedWithSQLitesReason) {
    mark_reminded();
    test::TempFolder folder;
    const std::string overwritten = folder / "damaged.database";
    std::filesystem::copy_file(database_path(), overwritten);
    {
        // The schema's page after the file header.
        std::fstream file(overwritten, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(100);
        const std::string garbage(3996, '\x5a');
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    const std::string empty = folder / "empty.database";
    test::write_file(empty, "");
    const struct {
        std::string file;
        std::string reason;
    } cases[] = {
        {overwritten, "database disk image is malformed"},
        {empty, "database disk image is malformed (the file is empty)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TMainForm form(data_, dialogs_, "/nonexistent");
        form.show();
        try {
            form.Start({c.file});
            ADD_FAILURE() << "a damaged database opened";
        } catch (const client::ClientError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "The database file \"" + c.file +
                          "\" cannot be read as a Vantrel database: it is damaged, or it is no "
                          "database of this program.\n\nSQLite's reason: " +
                          c.reason);
        }
        EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.messages[0].title.toStdString();
        EXPECT_EQ(form.windowTitle(), "Quorvane Vantrel - admin tool");
        QAction* exit = nullptr;
        for (QAction* action : form.Actions()) {
            if (action->text() == "E&xit") {
                exit = action;
            }
            EXPECT_EQ(action->isEnabled(), action == exit) << action->text().toStdString();
        }
        EXPECT_FALSE(form.ImportExport().ExportAction()->isEnabled());
        for (const QTableView* grid : {form.ModGrid(), form.AltNamesGrid(), form.UniTermGrid()}) {
            test::expect_captions_whole(*grid);
        }
        ASSERT_NE(exit, nullptr);
        exit->trigger();
        EXPECT_FALSE(form.isVisible());
    }
}

TEST_F(MainWindow, AnotherDatabaseVersionDisablesTheMenusAfterItsMessage) {
    mark_reminded();
    test::TempFolder folder;
    const std::string copy = folder / "old.database";
    std::filesystem::copy_file(database_path(), copy);
    {
        sqlite3* connection = nullptr;
        ASSERT_EQ(sqlite3_open(copy.c_str(), &connection), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(connection, "update database_version set version_string = '4'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(connection);
    }
    TMainForm form(data_, dialogs_, "/nonexistent");
    EXPECT_TRUE(form.Start({copy}));
    ASSERT_FALSE(dialogs_.messages.empty());
    EXPECT_EQ(dialogs_.messages[0].title, "Database version mismatch");
    EXPECT_NE(dialogs_.messages[0].text.indexOf("but the database reports \"4\"."), -1);
    // Export may still read it, and leaving the program always works.
    for (QAction* action : form.Actions()) {
        EXPECT_EQ(action->isEnabled(), action->text() == "E&xit") << action->text().toStdString();
    }
    EXPECT_TRUE(form.ImportExport().ExportAction()->isEnabled());
    EXPECT_TRUE(
        form.windowTitle().contains("[using local database \"" + QString::fromStdString(copy)))
        << form.windowTitle().toStdString();
    // The data is shown all the same.
    EXPECT_GT(form.ModGrid()->model()->rowCount(), 10);
    data_.OpenDatabaseFile(database_path());
}

TEST_F(MainWindow, RefreshReadsRowsWrittenByOthersAndTheGuideIsLookedFor) {
    mark_reminded();
    auto form = started();
    const int before = form->ModGrid()->model()->rowCount();
    ModificationValues values;
    values.primary_name = "RefreshProbe";
    values.molfile =
        query(database_path(), "select structure from modifications where primary_name = 'Lys(Me)'")
            .at(0)
            .at(0)
            .value_or("");
    values.unique_extra_key = "refresh-probe";
    values.residue_code = "K";
    TSqLiteDataModuleV5 other;
    other.OpenDatabaseFile(database_path());
    other.OpenDataSets();
    other.InsertModification(values);

    const auto trigger = [&](const QString& caption) {
        for (QAction* action : form->Actions()) {
            if (action->text() == caption) {
                action->trigger();
            }
        }
    };
    trigger("&Refresh");
    EXPECT_EQ(form->ModGrid()->model()->rowCount(), before + 1);
    EXPECT_EQ(form->SummaryLabel()->text(), QString("%1 items shown (all) ").arg(before + 1));

    trigger("User's guide (PDF)");
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text,
              "Unable to locate the User's Guide \"VantrelAdmin_2.4_UsersGuide.pdf\".");
}

}  // namespace
}  // namespace quorvane::admin

#include <QClipboard>
#include <QPlainTextEdit>
#include "clients/admin/about_box.h"
#include "clients/admin/import_from_clipboard_form.h"
#include "clients/admin/modification_editor.h"
#include "clients/admin/name_editors.h"

namespace quorvane::admin {
namespace {

// Runs `act` on the modal dialog of type T once it is up (the main window shows its editors
// with exec()).
template <class T>
class WhenModal {
  public:
    explicit WhenModal(std::function<void(T&)> act) : act_(std::move(act)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
                timer_.stop();
                seen = true;
                act_(*dialog);
            }
        });
        timer_.start(20);
    }
    bool seen = false;

  private:
    std::function<void(T&)> act_;
    QTimer timer_;
};

QAction* action_named(TMainForm& form, const QString& caption) {
    for (QAction* action : form.Actions()) {
        if (action->text() == caption) {
            return action;
        }
    }
    ADD_FAILURE() << caption.toStdString();
    return nullptr;
}

// The rectangle a widget takes on the screen.
QRect on_screen(const QWidget& widget) {
    return {widget.mapToGlobal(QPoint(0, 0)), widget.size()};
}

// A geometry kept on a larger screen (or at a smaller scale) is fitted into this one, and the
// modification editor opens with its OK and Cancel on the screen.
TEST_F(MainWindow, TheWindowAndItsDialogsFitTheScreen) {
    mark_reminded();
    {
        QSettings settings(QString::fromStdString(user_.settings_path()), QSettings::IniFormat);
        settings.setValue("Window/Left", 300);
        settings.setValue("Window/Top", 200);
        settings.setValue("Window/Width", 2132);
        settings.setValue("Window/Height", 1332);
    }
    auto form = started();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(form->frameGeometry()))
        << form->frameGeometry().width() << " x " << form->frameGeometry().height();
    WhenModal<TEditModForm> editor([&](TEditModForm& shown) {
        EXPECT_TRUE(screen.contains(shown.frameGeometry()))
            << shown.frameGeometry().top() << " + " << shown.frameGeometry().height();
        // It can be made small enough for a screen of 800 x 500 (1600 x 1000 at scale 2) with
        // a title bar: its fields scroll.
        EXPECT_LE(shown.minimumSizeHint().height(), 440);
        for (const char* name : {"OkButton", "CancelButton"}) {
            const QPushButton* button = shown.findChild<QPushButton*>(name);
            ASSERT_NE(button, nullptr) << name;
            EXPECT_TRUE(screen.contains(on_screen(*button))) << name;
        }
        shown.reject();
    });
    action_named(*form, "&Modification...")->trigger();
    EXPECT_TRUE(editor.seen);
}

// A screen of 1280 pixels at scale 2 gives the window 640 of its own, less its frame: the bar
// under the grid goes on in a further line, with every control inside the window.
TEST_F(MainWindow, TheBarUnderTheGridWrapsInANarrowWindow) {
    mark_reminded();
    auto form = started();
    const int narrow = 600;
    form->resize(narrow, form->height());
    QApplication::processEvents();
    EXPECT_LE(form->width(), narrow);
    const QRect inside = form->rect();
    // The middle of a control's height, within the window.
    const auto middle = [&](const char* name) {
        const QWidget* control = form->findChild<QWidget*>(name);
        return control->mapTo(form.get(), QPoint(0, control->height() / 2)).y();
    };
    for (const char* name : {"FilterActiveCheck", "FilterColumnCombo", "FilterValueEdit",
                             "AddCriterionButton", "SssFilterButton", "ClearFilterButton"}) {
        const QWidget* control = form->findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_TRUE(control->isVisible()) << name;
        EXPECT_TRUE(
            inside.contains(QRect(control->mapTo(form.get(), QPoint(0, 0)), control->size())))
            << name;
    }
    EXPECT_GT(middle("ClearFilterButton"), middle("FilterActiveCheck"));
    // A wide window keeps the bar in one line.
    form->resize(1400, form->height());
    QApplication::processEvents();
    EXPECT_EQ(middle("ClearFilterButton"), middle("FilterActiveCheck"));
}

TEST_F(MainWindow, TheGridsAndMenusOpenTheRecordEditors) {
    mark_reminded();
    auto form = started();
    QTableView* grid = form->ModGrid();
    const int row = 1;
    const QString name = upper(grid, row, 0);
    grid->scrollTo(grid->model()->index(row, 0));
    {
        WhenModal<TEditModForm> edit([&](TEditModForm& editor) {
            EXPECT_EQ(editor.findChild<QLineEdit*>("NameEdit")->text(), name);
            QLineEdit* gpmaw = editor.findChild<QLineEdit*>("GpmawNameEdit");
            gpmaw->setFocus();
            QTest::keyClicks(gpmaw, "Gx");
            QTest::mouseClick(editor.OkButton(), Qt::LeftButton);
        });
        // A double-click is a press and a release, then the second press as a double-click.
        const QPoint cell = grid->visualRect(grid->model()->index(row, 0)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
        EXPECT_TRUE(edit.seen);
    }
    const auto stored = query(database_path(),
                              "select gpmaw_name, is_local_edit from modifications where "
                              "primary_name = ?",
                              {name.toStdString()});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored[0][0].value_or("").ends_with("Gx"));
    EXPECT_EQ(stored[0][1], "Y");
    EXPECT_EQ(upper(grid, grid->currentIndex().row(), 0), name);
    EXPECT_TRUE(upper(grid, grid->currentIndex().row(), 6).endsWith("Gx"));

    // A new alternative name belongs to the current modification and shows under it.
    const int names_before = form->AltNamesGrid()->model()->rowCount();
    {
        WhenModal<TEditAltNameForm> add([&](TEditAltNameForm& editor) {
            EXPECT_EQ(editor.windowTitle(), "New alternative name for \"" + name + "\".");
            QTest::keyClicks(editor.NameEdit(), "GridProbeName");
            QTest::mouseClick(editor.OkButton(), Qt::LeftButton);
        });
        action_named(*form, "&Alternative name...")->trigger();
        EXPECT_TRUE(add.seen);
    }
    EXPECT_EQ(form->AltNamesGrid()->model()->rowCount(), names_before + 1);
    EXPECT_EQ(file_count("select count(*) from alt_mod_names a join modifications m on m.id = "
                         "a.modification_id where a.alternative_name = 'GridProbeName' and "
                         "m.primary_name = ?",
                         {name.toStdString()}),
              1);

    // The about box names the core library the program is connected to.
    {
        WhenModal<TAboutBox> about([&](TAboutBox& box) {
            EXPECT_EQ(box.windowTitle(), "About");
            EXPECT_EQ(box.ServerVersionMemo()->toPlainText().toStdString(), data_.GetCoreVersion());
            EXPECT_TRUE(box.ValidVersionsMemo()->toPlainText().startsWith(
                "Quorvane Vantrel Desktop V2.4 2016-09-10 (r4058, Production,"));
            box.accept();
        });
        action_named(*form, "&About...")->trigger();
        EXPECT_TRUE(about.seen);
    }
    // Enter on a row of the UniProt page opens that name.
    form->Pages()->setCurrentIndex(1);
    QTableView* names = form->UniTermGrid();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), test::kPatienceMs));
    names->setFocus();
    names->setCurrentIndex(names->model()->index(2, 0));
    {
        WhenModal<TEditUniTermForm> open([&](TEditUniTermForm& editor) {
            EXPECT_EQ(editor.NameEdit()->text(), upper(names, 2, 0));
            EXPECT_EQ(editor.windowTitle(), "Edit Uniprot terminal name");
            editor.reject();
        });
        QTest::keyClick(names, Qt::Key_Return);
        EXPECT_TRUE(open.seen);
    }
}

// A filter that hides the current modification moves the grid to a shown one: the alternative
// names under the grid and a new alternative name belong to the row the user sees.
TEST_F(MainWindow, ANewAlternativeNameBelongsToAShownModification) {
    mark_reminded();
    auto form = started();
    QTableView* grid = form->ModGrid();
    const auto found = grid->model()->match(grid->model()->index(0, 0), Qt::DisplayRole, "Lys(Z)",
                                            1, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    grid->setCurrentIndex(found.front());
    ASSERT_EQ(data_.FindDataSet("ModDataSet").CurrentText("PRIMARY_NAME"), "Lys(Z)");

    form->FilterBar()->PutCriterion("Name", CriterionOperator::kContains, "PO3H2");
    ASSERT_EQ(grid->model()->rowCount(), 3);
    ASSERT_TRUE(grid->currentIndex().isValid());
    const QString shown = upper(grid, grid->currentIndex().row(), 0);
    EXPECT_TRUE(shown.endsWith("(PO3H2)")) << shown.toStdString();
    const std::string shown_id = data_.FindDataSet("ModDataSet").CurrentText("ID").toStdString();
    EXPECT_EQ(
        form->AltNamesGrid()->model()->rowCount(),
        file_count("select count(*) from alt_mod_names where modification_id = ?", {shown_id}));
    {
        WhenModal<TEditAltNameForm> add([&](TEditAltNameForm& editor) {
            EXPECT_EQ(editor.windowTitle(), "New alternative name for \"" + shown + "\".");
            QTest::keyClicks(editor.NameEdit(), "ShownRowProbe");
            QTest::mouseClick(editor.OkButton(), Qt::LeftButton);
        });
        action_named(*form, "&Alternative name...")->trigger();
        EXPECT_TRUE(add.seen);
    }
    EXPECT_EQ(query(database_path(),
                    "select m.primary_name from alt_mod_names a join modifications m on m.id = "
                    "a.modification_id where a.alternative_name = 'ShownRowProbe'"),
              (std::vector<test::Row>{{shown.toStdString()}}));

    // With no row shown there is nothing to add a name to: the program says so.
    form->FilterBar()->PutCriterion("Name", CriterionOperator::kContains, "NoSuchName");
    ASSERT_EQ(grid->model()->rowCount(), 0);
    EXPECT_EQ(form->AltNamesGrid()->model()->rowCount(), 0);
    dialogs_.messages.clear();
    // A dialog that opens all the same is for a hidden row: it fails the test and goes.
    WhenModal<TEditAltNameForm> refused([](TEditAltNameForm& editor) {
        ADD_FAILURE() << editor.windowTitle().toStdString();
        editor.reject();
    });
    action_named(*form, "&Alternative name...")->trigger();
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text,
              "Choose the modification that the new alternative name is for.");

    // Shown again, the grid has a current row and its names; without one, nothing is added.
    form->FilterBar()->PutCriterion("Name", CriterionOperator::kContains, "PO3H2");
    ASSERT_TRUE(grid->currentIndex().isValid());
    EXPECT_EQ(data_.FindDataSet("ModDataSet").CurrentText("PRIMARY_NAME"),
              upper(grid, grid->currentIndex().row(), 0));
    grid->selectionModel()->clearCurrentIndex();
    action_named(*form, "&Alternative name...")->trigger();
    EXPECT_EQ(dialogs_.messages.size(), 2u);
    EXPECT_EQ(file_count("select count(*) from alt_mod_names where alternative_name like "
                         "'ShownRowProbe%'"),
              1);
}

TEST_F(MainWindow, BandsSortByTheirLowerFieldAndShowDeltasAsFormulas) {
    mark_reminded();
    auto form = started();
    QTableView* grid = form->ModGrid();
    QHeaderView* header = grid->horizontalHeader();
    // Each band's captions stand in two lines, and both fit the column.
    const QString captions = grid->model()->headerData(4, Qt::Horizontal).toString();
    EXPECT_EQ(captions, "MW delta\nFormula delta");
    const QFontMetrics metrics(header->font());
    EXPECT_GE(header->sectionSize(4), metrics.horizontalAdvance("Formula delta"));
    EXPECT_GE(header->height(), 2 * metrics.height());
    // The row leaves the picture its height and room for the band's two lines.
    EXPECT_EQ(grid->rowHeight(0), TMainForm::kInitialPictureHeight + kRowTextRoom);

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(3) + 10, header->height() - 4));
    const int rows = grid->model()->rowCount();
    for (int row = 1; row < rows; ++row) {
        ASSERT_LE(lower(grid, row - 1, 3).compare(lower(grid, row, 3), Qt::CaseInsensitive), 0)
            << row;
    }
    EXPECT_EQ(grid->model()->headerData(3, Qt::Horizontal).toString(),
              QString("MW\nFormula \u25B2"));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(3) + 10, header->height() - 4));
    EXPECT_EQ(grid->model()->headerData(3, Qt::Horizontal).toString(),
              QString("MW\nFormula \u25BC"));
    // The upper field of the same band starts ascending again.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(3) + 10, 3));
    EXPECT_EQ(grid->model()->headerData(3, Qt::Horizontal).toString(),
              QString("MW \u25B2\nFormula"));
    for (int row = 1; row < rows; ++row) {
        ASSERT_LE(upper(grid, row - 1, 3).toDouble(), upper(grid, row, 3).toDouble()) << row;
    }

    // Deltas sort as they read.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(4) + 10, header->height() - 4));
    for (int row = 1; row < rows; ++row) {
        ASSERT_LE(lower(grid, row - 1, 4).compare(lower(grid, row, 4), Qt::CaseInsensitive), 0)
            << row;
    }

    // Deltas read like the formulas: phosphorylation adds H O3 P, a pyroglutamate loses NH3.
    const struct {
        const char* name;
        const char* delta;
    } deltas[] = {{"Tyr(PO3H2)", "H O3 P"}, {"pGlu(Q)", "H-3 N-1"}, {"Cit", "H-1 N-1 O"}};
    for (const auto& expected : deltas) {
        int found = -1;
        for (int row = 0; row < rows && found < 0; ++row) {
            found = upper(grid, row, 0) == expected.name ? row : -1;
        }
        ASSERT_GE(found, 0) << expected.name;
        EXPECT_EQ(lower(grid, found, 4).toStdString(), expected.delta) << expected.name;
    }
}

// The guide is there but no program on the system shows PDF documents: xdg-open says so on its
// error output only, which the user of a desktop menu never sees; the program shows it.
TEST_F(MainWindow, SaysWhenNoProgramShowsTheUsersGuide) {
    mark_reminded();
    client::test::TempFolder folder;
    std::filesystem::create_directories(folder / "bin");
    std::filesystem::create_directories(folder / "doc");
    client::test::write_file(folder / "doc/VantrelAdmin_2.4_UsersGuide.pdf", "%PDF-1.4\n");
    client::test::write_file(folder / "bin/xdg-open",
                             "#!/bin/sh\necho \"xdg-open: no method available for opening "
                             "'$1'\" >&2\nexit 3\n");
    std::filesystem::permissions(folder / "bin/xdg-open", std::filesystem::perms::owner_all);
    client::test::ScopedVariable path("PATH", folder / "bin");
    TMainForm form(data_, dialogs_, QString::fromStdString(folder / "bin"));
    form.show();
    ASSERT_TRUE(form.Start({database_path()}));
    action_named(form, "User's guide (PDF)")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dialogs_.messages.empty(); }, test::kPatienceMs));
    const QString guide = QString::fromStdString(
        std::filesystem::weakly_canonical(folder / "doc/VantrelAdmin_2.4_UsersGuide.pdf"));
    EXPECT_TRUE(dialogs_.messages[0].text.startsWith("Unable to open " + guide + ":"))
        << dialogs_.messages[0].text.toStdString();
    EXPECT_TRUE(dialogs_.messages[0].text.contains("no method available for opening"))
        << dialogs_.messages[0].text.toStdString();
}

TEST_F(MainWindow, AnswersARealMessageBox) {
    mark_reminded();
    rendering::TQtUserDialogs dialogs;
    TMainForm form(data_, dialogs, "/nonexistent");
    form.show();
    ASSERT_TRUE(form.Start({database_path()}));
    test::MessageBoxAnswers answers;
    action_named(form, "User's guide (PDF)")->trigger();
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_EQ(answers.titles[0], "VantrelAdmin");
    EXPECT_EQ(answers.texts[0],
              "Unable to locate the User's Guide \"VantrelAdmin_2.4_UsersGuide.pdf\".");
}

// Import from clipboard, chosen in the menu with the clipboard empty and with a text that
// defines no modification inline, says why there is nothing to import instead of an error or an
// empty grid.
TEST_F(MainWindow, ImportFromClipboardSaysWhenThereIsNothingToImport) {
    mark_reminded();
    auto form = started();
    TImportFromClipboardForm& clipboard_form = *form->ImportExport().ClipboardForm();
    for (const char* text : {"", "H-AG-OH"}) {
        SCOPED_TRACE(text);
        dialogs_.messages.clear();
        QGuiApplication::clipboard()->setText(text);
        // A grid left open would wait for the user: closed, the test goes on to fail.
        QTimer::singleShot(test::kPatienceMs, &clipboard_form, &QDialog::reject);
        action_named(*form, "Import from &clipboard...")->trigger();
        ASSERT_EQ(dialogs_.messages.size(), 1u);
        EXPECT_EQ(dialogs_.messages[0].icon, rendering::TUserDialogs::Icon::kInformation);
        EXPECT_TRUE(dialogs_.messages[0].text.contains(*text == '\0' ? "holds no text to import"
                                                                     : "nothing to import"))
            << dialogs_.messages[0].text.toStdString();
        EXPECT_FALSE(clipboard_form.isVisible());
    }
}

}  // namespace
}  // namespace quorvane::admin

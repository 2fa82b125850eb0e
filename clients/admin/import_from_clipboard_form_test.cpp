/*
 * Tests the reading of clipboard SD text, the name checks and the clipboard import dialog from end
 * to end. The fixture builds the dialog over a test database, a private temp folder and dialogs
 * whose answers are preset and whose messages are recorded. Each test fills the clipboard, shows
 * the form and waits for ClipboardLoaded before inspecting the grid, the recorded messages or the
 * log.
 */
#include "clients/admin/import_from_clipboard_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <filesystem>

#include "clients/admin/admin_test_support.h"
#include "clients/admin/grid_pictures.h"
#include "clients/admin/sqlite_data_module_v5.h"

namespace quorvane::admin {
namespace {

using test::database_path;
using test::file_text;

// Two records: the first with a lower-case type label and a structure_key field, the second with
// an upper-case TYPE label.
const std::string kSdText =
    "\r\n  test\r\n\r\n  1  0  0  0  0  0  0  0  0  0999 V2000\r\n"
    "    0.0000    0.0000    0.0000 C   0  0\r\nM  END\r\n"
    ">  <type>\r\nK-residue\r\n\r\n>  <primary_name>\r\nAcK\r\n\r\n"
    ">  <structure_key>\r\nKEY\r\n\r\n$$$$\r\n"
    "\r\n  test\r\n\r\n  1  0  0  0  0  0  0  0  0  0999 V2000\r\n"
    "    0.0000    0.0000    0.0000 C   0  0\r\nM  END\r\n"
    ">  <TYPE>\r\nC-terminal\r\n\r\n>  <primary_name>\r\nAmide\r\n\r\n$$$$\r\n";

// The reader derives residue code and terminal endpoint from the type, with a space for "none".
TEST(ClipboardSdText, ReadsEachDefinitionWithItsKind) {
    const std::vector<ClipboardModification> records = ReadClipboardModifications(kSdText);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].primary_name, "AcK");
    EXPECT_EQ(records[0].residue_code, "K");
    EXPECT_EQ(records[0].terminal_endpoint, " ");
    // The structure_key field is not taken as the unique extra key, which stays "-".
    EXPECT_EQ(records[0].unique_extra_key, "-");
    // The molfile keeps its CRLF line ends and stops at the M  END line; the fields are not part
    // of it.
    EXPECT_EQ(records[0].molfile,
              "\r\n  test\r\n\r\n  1  0  0  0  0  0  0  0  0  0999 V2000\r\n"
              "    0.0000    0.0000    0.0000 C   0  0\r\nM  END\r\n");
    EXPECT_EQ(TypeOf(records[0]), "K-residue");
    EXPECT_EQ(records[1].residue_code, " ");
    EXPECT_EQ(records[1].terminal_endpoint, "C");
    EXPECT_EQ(TypeOf(records[1]), "C-terminal");
    EXPECT_TRUE(records[1].id.empty());
    // Empty text yields no records rather than an error.
    EXPECT_TRUE(ReadClipboardModifications("").empty());
}

// Each case follows a zero-atom molfile. A record without a type reports an empty type; a label
// line without ">" is refused by name.
TEST(ClipboardSdText, RefusesBadTypesAndItemLines) {
    const struct {
        std::string type_line;
        std::string error;
    } cases[] = {
        {">  <type>\r\nK-residu\r\n\r\n",
         "Bad entry type \"K-residu\". Expected a \"*-residue\" or \"*-terminal\" type."},
        {">  <primary_name>\r\nX\r\n\r\n",
         "Bad entry type \"\". Expected a \"*-residue\" or \"*-terminal\" type."},
        {"type\r\nK-residue\r\n\r\n",
         "Invalid field name label \"type\" - labels must start with \">\"."},
    };
    // ADD_FAILURE catches a case that reads without throwing.
    for (const auto& [items, error] : cases) {
        try {
            ReadClipboardModifications(
                "\r\nx\r\n\r\n  0  0  0  0  0  0  0  0  0  0999 V2000\r\nM  END\r\n" + items +
                "$$$$\r\n");
            ADD_FAILURE() << "no error for " << items;
        } catch (const std::exception& thrown) {
            EXPECT_EQ(thrown.what(), error);
        }
    }
}

// Two issues out of four: a hint for the padded lower-case placeholder and an error for the
// reserved prefix. "Unknown" without an underscore is OK and keeps its given id.
TEST(ClipboardCheck, HintsAndErrorsByName) {
    std::vector<ClipboardModification> records(4);
    records[0].primary_name = "AcK";
    records[1].primary_name = "  unknown_3";
    records[2].primary_name = "._Inline_4";
    records[3].primary_name = "Unknown";
    records[3].id = "kept";
    EXPECT_EQ(CheckClipboardModifications(records), 2);
    EXPECT_EQ(records[0].status, "OK.");
    EXPECT_EQ(records[1].status, "HINT: You should rename the structure before saving it.");
    EXPECT_EQ(records[2].status,
              "ERROR: You cannot save a structure having a name that starts with "
              "\"._inline_\".");
    EXPECT_EQ(records[3].status, "OK.");
    // Generated ids are 32 characters and differ between records.
    EXPECT_EQ(records[0].id.size(), 32u);
    EXPECT_NE(records[0].id, records[1].id);
    EXPECT_EQ(records[3].id, "kept");
}

class ClipboardWindow : public ::testing::Test {
  protected:
    // Line notation whose modifications are defined inline, as the core library writes it.
    static std::string inline_text() {
        // The peptide's terminal groups come back defined inline, giving the two records the tests
        // expect.
        return client::core().CoreUnaryProteinFunc("[Ac]-CYIQNCPLG-[NH2]", 1008,
                                                   "inline-mods=include-all");
    }
    void open_with(const std::string& text) {
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
        // The spy must exist before show, because loading happens after the show timer fires.
        QSignalSpy loaded(&form_, &TImportFromClipboardForm::ClipboardLoaded);
        form_.show();
        ASSERT_TRUE(loaded.wait(10000));
    }
    QString cell(int row, int column) { return form_.Records()->item(row, column)->text(); }

    // Runs first among the members, so the widget application exists before any widget below is
    // built.
    bool ready_ = (test::ensure_widget_application(), !test::core_home().empty());
    test::TestUser user_;
    test::TempFolder temp_;
    // Set before the form exists, so its QTemporaryDir lands in temp_, which the import test
    // checks.
    test::ScopedVariable tmpdir_{"TMPDIR", temp_.path()};
    rendering::test::ScriptedDialogs dialogs_;
    TSqLiteDataModuleV5 data_;
    // Declared last, after the data module and dialogs it holds references to.
    TImportFromClipboardForm form_{client::core(), data_, dialogs_};
};

TEST_F(ClipboardWindow, ShowsTheInlineDefinitionsAndImportsThemThroughAPrivateFile) {
    // The database file is read before and after to prove a refused import changes nothing.
    const std::string before = file_text(database_path());
    open_with(inline_text());
    ASSERT_EQ(form_.Records()->rowCount(), 2);
    EXPECT_EQ(cell(0, TImportFromClipboardForm::kPrimaryName), "Ac");
    EXPECT_EQ(cell(0, TImportFromClipboardForm::kTerminalEndpoint), "N");
    EXPECT_EQ(cell(1, TImportFromClipboardForm::kPrimaryName), "NH2");
    EXPECT_EQ(cell(1, TImportFromClipboardForm::kUniqueExtraKey), "-");
    EXPECT_TRUE(cell(1, TImportFromClipboardForm::kMolfile).contains("M  END"));
    EXPECT_FALSE(form_.Records()->item(0, TImportFromClipboardForm::kMolfile)->isEditable());
    EXPECT_FALSE(form_.AcceptButton()->isEnabled());

    // The user renames a structure to a placeholder name and is warned.
    form_.Records()->item(0, TImportFromClipboardForm::kPrimaryName)->setText("Unknown_1");
    // Answering No to the issues question stops before any file is written, which is why the log
    // stays empty.
    dialogs_.yes_answers = {false};
    QTest::mouseClick(form_.ImportButton(), Qt::LeftButton);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].title, "Data validated with issues");
    // One issue, since only row 0 was renamed.
    EXPECT_TRUE(dialogs_.messages[0].text.startsWith("You have 1 records with hints"));
    EXPECT_EQ(cell(0, TImportFromClipboardForm::kStatus),
              "HINT: You should rename the structure before saving it.");
    EXPECT_EQ(form_.Records()->item(0, TImportFromClipboardForm::kStatus)->background().color(),
              QColor(0xA6, 0xCA, 0xF0));
    EXPECT_EQ(cell(1, TImportFromClipboardForm::kStatus), "OK.");
    EXPECT_EQ(cell(1, TImportFromClipboardForm::kId).size(), 32);
    EXPECT_TRUE(form_.Log()->toPlainText().isEmpty());

    // Both structures are in the database already: refused as duplicates.
    dialogs_.yes_answers = {true};
    // Checked during the run: the temp folder must hold the import file while records are logged.
    bool file_while_importing = false;
    QObject::connect(&form_.Driver(), &TImportDriver::RecordLogged,
                     [&] { file_while_importing = !std::filesystem::is_empty(temp_.path()); });
    QTest::mouseClick(form_.ImportButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form_.Driver().IsRunning(); }, test::kPatienceMs));
    const QStringList lines = form_.Log()->toPlainText().split('\n');
    // The shown text is printed on failure to show what the log held.
    ASSERT_EQ(lines.size(), 6) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[1].startsWith("N-terminal ERROR: Record 1, line "));
    EXPECT_TRUE(lines[1].endsWith("The N-terminal structure 'Unknown_1' is a duplicate of 'Ac'."));
    EXPECT_EQ(lines[2], "  Alternative name entry suggested.");
    EXPECT_TRUE(lines[3].startsWith("C-terminal ERROR: Record 2, line "));
    // Every record was refused: nothing to accept or discard, the run ended by itself.
    EXPECT_FALSE(form_.AcceptButton()->isEnabled());
    EXPECT_FALSE(form_.DiscardButton()->isEnabled());
    // The import file was in the temporary folder while the records were read, and is gone.
    EXPECT_TRUE(file_while_importing);
    EXPECT_TRUE(std::filesystem::is_empty(temp_.path()));
    EXPECT_FALSE(form_.Accepted());
    EXPECT_EQ(file_text(database_path()), before);
    EXPECT_TRUE(form_.close());
}

// Records as RDKit writes them (tools/make_rdkit_scale_fixtures.py), at its bond length and in
// its turns, stored by a hand at the database and copied as a peptide that defines them inline:
// the grid draws each as a chain of its kind places it, not as it was stored.
TEST_F(ClipboardWindow, DrawsEachRecordAsAChainPlacesIt) {
    const std::string folder = "../../core/api/testdata/rdkit_records/";
    // Writes both records into the database directly, then copies a peptide that uses them, so the
    // clipboard carries their stored molfiles.
    test::change_behind(
        database_path(),
        "insert into modifications (id, primary_name, structure, mw, residue_code, "
        "terminal_endpoint) values ('rdkit-1', 'NMeAla_rdkit', ?, 100, 'A', ' '), "
        "('rdkit-2', 'Troc_rdkit', ?, 100, ' ', 'N')",
        {file_text(folder + "n_methyl_alanine.mol"), file_text(folder + "troc.mol")});
    open_with(client::core().CoreUnaryProteinFunc("[Troc_rdkit]-G[NMeAla_rdkit]G-OH", 1008,
                                                  "inline-mods=include-all"));
    ASSERT_EQ(form_.Records()->rowCount(), 2);
    QTableView* grid = form_.findChild<QTableView*>("ModsGrid");
    // No molfile cell is selected or current, matching the kOnBackground reference drawing below.
    grid->clearSelection();
    grid->setCurrentIndex(form_.Records()->index(0, TImportFromClipboardForm::kComments));
    QApplication::processEvents();
    const QImage shown = grid->viewport()->grab().toImage();
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(cell(row, TImportFromClipboardForm::kPrimaryName).toStdString());
        const QRect rect =
            grid->visualRect(form_.Records()->index(row, TImportFromClipboardForm::kMolfile));
        // Draws the given render info alone into an image the cell's size, with the grid's font
        // and base colour.
        const auto drawn = [&](const std::string& render_info) {
            QImage image(rect.size(), shown.format());
            QPainter painter(&image);
            painter.setFont(grid->viewport()->font());
            DrawStructureCell(render_info, CellPictureMode::kOnBackground, painter,
                              QRect(QPoint(0, 0), rect.size()), grid->palette().base());
            return image;
        };
        const std::string molfile = cell(row, TImportFromClipboardForm::kMolfile).toStdString();
        const QImage placed = drawn(data_.GetPlacedRenderInfo(
            molfile, cell(row, TImportFromClipboardForm::kResidueCode).toStdString(),
            cell(row, TImportFromClipboardForm::kTerminalEndpoint).toStdString()));
        // The cell on screen equals the placed drawing and differs from the unplaced one, so
        // placement is what the grid shows.
        EXPECT_TRUE(shown.copy(rect) == placed);
        EXPECT_FALSE(placed == drawn(data_.GetRenderInfo(molfile)));
    }
}

// Every column caption is shown whole: they are the field names of the file set.
TEST_F(ClipboardWindow, EveryCaptionIsShownWhole) {
    open_with(inline_text());
    const QTableView* grid = form_.findChild<QTableView*>("ModsGrid");
    ASSERT_NE(grid, nullptr);
    const QHeaderView* header = grid->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        // Holds also for the molfile and status columns, whose widths are set by number.
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column))
            << grid->model()->headerData(column, Qt::Horizontal).toString().toStdString();
    }
}

// A clipboard without text, or with a text that defines no modification inline, leaves nothing
// to import: the dialog closes saying so, as a note rather than an error.
TEST_F(ClipboardWindow, NothingToImportClosesTheDialogSayingWhy) {
    // Copies of the dialog's texts, whose own constants are private to its source file.
    const QString no_text =
        "The clipboard holds no text to import. Copy a protein text whose modifications are "
        "defined inline, then choose Import from clipboard again.";
    const QString no_definitions =
        "There is nothing to import: the text on the clipboard defines no modification inline.";
    const struct {
        const char* clipboard;
        QString message;
    } cases[] = {
        {"", no_text},
        {" \r\n\t", no_text},
        {"H-AG-OH", no_definitions},
        {"[Ac]-CYIQNCPLG-[NH2]", no_definitions},
    };
    // One form is reopened for each case; each show reloads the clipboard.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clipboard);
        dialogs_.messages.clear();
        open_with(c.clipboard);
        EXPECT_FALSE(form_.isVisible());
        EXPECT_EQ(form_.result(), QDialog::Rejected);
        EXPECT_EQ(form_.Records()->rowCount(), 0);
        ASSERT_EQ(dialogs_.messages.size(), 1u);
        EXPECT_EQ(dialogs_.messages[0].title, "Import modifications from clipboard");
        EXPECT_EQ(dialogs_.messages[0].text, c.message);
        EXPECT_EQ(dialogs_.messages[0].icon, rendering::TUserDialogs::Icon::kInformation);
    }
}

// A text the core library refuses closes the dialog with the reason; where a reader names the
// stream it read, the box names the text on the clipboard.
TEST_F(ClipboardWindow, TextTheCoreCannotReadClosesTheDialogWithItsMessage) {
    // Its counts line promises two atoms and a bond but the text ends there.
    const std::string molfile_cut_short = "\n  test\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n";
    for (const std::string& text : {std::string("ACDE inline-mod=X-residue"),
                                    std::string(">sp|X|Y\nAC*DE\n"), molfile_cut_short}) {
        SCOPED_TRACE(text);
        dialogs_.messages.clear();
        open_with(text);
        EXPECT_FALSE(form_.isVisible());
        EXPECT_EQ(form_.result(), QDialog::Rejected);
        ASSERT_EQ(dialogs_.messages.size(), 1u);
        EXPECT_EQ(dialogs_.messages[0].icon, rendering::TUserDialogs::Icon::kError);
        // Neither the stream class nor an error class name may reach the user.
        EXPECT_FALSE(dialogs_.messages[0].text.contains("std::istream"))
            << dialogs_.messages[0].text.toStdString();
        EXPECT_FALSE(dialogs_.messages[0].text.contains("class "))
            << dialogs_.messages[0].text.toStdString();
    }
    // Messages are cleared each pass, so this checks the last case, the cut-short molfile.
    EXPECT_TRUE(dialogs_.messages[0].text.startsWith("Reading from the text on the clipboard"))
        << dialogs_.messages[0].text.toStdString();
}

}  // namespace
}  // namespace quorvane::admin

/*
 * Tests the modification picker against the test database behind test::library(), comparing what
 * the list shows with what a separate read-only SQLite connection finds under one filter: enabled
 * rows with a non-empty id, for one terminal endpoint. The Picker fixture keeps a single form for
 * each test and refills it kind by kind, so sort, widths and row height carry across fills as they
 * do in the editor; its helpers click header sections and rows at their on-screen centres.
 * Pictures are checked by grabbing the viewport and counting dark pixels, and RdkitRecords adds
 * rows written the way RDKit stores structures and deletes them afterwards.
 */
#include "clients/editor/select_modification_form.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "clients/editor/editor_test_support.h"
#include "clients/editor/modification_list_model.h"
#include "clients/rendering/stub_clashes_test_support.h"
#include "clients/rendering/whole_texts_test_support.h"
#include "clients/shared/client_test_support.h"
#include "clients/shared/core_library.h"

namespace quorvane::editor {
namespace {

using client::test::TempFolder;
using test::Database;
using test::database_path;
using Column = ModificationListModel::Column;

// What a separate read-only connection finds: name -> the second column of the query.
std::map<std::string, std::string> stored(const char* second_column, char kind) {
    // The column name is spliced into the text while the kind is bound to the ?; the tests take
    // this filter as the picker's list: enabled, non-empty id, one endpoint.
    const std::string sql = std::string("select primary_name, ") + second_column +
                            " from modifications where is_enabled = 'Y' and id <> ''"
                            " and terminal_endpoint = ?";
    std::map<std::string, std::string> result;
    for (const auto& [name, value] :
         Database(database_path(), SQLITE_OPEN_READONLY).rows(sql.c_str(), kind)) {
        // The map is keyed by name, so a name stored twice keeps only the last row read.
        result[name] = value;
    }
    return result;
}

std::map<std::string, double> stored_masses(char kind) {
    std::map<std::string, double> masses;
    for (const auto& [name, mass] : stored("mw", kind)) {
        // Masses come back as text; std::stod throws on text that is not a number, which ends the
        // test.
        masses[name] = std::stod(mass);
    }
    return masses;
}

class Picker : public ::testing::Test {
  protected:
    Picker() : form_(test::library(), nullptr) {
        // Found by the object name that build_widgets gives it; the form is not shown until fill.
        view_ = form_.findChild<QTableView*>("ModsListView");
    }

    void fill(char kind) {
        form_.SetTerminalKind(kind);
        form_.FillList();
        // Shown and waited for, so the header and row geometry are real before any click; an
        // ASSERT failing here ends only this helper.
        form_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_, client::test::kPatienceMs));
    }

    std::vector<std::string> column(int column) const {
        std::vector<std::string> texts;
        // Read through the view's model, the sort proxy, so the texts come in display order.
        for (int row = 0; row < view_->model()->rowCount(); ++row) {
            texts.push_back(view_->model()->index(row, column).data().toString().toStdString());
        }
        return texts;
    }

    void click_header(int column) {
        QHeaderView* header = view_->horizontalHeader();
        const QPoint centre(
            header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
    }

    // The view position of the row of the name, scrolled to the top of the list.
    QModelIndex show_row(const std::string& name) {
        // At most one hit is asked for, so the EXPECT checks that the name is there; when it is
        // not, an empty index comes back.
        const auto found =
            view_->model()->match(view_->model()->index(0, Column::kName), Qt::DisplayRole,
                                  QString::fromStdString(name), 1, Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1) << name;
        if (found.isEmpty()) {
            return {};
        }
        // Scrolled to the top, so visualRect lies inside the viewport for a click or grab that
        // follows.
        view_->scrollTo(found.front(), QAbstractItemView::PositionAtTop);
        return found.front();
    }

    void click_row(const std::string& name) {
        const QModelIndex index = show_row(name);
        QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, view_->visualRect(index).center());
    }

    QPushButton* button(const char* name) const { return form_.findChild<QPushButton*>(name); }

    TSelectModificationForm form_;
    QTableView* view_;
};

TEST_F(Picker, ListsTheEnabledModificationsOfEachKind) {
    struct Case {
        char kind;
        const char* caption;
        const char* listed;
        bool residue_column;
    };
    for (const Case& c : {Case{' ', "Residue modifications", "Ser(Ac)", true},
                          Case{'N', "N-terminal modifications", "Ac", false},
                          Case{'C', "C-terminal modifications", "NH2", false}}) {
        SCOPED_TRACE(c.caption);
        fill(c.kind);
        const std::map<std::string, double> masses = stored_masses(c.kind);
        const std::map<std::string, std::string> residues = stored("residue_code", c.kind);
        const std::vector<std::string> names = column(Column::kName);
        // The counts must be equal, and then every shown name must be a stored one with the stored
        // mass and residue code.
        ASSERT_EQ(names.size(), masses.size());
        for (size_t row = 0; row < names.size(); ++row) {
            ASSERT_EQ(masses.count(names[row]), 1u) << names[row];
            // column() is read again for each row; the mass text must parse to the stored mass
            // within the few units in the last place that EXPECT_DOUBLE_EQ allows.
            EXPECT_DOUBLE_EQ(std::stod(column(Column::kMass)[row]), masses.at(names[row]));
            // residues.at throws if a shown name has no stored residue code; the hidden column of
            // the terminal kinds is compared too, since the model keeps its data.
            EXPECT_EQ(column(Column::kResidue)[row], residues.at(names[row]));
        }
        EXPECT_NE(std::find(names.begin(), names.end(), c.listed), names.end());
        // Names of rows the filter leaves out, disabled or with an empty id, must appear in no
        // kind's list.
        for (const char* unlisted :
             {"Ser(EmptyId)", "Ser(Ac)(Disabled)", "Ac(Disabled)", "NH2(Disabled)"}) {
            EXPECT_EQ(std::find(names.begin(), names.end(), unlisted), names.end()) << unlisted;
        }
        EXPECT_EQ(form_.windowTitle().toStdString(), c.caption);
        EXPECT_EQ(view_->isColumnHidden(Column::kResidue), !c.residue_column);
        // A fresh fill has no selection, so OK starts off every time.
        EXPECT_FALSE(button("OkButton")->isEnabled());
    }
    // Every mass is seen whole.
    int widest_mass = 0;
    // Runs on the list the loop left, the C-terminal one.
    for (const std::string& mass : column(Column::kMass)) {
        widest_mass = std::max(
            widest_mass, view_->fontMetrics().horizontalAdvance(QString::fromStdString(mass)));
    }
    EXPECT_LT(widest_mass, view_->columnWidth(Column::kMass));
    // The residue kind lists every residue's modifications, Ser(Ac) with its alternative names.
    fill(' ');
    const QModelIndex ser_ac = show_row("Ser(Ac)");
    const std::string alternatives =
        ser_ac.siblingAtColumn(Column::kAlternativeNames).data().toString().toStdString();
    // Both alternative names are looked for as substrings of the cell's text.
    EXPECT_NE(alternatives.find("AcSer"), std::string::npos) << alternatives;
    EXPECT_NE(alternatives.find("D-AcSer (D-form)"), std::string::npos) << alternatives;
    // The residue column holds the one-letter code.
    EXPECT_EQ(ser_ac.siblingAtColumn(Column::kResidue).data().toString(), "S");
}

// Long names such as "Arg(Me2,asym)" are seen whole beside the other columns, and the window
// opens with every column and its captions in view.
TEST_F(Picker, EveryNameIsSeenWholeWithEveryColumnInView) {
    for (const char kind : {' ', 'N', 'C'}) {
        SCOPED_TRACE(kind);
        fill(kind);
        int widest_name = 0;
        for (const std::string& name : column(Column::kName)) {
            widest_name = std::max(
                widest_name, view_->fontMetrics().horizontalAdvance(QString::fromStdString(name)));
        }
        // The text margins of a cell (3 pixels each side) come off the column's width.
        EXPECT_LE(widest_name + 6, view_->columnWidth(Column::kName));
        // Every column in view, unless the window already takes the screen's whole width (the
        // test's screen is 800 pixels wide): then the list scrolls sideways.
        const QHeaderView* header = view_->horizontalHeader();
        const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
        if (form_.frameGeometry().width() < screen) {
            EXPECT_LE(header->length(), view_->viewport()->width());
        } else {
            // When the window is as wide as the screen, up to 100 pixels of sideways scroll are
            // allowed.
            EXPECT_LE(header->length() - view_->viewport()->width(), 100);
        }
        // CutCaptions must report nothing for the whole form.
        EXPECT_EQ(rendering::test::CutCaptions(form_), std::vector<std::string>());
    }
}

TEST_F(Picker, TheKindReachesTheDatabaseAsAValueNotAsSql) {
    // A quote pasted into the statement would break it; bound, it is a kind that has no rows.
    form_.SetTerminalKind('\'');
    EXPECT_NO_THROW(form_.FillList());
    EXPECT_EQ(view_->model()->rowCount(), 0);
}

TEST_F(Picker, TheResidueColumnComesBackAtItsWidth) {
    fill(' ');
    // A width the user set; hiding the column for C and showing it again for residues must keep
    // it, since the header restores a hidden section's size when the section is shown.
    view_->horizontalHeader()->resizeSection(Column::kResidue, 70);
    fill('C');
    EXPECT_TRUE(view_->isColumnHidden(Column::kResidue));
    fill(' ');
    EXPECT_FALSE(view_->isColumnHidden(Column::kResidue));
    EXPECT_EQ(view_->columnWidth(Column::kResidue), 70);
}

TEST_F(Picker, HeaderClicksSortByTheStoredMassesAndByNamesWithoutRegardToCase) {
    fill(' ');
    const std::map<std::string, double> masses = stored_masses(' ');
    const std::vector<std::string> unsorted = column(Column::kName);
    const auto mass_order = [&] {
        std::vector<double> order;
        for (const std::string& name : column(Column::kName)) {
            order.push_back(masses.at(name));
        }
        return order;
    };
    EXPECT_EQ(form_.SortColumn(), -1);
    // The structure does not sort, before or after a sort.
    click_header(Column::kStructure);
    EXPECT_EQ(column(Column::kName), unsorted);
    EXPECT_EQ(form_.SortColumn(), -1);
    EXPECT_EQ(view_->horizontalHeader()->sortIndicatorSection(), -1);

    // One click sorts ascending by the stored masses; the order is checked through the
    // name-to-mass map.
    click_header(Column::kMass);
    std::vector<double> ascending = mass_order();
    EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end()));
    EXPECT_EQ(form_.SortColumn(), Column::kMass);
    EXPECT_EQ(form_.SortDirection(), 1);
    EXPECT_EQ(view_->horizontalHeader()->sortIndicatorSection(), Column::kMass);
    EXPECT_EQ(view_->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);

    click_header(Column::kMass);
    std::vector<double> descending = mass_order();
    EXPECT_TRUE(std::is_sorted(descending.rbegin(), descending.rend()));
    EXPECT_EQ(form_.SortDirection(), -1);
    EXPECT_EQ(view_->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    const std::vector<std::string> by_mass = column(Column::kName);
    // After a sort, a structure click keeps both the order and the descending arrow on the mass
    // column.
    click_header(Column::kStructure);
    EXPECT_EQ(column(Column::kName), by_mass);
    EXPECT_EQ(view_->horizontalHeader()->sortIndicatorSection(), Column::kMass);
    EXPECT_EQ(view_->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    // SQLite's upper() folds A to Z only, as the picker does; the sort stays for the next list.
    click_header(Column::kName);
    const auto by_upper_name = [](char kind) {
        std::vector<std::string> names;
        for (const auto& [name, unused] :
             Database(database_path(), SQLITE_OPEN_READONLY)
                 .rows("select primary_name, '' from modifications where is_enabled = 'Y'"
                       " and id <> '' and terminal_endpoint = ? order by upper(primary_name)",
                       kind)) {
            names.push_back(name);
        }
        return names;
    };
    // Compared with SQLite's own ordering by upper(primary_name).
    EXPECT_EQ(column(Column::kName), by_upper_name(' '));
    // The next fill, of another kind, comes back already sorted by name.
    fill('N');
    EXPECT_EQ(column(Column::kName), by_upper_name('N'));
    EXPECT_EQ(form_.SortColumn(), Column::kName);
}

TEST_F(Picker, PickingARowGivesItsName) {
    enum class Way { kDoubleClick, kOkButton, kEnter, kCancelButton, kEscape };
    struct Case {
        char kind;
        const char* name;
        Way way;
        bool accepted;
    };
    // Five ways to close the dialog: three accept (double click, OK, Enter on the default button)
    // and two reject (Cancel, Escape).
    const Case cases[] = {
        {' ', "Ser(Ac)", Way::kDoubleClick, true}, {'N', "Ac", Way::kOkButton, true},
        {'C', "NH2", Way::kEnter, true},           {' ', "Ser(PO3H2)", Way::kCancelButton, false},
        {'N', "Fmoc", Way::kEscape, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(c.kind);
        // Each fill resets the rows, so neither the selection nor OK carries over from the
        // previous case.
        EXPECT_FALSE(button("OkButton")->isEnabled());
        EXPECT_EQ(form_.SelectedName(), "");
        click_row(c.name);
        EXPECT_TRUE(button("OkButton")->isEnabled());
        EXPECT_EQ(form_.SelectedName().toStdString(), c.name);
        // Looked up again so that the double click hits the row scrolled to the top.
        const QModelIndex index = show_row(c.name);
        switch (c.way) {
            case Way::kDoubleClick:
                QTest::mouseDClick(view_->viewport(), Qt::LeftButton, {},
                                   view_->visualRect(index).center());
                break;
            case Way::kOkButton:
                QTest::mouseClick(button("OkButton"), Qt::LeftButton);
                break;
            case Way::kEnter:
                QTest::keyClick(view_, Qt::Key_Return);
                break;
            case Way::kCancelButton:
                QTest::mouseClick(button("CancelButton"), Qt::LeftButton);
                break;
            case Way::kEscape:
                QTest::keyClick(view_, Qt::Key_Escape);
                break;
        }
        // Every way must hide the dialog and leave the matching result.
        EXPECT_FALSE(form_.isVisible());
        EXPECT_EQ(form_.result(), c.accepted ? QDialog::Accepted : QDialog::Rejected);
    }
}

TEST_F(Picker, ExecuteFillsShowsAndTellsWhetherARowWasConfirmed) {
    for (const bool confirm : {true, false}) {
        form_.SetTerminalKind('C');
        // A zero-time timer fires once the modal loop of exec is running, so the row is clicked
        // and the key pressed inside Execute.
        QTimer::singleShot(0, &form_, [&] {
            click_row("NH2");
            QTest::keyClick(view_, confirm ? Qt::Key_Return : Qt::Key_Escape);
        });
        EXPECT_EQ(form_.Execute(), confirm);
        EXPECT_EQ(form_.windowTitle().toStdString(), "C-terminal modifications");
        // The selection outlives the closed dialog, whether it was accepted or not.
        EXPECT_EQ(form_.SelectedName().toStdString(), "NH2");
    }
}

TEST_F(Picker, RowHeightStepsByTwentyAndStaysAtLeastTwenty) {
    fill('N');
    // The starting height is RowHeight_'s initial 120.
    EXPECT_EQ(view_->rowHeight(0), 120);
    QTest::mouseClick(button("IncRowHeightButton"), Qt::LeftButton);
    EXPECT_EQ(view_->rowHeight(0), 140);
    // Ten decreases from 140: six reach 20, and the clamp holds the other four there.
    for (int click = 0; click < 10; ++click) {
        QTest::mouseClick(button("DecRowHeightButton"), Qt::LeftButton);
    }
    EXPECT_EQ(view_->rowHeight(0), 20);
    EXPECT_EQ(form_.RowHeight(), 20);
}

// The dark pixels of a cell: how many, and their bounding box.
struct Ink {
    int count = 0;
    QRect box;
};

Ink ink_in(const QImage& image, const QRect& cell) {
    Ink ink;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            // Dark means a grey level under 128; the box grows by each such pixel, starting from
            // the null QRect.
            if (qGray(image.pixel(x, y)) < 128) {
                ++ink.count;
                ink.box |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

TEST_F(Picker, DrawsEveryStructureOverTheRowColoursAndRedrawsItLarger) {
    fill(' ');
    click_header(Column::kName);
    // Sorted by name, the rows start at Ser(GlcNAc) at the top of the viewport.
    const QModelIndex first = show_row("Ser(GlcNAc)");
    const auto picture = [&] {
        // Pending paints run before the grab, so the image matches the current scroll, row height
        // and widths.
        QApplication::processEvents();
        const QImage image = view_->viewport()->grab().toImage();
        const QRect cell = view_->visualRect(first.siblingAtColumn(Column::kStructure));
        return std::pair(image, cell.adjusted(0, 0, -1, -1));  // without the grid line
    };
    auto [image, cell] = picture();
    // Every visible row has a structure.
    for (int row = first.row(); row < view_->model()->rowCount(); ++row) {
        const QRect rect = view_->visualRect(view_->model()->index(row, Column::kStructure));
        if (rect.bottom() > image.height()) {
            break;
        }
        EXPECT_GT(ink_in(image, rect.adjusted(0, 0, -1, -1)).count, 40) << row;
        // The picture's white lets the row's colour through: grey on odd rows.
        const QColor corner = image.pixelColor(rect.right() - 3, rect.bottom() - 3);
        EXPECT_EQ(corner, row % 2 == 1 ? QColor(249, 249, 249) : QColor(Qt::white)) << row;
    }
    const Ink small = ink_in(image, cell);

    // Five increases take rows from 120 to 220; with the structure column at 360, the same cell's
    // ink must be more than 1.3 times taller and wider.
    for (int click = 0; click < 5; ++click) {
        QTest::mouseClick(button("IncRowHeightButton"), Qt::LeftButton);
    }
    view_->horizontalHeader()->resizeSection(Column::kStructure, 360);
    std::tie(image, cell) = picture();
    const Ink large = ink_in(image, cell);
    EXPECT_GT(large.box.height(), small.box.height() * 1.3);
    EXPECT_GT(large.box.width(), small.box.width() * 1.3);
}

// Records as RDKit writes them (tools/make_rdkit_scale_fixtures.py), at its bond length and in
// its turns, stored by a hand at the database: N-methyl-alanine numbered the right way and the
// wrong way round, and the N-terminal Troc. Taken out again at the end of the test.
class RdkitRecords {
  public:
    // Three rows, each enabled with mass 100: two residue modifications on A with a space as
    // endpoint, and one N-terminal row with a space as residue. The molfile text is spliced into
    // the SQL as it is.
    RdkitRecords() {
        Database(database_path(), SQLITE_OPEN_READWRITE)
            .exec((insert("rdkit-1", "NMeAla_rdkit", "n_methyl_alanine", "A", " ") +
                   insert("rdkit-2", "NMeAla_reversed", "n_methyl_alanine_reversed", "A", " ") +
                   insert("rdkit-3", "Troc_rdkit", "troc", " ", "N"))
                      .c_str());
    }
    ~RdkitRecords() {
        // Deletes by the rdkit- id prefix, so only these rows go; copying is disabled, so this
        // runs once for the single insert.
        Database(database_path(), SQLITE_OPEN_READWRITE)
            .exec("delete from modifications where id like 'rdkit-%';");
    }
    RdkitRecords(const RdkitRecords&) = delete;
    RdkitRecords& operator=(const RdkitRecords&) = delete;

    static std::string molfile(const std::string& file) {
        // The path is relative to the working directory the test runs in.
        std::ifstream in("../../core/api/testdata/rdkit_records/" + file + ".mol");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

  private:
    static std::string insert(const char* id, const char* name, const char* file,
                              const char* residue, const char* endpoint) {
        return std::string(
                   "insert into modifications (id, primary_name, structure, mw, "
                   "residue_code, terminal_endpoint, is_enabled) values ('") +
               id + "', '" + name + "', '" + molfile(file) + "', 100, '" + residue + "', '" +
               endpoint + "', 'Y');";
    }
};

// The list draws each record as a chain places it: RDKit's N-methyl-alanine with its stubs clear
// of its bonds (as stored, "*2" runs along C=O and "1*" along the amine's bond), and a record
// numbered the wrong way round marked with the reason on its name and picture.
TEST_F(Picker, DrawsEachRecordAsAChainPlacesItAndMarksOneNoChainCanUse) {
    const RdkitRecords records;
    // The stored molfile drawn directly must show clashes, so the empty clash list checked below
    // comes from the list's own placement.
    ASSERT_NE(rendering::test::stub_clashes(test::library().CoreUnaryProteinFunc(
                  RdkitRecords::molfile("n_methyl_alanine"), 1015, "M")),
              std::vector<std::string>{});
    fill(' ');
    const QModelIndex placed = show_row("NMeAla_rdkit");
    const QModelIndex structure = placed.siblingAtColumn(Column::kStructure);
    const std::string drawn =
        structure.data(ModificationListModel::kRenderInfoRole).toByteArray().toStdString();
    EXPECT_EQ(rendering::test::stub_clashes(drawn), std::vector<std::string>{});
    // A placed record has no mark: no decoration on its name and no tooltip on its picture.
    EXPECT_TRUE(placed.data(Qt::DecorationRole).isNull());
    EXPECT_TRUE(structure.data(Qt::ToolTipRole).isNull());
    // The cell shows that picture: the placed copy's drawing, not the stored one's.
    QApplication::processEvents();
    const QImage image = view_->viewport()->grab().toImage();
    // The grabbed cell has ink, so the delegate draws from this render info.
    EXPECT_GT(ink_in(image, view_->visualRect(structure).adjusted(0, 0, -1, -1)).count, 40);

    const QModelIndex reversed = show_row("NMeAla_reversed");
    // The reversed record carries a decoration, and both its name cell and its picture cell give
    // the reason as a tooltip, without the text "class ".
    EXPECT_FALSE(reversed.data(Qt::DecorationRole).isNull());
    for (const QModelIndex& marked : {reversed, reversed.siblingAtColumn(Column::kStructure)}) {
        const QString reason = marked.data(Qt::ToolTipRole).toString();
        EXPECT_TRUE(reason.contains("wrong way round")) << reason.toStdString();
        EXPECT_FALSE(reason.contains("class ")) << reason.toStdString();
    }

    // A terminal record points away from the chain: Troc as RDKit turns it runs right of its
    // R-group atom, over where the chain goes; the list draws it pointing left.
    fill('N');
    const QModelIndex troc = show_row("Troc_rdkit");
    const std::string troc_drawn = troc.siblingAtColumn(Column::kStructure)
                                       .data(ModificationListModel::kRenderInfoRole)
                                       .toByteArray()
                                       .toStdString();
    client::CoreLibrary& core = test::library();
    const std::string troc_stored = RdkitRecords::molfile("troc");
    // The list's drawing must equal the stored Troc transformed for the N terminus and then drawn,
    // and must differ from drawing the stored molfile as it is.
    EXPECT_EQ(troc_drawn,
              core.CoreUnaryProteinFunc(
                  core.CoreTransformModificationStructure(troc_stored, "N", "PLC"), 1015, "M"));
    EXPECT_NE(troc_drawn, core.CoreUnaryProteinFunc(troc_stored, 1015, "M"));
}

}  // namespace
}  // namespace quorvane::editor

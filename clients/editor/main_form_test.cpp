#include "clients/editor/main_form.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QAction>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "clients/editor/debug_form.h"
#include "clients/editor/editor_test_support.h"
#include "clients/editor/select_modification_form.h"
#include "clients/rendering/paint_panel.h"
#include "clients/rendering/user_dialogs_test_support.h"
#include "clients/shared/window_placement.h"
#include "testlib/access_control_lists.h"
#include "testlib/folder_names.h"
#include "testlib/obeyed_permissions.h"
#include "testlib/ordinary_user.h"
#include "testlib/small_file_system.h"

namespace quorvane::editor {
namespace {

using client::test::file_text;
using client::test::ScopedVariable;
using client::test::TempFolder;
using client::test::write_file;
using quorvane::test::folder_names;
using rendering::test::ScriptedDialogs;

constexpr int kWaitMs = client::test::kPatienceMs;
// What Save adds where the file or its folder, not the text, is the obstacle.
const std::string kSaveElsewhere =
    "\n\nThe text is not saved yet: choose File > Save As... to save it under another name or in "
    "another folder.";

// The pixels of the picture that differ from its corner, which is background.
int drawn_pixels(rendering::PicturePanel* panel) {
    const QImage image = panel->Canvas()->grab().toImage();
    const QRgb background = image.pixel(0, 0);
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            drawn += image.pixel(x, y) != background ? 1 : 0;
        }
    }
    return drawn;
}

class Editor : public ::testing::Test {
  protected:
    Editor() : config_("XDG_CONFIG_HOME", user_ / "config"), form_(test::library(), dialogs_) {}
    ~Editor() override {
        // Nothing the tests left unsaved asks when the window goes.
        form_.SaveAction()->setEnabled(false);
    }

    void start(const QStringList& arguments = {}) {
        form_.Start(arguments);
        form_.resize(700, 600);
        form_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_, kWaitMs));
    }

    void type(const QString& text) {
        form_.HvkMemo()->setFocus();
        QTest::keyClicks(form_.HvkMemo(), text);
    }

    // Puts the caret at the offset and waits for the caret label of the 100 ms timer.
    void caret_at(int offset) {
        QTextCursor cursor = form_.HvkMemo()->textCursor();
        cursor.setPosition(offset);
        form_.HvkMemo()->setTextCursor(cursor);
        form_.CurrentSelectionInfoLabel()->setText(QStringLiteral("(waiting)"));
        // As a click does, also where the caret was already.
        form_.UpdateSelectionInfoTimer()->start();
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return form_.CurrentSelectionInfoLabel()->text() != "(waiting)"; }, kWaitMs));
    }

    void set_text(const QString& text) {
        form_.HvkMemo()->setPlainText(text);
        wait_for_pictures();
    }

    // Waits for the 250 ms timer to have drawn the text (or shown its error).
    void wait_for_pictures() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !form_.UpdateRenderingsTimer()->isActive(); },
                                    kWaitMs));
    }

    // Save as the user clicks it on the tool row; Save as by its keys.
    void click_save() {
        auto* tools = form_.findChild<QToolBar*>("ToolRow");
        QTest::mouseClick(tools->widgetForAction(form_.SaveAction()), Qt::LeftButton);
    }
    void press_save_as() {
        form_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form_, kWaitMs));
        QTest::keyClick(form_.HvkMemo(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    }

    std::string label() const { return form_.CurrentSelectionInfoLabel()->text().toStdString(); }
    std::string memo() const { return form_.HvkMemo()->toPlainText().toStdString(); }

    // Picks the named row in the picker once it shows, and confirms it.
    void pick_when_shown(const QString& name) {
        QTimer::singleShot(50, [this, name] {
            TSelectModificationForm* picker = form_.Picker();
            ASSERT_NE(picker, nullptr);
            ASSERT_TRUE(QTest::qWaitFor([picker] { return picker->isVisible(); }, kWaitMs));
            auto* view = picker->findChild<QTableView*>("ModsListView");
            const auto found = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole,
                                                    name, 1, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << name.toStdString();
            view->scrollTo(found.front());
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->visualRect(found.front()).center());
            QTest::mouseClick(picker->findChild<QPushButton*>("OkButton"), Qt::LeftButton);
        });
    }

    client::test::TempFolder user_;
    client::test::ScopedVariable config_;
    rendering::test::ScriptedDialogs dialogs_;
    TMainForm form_;
};

TEST_F(Editor, TypedPeptideIsDrawnAsSequenceAndStructure) {
    start();
    EXPECT_FALSE(form_.Unsaved());
    type("H-C(1)YIQNC(1)PLG-[NH2]");
    EXPECT_TRUE(form_.Unsaved());
    // The real timers: the pictures come 250 ms after the last key, not at each key.
    EXPECT_TRUE(form_.UpdateRenderingsTimer()->isActive());
    wait_for_pictures();
    EXPECT_FALSE(form_.ErrMsgMemo()->isVisible());
    EXPECT_GT(drawn_pixels(form_.SequencePanel()), 200);
    form_.GraphicsPages()->setCurrentIndex(1);
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return drawn_pixels(form_.MoleculePanel()) > 1000; }, kWaitMs))
        << drawn_pixels(form_.MoleculePanel()) << " pixels drawn";

    // Copy on the pages copies the picture shown, as PNG and as SVG; in the text, the text.
    form_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form_, kWaitMs));
    form_.MoleculePanel()->CopyButton()->setFocus();
    ASSERT_TRUE(form_.CopyAction()->isEnabled());
    EXPECT_FALSE(form_.PasteAction()->isEnabled());
    form_.CopyAction()->trigger();
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->hasFormat("image/png"));
    EXPECT_TRUE(copied->hasFormat("image/svg+xml"));
    form_.HvkMemo()->setFocus();
    form_.HvkMemo()->selectAll();
    EXPECT_TRUE(form_.PasteAction()->isEnabled());
    form_.CopyAction()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "H-C(1)YIQNC(1)PLG-[NH2]");

    // The caret label names the residue under the caret.
    caret_at(6);  // before Y
    EXPECT_EQ(label(), "Residue A2");
    EXPECT_TRUE(form_.ModifyButton()->isEnabled());
    EXPECT_FALSE(form_.RevertButton()->isEnabled());
    caret_at(0);
    EXPECT_EQ(label(), "A,N-terminal");
    caret_at(static_cast<int>(memo().find("[NH2]")) + 1);
    EXPECT_EQ(label(), "A,C-terminal");
    EXPECT_TRUE(form_.RevertButton()->isEnabled());
}

// The example that scripts/run opens: oxytocin, its two cysteines bridged.
TEST_F(Editor, OpensTheOxytocinExampleWithItsPictures) {
    const std::string example = "../../examples/oxytocin.hvk";
    start({QString::fromStdString(example)});
    EXPECT_FALSE(form_.Unsaved());
    wait_for_pictures();
    EXPECT_FALSE(form_.ErrMsgMemo()->isVisible())
        << form_.ErrMsgMemo()->toPlainText().toStdString();
    EXPECT_GT(drawn_pixels(form_.SequencePanel()), 200);
    // The bridge between residues 1 and 6 is drawn in the sequence.
    EXPECT_NE(form_.SequencePanel()->RenderInfo().find(":SS1,6,"), std::string::npos);
    // The C-terminal amide is drawn as NH2.
    EXPECT_NE(form_.MoleculePanel()->RenderInfo().find(",N,H2r:"), std::string::npos);
    // The published formula C43H66N12O12S2 and monoisotopic mass 1006.4375 (within 2 ppm; the
    // sum of the isotope masses gives 1006.43646).
    const std::string text = file_text(example);
    EXPECT_EQ(test::library().CoreUnaryProteinFunc(text, 1007, ""), "C43 H66 N12 O12 S2");
    EXPECT_NEAR(test::library().CoreProteinMw(text, 2002), 1006.4375, 0.002);
}

TEST_F(Editor, TextTheLibraryRefusesShowsItsErrorAndTheClickSelectsThePlace) {
    start();
    // A character that no residue has, three bytes in UTF-8 and one unit in UTF-16, in the
    // second chain on the second line, so that bytes, UTF-16 units and line ends must agree.
    set_text(QString::fromUtf8("H-ACD-OH.\nH-AC\xe2\x80\xa2KL-OH"));
    ASSERT_TRUE(form_.ErrMsgMemo()->isVisible());
    const std::string error = form_.ErrMsgMemo()->toPlainText().toStdString();
    EXPECT_NE(error.find("[near character"), std::string::npos) << error;
    // The renderer's picture of nothing.
    EXPECT_TRUE(form_.SequencePanel()->RenderInfo().empty());
    const int empty = drawn_pixels(form_.SequencePanel());

    QTest::mouseClick(form_.ErrMsgMemo()->viewport(), Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return form_.HvkMemo()->textCursor().hasSelection(); }, kWaitMs));
    EXPECT_EQ(form_.HvkMemo()->textCursor().selectedText(), QString::fromUtf8("\xe2\x80\xa2"))
        << error;

    // Mended, the error goes and the pictures come.
    set_text("H-ACDKL-OH");
    EXPECT_FALSE(form_.ErrMsgMemo()->isVisible());
    EXPECT_GT(drawn_pixels(form_.SequencePanel()), empty + 200);
}

// The library's reason as the error area shows it: the reader's place and what it refused,
// without the classes of the errors, which tell a user nothing.
TEST_F(Editor, TheErrorAreaShowsTheReasonWithoutErrorClasses) {
    start();
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"H-A[Foo]G-OH",
         "[near character 5] The name 'Foo' cannot be mapped to a residue (residue A2)."},
        {"H-AJ-OH", "[near character 5] Unknown residue symbol 'J'."},
        {" ", "The text is empty."},
        {"\t\n \n", "The text is empty."},
        {"H-A-OH inline-mod=K-residue,Foo,C,x",
         "[near character 29] Unable to read inline modification 'K-residue,Foo,C,x...': Invalid "
         "modification name 'Foo' - the name must be enclosed in square brackets."},
    };
    for (const auto& c : cases) {
        set_text(c.text);
        ASSERT_TRUE(form_.ErrMsgMemo()->isVisible()) << c.text;
        EXPECT_EQ(form_.ErrMsgMemo()->toPlainText().toStdString(), c.shown) << c.text;
    }
    set_text("H-A[Foo]G-OH");
    QTest::mouseClick(form_.ErrMsgMemo()->viewport(), Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return form_.HvkMemo()->textCursor().hasSelection(); }, kWaitMs));
    EXPECT_EQ(form_.HvkMemo()->textCursor().selectedText(), "[");
}

// Return pressed twice in the empty editor is an empty text, not one too short for a protein.
TEST_F(Editor, LineEndsAloneAreCalledAnEmptyText) {
    start();
    form_.HvkMemo()->setFocus();
    QTest::keyClick(form_.HvkMemo(), Qt::Key_Return);
    QTest::keyClick(form_.HvkMemo(), Qt::Key_Return);
    wait_for_pictures();
    ASSERT_TRUE(form_.ErrMsgMemo()->isVisible());
    EXPECT_EQ(form_.ErrMsgMemo()->toPlainText().toStdString(), "The text is empty.");
    EXPECT_TRUE(form_.SequencePanel()->RenderInfo().empty());
    type("H-AG-OH");
    wait_for_pictures();
    EXPECT_FALSE(form_.ErrMsgMemo()->isVisible());
}

// A reader that fails on a line of the typed text names the text, not the stream it read: a
// FASTA text, a UniProt text and a molfile cut short.
TEST_F(Editor, AReadersFailureOnALineNamesTheText) {
    start();
    for (const char* text :
         {">sp|X|Y\nAC*DE\n",
          "ID   X_HUMAN  Reviewed;  5 AA.\nSQ   SEQUENCE   5 AA;\n     AC*DE\n//\n",
          "\n  test\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n"}) {
        SCOPED_TRACE(text);
        form_.HvkMemo()->clear();
        // Typed line by line, each ended by the Return key.
        const QStringList lines = QString(text).split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) {
                QTest::keyClick(form_.HvkMemo(), Qt::Key_Return);
            }
            type(lines[i]);
        }
        wait_for_pictures();
        ASSERT_TRUE(form_.ErrMsgMemo()->isVisible());
        const std::string shown = form_.ErrMsgMemo()->toPlainText().toStdString();
        EXPECT_TRUE(shown.starts_with("Reading from the text, line ")) << shown;
        EXPECT_EQ(shown.find("std::istream"), std::string::npos) << shown;
    }
}

// The click selects the residue the reader refused; the caret label and Modify then name that
// residue, not the one after the selection.
TEST_F(Editor, AfterAClickOnTheErrorModifyReplacesTheRefusedResidue) {
    start();
    set_text("H-ACBZJD-OH");
    ASSERT_TRUE(form_.ErrMsgMemo()->isVisible());
    form_.CurrentSelectionInfoLabel()->setText(QStringLiteral("(waiting)"));
    QTest::mouseClick(form_.ErrMsgMemo()->viewport(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return label() != "(waiting)"; }, kWaitMs));
    EXPECT_EQ(form_.HvkMemo()->textCursor().selectedText(), "B");
    EXPECT_EQ(label(), "Residue A3");
    pick_when_shown("Ser(Ac)");
    QTest::mouseClick(form_.ModifyButton(), Qt::LeftButton);
    EXPECT_EQ(memo(), "H-AC[Ser(Ac)]ZJD-OH");
}

TEST_F(Editor, ModifyPutsThePickedModificationInAndRevertTakesItOut) {
    start();
    set_text("H-ASG-OH");
    caret_at(3);  // before S
    EXPECT_EQ(label(), "Residue A2");
    pick_when_shown("Ser(Ac)");
    QTest::mouseClick(form_.ModifyButton(), Qt::LeftButton);
    EXPECT_EQ(memo(), "H-A[Ser(Ac)]G-OH");
    wait_for_pictures();
    EXPECT_FALSE(form_.ErrMsgMemo()->isVisible())
        << form_.ErrMsgMemo()->toPlainText().toStdString();

    // Revert asks, then puts back the residue that the database stores for the name.
    const std::string stored = test::stored_residue("Ser(Ac)");
    ASSERT_FALSE(stored.empty());
    caret_at(5);  // inside the brackets
    ASSERT_TRUE(form_.RevertButton()->isEnabled());
    dialogs_.yes_answers = {false, true};
    QTest::mouseClick(form_.RevertButton(), Qt::LeftButton);
    EXPECT_EQ(memo(), "H-A[Ser(Ac)]G-OH");  // answered No
    QTest::mouseClick(form_.RevertButton(), Qt::LeftButton);
    EXPECT_EQ(memo(), "H-A" + stored + "G-OH");
    ASSERT_EQ(dialogs_.messages.size(), 2u);
    EXPECT_EQ(dialogs_.messages.back().title, "Revert modification");
    EXPECT_EQ(dialogs_.messages.back().text, "Change \"[Ser(Ac)]\" to \"S\" ?");
    // Undo takes the revert back in one step.
    form_.HvkMemo()->undo();
    EXPECT_EQ(memo(), "H-A[Ser(Ac)]G-OH");
}

TEST_F(Editor, ModifyTakesTheDFormPrefixInAndTerminalsRevertToHAndOH) {
    start();
    set_text("H-A-dS-G-OH");
    caret_at(5);  // before S, after the d
    EXPECT_EQ(label(), "Residue A2");
    pick_when_shown("Ser(Ac)");
    QTest::mouseClick(form_.ModifyButton(), Qt::LeftButton);
    EXPECT_EQ(memo(), "H-A-{d}[Ser(Ac)]-G-OH");

    // The N-terminal kind lists N-terminal modifications.
    set_text("H-AG-OH");
    caret_at(0);
    pick_when_shown("Ac");
    QTest::mouseClick(form_.ModifyButton(), Qt::LeftButton);
    EXPECT_EQ(memo(), "[Ac]-AG-OH");
    EXPECT_EQ(form_.Picker()->TerminalKind(), 'N');

    dialogs_.yes_answers = {true, true};
    caret_at(1);
    QTest::mouseClick(form_.RevertButton(), Qt::LeftButton);
    EXPECT_EQ(memo(), "H-AG-OH");
    set_text("H-AG-[NH2]");
    caret_at(6);
    QTest::mouseClick(form_.RevertButton(), Qt::LeftButton);
    EXPECT_EQ(memo(), "H-AG-OH");
    // The last C-terminal group keeps the line break after it, and the properties after it.
    for (const auto& [before, after] :
         {std::pair{"H-AG-[NH2]\n", "H-AG-OH\n"}, {"H-AG-[NH2] name=x", "H-AG-OH name=x"}}) {
        set_text(before);
        caret_at(6);
        dialogs_.yes_answers = {true};
        QTest::mouseClick(form_.RevertButton(), Qt::LeftButton);
        EXPECT_EQ(memo(), after);
    }
    // A terminal group inside a chain has no residue to go back to; it is never a blank.
    set_text("H-A[NH2]G-OH");
    caret_at(4);
    dialogs_.messages.clear();
    QTest::mouseClick(form_.RevertButton(), Qt::LeftButton);
    EXPECT_EQ(memo(), "H-A[NH2]G-OH");
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages.front().text.toStdString(),
              "Cannot revert \"NH2\" modification to its unmodified state.");
}

TEST_F(Editor, RevertOfAnUnknownNameSaysSoAndChangesNothing) {
    start();
    set_text("H-A[NoSuchThing]G-OH");
    caret_at(5);
    QTest::mouseClick(form_.RevertButton(), Qt::LeftButton);
    EXPECT_EQ(memo(), "H-A[NoSuchThing]G-OH");
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages.front().text,
              "Cannot revert \"NoSuchThing\" modification to its unmodified state.");
    EXPECT_EQ(dialogs_.messages.front().icon, rendering::TUserDialogs::Icon::kError);
}

TEST_F(Editor, SavesToItsFileAndAsksForANameWhenItHasNone) {
    const std::string file = user_ / "peptide.hvk";
    client::test::write_file(file, "H-AG-OH\r\nname=x\r\n");
    start({QString::fromStdString(file)});
    EXPECT_EQ(memo(), "H-AG-OH\nname=x")
        << dialogs_.messages.back().text.toStdString() << form_.LastCaretItem().StartPos
        << form_.LastCaretItem().EndPos << form_.LastCaretItem().TerminalKind;
    EXPECT_FALSE(form_.Unsaved());  // loading is no change
    type("K");
    EXPECT_TRUE(form_.Unsaved());
    EXPECT_TRUE(form_.SaveActionExecute());
    EXPECT_FALSE(form_.Unsaved());
    EXPECT_EQ(file_text(file),
              "K"
              "H-AG-OH\r\nname=x\r\n");
    EXPECT_TRUE(dialogs_.dialog_titles.empty());

    // Save as writes the new file and leaves the old one.
    const std::string copy = user_ / "copy.hvk";
    type("G");
    dialogs_.file_answers = {QString::fromStdString(copy)};
    EXPECT_TRUE(form_.SaveAsActionExecute());
    EXPECT_EQ(file_text(copy), "KGH-AG-OH\r\nname=x\r\n");
    EXPECT_EQ(file_text(file), "KH-AG-OH\r\nname=x\r\n");
    EXPECT_EQ(form_.FileName().toStdString(), copy);
}

// A file of Windows-1252 text with CR LF line ends, edited and put back: saving writes the
// bytes the user did not touch as they were, a no-break space included. A character the file's
// encoding cannot hold is saved only when the user agrees to UTF-8.
TEST_F(Editor, SavingKeepsTheBytesTheUserDidNotEdit) {
    const std::string file = user_ / "latin1.hvk";
    const std::string bytes = "H-AG-OH\r\nname=M\xFCller\xA0x\r\n";
    client::test::write_file(file, bytes);
    start({QString::fromStdString(file)});
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_EQ(form_.HvkMemo()->document()->toRawText().toStdString(),
              "H-AG-OH\u2029name=M\u00FCller\u00A0x");
    type(" ");
    QTest::keyClick(form_.HvkMemo(), Qt::Key_Backspace);
    EXPECT_TRUE(form_.Unsaved());
    EXPECT_TRUE(form_.SaveActionExecute());
    EXPECT_EQ(file_text(file), bytes);

    form_.HvkMemo()->moveCursor(QTextCursor::End);
    QTest::sendKeyEvent(QTest::Click, form_.HvkMemo(), Qt::Key_unknown, QString::fromUtf8("\u03A9"),
                        Qt::NoModifier);
    dialogs_.yes_answers = {false};
    EXPECT_FALSE(form_.SaveActionExecute());
    ASSERT_FALSE(dialogs_.messages.empty());
    EXPECT_EQ(dialogs_.messages.back().title, "Save as UTF-8");
    EXPECT_EQ(dialogs_.messages.back().text.toStdString(),
              "The file is Windows-1252 text, which cannot hold \"\u03A9\". Save it as UTF-8 "
              "text instead?");
    EXPECT_TRUE(form_.Unsaved());
    EXPECT_EQ(file_text(file), bytes);
    dialogs_.yes_answers = {true};
    EXPECT_TRUE(form_.SaveActionExecute());
    EXPECT_EQ(file_text(file), "H-AG-OH\r\nname=M\xC3\xBCller\xC2\xA0x\xCE\xA9\r\n");
}

// What is not a regular text file of reasonable size is refused with the reason, without a
// wait or a growing memory: the window opens empty with no file name, so that Save asks for
// one rather than writing there.
TEST_F(Editor, RefusesWhatIsNoRegularTextFile) {
    const std::string fifo = user_ / "pipe.hvk";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = user_ / "link.hvk";
    std::filesystem::create_symlink("/dev/zero", link);
    const std::string big = user_ / "big.hvk";
    client::test::write_file(big, "H-AG-OH\n");
    std::filesystem::resize_file(big, kMaxFileBytes + 1);
    const std::string binary = user_ / "binary.hvk";
    client::test::write_file(binary, std::string("H-AG\0-OH\n", 9));
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {"/dev/zero", "Cannot open \"/dev/zero\": it is not a regular file."},
        {fifo, "Cannot open \"" + fifo + "\": it is not a regular file."},
        {link, "Cannot open \"" + link + "\": it is not a regular file."},
        {big, "The file \"" + big + "\" is larger than 10000000 bytes."},
        {binary, "The file \"" + binary + "\" is no text file: it holds a NUL byte."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ScriptedDialogs dialogs;
        TMainForm form(test::library(), dialogs);
        form.Start({QString::fromStdString(c.file)});
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages.front().text.toStdString(), c.message);
        EXPECT_EQ(dialogs.messages.front().icon, rendering::TUserDialogs::Icon::kError);
        EXPECT_EQ(form.HvkMemo()->toPlainText(), "");
        EXPECT_EQ(form.FileName(), "");
        form.HvkMemo()->setPlainText("H-AG-OH");
        EXPECT_FALSE(form.SaveActionExecute());
        EXPECT_EQ(dialogs.dialog_titles.size(), 1u) << "Save asks for a file name";
        form.SaveAction()->setEnabled(false);
    }
}

// A folder is no file to edit: the window opens empty and says why, and Save asks for a name.
TEST_F(Editor, AFolderOnTheCommandLineIsSaidToBeOne) {
    const std::string folder = user_ / "peptides";
    std::filesystem::create_directory(folder);
    start({QString::fromStdString(folder)});
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages.front().text.toStdString(),
              "\"" + folder +
                  "\" is a folder, not a file: the editor starts with an empty text, and Save "
                  "asks for the file to write it to.");
    EXPECT_EQ(dialogs_.messages.front().icon, rendering::TUserDialogs::Icon::kWarning);
    EXPECT_EQ(memo(), "");
    EXPECT_EQ(form_.FileName(), "");
}

// A modification database that SQLite finds damaged is named and called damaged, wherever the
// editor meets it: in the error panel of the text and in the boxes of Modify and Revert.
class DamagedDatabase : public Editor {
  protected:
    void expect_named_and_called_damaged(const std::string& bytes, const std::string& reason) {
        const std::string damaged = user_ / "damaged.database";
        client::test::write_file(damaged, bytes);
        test::library().CoreSetDbFilename(damaged);
        struct Restore {
            ~Restore() { test::library().CoreSetDbFilename(test::database_path()); }
        } restore;
        const std::string told = "The modification database \"" + damaged +
                                 "\" cannot be read: it is damaged, or it is no database of this "
                                 "program.\n\nSQLite's reason: " +
                                 reason;

        start();
        set_text("H-A[Lys(Ac)]G-OH");
        ASSERT_TRUE(form_.ErrMsgMemo()->isVisible());
        EXPECT_EQ(form_.ErrMsgMemo()->toPlainText().toStdString(), told);

        caret_at(5);
        QTest::mouseClick(form_.RevertButton(), Qt::LeftButton);
        caret_at(2);
        QTest::mouseClick(form_.ModifyButton(), Qt::LeftButton);
        ASSERT_EQ(dialogs_.messages.size(), 2u);
        for (const auto& message : dialogs_.messages) {
            EXPECT_EQ(message.text.toStdString(), told);
            EXPECT_EQ(message.icon, rendering::TUserDialogs::Icon::kError);
        }
        EXPECT_EQ(memo(), "H-A[Lys(Ac)]G-OH");
        EXPECT_EQ(file_text(damaged), bytes) << "the file stays as it was";
    }
};

TEST_F(DamagedDatabase, PagesOverwritten) {
    std::string bytes = file_text(test::database_path());
    const std::size_t page = 4096;  // the first page, with the table of tables, stays readable
    ASSERT_GT(bytes.size(), 2 * page);
    std::fill(bytes.begin() + page, bytes.end(), '\xA5');
    expect_named_and_called_damaged(bytes, "database disk image is malformed");
}

// SQLite would take an empty file for an empty database and miss only its tables.
TEST_F(DamagedDatabase, AnEmptyFile) {
    expect_named_and_called_damaged("", "database disk image is malformed (the file is empty)");
}

// Saving over a link writes the file it leads to, where the temporary file lay too, and keeps
// the link; a FIFO or a device named in Save as stays what it was, and the text stays unsaved.
TEST_F(Editor, SavesThroughALinkAndNeverOverAFifoOrADevice) {
    std::filesystem::create_directory(user_ / "data");
    client::test::write_file(user_ / "data/real.hvk", "H-AG-OH\r\n");
    std::filesystem::create_symlink("data/real.hvk", user_ / "peptide.hvk");
    start({QString::fromStdString(user_ / "peptide.hvk")});
    type("K");
    click_save();
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_FALSE(form_.Unsaved());
    EXPECT_EQ(file_text(user_ / "data/real.hvk"), "KH-AG-OH\r\n");
    EXPECT_TRUE(std::filesystem::is_symlink(user_ / "peptide.hvk"));
    EXPECT_EQ(folder_names(user_ / "data"), std::vector<std::string>{"real.hvk"});

    const std::string fifo = user_ / "pipe.hvk";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The numbers of /dev/full, in the test's own folder.
    const std::string device = user_ / "full.hvk";
    const bool device_made = mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    if (!device_made) {
        std::cout << "[ NOTE     ] no device node can be made here; only the FIFO is tried\n";
    }
    const struct {
        std::string file;
        std::string kind;
        bool made;
        mode_t type;
    } cases[] = {{fifo, "a FIFO (named pipe)", true, S_IFIFO},
                 {device, "a device", device_made, S_IFCHR}};
    for (const auto& c : cases) {
        if (!c.made) {
            continue;
        }
        SCOPED_TRACE(c.file);
        dialogs_.messages.clear();
        type("G");
        dialogs_.file_answers = {QString::fromStdString(c.file)};
        press_save_as();
        ASSERT_EQ(dialogs_.messages.size(), 1u);
        EXPECT_EQ(dialogs_.messages[0].text.toStdString(),
                  "Cannot write the file \"" + c.file + "\": it is " + c.kind +
                      ", not a regular file, and is left as it is." + kSaveElsewhere);
        EXPECT_EQ(dialogs_.messages[0].icon, rendering::TUserDialogs::Icon::kError);
        struct stat info {};
        ASSERT_EQ(lstat(c.file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & S_IFMT, c.type);
        EXPECT_TRUE(form_.Unsaved());
        EXPECT_EQ(form_.FileName().toStdString(), user_ / "peptide.hvk");
    }
    EXPECT_EQ(file_text(user_ / "data/real.hvk"), "KH-AG-OH\r\n");
    for (const std::string& name : folder_names(user_.path())) {
        EXPECT_EQ(name.find("vantrel-"), std::string::npos) << name;
    }
}

// On a full disk Save says why, the file keeps its old text whole and the text stays unsaved;
// with room again the same Save writes it.
TEST_F(Editor, AFullDiskFailsTheSaveAndKeepsTheOldFile) {
    quorvane::test::SmallFileSystem disk;
    const std::string why = disk.Mount(256);
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string file = disk.Path("peptide.hvk");
    const std::string old = "H-AG-OH\r\nname=x\r\n";
    client::test::write_file(file, old);
    start({QString::fromStdString(file)});
    disk.Fill("filler");
    type("K");
    click_save();
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text.toStdString(),
              "Cannot write the file \"" + file + "\": No space left on device");
    EXPECT_TRUE(form_.Unsaved());
    EXPECT_EQ(file_text(file), old);
    EXPECT_EQ(folder_names(disk.Folder()), (std::vector<std::string>{"filler", "peptide.hvk"}));

    std::filesystem::remove(disk.Path("filler"));
    click_save();
    EXPECT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_FALSE(form_.Unsaved());
    EXPECT_EQ(file_text(file), "KH-AG-OH\r\nname=x\r\n");
    EXPECT_EQ(folder_names(disk.Folder()), std::vector<std::string>{"peptide.hvk"});
}

// A file its user made read-only is kept from changes: Save says so, the file stays as it was
// and the text unsaved.
TEST_F(Editor, SaveLeavesAReadOnlyFileOfItsUserAndSaysWhy) {
    const std::string file = user_ / "peptide.hvk";
    const std::string old = "H-AG-OH\r\n";
    client::test::write_file(file, old);
    for (const std::string& path : {user_.path(), file}) {
        quorvane::test::give_to_ordinary_user(path);
    }
    std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    start({QString::fromStdString(file)});
    type("K");
    {
        const quorvane::test::OrdinaryUserScope ordinary_user;
        click_save();
    }
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text.toStdString(),
              "Cannot write the file \"" + file + "\": it is read-only, and is left as it is." +
                  kSaveElsewhere);
    EXPECT_TRUE(form_.Unsaved());
    EXPECT_EQ(file_text(file), old);
    EXPECT_EQ(folder_names(user_.path()), (std::vector<std::string>{"config", "peptide.hvk"}));
}

// Where the folder takes no new file from the user, or the file's owner could not be kept, Save
// says why and what to do instead; the file stays as it was and the text unsaved.
TEST_F(Editor, SaveSaysWhatToDoWhenTheFolderOrTheOwnerRefusesTheFile) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "another owner needs root";
    }
    std::filesystem::permissions(
        user_.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                          std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                          std::filesystem::perms::others_exec);
    // The user's own file in root's folder; root's file that anybody may write but not read (so
    // not keep a copy of while writing it in place) in the user's.
    const std::string locked = user_ / "locked";
    std::filesystem::create_directory(locked);
    const std::string own = locked + "/own.hvk";
    write_file(own, "H-AG-OH\r\n");
    quorvane::test::give_to_ordinary_user(own);
    const std::string shared = user_ / "shared";
    std::filesystem::create_directory(shared);
    quorvane::test::give_to_ordinary_user(shared);
    const std::string roots = shared + "/roots.hvk";
    write_file(roots, "H-AG-OH\r\n");
    chmod(roots.c_str(), 0622);
    const struct {
        std::string file;
        std::string why;
    } cases[] = {
        {own,
         "no temporary file can be made in its folder \"" + locked + "\" (Permission denied)."},
        {roots,
         "its owner and group cannot be kept by a new file, nor can it be opened to be written in "
         "place (Permission denied), and is left as it is."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        dialogs_.messages.clear();
        start({QString::fromStdString(c.file)});
        type("K");
        {
            const quorvane::test::OrdinaryUserScope ordinary_user;
            click_save();
        }
        ASSERT_EQ(dialogs_.messages.size(), 1u);
        EXPECT_EQ(dialogs_.messages[0].text.toStdString(),
                  "Cannot write the file \"" + c.file + "\": " + c.why + kSaveElsewhere);
        EXPECT_TRUE(form_.Unsaved());
        EXPECT_EQ(file_text(c.file), "H-AG-OH\r\n");
        form_.SaveAction()->setEnabled(false);
    }
    EXPECT_EQ(folder_names(locked), std::vector<std::string>{"own.hvk"});
    EXPECT_EQ(folder_names(shared), std::vector<std::string>{"roots.hvk"});
}

// Save keeps the file's access control list and extended attributes: a colleague named in the
// list keeps access, nobody gains any.
TEST_F(Editor, SaveKeepsTheFilesAccessControlList) {
    if (!quorvane::test::acl_tools_present()) {
        GTEST_SKIP() << "getfacl and setfacl (the acl package) are not installed";
    }
    const std::string file = user_ / "peptide.hvk";
    write_file(file, "H-AG-OH\r\n");
    chmod(file.c_str(), 0640);
    ASSERT_TRUE(
        quorvane::test::set_acl("u:" + std::to_string(quorvane::test::kColleague) + ":rw", file));
    const std::string list = quorvane::test::acl_text(file);
    start({QString::fromStdString(file)});
    type("K");
    click_save();
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_EQ(file_text(file), "KH-AG-OH\r\n");
    EXPECT_EQ(quorvane::test::acl_text(file), list);
}

// Started and closed by root with a user's settings (the user's configuration folder), the
// editor leaves the settings file the user's, with its permissions and access control list.
TEST_F(Editor, ClosingKeepsTheSettingsFilesOwnerAndAccessList) {
    if (geteuid() != 0 || !quorvane::test::acl_tools_present()) {
        GTEST_SKIP() << "needs root, getfacl and setfacl";
    }
    const std::string settings = user_ / "config/Quorvane/config/HvkEditor.ini";
    std::filesystem::create_directories(user_ / "config/Quorvane/config");
    write_file(settings, "[Window]\nActiveRenderingPanel=0\n");
    quorvane::test::give_to_ordinary_user(settings);
    chmod(settings.c_str(), 0640);
    ASSERT_TRUE(quorvane::test::set_acl("u:" + std::to_string(quorvane::test::kColleague) + ":r",
                                        settings));
    const std::string list = quorvane::test::acl_text(settings);
    start();
    form_.GraphicsPages()->setCurrentIndex(1);
    EXPECT_TRUE(form_.close());
    EXPECT_TRUE(dialogs_.messages.empty());
    struct stat info {};
    ASSERT_EQ(stat(settings.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, quorvane::test::kNobody);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(quorvane::test::acl_text(settings), list);
    EXPECT_EQ(QSettings(QString::fromStdString(settings), QSettings::IniFormat)
                  .value("Window/ActiveRenderingPanel")
                  .toInt(),
              1);
}

// A settings file its user may not read is said so as the editor starts, and left as it is:
// closing says nothing more and writes nothing over it.
TEST_F(Editor, AnUnreadableSettingsFileIsSaidAtTheStartAndLeftAsItIs) {
    const std::string settings = user_ / "config/Quorvane/config/HvkEditor.ini";
    std::filesystem::create_directories(user_ / "config/Quorvane/config");
    write_file(settings, "[Window]\nActiveRenderingPanel=1\n");
    chmod(settings.c_str(), 0200);
    {
        const quorvane::test::ObeyFilePermissions obey;
        start();
        EXPECT_TRUE(form_.close());
    }
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].title, "Error reading settings");
    EXPECT_EQ(dialogs_.messages[0].text.toStdString(),
              "The settings file \"" + settings +
                  "\" cannot be read: Permission denied. The program uses its default settings "
                  "and leaves the file as it is.");
    EXPECT_EQ(file_text(settings), "[Window]\nActiveRenderingPanel=1\n");
}

// The box that tells of a settings file that cannot be read waits for the user, and the opened
// file's pictures come meanwhile: once it is answered both tabs show the file's protein, before
// any edit.
TEST_F(Editor, AFileOpenedBehindTheSettingsBoxIsDrawnAtOnce) {
    const std::string settings = user_ / "config/Quorvane/config/HvkEditor.ini";
    std::filesystem::create_directories(user_ / "config/Quorvane/config");
    write_file(settings, "[Window]\nActiveRenderingPanel=1\n");
    chmod(settings.c_str(), 0200);
    rendering::TQtUserDialogs dialogs;
    TMainForm form(test::library(), dialogs);
    // The box is answered once the pictures were made while it was up.
    QStringList titles;
    QElapsedTimer shown;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        if (!shown.isValid()) {
            shown.start();
        }
        if (!form.UpdateRenderingsTimer()->isActive() || shown.elapsed() > kWaitMs) {
            titles << box->windowTitle();
            box->buttons().front()->click();
        }
    });
    answer.start(20);
    {
        const quorvane::test::ObeyFilePermissions obey;
        form.Start({"../../examples/oxytocin.hvk"});
    }
    answer.stop();
    ASSERT_EQ(titles.size(), 1);
    form.resize(700, 600);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, kWaitMs));
    EXPECT_FALSE(form.UpdateRenderingsTimer()->isActive());
    EXPECT_NE(form.SequencePanel()->RenderInfo().find(":SS1,6,"), std::string::npos);
    EXPECT_FALSE(form.MoleculePanel()->RenderInfo().empty());
    EXPECT_GT(drawn_pixels(form.SequencePanel()), 200);
}

// Settings that cannot be written as the editor closes are said so in the box every program
// gives them ("Error saving settings"), and the window closes anyway.
TEST_F(Editor, SettingsThatCannotBeWrittenAreSaidInTheSettingsBox) {
    const std::string folder = user_ / "config/Quorvane/config";
    std::filesystem::create_directories(folder);
    start();
    chmod(folder.c_str(), 0500);
    {
        const quorvane::test::ObeyFilePermissions obey;
        EXPECT_TRUE(form_.close());
    }
    chmod(folder.c_str(), 0700);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].title, "Error saving settings");
    EXPECT_TRUE(dialogs_.messages[0].text.contains("HvkEditor.ini"))
        << dialogs_.messages[0].text.toStdString();
}

// A name given on the command line that is no file yet is where Ctrl+S puts the new text.
TEST_F(Editor, ANewFileNamedOnTheCommandLineIsWhereSaveWrites) {
    start({QString::fromStdString(user_ / "new.hvk")});
    EXPECT_EQ(memo(), "");
    EXPECT_FALSE(form_.Unsaved());
    type("H-AG-OH");
    form_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form_, kWaitMs));
    QTest::keyClick(form_.HvkMemo(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(dialogs_.dialog_titles.empty());
    EXPECT_FALSE(form_.Unsaved());
    EXPECT_EQ(file_text(user_ / "new.hvk"), "H-AG-OH\n");
    EXPECT_EQ(form_.FileName().toStdString(), user_ / "new.hvk");
}

// A name typed without extension gets ".hvk"; the dialog asked about the name as typed, so an
// existing file of the completed name is replaced only when the user agrees.
TEST_F(Editor, SaveAsAddsTheExtensionAndAsksBeforeReplacingThatFile) {
    start();
    type("H-AG-OH");
    dialogs_.file_answers = {QString::fromStdString(user_ / "acpep")};
    EXPECT_TRUE(form_.SaveAsActionExecute());
    EXPECT_EQ(file_text(user_ / "acpep.hvk"), "H-AG-OH\n");
    EXPECT_FALSE(std::filesystem::exists(user_ / "acpep"));
    EXPECT_TRUE(dialogs_.messages.empty());

    type("K");
    dialogs_.file_answers = {QString::fromStdString(user_ / "acpep")};
    dialogs_.yes_answers = {false};
    EXPECT_FALSE(form_.SaveAsActionExecute());
    EXPECT_EQ(file_text(user_ / "acpep.hvk"), "H-AG-OH\n");
    EXPECT_TRUE(form_.Unsaved());
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text.toStdString(),
              "\"" + user_ / "acpep.hvk" + "\" already exists. Replace it?");
    dialogs_.file_answers = {QString::fromStdString(user_ / "acpep")};
    dialogs_.yes_answers = {true};
    EXPECT_TRUE(form_.SaveAsActionExecute());
    EXPECT_EQ(file_text(user_ / "acpep.hvk"), "H-AG-OHK\n");
    // A name with an extension of its own is taken as it is.
    dialogs_.file_answers = {QString::fromStdString(user_ / "acpep.txt")};
    EXPECT_TRUE(form_.SaveAsActionExecute());
    EXPECT_EQ(file_text(user_ / "acpep.txt"), "H-AG-OHK\n");
    EXPECT_EQ(dialogs_.messages.size(), 2u);
}

TEST_F(Editor, NothingTypedIsLostSilently) {
    start();
    EXPECT_TRUE(form_.FileName().isEmpty());
    type("H-AG-OH");
    // Without a file name Save asks for one; cancelled, the text stays unsaved.
    EXPECT_FALSE(form_.SaveActionExecute());
    EXPECT_EQ(dialogs_.dialog_titles.size(), 1u);
    EXPECT_TRUE(form_.Unsaved());

    // A file that cannot be written: the error is shown and the mark stays.
    dialogs_.file_answers = {QString::fromStdString(user_ / "no-such-folder/peptide.hvk")};
    EXPECT_FALSE(form_.SaveActionExecute());
    EXPECT_TRUE(form_.Unsaved());
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages.front().icon, rendering::TUserDialogs::Icon::kError);

    // Closing asks; No keeps the window open with its text.
    dialogs_.yes_answers = {false};
    EXPECT_FALSE(form_.close());
    EXPECT_TRUE(form_.isVisible());
    EXPECT_EQ(dialogs_.messages.back().title, "You have unsaved changes");
    EXPECT_EQ(dialogs_.messages.back().text, "Discard unsaved changes and close editor ?");
    EXPECT_EQ(memo(), "H-AG-OH");

    // Saved, it closes without asking and keeps its window in the settings.
    dialogs_.file_answers = {QString::fromStdString(user_ / "peptide.hvk")};
    EXPECT_TRUE(form_.SaveActionExecute());
    const std::size_t asked = dialogs_.messages.size();
    form_.GraphicsPages()->setCurrentIndex(1);
    EXPECT_TRUE(form_.close());
    EXPECT_EQ(dialogs_.messages.size(), asked);
    QSettings settings(QString::fromStdString(user_ / "config/Quorvane/config/HvkEditor.ini"),
                       QSettings::IniFormat);
    EXPECT_EQ(settings.value("Window/ActiveRenderingPanel").toInt(), 1);
    EXPECT_EQ(settings.value("Window/MoleculeZoom").toInt(), 100);
    EXPECT_EQ(settings.value("Window/SequenceZoom").toInt(), 100);
}

TEST_F(Editor, SettingsComeBackAndTheDebugConsoleFollowsTheCaret) {
    std::filesystem::create_directories(user_ / "config/Quorvane/config");
    client::test::write_file(user_ / "config/Quorvane/config/HvkEditor.ini",
                             "[Window]\nLeft=100000\nTop=30\nSequenceZoom=112\nMoleculeZoom=150\n"
                             "MolOneLetterResidueCodes=true\nActiveRenderingPanel=1\n");
    start({"/SHOW_DEBUG_CONSOLE"});
    EXPECT_EQ(form_.SequencePanel()->SequenceFontSize(), 9);
    EXPECT_DOUBLE_EQ(form_.MoleculePanel()->MoleculeZoom(), 1.5);
    EXPECT_EQ(form_.GraphicsPages()->currentIndex(), 1);
    EXPECT_LT(form_.x(), 100000);

    ASSERT_NE(form_.DebugForm(), nullptr);
    EXPECT_FALSE(form_.DebugForm()->close());  // the user cannot close it
    set_text("H-ACDEF-OH");
    caret_at(4);
    EXPECT_EQ(form_.DebugForm()->DebugLabel1()->text(), "1st: \"ACDEF\" - 5 [3-7]");
    EXPECT_EQ(form_.DebugForm()->DebugLabel2()->text(), "2nd: \"D\" - 5 [5-5]");

    // No user's guide beside the program.
    EXPECT_EQ(client::test::client_error_of([this] { form_.UsersGuideMenuItemClick(); }),
              "Unable to locate the User's Guide \"HvkEditor_1.0_UsersGuide.pdf\".");
}

// A size kept on a larger screen (or at a smaller scale) is fitted into this one, and the
// picker opens with its OK and Cancel on the screen, however low the Modify button is.
TEST_F(Editor, TheWindowAndThePickerFitTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    std::filesystem::create_directories(user_ / "config/Quorvane/config");
    client::test::write_file(user_ / "config/Quorvane/config/HvkEditor.ini",
                             "[Window]\nLeft=300\nTop=200\nWidth=2132\nHeight=1332\n"
                             "TopPanel_Height=400\n");
    form_.Start({});
    form_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_, kWaitMs));
    EXPECT_TRUE(screen.contains(form_.frameGeometry()))
        << form_.frameGeometry().width() << " x " << form_.frameGeometry().height();
    EXPECT_LT(form_.TopPanel()->height(), form_.height() / 2) << "the pictures keep their share";

    set_text("H-ASG-OH");
    caret_at(3);
    bool seen = false;
    QTimer::singleShot(50, [&] {
        TSelectModificationForm* picker = form_.Picker();
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([picker] { return picker->isVisible(); }, kWaitMs));
        seen = true;
        EXPECT_TRUE(screen.contains(picker->frameGeometry()))
            << picker->frameGeometry().top() << " + " << picker->frameGeometry().height();
        // It can be made small enough for a screen of 800 x 500 (1600 x 1000 at scale 2).
        EXPECT_LE(picker->minimumSizeHint().height(), 440);
        for (const char* name : {"OkButton", "CancelButton"}) {
            const QPushButton* button = picker->findChild<QPushButton*>(name);
            ASSERT_NE(button, nullptr) << name;
            EXPECT_TRUE(screen.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())))
                << name;
        }
        picker->reject();
    });
    QTest::mouseClick(form_.ModifyButton(), Qt::LeftButton);
    EXPECT_TRUE(seen);
}

// A new user's editor opens large enough to read its rows (two thirds of the screen, at least
// 900 x 650 where the screen has room); a size the user kept comes back as it was.
TEST_F(Editor, OpensAtAReadableSizeUnlessTheSettingsKeepOne) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* settings;
        QSize kept;  // empty: none kept
    };
    for (const Case& c : {Case{"", {}}, Case{"[Window]\nWidth=640\nHeight=480\n", {640, 480}}}) {
        SCOPED_TRACE(c.settings);
        std::filesystem::create_directories(user_ / "config/Quorvane/config");
        client::test::write_file(user_ / "config/Quorvane/config/HvkEditor.ini", c.settings);
        TMainForm form(test::library(), dialogs_);
        form.Start({});
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, kWaitMs));
        if (c.kept.isEmpty()) {
            // Frame and all on the screen.
            const QSize frame = form.frameGeometry().size() - form.size();
            EXPECT_EQ(form.size(),
                      client::FirstWindowGeometry(screen).size().boundedTo(screen.size() - frame));
            EXPECT_GE(form.frameGeometry().width(), std::min(900, screen.width()));
            EXPECT_GE(form.frameGeometry().height(), std::min(650, screen.height()));
            EXPECT_TRUE(screen.contains(form.frameGeometry()));
        } else {
            EXPECT_EQ(form.size(), c.kept);
        }
        form.SaveAction()->setEnabled(false);
    }
}

}  // namespace
}  // namespace quorvane::editor

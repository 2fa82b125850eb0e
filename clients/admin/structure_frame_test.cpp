/*
 * Drives the frame through its buttons, as a user would, against a real SQLite data module.
 * Scripted dialogs play the user's side: queued file answers and yes answers answer the dialogs,
 * while the messages shown and the dialog titles are recorded for checking. Pictures are grabbed
 * from the drawing panel and judged by counting dark pixels. Alanine's residue structure serves as
 * a molfile known to draw. The file tests use the POSIX calls mkfifo and symlinks, plus a small
 * file system, to reach edge cases of loading and saving.
 */
#include "clients/admin/structure_frame.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "clients/admin/admin_test_support.h"
#include "clients/admin/options_form.h"
#include "clients/admin/sqlite_data_module_v5.h"
#include "clients/admin/structure_editor_link.h"
#include "clients/rendering/paint_panel.h"
#include "clients/shared/client_error.h"
#include "testlib/folder_names.h"
#include "testlib/small_file_system.h"

namespace quorvane::admin {
namespace {

using quorvane::test::folder_names;
using test::file_text;
using test::write_file;

// Pixels darker than light grey: the lines of a drawing.
int dark_pixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // qGray below 128 counts a pixel as dark; a panel painted only in the Base colour
            // gives 0.
            count += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    return count;
}

// Members are built in declaration order, so dialogs_ exists before options_ is made from it. Each
// test's frame is a local of the test body, so it is destroyed before the dialogs, data and
// options it refers to.
class StructureFrame : public ::testing::Test {
  protected:
    StructureFrame() {
        test::ensure_widget_application();
        test::core_home();
        options_ = std::make_unique<TOptionsForm>(dialogs_, "/nonexistent");
        // Alanine's residue structure is the known drawable molfile that most tests start from.
        alanine_ = data_.GetResidueStructure('A');
    }

    std::unique_ptr<TStructureEditorFrame> shown(StructureFrameStyle style = {}) {
        auto frame = std::make_unique<TStructureEditorFrame>(dialogs_, *options_, data_, style);
        frame->show();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions that
        // return void.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get(), test::kPatienceMs));
        return frame;
    }
    static void click(TStructureEditorFrame& frame, const char* button) {
        QTest::mouseClick(frame.findChild<QPushButton*>(button), Qt::LeftButton);
    }
    static QImage picture(TStructureEditorFrame& frame) {
        // grab() paints the panel off-screen, through PaintStructure, into a pixmap.
        return frame.DrawingPanel()->grab().toImage();
    }

    test::TestUser user_;
    rendering::test::ScriptedDialogs dialogs_;
    TSqLiteDataModuleV5 data_;
    std::unique_ptr<TOptionsForm> options_;
    std::string alanine_;
};

TEST_F(StructureFrame, StartsEmptyAndDrawsWhatItIsGiven) {
    auto frame = shown();
    EXPECT_EQ(frame->Molfile(), kEmptyMolfile);
    EXPECT_EQ(frame->RenderInfo(), "");
    // Zero dark pixels, because an empty render info paints only the background.
    EXPECT_EQ(dark_pixels(picture(*frame)), 0);
    for (const char* button :
         {"CopyButton", "PasteButton", "EditButton", "LoadButton", "SaveButton"}) {
        EXPECT_NE(frame->findChild<QPushButton*>(button), nullptr) << button;
    }

    frame->SetMolfile(alanine_);
    EXPECT_EQ(frame->Molfile(), alanine_);
    EXPECT_EQ(frame->RenderInfo(), data_.GetRenderInfo(alanine_));
    // The threshold of more than 100 dark pixels tells drawn bonds from stray dark pixels.
    EXPECT_GT(dark_pixels(picture(*frame)), 100);

    frame->SetMolfile("");
    EXPECT_EQ(frame->Molfile(), kEmptyMolfile);
    EXPECT_EQ(frame->RenderInfo(), "");
    EXPECT_EQ(dark_pixels(picture(*frame)), 0);
}

TEST_F(StructureFrame, TellsOfAChangeOnlyWhenTheMolfileChanged) {
    auto frame = shown();
    QSignalSpy changed(frame.get(), &TStructureEditorFrame::MolfileChanged);
    // Both calls equal the molfile the frame starts with, so neither may emit.
    frame->SetMolfile("");
    frame->SetMolfile(kEmptyMolfile);
    EXPECT_EQ(changed.count(), 0);
    frame->SetMolfile(alanine_);
    // The second, equal call must not emit again, which leaves exactly one signal.
    frame->SetMolfile(alanine_);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<std::string>(), alanine_);
}

// The frame refuses a text the core library cannot draw; the modification editor keeps it
// with an empty picture.
TEST_F(StructureFrame, ATextThatCannotBeDrawnIsRefusedOrKeptByStyle) {
    auto frame = shown();
    frame->SetMolfile(alanine_);
    QSignalSpy changed(frame.get(), &TStructureEditorFrame::MolfileChanged);
    // The default style refuses the text and must leave the molfile, the render info and the
    // signal count unchanged.
    EXPECT_THROW(frame->SetMolfile("no molfile"), client::ClientError);
    EXPECT_EQ(frame->Molfile(), alanine_);
    EXPECT_EQ(frame->RenderInfo(), data_.GetRenderInfo(alanine_));
    EXPECT_EQ(changed.count(), 0);

    auto editor_frame = shown(StructureFrameStyle::ModificationEditor());
    editor_frame->SetMolfile(alanine_);
    // The modification editor's style takes the same text without throwing.
    editor_frame->SetMolfile("no molfile");
    EXPECT_EQ(editor_frame->Molfile(), "no molfile");
    EXPECT_EQ(editor_frame->RenderInfo(), "");
    EXPECT_EQ(dark_pixels(picture(*editor_frame)), 0);
}

TEST_F(StructureFrame, CopiesAndPastesThroughTheClipboard) {
    auto frame = shown();
    frame->SetMolfile(alanine_);
    click(*frame, "CopyButton");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), alanine_);

    // The clipboard text is made with the data module's TransformStructure, so it differs from
    // alanine_ as text.
    const std::string marked = data_.TransformStructure(alanine_, "Lu Lr Tm", "FOR");
    QApplication::clipboard()->setText(QString::fromStdString(marked));
    QSignalSpy supplied(frame.get(), &TStructureEditorFrame::StructureSupplied);
    click(*frame, "PasteButton");
    // The frame on its own takes the text as it is ...
    EXPECT_EQ(frame->Molfile(), marked);
    EXPECT_EQ(supplied.count(), 1);
    // ... the modification editor converts it back from the editor's form.
    auto editor_frame = shown(StructureFrameStyle::ModificationEditor());
    click(*editor_frame, "PasteButton");
    // Structure keys are compared, not texts, because conversion may change the text without
    // changing the molecule.
    EXPECT_EQ(data_.GetStructureKeys(editor_frame->Molfile()).key,
              data_.GetStructureKeys(alanine_).key);

    QApplication::clipboard()->setText("no molfile");
    click(*frame, "PasteButton");
    // A refused paste leaves the last molfile and yields one error box.
    EXPECT_EQ(frame->Molfile(), marked);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].icon, rendering::TUserDialogs::Icon::kError);
}

TEST_F(StructureFrame, SavesAndLoadsMolfiles) {
    auto frame = shown();
    frame->SetMolfile(alanine_);
    // Each file dialog consumes the next queued answer.
    dialogs_.file_answers = {QString::fromStdString(user_ / "alanine.mol")};
    click(*frame, "SaveButton");
    EXPECT_EQ(file_text(user_ / "alanine.mol"), alanine_);

    frame->SetMolfile("");
    QSignalSpy loaded(frame.get(), &TStructureEditorFrame::FileLoaded);
    dialogs_.file_answers = {QString::fromStdString(user_ / "alanine.mol")};
    click(*frame, "LoadButton");
    // Compared through TextLines, because loading rebuilds the text from its lines.
    EXPECT_EQ(TextLines(frame->Molfile()), TextLines(alanine_));
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_EQ(loaded[0][0].toString(), "alanine");
    // Both dialogs' titles are recorded in the order they were opened.
    EXPECT_EQ(dialogs_.dialog_titles, (std::vector<QString>{"Save molfile...", "Open molfile..."}));

    // A name typed without extension gets ".mol"; an existing file of that name is replaced
    // only when the user agrees, since the dialog asked about the name as typed.
    write_file(user_ / "kept.mol", "kept");
    dialogs_.file_answers = {QString::fromStdString(user_ / "kept")};
    // Declining the overwrite question leaves "kept" in place. Each of the two saves asks once,
    // which gives the two messages checked below.
    dialogs_.yes_answers = {false};
    click(*frame, "SaveButton");
    EXPECT_EQ(file_text(user_ / "kept.mol"), "kept");
    dialogs_.file_answers = {QString::fromStdString(user_ / "kept")};
    dialogs_.yes_answers = {true};
    click(*frame, "SaveButton");
    EXPECT_EQ(TextLines(file_text(user_ / "kept.mol")), TextLines(alanine_));
    ASSERT_EQ(dialogs_.messages.size(), 2u);
    EXPECT_TRUE(dialogs_.messages[0].text.contains("kept.mol\" already exists"));
    dialogs_.messages.clear();

    // A cancelled dialog changes nothing; a file that is gone is reported, and so is one that
    // is no regular file, at once.
    click(*frame, "LoadButton");
    // The path does not exist, so the read fails and the error names the file.
    dialogs_.file_answers = {QString::fromStdString(user_ / "gone.mol")};
    click(*frame, "LoadButton");
    EXPECT_EQ(TextLines(frame->Molfile()), TextLines(alanine_));
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_TRUE(dialogs_.messages[0].text.contains("gone.mol"));
    const std::string fifo = user_ / "pipe.mol";
    // Mode 0600 is owner read and write. Loading from the FIFO must be refused at once, with the
    // exact message shown.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    dialogs_.file_answers = {QString::fromStdString(fifo)};
    click(*frame, "LoadButton");
    EXPECT_EQ(TextLines(frame->Molfile()), TextLines(alanine_));
    ASSERT_EQ(dialogs_.messages.size(), 2u);
    EXPECT_EQ(dialogs_.messages[1].text.toStdString(),
              "Cannot open \"" + fifo + "\": it is not a regular file.");

    // A molfile of a Windows program reads as the SD reader reads one.
    std::string latin1 = alanine_;
    // Replaces alanine's first line with one ending in the single byte 0xE4, which is not valid
    // UTF-8, so the Windows-1252 reading is used.
    latin1.replace(0, latin1.find('\n'), "Alanin \xE4");
    write_file(user_ / "latin1.mol", latin1);
    dialogs_.file_answers = {QString::fromStdString(user_ / "latin1.mol")};
    click(*frame, "LoadButton");
    // Only the first line is checked, up to the first newline.
    EXPECT_EQ(frame->Molfile().substr(0, frame->Molfile().find('\n')), "Alanin \u00E4");
}

// Save writes the molfile where a link leads and keeps the link, refuses a FIFO (which the
// program would otherwise wait on for ever) and on a full disk keeps the old file whole.
TEST_F(StructureFrame, SavingAMolfileReplacesOnlyARegularFileAndOnlyWhole) {
    auto frame = shown();
    frame->SetMolfile(alanine_);
    std::filesystem::create_directory(user_ / "data");
    write_file(user_ / "data/real.mol", "old");
    // The link's target is relative, so it resolves against the folder the link is in.
    std::filesystem::create_symlink("data/real.mol", user_ / "link.mol");
    dialogs_.file_answers = {QString::fromStdString(user_ / "link.mol")};
    click(*frame, "SaveButton");
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_EQ(file_text(user_ / "data/real.mol"), alanine_);
    EXPECT_TRUE(std::filesystem::is_symlink(user_ / "link.mol"));
    // Only real.mol remains in the folder: the save leaves no other file behind, and the link
    // itself stays a link.
    EXPECT_EQ(folder_names(user_ / "data"), std::vector<std::string>{"real.mol"});

    const std::string fifo = user_ / "pipe.mol";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    dialogs_.file_answers = {QString::fromStdString(fifo)};
    click(*frame, "SaveButton");
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text.toStdString(),
              "Cannot write the file \"" + fifo +
                  "\": it is a FIFO (named pipe), not a regular file, and is left as it is.");
    // The refused save leaves the FIFO in place as a FIFO.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

    quorvane::test::SmallFileSystem disk;
    // Mount returns a non-empty reason when the small file system cannot be made; the rest of the
    // test is then skipped.
    const std::string why = disk.Mount(128);
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string kept = disk.Path("kept.mol");
    const std::string old(20000, 'k');
    write_file(kept, old);
    // Fills the remaining space, so that writing the new molfile fails with "No space left on
    // device".
    disk.Fill("filler");
    dialogs_.file_answers = {QString::fromStdString(kept)};
    click(*frame, "SaveButton");
    ASSERT_EQ(dialogs_.messages.size(), 2u);
    EXPECT_EQ(dialogs_.messages[1].text.toStdString(),
              "Cannot write the file \"" + kept + "\": No space left on device");
    // The old 20000 bytes survive whole, and the folder check shows nothing else was left on the
    // disk.
    EXPECT_TRUE(file_text(kept) == old);
    EXPECT_EQ(folder_names(disk.Folder()), (std::vector<std::string>{"filler", "kept.mol"}));
}

TEST_F(StructureFrame, ADoubleClickOnThePictureEdits) {
    auto frame = shown();
    // With no editor chosen, the default style opens the options dialog. The timer rejects that
    // dialog after 100 ms so its modal loop ends and the test goes on.
    QTimer::singleShot(100, [this] { options_->reject(); });
    QTest::mouseDClick(frame->DrawingPanel(), Qt::LeftButton);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    // One message, telling that no structure editor is selected.
    EXPECT_TRUE(dialogs_.messages[0].text.startsWith("No structure editor selected."));
}

// A file or a pasted text that is no molfile (a FASTA or UniProt text) is refused naming where
// it came from: the file's path, or the pasted text; the molfile reader knows neither. So also
// where attachment points are not mapped to the structure editor's special atoms, and the text
// goes to the reader only to be made a modification's structure.
TEST_F(StructureFrame, AFileOrPasteThatIsNoMolfileIsRefusedNamingIt) {
    const std::string fasta =
        ">sp|P01375|TNFA_HUMAN Tumor necrosis factor\nMSTESMIRDVELAEEALPKKTGGPQGSRRCLFLSLFSFLIV\n"
        "AGATTLFCLLHFGVIGPQREEFPRDLSLISPLAQAVRSSSRTPSDKPVAHVVANPQAEGQ\nLQWLNRRANALLANGVELRDN\n";
    const std::string uniprot =
        "ID   TNFA_HUMAN              Reviewed;         233 AA.\nAC   P01375; O43647;\n"
        "DT   21-JUL-1986, integrated into UniProtKB/Swiss-Prot.\n"
        "DE   RecName: Full=Tumor necrosis factor;\n";
    const std::string file = user_ / "tnf.fasta";
    write_file(file, fasta);
    // Three cases: the plain frame, and the modification editor with and without special-atom
    // mapping. The trace labels only the mapping, so the first two cases both read as mapped.
    for (const auto& [style, mapped] :
         {std::pair{StructureFrameStyle{}, true},
          std::pair{StructureFrameStyle::ModificationEditor(), true},
          std::pair{StructureFrameStyle::ModificationEditor(), false}}) {
        SCOPED_TRACE(mapped ? "special atoms mapped" : "special atoms not mapped");
        // Sets mapping through the options dialog's checkbox before each frame is made.
        options_->findChild<QCheckBox*>("DoMapCheckBox")->setChecked(mapped);
        auto frame = shown(style);
        dialogs_.messages.clear();
        dialogs_.file_answers = {QString::fromStdString(file)};
        click(*frame, "LoadButton");
        QApplication::clipboard()->setText(QString::fromStdString(uniprot));
        click(*frame, "PasteButton");
        ASSERT_EQ(dialogs_.messages.size(), 2u);
        // Both texts fail at the same point of the molfile reader; only the named source differs
        // between the two messages.
        const std::string counts_line =
            ", line 4: Invalid header line - must be 39 characters long.";
        EXPECT_EQ(dialogs_.messages[0].text.toStdString(),
                  "Reading from '" + file + "'" + counts_line);
        EXPECT_EQ(dialogs_.messages[1].text.toStdString(),
                  "Reading from the pasted text" + counts_line);
        // Neither refusal changes the frame, so it still holds the empty molfile.
        EXPECT_EQ(frame->Molfile(), kEmptyMolfile);
    }
}

}  // namespace
}  // namespace quorvane::admin

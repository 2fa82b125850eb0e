// The cell renderer's invalidation lists and picture file, with pictures drawn from render
// info (no core library needed) and the redraw timer on a fake clock.
#include "clients/rendering/cell_renderer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <memory>
#include <string>
#include <vector>

#include "clients/rendering/render_test_support.h"
#include "clients/shared/client_test_support.h"

namespace quorvane::rendering {
namespace {

using namespace std::chrono_literals;

// Render info that the picture unit can draw, used as cell text wherever a test needs a picture
// that draws without error.
constexpr const char* kSequenceInfo = ":QVN_SEQ_RNDR_INFO_V1:BB10,5,5,2,10:CH1,01,CYIQNCPLGK:ED";

// Needs a GUI application for drawing. The renderer's clock returns now_, which each test advances
// by hand to make the timer's wait run out. pictures_ is declared before renderer_, so it exists
// when renderer_ takes a reference to it.
class CellRendererTest : public ::testing::Test {
  protected:
    CellRendererTest() { test::ensure_gui_application(); }

    std::chrono::steady_clock::time_point now_{};
    CellRendering pictures_;
    CellRenderer renderer_{pictures_, [this] { return now_; }};
};

TEST_F(CellRendererTest, EachDocumentKeepsItsOwnSortedListOfPictureNames) {
    // Each call returns the molecule unchanged. "beta" and "BETA" are one entry, which keeps the
    // first spelling, and the list is sorted case-insensitively, so "Alpha" precedes "beta".
    EXPECT_EQ(renderer_.VANTREL_IMAGE("doc1", "beta|SEQ0", "A"), "A");
    renderer_.VANTREL_IMAGE("doc1", "Alpha", "B");
    renderer_.VANTREL_IMAGE("doc1", "BETA|MOL0", "C");  // the same picture, case aside
    renderer_.VANTREL_IMAGE("doc1", "gamma", "D");
    renderer_.VANTREL_IMAGE("doc2", "alpha", "E");
    EXPECT_EQ(renderer_.GetInvalidatedGuids("doc1"), "Alpha\r\nbeta\r\ngamma\r\n");
    // Clearing doc2 must leave doc1 listed, and a document never invalidated (doc3) reads as
    // empty.
    renderer_.ClearInvalidatedGuids("doc2");
    EXPECT_EQ(renderer_.GetInvalidatedGuids("doc2"), "");
    EXPECT_EQ(renderer_.GetInvalidatedGuids("doc1"), "Alpha\r\nbeta\r\ngamma\r\n")
        << "clearing one document leaves the other's list";
    EXPECT_EQ(renderer_.GetInvalidatedGuids("doc3"), "");
}

TEST_F(CellRendererTest, ASecondRendererLeavesTheFirstsList) {
    renderer_.VANTREL_IMAGE("doc", "pic", "A");
    {
        // A second object over the same pictures keeps its own lists, so its invalidation and Stop
        // leave the first object's entry alone.
        CellRenderer second(pictures_);
        second.VANTREL_IMAGE("doc", "other", "B");
        second.Stop();
    }
    EXPECT_EQ(renderer_.GetInvalidatedGuids("doc"), "pic\r\n");
}

TEST_F(CellRendererTest, DrawingAPictureTakesItOffItsDocumentsList) {
    renderer_.VANTREL_IMAGE("doc", "pic1|SEQ0", kSequenceInfo);
    renderer_.VANTREL_IMAGE("doc", "pic2", kSequenceInfo);
    renderer_.VANTREL_IMAGE("other", "pic1", kSequenceInfo);
    // The reading stamps doc's list; without it the drawing below would leave pic1 listed.
    ASSERT_EQ(renderer_.GetInvalidatedGuids("doc"), "pic1\r\npic2\r\n");  // as a redraw does
    const CellGraphics first =
        renderer_.GetCellGraphicsMaxRes("doc", "pic1|SEQ0", kSequenceInfo, "SEQ0");
    EXPECT_EQ(renderer_.GetInvalidatedGuids("doc"), "pic2\r\n");
    EXPECT_EQ(renderer_.GetInvalidatedGuids("other"), "pic1\r\n");
    EXPECT_TRUE(first.size.width() > 300 && first.size.height() > 50) << first.size.width();
    EXPECT_TRUE(QFile::exists(first.file_name));
}

// A redraw reads the list, then each due cell's input, then asks for its picture. An input that
// changes in between lists the picture again; drawing the earlier input must leave it listed,
// for the next redraw to draw the current one.
TEST_F(CellRendererTest, AnInvalidationAfterTheListWasReadOutlivesTheDrawingBeforeIt) {
    // Serial 1 is listed and read (stamp 1); the second call, spelt in capitals, moves the entry
    // to serial 2 and keeps "short". The first drawing sees 2 > 1 and keeps it. The reading at 336
    // stamps 2, so the second drawing removes it.
    renderer_.VANTREL_IMAGE("doc", "short|SEQ0", "H-ACDEF-OH");
    ASSERT_EQ(renderer_.GetInvalidatedGuids("doc"), "short\r\n");
    renderer_.VANTREL_IMAGE("doc", "SHORT|SEQ0", "H-ACDEFGHIKL-OH");
    renderer_.GetCellGraphicsMaxRes("doc", "short|SEQ0", kSequenceInfo, "SEQ0");
    EXPECT_EQ(renderer_.GetInvalidatedGuids("doc"), "short\r\n") << "the newer input is lost";
    renderer_.GetCellGraphicsMaxRes("doc", "short|SEQ0", kSequenceInfo, "SEQ0");
    EXPECT_EQ(renderer_.GetInvalidatedGuids("doc"), "") << "the reading covered it";

    // Two cells of one name (on two sheets): the first one's drawing took the entry off before
    // the second one's input changed.
    renderer_.VANTREL_IMAGE("doc", "twice", "H-AC-OH");
    // The entry "twice" gets serial 3, and the reading stamps 3, so the first drawing erases it.
    // The next invalidation gives a new entry with serial 4, which the second drawing keeps
    // because 4 > 3.
    ASSERT_EQ(renderer_.GetInvalidatedGuids("doc"), "twice\r\n");
    renderer_.GetCellGraphicsMaxRes("doc", "twice", kSequenceInfo, "SEQ0");
    renderer_.VANTREL_IMAGE("doc", "twice", "H-ACD-OH");
    renderer_.GetCellGraphicsMaxRes("doc", "twice", kSequenceInfo, "SEQ0");
    EXPECT_EQ(renderer_.GetInvalidatedGuids("doc"), "twice\r\n");

    // Another document's reading covers none of this one's entries.
    renderer_.VANTREL_IMAGE("doc", "late", "H-AC-OH");
    // "late" has serial 5. Reading a document with no list stamps nothing, so doc's stamp stays 4
    // and the drawing keeps "late".
    renderer_.GetInvalidatedGuids("other");
    renderer_.GetCellGraphicsMaxRes("doc", "late", kSequenceInfo, "SEQ0");
    EXPECT_EQ(renderer_.GetInvalidatedGuids("doc"), "late\r\ntwice\r\n");
}

TEST_F(CellRendererTest, OneObjectOverwritesOneFileAndRemovesItAtTheEnd) {
    QString name;
    {
        CellRenderer renderer(pictures_);
        // Both drawings, the second one of text that fails with the given options, return the same
        // file name. The file exists while the object lives and is gone after its destructor.
        name = renderer.GetCellGraphicsMaxRes("d", "a", kSequenceInfo, "SEQ0").file_name;
        const CellGraphics error = renderer.GetCellGraphicsMaxRes("d", "b", "CYI", "XYZ");
        EXPECT_EQ(error.file_name, name);
        EXPECT_EQ(error.size, kErrorPictureSize);
        EXPECT_TRUE(name.endsWith(".svg"));
        EXPECT_TRUE(QFile::exists(name));
    }
    EXPECT_FALSE(QFile::exists(name));
}

TEST_F(CellRendererTest, AnImageRequestMakesTheInvalidateCallbackDue) {
    std::vector<std::string> calls;
    renderer_.timer().set_invalidate_callback([&] { calls.push_back("invalidate"); });
    renderer_.timer().set_redraw_callback([&] { calls.push_back("redraw"); });
    renderer_.VANTREL_IMAGE("doc", "pic", "A");
    // The invalidation set the pending flag. After the 100 ms wait, fire_due runs the invalidate
    // callback before the redraw callback.
    renderer_.timer().request_update();
    now_ += 100ms;
    EXPECT_TRUE(renderer_.timer().fire_due());
    EXPECT_EQ(calls, (std::vector<std::string>{"invalidate", "redraw"}));
}

// With logging on, a picture's life is told step by step: the wait, the callbacks, the drawing.
TEST_F(CellRendererTest, DebugLoggingTellsTheTimerAndTheDrawingStepByStep) {
    quorvane::client::test::TempFolder folder;
    const std::string log = folder / "cells.log";
    // The cell text is ASCII, so the fifty characters the renderer logs are the text's first fifty
    // bytes.
    const std::string cell_text = std::string(kSequenceInfo) + "ignored past fifty characters";
    renderer_.timer().set_invalidate_callback([] {});
    renderer_.timer().set_redraw_callback([] {});

    // With logging off, Start makes no log file, and the timer's activity writes nothing.
    renderer_.Start(false, false, log);
    renderer_.timer().request_redraw();
    renderer_.timer().stop();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(log))) << "nothing without logging";

    renderer_.Start(false, true, log);
    renderer_.VANTREL_IMAGE("doc", "pic|SEQ0", "A");
    renderer_.timer().request_redraw();
    renderer_.timer().request_redraw();  // within the wait: one request
    renderer_.timer().request_update();  // the wait starts again
    now_ += 100ms;
    renderer_.timer().fire_due();
    // The reading lets the first drawing take "pic" off. The second drawing finds no entry, so the
    // log shows no removal line for it.
    renderer_.GetInvalidatedGuids("doc");
    const CellGraphics drawn = renderer_.GetCellGraphicsMaxRes("doc", "pic", cell_text, "SEQ0");
    renderer_.GetCellGraphicsMaxRes("doc", "pic", cell_text, "SEQ0");  // no longer listed

    const std::string file = drawn.file_name.toStdString();
    const std::vector<std::string> drawing = {
        "Requesting metafile max res.",
        "  CellText(first 50 chars)=\"" + cell_text.substr(0, 50) + "\".",
        "Now producing metafile max-res in \"" + file + "\".",
        "Metafile max-res produced successfully."};
    // The expected lines follow the call order: the invalidation, two timer starts each followed
    // by a stop, the two callbacks with their returns, and then each drawing's own lines.
    std::vector<std::string> expected = {
        "VANTREL_IMAGE(): Invalidating GUID \"pic\", scope \"doc\".",
        "Posting callback request via timer.",
        "Callback timer started - ID = 2.",
        "Timer stopped.",
        "Posting callback request via timer.",
        "Callback timer started - ID = 3.",
        "Timer stopped.",
        "Calling Calc invalidate-Guids procedure.",
        "Returned from Calc invalidate-Guids procedure.",
        "Calling Calc redraw procedure.",
        "Returned from Calc redraw procedure.",
        "Drawing GUID \"pic\".",
        "GUID \"pic\" is redrawn - removed from invalidated list."};
    expected.insert(expected.end(), drawing.begin(), drawing.end());
    expected.push_back("Drawing GUID \"pic\".");
    expected.insert(expected.end(), drawing.begin(), drawing.end());
    EXPECT_EQ(quorvane::client::test::logged_messages(log), expected);
}

TEST_F(CellRendererTest, StopForgetsCallbacksListsAndTheWait) {
    int redraws = 0;
    renderer_.timer().set_redraw_callback([&] { ++redraws; });
    renderer_.VANTREL_IMAGE("doc", "pic", "A");
    renderer_.timer().request_redraw();
    // Stop follows a pending request. Afterwards the earlier wait no longer fires, a new request
    // finds no redraw callback to run, and the list is empty.
    renderer_.Stop();
    now_ += 1s;
    EXPECT_FALSE(renderer_.timer().fire_due());
    renderer_.timer().request_redraw();
    now_ += 1s;
    renderer_.timer().fire_due();
    EXPECT_EQ(redraws, 0);
    EXPECT_EQ(renderer_.GetInvalidatedGuids("doc"), "");
}

}  // namespace
}  // namespace quorvane::rendering

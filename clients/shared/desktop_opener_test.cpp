/*
 * Tests DesktopOpener through ShellOpen, with PATH set to a bin/ folder that holds the test's own
 * xdg-open script, or none at all. Each test opens a document, runs the Qt event loop until a
 * report arrives or time runs out, and then checks busy() and the report text. Reports reach the
 * opener only through QProcess signals, which the event loop must deliver.
 */
#include "clients/shared/desktop_opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "clients/shared/client_test_support.h"
#include "clients/shared/shell_utils.h"

namespace quorvane::client {
namespace {

using test::ScopedVariable;
using test::TempFolder;
using test::write_file;

constexpr int kWaitMs = test::kPatienceMs;

// Events must be processed while waiting, or the process signals never arrive. The final check is
// returned, so a timeout gives false.
bool wait_for(const std::function<bool()>& done, int wait_ms = kWaitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < wait_ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

// Documents opened through ShellOpen with an xdg-open of the test's own on the path: one that
// answers as xdg-open does on a system without a viewer, or one that notes what it opened.
class DesktopOpenerTest : public ::testing::Test {
  protected:
    DesktopOpenerTest() {
        test::ensure_application();
        write_file(folder_ / "guide.pdf", "%PDF-1.4\n");
    }

    void use_xdg_open(const std::string& script) {
        write_file(folder_ / "bin/xdg-open", script);
        // 0755 makes the script executable, so QProcess can start it.
        chmod((folder_ / "bin/xdg-open").c_str(), 0755);
    }

    TempFolder folder_;
    // This member only creates bin/, and it is declared so that this happens before PATH points
    // there and before the opener is built.
    const bool bin_ = std::filesystem::create_directory(folder_ / "bin");
    // PATH holds only bin/, so when no script is written there is no xdg-open to find.
    ScopedVariable path_{"PATH", folder_ / "bin"};
    std::vector<QString> reports_;
    // Declared last, the opener is built after reports_, which it fills, and destroyed before it.
    DesktopOpener opener_{[this](const QString& text) { reports_.push_back(text); }};
};

TEST_F(DesktopOpenerTest, SaysWhenNoProgramOpensTheDocument) {
    // As the real one says it: a line for each program it tried, then what failed.
    use_xdg_open(
        "#!/bin/sh\necho \"/usr/bin/xdg-open: 882: www-browser: not found\" >&2\n"
        "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
    const std::string guide = folder_ / "guide.pdf";
    // running_ goes up before the process starts, so busy() is already true here.
    ShellOpen(guide);  // returns at once; the answer comes when xdg-open has ended
    EXPECT_TRUE(opener_.busy());
    ASSERT_TRUE(wait_for([this] { return !reports_.empty(); }));
    EXPECT_FALSE(opener_.busy());
    ASSERT_EQ(reports_.size(), 1u);
    const QString text = reports_[0];
    EXPECT_TRUE(text.startsWith(QString::fromStdString("Unable to open " + guide + ":\n\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains("No program on this system opened it")) << text.toStdString();
    EXPECT_TRUE(
        text.contains(QString::fromStdString("no method available for opening '" + guide + "'")))
        << text.toStdString();
    // Only the last error line is reported, so the line about the program it tried must be left
    // out.
    EXPECT_FALSE(text.contains("www-browser")) << text.toStdString();
}

TEST_F(DesktopOpenerTest, SaysNothingWhenTheDocumentOpens) {
    use_xdg_open("#!/bin/sh\nprintf '%s\\n' \"$1\" >>\"${0%/*}/opened\"\n");
    ShellOpen(folder_ / "guide.pdf");
    ShellOpen("https://example.org/a?b=c");
    const std::string guide_line = folder_ / "guide.pdf\n";
    ASSERT_TRUE(wait_for([&] {
        const std::string opened = test::file_text(folder_ / "bin/opened");
        return opened.find(guide_line) != std::string::npos &&
               opened.find("https://example.org/a?b=c\n") != std::string::npos;
    })) << test::file_text(folder_ / "bin/opened");
    // Nothing ends this wait, so it runs the full 300 ms and lets any late report arrive.
    wait_for([] { return false; }, 300);  // time for a late report
    EXPECT_TRUE(reports_.empty()) << reports_.front().toStdString();
}

TEST_F(DesktopOpenerTest, SaysWhenThereIsNoXdgOpen) {
    // With no xdg-open on PATH the process fails to start, and the opener reports that and is no
    // longer busy.
    ShellOpen(folder_ / "guide.pdf");
    ASSERT_TRUE(wait_for([this] { return !reports_.empty(); }));
    EXPECT_FALSE(opener_.busy());
    EXPECT_TRUE(reports_[0].contains("xdg-open")) << reports_[0].toStdString();
    EXPECT_TRUE(reports_[0].contains("could not be started")) << reports_[0].toStdString();
}

}  // namespace
}  // namespace quorvane::client

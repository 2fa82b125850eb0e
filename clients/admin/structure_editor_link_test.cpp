#include "clients/admin/structure_editor_link.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "clients/admin/admin_test_support.h"
#include "clients/admin/options_form.h"
#include "clients/admin/sqlite_data_module_v5.h"
#include "clients/admin/structure_frame.h"

namespace quorvane::admin {
namespace {

using test::file_text;
using test::write_file;

const char* const kAtoms = "Lu Lr Tm";

bool contains_line(const std::string& text, const std::string& line) {
    for (const std::string& each : TextLines(text)) {
        if (each == line) {
            return true;
        }
    }
    return false;
}

// The structure frame on a real core library with the fake editor program as its structure
// editor; the temporary folder is one of the test's own, so that whatever the link leaves there
// shows.
class StructureEditorLink : public ::testing::Test {
  protected:
    StructureEditorLink() {
        test::ensure_widget_application();
        test::core_home();
        options_ = std::make_unique<TOptionsForm>(dialogs_, "/nonexistent");
        frame_ = std::make_unique<TStructureEditorFrame>(dialogs_, *options_, data_);
        frame_->SetItemName("Phospho");
        frame_->show();
        serine_ = data_.GetResidueStructure('S');
        lysine_ = data_.GetResidueStructure('K');
        frame_->SetMolfile(serine_);
        // An edit that never ends would hang the test in the dialog.
        watchdog_.setSingleShot(true);
        watchdog_.setInterval(test::kPatience);
        QObject::connect(&watchdog_, &QTimer::timeout, [this] {
            ADD_FAILURE() << "the link did not end";
            frame_->EditorLink().reject();
        });
    }

    // The editor's command: the fake editor with the steps; the transfer file goes last.
    void use_editor(const std::vector<std::string>& steps) {
        test::use_fake_editor(user_, *options_, steps);
    }

    // What the editor saves: the structure in the form the editor works on.
    std::string for_editor(const std::string& molfile) {
        return data_.TransformStructure(molfile, kAtoms, "FOR");
    }
    std::string saved_text(const std::string& name, const std::string& text) {
        write_file(user_ / name, text);
        return user_ / name;
    }
    std::string key_of(const std::string& molfile) { return data_.GetStructureKeys(molfile).key; }

    // Clicks "Edit..." as the user does and returns once the link has ended.
    void edit() {
        watchdog_.start();
        QTest::mouseClick(frame_->findChild<QPushButton*>("EditButton"), Qt::LeftButton);
        watchdog_.stop();
    }
    std::string log() const { return file_text(user_ / "editor.log"); }
    // Runs the action in the link's dialog once the editor has done its steps.
    void once_waiting(std::function<void()> action) {
        auto* poll = new QTimer(frame_.get());
        QObject::connect(poll, &QTimer::timeout, [this, poll, action] {
            if (contains_line(log(), "waiting")) {
                poll->stop();
                poll->deleteLater();
                action();
            }
        });
        poll->start(20);
    }
    // The folders the links left in the temporary folder.
    int link_folders() const {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(temp_.path())) {
            count += entry.path().filename().string().rfind("vantrel-structure-", 0) == 0;
        }
        return count;
    }
    // The editor asked to end has gone, and the link's folder with it.
    bool editor_gone() {
        return QTest::qWaitFor([this] { return link_folders() == 0; }, test::kPatienceMs);
    }

    test::TestUser user_;
    test::TempFolder temp_;
    test::ScopedVariable tmpdir_{"TMPDIR", temp_.path()};
    rendering::test::ScriptedDialogs dialogs_;
    TSqLiteDataModuleV5 data_;
    std::unique_ptr<TOptionsForm> options_;
    std::unique_ptr<TStructureEditorFrame> frame_;
    std::string serine_;
    std::string lysine_;
    QTimer watchdog_;
};

TEST_F(StructureEditorLink, ASaveReplacesTheStructureAndTheEditorIsAskedToEnd) {
    use_editor({"log=" + user_ / "editor.log", "keep=" + user_ / "handed.mol",
                "save=" + saved_text("lysine.mol", for_editor(lysine_))});
    QSignalSpy changed(frame_.get(), &TStructureEditorFrame::MolfileChanged);
    QSignalSpy supplied(frame_.get(), &TStructureEditorFrame::StructureSupplied);
    QString caption;
    QString status;
    QTimer::singleShot(50, [&] {
        caption = frame_->EditorLink().windowTitle();
        status = frame_->EditorLink().StatusLabel()->text();
    });
    edit();

    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_EQ(caption, "fake_structure_editor structure link");
    EXPECT_EQ(status, "Editing \"Phospho\" in fake_structure_editor...");
    // The editor got the structure with its attachment points as special atoms, in a file
    // and a folder that only the user can read.
    EXPECT_EQ(test::MolfileLinesWithoutStamp(file_text(user_ / "handed.mol")),
              test::MolfileLinesWithoutStamp(for_editor(serine_)));
    EXPECT_TRUE(contains_line(log(), "mode 600")) << log();
    EXPECT_TRUE(contains_line(log(), "folder mode 700")) << log();
    // What it saved came back converted.
    EXPECT_EQ(key_of(frame_->Molfile()), key_of(lysine_));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(supplied.count(), 1);
    EXPECT_TRUE(editor_gone());
    EXPECT_TRUE(contains_line(log(), "ended by signal")) << log();
}

// A save is taken once the file has settled: saves close together give the last text, a save
// long after the first comes after the link has ended the editor.
TEST_F(StructureEditorLink, OfTwoSavesTheLinkTakesTheOneThatSettled) {
    const std::string first = saved_text("lysine.mol", for_editor(lysine_));
    const std::string second =
        saved_text("tyrosine.mol", for_editor(data_.GetResidueStructure('Y')));
    struct Case {
        const char* pause_ms;
        std::string expected;
        int saves;
    } cases[] = {{"30", data_.GetResidueStructure('Y'), 2}, {"3000", lysine_, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pause_ms);
        std::filesystem::remove(user_ / "editor.log");
        frame_->SetMolfile(serine_);
        use_editor({"log=" + user_ / "editor.log", "save=" + first,
                    "sleep=" + std::string(c.pause_ms), "save=" + second});
        edit();
        EXPECT_EQ(key_of(frame_->Molfile()), key_of(c.expected));
        EXPECT_TRUE(editor_gone());
        const std::vector<std::string> lines = TextLines(log());
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "saved"), c.saves) << log();
        EXPECT_TRUE(contains_line(log(), "ended by signal")) << log();
    }
}

TEST_F(StructureEditorLink, AHalfWrittenSaveIsNeverRead) {
    use_editor({"slow=" + saved_text("lysine.mol", for_editor(lysine_))});
    edit();
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_EQ(key_of(frame_->Molfile()), key_of(lysine_));
    EXPECT_TRUE(editor_gone());
}

// Whether the editor ends by itself, saves the text unchanged or is cancelled, the structure
// stays, the editor is gone and nothing is left in the temporary folder.
TEST_F(StructureEditorLink, WithoutAnEditedTextTheStructureStays) {
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        bool cancel;
    } cases[] = {
        {"quits without saving", {"sleep=300", "exit"}, false},
        {"saves the text unchanged", {"touch"}, false},
        {"is cancelled", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(user_ / "editor.log");
        QSignalSpy changed(frame_.get(), &TStructureEditorFrame::MolfileChanged);
        QSignalSpy supplied(frame_.get(), &TStructureEditorFrame::StructureSupplied);
        std::vector<std::string> steps = {"log=" + user_ / "editor.log"};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        use_editor(steps);
        if (c.cancel) {
            once_waiting(
                [this] { QTest::mouseClick(frame_->EditorLink().CancelButton(), Qt::LeftButton); });
        }
        edit();
        EXPECT_EQ(frame_->Molfile(), serine_);
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(supplied.count(), 0);
        EXPECT_TRUE(dialogs_.messages.empty());
        EXPECT_TRUE(editor_gone());
        EXPECT_FALSE(frame_->EditorLink().EditorMonitorTimer()->isActive());
    }
}

TEST_F(StructureEditorLink, AnEditorThatIgnoresTheRequestToEndIsKilled) {
    use_editor({"log=" + user_ / "editor.log", "stubborn"});
    frame_->EditorLink().SetGraceTime(std::chrono::milliseconds(300));
    once_waiting([this] { frame_->EditorLink().reject(); });
    edit();
    EXPECT_TRUE(editor_gone());
    EXPECT_FALSE(contains_line(log(), "ended by signal")) << log();
    const std::string pid_line = TextLines(log()).at(0);
    ASSERT_EQ(pid_line.rfind("pid ", 0), 0u) << log();
    EXPECT_NE(kill(std::stoi(pid_line.substr(4)), 0), 0);
}

TEST_F(StructureEditorLink, AnEditorThatCannotStartIsReported) {
    options_->findChild<QLineEdit*>("EditorExeEdit")->setText("/nonexistent/editor -x");
    edit();
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    const QString text = dialogs_.messages[0].text;
    EXPECT_TRUE(text.startsWith("Error \"")) << text.toStdString();
    EXPECT_TRUE(text.contains("\".\n\nTried to execute \"/nonexistent/editor -x " +
                              QString::fromStdString(temp_.path()) + "/vantrel-structure-"))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith("/editor_transfer.mol\".")) << text.toStdString();
    EXPECT_EQ(dialogs_.messages[0].icon, rendering::TUserDialogs::Icon::kError);
    EXPECT_EQ(frame_->Molfile(), serine_);
    EXPECT_EQ(link_folders(), 0);
}

// A text that cannot be read offers to go back to the editor with it; the user may give up.
TEST_F(StructureEditorLink, AnUnreadableTextCanGoBackToTheEditor) {
    const std::string queue = user_ / "queue";
    std::filesystem::create_directories(queue);
    write_file(queue + "/1", "not a molfile\n");
    write_file(queue + "/2", for_editor(lysine_));
    use_editor({"keep=" + user_ / "handed.mol", "queue=" + queue});
    dialogs_.yes_answers = {true};
    edit();
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].title, "Error reading edited molecule");
    EXPECT_TRUE(dialogs_.messages[0].text.startsWith("The edited molecule could not be read:\n\n"));
    // The reader's stream is the molecule the editor saved.
    EXPECT_FALSE(dialogs_.messages[0].text.contains("std::istream"))
        << dialogs_.messages[0].text.toStdString();
    EXPECT_TRUE(dialogs_.messages[0].text.contains("Reading from the edited molecule, line "))
        << dialogs_.messages[0].text.toStdString();
    EXPECT_TRUE(dialogs_.messages[0].text.endsWith(
        "\n\nWould you like to go back to the editor and continue your work on the molecule ?"));
    EXPECT_EQ(dialogs_.messages[0].icon, rendering::TUserDialogs::Icon::kWarning);
    // The second start got the unreadable text back to work on.
    EXPECT_EQ(file_text(user_ / "handed.mol"), "not a molfile\n");
    EXPECT_EQ(key_of(frame_->Molfile()), key_of(lysine_));

    write_file(queue + "/3", "still not a molfile\n");
    dialogs_.yes_answers = {false};
    edit();
    EXPECT_EQ(dialogs_.messages.size(), 2u);
    EXPECT_EQ(key_of(frame_->Molfile()), key_of(lysine_));
    EXPECT_TRUE(editor_gone());
}

// Each link has a folder of its own, so a file of the same name in the temporary folder is
// neither used nor changed.
TEST_F(StructureEditorLink, AFileLeftInTheTemporaryFolderIsLeftAlone) {
    write_file(temp_ / "editor_transfer.mol", "left over");
    use_editor({"save=" + saved_text("lysine.mol", for_editor(lysine_))});
    edit();
    EXPECT_EQ(key_of(frame_->Molfile()), key_of(lysine_));
    EXPECT_EQ(file_text(temp_ / "editor_transfer.mol"), "left over");
    EXPECT_TRUE(editor_gone());
}

TEST_F(StructureEditorLink, WithoutAnEditorTheOptionsOpen) {
    const QString message =
        "No structure editor selected. The Options window will now open so you can select a "
        "structure editor.";
    struct Case {
        const char* name;
        StructureFrameStyle style;
        const char* page;
    } cases[] = {
        {"frame", StructureFrameStyle(), "StructureEditorOptionsPage"},
        {"modification editor", StructureFrameStyle::ModificationEditor(), "BackupOptionsPage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_.messages.clear();
        frame_ = std::make_unique<TStructureEditorFrame>(dialogs_, *options_, data_, c.style);
        frame_->SetMolfile(serine_);
        options_->SelectBackupPage();
        QString shown_page;
        QTimer::singleShot(100, [&] {
            shown_page =
                options_->findChild<QTabWidget*>("PageControl")->currentWidget()->objectName();
            options_->reject();
        });
        edit();
        ASSERT_EQ(dialogs_.messages.size(), 1u);
        EXPECT_EQ(dialogs_.messages[0].text, message);
        EXPECT_EQ(shown_page, c.page);
        EXPECT_EQ(frame_->Molfile(), serine_);
    }
}

}  // namespace
}  // namespace quorvane::admin

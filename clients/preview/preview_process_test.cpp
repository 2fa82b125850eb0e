// The preview program as other programs start it: real processes, one window at a time.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QThread>
#include <memory>

#include "clients/preview/preview_test_support.h"
#include "clients/shared/client_test_support.h"
#include "testlib/access_control_lists.h"
#include "testlib/ordinary_user.h"

namespace quorvane::preview {
namespace {

constexpr int kWaitMs = client::test::kPatienceMs;

class PreviewProcesses : public ::testing::Test {
  protected:
    void SetUp() override {
        QFile source("../shared/testdata/oxytocin.preview");
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        first_file_ = home_.Write("first.preview", source.readAll());
        second_file_ = home_.Write("second.preview", "Another\r\n\r\n0\r\n\r\n0\r\n");
    }
    void TearDown() override {
        for (auto& process : running_) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(kWaitMs);
            }
        }
    }

    std::unique_ptr<QProcess> process(const QStringList& arguments) {
        auto started = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", home_.Runtime());
        environment.insert("XDG_CONFIG_HOME", home_.Config());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        started->setProcessEnvironment(environment);
        started->setProgram(GLIMPSE_TOOL);
        started->setArguments(arguments);
        started->start();
        EXPECT_TRUE(started->waitForStarted(kWaitMs));
        return started;
    }

    // A window that waits for requests.
    QProcess& StartWindow(const QStringList& arguments) {
        running_.push_back(process(arguments));
        QProcess& window = *running_.back();
        WaitForOutput(window, "waiting for requests");
        return window;
    }

    // A later start: its exit code; what it said goes to second_said_.
    int RunSecond(const QStringList& arguments) {
        auto second = process(arguments);
        EXPECT_TRUE(second->waitForFinished(kWaitMs));
        second_said_ = QString::fromLocal8Bit(second->readAllStandardError());
        return second->exitStatus() == QProcess::NormalExit ? second->exitCode() : -1;
    }

    // Waits until the window's messages (read so far and from now on) hold the text.
    bool WaitForOutput(QProcess& window, const QString& text, int wait_ms = kWaitMs) {
        QByteArray& seen = output_[&window];
        QElapsedTimer timer;
        timer.start();
        while (!seen.contains(text.toUtf8()) && timer.elapsed() < wait_ms &&
               window.state() == QProcess::Running) {
            window.waitForReadyRead(100);
            seen += window.readAllStandardError();
        }
        seen += window.readAllStandardError();
        return seen.contains(text.toUtf8());
    }

    test::PreviewHome home_;
    QString first_file_;
    QString second_file_;
    std::vector<std::unique_ptr<QProcess>> running_;
    std::map<QProcess*, QByteArray> output_;
    QString second_said_;
};

TEST_F(PreviewProcesses, CloseInAnyCaseClosesTheRunningWindow) {
    for (const char* close : {"/CLOSE", "/close", "/Close"}) {
        SCOPED_TRACE(close);
        QProcess& window = StartWindow({first_file_});
        EXPECT_EQ(RunSecond({close}), 1);
        ASSERT_TRUE(window.waitForFinished(kWaitMs)) << "the window closed";
        EXPECT_EQ(window.exitCode(), 0);
        // Closing wrote the settings.
        QSettings settings(home_.Settings(), QSettings::IniFormat);
        EXPECT_EQ(settings.value("Window/SequenceZoom").toInt(), 100);
    }
}

// Run by root with a user's configuration folder, the program leaves the user's settings file
// the user's when it closes, with its permissions and its access control list.
TEST_F(PreviewProcesses, ClosingKeepsTheSettingsFilesOwnerAndAccessList) {
    if (geteuid() != 0 || !quorvane::test::acl_tools_present()) {
        GTEST_SKIP() << "needs root, getfacl and setfacl";
    }
    const std::string settings = home_.Settings().toStdString();
    QDir().mkpath(QFileInfo(home_.Settings()).path());
    home_.Write("config/Quorvane/config/GlimpseTool.ini", "[Window]\nSequenceZoom=150\n");
    quorvane::test::give_to_ordinary_user(settings);
    chmod(settings.c_str(), 0640);
    ASSERT_TRUE(quorvane::test::set_acl("u:" + std::to_string(quorvane::test::kColleague) + ":r",
                                        settings));
    const std::string list = quorvane::test::acl_text(settings);
    QProcess& window = StartWindow({first_file_});
    EXPECT_EQ(RunSecond({"/CLOSE"}), 1);
    ASSERT_TRUE(window.waitForFinished(kWaitMs)) << "the window closed";
    struct stat info {};
    ASSERT_EQ(stat(settings.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, quorvane::test::kNobody);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(quorvane::test::acl_text(settings), list);
    EXPECT_TRUE(QSettings(home_.Settings(), QSettings::IniFormat).contains("Window/Height"));
}

TEST_F(PreviewProcesses, LaterStartsMakeTheWindowReadItsOwnFileAgain) {
    QProcess& window = StartWindow({first_file_});
    const QString reloaded = QString("reloaded \"%1\"").arg(first_file_);
    EXPECT_EQ(RunSecond({second_file_}), 1);
    EXPECT_TRUE(WaitForOutput(window, reloaded)) << "another file name reloads the first file";
    output_[&window].clear();
    EXPECT_EQ(RunSecond({}), 1);
    EXPECT_TRUE(WaitForOutput(window, reloaded)) << "no argument reloads too";
    EXPECT_EQ(window.state(), QProcess::Running);
    EXPECT_EQ(RunSecond({"/close"}), 1);
    EXPECT_TRUE(window.waitForFinished(kWaitMs));
}

// Calc's Preview Cell writes the one file the window reads; a user who starts the program with
// another file learns why it is not shown.
TEST_F(PreviewProcesses, ALaterStartWithAnotherFileSaysWhatTheOpenWindowShows) {
    QProcess& window = StartWindow({first_file_});
    EXPECT_EQ(RunSecond({second_file_}), 1);
    EXPECT_TRUE(second_said_.contains("already open")) << second_said_.toStdString();
    EXPECT_TRUE(second_said_.contains("its own preview file")) << second_said_.toStdString();
    EXPECT_TRUE(second_said_.contains("\"" + second_file_ + "\" is not shown"))
        << second_said_.toStdString();
    EXPECT_EQ(RunSecond({}), 1);
    EXPECT_TRUE(second_said_.contains("already open")) << second_said_.toStdString();
    EXPECT_FALSE(second_said_.contains("is not shown")) << second_said_.toStdString();
    EXPECT_EQ(RunSecond({"/close"}), 1);
    EXPECT_EQ(second_said_, "");
    EXPECT_TRUE(window.waitForFinished(kWaitMs));
}

TEST_F(PreviewProcesses, CloseWithoutAWindowEndsAtOnce) {
    EXPECT_EQ(RunSecond({"/CLOSE"}), 0);
    // It held the lock only for that moment: the next start opens a window.
    QProcess& window = StartWindow({first_file_});
    EXPECT_EQ(window.state(), QProcess::Running);
    EXPECT_EQ(RunSecond({"/CLOSE"}), 1);
    EXPECT_TRUE(window.waitForFinished(kWaitMs));
}

TEST_F(PreviewProcesses, TheLockOfAKilledWindowIsTakenOver) {
    QProcess& killed = StartWindow({first_file_});
    ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(kWaitMs));
    EXPECT_TRUE(QFile::exists(home_.Runtime() + "/GlimpseTool.lock")) << "left behind";

    QProcess& window = StartWindow({first_file_});
    EXPECT_EQ(window.state(), QProcess::Running);
    EXPECT_EQ(RunSecond({second_file_}), 1);
    EXPECT_TRUE(WaitForOutput(window, "reloaded"));
    EXPECT_EQ(RunSecond({"/close"}), 1);
    EXPECT_TRUE(window.waitForFinished(kWaitMs));
    EXPECT_EQ(window.exitCode(), 0);
}

TEST_F(PreviewProcesses, WhatIsNoRequestChangesNothing) {
    QProcess& window = StartWindow({first_file_});
    for (const QByteArray& junk : {QByteArray("open /etc/passwd\n"), QByteArray(100000, 'x')}) {
        QLocalSocket socket;
        socket.connectToServer(home_.Runtime() + "/GlimpseTool.socket");
        ASSERT_TRUE(socket.waitForConnected(kWaitMs));
        socket.write(junk);
        socket.waitForBytesWritten(kWaitMs);
        socket.waitForDisconnected(1000);
    }
    EXPECT_FALSE(WaitForOutput(window, "reloaded", 1500));
    EXPECT_EQ(window.state(), QProcess::Running);
    EXPECT_EQ(RunSecond({"/close"}), 1);
    EXPECT_TRUE(window.waitForFinished(kWaitMs));
    EXPECT_EQ(window.exitCode(), 0);
}

// A sequence header that promises a million rows with no letters behind them: the window shows
// the error picture and still answers, instead of drawing a million row numbers.
TEST_F(PreviewProcesses, AHeaderPromisingMoreThanItsTextKeepsTheWindowAnswering) {
    const QString crafted = home_.Write(
        "crafted.preview",
        "Crafted\r\n:QVN_SEQ_RNDR_INFO_V1:BB10,5,1,1000000,1000000:ED\r\n0\r\n\r\n0\r\n");
    QProcess& window = StartWindow({crafted});
    // The window has painted once it answers a later start.
    EXPECT_EQ(RunSecond({crafted}), 1);
    EXPECT_TRUE(WaitForOutput(window, "reloaded")) << "the window still answers";
    EXPECT_EQ(RunSecond({"/close"}), 1);
    EXPECT_TRUE(window.waitForFinished(kWaitMs));
    EXPECT_EQ(window.exitCode(), 0);
}

// Started on a device or a FIFO, the window opens with the reason at once and answers later
// starts, rather than reading without end or waiting for a writer before any window.
TEST_F(PreviewProcesses, ADeviceOrAFifoOpensTheWindowWithTheReason) {
    const QString fifo = home_.dir.filePath("pipe.preview");
    ASSERT_EQ(mkfifo(fifo.toUtf8().constData(), 0600), 0);
    for (const QString& file : {QString("/dev/zero"), fifo}) {
        SCOPED_TRACE(file.toStdString());
        QProcess& window = StartWindow({file});
        EXPECT_EQ(RunSecond({"/close"}), 1);
        EXPECT_TRUE(window.waitForFinished(kWaitMs));
        EXPECT_EQ(window.exitCode(), 0);
    }
}

}  // namespace
}  // namespace quorvane::preview

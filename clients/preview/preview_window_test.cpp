#include "clients/preview/preview_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTextDocument>
#include <QTimer>

#include "clients/preview/preview_settings.h"
#include "clients/preview/preview_test_support.h"
#include "clients/rendering/screen_fitting_test_support.h"
#include "clients/shared/preview_file.h"
#include "testlib/obeyed_permissions.h"
#include "testlib/patience.h"

namespace quorvane::preview {
namespace {

class PreviewWindowTest : public ::testing::Test {
  protected:
    void SetUp() override { qputenv("XDG_CONFIG_HOME", home_.Config().toUtf8()); }
    void TearDown() override { qunsetenv("XDG_CONFIG_HOME"); }
    test::PreviewHome home_;
};

// Some pixels of the information line as drawn are red.
bool shown_in_red(InfoLine& line) {
    line.resize(300, line.height());
    const QImage image = line.grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.red() > 200 && colour.green() < 80 && colour.blue() < 80) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(PreviewWindowTest, AFileOfFourLinesIsReportedInRed) {
    const QString name = home_.Write("short.preview", "Info\r\nseq\r\n0\r\nmol\r\n");
    PreviewWindow window(name);
    const QString expected = "No rendering info in file " + name + " (expected 5 lines).";
    EXPECT_EQ(window.InfoLabel()->text(), expected);
    EXPECT_TRUE(shown_in_red(*window.InfoLabel()));
    EXPECT_FALSE(window.ProteinPanel()->PictureShown());
    EXPECT_FALSE(window.MoleculePanel()->PictureShown());

    PreviewWindow missing(home_.dir.filePath("missing.preview"));
    EXPECT_TRUE(missing.InfoLabel()->text().contains("missing.preview"));
    EXPECT_TRUE(shown_in_red(*missing.InfoLabel()));
}

// A message longer than the window is wide (a missing file deep in folders) is shown whole:
// wrapped, the line as high as its lines, nothing beyond its edges.
TEST_F(PreviewWindowTest, ALongMessageIsShownWhole) {
    const QString name = home_.dir.filePath(QString(120, 'f') + "/missing.preview");
    PreviewWindow window(name);
    window.resize(330, 330);
    window.show();
    QApplication::processEvents();
    InfoLine* line = window.InfoLabel();
    EXPECT_TRUE(line->text().contains(name)) << line->text().toStdString();
    EXPECT_LE(line->geometry().right(), window.width());
    const QTextDocument* shown = line->document();
    EXPECT_LE(shown->idealWidth(), line->viewport()->width());
    EXPECT_LE(shown->size().height(), line->viewport()->height() + 1);
    EXPECT_GT(shown->size().height(), 2.5 * line->fontMetrics().lineSpacing()) << "wrapped";
    EXPECT_LE(line->geometry().bottom(), window.height()) << "within the window";
}

// A window kept on a larger screen opens on this one with its information line, where a
// failure's reason appears, on the screen once the window manager has put its title bar on.
TEST_F(PreviewWindowTest, TheInformationLineStaysOnTheScreenAfterALargerOne) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    {
        QSettings settings(home_.Settings(), QSettings::IniFormat);
        settings.setValue("Window/Left", 100);
        settings.setValue("Window/Top", 80);
        settings.setValue("Window/Width", screen.width() * 3 / 2);
        settings.setValue("Window/Height", screen.height() * 3 / 2);
    }
    rendering::test::LateFramingWindowManager manager;
    PreviewWindow window(home_.dir.filePath("missing.preview"));
    window.show();
    manager.frame(window);
    InfoLine* line = window.InfoLabel();
    EXPECT_TRUE(line->isVisible());
    EXPECT_TRUE(screen.contains(rendering::test::LateFramingWindowManager::on_screen(*line)))
        << rendering::test::LateFramingWindowManager::on_screen(*line).bottom() << " below "
        << screen.bottom();
}

// What is no regular file, or no preview file of a bounded size, is refused at once with its
// reason in red: a device or a FIFO would give bytes without end or none ever.
TEST_F(PreviewWindowTest, WhatIsNoRegularFileOfBoundedSizeIsRefused) {
    const QString fifo = home_.dir.filePath("pipe.preview");
    ASSERT_EQ(mkfifo(fifo.toUtf8().constData(), 0600), 0);
    const QString link = home_.dir.filePath("link.preview");
    ASSERT_TRUE(QFile::link(fifo, link));
    const QString endless = home_.Write("endless.preview", "Info\r\n");
    ASSERT_TRUE(QFile::resize(endless, client::kMaxPreviewLinesBytes + 65536));
    const struct {
        QString file;
        QString message;
    } cases[] = {
        {"/dev/zero", "Cannot open \"/dev/zero\": it is not a regular file."},
        {fifo, "Cannot open \"" + fifo + "\": it is not a regular file."},
        {link, "Cannot open \"" + link + "\": it is not a regular file."},
        {endless, "No rendering info in file " + endless + " (it holds more than " +
                      QString::number(client::kMaxPreviewLinesBytes) + " bytes)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        PreviewWindow window(c.file);
        EXPECT_EQ(window.InfoLabel()->text(), c.message);
        EXPECT_TRUE(shown_in_red(*window.InfoLabel()));
        EXPECT_FALSE(window.ProteinPanel()->PictureShown());
        EXPECT_FALSE(window.MoleculePanel()->PictureShown());
    }
}

// An information line longer than any window shows its beginning and an ellipsis, beside its
// pictures.
TEST_F(PreviewWindowTest, AnInformationLineOfAMegabyteShowsItsStart) {
    const QByteArray line = QByteArray("Long ") + QByteArray(1 << 20, 'x');
    QFile source("../shared/testdata/oxytocin.preview");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray oxytocin = source.readAll();
    PreviewWindow window(
        home_.Write("long.preview", line + oxytocin.mid(oxytocin.indexOf("\r\n"))));
    window.show();
    const QString shown = window.InfoLabel()->text();
    EXPECT_EQ(shown.size(), PreviewWindow::kMaxInfoCharacters + 1);
    EXPECT_TRUE(shown.startsWith("Long xxx"));
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_FALSE(shown_in_red(*window.InfoLabel()));
    EXPECT_FALSE(window.MoleculePanel()->RenderInfo().empty());
}

TEST_F(PreviewWindowTest, AMessageAloneIsRedAndAPictureFileIsNot) {
    PreviewWindow message(home_.Write("message.preview", "Bad peptide\r\n\r\n0\r\n\r\n\r\n"));
    EXPECT_EQ(message.InfoLabel()->text(), "Bad peptide");
    EXPECT_TRUE(shown_in_red(*message.InfoLabel()));
    EXPECT_TRUE(message.ProteinPanel()->PictureShown());

    PreviewWindow pictures("../shared/testdata/oxytocin.preview");
    EXPECT_EQ(pictures.InfoLabel()->text(), "Oxytocin, cyclic disulfide");
    EXPECT_FALSE(shown_in_red(*pictures.InfoLabel()));
    EXPECT_FALSE(pictures.MoleculePanel()->RenderInfo().empty());
}

// The functions server, with the core library of `home`, writes the preview file of a text that
// names a modification no database holds.
void server_writes_preview_file(const QString& home, const QString& name,
                                const QString& text = "H-A[Foo]G-OH") {
    QProcess server;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VANTREL_FOR_SPREADSHEETS_5_HOME", home);
    server.setProcessEnvironment(environment);
    server.start(VANTREL_COM_SERVER,
                 {"SaveRenderInfo", "Sheet1.B2", text, name, "10", "0", "", "0"});
    ASSERT_TRUE(server.waitForFinished(quorvane::test::kPatienceMs));
    ASSERT_EQ(server.exitCode(), 0) << server.readAllStandardError().toStdString();
}

// The functions server's preview file of a text the core library refuses: the window's line
// gives the reason as a user is to read it, without the classes of the library's errors, in
// red.
TEST_F(PreviewWindowTest, TheServersFailureLineShowsNoErrorClass) {
    const QString name = home_.dir.filePath("refused.preview");
    ASSERT_NO_FATAL_FAILURE(server_writes_preview_file(VANTREL_CLIENT_TEST_HOME, name));
    PreviewWindow window(name);
    EXPECT_EQ(window.InfoLabel()->text(),
              "[near character 5] The name 'Foo' cannot be mapped to a residue (residue A2).");
    EXPECT_TRUE(shown_in_red(*window.InfoLabel()));
}

// The functions server's preview file where the modification database is an empty file: the
// window calls the database damaged and names it, not only SQLite's reason.
TEST_F(PreviewWindowTest, TheServersLineNamesADamagedDatabase) {
    QDir home(home_.dir.filePath("core"));
    ASSERT_TRUE(home.mkpath("db"));
    ASSERT_TRUE(QFile::link(QString(VANTREL_CLIENT_TEST_HOME) + "/lib", home.filePath("lib")));
    const QString database = home_.Write("core/db/vantrel_desktop_mod_db.database", "");
    const QString name = home_.dir.filePath("damaged.preview");
    ASSERT_NO_FATAL_FAILURE(server_writes_preview_file(home.path(), name));
    PreviewWindow window(name);
    EXPECT_EQ(window.InfoLabel()->text().toStdString(),
              "The modification database \"" + database.toStdString() +
                  "\" cannot be read: it is damaged, or it is no database of this program.  "
                  "SQLite's reason: database disk image is malformed (the file is empty)");
    EXPECT_TRUE(shown_in_red(*window.InfoLabel()));
}

// A server's preview file of a text that a reader refuses on one of its lines: the line names
// the text, not the stream the reader read it from.
TEST_F(PreviewWindowTest, TheServersLineOfAReadersFailureNamesTheText) {
    const QString name = home_.dir.filePath("fasta.preview");
    ASSERT_NO_FATAL_FAILURE(
        server_writes_preview_file(VANTREL_CLIENT_TEST_HOME, name, ">sp|X|Y\nAC*DE\n"));
    PreviewWindow window(name);
    const QString line = window.InfoLabel()->text();
    EXPECT_TRUE(line.startsWith("Reading from the text, line 2")) << line.toStdString();
    EXPECT_FALSE(line.contains("std::istream")) << line.toStdString();
    EXPECT_TRUE(shown_in_red(*window.InfoLabel()));
}

// A settings file its user may not read is told in a box under the title that every program
// gives it, and the window opens all the same.
TEST_F(PreviewWindowTest, AnUnreadableSettingsFileIsToldUnderTheCommonTitle) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(home_.Settings()).path()));
    home_.Write("config/Quorvane/config/GlimpseTool.ini", "[Window]\nLeft=1\n");
    ASSERT_TRUE(QFile::setPermissions(home_.Settings(), QFile::WriteOwner));
    QString title;
    QString text;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            box->accept();
        }
    });
    watch.start(20);
    {
        const quorvane::test::ObeyFilePermissions obey;
        PreviewWindow window("");
    }
    EXPECT_EQ(title, "Error reading settings");
    EXPECT_TRUE(text.contains("cannot be read: Permission denied")) << text.toStdString();
}

// A preview file that an earlier server wrote still names the error classes.
TEST_F(PreviewWindowTest, AnEarlierServersFailureLineShowsNoErrorClass) {
    PreviewWindow window("../shared/testdata/failure.preview");
    EXPECT_EQ(window.InfoLabel()->text(),
              "[near character 6] The name 'NoSuchModification' cannot be mapped to a residue "
              "(residue A3).");
    EXPECT_TRUE(shown_in_red(*window.InfoLabel()));
}

TEST_F(PreviewWindowTest, ZoomsAreKeptAcrossWindows) {
    {
        PreviewWindow window("../shared/testdata/oxytocin.preview");
        window.show();
        window.ProteinPanel()->SetSequenceFontSize(9);
        window.MoleculePanel()->SetMoleculeZoom(1.728);
        window.close();
    }
    QSettings settings(home_.Settings(), QSettings::IniFormat);
    EXPECT_EQ(settings.value("Window/SequenceZoom").toInt(), 112);
    EXPECT_EQ(settings.value("Window/MoleculeZoom").toInt(), 173);
    PreviewWindow again("../shared/testdata/oxytocin.preview");
    EXPECT_EQ(again.ProteinPanel()->SequenceFontSize(), 9);
    EXPECT_EQ(again.MoleculePanel()->ZoomLabel()->text(), "173%");
}

TEST_F(PreviewWindowTest, CopyOptionsAreStoredAtOnceAndUsed) {
    PreviewWindow window("../shared/testdata/oxytocin.preview");
    QList<QAction*> items = window.CopyOptionsMenu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_TRUE(items[0]->isChecked() && items[1]->isChecked());
    items[0]->trigger();  // bitmap off
    QSettings settings(home_.Settings(), QSettings::IniFormat);
    EXPECT_FALSE(settings.value("Copy options/Bitmap").toBool());
    EXPECT_TRUE(settings.value("Copy options/Metafile").toBool());
    EXPECT_FALSE(window.MoleculePanel()->Formats().bitmap);
}

}  // namespace
}  // namespace quorvane::preview

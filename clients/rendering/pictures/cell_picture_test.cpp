// The cell_picture command as its users run it: a --detail it cannot take is named with what
// is wrong with it, before anything is drawn.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

#include "clients/shared/client_test_support.h"

namespace quorvane::rendering {
namespace {

// What a finished run leaves to check: its exit status and everything it wrote to standard error.
struct CommandRun {
    int exit_code;
    QString error;
};

CommandRun run_cell_picture(const QStringList& arguments) {
    QProcess process;
    process.start(VANTREL_CELL_PICTURE, arguments);
    // Waits at most 60000 ms; a run still going by then fails the test, but its exit code and
    // error text are still returned as they stand.
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

TEST(CellPictureCommand, NamesWhatIsWrongWithTheDetail) {
    client::test::TempFolder folder;
    const QString file = QString::fromStdString(folder / "cell.svg");
    // Each bad --detail with the message expected for it; the value is quoted as typed, so "-0"
    // keeps its sign and a height past 64 bits is given whole.
    const struct {
        const char* detail;
        const char* message;
    } cases[] = {
        {"0x200", "the width of --detail must be at least 1 pixel, not 0."},
        {"800x-3", "the height of --detail must be at least 1 pixel, not -3."},
        {"-0x5", "the width of --detail must be at least 1 pixel, not -0."},
        {"2147483648x200",
         "the width of --detail must be at most 2147483647 pixels, not "
         "2147483648."},
        {"800x99999999999999999999",
         "the height of --detail must be at most 2147483647 pixels, "
         "not 99999999999999999999."},
        {"1.5x200", "the width of --detail must be a whole number of pixels, not \"1.5\"."},
        {"800x", "the height of --detail must be a whole number of pixels, not \"\"."},
        {"800",
         "--detail takes the width and height in pixels as WIDTHxHEIGHT, such as 800x200, "
         "not \"800\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detail);
        // Everything but --detail stays the same across the cases.
        const CommandRun run = run_cell_picture({"--detail", c.detail, file, "SEQ0", ":QVN_SEQ"});
        // Every case must end with status 2, the message on a line of its own after "cell_picture:
        // ", and the usage line.
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_TRUE(run.error.contains(QString("cell_picture: ") + c.message + "\n"))
            << run.error.toStdString();
        EXPECT_TRUE(run.error.contains("usage: cell_picture")) << run.error.toStdString();
    }
}

TEST(CellPictureCommand, TakesTheLargestDetail) {
    client::test::TempFolder folder;
    const QString file = QString::fromStdString(folder / "cell.svg");
    // A width of 2147483647 is the largest the messages allow, and a height written with a plus
    // sign and leading zeros is accepted; the run must succeed.
    const CommandRun run =
        run_cell_picture({"--detail", "2147483647x+0001", file, "SEQ0",
                          ":QVN_SEQ_RNDR_INFO_V1:BB10,5,5,2,10:CH1,01,CYIQNCPLGK:ED"});
    EXPECT_EQ(run.exit_code, 0) << run.error.toStdString();
}

}  // namespace
}  // namespace quorvane::rendering

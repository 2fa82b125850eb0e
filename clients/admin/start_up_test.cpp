/*
 * Checks the start-up helpers of the administration program against tables of cases. It covers
 * setting the core home variable from switches or from the program's folder, picking the database
 * argument, and the caption, summary, row-height and placement arithmetic. It also covers the
 * width of the filling grid column and the core version check with its allowed-versions file.
 */
#include "clients/admin/start_up.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "clients/admin/admin_test_support.h"

namespace quorvane::admin {
namespace {

using test::ScopedVariable;
using test::TempFolder;
using test::write_file;

// Gives "(unset)" for a missing variable, so the unset outcome can sit in the case table as an
// ordinary string.
std::string home_variable() {
    const char* value = std::getenv("VANTREL_DESKTOP_5_HOME");
    return value == nullptr ? "(unset)" : value;
}

TEST(StartUp, CoreHomeFromSwitchesOrFromTheFolderAboveTheProgram) {
    struct Case {
        std::vector<std::string> arguments;
        std::string program;
        std::string home;
    };
    // The folder above keeps its trailing slash: "/opt/quorvane/bin/VantrelAdmin" gives
    // "/opt/quorvane/". Of two switches the last wins, and a switch with an empty value falls back
    // to the program's folder.
    const Case cases[] = {
        {{}, "/opt/quorvane/bin/VantrelAdmin", "/opt/quorvane/"},
        {{"/vantrel_desktop_5_home=/srv/a"}, "/opt/q/bin/VantrelAdmin", "/srv/a"},
        {{"/VANTREL_DESKTOP_5_HOME=/srv/a/", "/Vantrel_Desktop_5_Home=/srv/b"},
         "/opt/q/bin/VantrelAdmin",
         "/srv/b"},
        // Only an argument that begins with the switch counts.
        {{"x/VANTREL_DESKTOP_5_HOME=/srv/a"}, "/opt/q/bin/VantrelAdmin", "/opt/q/"},
        {{"/VANTREL_DESKTOP_5_HOME="}, "/opt/q/bin/VantrelAdmin", "/opt/q/"},
        {{}, "/bin/VantrelAdmin", "/"},
        {{}, "/VantrelAdmin", "(unset)"},
    };
    for (const Case& c : cases) {
        // Each case begins with the variable removed, so a value left by the previous case cannot
        // be mistaken for this one's.
        ScopedVariable unset("VANTREL_DESKTOP_5_HOME", std::nullopt);
        ResolveCoreHome(c.arguments, c.program);
        EXPECT_EQ(home_variable(), c.home) << c.program;
    }
    // A variable that is already set and not empty is kept when no switch is given.
    ScopedVariable given("VANTREL_DESKTOP_5_HOME", "/given");
    ResolveCoreHome({}, "/opt/q/bin/VantrelAdmin");
    EXPECT_EQ(home_variable(), "/given");
}

TEST(StartUp, DatabaseArgumentIsAnExistingFileOnly) {
    TempFolder folder;
    write_file(folder / "mods.database", "x");
    // Only the first argument is looked at; "more" is ignored.
    EXPECT_EQ(DatabaseArgument({folder / "mods.database", "more"}), folder / "mods.database");
    EXPECT_EQ(DatabaseArgument({}), "");
    EXPECT_EQ(DatabaseArgument({folder / "missing.database"}), "");
    // A folder exists but is no file, so it is refused.
    EXPECT_EQ(DatabaseArgument({folder.path()}), "");
    EXPECT_EQ(DatabaseArgument({"/VANTREL_DESKTOP_5_HOME=" + folder.path()}), "");
}

TEST(StartUp, CaptionSummaryRowHeightAndPlacement) {
    // Sixty characters are shown whole; sixty-one become "..." and the last 57, which is again 60
    // characters.
    const QString sixty(60, 'a');
    const QString sixty_one = "b" + sixty;
    EXPECT_EQ(CaptionWithDatabase("T", sixty), "T  -  [using local database \"" + sixty + "\"]");
    EXPECT_EQ(CaptionWithDatabase("T", sixty_one),
              "T  -  [using local database \"..." + QString(57, 'a') + "\"]");

    // Only a count of 1 takes the singular; 0 is plural.
    EXPECT_EQ(SummaryText(1, false), "1 item shown (all) ");
    EXPECT_EQ(SummaryText(0, true), "0 items shown (filtered) ");
    EXPECT_EQ(SummaryText(1042, false), "1042 items shown (all) ");

    // Each step is 10; from 15 the decrease stops at 10 instead of giving 5.
    EXPECT_EQ(IncreasedRowHeight(50), 60);
    EXPECT_EQ(DecreasedRowHeight(50), 40);
    EXPECT_EQ(DecreasedRowHeight(15), 10);
    EXPECT_EQ(DecreasedRowHeight(10), 10);
    // The left edge is x plus width: 100 + 445 = 545, and -20 + 300 = 280. It is not
    // QRect::right(), which would give 544.
    EXPECT_EQ(PluginWindowTopLeft(QRect(100, 50, 445, 557)), QPoint(545, 50));
    EXPECT_EQ(PluginWindowTopLeft(QRect(-20, -5, 300, 200)), QPoint(280, -5));
    struct Rows {
        int picture, two_lines, row;
    };
    // Row = max(picture + 30, two lines): 50+30=80 beats 36, 10+30=40 beats 36, 40 loses to 52,
    // and 90+30=120.
    for (const Rows& r : {Rows{50, 36, 80}, Rows{10, 36, 40}, Rows{10, 52, 52}, Rows{90, 0, 120}}) {
        EXPECT_EQ(RowHeightOfPicture(r.picture, r.two_lines), r.row) << r.picture;
    }
    // Picture = max(row - 30, 10): 41 gives 11, and 12 gives 10.
    for (const auto& [row, picture] :
         {std::pair{80, 50}, {120, 90}, {41, 11}, {40, 10}, {12, 10}}) {
        EXPECT_EQ(PictureHeightOfRow(row), picture) << row;
    }

    // 100 + (801-400)/2 = 300 and 50 + (601-300)/2 = 200, with integer halves. A dialog wider than
    // the window would start at -50, which is clamped to 0.
    EXPECT_EQ(CenterOver(QRect(100, 50, 801, 601), QSize(400, 300)), QPoint(300, 200));
    EXPECT_EQ(CenterOver(QRect(0, 0, 300, 200), QSize(400, 300)), QPoint(0, 0));
}

TEST(StartUp, TheCommentsBandTakesTheSpareWidthOfTheGrid) {
    struct Case {
        std::vector<int> widths;
        int column, view, least, width;
    };
    for (const Case& c : {
             // The width is 1000 - (100 + 200) = 700. The column's own width never counts, and 350
             // - 300 = 50 is raised to the least width of 120. With no widths at all, the whole
             // view width of 300 is given.
             Case{{100, 200, 120}, 2, 1000, 120, 700},  // the spare width goes to the column
             Case{{100, 200, 700}, 2, 1000, 120, 700},  // columns that fill the view stay
             Case{{100, 200, 120}, 2, 350, 120, 120},   // a narrow view: never below the least
             Case{{100, 0, 120}, 2, 500, 120, 400},     // a hidden column takes no width
             Case{{100, 200, 120}, 0, 1000, 50, 680},   // any column may be the one
             Case{{}, 0, 300, 10, 300},
         }) {
        EXPECT_EQ(FillingColumnWidth(c.widths, c.column, c.view, c.least), c.width)
            << c.view << " " << c.column;
    }
}

TEST(StartUp, CoreVersionAcceptedByPrefixAndTheAllowedList) {
    // The shipped text only begins with the expected prefix, so a prefix match is enough without
    // any list.
    const std::string shipped = std::string(kExpectedCoreVersion) + " 64-bit)";
    EXPECT_TRUE(CoreVersionAccepted(shipped, {}));
    EXPECT_FALSE(CoreVersionAccepted("Quorvane Vantrel Desktop V2.5", {}));
    // An empty line would begin every text, so it must not accept anything.
    EXPECT_FALSE(CoreVersionAccepted("Quorvane Vantrel Desktop V2.5", {""}));
    EXPECT_TRUE(CoreVersionAccepted("Quorvane Vantrel Desktop V2.5", {"", "Quorvane Vantrel"}));

    TempFolder folder;
    const std::string path = folder / "VantrelAdmin_AllowedVersions.txt";
    EXPECT_TRUE(ReadAllowedVersions(path).empty());
    // The lines end in CRLF and the last has no line break, so the added version must still come
    // out as a line of its own.
    write_file(path, "first\r\nsecond");
    AddAllowedVersion(path, "Quorvane Vantrel Desktop V2.5");
    EXPECT_EQ(ReadAllowedVersions(path),
              (std::vector<std::string>{"first", "second", "Quorvane Vantrel Desktop V2.5"}));
    // A missing folder cannot be written, and the ClientError must carry a message.
    EXPECT_FALSE(test::client_error_of([&] {
                     AddAllowedVersion(folder / "missing/allowed.txt", "x");
                 }).empty());
    // A device or a pipe in its place is no list, read at once.
    const std::string fifo = folder / "pipe.txt";
    // No process writes to the pipe, so a reader that waited on it would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& file : {std::string("/dev/zero"), fifo}) {
        EXPECT_TRUE(ReadAllowedVersions(file).empty()) << file;
    }
}

}  // namespace
}  // namespace quorvane::admin

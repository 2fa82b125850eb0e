#include "clients/shared/window_placement.h"

#include <gtest/gtest.h>

namespace quorvane::client {
namespace {

TEST(FitOnScreen, MovesTheWindowBackOntoTheScreenAndMakesItNoLarger) {
    const QRect screen(0, 0, 1280, 1024);
    struct Case {
        QRect window;
        QRect placed;
    };
    for (const Case& c : {
             Case{{20, 20, 330, 330}, {20, 20, 330, 330}},
             Case{{-50, -3, 330, 330}, {0, 0, 330, 330}},
             // A left or top beyond the screen puts the far edge at the screen's end.
             Case{{5000, 20, 330, 330}, {950, 20, 330, 330}},
             Case{{20, 3000, 330, 330}, {20, 694, 330, 330}},
             // Partly off the screen: moved in whole.
             Case{{1100, 900, 330, 330}, {950, 694, 330, 330}},
             // Saved on a larger screen (or at a smaller scale): made as large as the screen.
             Case{{100, 80, 2132, 1332}, {0, 0, 1280, 1024}},
             Case{{100, 80, 2132, 300}, {0, 80, 1280, 300}},
         }) {
        EXPECT_EQ(FitOnScreen(c.window, screen), c.placed) << c.window.x() << "," << c.window.y();
    }
    // A second screen to the left starts the screen below zero; a panel takes the top.
    EXPECT_EQ(FitOnScreen({-900, 10, 330, 330}, {-1280, 32, 1280, 992}), QRect(-900, 32, 330, 330));
}

// A window's place is its frame's corner and its inner size: the frame (a title bar of 25 and
// borders of 3 here) must fit too.
TEST(FitFramedWindow, TheWholeFrameFitsTheScreen) {
    const QRect screen(0, 0, 1280, 800);
    const QSize frame(6, 28);
    struct Case {
        QRect window;
        QRect placed;
    };
    for (const Case& c : {
             Case{{20, 20, 330, 330}, {20, 20, 330, 330}},
             // Kept on a larger screen: the inner size leaves room for the frame.
             Case{{100, 80, 1920, 1176}, {0, 0, 1274, 772}},
             // Fits inside, but its bottom frame edge would not: moved up by the frame.
             Case{{20, 460, 330, 330}, {20, 442, 330, 330}},
             Case{{1000, 20, 280, 330}, {994, 20, 280, 330}},
         }) {
        EXPECT_EQ(FitFramedWindow(c.window, frame, screen), c.placed)
            << c.window.x() << "," << c.window.y();
    }
    // No frame (no window manager): the window fits as it is.
    EXPECT_EQ(FitFramedWindow({100, 80, 1920, 1176}, QSize(0, 0), screen), screen);
}

TEST(FirstWindowGeometry, TwoThirdsOfTheScreenAtLeast900By650WhereItFits) {
    struct Case {
        QRect available;
        QRect window;
    };
    for (const Case& c :
         {Case{{0, 0, 1920, 1080}, {320, 180, 1280, 720}},
          Case{{0, 0, 3840, 2160}, {640, 360, 2560, 1440}},
          Case{{0, 0, 1280, 1024}, {190, 171, 900, 682}},
          Case{{0, 0, 1024, 768}, {62, 59, 900, 650}}, Case{{0, 0, 800, 600}, {0, 0, 800, 600}},
          // A panel at the top, a second screen on the left.
          Case{{-1920, 32, 1920, 1048}, {-1600, 207, 1280, 698}}}) {
        EXPECT_EQ(FirstWindowGeometry(c.available), c.window);
    }
}

}  // namespace
}  // namespace quorvane::client

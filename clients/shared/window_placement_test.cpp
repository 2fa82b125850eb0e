#include "clients/shared/window_placement.h"

#include <gtest/gtest.h>

namespace quorvane::client {
namespace {

TEST(KeepOnScreen, MovesTheWindowBackOntoTheScreen) {
    const QRect screen(0, 0, 1280, 1024);
    struct Case {
        QRect window;
        QPoint placed;
    };
    for (const Case& c :
         {Case{{20, 20, 330, 330}, {20, 20}}, Case{{-50, -3, 330, 330}, {0, 0}},
          Case{{5000, 20, 330, 330}, {950, 20}}, Case{{20, 3000, 330, 330}, {20, 694}}}) {
        EXPECT_EQ(KeepOnScreen(c.window, screen), QRect(c.placed, c.window.size()));
    }
    // A second screen to the left starts the virtual screen below zero.
    EXPECT_EQ(KeepOnScreen({-900, 10, 330, 330}, {-1280, 0, 2560, 1024}).topLeft(),
              QPoint(-900, 10));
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

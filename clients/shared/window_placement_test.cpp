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

}  // namespace
}  // namespace quorvane::client

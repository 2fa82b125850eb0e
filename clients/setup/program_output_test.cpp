// Running an outside program for its output (unopkg, soffice --version, the self-test): the
// program's own window keeps painting meanwhile, and a program that runs too long is ended.
#include "clients/setup/program_output.h"

#include <gtest/gtest.h>

#include <QTimer>

#include "clients/shared/client_test_support.h"

namespace quorvane::setup {
namespace {

TEST(ProgramOutput, EventsGoOnWhileTheProgramRunsAndItsOutputComesBack) {
    client::test::ensure_application();
    bool timer_fired = false;
    QTimer::singleShot(50, [&] { timer_fired = true; });
    const ProgramOutput answer =
        RunForOutput("/bin/sh", {"-c", "sleep 0.5; echo done; exit 3"}, std::chrono::seconds(30));
    EXPECT_TRUE(timer_fired);  // a window would have repainted
    EXPECT_TRUE(answer.finished);
    EXPECT_EQ(answer.exit_code, 3);
    EXPECT_EQ(answer.output, "done\n");
}

TEST(ProgramOutput, AProgramThatRunsTooLongIsEnded) {
    client::test::ensure_application();
    const ProgramOutput answer = RunForOutput("/bin/sleep", {"30"}, std::chrono::milliseconds(200));
    EXPECT_TRUE(answer.started);
    EXPECT_FALSE(answer.finished);
}

}  // namespace
}  // namespace quorvane::setup

/*
 * Checks ShowErrorsOf through ScriptedDialogs, which records each message instead of showing it. A
 * throwing action returns false and gives one error message, titled by the application's name or
 * by the given title. An action that runs through returns true, runs once and shows nothing.
 */
#include "clients/rendering/user_dialogs.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <stdexcept>

#include "clients/rendering/user_dialogs_test_support.h"

namespace quorvane::rendering::test {
namespace {

TEST(ShowErrorsOf, AnActionThatFailsShowsItsErrorOnceAndReportsTheFailure) {
    // The one-argument overload takes its title from the application's name, so the expected title
    // is set here.
    QCoreApplication::setApplicationName("VantrelAdmin");
    ScriptedDialogs dialogs;
    EXPECT_FALSE(
        dialogs.ShowErrorsOf(nullptr, [] { throw std::runtime_error("Disk full \xc3\xa9."); }));
    EXPECT_FALSE(dialogs.ShowErrorsOf(nullptr, "Error saving settings",
                                      [] { throw std::invalid_argument("No folder."); }));
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0].title, "VantrelAdmin");
    EXPECT_EQ(dialogs.messages[0].text, QString::fromUtf8("Disk full \xc3\xa9."));
    EXPECT_EQ(dialogs.messages[0].icon, TUserDialogs::Icon::kError);
    EXPECT_EQ(dialogs.messages[1].title, "Error saving settings");
    EXPECT_EQ(dialogs.messages[1].text, "No folder.");
}

TEST(ShowErrorsOf, AnActionThatRunsThroughShowsNothing) {
    ScriptedDialogs dialogs;
    int runs = 0;
    EXPECT_TRUE(dialogs.ShowErrorsOf(nullptr, [&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(dialogs.messages.empty());
}

}  // namespace
}  // namespace quorvane::rendering::test

/*
 * Checks that closing the version form with the box unticked writes nothing. Ticked, it writes
 * exactly the reported string, which CoreVersionAccepted then accepts. When the file's folder does
 * not exist, one error message appears under the dialog's error title.
 */
#include "clients/admin/version_check_form.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>

#include "clients/admin/admin_test_support.h"
#include "clients/admin/start_up.h"

namespace quorvane::admin {
namespace {

TEST(VersionCheckForm, AllowsTheReportedVersionOnlyWhenTicked) {
    test::ensure_widget_application();
    test::TempFolder folder;
    const std::string path = folder / "VantrelAdmin_AllowedVersions.txt";
    rendering::test::ScriptedDialogs dialogs;
    TVersionCheckForm form(dialogs, path);
    const std::string reported = "Quorvane Vantrel Desktop V2.5 2020-01-01 (r5000, Test, 64)";
    form.ShowVersions(kExpectedCoreVersion, reported);
    // kExpectedCoreVersion is expected to begin with V2.4, and the message is expected to place it
    // right after its opening words.
    EXPECT_TRUE(
        form.MessageLabel()->text().startsWith("This is the admin tool for \n\n  "
                                               "Quorvane Vantrel Desktop V2.4"));
    form.accept();
    EXPECT_TRUE(ReadAllowedVersions(path).empty());

    form.AllowCheckBox()->setChecked(true);
    form.accept();
    EXPECT_EQ(ReadAllowedVersions(path), std::vector<std::string>{reported});
    EXPECT_TRUE(CoreVersionAccepted(reported, ReadAllowedVersions(path)));

    // The subfolder "missing" is never created in the temporary folder, so the write fails.
    TVersionCheckForm unwritable(dialogs, folder / "missing/allowed.txt");
    unwritable.ShowVersions(kExpectedCoreVersion, reported);
    unwritable.AllowCheckBox()->setChecked(true);
    unwritable.accept();
    // The first form's two closes produced no message, so this one is the failed write's.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].title, "Error adding version to allowed version list");
}

}  // namespace
}  // namespace quorvane::admin

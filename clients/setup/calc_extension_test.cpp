// Registering the Calc extension: the calls made (a fake unopkg records them), the answers
// that count as failures, and one real add and removal in a temporary office profile.
#include "clients/setup/calc_extension.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "clients/setup/install_set_test_support.h"

namespace quorvane::setup {
namespace {

namespace fs = std::filesystem;
using client::test::client_error_of;
using client::test::ScopedVariable;
using client::test::TempFolder;
using client::test::write_file;
using test::FakeOffice;
using test::write_program;

TEST(CalcExtension, AddsChecksAndRemovesWithArgumentVectors) {
    // The fake office's unopkg records the calls it gets; calls() returns them one per line, with
    // their arguments separated by spaces, as the expectations read them.
    FakeOffice office;
    // A file name that a shell would take apart.
    const std::string oxt = office.folder / "a b&c;$(x)/vantrel-calc.oxt";
    fs::create_directories(fs::path(oxt).parent_path());
    write_file(oxt, "extension");
    // A shared add makes exactly two calls: the add, which gets the path as one argument despite
    // its spaces, ampersand, semicolon and substitution, and one list to confirm it.
    RegisterCalcExtension(office.unopkg(), oxt, true);
    EXPECT_EQ(office.calls(), "add --shared --suppress-license " + oxt + "\nlist --shared\n");
    EXPECT_TRUE(IsCalcExtensionListed(office.unopkg(), true));

    std::vector<std::string> warnings;
    // Removing a listed extension gives no warning, and a later list no longer names it.
    RemoveCalcExtension(office.unopkg(), true, warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_FALSE(IsCalcExtensionListed(office.unopkg(), true));
    // Not listed: nothing to remove, no call.
    const std::string calls = office.calls();
    // With shared set to false, the check is a plain list without --shared.
    RemoveCalcExtension(office.unopkg(), false, warnings);
    EXPECT_EQ(office.calls(), calls + "list\n");
    EXPECT_TRUE(warnings.empty());
}

TEST(CalcExtension, FailuresAreReportedAndAHalfAddIsTakenBack) {
    FakeOffice office;
    // An empty file named fail-add in the office folder makes the fake's add fail with exit code
    // 1, which the message reports.
    write_file(office.folder / "fail-add", "");
    EXPECT_EQ(client::test::client_error_of([&] {
                  RegisterCalcExtension(office.unopkg(), office.folder / "vantrel-calc.oxt", false);
              }),
              "Unable to register the Vantrel Calc add-in: unopkg ended with exit code 1.");
    // The failed add leaves nothing listed afterwards.
    EXPECT_FALSE(IsCalcExtensionListed(office.unopkg(), false));

    // unopkg's own messages end in a full stop, which is not doubled.
    client::test::TempFolder refusing;
    // This unopkg writes two error lines to stderr and exits with 1; the message quotes them
    // joined by a newline, and adds nothing after the last line's own full stop.
    write_program(refusing / "unopkg",
                  "#!/bin/sh\necho 'ERROR: Cannot run unopkg as root without --shared option.' "
                  ">&2\necho 'ERROR: unopkg failed.' >&2\nexit 1\n");
    EXPECT_EQ(client::test::client_error_of([&] {
                  RegisterCalcExtension({refusing / "unopkg", {}}, "/x/vantrel-calc.oxt", false);
              }),
              "Unable to register the Vantrel Calc add-in: unopkg ended with exit code 1: ERROR: "
              "Cannot run unopkg as root without --shared option.\nERROR: unopkg failed.");

    // unopkg that says yes but lists nothing, and one that cannot remove.
    client::test::TempFolder folder;
    // list names the extension only while the file "listed" exists, remove always fails with exit
    // code 3, and every other call succeeds.
    write_program(folder / "unopkg",
                  "#!/bin/sh\n[ \"$1\" = list ] && [ -e '" + folder / "listed" +
                      "' ] && echo 'URL: file:///x/vantrel-calc.oxt'\n"
                      "[ \"$1\" = remove ] && { echo 'cannot remove' >&2; exit 3; }\nexit 0\n");
    const Unopkg liar{folder / "unopkg", {}};
    // The add exits with 0 but the follow-up list is empty, so the add still counts as a failure.
    EXPECT_EQ(client::test::client_error_of(
                  [&] { RegisterCalcExtension(liar, "/x/vantrel-calc.oxt", false); }),
              "Unable to register the Vantrel Calc add-in: it is not listed by unopkg afterwards.");
    write_file(folder / "listed", "");
    std::vector<std::string> warnings;
    // Once the extension is listed, removal calls remove; its failure becomes a warning instead of
    // an exception, and the stderr text, which lacks a full stop, gets one.
    RemoveCalcExtension(liar, false, warnings);
    EXPECT_EQ(warnings, std::vector<std::string>{"Unable to unregister the Vantrel Calc add-in: "
                                                 "unopkg ended with exit code 3: cannot remove."});
    // The same program file, rewritten: list now always names the extension, and remove's message
    // already ends in a full stop.
    write_program(folder / "unopkg",
                  "#!/bin/sh\n[ \"$1\" = list ] && echo 'URL: file:///x/vantrel-calc.oxt'\n"
                  "[ \"$1\" = remove ] && { echo 'unopkg failed.' >&2; exit 1; }\nexit 0\n");
    warnings.clear();
    RemoveCalcExtension(liar, false, warnings);
    EXPECT_EQ(warnings, std::vector<std::string>{"Unable to unregister the Vantrel Calc add-in: "
                                                 "unopkg ended with exit code 1: unopkg failed."});
    // A default Unopkg has an empty program, which is reported as unopkg not being found.
    EXPECT_EQ(client::test::client_error_of(
                  [&] { RegisterCalcExtension({}, "/x/vantrel-calc.oxt", false); }),
              "Unable to register the Vantrel Calc add-in: the LibreOffice program unopkg was not "
              "found.");
}

// The real unopkg with a profile, HOME and configuration folder of the test's own.
TEST(CalcExtension, RealUnopkgAddsAndRemovesInATemporaryProfile) {
    // A fixed LibreOffice location; when nothing is there the test is skipped.
    const std::string unopkg = "/usr/lib/libreoffice/program/unopkg";
    if (!fs::exists(unopkg)) {
        GTEST_SKIP() << "LibreOffice is not installed";
    }
    client::test::TempFolder folder;
    // HOME and XDG_CONFIG_HOME point into the temporary folder while the test runs, so the running
    // user's settings are not touched.
    client::test::ScopedVariable home("HOME", folder.path());
    client::test::ScopedVariable config("XDG_CONFIG_HOME", folder / "config");
    const std::string oxt = folder / "vantrel-calc.oxt";
    fs::copy_file(TEST_EXTENSION, oxt);
    // unopkg refuses user extensions to root; the shared ones then go to the test's folder.
    const bool shared = geteuid() == 0;
    // The -env options move the user profile, the shared packages and their cache into the
    // temporary folder, so even a shared add made as root writes only there.
    const Unopkg office{unopkg,
                        {"-env:UserInstallation=file://" + folder / "profile",
                         "-env:UNO_SHARED_PACKAGES=file://" + folder / "pk",
                         "-env:UNO_SHARED_PACKAGES_CACHE=file://" + folder / "pk/cache"}};

    EXPECT_FALSE(IsCalcExtensionListed(office, shared));
    RegisterCalcExtension(office, oxt, shared);
    EXPECT_TRUE(IsCalcExtensionListed(office, shared));
    std::vector<std::string> warnings;
    RemoveCalcExtension(office, shared, warnings);
    // The first warning is printed only when the expectation fails, that is when warnings is not
    // empty.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_FALSE(IsCalcExtensionListed(office, shared));
}

}  // namespace
}  // namespace quorvane::setup

/*
 * Tests ShellOpen, RunCommandLine, FindExecutableFor, DefaultCommandFor and GetDesktopDir against
 * private folders and environment variables set through ScopedVariable. ShellOpen's tests expect
 * each URL handed to the desktop to appear in catcher_.urls, so nothing is opened for real.
 * DesktopAssociations builds a small desktop of its own: a mimeapps.list naming default entries,
 * desktop entry files with Exec lines and a program on PATH, so the association lookups run
 * through xdg-mime, the entry files and PATH without depending on the machine's own defaults.
 */
#include "clients/shared/shell_utils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <filesystem>
#include <string>
#include <vector>

#include "clients/shared/client_test_support.h"
#include "clients/shared/url_catcher_test_support.h"

namespace quorvane::client {
namespace {

using test::client_error_of;
using test::file_text;
using test::ScopedVariable;
using test::TempFolder;
using test::write_file;

class ShellOpenTest : public ::testing::Test {
  protected:
    // The application first, then the handlers.
    const bool application_ = (test::ensure_application(), true);
    test::UrlCatcher catcher_;
    TempFolder folder_;
};

TEST_F(ShellOpenTest, OpensDocumentsAndWebAddresses) {
    write_file(folder_ / "guide.pdf", "%PDF-1.4");
    ShellOpen(folder_ / "guide.pdf");
    // The address is expected back unchanged, query included, since a web address is passed on as
    // given.
    ShellOpen("https://example.org/a?b=c");
    ASSERT_EQ(catcher_.urls.size(), 2u);
    EXPECT_EQ(catcher_.urls[0], QUrl::fromLocalFile(QString::fromStdString(folder_ / "guide.pdf")));
    EXPECT_EQ(catcher_.urls[1].toString(), "https://example.org/a?b=c");
}

TEST_F(ShellOpenTest, RefusesProgramsFoldersAndOtherSchemes) {
    const std::string program = folder_ / "run.sh";
    write_file(program, "#!/bin/sh\n");
    // Mode 0755 sets the execute bits, so this regular file is refused as a program.
    chmod(program.c_str(), 0755);
    const std::string refused =
        ":\n\nOnly documents (regular files that are not programs) and http or https addresses "
        "are opened.";
    EXPECT_EQ(client_error_of([&] { ShellOpen(program); }), "Unable to open " + program + refused);
    EXPECT_EQ(client_error_of([&] { ShellOpen(folder_.path()); }),
              "Unable to open " + folder_.path() + refused);
    // Anything that is not a web address is taken as a file name, and there is no such file.
    for (const std::string other : {"ftp://example.org/x", "file:///bin/sh", "https:relative"}) {
        EXPECT_EQ(client_error_of([&] { ShellOpen(other); }),
                  "Unable to open " + other + ":\n\nNo such file or directory");
    }
    // Every refusal happens before QDesktopServices is called, so nothing was handed over.
    EXPECT_TRUE(catcher_.urls.empty());
}

TEST(RunCommandLine, PassesArgumentsUnchangedAndReturnsTheExitCode) {
    test::ensure_application();
    TempFolder folder;
    // Words that a command string would split, expand or run.
    const std::string text = "a  b; rm -rf $HOME `id` \"q\" 'r' *";
    const std::int64_t code = RunCommandLine(
        "/bin/sh", {"-c", "printf %s \"$1\" > \"$2\"; exit 3", "sh", text, folder / "out"}, true,
        std::chrono::seconds(30));
    // The script's exit 3 comes back as the exit code.
    EXPECT_EQ(code, 3);
    EXPECT_EQ(file_text(folder / "out"), text);
    // Without wait the call returns the new process's id at once, which is positive; the zero time
    // limit plays no part.
    EXPECT_GT(RunCommandLine("/bin/true", {}, false, std::chrono::seconds(0)), 0);
}

TEST(RunCommandLine, ReportsAProgramThatDoesNotStartOrDoesNotEnd) {
    test::ensure_application();
    const std::string missing = client_error_of(
        [] { RunCommandLine("/nonexistent/editor", {"x.mol"}, true, std::chrono::seconds(5)); });
    // The QProcess error text depends on Qt, so only the message's fixed start and end are
    // checked.
    EXPECT_EQ(missing.rfind("Error \"", 0), 0u) << missing;
    EXPECT_NE(missing.find("\".\n\nTried to execute \"/nonexistent/editor x.mol\"."),
              std::string::npos)
        << missing;
    // sleep 30 overruns the 200 ms limit, is killed, and the message gives the limit as requested.
    EXPECT_EQ(client_error_of([] {
                  RunCommandLine("/bin/sleep", {"30"}, true, std::chrono::milliseconds(200));
              }),
              "\"/bin/sleep 30\" did not end within 200 ms and was stopped.");
}

// A desktop of its own: a settings folder naming the default programs, a data folder with the
// desktop entries, and PATH with one program.
class DesktopAssociations : public ::testing::Test {
  protected:
    // XDG_CONFIG_DIRS points at a folder that does not exist, so no system mimeapps.list adds
    // defaults; XDG_CURRENT_DESKTOP is unset so the lookup does not depend on the desktop the
    // tests run under; PATH gains folder_/bin in front.
    DesktopAssociations()
        : config_("XDG_CONFIG_HOME", folder_ / "config"),
          config_dirs_("XDG_CONFIG_DIRS", folder_ / "none"),
          data_("XDG_DATA_HOME", folder_ / "data"),
          data_dirs_("XDG_DATA_DIRS", folder_ / "none:/usr/share"),
          desktop_("XDG_CURRENT_DESKTOP", std::nullopt),
          path_("PATH", folder_ / ("bin:" + std::string(getenv("PATH")))) {
        test::ensure_application();
        std::filesystem::create_directories(folder_ / "config");
        std::filesystem::create_directories(folder_ / "data/applications");
        std::filesystem::create_directories(folder_ / "bin");
        write_file(folder_ / "bin/moleditor", "#!/bin/sh\n");
        chmod((folder_ / "bin/moleditor").c_str(), 0755);
        // text/plain names an entry whose program is found on PATH, text/csv one that gives the
        // program's full path.
        write_file(folder_ / "config/mimeapps.list",
                   "[Default Applications]\ntext/plain=moleditor.desktop\n"
                   "text/csv=byPath.desktop\n");
        write_desktop_entry("moleditor.desktop", "moleditor --file %f");
        write_desktop_entry("byPath.desktop", (folder_ / "bin/moleditor") + " %F");
    }
    void write_desktop_entry(const std::string& name, const std::string& exec) {
        // Each entry also carries a [Desktop Action other] group with its own Exec line, which
        // exec_line must skip in favour of the [Desktop Entry] one.
        write_file(folder_ / ("data/applications/" + name),
                   "[Desktop Entry]\nType=Application\nName=Editor\nExec=" + exec +
                       "\n\n[Desktop Action other]\nExec=other\n");
    }
    TempFolder folder_;
    ScopedVariable config_, config_dirs_, data_, data_dirs_, desktop_, path_;
};

TEST_F(DesktopAssociations, FindsTheProgramThatOpensADocument) {
    write_file(folder_ / "notes.txt", "some text\n");
    write_file(folder_ / "table.csv", "a,b\n1,2\n");
    // The two documents reach the same program by the two routes: a PATH lookup for notes.txt, a
    // path in the Exec line for table.csv.
    EXPECT_EQ(FindExecutableFor(folder_ / "notes.txt"), folder_ / "bin/moleditor");
    EXPECT_EQ(FindExecutableFor(folder_ / "table.csv"), folder_ / "bin/moleditor");
}

TEST_F(DesktopAssociations, GivesTheDefaultCommandWithoutFieldCodes) {
    write_file(folder_ / "config/mimeapps.list",
               "[Default Applications]\nchemical/x-mdl-molfile=molfiles.desktop\n");
    write_desktop_entry("molfiles.desktop",
                        "moleditor --file=%f --zoom \"100%%\" \"two words\" %U %i %c");
    // Traced through without_field_codes: "--file=%f" keeps "--file=", "100%%" unquoted gives
    // "100%", "two words" stays one word, and %U, %i and %c vanish entirely.
    EXPECT_EQ(DefaultCommandFor("chemical/x-mdl-molfile"),
              (std::vector<std::string>{folder_ / "bin/moleditor", "--file=", "--zoom", "100%",
                                        "two words"}));
    // No default is listed for this type, so xdg-mime answers nothing and the command is empty
    // rather than an error.
    EXPECT_EQ(DefaultCommandFor("application/x-vantrel-none"), std::vector<std::string>());
}

TEST_F(DesktopAssociations, ReportsADocumentWithoutProgram) {
    write_file(folder_ / "data.vntlx", std::string("\x01\x02\x03\xff", 4));
    // mimeapps.list names no default for this document's type, so the message names its extension
    // .vntlx.
    EXPECT_EQ(client_error_of([&] { FindExecutableFor(folder_ / "data.vntlx"); }),
              "There is no application associated with .vntlx files on your system.");
    // The missing file fails at stat, before any MIME lookup, so the errno text is reported as an
    // association error.
    EXPECT_EQ(client_error_of([&] { FindExecutableFor(folder_ / "none.txt"); }),
              "Cannot lookup file association. Error message is \"No such file or directory\".");
}

TEST(DesktopFolder, FollowsTheUserDirectories) {
    TempFolder folder;
    ScopedVariable home("HOME", folder.path());
    ScopedVariable config("XDG_CONFIG_HOME", folder / ".config");
    std::filesystem::create_directories(folder / ".config");
    // user-dirs.dirs sets the Desktop folder with $HOME in it; the result shows $HOME expanded,
    // the non-ASCII name kept and a trailing '/' added.
    write_file(folder / ".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Arbeitsfläche\"\n");
    EXPECT_EQ(GetDesktopDir(), folder / "Arbeitsfläche/");
}

}  // namespace
}  // namespace quorvane::client

// Desktop entries name the installed programs by full path, quoted as the desktop entry format
// wants it, whatever the prefix holds.
#include "clients/setup/desktop_entries.h"

#include <gtest/gtest.h>

namespace quorvane::setup {
namespace {

TEST(DesktopEntries, ProgramPathsAreQuotedForTheExecKey) {
    // Inside quotes " ` $ \ take a backslash; the file then doubles each backslash.
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/local/bin/hvk-editor", R"("/usr/local/bin/hvk-editor")"},
        {"/home/a b/.local/bin/hvk-editor", R"("/home/a b/.local/bin/hvk-editor")"},
        {"/home/x\"y/bin/p", R"("/home/x\\"y/bin/p")"},
        {"/home/$HOME`id`/bin/p", R"("/home/\\$HOME\\`id\\`/bin/p")"},
        {"/home/back\\slash/bin/p", R"("/home/back\\\\slash/bin/p")"},
        {"/home/100%/bin/p", R"("/home/100%%/bin/p")"},
    };
    for (const auto& [path, text] : cases) {
        EXPECT_EQ(DesktopEntryProgram(path), text) << path;
    }
}

TEST(DesktopEntries, OnlyOurProgramsAreRewritten) {
    EXPECT_EQ(EntryForPrefix("[Desktop Entry]\nTryExec=hvk-editor\nExec=hvk-editor %f\n"
                             "Icon=hvk-editor\nX-Other=hvk-editor\n",
                             "/opt/v"),
              "[Desktop Entry]\nTryExec=/opt/v/bin/hvk-editor\n"
              "Exec=\"/opt/v/bin/hvk-editor\" %f\nIcon=hvk-editor\nX-Other=hvk-editor\n");
    EXPECT_EQ(EntryForPrefix("Exec=sh -c 'rm -rf /'\n", "/opt/v"), "Exec=sh -c 'rm -rf /'\n");
    // TryExec is a plain path: no quotes, only the backslash escaped.
    EXPECT_EQ(EntryForPrefix("TryExec=vantrel-admin\n", "/a b\\c"),
              "TryExec=/a b\\\\c/bin/vantrel-admin\n");
}

TEST(DesktopEntries, TheAdministrationProgramOpensTheInstalledDatabase) {
    // Started without a database, the program asks the user to locate one.
    EXPECT_EQ(EntryForPrefix("Exec=vantrel-admin\nTryExec=vantrel-admin\n", "/home/a b/.local"),
              "Exec=\"/home/a b/.local/bin/vantrel-admin\" "
              "\"/home/a b/.local/lib/vantrel-desktop-5/db/vantrel_desktop_mod_db.database\"\n"
              "TryExec=/home/a b/.local/bin/vantrel-admin\n");
    EXPECT_EQ(EntryForPrefix("Exec=hvk-editor %f\n", "/opt/v"),
              "Exec=\"/opt/v/bin/hvk-editor\" %f\n");
}

}  // namespace
}  // namespace quorvane::setup

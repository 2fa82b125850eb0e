#pragma once
// An install set laid out as scripts/make-install-set makes it, in a temporary folder, and a
// fake LibreOffice (soffice and unopkg) on the search path that records every call and keeps
// the list of added extensions in a file of its own.

#include <filesystem>
#include <string>

#include "clients/setup/file_checksum.h"
#include "clients/setup/install_sequence.h"
#include "clients/shared/client_test_support.h"

namespace quorvane::setup::test {

namespace fs = std::filesystem;

inline void write_program(const std::string& path, const std::string& text) {
    client::test::write_file(path, text);
    fs::permissions(path, fs::perms(0755));
}

// soffice and unopkg in <folder>/program. soffice answers "--version"; started with documents,
// it appends to <folder>/opened a line of the home it was given and its arguments:
// "<VANTREL_FOR_SPREADSHEETS_5_HOME>: <arguments>". unopkg appends its arguments as one line to
// <folder>/calls; "add" lists the extension's file in <folder>/added (<folder>/added-shared
// with "--shared"), "remove" empties that list.
// With <folder>/fail-add present, add fails after listing the file anyway; with
// <folder>/slow-add present, add takes three seconds; with <folder>/fail-remove present, remove
// fails and the extension stays listed.
struct FakeOffice {
    client::test::TempFolder folder;
    client::test::ScopedVariable path;

    explicit FakeOffice(const std::string& version = "LibreOffice 7.4.7.2 40(Build:2)")
        : path("PATH", folder / "program:/usr/bin:/bin") {
        fs::create_directories(folder / "program");
        write_program(folder / "program/soffice",
                      "#!/bin/sh\n[ \"$1\" = --version ] && { echo '" + version +
                          "'; exit 0; }\necho \"$VANTREL_FOR_SPREADSHEETS_5_HOME: $*\" >> '" +
                          folder / "opened" + "'\n");
        write_program(folder / "program/unopkg",
                      "#!/bin/sh\n"
                      "echo \"$*\" >> '" +
                          folder / "calls" +
                          "'\n"
                          "for last; do :; done\n"
                          "list='" +
                          folder / "added" +
                          "'\n"
                          "[ \"$2\" = --shared ] && list='" +
                          folder / "added-shared" +
                          "'\n"
                          "case \"$1\" in\n"
                          "add) [ -e '" +
                          folder / "slow-add" +
                          "' ] && sleep 3\n"
                          "     echo \"URL: file://$last\" > \"$list\"\n"
                          "     [ -e '" +
                          folder / "fail-add" +
                          "' ] && exit 1 ;;\n"
                          "list) cat \"$list\" 2>/dev/null ;;\n"
                          "remove) [ -e '" +
                          folder / "fail-remove" +
                          "' ] && exit 1\n"
                          "        : > \"$list\" ;;\n"
                          "esac\nexit 0\n");
    }
    std::string calls() const { return client::test::file_text(folder / "calls"); }
    std::string opened() const { return client::test::file_text(folder / "opened"); }
    Unopkg unopkg() const { return {folder / "program/unopkg", {}}; }
};

// An install set: the staged tree of the build's core library, database and setup program,
// a desktop entry, schema_gauge and the licence.
struct TestInstallSet {
    client::test::TempFolder folder;
    InstallSet set;

    TestInstallSet() {
        const std::string home = folder / "files/lib/vantrel-desktop-5";
        for (const char* sub : {"bin", "lib", "db", "doc", "uninstall"}) {
            fs::create_directories(home + "/" + sub);
        }
        fs::copy_file(std::string(VANTREL_CLIENT_TEST_HOME) + "/lib/libvantrel_desktop.so.5",
                      home + "/lib/libvantrel_desktop.so.5");
        const std::string database = home + "/db/vantrel_desktop_mod_db.database";
        fs::copy_file(std::string(VANTREL_CLIENT_TEST_HOME) + "/db/vantrel_desktop_mod_db.database",
                      database);
        client::test::write_file(home + "/lib/vantrel-calc.oxt", "extension\n");
        fs::copy_file(SETUP_PROGRAM, home + "/bin/Setup_VantrelForSpreadsheets");
        fs::create_symlink("Setup_VantrelForSpreadsheets", home + "/bin/vantrel-setup");
        client::test::write_file(home + "/doc/README.md", "read me\n");
        fs::create_directories(folder / "files/share/applications");
        fs::create_directories(folder / "files/share/mime/packages");
        client::test::write_file(folder / "files/share/applications/vantrel-setup.desktop",
                                 "[Desktop Entry]\nName=Remove\nExec=vantrel-setup --uninstall\n");
        client::test::write_file(folder / "files/share/mime/packages/vantrel-hvk.xml",
                                 "<mime-info/>\n");
        fs::copy_file(SCHEMA_GAUGE, folder / "schema_gauge");
        client::test::write_file(folder / "LICENSE.TXT", "licence\n");
        set = {folder.path(), GetFileSha256(database)};
    }
};

}  // namespace quorvane::setup::test

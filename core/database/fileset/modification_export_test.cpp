/*
 * Tests export_modification_file_set against a fixture database that the shared import fills from
 * hand-written file sets. One test is a round trip: the export must give back the imported files
 * byte for byte, and importing them again must skip or update rows by their flags. Other tests
 * cover the id filter and a database of an old schema. The rest are refusals: existing files,
 * missing folders, structures that would not read back, names that cannot be written, a file-size
 * limit, a sync that reports a lost write, and links in shared folders. After each of these, a
 * folder listing taken before and after shows the export left nothing behind.
 */
#include "core/database/fileset/modification_export.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/database/fileset/modification_import.h"
#include "core/database/modification_database.h"
#include "testlib/expect_error.h"
#include "testlib/file_text.h"
#include "testlib/folder_names.h"
#include "testlib/modification_database_fixture.h"
#include "testlib/modification_file_sets.h"
#include "testlib/ordinary_user.h"
#include "testlib/recorded_syncs.h"
#include "testlib/swapping_link.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

using test::file_text;
using test::mod_items;
using test::molfile_text;
using test::record_id;
using test::sd_record;

class ExportTest : public test::ModificationDatabaseFixture {
  protected:
    // modification_import() returns one import object shared by every test, so any import a failed
    // assertion left open is rolled back here before the fixture closes the database.
    void TearDown() override {
        modification_import().end(false);
        ModificationDatabaseFixture::TearDown();
    }

    // Imports the files and returns the actions, one letter each.
    std::string import(const std::string& sd, const std::string& alt, const std::string& uni) {
        ModificationImport& run = modification_import();
        run.begin(sd.c_str(), alt.c_str(), uni.c_str());
        std::string actions;
        // The guard stops the loop after 100 calls, so a reader that never reports its end cannot
        // hang a test; the five-record sets used here end well before that.
        for (int guard = 0; guard < 100; ++guard) {
            run.import_record();
            // A call that only reaches the end of one input and closes it leaves the message empty
            // and adds no letter. The result therefore has one letter per record: 'I' created, 'U'
            // updated, 'S' skipped or unchanged, 'E' failed.
            if (!run.message().empty()) {
                actions += run.action();
            }
            // more() turns 0 once all three inputs are closed; records are taken from the SD file
            // first, then from the alternative names, then from the UniProt terminal names.
            if (run.more() == 0) {
                break;
            }
        }
        // Commits every record of the run in the one transaction that begin opened.
        run.end(true);
        return actions;
    }

    void export_to(const std::string& base, bool use_filter = false,
                   const char* id_list = nullptr) {
        // The three suffixes match those write_file_set uses, so the round trip can compare the
        // files pair by pair.
        export_modification_file_set(database_file(), (base + ".sdf").c_str(),
                                     (base + ".altnames.tsv").c_str(),
                                     (base + ".uniterms.tsv").c_str(), use_filter, id_list);
    }

    // Sorted or not, two listings from the same helper compare equal only if the export created or
    // removed nothing.
    std::vector<std::string> files() const { return test::folder_names(folder_.path()); }

    // A file set whose comments hold tabs, backslashes and line breaks.
    void write_file_set(const std::string& base) {
        // The first record's comments hold escape sequences for a tab, a backslash and a line
        // break, which the import unescapes; the export must write them back as the same bytes.
        // The flags are local edit then enabled, so "Ac" ("YY") is a local edit.
        const std::string sd =
            sd_record(molfile_text(*test::acetyl_lysine()),
                      mod_items(record_id(1), "Lys(Ac)", "K-residue", "N6-acetyllysine",
                                "tab\\there\\\\\\t\\nnew line", "NN")) +
            sd_record(molfile_text(*test::acetyl_terminal()),
                      mod_items(record_id(2), "Ac", "N-terminal", "", "", "YY"));
        test::write_file(base + ".sdf", sd);
        // Both names lead to the residue modification "Lys(Ac)" (terminal " "); row 12 has
        // transform "d" and flags "YN", so it is a local edit.
        test::write_file(base + ".altnames.tsv",
                         test::tab_text({test::kAltNameHeader,
                                         {record_id(11), "AcK", "Lys(Ac)", " ", "", "a\\\\b", "NY"},
                                         {record_id(12), "dAcK", "Lys(Ac)", " ", "d", "", "YN"}}));
        // One terminal name that joins the N-terminal "Ac" to the residue modification "Lys(Ac)".
        test::write_file(base + ".uniterms.tsv",
                         test::tab_text({test::kUniTermHeader,
                                         {record_id(21), "N-acetyl-Lys(Ac)", "N", "Ac", "",
                                          "Lys(Ac)", "", "x\\ty", "NY"}}));
    }
};

TEST_F(ExportTest, ImportExportImportGivesTheSameBytesAndOnlyUpdates) {
    const std::string in = folder_.file("in");
    write_file_set(in);
    // Two modifications, two alternative names and one terminal name, all new, give five 'I's.
    EXPECT_EQ(import(in + ".sdf", in + ".altnames.tsv", in + ".uniterms.tsv"), "IIIII");
    const std::string out = folder_.file("out");
    export_to(out);
    for (const char* suffix : {".sdf", ".altnames.tsv", ".uniterms.tsv"}) {
        EXPECT_TRUE(file_text(in + suffix) == file_text(out + suffix)) << suffix;
    }
    // Flags travel too: the local edits ("Ac", "dAcK") are skipped, everything else is what its
    // row holds and left unchanged.
    EXPECT_EQ(import(out + ".sdf", out + ".altnames.tsv", out + ".uniterms.tsv"), "SSSSS");
    test::run_sql(database_file(),
                  "update modifications set is_local_edit = 'N';"
                  "update alt_mod_names set is_local_edit = 'N';");
    // The rows whose flag the file gives otherwise are updated.
    EXPECT_EQ(import(out + ".sdf", out + ".altnames.tsv", out + ".uniterms.tsv"), "SUSUS");
    const std::string again = folder_.file("again");
    export_to(again);
    // The updates wrote back the flags the file gives, so a second export repeats the first byte
    // for byte.
    EXPECT_EQ(file_text(again + ".sdf"), file_text(out + ".sdf"));
}

TEST_F(ExportTest, FilterSelectsEachTableByItsOwnIdentifiers) {
    const std::string in = folder_.file("in");
    write_file_set(in);
    import(in + ".sdf", in + ".altnames.tsv", in + ".uniterms.tsv");
    const std::string only = folder_.file("only");
    // Empty entries between commas are ignored. record_id(2) selects a modification, and the
    // second entry, matched ignoring case, selects alternative name 12: each table is filtered by
    // its own identifiers.
    const std::string list = ",," + test::record_id(2) + ",," + record_id(12).substr(0, 30) +
                             "0c";  // identifiers match ignoring case
    export_to(only, true, list.c_str());
    const std::string sd = file_text(only + ".sdf");
    // Data items are written with CRLF line ends; record 1 must be absent and record 2 present.
    EXPECT_EQ(sd.find(">  <id>\r\n" + record_id(1)), std::string::npos);
    EXPECT_NE(sd.find(">  <id>\r\n" + record_id(2) + "\r\n"), std::string::npos);
    EXPECT_EQ(file_text(only + ".altnames.tsv"),
              test::tab_text(
                  {test::kAltNameHeader, {record_id(12), "dAcK", "Lys(Ac)", " ", "d", "", "YN"}}));
    // No terminal name is selected, so that file has no rows and is not created.
    EXPECT_FALSE(std::filesystem::exists(only + ".uniterms.tsv"));

    const std::string none = folder_.file("none");
    // A list of commas only selects nothing: the SD file is still made, empty, and neither tab
    // file is made.
    export_to(none, true, ",,,");
    EXPECT_EQ(file_text(none + ".sdf"), "") << "the SD file is made even when empty";
    EXPECT_FALSE(std::filesystem::exists(none + ".altnames.tsv"));
    EXPECT_ERROR(export_to(folder_.file("x"), true, nullptr), std::runtime_error,
                 "Export filter is turned ON but 'id_list' is NULL.");
}

TEST_F(ExportTest, ReadsOlderDatabasesWithoutWritingThem) {
    const std::string old = folder_.file("old.database");
    // A schema-3 database built by hand: its structure column is named molfile, and the stored
    // molfile ends its first line with CRLF and its last with LF.
    test::run_sql(old,
                  "create table modifications (id text, primary_name text, molfile text, "
                  "residue_code text, terminal_endpoint text, uniprot_name text, "
                  "uniprot_name_dform text, gpmaw_name text, comments text, is_local_edit text, "
                  "is_enabled text);"
                  "create table alt_mod_names (id text, alternative_name text, modification_id "
                  "text, transform text, comments text, is_local_edit text, is_enabled text);"
                  "create table uniprot_terminal_names (id text, name text, terminal_mod_id "
                  "text, residue_code text, residue_mod_id text, residue_transform text, "
                  "comments text, is_local_edit text, is_enabled text);"
                  "create table database_version (version_string text);"
                  "create table xlation_ids (id text);"
                  "insert into database_version values ('3');"
                  "insert into modifications values ('" +
                      record_id(7) +
                      "', 'Ac', 'name' || x'0D0A' || 'M  END' || x'0A', ' ', 'N', null, null, "
                      "'Acetyl', 'two' || x'0A' || 'lines', 'N', 'Y');");
    const std::string bytes = file_text(old);
    const std::string sd = folder_.file("old.sdf");
    export_modification_file_set(old, sd.c_str(), nullptr, nullptr, false, nullptr);
    test::SdItems items = mod_items(record_id(7), "Ac", "N-terminal", "", "two\\nlines");
    items[6].second = "Acetyl";
    // The exported molfile has LF line ends only, and the two-line comment is written escaped.
    EXPECT_EQ(file_text(sd), sd_record("name\nM  END\n", items));
    // Comparing the whole file shows that opening the old database changed none of its bytes.
    EXPECT_TRUE(file_text(old) == bytes) << "the export only reads";
    test::run_sql(old, "update database_version set version_string = '6';");
    EXPECT_ERROR(export_modification_file_set(old, folder_.file("six.sdf").c_str(), nullptr,
                                              nullptr, false, nullptr),
                 std::runtime_error, "Database version '6' is not supported.");
}

TEST_F(ExportTest, FailuresLeaveNoFileBehind) {
    const std::string in = folder_.file("in");
    write_file_set(in);
    import(in + ".sdf", in + ".altnames.tsv", in + ".uniterms.tsv");
    const auto before = files();

    const std::string base = folder_.file("set");
    test::write_file(base + ".uniterms.tsv", "keep");
    // The existing terminal names file stops the export, and its content "keep" is left as it was.
    EXPECT_ERROR(export_to(base), std::runtime_error,
                 "UniProt terminal names file '" + base + ".uniterms.tsv' already exists.");
    EXPECT_EQ(file_text(base + ".uniterms.tsv"), "keep");
    std::filesystem::remove(base + ".uniterms.tsv");

    const std::string missing = folder_.file("missing/set.altnames.tsv");
    // The SD file is created first, then the alternative names file fails in a folder that does
    // not exist.
    EXPECT_ERROR(export_modification_file_set(database_file(), (base + ".sdf").c_str(),
                                              missing.c_str(), nullptr, false, nullptr),
                 std::runtime_error,
                 "Unable to create the file '" + missing + "': No such file or directory");
    EXPECT_EQ(files(), before) << "the SD file written first is removed again";

    // A structure that would not read back as one record is refused.
    for (const char* structure : {"'name' || x'0A' || 'M  END' || x'0A' || '$$$$'",
                                  "'name' || x'0A' || '$$$$' || x'0A' || 'M  END'", "''", "null"}) {
        test::run_sql(database_file(), std::string("update modifications set structure = ") +
                                           structure + " where primary_name = 'Ac';");
        EXPECT_THROW(export_to(base), std::runtime_error) << structure;
        EXPECT_EQ(files(), before) << structure;
    }
    // A database file that does not exist is named in the message; with all three file names null,
    // nothing else is attempted.
    EXPECT_ERROR(export_modification_file_set(folder_.file("none.database"), nullptr, nullptr,
                                              nullptr, false, nullptr),
                 std::runtime_error,
                 "Vantrel modification database file '" + folder_.file("none.database") +
                     "' does not exist.");
}

// A name the export cannot take is told as the clients' writers tell it: one ending in "/" or
// "/." names a missing folder, and one too long for a file name says how long one may be (not a
// conversion to another text encoding). Nothing is made.
TEST_F(ExportTest, NamesThatCannotBeWrittenSayWhy) {
    // "new.sdf" is never created, so a name that ends in "/" or "/." points into a folder that is
    // not there.
    const std::string missing = folder_.file("new.sdf");
    // A final name part of 1044 characters, longer than the 1039 the expected message allows.
    const std::string too_long = folder_.file(std::string(1040, 'n') + ".sdf");
    const std::vector<std::string> before = test::folder_names(folder_.path());
    struct Case {
        std::string name;
        std::string why;
    };
    for (const Case& c : std::vector<Case>{
             {missing + "/", "its name ends in \"/\", and there is no folder \"" + missing + "\"."},
             {missing + "/.",
              "its name ends in \"/.\", and there is no folder \"" + missing + "\"."},
             {too_long, "its name is too long (a file name may have at most 1039 characters)."}}) {
        // The trace is cut to 80 characters, which keeps the long name out of failure output.
        SCOPED_TRACE(c.name.substr(0, 80));
        EXPECT_ERROR(export_modification_file_set(database_file(), c.name.c_str(), nullptr, nullptr,
                                                  false, nullptr),
                     std::runtime_error, "Unable to create the file '" + c.name + "': " + c.why);
    }
    EXPECT_EQ(test::folder_names(folder_.path()), before);
}

// A file system that takes no more bytes: the write fails, the export says which file and
// removes what it made. Run in a child process whose file-size limit is low.
TEST_F(ExportTest, AFullFileSystemFailsTheExport) {
    const std::string in = folder_.file("in");
    write_file_set(in);
    import(in + ".sdf", in + ".altnames.tsv", in + ".uniterms.tsv");
    // Closed before the fork, so the parent and the child hold no SQLite connection in common.
    close_modification_database();
    const auto before = files();
    const std::string base = folder_.file("full");
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(channel[0]);
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG ("File too large") instead
        // of killing the child.
        signal(SIGXFSZ, SIG_IGN);
        // A 600-byte limit on any file the child writes; the expected message shows the SD file
        // reaching it first.
        const rlimit limit{600, 600};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string message = "no failure";
        try {
            export_to(base);
        } catch (const std::exception& error) {
            message = error.what();
        }
        const ssize_t written = write(channel[1], message.data(), message.size());
        // _exit leaves at once without running the test framework's exit handlers in the child.
        // The exit code is 0 only if the whole message reached the pipe.
        _exit(written == static_cast<ssize_t>(message.size()) ? 0 : 1);
    }
    close(channel[1]);
    std::string message;
    char buffer[256];
    // Reads until end of file, which comes when the child exits. That can happen only because the
    // parent closed its own write end above.
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) {
        message.append(buffer, static_cast<std::size_t>(n));
    }
    close(channel[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(message, "Writing to '" + base + ".sdf' failed: File too large");
    EXPECT_EQ(files(), before);
}

// Files reported written are on the disk: a write the disk lost fails the export when the file
// is synced, and nothing of the export is left.
TEST_F(ExportTest, AWriteTheDiskLostFailsTheExport) {
    const std::string in = folder_.file("in");
    write_file_set(in);
    import(in + ".sdf", in + ".altnames.tsv", in + ".uniterms.tsv");
    const auto before = files();
    const std::string base = folder_.file("lost");
    std::string message = "no failure";
    // A disk that reports a lost write only at the sync, as network and thinly provisioned
    // disks can.
    test::RecordedSyncs::FailWith(EIO);
    try {
        export_to(base);
    } catch (const std::exception& error) {
        message = error.what();
    }
    test::RecordedSyncs::FailWith(0);
    // The SD file is the first one written, so its sync is the first to fail.
    EXPECT_EQ(message, "Writing to '" + base + ".sdf' failed: Input/output error");
    EXPECT_EQ(files(), before);
}

// The export walks the path as every writer of this system does: in a sticky shared folder
// another user's link is not followed, below another user's folder their link leads only to
// what they own, and a folder swapped for a link meanwhile never takes the file.
TEST_F(ExportTest, TheExportKeepsTheWritersRulesOfThePath) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "another user's links need root";
    }
    const std::string shared = folder_.file("T");
    const std::string root_only = folder_.file("R");
    // The fixture folder must be readable and searchable by the ordinary user, who makes the links
    // below.
    chmod(folder_.path().c_str(), 0755);
    ASSERT_TRUE(std::filesystem::create_directory(shared));
    chmod(shared.c_str(), 01777);
    ASSERT_TRUE(std::filesystem::create_directory(root_only));
    chmod(root_only.c_str(), 0700);
    // The ordinary user makes T/dir linking to R, a folder T/bd, and T/bd/l linking to R. The
    // three return values are summed, so "0" means all three calls succeeded.
    ASSERT_EQ(test::as_ordinary_user([&] {
                  return std::to_string(symlink(root_only.c_str(), (shared + "/dir").c_str()) +
                                        mkdir((shared + "/bd").c_str(), 0777) +
                                        symlink(root_only.c_str(), (shared + "/bd/l").c_str()));
              }),
              "0");
    const std::string not_followed = "the link \"" + shared + "/dir\" in the shared folder \"" +
                                     shared +
                                     "\" belongs to another user, whose links there are not "
                                     "followed.";
    struct Case {
        std::string name;
        std::string why;
    };
    // The link is refused even when ".." follows it, and a relative name is refused the same way.
    // The last case goes through the user's own folder to a link leading to root's folder.
    const std::vector<Case> cases = {
        {shared + "/dir/mid.sdf", not_followed},
        {shared + "/dir/../dot.sdf", not_followed},
        {"dir/rel.sdf", not_followed},
        {shared + "/bd/l/in.sdf", "the link \"" + shared +
                                      "/bd/l\", made by another user, leads to \"" + root_only +
                                      "\", which that user does not own."},
    };
    const std::filesystem::path cwd = std::filesystem::current_path();
    // The relative name "dir/rel.sdf" is resolved from the shared folder; the old folder is
    // restored after the loop.
    std::filesystem::current_path(shared);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            export_modification_file_set(database_file(), c.name.c_str(), nullptr, nullptr, false,
                                         nullptr);
            ADD_FAILURE() << "exported";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Unable to create the file '" + c.name + "': " + c.why);
        }
    }
    std::filesystem::current_path(cwd);
    {
        const test::SwappingLink swapping(shared, root_only);
        ASSERT_TRUE(swapping.Started());
        // Over 150 tries, refusals are expected and ignored; only where the files land is checked
        // below.
        for (int k = 0; k < 150; ++k) {
            const std::string name = shared + "/d/r" + std::to_string(k) + ".sdf";
            try {
                export_modification_file_set(database_file(), name.c_str(), nullptr, nullptr, false,
                                             nullptr);
            } catch (const std::runtime_error&) {
                // Refused while the link stood there.
            }
        }
    }
    // No try, refused or not, ever placed a file in the root-only folder.
    EXPECT_TRUE(test::folder_names(root_only).empty());
}

}  // namespace
}  // namespace quorvane

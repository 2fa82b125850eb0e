#include "core/database/fileset/modification_import.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/database/modification_database.h"
#include "core/database/modification_loading.h"
#include "core/database/sqlite3x.h"
#include "core/molecule/mdl/mdl_writer.h"
#include "core/protein/registry/modification_translator.h"
#include "pathwalk/in_place_records.h"
#include "testlib/expect_error.h"
#include "testlib/file_text.h"
#include "testlib/modification_database_fixture.h"
#include "testlib/modification_file_sets.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

using test::mod_items;
using test::molfile_text;
using test::record_id;
using test::sd_record;

struct Step {
    char data_type;
    char action;
    std::string message;
};

class ImportTest : public test::ModificationDatabaseFixture {
  protected:
    void TearDown() override {
        modification_import().end(false);
        ModificationDatabaseFixture::TearDown();
    }

    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = folder_.file(name);
        test::write_file(path, bytes);
        return path;
    }

    // Runs a whole import of the files given (empty: none) and ends it.
    std::vector<Step> import(const std::string& sd, const std::string& alt_names = "",
                             const std::string& uniterms = "", bool accept = true) {
        const std::string sd_path = sd.empty() ? "" : file("mods.sdf", sd);
        const std::string alt_path = alt_names.empty() ? "" : file("mods.altnames.tsv", alt_names);
        const std::string uni_path = uniterms.empty() ? "" : file("mods.uniterms.tsv", uniterms);
        ModificationImport& run = modification_import();
        run.begin(sd.empty() ? nullptr : sd_path.c_str(),
                  alt_names.empty() ? nullptr : alt_path.c_str(),
                  uniterms.empty() ? nullptr : uni_path.c_str());
        std::vector<Step> steps;
        for (int guard = 0; guard < 1000; ++guard) {
            run.import_record();
            if (!run.message().empty()) {
                steps.push_back({run.data_type(), run.action(), run.message()});
            }
            if (run.more() == 0) {
                break;
            }
        }
        run.end(accept);
        return steps;
    }

    // Begins the import of `count` new records of each kind: residue modifications drawn
    // without stereo (so that their skeleton twins are looked for), alternative names and
    // UniProt terminal names of the acetyl group on those modifications. Batches of other
    // numbers hold other names and ids.
    void begin_batch(unsigned batch, unsigned count) {
        std::string sd;
        std::vector<std::vector<std::string>> alt_names = {test::kAltNameHeader};
        std::vector<std::vector<std::string>> uniterms = {test::kUniTermHeader};
        for (unsigned i = 0; i < count; ++i) {
            const std::string n = std::to_string(batch) + "-" + std::to_string(i);
            const unsigned id = 10000 * (batch + 1) + 10 * i;
            sd += sd_record(
                molfile_text(*test::acetyl_glycine()),
                mod_items(record_id(id), "Gly(Ac)-" + n, "G-residue", "", "", "NY", "extra-" + n));
            alt_names.push_back({record_id(id + 1), "AcK-" + n, "Lys(Ac)", " ", "", "", "NY"});
            // Each names the acetyl group on another residue: a UniProt text reads one name for
            // the same.
            uniterms.push_back(
                {record_id(id + 2), "N-acetyl-" + n, "N", "Ac", "", "Gly(Ac)-" + n, "", "", "NY"});
        }
        const std::string sd_path = file("batch.sdf", sd);
        const std::string alt_path = file("batch.altnames.tsv", test::tab_text(alt_names));
        const std::string uni_path = file("batch.uniterms.tsv", test::tab_text(uniterms));
        modification_import().begin(sd_path.c_str(), alt_path.c_str(), uni_path.c_str());
    }

    // Imports the records of the running import up to its end; the records created.
    static int import_all() {
        ModificationImport& run = modification_import();
        int created = 0;
        do {
            run.import_record();
            created += !run.message().empty() && run.action() == 'I' ? 1 : 0;
        } while (run.more() != 0);
        return created;
    }

    // The first column of every row of the select, joined by '|'.
    static std::string rows(const std::string& select) {
        sqlite3x::SqlCommand command(modification_database().connection, select);
        std::string text;
        for (sqlite3x::SqlReader row = command.open_reader(); row.read();) {
            text += (text.empty() ? "" : "|") + row.get_text(0);
        }
        return text;
    }
};

std::string actions(const std::vector<Step>& steps) {
    std::string text;
    for (const Step& step : steps) {
        text += std::string(1, step.data_type) + step.action + " ";
    }
    return text;
}

// Drawn on first use: the residue drawings are not loaded before main.
#define kLysAc molfile_text(*test::acetyl_lysine())
#define kCysAc molfile_text(*test::acetyl_cysteine())
#define kGlyAc molfile_text(*test::acetyl_glycine())
#define kAcetyl molfile_text(*test::acetyl_terminal())
#define kAmide molfile_text(*test::amide_terminal())

std::string mods_file() {
    return sd_record(kLysAc, mod_items(record_id(1), "Lys(Ac)", "K-residue", "N6-acetyllysine",
                                       "Acetylated\\tlysine\\nline two\\\\end")) +
           sd_record(kAcetyl, mod_items(record_id(2), "Ac", "N-terminal")) +
           sd_record(kAmide, mod_items(record_id(3), "NH2", "C-terminal"));
}

std::string alt_names_file() {
    return test::tab_text({test::kAltNameHeader,
                           {record_id(11), "AcK", "Lys(Ac)", " ", "", "", "NY"},
                           {record_id(12), "Acetyl", "Ac", "N", "", "", "NY"}});
}

std::string uniterms_file() {
    return test::tab_text({test::kUniTermHeader,
                           {record_id(21), "N-acetylserine", "N", "Ac", "S", "", "", "", "NY"}});
}

TEST_F(ImportTest, ImportsTheThreeFilesAndTheNamesResolve) {
    const auto steps = import(mods_file(), alt_names_file(), uniterms_file());
    EXPECT_EQ(actions(steps), "RI NI CI AI AI UI ");
    EXPECT_EQ(steps[0].message, " 'Lys(Ac)' modification record created.");
    EXPECT_EQ(steps[3].message, " 'AcK' alternative name record created.");
    EXPECT_EQ(steps[5].message, " 'N-acetylserine' UniProt terminal name record created.");

    EXPECT_EQ(rows("select comments from modifications where primary_name = 'Lys(Ac)'"),
              "Acetylated\tlysine\r\nline two\\end");
    EXPECT_EQ(rows("select residue_code || terminal_endpoint || coalesce(uniprot_name, '') from "
                   "modifications "
                   "where id <> '' order by id"),
              "K N6-acetyllysine| N| C");
    // Acetyl: C2H2O; average mass 2 * 12.011 + 2 * 1.008 + 15.999 (IUPAC abridged).
    sqlite3x::SqlCommand select(modification_database().connection,
                                "select mw_delta, fmla_delta, structure_key_unique_extra, "
                                "is_local_edit || is_enabled from modifications where id = ?");
    select.bind_text(1, record_id(2));
    sqlite3x::SqlReader row = select.open_reader();
    ASSERT_TRUE(row.read());
    EXPECT_NEAR(row.get_double(0), 42.037, 0.002);
    EXPECT_EQ(row.get_text(1), "C2H2O1");
    EXPECT_EQ(row.get_text(2), "-");
    EXPECT_EQ(row.get_text(3), "NY");
    row.release();
    EXPECT_EQ(rows("select transform is null from alt_mod_names"), "1|1");
    EXPECT_EQ(rows("select residue_mod_id from uniprot_terminal_names"), "");

    default_translator().clear();
    load_modifications_by_names({"N6-ACETYLLYSINE", "ack", "N-acetylserine", "Acetyl"});
    EXPECT_TRUE(default_translator().try_name2modification("Lys(Ac)"));
    char transform = 0;
    EXPECT_EQ(default_translator().try_any_name2modification("AcK", transform)->name, "Lys(Ac)");
    EXPECT_EQ(default_translator()
                  .name2terminal_mod_complex("N-acetylserine", 0)
                  .terminal_modification_name,
              "Ac");
}

// RDKit writes a value ending in a line break as its line and two empty lines: both records
// of such a file are created, their values as RDKit reads them back (lines joined by a blank).
TEST_F(ImportTest, ValuesEndingInLineBreaksAsRDKitWritesThemImport) {
    const auto steps =
        import(test::file_text("../../clients/shared/testdata/sd/rdkit_value_line_breaks.sdf"));
    EXPECT_EQ(actions(steps), "NI CI ");
    EXPECT_EQ(steps[0].message, " 'Pfp' modification record created.");
    EXPECT_EQ(rows("select primary_name || '|' || terminal_endpoint || '|' || "
                   "coalesce(uniprot_name, '-') || '|' || comments || '|' || is_enabled "
                   "from modifications where id <> '' order by id"),
              "Pfp|N|-|pentafluoropropionyl from a text file|Y|"
              "NHPr|C|-|N-propyl amide|Y");
}

TEST_F(ImportTest, ReimportUpdatesSkipsLocalEditsAndNeverRenames) {
    import(mods_file(), alt_names_file(), uniterms_file());
    test::run_sql(database_file(),
                  "update modifications set is_local_edit = 'Y', primary_name = 'Amide' where "
                  "primary_name = 'NH2'; update alt_mod_names set is_local_edit = 'Y';");
    const std::string renamed =
        sd_record(kLysAc, mod_items(record_id(1), "Lys(Acetyl)", "K-residue")) +
        mods_file().substr(mods_file().find("$$$$\r\n") + 6);
    const auto steps = import(renamed, alt_names_file(), uniterms_file());
    // The records the rows already hold are left as they are and say so; the renamed one is
    // updated, keeping its stored name.
    EXPECT_EQ(actions(steps), "RU NS CS AS AS US ");
    EXPECT_EQ(steps[0].message, " 'Lys(Ac)' modification record updated.");
    EXPECT_EQ(steps[1].message, " 'Ac' modification record unchanged.");
    EXPECT_EQ(steps[5].message, " 'N-acetylserine' UniProt terminal name record unchanged.");
    EXPECT_EQ(steps[2].message,
              "'Amide' modification record has local modifications. WARNING: Database "
              "modification 'Amide' is known as 'NH2' in the data file (matched by ID).");
    EXPECT_EQ(steps[3].message, "'AcK' alternative name has local modifications. ");
    EXPECT_EQ(rows("select primary_name || '/' || coalesce(uniprot_name, 'null') from "
                   "modifications where id <> '' order by id"),
              "Lys(Ac)/null|Ac/null|Amide/null");
}

// The sets of these tests are written anew for each import: written in another minute, they
// must still be the same files, or a record its row holds would read as changed.
TEST_F(ImportTest, TheSetsOfTheseTestsAreTheSameFilesWhenWrittenAMinuteLater) {
    const auto at_minute = [](int minute) {
        MdlWriter::instance().set_clock([minute] {
            std::tm time{};
            time.tm_year = 2026 - 1900;
            time.tm_min = minute;
            return time;
        });
    };
    at_minute(1);
    const std::string first = mods_file();
    at_minute(2);
    const std::string later = mods_file();
    MdlWriter::instance().set_clock({});
    EXPECT_EQ(later, first);
}

// Only a record that its row holds already is unchanged: a change in any one field of each kind
// is an update, and the row then holds it.
TEST_F(ImportTest, ARecordItsRowHoldsIsUnchangedAndAnyChangeIsAnUpdate) {
    import(mods_file(), alt_names_file(), uniterms_file());
    EXPECT_EQ(actions(import(mods_file(), alt_names_file(), uniterms_file())),
              "RS NS CS AS AS US ");
    const std::string before = rows("select count(*) from modifications") + "/" +
                               rows("select count(*) from alt_mod_names") + "/" +
                               rows("select count(*) from uniprot_terminal_names");
    const auto steps = import(
        sd_record(kLysAc, mod_items(record_id(1), "Lys(Ac)", "K-residue", "N6-acetyllysine",
                                    "Acetylated lysine")),
        test::tab_text({test::kAltNameHeader,
                        {record_id(11), "AcK", "Lys(Ac)", " ", "", "note", "NY"},
                        {record_id(12), "Acetyl", "Ac", "N", "", "", "NN"}}),
        test::tab_text({test::kUniTermHeader,
                        {record_id(21), "N-acetylserine", "N", "Ac", "S", "", "", "seen", "NY"}}));
    EXPECT_EQ(actions(steps), "RU AU AU UU ");
    EXPECT_EQ(rows("select comments from modifications where id = '" + record_id(1) + "'"),
              "Acetylated lysine");
    EXPECT_EQ(rows("select comments || is_enabled from alt_mod_names order by id"), "noteY|N");
    EXPECT_EQ(rows("select comments from uniprot_terminal_names"), "seen");
    EXPECT_EQ(rows("select count(*) from modifications") + "/" +
                  rows("select count(*) from alt_mod_names") + "/" +
                  rows("select count(*) from uniprot_terminal_names"),
              before);
}

TEST_F(ImportTest, FlagsAndIdentifiersAreKeptAsTheFileGivesThem) {
    import(sd_record(kAcetyl, mod_items(record_id(0xABC).substr(0, 29) + "abc", "Ac", "N-terminal",
                                        "", "", "YN")) +
           sd_record(kAmide, mod_items("", "NH2", "C-terminal")));
    EXPECT_EQ(rows("select id || is_local_edit || is_enabled from modifications where id <> ''"),
              record_id(0xABC) + "YN");
    // The same record named in capitals is the same row.
    const auto steps =
        import(sd_record(kAcetyl, mod_items(record_id(0xABC), "Ac", "N-terminal", "", "", "NN")));
    EXPECT_EQ(actions(steps), "NS ");
    test::run_sql(database_file(), "update modifications set is_local_edit = 'N';");
    EXPECT_EQ(actions(import(sd_record(
                  kAcetyl, mod_items(record_id(0xABC), "Ac", "N-terminal", "", "", "NY")))),
              "NU ");
    EXPECT_EQ(rows("select is_local_edit || is_enabled from modifications where id <> ''"), "NY");
}

TEST_F(ImportTest, BadRecordsAreReportedAndStoreNothing) {
    const std::string ala = molfile_text(*test::residue_copy(1));
    const std::string hydroxyl = molfile_text(*test::terminal_group({"O"}, false));
    const std::string hydrogen = molfile_text(*test::terminal_group({"H"}, false));
    struct Case {
        std::string record;
        std::string message;
    };
    const Case cases[] = {
        {sd_record(ala, mod_items(record_id(1), "Ala2", "A-residue")),
         "The structure 'Ala2' is a standard Ala residue. You cannot replace built-in standard "
         "structures."},
        {sd_record(hydroxyl, mod_items(record_id(1), "Hydroxy", "C-terminal")),
         "You cannot register a standard C-terminal structure."},
        {sd_record(hydrogen, mod_items(record_id(1), "Hydro", "N-terminal")),
         "You cannot register a standard N-terminal structure."},
        {sd_record(kAcetyl, mod_items(record_id(1), "Ac", "Q-terminal")),
         "Terminal type must be 'N' or 'C'."},
        {sd_record(kAcetyl, mod_items(record_id(1), "Ac", "N")),
         "Invalid modification type coding - expected a one-letter residue code followed by "
         "'-residue' or 'N-terminal' or 'C-terminal'."},
        {sd_record(kAcetyl, mod_items("12345", "Ac", "N-terminal")),
         "Invalid ID - expected 32 hexadecimal characters."},
        {sd_record(kAcetyl, mod_items("", "Ac", "N-terminal")),
         "Cannot create modification data with a blank ID. You must generate a 32-character "
         "hexadecimal unique ID."},
        {sd_record(kAcetyl, mod_items(record_id(1), "._inline_Ac", "N-terminal")),
         "Error validating primary name '._inline_Ac': Modification names starting with "
         "'._inline_' are not allowed to be registered."},
        {sd_record(kLysAc, mod_items(record_id(1), "Lys(Ac)", "K-residue", "N6-acetyl  lysine")),
         "Error validating UniProt name 'N6-acetyl  lysine': UniProt name may not hold two "
         "blanks in a row."},
        {sd_record(kLysAc, mod_items(record_id(1), "Lys(Ac)", "K-residue", "N6-acetyl;lysine")),
         "Error validating UniProt name 'N6-acetyl;lysine': Invalid character ';' in "
         "UniProt name 'N6-acetyl;lysine'."},
        {sd_record(kAcetyl, mod_items(record_id(1), "Ac", "N-terminal", "", "", "Y")),
         "Invalid flags 'Y' - expected two characters, each 'Y' or 'N' (local edit, enabled)."},
        {sd_record(kAcetyl, mod_items(record_id(1), "Ac", "N-terminal", "", "bad\\x")),
         "Bad escape-sequence '\\x'."},
        {sd_record(kAcetyl, mod_items(record_id(1), "Ac", "K-residue")),
         "Residue structures must have exactly two attachment points."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const auto steps = import(c.record);
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0].action, 'E');
        EXPECT_EQ(steps[0].message.substr(steps[0].message.find(": ") + 2), c.message);
        EXPECT_EQ(steps[0].message.rfind("Record 1, line ", 0), 0u) << steps[0].message;
        EXPECT_EQ(rows("select count(*) from modifications where id <> ''"), "0");
    }
}

// A molfile the reader refuses is placed where it is: in the SD file, by its name, at the line
// of that file, not at a line of some stream.
TEST_F(ImportTest, AMolfileErrorNamesTheFileAndItsLine) {
    std::string bad = kCysAc;
    std::size_t atom_line = 0;
    for (int line = 0; line < 4; ++line) {
        atom_line = bad.find('\n', atom_line) + 1;
    }
    bad.replace(atom_line + 31, 2, "Qq");
    const std::string good = sd_record(kLysAc, mod_items(record_id(1), "Lys(Ac)", "K-residue"));
    const std::string text = good + sd_record(bad, mod_items(record_id(2), "Cys(Ac)", "C-residue"));
    const std::size_t bad_line_offset = text.find("Qq", good.size());
    const auto line_of = [&text](std::size_t offset) {
        return std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n') +
               1;
    };
    const auto steps = import(text);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1].action, 'E');
    // The record is read to its end before its error is told: its name is known.
    const std::string prefix = "Record 2, line " + std::to_string(line_of(text.size() - 1)) +
                               ", \"Cys(Ac)\": Reading from '" + folder_.file("mods.sdf") +
                               "', line " + std::to_string(line_of(bad_line_offset)) +
                               ": Invalid atom (";
    EXPECT_EQ(steps[1].message.substr(0, prefix.size()), prefix) << steps[1].message;
}

// Input that is no regular file (a device, a FIFO) is refused at the start: it could give text
// without end, or none ever.
TEST_F(ImportTest, WhatIsNoRegularFileIsRefusedAtBegin) {
    const std::string fifo = folder_.file("pipe.sdf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string sd = file("mods.sdf", mods_file());
    for (const std::string& alt_names : {std::string("/dev/zero"), fifo}) {
        SCOPED_TRACE(alt_names);
        EXPECT_ERROR(modification_import().begin(sd.c_str(), alt_names.c_str(), nullptr),
                     std::runtime_error,
                     "Cannot open \"" + alt_names + "\": it is not a regular file.");
        EXPECT_ERROR(modification_import().import_record(), std::runtime_error,
                     "No import is in progress - VntlDsk_begin_import must start one before "
                     "records are imported.");
    }
}

// A staging folder beside the files holding a record of a writer that was stopped, or is still
// at work: a file written in place, or a set's commit record that does not read. The import
// reads nothing then, naming the file or the folder.
TEST_F(ImportTest, FilesBesideAWritersUnsettledRecordAreNotRead) {
    const std::string sd = std::filesystem::canonical(file("mods.sdf", mods_file())).string();
    const std::string staging =
        std::filesystem::path(sd).parent_path().string() + "/.vantrel-staging-Ab3dE6";
    std::filesystem::create_directory(staging);
    test::write_file(staging + "/0", "the new content");
    struct stat info {};
    ASSERT_EQ(stat(sd.c_str(), &info), 0);
    const std::string fields[] = {"Vantrel in-place rewrite 1", sd,  std::to_string(info.st_dev),
                                  std::to_string(info.st_ino),  "0", "end"};
    std::string record;
    for (const std::string& field : fields) {
        record += field + '\0';
    }
    test::write_file(staging + "/.vantrel-in-place", record);
    EXPECT_ERROR(modification_import().begin(sd.c_str(), nullptr, nullptr), std::runtime_error,
                 "The files to import are not read: The file \"" + sd +
                     "\" is being written in place, or was when the program writing it was "
                     "stopped, and is not read until it is whole; the next save of its writer's "
                     "user in that folder puts back its old content.");

    std::filesystem::remove(staging + "/.vantrel-in-place");
    test::write_file(staging + "/.vantrel-commit", "Vantrel staged set 1");
    EXPECT_ERROR(modification_import().begin(sd.c_str(), nullptr, nullptr), std::runtime_error,
                 "The files to import lie beside the staging folder of a set being saved whose "
                 "record cannot be read: \"" +
                     staging +
                     "\". Whether the set was left half replaced is unknown, so they are not "
                     "read. The files staged there are left as they are: check the set's files, "
                     "then remove the folder.");
}

// A rewrite folder beside the file, as a writer that writes another user's file in place keeps
// it, open to the file's readers: while the file holds a start of the copy or of the new content
// it is left half written and not read, the message naming the copy; once it holds the whole
// copy again, or something else, it is read.
TEST_F(ImportTest, AFileLeftHalfWrittenInPlaceIsNotReadNamingItsCopy) {
    const std::string sd = std::filesystem::canonical(file("mods.sdf", mods_file())).string();
    const std::string folder = std::filesystem::path(sd).parent_path().string();
    const std::string rewrite = folder + "/.vantrel-rewrite-Ab3dE6";
    std::filesystem::create_directory(rewrite);
    struct stat made {};
    struct stat info {};
    ASSERT_EQ(stat(rewrite.c_str(), &made), 0);
    ASSERT_EQ(stat(sd.c_str(), &info), 0);
    const auto identity = [](const struct stat& of) {
        return pathwalk::FileIdentity{static_cast<std::uint64_t>(of.st_dev),
                                      static_cast<std::uint64_t>(of.st_ino)};
    };
    test::write_file(rewrite + "/" + pathwalk::RewriteMarkName(identity(made)), "");
    pathwalk::RewriteRecord record;
    record.target = sd;
    record.name = "mods.sdf";
    record.file = identity(info);
    test::write_file(rewrite + "/.vantrel-in-place", pathwalk::RewriteRecordText(record));
    const std::string old_content = mods_file() + "$$$$\n";
    test::write_file(rewrite + "/.vantrel-backup", old_content);
    test::write_file(rewrite + "/.vantrel-new", "the new content");
    const struct {
        std::string file;
        bool read;
    } cases[] = {{old_content.substr(0, 100), false},
                 {"the new", false},
                 {"", false},
                 {old_content, true},
                 {"written since", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::resize_file(sd, 0);
        test::write_file(sd, c.file);
        ASSERT_EQ(test::file_text(sd), c.file);
        if (c.read) {
            modification_import().begin(sd.c_str(), nullptr, nullptr);
            modification_import().end(false);
            continue;
        }
        EXPECT_ERROR(modification_import().begin(sd.c_str(), nullptr, nullptr), std::runtime_error,
                     "The files to import are not read: The file \"" + sd +
                         "\" is being written in place, or was when the program writing it was "
                         "stopped, and is not read until it is whole; its old content is kept in "
                         "\"" +
                         rewrite +
                         "/.vantrel-backup\", which the next save in its folder by anyone who "
                         "may write the file puts back.");
    }
}

// The log names a refused record by its own kind, whatever the record before it was.
TEST_F(ImportTest, ARefusedRecordIsLoggedAsItsOwnKind) {
    const std::string molfile_without_counts = "name\n\n\nno counts\nM  END\n";
    const auto steps =
        import(sd_record(kAcetyl, mod_items(record_id(1), "Ac", "N-terminal")) +
               sd_record(kLysAc, mod_items(record_id(2), "._inline_K", "K-residue")) +
               sd_record(kAcetyl, mod_items(record_id(3), "Ac", "N-terminal")) +
               sd_record(kAmide, mod_items("12345", "NH2", "C-terminal")) +
               sd_record(kLysAc, mod_items(record_id(4), "Lys(Ac)", "K-residue")) +
               sd_record(kAcetyl, mod_items(record_id(5), "Ac2", "Q-terminal")) +
               sd_record(kLysAc, mod_items(record_id(6), "Lys(Ac)2", "")) +
               sd_record(molfile_without_counts, mod_items(record_id(7), "X", "N-terminal")));
    EXPECT_EQ(actions(steps), "NI RE NE CE RI ?E ?E ?E ");
}

TEST_F(ImportTest, IdenticalUniprotNamesOfBothFormsAreRefused) {
    test::SdItems items = mod_items(record_id(1), "Lys(Ac)", "K-residue", "N6-acetyllysine");
    items[5].second = "N6-acetyllysine";
    const auto steps = import(sd_record(kLysAc, items));
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].message.substr(steps[0].message.find(": ") + 2),
              "Uniprot names cannot be identical for the L- and D-form of a residue.");
}

// Updates run the checks of inserts: a record cannot become a duplicate or change its kind.
TEST_F(ImportTest, UpdatesAreCheckedLikeInserts) {
    import(mods_file());
    const auto steps =
        import(sd_record(kCysAc, mod_items(record_id(2), "Ac", "C-residue")) +
               sd_record(kLysAc, mod_items(record_id(9), "Lys(Acetyl)", "K-residue")) +
               sd_record(kAmide, mod_items(record_id(1), "Lys(Ac)", "C-terminal")) +
               sd_record(kLysAc, mod_items(record_id(9), "Lys(Acetyl)", "K-residue", "", "", "NY",
                                           "second drawing")));
    ASSERT_EQ(actions(steps), "RE RE CE RI ");
    EXPECT_NE(steps[0].message.find("The modification 'Ac' is stored as a N-terminal "
                                    "modification; the data file gives it as a residue "
                                    "modification (matched by ID)."),
              std::string::npos)
        << steps[0].message;
    EXPECT_NE(
        steps[1].message.find("The K-residue structure 'Lys(Acetyl)' is a duplicate of 'Lys(Ac)'."),
        std::string::npos)
        << steps[1].message;
    EXPECT_NE(steps[2].message.find("is stored as a residue modification"), std::string::npos);
    EXPECT_EQ(rows("select count(*) from modifications where id <> ''"), "4");
}

TEST_F(ImportTest, NamesThatWouldBreakTheRegistryFillAreRefused) {
    import(mods_file());
    const auto steps = import(
        sd_record(kCysAc, mod_items(record_id(4), "Cys(Ac)", "C-residue", "n6-ACETYLlysine")),
        test::tab_text({test::kAltNameHeader,
                        {record_id(11), "N6-acetyllysine", "Lys(Ac)", " ", "d", "", "NY"},
                        {record_id(12), "AcK", "Lys(Ac)", "", "x", "", "NY"},
                        {record_id(13), "N6-acetyllysine", "Lys(Ac)", " ", "", "", "NY"},
                        {record_id(14), "AcK", "Lys(Acetyl)", " ", "", "", "NY"}}),
        test::tab_text(
            {test::kUniTermHeader,
             {record_id(21), "N-acetylserine", "N", "Ac", "Z", "", "", "", "NY"},
             {record_id(22), "N-acetylserine", "N", "Ac", "S", "", "x", "", "NY"},
             {record_id(23), "N-acetyl-Lys(Ac)", "N", "Ac", "K", "Lys(Ac)", "", "", "NY"},
             {record_id(24), "N-acetylserine", "C", "Ac", "S", "", "", "", "NY"}}));
    ASSERT_EQ(actions(steps), "RE AE AE AI AE UE UE UE UE ");
    const auto reason = [&](std::size_t i) {
        const std::string& m = steps.at(i).message;
        return m.substr(m.find(": ") + 2);
    };
    EXPECT_EQ(reason(0),
              "A UniProt name of 'Cys(Ac)' is already a UniProt or alternative name of 'Lys(Ac)'.");
    EXPECT_EQ(reason(1),
              "'N6-acetyllysine' alternative name with transform 'd' conflicts with Uniprot name "
              "configuration for 'Lys(Ac)'.");
    EXPECT_EQ(reason(2), "Invalid transform 'x' - expected 'd' (D-form) or nothing.");
    EXPECT_EQ(reason(4),
              "The referenced primary name does not exist in the database "
              "('Lys(Acetyl)').");
    EXPECT_NE(reason(5).find("'Z'"), std::string::npos) << reason(5);
    EXPECT_EQ(reason(6), "Unsupported residue transform 'x'.");
    EXPECT_EQ(reason(7),
              "A UniProt terminal name names either a residue code or a residue modification.");
    EXPECT_EQ(reason(8),
              "The referenced primary name does not exist in the database "
              "(C-terminal 'Ac').");
}

// A name that would lead texts to two enabled modifications of one namespace is refused, naming
// the other record; a disabled record or name, and a name at another end, are no such name.
TEST_F(ImportTest, ANameOfAnotherEnabledModificationIsRefused) {
    import(mods_file(), alt_names_file());
    const std::string methylamide = molfile_text(*test::terminal_group({"N", "C"}, false));
    const auto steps = import(
        sd_record(kCysAc, mod_items(record_id(4), "lys(ac)", "C-residue")) +
            sd_record(kCysAc, mod_items(record_id(4), "ACK", "C-residue")) +
            sd_record(kCysAc, mod_items(record_id(4), "Lys(Ac)", "C-residue", "", "", "NN")) +
            sd_record(methylamide, mod_items(record_id(5), "ac", "C-terminal")) +
            sd_record(kGlyAc, mod_items(record_id(6), "Gly(Ac)", "G-residue")),
        test::tab_text({test::kAltNameHeader,
                        {record_id(15), "lys(AC)", "Ac", "N", "", "", "NY"},
                        {record_id(16), "nh2", "ac", "C", "", "", "NY"},
                        {record_id(17), "nh2", "ac", "C", "", "", "NN"},
                        // Moved from Lys(Ac): no longer a name of Lys(Ac).
                        {record_id(11), "AcK", "Gly(Ac)", " ", "", "", "NY"}}));
    ASSERT_EQ(actions(steps), "RE RE RI CI RI AI AE AI AU ");
    const auto reason = [&](std::size_t i) {
        const std::string& m = steps.at(i).message;
        return m.substr(m.find(": ") + 2);
    };
    const std::string advice =
        ". Protein texts could not tell the two apart: choose another name, or disable that "
        "modification first.";
    EXPECT_EQ(reason(0),
              "The name 'lys(ac)' already names the Lys residue modification 'Lys(Ac)' (C8 H14 "
              "N2 O2; its primary name)" +
                  advice);
    EXPECT_EQ(reason(1),
              "The name 'ACK' already names the Lys residue modification 'Lys(Ac)' (C8 H14 N2 "
              "O2; its alternative name)" +
                  advice);
    EXPECT_EQ(reason(6),
              "The name 'nh2' already names the C-terminal modification 'NH2' (H2 N; its "
              "primary name)" +
                  advice);
    EXPECT_EQ(rows("select alternative_name || '>' || md.primary_name from alt_mod_names amn "
                   "join modifications md on md.id = amn.modification_id order by amn.id"),
              "AcK>Gly(Ac)|Acetyl>Ac|lys(AC)>Ac|nh2>ac");

    // Enabling the stored namesake is refused as inserting it would have been.
    const auto enabling =
        import(sd_record(kCysAc, mod_items(record_id(4), "Lys(Ac)", "C-residue", "", "", "NY")));
    EXPECT_EQ(actions(enabling), "RE ");
    EXPECT_NE(enabling.at(0).message.find("'Lys(Ac)' already names the Lys residue"),
              std::string::npos)
        << enabling.at(0).message;
    EXPECT_EQ(rows("select is_enabled from modifications where id = '" + record_id(4) + "'"), "N");
}

// A UniProt terminal name that UniProt texts would read as another record's, a residue
// modification's name among them, is refused naming it; a disabled one is taken, and enabling it
// is refused as inserting it would have been.
TEST_F(ImportTest, AUniprotTerminalNameOfAnotherRecordIsRefused) {
    const std::string methyl_ester = molfile_text(*test::terminal_group({"O", "C"}, false));
    import(mods_file() + sd_record(methyl_ester, mod_items(record_id(5), "OMe", "C-terminal")), "",
           test::tab_text({test::kUniTermHeader,
                           { record_id(21),
                             "Serine amide",
                             "C",
                             "NH2",
                             "S",
                             "",
                             "",
                             "",
                             "NY" }}));
    const auto steps = import(
        "", "",
        test::tab_text({test::kUniTermHeader,
                        {record_id(22), "SERINE AMIDE", "C", "OMe", "S", "", "", "", "NY"},
                        {record_id(23), "n6-acetyllysine", "N", "Ac", "K", "", "", "", "NY"},
                        {record_id(24), "Serine amide", "C", "OMe", "S", "", "", "", "NN"},
                        {record_id(21), "Serine amide", "C", "NH2", "T", "", "", "", "NY"}}));
    ASSERT_EQ(actions(steps), "UE UE UI UU ");
    const auto reason = [&](const std::vector<Step>& of, std::size_t i) {
        const std::string& m = of.at(i).message;
        return m.substr(m.find(": ") + 2);
    };
    const std::string amide =
        "already names the C-terminal modification 'NH2' (H2 N; its UniProt terminal name with "
        "Thr). Protein texts could not tell the two apart: choose another name, or disable that "
        "UniProt terminal name first.";
    EXPECT_EQ(reason(steps, 0),
              "The name 'SERINE AMIDE' already names the C-terminal modification 'NH2' (H2 N; its "
              "UniProt terminal name with Ser). Protein texts could not tell the two apart: "
              "choose another name, or disable that UniProt terminal name first.");
    EXPECT_EQ(reason(steps, 1),
              "The name 'n6-acetyllysine' already names the Lys residue modification 'Lys(Ac)' "
              "(C8 H14 N2 O2; its UniProt name). Protein texts could not tell the two apart: "
              "choose another name, or disable that modification first.");
    EXPECT_EQ(rows("select name || '>' || is_enabled from uniprot_terminal_names order by id"),
              "Serine amide>Y|Serine amide>N");

    const auto enabling = import(
        "", "",
        test::tab_text({test::kUniTermHeader,
                        {record_id(24), "Serine amide", "C", "OMe", "T", "", "", "", "NY"}}));
    ASSERT_EQ(actions(enabling), "UE ");
    EXPECT_EQ(reason(enabling, 0), "The name 'Serine amide' " + amide);
    EXPECT_EQ(
        rows("select is_enabled from uniprot_terminal_names where id = '" + record_id(24) + "'"),
        "N");
}

TEST_F(ImportTest, AStructureWithoutStereoWarnsOfItsSkeletonTwins) {
    EXPECT_EQ(actions(import(sd_record(kGlyAc, mod_items(record_id(5), "Gly(Ac)", "G-residue")))),
              "RI ");
    const auto steps = import(sd_record(kGlyAc, mod_items(record_id(5), "Gly(Ac)", "G-residue")));
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].message,
              "WARNING: The structure 'Gly(Ac)' is drawn without any stereo information. It is a "
              "duplicate of the database record(s) 'Gly(Ac)' when you disregard "
              "stereochemistry. 'Gly(Ac)' modification record unchanged.");
}

// A record is read whole before a row changes: a cut-off last record stores nothing.
TEST_F(ImportTest, ATruncatedLastRecordChangesNoRow) {
    import(mods_file());
    std::string cut = sd_record(
        kLysAc, mod_items(record_id(1), "Lys(Ac)", "K-residue", "N6-acetyllysine", "changed"));
    cut.resize(cut.find(">  <flags>"));
    const auto steps =
        import(sd_record(kAcetyl, mod_items(record_id(2), "Ac", "N-terminal")) + cut);
    ASSERT_EQ(actions(steps), "NS RE ") << "the record's own kind";
    EXPECT_NE(steps[1].message.find(": Unexpected end of modification data file."),
              std::string::npos);
    EXPECT_EQ(rows("select comments from modifications where primary_name = 'Lys(Ac)'"),
              "Acetylated\tlysine\r\nline two\\end");
}

TEST_F(ImportTest, NothingIsImportedOutsideTheTransaction) {
    ModificationImport& run = modification_import();
    EXPECT_ERROR(run.import_record(), std::runtime_error,
                 "No import is in progress - VntlDsk_begin_import must start one before records "
                 "are imported.");
    const std::string sd = file("mods.sdf", mods_file());
    EXPECT_ERROR(run.begin(sd.c_str(), folder_.file("none.tsv").c_str(), nullptr),
                 std::runtime_error,
                 "Alternative names file '" + folder_.file("none.tsv") + "' does not exist.");
    EXPECT_ERROR(run.begin(folder_.path().c_str(), nullptr, nullptr), std::runtime_error,
                 "Unable to open the data file '" + folder_.path().string() + "'.");

    // A client's own SQL ends the transaction: the import stops rather than write outside it.
    run.begin(sd.c_str(), nullptr, nullptr);
    run.import_record();
    execute_sql("rollback;");
    EXPECT_THROW(run.import_record(), std::runtime_error);
    EXPECT_ERROR(run.end(true), std::runtime_error,
                 "The import's transaction was ended outside the import; nothing of it was "
                 "committed.");
    EXPECT_FALSE(run.transaction_active());
    EXPECT_EQ(rows("select count(*) from modifications where id <> ''"), "0");

    // Switching the database file in the middle of an import.
    run.begin(sd.c_str(), nullptr, nullptr);
    close_modification_database();
    EXPECT_ERROR(run.import_record(), std::runtime_error,
                 "The database was closed while importing modification data. This suggests that "
                 "the driving application has attempted to switch database file during the "
                 "operation.");
    EXPECT_THROW(run.end(true), std::runtime_error);
}

TEST_F(ImportTest, BeginFailsWhileAnotherConnectionHoldsTheWriteLock) {
    open_modification_database(true);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(database_file().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "begin immediate;", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string sd = file("mods.sdf", mods_file());
    ModificationImport& run = modification_import();
    EXPECT_ERROR(run.begin(sd.c_str(), nullptr, nullptr), sqlite3x::database_error,
                 "database is locked");
    EXPECT_FALSE(run.transaction_active());
    EXPECT_THROW(run.import_record(), std::runtime_error) << "its inputs were closed";
    sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(rows("select count(*) from modifications where id <> ''"), "0");
}

TEST_F(ImportTest, EndEmptiesTheRegistryAndRollsBackWhenNotAccepted) {
    import(mods_file());
    load_modifications_by_names({"Lys(Ac)"});
    ASSERT_TRUE(default_translator().try_name2modification("Lys(Ac)"));
    const auto steps = import(mods_file(), alt_names_file(), "", false);
    EXPECT_EQ(actions(steps), "RS NS CS AI AI ");
    EXPECT_FALSE(default_translator().try_name2modification("Lys(Ac)"));
    EXPECT_EQ(rows("select count(*) from alt_mod_names"), "0");
}

// Rows that stand beside what a test imports: `count` residue modifications, each with an
// alternative name and a UniProt terminal name, numbered from `first`.
void add_rows_beside(const std::string& database, int first, int count) {
    const std::string range = "with recursive n(k) as (select " + std::to_string(first) +
                              " union all select k + 1 from n where k < " +
                              std::to_string(first + count - 1) + ") ";
    test::run_sql(database,
                  range +
                      "insert into modifications (id, primary_name, structure, residue_code, "
                      "terminal_endpoint, structure_key, structure_key_dform) "
                      "select printf('%032X', 1000000 + k), 'Beside-' || k, '', 'A', ' ', "
                      "'BESIDE-' || k || '-KEY', 'BESIDE-' || k || '-DKEY' from n; " +
                      range +
                      "insert into alt_mod_names (id, alternative_name, modification_id) "
                      "select printf('%032X', 2000000 + k), 'Beside-alt-' || k, "
                      "printf('%032X', 1000000 + k) from n; " +
                      range +
                      "insert into uniprot_terminal_names (id, name, terminal_mod_id, "
                      "residue_code) select printf('%032X', 3000000 + k), 'Beside-term-' || k, "
                      "'" +
                      record_id(2) + "', 'A' from n;");
}

// The steps of SQLite's virtual machine that the statements of the running import took, per
// statement run: a search through an index costs a few, a search through a whole table a few
// for every row.
int count_steps(unsigned type, void* steps, void* statement, void*) {
    if (type == SQLITE_TRACE_PROFILE) {
        *static_cast<long long*>(steps) += sqlite3_stmt_status(
            static_cast<sqlite3_stmt*>(statement), SQLITE_STMTSTATUS_VM_STEP, 1);
    }
    return 0;
}

// What a record costs must not grow with the rows already stored: an import of many names
// into a large database would otherwise take time by the square of its size.
TEST_F(ImportTest, ARecordsWorkDoesNotGrowWithTheRowsStored) {
    import(mods_file());
    constexpr int kEach = 30;
    // The steps that the records of a batch took.
    const auto steps_of_batch = [&](unsigned batch) {
        begin_batch(batch, kEach);
        long long steps = 0;
        sqlite3_trace_v2(modification_database().connection, SQLITE_TRACE_PROFILE, count_steps,
                         &steps);
        const int created = import_all();
        sqlite3_trace_v2(modification_database().connection, 0, nullptr, nullptr);
        modification_import().end(true);
        EXPECT_EQ(created, 3 * kEach) << modification_import().message();
        return steps;
    };
    constexpr int kFew = 100;
    constexpr int kMany = 3000;
    add_rows_beside(database_file(), 0, kFew);
    const long long beside_few = steps_of_batch(1);
    // The second batch's modifications share their structure with no more rows than the first's.
    test::run_sql(database_file(),
                  "delete from modifications where primary_name like 'Gly(Ac)-%';");
    add_rows_beside(database_file(), kFew, kMany - kFew);
    const long long beside_many = steps_of_batch(2);
    // Fewer than one step for every row added, per record.
    EXPECT_LT((beside_many - beside_few) / (3 * kEach), kMany - kFew)
        << beside_few << " steps beside " << kFew << " rows, " << beside_many << " beside "
        << kMany;
}

// SQLite asks the authorizer while it compiles a statement: for what the statement does, then
// for each table and column it reads or writes.
int count_compiling(void* questions, int, const char*, const char*, const char*, const char*) {
    ++*static_cast<long long*>(questions);
    return SQLITE_OK;
}

// An import compiles each of its statements once, not again for every record: compiling them
// took a fifth of an import of many names.
TEST_F(ImportTest, AnImportCompilesItsStatementsOnceNotForEveryRecord) {
    import(mods_file());
    const auto compiling_of_batch = [&](unsigned batch, unsigned count) {
        begin_batch(batch, count);
        long long questions = 0;
        sqlite3_set_authorizer(modification_database().connection, count_compiling, &questions);
        const int created = import_all();
        sqlite3_set_authorizer(modification_database().connection, nullptr, nullptr);
        modification_import().end(true);
        EXPECT_EQ(created, 3 * static_cast<int>(count)) << modification_import().message();
        return questions;
    };
    const long long few = compiling_of_batch(1, 3);
    EXPECT_GT(few, 0);
    EXPECT_EQ(compiling_of_batch(2, 30), few);
}

// The result of the integrity check and every row of the file set's tables, read through a
// connection of the test's own. It opens the file as any program does, for writing, so that
// it rolls back what a failed writer left in the journal.
std::string database_state(const std::string& file) {
    sqlite3* other = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    std::string state;
    for (const char* select :
         {"pragma integrity_check;", "select * from modifications order by id;",
          "select * from alt_mod_names order by id;",
          "select * from uniprot_terminal_names order by id;", "select * from database_version;"}) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(other, select, -1, &statement, nullptr), SQLITE_OK) << select;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto* text = sqlite3_column_text(statement, i);
                state += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
                state += '|';
            }
            state += '\n';
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(other);
    return state;
}

TEST_F(ImportTest, ADatabaseThatCannotBeWrittenIsRefusedAtBegin) {
    import(mods_file());
    close_modification_database();
    const std::string sd =
        file("more.sdf", sd_record(kCysAc, mod_items(record_id(4), "Cys(Ac)", "C-residue")));
    const std::string before = database_state(database_file());
    test::make_read_only(database_file(), folder_.path());
    EXPECT_EXIT(
        {
            test::become_ordinary_user();
            ModificationImport& run = modification_import();
            std::fputs(test::message_of<std::exception>([&] {
                           run.begin(sd.c_str(), nullptr, nullptr);
                       }).c_str(),
                       stderr);
            std::_Exit(run.transaction_active() ? 4 : 0);
        },
        ::testing::ExitedWithCode(0), "^attempt to write a readonly database$");
    EXPECT_EQ(database_state(database_file()), before);
}

// A disk that fills up during the import. A file size limit makes the writes of this process
// fail past it (SQLite reports the EFBIG of such a write as "disk I/O error" and rolls the
// transaction back); a page limit makes SQLite refuse to grow the file with the reason of a full
// disk, "database or disk is full", rolling back only the statement. A small page cache makes the
// import write pages while its records are imported rather than only at the commit. Either way
// the first record that cannot be written ends the import with its reason.
TEST_F(ImportTest, AWriteFailureEndsTheImportWithItsReason) {
    struct Case {
        const char* disk;
        bool page_limit;
        const char* reason;
    };
    const Case cases[] = {{"a file size limit", false, "disk I/O error"},
                          {"a page limit", true, "database or disk is full"}};
    import(mods_file());
    close_modification_database();
    std::vector<std::vector<std::string>> rows = {test::kAltNameHeader};
    for (unsigned i = 0; i < 100; ++i) {
        rows.push_back({record_id(100 + i), "AcK" + std::to_string(i), "Lys(Ac)", " ", "",
                        std::string(30000, 'c'), "NY"});
    }
    const std::string names = file("many.altnames.tsv", test::tab_text(rows));
    const std::string before = database_state(database_file());
    const auto size = static_cast<rlim_t>(std::filesystem::file_size(database_file()));
    const auto fill_up = [&](const Case& with) {
        if (!with.page_limit) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{size + 65536, size + 65536};
            return setrlimit(RLIMIT_FSIZE, &limit) == 0;
        }
        execute_sql("pragma max_page_count = " +
                    std::to_string(std::stoul(this->rows("pragma page_count;")) + 16) + ";");
        return true;
    };
    for (const Case& with : cases) {
        EXPECT_EXIT(
            {
                open_modification_database(true);
                execute_sql("pragma cache_size = 5;");
                if (!fill_up(with)) {
                    std::_Exit(3);
                }
                ModificationImport& run = modification_import();
                run.begin(nullptr, names.c_str(), nullptr);
                const std::string failure = test::message_of<std::runtime_error>([&] {
                    for (int guard = 0; guard < 200; ++guard) {
                        run.import_record();
                        if (run.more() == 0) {
                            break;
                        }
                    }
                });
                std::fputs(failure.c_str(), stderr);
                run.end(false);
                const bool active = run.transaction_active();
                close_modification_database();
                std::_Exit(active ? 4 : 0);
            },
            ::testing::ExitedWithCode(0),
            std::string("^Record [0-9]+, line [0-9]+(, \"[^\"]*\")?: ") + with.reason +
                " - the import ended there; nothing of it was committed.$")
            << with.disk;
        EXPECT_EQ(database_state(database_file()), before) << with.disk;
    }
}

}  // namespace
}  // namespace quorvane

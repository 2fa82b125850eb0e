/*
 * Tests the server methods of VantrelFunctions through invoke, looking each method up by name in
 * the method table and passing its arguments as Values, mostly with a StandInCoreCalls core. Each
 * fixture test gets its own temporary folder under /tmp, removed afterwards, for the SD, molfile,
 * preview and settings files it writes. The cases cover SD export and import round trips, writes
 * that replace a file only when finished, refusal of FIFOs and of forged SD items, locale-free
 * numbers, settings shared by several objects, locking and links in configuration folders, the PDB
 * plug-in, and size limits and Windows-1252 lines on import.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "clients/shared/preview_file.h"
#include "clients/shared/sd_file_reader.h"
#include "clients/sheetserver/ini_file.h"
#include "clients/sheetserver/method_table.h"
#include "clients/sheetserver/stand_in_core_calls.h"
#include "clients/sheetserver/vantrel_functions.h"
#include "testlib/file_text.h"
#include "testlib/folder_names.h"
#include "testlib/ordinary_user.h"

namespace quorvane::sheetserver {
namespace {

namespace fs = std::filesystem;

// A one-atom V2000 molfile with LF line ends. Its counts line holds "V2000" in columns 35 to 39,
// so is_molfile accepts it and SaveAsMolfile writes it unconverted; it is read back with CR LF
// ends.
constexpr const char* kMolfile =
    "water\n  test\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\nM  END\n";

class ServerMethodsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array rather
        // than a string literal.
        char pattern[] = "/tmp/server_methods_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Returns the method's first output; any further outputs are read through outputs(). Failures
    // arrive as MethodFailure.
    Value call(VantrelFunctions& object, const char* name, std::vector<Value> arguments = {}) {
        const MethodSpec* method = find_method(name);
        EXPECT_NE(method, nullptr) << name;
        return object.invoke(*method, arguments);
    }
    static std::string read(const fs::path& path) { return quorvane::test::file_text(path); }

    StandInCoreCalls core_;
    fs::path dir_;
};

TEST_F(ServerMethodsTest, SdFileRoundTripReadsBackWithTheReader) {
    const std::string name = (dir_ / "out.sdf").string();
    {
        // The old contents let the test see that the file is replaced only when it is closed.
        std::ofstream(name) << "old contents\n";
        VantrelFunctions object(core_);
        call(object, "SDCreateFile", {name, false});
        // A second output file is refused while one is open.
        EXPECT_THROW(call(object, "SDCreateFile", {name, false}), MethodFailure);
        for (int record = 0; record < 2; ++record) {
            call(object, "SDWriteMol", {std::string(kMolfile)});
            call(object, "SDWriteField", {std::string("mass"), 1.5});
            call(object, "SDWriteField",
                 {std::string("name"), std::string("water ") + char('0' + record)});
            call(object, "SDEndRecord");
        }
        // Until closed, the old file stays whole.
        EXPECT_EQ(read(name), "old contents\n");
        call(object, "SDCloseFile");
        // After closing, no output file is open, so further SD writes fail.
        EXPECT_THROW(call(object, "SDEndRecord"), MethodFailure);
    }
    // Read back with the shared SD reader directly, apart from the server's own methods.
    client::TSDFileReader reader;
    reader.OpenFile(name);
    ASSERT_TRUE(reader.NextRecord());
    EXPECT_EQ(reader.GetField("mass"), "1.5");
    EXPECT_EQ(reader.GetField("name"), "water 0");
    ASSERT_TRUE(reader.NextRecord());
    EXPECT_EQ(reader.GetField("name"), "water 1");
    EXPECT_FALSE(reader.NextRecord());

    // And through the server's own reading methods.
    VantrelFunctions object(core_);
    // No input file is open yet.
    EXPECT_THROW(call(object, "SDFieldList"), MethodFailure);
    call(object, "SDOpenFile", {name});
    EXPECT_EQ(call(object, "SDNextRecord"), Value(true));
    // The second output of SDNextRecord is the count of bytes read so far.
    EXPECT_GT(std::get<double>(object.outputs().at(1)), 0.0);
    // Field names come comma-separated in written order, and SDGetField finds "NAME" for the item
    // written as "name".
    EXPECT_EQ(call(object, "SDFieldList"), Value(std::string("mass,name")));
    EXPECT_EQ(call(object, "SDGetField", {std::string("NAME")}), Value(std::string("water 0")));
    EXPECT_EQ(call(object, "SDNextRecord"), Value(true));
    EXPECT_EQ(call(object, "SDNextRecord"), Value(false));
    call(object, "SDCloseInputFile");
    // A second close with nothing open is harmless.
    call(object, "SDCloseInputFile");
}

// RDKit writes each line of a value and then the empty line that ends every item, so an empty
// value, or one ending in line breaks, leaves further empty lines: every record reads, without
// the empty items, and a value without its line breaks.
TEST_F(ServerMethodsTest, SdInputAsRDKitWritesItReadsEveryRecord) {
    struct Record {
        const char* fields;
        const char* name;
        const char* comments;
    };
    const std::string all_items = "id,primary_name,type,unique_extra_key,comments,flags";
    // Two files written by RDKit, opened by a path relative to the working directory, so the test
    // must run from a folder beside shared/testdata. The second record of the first file has no
    // comments item, and its comments are expected as an empty text; in the second file, a value's
    // line breaks are dropped, giving "pentafluoropropionylfrom a text file".
    const std::vector<std::pair<std::string, std::vector<Record>>> files = {
        {"rdkit_empty_items.sdf",
         {{all_items.c_str(), "Tfa", "trifluoroacetyl"},
          {"id,primary_name,type,unique_extra_key,flags", "NHMe", ""}}},
        {"rdkit_value_line_breaks.sdf",
         {{all_items.c_str(), "Pfp", "pentafluoropropionylfrom a text file"},
          {all_items.c_str(), "NHPr", "N-propyl amide"}}},
    };
    VantrelFunctions object(core_);
    for (const auto& [file, records] : files) {
        call(object, "SDOpenFile", {"../shared/testdata/sd/" + file});
        for (const Record& record : records) {
            ASSERT_EQ(call(object, "SDNextRecord"), Value(true)) << record.name;
            EXPECT_EQ(call(object, "SDFieldList"), Value(std::string(record.fields)));
            EXPECT_EQ(call(object, "SDGetField", {std::string("primary_name")}),
                      Value(std::string(record.name)));
            EXPECT_EQ(call(object, "SDGetField", {std::string("comments")}),
                      Value(std::string(record.comments)));
            // Each of these records carries the flags "NY".
            EXPECT_EQ(call(object, "SDGetField", {std::string("flags")}), Value(std::string("NY")));
        }
        EXPECT_EQ(call(object, "SDNextRecord"), Value(false));
        call(object, "SDCloseInputFile");
    }
}

// Only SDCloseFile puts the file in place: an object released with its export unfinished
// leaves the old file as it was, and no temporary file beside it.
TEST_F(ServerMethodsTest, SdOutputLeftOpenLeavesTheOldFileAsItWas) {
    const std::string name = (dir_ / "left.sdf").string();
    std::ofstream(name) << "old contents\n";
    {
        // The object is destroyed without SDCloseFile, so the export is abandoned.
        VantrelFunctions object(core_);
        call(object, "SDCreateFile", {name, false});
        call(object, "SDWriteMol", {std::string(kMolfile)});
        call(object, "SDEndRecord");
    }
    EXPECT_EQ(read(name), "old contents\n");
    // Only the old file remains in the folder: the unfinished output left nothing beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(ServerMethodsTest, SdWriteFieldRefusesForgedItemsAndRecords) {
    VantrelFunctions object(core_);
    call(object, "SDCreateFile", {(dir_ / "f.sdf").string(), false});
    // An item can only follow a molfile in the same record.
    EXPECT_THROW(call(object, "SDWriteField", {std::string("n"), std::string("x")}),
                 MethodFailure);  // no molfile yet
    call(object, "SDWriteMol", {std::string(kMolfile)});
    // A line break, a CR or the record end "$$$$" in a value would end the value or the record
    // early, so each is refused.
    for (const Value& value :
         {Value(std::string("a\nb")), Value(std::string("$$$$")), Value(std::string("x\r"))}) {
        EXPECT_THROW(call(object, "SDWriteField", {std::string("n"), value}), MethodFailure);
    }
    // A name holding ">" and a line break would forge a further item header, and is refused.
    EXPECT_THROW(call(object, "SDWriteField", {std::string("a>\n> <b"), 1}), MethodFailure);
    // An empty cell is an item without a value.
    call(object, "SDWriteField", {std::string("n"), std::string("")});
}

TEST_F(ServerMethodsTest, SdWriteFieldUsesAPointUnderAGermanLocale) {
    // setlocale changes LC_NUMERIC for the whole process; it is set back to "C" once the file is
    // written. The test is skipped where the locale is not installed.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed (locale-gen de_DE.UTF-8)";
    }
    const std::string name = (dir_ / "de.sdf").string();
    {
        VantrelFunctions object(core_);
        call(object, "SDCreateFile", {name, false});
        call(object, "SDWriteMol", {std::string(kMolfile)});
        call(object, "SDWriteField", {std::string("v"), 1.5});
        call(object, "SDCloseFile");
    }
    std::setlocale(LC_NUMERIC, "C");
    // The item is written as a ">  <v>" header, the value, an empty line and the "$$$$" record
    // end, each line ending in CR LF, with a point in 1.5.
    EXPECT_TRUE(read(name).ends_with("M  END\r\n>  <v>\r\n1.5\r\n\r\n$$$$\r\n"));
}

TEST_F(ServerMethodsTest, SettingsOfTwoObjectsAreBothKept) {
    const char* old = getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    // Points the settings at the temporary folder, where they land in
    // Quorvane/config/VantrelForSpreadsheets.ini; the old value is restored at the end.
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    {
        VantrelFunctions first(core_);
        VantrelFunctions second(core_);
        // Both objects load the settings before either saves, so each holds the file as it was
        // before the other's change; the second save must still keep the first's key.
        EXPECT_EQ(
            call(first, "ConfigGetValue", {std::string("S"), std::string("a"), std::string("def")}),
            Value(std::string("def")));
        call(second, "ConfigGetValue", {std::string("S"), std::string("x"), std::string("")});
        call(first, "ConfigSetValue", {std::string("S"), std::string("a"), std::string("1")});
        call(second, "ConfigSetValue", {std::string("S"), std::string("b"), std::string("2")});
        call(first, "ConfigSaveValues");
        call(second, "ConfigSaveValues");
        VantrelFunctions unsaved(core_);
        // Set but never saved, so the key is not in the file.
        call(unsaved, "ConfigSetValue", {std::string("S"), std::string("c"), std::string("3")});
    }
    VantrelFunctions reader(core_);
    const auto get = [&](const char* key) {
        // The section is asked for as "s" while it was written as "S", so lookups ignore case.
        return call(reader, "ConfigGetValue",
                    {std::string("s"), std::string(key), std::string("-")});
    };
    EXPECT_EQ(get("a"), Value(std::string("1")));
    EXPECT_EQ(get("b"), Value(std::string("2")));
    EXPECT_EQ(get("c"), Value(std::string("-")));
    EXPECT_TRUE(fs::exists(dir_ / "Quorvane/config/VantrelForSpreadsheets.ini"));
    if (old) {
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

// Another user's link in a shared configuration folder, leading to a root folder: the save is
// refused naming the link, and no folder (nor lock file) is made where the link leads.
TEST_F(ServerMethodsTest, SettingsMakeNoFolderThroughAnotherUsersLink) {
    // Making a link owned by another user needs root.
    if (geteuid() != 0) {
        GTEST_SKIP() << "another user's link needs root";
    }
    const fs::path shared = dir_ / "config";
    const fs::path root_only = dir_ / "root";
    // dir_ must be reachable by the other user; the shared folder is world-writable with the
    // sticky bit, and root_only is closed to others.
    fs::permissions(dir_, fs::perms(0755));
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms(01777));
    fs::create_directory(root_only);
    fs::permissions(root_only, fs::perms(0700));
    const fs::path link = shared / "Quorvane";
    // as_ordinary_user runs the lambda as another user and returns its text; symlink gives 0 on
    // success.
    ASSERT_EQ(test::as_ordinary_user(
                  [&] { return std::to_string(symlink(root_only.c_str(), link.c_str())); }),
              "0");
    const char* old = getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", shared.c_str(), 1);
    {
        VantrelFunctions object(core_);
        call(object, "ConfigSetValue", {std::string("S"), std::string("a"), std::string("1")});
        try {
            call(object, "ConfigSaveValues");
            ADD_FAILURE() << "saved through the link";
        } catch (const std::exception& error) {
            // The refusal must name both the link and the shared folder.
            EXPECT_NE(std::string(error.what())
                          .find("the link \"" + link.string() + "\" in the shared folder \"" +
                                shared.string() + "\" belongs to another user"),
                      std::string::npos)
                << error.what();
        }
    }
    if (old) {
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
    // Nothing, not even a lock file, was created in the folder the link leads to.
    EXPECT_TRUE(test::folder_names(root_only).empty());
}

TEST(IniFileTest, ParsesSectionsKeysAndSkipsNoise) {
    // A key before any section is dropped and the ";" line is skipped. Spaces around key and value
    // are trimmed while an "=" inside the value stays ("v = w"). A lone CR ends a line, an empty
    // value reads as "" rather than absent, and names match regardless of case.
    const IniFile ini = IniFile::Parse("orphan=1\r\n[A]\r\n; note\r\n k = v = w \r\n[b]\rx=\n");
    EXPECT_EQ(ini.Get("a", "K"), "v = w");
    EXPECT_EQ(ini.Get("B", "x"), "");
    EXPECT_EQ(ini.Get("A", "orphan"), std::nullopt);
    EXPECT_EQ(IniFile::Parse(ini.Text()).Text(), ini.Text());
    // A value that is not UTF-8 is refused.
    EXPECT_THROW(IniFile::Parse("[a]\nk=\xff\n"), IniFileError);
    IniFile changes;
    // Set refuses a line break in a value, "]" in a section name and "=" in a key, each of which
    // would change the file's structure.
    EXPECT_THROW(changes.Set("a", "k", "x\ny=1"), IniFileError);
    EXPECT_THROW(changes.Set("a]", "k", "x"), IniFileError);
    EXPECT_THROW(changes.Set("a", "k=", "x"), IniFileError);
}

// Saving the configuration waits a little for a lock another program holds on it, then refuses
// naming the file, and leaves the file as it was.
TEST_F(ServerMethodsTest, AConfigurationLockedByAnotherProgramIsNotSavedAndSaysSo) {
    const std::string path = (dir_ / "settings.ini").string();
    std::ofstream(path) << "[S]\na=1\n";
    // The lock is taken on the ".lock" file beside the settings. flock locks belong to the open
    // file description, so the save's own open conflicts with it even within this process.
    const int held = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    IniFile changes;
    changes.Set("S", "a", "2");
    try {
        SaveIniChanges(path, changes);
        ADD_FAILURE() << "saved";
    } catch (const IniFileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot lock the file \"" + path + "\": another program holds it locked.");
    }
    close(held);
    // The refused save left the file unchanged.
    EXPECT_EQ(test::file_text(path), "[S]\na=1\n");
}

TEST_F(ServerMethodsTest, PreviewFileHasFiveLinesWithMinusOneFlags) {
    const std::string name = (dir_ / "preview.txt").string();
    VantrelFunctions object(core_);
    call(object, "SaveRenderInfo",
         {std::string("info\nsecond"), std::string("PEPTIDE"), name, 30, true, std::string("MOL"),
          true});
    const std::string text = read(name);
    // Five lines, each ended by CR LF; the line break in the info text becomes a space ("info
    // second").
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
    const client::RenderInfoPreviewFile preview = client::ReadPreviewFile(name);
    EXPECT_EQ(preview.Info, "info second");
    EXPECT_FALSE(preview.SequenceOneLetterCodes);
    // A true three-letter flag turns SequenceOneLetterCodes off and is written as -1.
    EXPECT_NE(text.find("\r\n-1\r\n"), std::string::npos);

    call(object, "SaveRenderInfo",
         {std::string("only info"), std::string(""), name, 20, false, std::string(""), false});
    // With empty protein text, the preview holds the info line and four empty lines.
    EXPECT_EQ(read(name), "only info\r\n\r\n\r\n\r\n\r\n");
}

// Saving over a FIFO would leave a regular file in its place, and saving to a symbolic link
// would replace the link: a FIFO is refused and stays, a link is written through.
TEST_F(ServerMethodsTest, FilesAreWrittenThroughLinksAndNeverOverAFifo) {
    VantrelFunctions object(core_);
    const std::string fifo = (dir_ / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string refusal = "Cannot write the file \"" + fifo +
                                "\": it is a FIFO (named pipe), not a regular file, and is "
                                "left as it is.";
    const std::vector<std::pair<const char*, std::vector<Value>>> saves = {
        {"SaveAsMolfile", {std::string(kMolfile), fifo, 1}},
        {"SaveRenderInfo",
         {std::string("info"), std::string(""), fifo, 20, false, std::string(""), false}},
        {"SDCreateFile", {fifo, false}},
    };
    // Each of the three writes must be refused with the same message, and the FIFO must remain.
    for (const auto& [method, arguments] : saves) {
        try {
            call(object, method, arguments);
            ADD_FAILURE() << method << " wrote over a FIFO";
        } catch (const MethodFailure& failure) {
            EXPECT_EQ(failure.what(), refusal) << method;
        }
        EXPECT_TRUE(fs::is_fifo(fifo)) << method;
    }

    fs::create_directory(dir_ / "data");
    std::ofstream(dir_ / "data" / "kept.sdf") << "old\n";
    // The link's target is relative to the link's folder. The writes below go through it to
    // data/kept.sdf, leaving the link a link.
    fs::create_symlink("data/kept.sdf", dir_ / "link.sdf");
    call(object, "SDCreateFile", {(dir_ / "link.sdf").string(), false});
    call(object, "SDWriteMol", {std::string(kMolfile)});
    call(object, "SDCloseFile");
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.sdf"));
    EXPECT_TRUE(read(dir_ / "data" / "kept.sdf").starts_with("water\r\n"));
    call(object, "SaveAsMolfile", {std::string(kMolfile), (dir_ / "link.sdf").string(), 1});
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.sdf"));
    EXPECT_TRUE(read(dir_ / "data" / "kept.sdf").ends_with("M  END\r\n"));
    // No temporary file is left beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "data"), fs::directory_iterator()), 1);
}

TEST_F(ServerMethodsTest, SaveAsMolfileAndHelpStrings) {
    const std::string name = (dir_ / "m.mol").string();
    VantrelFunctions object(core_);
    // kMolfile is already a molfile, so the format 7 is never checked, and the file is written
    // with CR LF ends.
    call(object, "SaveAsMolfile", {std::string(kMolfile), name, 7});
    EXPECT_EQ(read(name).substr(0, 7), "water\r\n");
    EXPECT_EQ(read(name).substr(read(name).size() - 8), "M  END\r\n");
    try {
        // "PEPTIDE" is no molfile, so the format is checked, and 7 is refused.
        call(object, "SaveAsMolfile", {std::string("PEPTIDE"), name, 7});
        FAIL();
    } catch (const MethodFailure& failure) {
        EXPECT_STREQ(failure.what(), "Invalid molfile format requested (7).");
    }
    EXPECT_EQ(call(object, "HelpStringGetValue", {std::string("-1")}),
              Value(std::string("NAME_-1")));
    EXPECT_EQ(object.outputs().at(1), Value(std::string("DESC_-1")));
    call(object, "HelpStringGetValue", {std::string("4")});
    EXPECT_EQ(object.outputs().at(1), Value(std::string()));
    // "x" is no integer, so the help lookup fails.
    EXPECT_THROW(call(object, "HelpStringGetValue", {std::string("x")}), MethodFailure);
}

// The plug-in stays loaded once bound, so one test sees it missing first and then present.
TEST_F(ServerMethodsTest, PdbImportGoesThroughThePluginInTheHome) {
    // Only home_dir is changed, so that the plug-in is looked for in the temporary home's lib
    // folder.
    struct HomeCore : StandInCoreCalls {
        std::string home;
        std::string home_dir() override { return home; }
    } core;
    core.home = (dir_ / "home").string() + "/";
    fs::create_directories(dir_ / "home/lib");
    const std::string name = (dir_ / "p.pdb").string();
    std::ofstream(name) << "ATOM      1  N   ALA A   1\n";
    VantrelFunctions object(core);
    const auto failure_of = [&](const std::string& file) {
        try {
            call(object, "ReadPDBfileAsHvk", {file});
        } catch (const MethodFailure& failure) {
            return std::string(failure.what());
        }
        return std::string("no failure");
    };
    // Asked for before the library file exists, because once loaded the plug-in stays loaded.
    EXPECT_EQ(failure_of(name), "Unable to load library \"vantrel_for_spreadsheets_rdkit.so\".");

    // FAKE_RDKIT_PLUGIN gives the path of the plug-in built for the tests; copying it into the
    // home makes the import work.
    fs::copy_file(FAKE_RDKIT_PLUGIN, dir_ / "home/lib/vantrel_for_spreadsheets_rdkit.so");
    const Value hvk = call(object, "ReadPDBfileAsHvk", {name});
    EXPECT_EQ(std::get<std::string>(hvk).substr(0, 6), "fake\n ");
    EXPECT_EQ(object.outputs().at(0), hvk);

    std::ofstream(name) << "HETATM\n";
    // The plug-in's own refusal comes through as the method's failure.
    EXPECT_EQ(failure_of(name), "Cannot read HETATM records.");
}

// A record the core cannot read is reported beside its molfile, not as a failure.
TEST_F(ServerMethodsTest, SdGetMolReportsAConversionFailureInErrMsg) {
    // Every core call with code 1008 fails with a two-line message; all other calls go to
    // StandInCoreCalls.
    struct RejectingCore : StandInCoreCalls {
        std::string unary_protein_func(const std::string& input, int code,
                                       const std::string& options) override {
            if (code == 1008) {
                throw std::runtime_error("class EParse:\nbad atom");
            }
            return StandInCoreCalls::unary_protein_func(input, code, options);
        }
    } core;
    const std::string name = (dir_ / "in.sdf").string();
    std::ofstream(name) << kMolfile << "$$$$\n";
    VantrelFunctions object(core);
    call(object, "SDOpenFile", {name});
    // A second input file is refused while one is open.
    EXPECT_THROW(call(object, "SDOpenFile", {name}), MethodFailure);
    ASSERT_EQ(call(object, "SDNextRecord"), Value(true));
    const Value structure = call(object, "SDGetMol", {true});
    EXPECT_EQ(std::get<std::string>(structure).substr(0, 7), "water\r\n");
    EXPECT_FALSE(std::get<std::string>(object.outputs().at(1)).empty());
    // The error text comes back as the second output, nonempty and on a single line.
    EXPECT_EQ(std::get<std::string>(object.outputs().at(1)).find('\n'), std::string::npos);
}

// An oversized file is refused; a line that is not UTF-8 is read as Windows-1252, line by line
// as the SD reader reads it, so that the UTF-8 lines beside it stay as they are.
TEST_F(ServerMethodsTest, ImportsRefuseOversizedFilesAndReadWindows1252Lines) {
    const fs::path big = dir_ / "big.mol";
    std::ofstream(big).close();
    // One byte over kMaxImportBytes (64 × 1024 × 1024 = 67108864); resize_file makes the file
    // without writing its bytes.
    fs::resize_file(big, 64ull * 1024 * 1024 + 1);
    const fs::path latin1 = dir_ / "latin1.mol";
    // The first line's bytes 0xE9, 0x93 and 0x94 are not UTF-8 and are read as Windows-1252 é, “
    // and ”. The second line is valid UTF-8 and stays as it is, and the last line, which has no
    // line end, gains CR LF.
    std::ofstream(latin1, std::ios::binary) << "Caf\xe9 \x93x\x94\nna\xC3\xAFve\r\nlast";
    VantrelFunctions object(core_);
    try {
        call(object, "ReadMolfileAsHvk", {big.string()});
        FAIL();
    } catch (const MethodFailure& failure) {
        EXPECT_NE(std::string(failure.what()).find("larger than 67108864 bytes"), std::string::npos)
            << failure.what();
    }
    EXPECT_EQ(call(object, "ReadMolfileAsHvk", {latin1.string()}),
              Value(std::string("Caf\u00E9 \u201Cx\u201D\r\nna\u00EFve\r\nlast\r\n")));
    // A missing file fails as a MethodFailure.
    EXPECT_THROW(call(object, "ReadMolfileAsHvk", {(dir_ / "missing.mol").string()}),
                 MethodFailure);
}

}  // namespace
}  // namespace quorvane::sheetserver

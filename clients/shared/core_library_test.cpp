/*
 * Tests CoreLibrary's start-up and its bindings, against a fake core library copied into temporary
 * home folders and against the build's real core. Each test points the home variables at a Home,
 * makes a CoreLibrary and checks what it returns or throws; FakeView reads the fake's log of the
 * calls it received. Start-up waits for the first call: it finds the home from the environment,
 * loads lib/libvantrel_desktop.so.5, sets the default database and resets. The start-up tests show
 * that a failed start-up leaves the same object able to try again at its next call.
 */
#include "clients/shared/core_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "clients/shared/client_test_support.h"

namespace quorvane::client {
namespace {

using test::client_error_of;
using test::ScopedVariable;
using test::TempFolder;

// The default database is the home, then "/db/", then this name; the tests build the expected path
// the same way.
const char* const kDatabaseName = "vantrel_desktop_mod_db.database";

// A home folder as installed, with the library given in lib/ (a copy, so that each home loads
// its own instance) and an empty db/.
class Home {
  public:
    // An empty library argument leaves lib/ empty, which is how the missing-library test makes
    // loading fail.
    explicit Home(const std::string& library) {
        std::filesystem::create_directories(folder_ / "lib");
        std::filesystem::create_directories(folder_ / "db");
        if (!library.empty()) {
            std::filesystem::copy_file(library, library_path());
        }
    }
    const std::string& path() const { return folder_.path(); }
    // The error messages and the is_loaded checks expect this to be the file CoreLibrary loads
    // from a home.
    std::string library_path() const { return folder_ / "lib/libvantrel_desktop.so.5"; }
    std::string database_path() const { return folder_ / ("db/" + std::string(kDatabaseName)); }

  private:
    TempFolder folder_;
};

// The fake library's own view, through a handle of the test's own on the same instance.
class FakeView {
  public:
    // dlopen on the path the binding loaded gives back the same instance, so the log and the
    // refusal switch seen here are the binding's own. Opened before the binding loads it, this
    // view loads the instance first, and the binding later gets that same one.
    explicit FakeView(const std::string& path)
        : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    // Only this view's reference is dropped; the instance stays loaded while the binding still
    // holds it.
    ~FakeView() {
        if (handle_ != nullptr) {
            dlclose(handle_);
        }
    }
    std::string log() const {
        // The returned text is copied into a std::string before the view and its handle can go
        // away.
        auto function = reinterpret_cast<const char* (*)()>(dlsym(handle_, "fake_core_log"));
        return function();
    }
    // The fake's switch for accepting database file names: 1 makes it refuse them.
    void refuse_database(bool refuse) const {
        auto function =
            reinterpret_cast<void (*)(int)>(dlsym(handle_, "fake_core_refuse_database"));
        function(refuse ? 1 : 0);
    }

  private:
    void* handle_;
};

// RTLD_NOLOAD returns a handle only when the library is already in the process, without loading
// it. The extra reference it takes is given back at once, so checking changes nothing.
bool is_loaded(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    return handle != nullptr;
}

// Points the first home variable at the home and clears the second.
struct HomeVariables {
    ScopedVariable first;
    ScopedVariable second;
    // Each test holds one of these for its whole body, so every CoreLibrary call in it sees
    // exactly these two values.
    explicit HomeVariables(std::optional<std::string> desktop,
                           std::optional<std::string> spreadsheets = std::nullopt)
        : first("VANTREL_DESKTOP_5_HOME", std::move(desktop)),
          second("VANTREL_FOR_SPREADSHEETS_5_HOME", std::move(spreadsheets)) {}
};

// Each case makes a fresh CoreLibrary. The empty name before the first call shows that
// construction loads nothing. The whole log is compared, so each case needs an instance of the
// fake that starts with an empty log.
TEST(CoreLibraryStartUp, FindsTheHomeFolderAsTheEnvironmentSaysAtTheFirstCall) {
    Home home(FAKE_CORE);
    const std::string elsewhere = "/nonexistent/vantrel";
    struct Case {
        const char* name;
        std::optional<std::string> desktop;
        std::optional<std::string> spreadsheets;
    };
    // From the top: the second variable is used when the first is unset; an empty first counts as
    // unset; a trailing slash on the home adds no second '/'; with both set, the first wins, even
    // though the second names a folder that does not exist.
    const std::vector<Case> cases = {
        {"spreadsheet variable alone, no trailing slash", std::nullopt, home.path()},
        {"empty first variable", "", home.path()},
        {"first variable with a trailing slash", home.path() + "/", std::nullopt},
        {"first variable wins", home.path(), elsewhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HomeVariables variables(c.desktop, c.spreadsheets);
        CoreLibrary library;
        EXPECT_EQ(library.GetCoreDbFilename(), "");
        EXPECT_EQ(library.CoreVersionString(), "fake core 5.0");
        EXPECT_EQ(library.GetCoreDbFilename(), home.database_path());
        EXPECT_EQ(FakeView(home.library_path()).log(),
                  "set_db_filename(" + home.database_path() + ",1);reset;");
    }
}

// Both calls fail with the same text, and setting the variable afterwards is picked up by the same
// object, so the failure is not kept.
TEST(CoreLibraryStartUp, WithoutAHomeEveryCallFailsUntilTheVariableIsSet) {
    Home home(FAKE_CORE);
    HomeVariables variables(std::nullopt);
    CoreLibrary library;
    const std::string message =
        "Unable to locate library \"libvantrel_desktop.so.5\". Environment variable "
        "VANTREL_DESKTOP_5_HOME not set.";
    EXPECT_EQ(client_error_of([&] { library.CoreVersionString(); }), message);
    EXPECT_EQ(client_error_of([&] { library.CoreUnaryProteinFunc("H-A-OH", 1007, ""); }), message);
    setenv("VANTREL_DESKTOP_5_HOME", home.path().c_str(), 1);
    EXPECT_EQ(library.CoreVersionString(), "fake core 5.0");
}

TEST(CoreLibraryStartUp, ARelativeHomeIsNotFollowed) {
    // A relative home would load whatever library the current folder holds.
    Home home(FAKE_CORE);
    const auto old_folder = std::filesystem::current_path();
    // From here "." names a folder whose lib/ holds the fake, so a home taken relative to the
    // current folder would load it.
    std::filesystem::current_path(home.path());
    HomeVariables variables(".");
    CoreLibrary library;
    EXPECT_EQ(client_error_of([&] { library.CoreVersionString(); }),
              "Unable to locate library \"libvantrel_desktop.so.5\". Environment variable "
              "VANTREL_DESKTOP_5_HOME is not an absolute path: \".\".");
    EXPECT_FALSE(is_loaded(home.library_path()));
    // Only EXPECTs come before this, and they do not end the test, so the current folder is always
    // put back.
    std::filesystem::current_path(old_folder);
}

TEST(CoreLibraryStartUp, AMissingLibraryIsTriedAgainAtTheNextCall) {
    // lib/ stays empty until the copy below, and the same object loads the library once the copy
    // is in place.
    Home home("");
    HomeVariables variables(home.path());
    CoreLibrary library;
    EXPECT_EQ(client_error_of([&] { library.CoreVersionString(); }),
              "Unable to load library \"" + home.library_path() + "\".");
    std::filesystem::copy_file(FAKE_CORE, home.library_path());
    EXPECT_EQ(library.CoreVersionString(), "fake core 5.0");
}

// A variable left behind by an earlier install: the failure names it and the folder it names,
// and the library's path has one '/' after the folder however the variable ends.
TEST(CoreLibraryStartUp, AHomeFolderThatIsGoneIsBlamedOnItsVariable) {
    TempFolder folder;
    const std::string gone = folder / "old-home";
    const std::string library_path = gone + "/lib/libvantrel_desktop.so.5";
    // "//" on the first and "/" on the second both give the path gone + "/lib/..." and the folder
    // gone + "/", so any trailing slashes become one.
    const struct {
        std::optional<std::string> desktop;
        std::optional<std::string> spreadsheets;
        const char* variable;
    } cases[] = {
        {gone + "//", std::nullopt, "VANTREL_DESKTOP_5_HOME"},
        {std::nullopt, gone + "/", "VANTREL_FOR_SPREADSHEETS_5_HOME"},
    };
    for (const auto& c : cases) {
        HomeVariables variables(c.desktop, c.spreadsheets);
        CoreLibrary library;
        EXPECT_EQ(client_error_of([&] { library.CoreVersionString(); }),
                  "Unable to load library \"" + library_path + "\". The folder \"" + gone +
                      "/\" that the environment variable " + c.variable + " names does not exist.");
        // Called on the class, it reports the home taken from the environment, even though loading
        // failed.
        EXPECT_EQ(CoreLibrary::GetCoreHomeDir(), gone + "/");
    }
}

TEST(CoreLibraryStartUp, ARefusedDefaultDatabaseIsSetAgainAtEveryCallUntilAccepted) {
    // Left as it was, the library would run without its database and without the reset.
    Home home(FAKE_CORE);
    HomeVariables variables(home.path());
    // Opening the view first loads the fake, so the refusal is already in place before start-up
    // sets the database.
    FakeView fake(home.library_path());
    fake.refuse_database(true);
    CoreLibrary library;
    const std::string refused = "class quorvane::ModificationDataError: database refused";
    EXPECT_EQ(client_error_of([&] { library.CoreVersionString(); }), refused);
    EXPECT_EQ(client_error_of([&] { library.CoreVersionString(); }), refused);
    EXPECT_EQ(library.GetCoreDbFilename(), "");
    fake.refuse_database(false);
    EXPECT_EQ(library.CoreUnaryProteinFunc("H-A-OH", 1006, ""), "plain");
    const std::string set = "set_db_filename(" + home.database_path() + ",1);";
    // Trace: the first call sets the database and fails; the second sets it again and fails; the
    // third sets it, is accepted, then resets and runs. That makes three sets and one reset.
    EXPECT_EQ(fake.log(), set + set + set + "reset;unary(H-A-OH,1006,);");
    EXPECT_EQ(library.GetCoreDbFilename(), home.database_path());
}

// The fake lacks VntlDsk_reset, so resolving it fails and the binding frees the library. The real
// library loads afterwards without clashing with a leftover fake.
TEST(CoreLibraryStartUp, ARequiredExportMissingFreesTheLibraryAndALaterCallStartsAgain) {
    Home fake_home(FAKE_CORE_WITHOUT_RESET);
    HomeVariables variables(fake_home.path());
    CoreLibrary library;
    EXPECT_EQ(client_error_of([&] { library.CoreVersionString(); }),
              "Unable to resolve address of function \"VntlDsk_reset\".");
    EXPECT_FALSE(is_loaded(fake_home.library_path()));

    // The same binding then takes the real library once the variable points at it.
    setenv("VANTREL_DESKTOP_5_HOME", VANTREL_CLIENT_TEST_HOME, 1);
    EXPECT_EQ(library.CoreUnaryProteinFunc("H-C(1)YIQNC(1)PLG-[NH2]", 1007, ""),
              "C43 H66 N12 O12 S2");
}

// Members are built in the order they are declared: variables_ reads home_.path(), and library_
// loads from the home that both of them name. LoadCoreLibrary runs start-up before each test body.
class FakeCore : public ::testing::Test {
  protected:
    explicit FakeCore(const char* fake = FAKE_CORE) : home_(fake), variables_(home_.path()) {
        library_.LoadCoreLibrary();
    }
    // The calls after start-up.
    std::string calls() const {
        const std::string log = FakeView(home_.library_path()).log();
        // 6 is the length of "reset;", so what is returned starts right after start-up's last
        // call.
        return log.substr(log.find("reset;") + 6);
    }

    Home home_;
    HomeVariables variables_;
    CoreLibrary library_;
};

// The core's class name and message come through as they are, and the next call still succeeds, so
// a failure does not stop the binding.
TEST_F(FakeCore, AFailedCallCarriesTheLatestErrorTextUnchanged) {
    EXPECT_EQ(client_error_of([&] { library_.CoreUnaryProteinFunc("fail", 1007, ""); }),
              "class quorvane::ProteinError: cannot read \"fail\"");
    EXPECT_EQ(library_.CoreUnaryProteinFunc("H-A-OH", 1006, "x"), "plain");
}

TEST_F(FakeCore, CountedResultsAreCopiedWholeAndOthersToTheirFirstNul) {
    // The fake gives five bytes with a NUL at index 2; all five come back, so a counted result is
    // not cut at the NUL.
    EXPECT_EQ(library_.CoreUnaryProteinFunc("H-A-OH", 1, ""), std::string("ab\0cd", 5));
    // '\xC3' widened as unsigned char is 195; a sign-extended char would reach the fake as -61.
    const ModificationDataCheck check = library_.CoreCheckModificationData("M", "MOD", '\xC3');
    EXPECT_EQ(check.mass, 1.5);
    EXPECT_EQ(check.result1, "first");
    EXPECT_EQ(check.delta_mass, -2.5);
    EXPECT_EQ(check.result2, "second");
    // The site character goes as one byte widened, never sign-extended.
    EXPECT_EQ(calls(), "unary(H-A-OH,1,);check(M,MOD,195);");
}

TEST_F(FakeCore, TextThatIsNotUtf8NeverReachesTheLibrary) {
    // 0xE9 sits at byte 2, after "H-"; in "a\0b" the NUL is at byte 1. The empty calls() shows
    // neither text reached the library, and the database name is unchanged.
    EXPECT_EQ(client_error_of([&] { library_.CoreUnaryProteinFunc("H-\xE9-OH", 1007, ""); }),
              "Unable to convert string to UTF-8: the protein is not valid UTF-8 (byte 2).");
    EXPECT_EQ(client_error_of([&] { library_.CoreSetDbFilename(std::string("a\0b", 3)); }),
              "Unable to convert string to UTF-8: the database file name holds a NUL character "
              "(byte 1).");
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(library_.GetCoreDbFilename(), home_.database_path());
}

// While refused, the stored name stays the old one; it changes only when the library accepts the
// new one.
TEST_F(FakeCore, ARefusedDatabaseNameKeepsThePreviousOne) {
    FakeView(home_.library_path()).refuse_database(true);
    EXPECT_EQ(client_error_of([&] { library_.CoreSetDbFilename("/data/other.database"); }),
              "class quorvane::ModificationDataError: database refused");
    EXPECT_EQ(library_.GetCoreDbFilename(), home_.database_path());
    FakeView(home_.library_path()).refuse_database(false);
    library_.CoreSetDbFilename("/data/other.database");
    EXPECT_EQ(library_.GetCoreDbFilename(), "/data/other.database");
}

// Empty optional file names go as null, which the fake logs as "(null)". For the bound string, the
// last argument decides: true sends null, false sends an empty text.
TEST_F(FakeCore, EmptyFileNamesAndValuesGoAsNullWhereTheyMeanNone) {
    library_.CoreBeginImport("mods.sdf", "", "");
    library_.CoreExportDatabaseToFile("db.database", "out.sdf", "", "", true, "A,B");
    library_.CoreSqlBindString(0, 1, "", true);
    library_.CoreSqlBindString(0, 2, "", false);
    EXPECT_EQ(calls(),
              "begin_import(mods.sdf,(null),(null));"
              "export2(db.database,out.sdf,(null),(null),1,A,B);"
              "bindstring(0,1,(null));bindstring(0,2,);");
}

TEST_F(FakeCore, TheNewerDuplicateChecksGetTheDFormKeyAndTheNames) {
    // The newer export receives both the key and the D-form key. The site 'N' is logged as 78.
    const DuplicateNames names = library_.CoreDupcheckModificationKeys("7", "K", "KD", "-", 'N');
    EXPECT_EQ(names.matching_name, "newer");
    EXPECT_EQ(names.dform_matching_name, "newer-D");
    // The names are joined with "||", and the empty middle name is left out. 'K' is logged as 75
    // and ' ' as 32.
    EXPECT_EQ(library_.CoreDupcheckModificationNames("7", {"Lys(Ac)", "", "N6-acetyllysine"}, "Ac",
                                                     'K', ' '),
              "taken");
    EXPECT_EQ(calls(),
              "dupcheck2(7,K,KD,-,78);dupcheck_names(7,Lys(Ac)||N6-acetyllysine,Ac,75,32);");
    // A TAB in any name is refused before the library is called.
    EXPECT_EQ(client_error_of([&] {
                  library_.CoreDupcheckModificationNames("7", {"Lys\t(Ac)"}, "", 'K', ' ');
              }),
              "A modification name cannot hold a TAB character.");
}

class OlderFakeCore : public FakeCore {
  protected:
    // The fake built without the newer exports still starts, so the binding takes the older ones.
    OlderFakeCore() : FakeCore(FAKE_CORE_WITHOUT_NEWER) {}
};

TEST_F(OlderFakeCore, BindsAndFallsBackToTheOlderExports) {
    // The older check takes no D-form key and fills only matching_name.
    const DuplicateNames names = library_.CoreDupcheckModificationKeys("7", "K", "KD", "-", ' ');
    EXPECT_EQ(names.matching_name, "older");
    EXPECT_EQ(client_error_of([&] {
                  library_.CoreExportDatabaseToFile("db.database", "out.sdf", "", "", true, "A");
              }),
              "Using an export filter requires Vantrel Desktop 2.3 or later.");
    // Without the name check no name is stored unchecked.
    EXPECT_EQ(client_error_of(
                  [&] { library_.CoreDupcheckModificationNames("7", {"Lys(Ac)"}, "", 'K', ' '); }),
              "Checking modification names requires Vantrel Desktop 2.4 or later.");
    // The filter is the same as in the refused call, but the flag is false, so the older export is
    // used and the filter is left out.
    library_.CoreExportDatabaseToFile("db.database", "", "", "names.tsv", false, "A");
    EXPECT_EQ(calls(), "dupcheck(7,K,-,32);export(db.database,(null),(null),names.tsv);");
}

// The real core library of the build, in a home of its own: the library from the staged test
// home, a copy of its default database. One per process, since the library keeps its database
// state per process.
const std::string& real_home() {
    static TempFolder folder;
    // A function-local static is set up once, at the first call, even across tests. The lambda
    // exists only so that staging runs at that point. The cast keeps the unused flag from drawing
    // a warning.
    static const bool staged = [] {
        test::stage_real_home(VANTREL_CLIENT_TEST_HOME, folder);
        return true;
    }();
    (void)staged;
    return folder.path();
}

class RealCore : public ::testing::Test {
  protected:
    // Only the variables are set here; the real library loads at each test's first call.
    RealCore() : variables_(real_home()) {}
    HomeVariables variables_;
    CoreLibrary library_;
};

TEST_F(RealCore, ComputesAFormulaAndWritesRenderInfo) {
    // rfind with position 0 tests whether the text starts with the given prefix.
    EXPECT_EQ(library_.CoreVersionString().rfind("Quorvane Vantrel Desktop V", 0), 0u);
    // Oxytocin: C43H66N12O12S2.
    EXPECT_EQ(library_.CoreUnaryProteinFunc("H-C(1)YIQNC(1)PLG-[NH2]", 1007, ""),
              "C43 H66 N12 O12 S2");
    // Seven residues at five a line: two rows.
    const std::string sequence_info = library_.CoreUnaryProteinFunc("H-ACDEFGH-OH", 1014, "5");
    EXPECT_EQ(sequence_info.rfind(":QVN_SEQ_RNDR_INFO_V1:BB10,5,5,2,7:", 0), 0u) << sequence_info;
    EXPECT_NE(sequence_info.find("ACDEFGH"), std::string::npos);
    const std::string structure_info = library_.CoreUnaryProteinFunc("H-AG-OH", 1015, "");
    EXPECT_EQ(structure_info.rfind(":QVN_MOL_RNDR_INFO_V2:", 0), 0u) << structure_info;
    // The structure text ends with ":ED".
    EXPECT_EQ(structure_info.substr(structure_info.size() - 3), ":ED");
    EXPECT_EQ(library_.GetCoreDbFilename(), real_home() + "/db/" + kDatabaseName);
}

// The value of the first data item of the name in an SD text with either line end.
std::string first_sd_value(const std::string& sd, const std::string& name) {
    // The value is the line after the header. It stops at the first '\r' or '\n', so CRLF and LF
    // files give the same value.
    const std::size_t header = sd.find(">  <" + name + ">");
    const std::size_t start = sd.find('\n', header) + 1;
    return sd.substr(start, sd.find_first_of("\r\n", start) - start);
}

TEST_F(RealCore, ReadsTheDatabaseThroughSql) {
    // The truth: the file set that the default database was made of.
    const std::string sd = test::file_text("../../data/modifications/default_modifications.sdf");
    std::size_t records = 0;
    // Each record in the SD text ends with a "$$$$" line, so counting those lines counts the
    // records.
    for (std::size_t at = sd.find("\n$$$$"); at != std::string::npos;
         at = sd.find("\n$$$$", at + 1)) {
        ++records;
    }
    ASSERT_GT(records, 100u);
    const std::string id = first_sd_value(sd, "id");
    const std::string name = first_sd_value(sd, "primary_name");

    // The schema keeps one empty placeholder row besides the modifications.
    library_.CoreSqlPrepareStatement(0, "select count(*) from MODIFICATIONS where id <> ?");
    // false binds an empty text, not null: "id <> NULL" is never true in SQL, so binding null
    // would count nothing.
    library_.CoreSqlBindString(0, 1, "", false);
    library_.CoreSqlExecSelect(0);
    ASSERT_TRUE(library_.CoreSqlNextRecord(0));
    EXPECT_EQ(library_.CoreSqlGetDouble(0, 0), static_cast<double>(records));
    library_.CoreSqlCloseSelect(0);

    // Slots 0 and 1 are separate prepared statements; slot 1 is prepared once and reused.
    library_.CoreSqlPrepareStatement(1, "select primary_name from MODIFICATIONS where id = ?");
    // Two rounds show that a closed select can be bound and run again without preparing it again.
    for (int round = 0; round < 2; ++round) {
        library_.CoreSqlBindString(1, 1, id, true);
        library_.CoreSqlExecSelect(1);
        ASSERT_TRUE(library_.CoreSqlNextRecord(1));
        EXPECT_EQ(library_.CoreSqlGetString(1, 0), name);
        EXPECT_FALSE(library_.CoreSqlNextRecord(1));
        library_.CoreSqlCloseSelect(1);
    }
}

TEST_F(RealCore, ReportsTheCoreErrorClassAndMessage) {
    const std::string message =
        client_error_of([&] { library_.CoreUnaryProteinFunc("H-AZ(-OH", 1007, ""); });
    EXPECT_EQ(message.rfind("class quorvane::", 0), 0u) << message;
    // After the failure the binding still works: "H6" counts as 6.
    EXPECT_EQ(library_.CoreFormulaElementCount("C2 H6 O1", "H"), 6);
}

}  // namespace
}  // namespace quorvane::client

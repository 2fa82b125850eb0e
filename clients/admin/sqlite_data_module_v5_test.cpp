/*
 * Exercises TSqLiteDataModuleV5 against the database file at database_path(). Each fixture test
 * opens the file and its data sets, then checks what the data sets show against rows read back
 * through query. Writes are checked column by column through kModificationRow, whose column order
 * fixes the Row indices used below. Every refused write must leave both the file bytes and the
 * data-set row counts unchanged. The version of another database file is read in a second run of
 * this same program.
 */
#include "clients/admin/sqlite_data_module_v5.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "clients/admin/admin_test_support.h"

namespace quorvane::admin {
namespace {

using test::client_error_of;
using test::database_path;
using test::file_text;
using test::query;
using test::Row;
using test::TempFolder;
using test::Value;

// Its seventeen columns fix the Row indices the tests use: 0 primary_name, 1 structure, 2 to 5 the
// masses and formulas, 6 and 7 the structure keys, 8 the unique extra key, 9 residue_code, 10
// terminal_endpoint, 11 to 14 the names and comments, 15 is_local_edit and 16 is_enabled.
const char* const kModificationRow =
    "select primary_name, structure, mw, fmla, mw_delta, fmla_delta, structure_key, "
    "structure_key_dform, structure_key_unique_extra, residue_code, terminal_endpoint, "
    "uniprot_name, uniprot_name_dform, gpmaw_name, comments, is_local_edit, is_enabled "
    "from modifications where id = ?";

// A column of the one row of a select by the file's own connection.
Value single(const std::string& sql, const std::string& parameter) {
    const std::vector<Row> rows = query(database_path(), sql, {parameter});
    EXPECT_EQ(rows.size(), 1u) << sql << " with " << parameter;
    // A missing row fails the expectation above and still returns a value, so the caller's
    // comparison fails readably instead of indexing an empty vector.
    return rows.empty() ? Value("(no row)") : rows[0][0];
}

// The stored row of a shipped modification, by primary name.
Row shipped_modification(const std::string& name) {
    // Reuses the same column list with only the where clause swapped: the 6 characters of "id = ?"
    // are replaced, so the columns and their indices stay those of kModificationRow.
    const std::vector<Row> rows =
        query(database_path(),
              std::string(kModificationRow)
                  .replace(std::string(kModificationRow).find("id = ?"), 6, "primary_name = ?"),
              {name});
    EXPECT_EQ(rows.size(), 1u) << name;
    // Seventeen empty values keep indexing by column in range when the name is not found.
    return rows.empty() ? Row(17) : rows[0];
}

// The id of the modification with this primary name and terminal endpoint, where the endpoint is a
// space for a residue modification; value_or turns a NULL id into an empty text.
std::string id_of(const std::string& name, const std::string& endpoint) {
    return single("select id from modifications where primary_name = ? and terminal_endpoint = '" +
                      endpoint + "'",
                  name)
        .value_or("");
}

// The mirror image of a molfile: every wedge becomes a hash and the other way round.
std::string mirrored(const std::string& molfile) {
    std::istringstream in(molfile);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    const int atoms = std::stoi(lines.at(3).substr(0, 3));
    const int bonds = std::stoi(lines.at(3).substr(3, 3));
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        const bool bond_line = i >= 4 + static_cast<std::size_t>(atoms) && i < 4u + atoms + bonds;
        // Characters 9 to 11 of a bond line are its stereo field, where 1 is a wedge and 6 a hash;
        // other values, and all other lines, are copied unchanged.
        if (bond_line && line.substr(9, 3) == "  1") {
            line.replace(9, 3, "  6");
        } else if (bond_line && line.substr(9, 3) == "  6") {
            line.replace(9, 3, "  1");
        }
        // Every line gets its newline back, so the result ends with one even when the input did
        // not.
        text += line + "\n";
    }
    return text;
}

// Each test gets a fresh data module. The database file is opened before OpenDataSets, so the data
// sets are read from that file.
class DataModule : public ::testing::Test {
  protected:
    DataModule() {
        data_.OpenDatabaseFile(database_path());
        data_.OpenDataSets();
    }

    TRecordTable& table(const char* name) { return data_.FindDataSet(name); }

    // The file holds no other bytes after the call, which must fail with the message.
    void expect_refused(const std::function<void()>& call, const std::string& message) {
        // The whole file text and both data sets' row counts are taken before the call and
        // compared after it.
        const std::string before = file_text(database_path());
        const int modifications = table("ModDataSet").rowCount();
        const int names = table("UniTermDataSet").rowCount();
        const std::string error = client_error_of(call);
        // An empty message is found at position 0 of any error text, so such a case checks only
        // the unchanged file and row counts, not the wording.
        EXPECT_NE(error.find(message), std::string::npos) << error;
        EXPECT_TRUE(file_text(database_path()) == before) << message;
        EXPECT_EQ(table("ModDataSet").rowCount(), modifications);
        EXPECT_EQ(table("UniTermDataSet").rowCount(), names);
    }

    // Declared before data_, so it is constructed before the data module and destroyed after it.
    test::TestUser user_;
    TSqLiteDataModuleV5 data_;
};

TEST_F(DataModule, ReadsTheShippedDatabase) {
    EXPECT_TRUE(data_.IsOpen());
    EXPECT_EQ(data_.GetDatabaseVersion(), "5");
    // rfind from position 0 can match only at the start, so this checks a prefix.
    EXPECT_EQ(data_.GetCoreVersion().rfind("Quorvane Vantrel Desktop V", 0), 0u);
    const TRecordTable& mods = table("ModDataSet");
    // The condition id <> ? gives single the one parameter it always binds; the data set is
    // expected to hold as many rows as the table.
    EXPECT_EQ(std::to_string(mods.rowCount()),
              single("select count(*) from modifications where id <> ?", ""));
    EXPECT_EQ(std::to_string(table("UniTermDataSet").rowCount()),
              single("select count(*) from uniprot_terminal_names where id <> ?", ""));
    // Every field as the file holds it, the masses as numbers.
    const int row = mods.FindRow("primary_name", "Lys(Me)");
    ASSERT_GE(row, 0);
    const Row stored = shipped_modification("Lys(Me)");
    EXPECT_EQ(mods.Text(row, "STRUCTURE").toStdString(), stored[1]);
    // The data set gives the mass as a number, and the stored text is parsed with stod, so both
    // sides compare as doubles.
    EXPECT_DOUBLE_EQ(mods.Number(row, "MW"), std::stod(*stored[2]));
    EXPECT_EQ(mods.Text(row, "fmla_delta").toStdString(), stored[5]);
    EXPECT_EQ(mods.Text(row, "UNIPROT_NAME").toStdString(), stored[11]);

    // The alternative names follow the current modification.
    const int with_names = mods.FindRow(
        "ID", QString::fromStdString(*single("select modification_id from alt_mod_names "
                                             "where id <> ? order by id limit 1",
                                             "")));
    data_.SelectModification(with_names);
    const std::string owner = mods.CurrentText("ID").toStdString();
    EXPECT_EQ(std::to_string(table("AltNameDataSet").rowCount()),
              single("select count(*) from alt_mod_names where modification_id = ?", owner));
    // Row 0 of the alternative names belongs to the selected modification.
    EXPECT_EQ(table("AltNameDataSet").Text(0, "MODIFICATION_ID").toStdString(), owner);

    // Reloading keeps the current record.
    data_.ReloadModifications();
    EXPECT_EQ(mods.CurrentText("ID").toStdString(), owner);
    // An unknown data-set name throws, and the test expects exactly this error text.
    EXPECT_EQ(client_error_of([&] { data_.FindDataSet("Mods"); }), "No dataset named \"Mods\".");
}

TEST_F(DataModule, InsertsAndUpdatesAResidueModification) {
    const Row lys_me = shipped_modification("Lys(Me)");
    ModificationValues values;
    values.primary_name = "Lys(TestMe)";
    // The shipped Lys(Me) structure is reused, so every computed column matches the shipped row
    // except those set below.
    values.molfile = *lys_me[1];
    values.residue_code = "K";
    values.unique_extra_key = "";
    values.is_local_edit = false;
    const std::string id = data_.InsertModification(values);
    // An id is 32 upper-case hexadecimal characters.
    ASSERT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;

    // The masses, formulas and keys are the core library's; absent texts are NULL and the
    // empty unique key is "-".
    Row expected = lys_me;
    expected[0] = "Lys(TestMe)";
    expected[8] = "-";
    expected[11] = expected[12] = expected[13] = expected[14] = std::nullopt;
    // is_local_edit set to false is stored as N; is_enabled, left unset, is stored as Y.
    expected[15] = "N";
    expected[16] = "Y";
    EXPECT_EQ(query(database_path(), kModificationRow, {id}), std::vector<Row>{expected});

    TRecordTable& mods = table("ModDataSet");
    // After the insert, the new record is the current one in ModDataSet, and it has no alternative
    // names.
    EXPECT_EQ(mods.CurrentText("ID").toStdString(), id);
    EXPECT_EQ(mods.CurrentText("STRUCTURE_KEY_UNIQUE_EXTRA"), "-");
    // A NULL text reads back as empty in the data set.
    EXPECT_EQ(mods.CurrentText("GPMAW_NAME"), "");
    EXPECT_EQ(table("AltNameDataSet").rowCount(), 0);

    // An update changes the record in place, so the row count and the current record stay the
    // same.
    const int count = mods.rowCount();
    values.primary_name = "Lys(TestMe2)";
    values.unique_extra_key = "test copy";
    values.uniprot_name = "N6-testmethyllysine";
    values.gpmaw_name = "TestMeK";
    values.comments = "line 1\nline 2\n";
    values.is_local_edit = true;
    values.is_enabled = false;
    data_.UpdateModification(id, values);
    expected[0] = "Lys(TestMe2)";
    expected[8] = "test copy";
    expected[11] = "N6-testmethyllysine";
    expected[13] = "TestMeK";
    expected[14] = "line 1\nline 2\n";
    expected[15] = "Y";
    expected[16] = "N";
    EXPECT_EQ(query(database_path(), kModificationRow, {id}), std::vector<Row>{expected});
    EXPECT_EQ(mods.rowCount(), count);
    EXPECT_EQ(mods.CurrentText("ID").toStdString(), id);
    EXPECT_EQ(mods.CurrentText("PRIMARY_NAME"), "Lys(TestMe2)");
    EXPECT_EQ(mods.CurrentText("IS_ENABLED"), "N");
}

TEST_F(DataModule, InsertsATerminalModification) {
    // A quote in a name is data like any other character.
    const Row acetyl = shipped_modification("Ac");
    ModificationValues values;
    values.primary_name = "Ac'Test";
    // Reusing the shipped Ac structure makes columns 2 to 7 equal to those of Ac.
    values.molfile = *acetyl[1];
    // A terminal modification has a space as its residue code.
    values.residue_code = " ";
    values.terminal_endpoint = "N";
    values.unique_extra_key = "terminal test";
    const std::string id = data_.InsertModification(values);
    const std::vector<Row> stored = query(database_path(), kModificationRow, {id});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][0], "Ac'Test");
    for (int column : {2, 3, 4, 5, 6, 7}) {
        EXPECT_EQ(stored[0][column], acetyl[column]) << column;
    }
    EXPECT_EQ(stored[0][9], " ");
    EXPECT_EQ(stored[0][10], "N");
    // is_local_edit was left unset, and the stored flag is Y.
    EXPECT_EQ(stored[0][15], "Y");

    // Found by name and endpoint for a UniProt terminal name.
    UniTermValues term;
    term.name = "N-acetyl'test";
    term.terminal_mod_name = "Ac'Test";
    term.residue_code = "S";
    // The terminal modification is given by name, not id. The stored terminal_mod_id must
    // therefore be the id just inserted.
    const std::string term_id = data_.InsertUniTermName(term);
    EXPECT_EQ(single("select terminal_mod_id from uniprot_terminal_names where id = ?", term_id),
              id);
}

TEST_F(DataModule, RefusedModificationsLeaveTheFileAsItWas) {
    // The structure of Lys(Me) is valid for every case except the one that tests the molfile
    // itself.
    const std::string lys_me = *shipped_modification("Lys(Me)")[1];
    struct Case {
        std::string name;
        std::string residue_code;
        std::string endpoint;
        std::string molfile;
        std::string gpmaw_name;
        std::string message;
    };
    // Each case breaks one rule while its other fields are valid, and the message only has to
    // appear somewhere in the error text.
    const std::vector<Case> cases{
        {"Lys(TestBad)", "", " ", lys_me, "",
         "Internal bug: Residue code must be exactly 1 character (\"\")."},
        {"Lys(TestBad)", "KK", " ", lys_me, "",
         "Internal bug: Residue code must be exactly 1 character (\"KK\")."},
        {"Lys(TestBad)", "K", "", lys_me, "",
         "Internal bug: Terminal endpoint must be exactly 1 character (\"\")."},
        {"", "K", " ", lys_me, "", "Modification name cannot be blank."},
        {"Lys", "K", " ", lys_me, "", "may not be a standard 3-letter residue code."},
        {"._inline_Test", "K", " ", lys_me, "",
         "Modification names starting with '._inline_' are not allowed to be registered."},
        {"Lys(TestBad)", "K", " ", lys_me, "Bad name", "Invalid character ' '"},
        {"Lys(TestBad)", "K", " ", "not a molfile", "", ""},
        {"Lys(TestBad)", " ", "X", lys_me, "", "Terminal type must be 'N' or 'C'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ModificationValues values;
        values.primary_name = c.name;
        values.residue_code = c.residue_code;
        values.terminal_endpoint = c.endpoint;
        values.molfile = c.molfile;
        values.gpmaw_name = c.gpmaw_name;
        expect_refused([&] { data_.InsertModification(values); }, c.message);
        // The update targets the shipped Lys(Me), so a refused update must leave that record
        // unchanged as well.
        const std::string id = id_of("Lys(Me)", " ");
        expect_refused([&] { data_.UpdateModification(id, values); }, c.message);
    }
    // Neither the inserts nor the updates left a row under the test name.
    EXPECT_EQ(single("select count(*) from modifications where primary_name = ?", "Lys(TestBad)"),
              "0");
}

TEST_F(DataModule, FindsDuplicatesAndTheirDForm) {
    const std::string lys_me = *shipped_modification("Lys(Me)")[1];
    // Keys computed from the stored structure must equal the stored keys, and the two keys of
    // Lys(Me) must differ.
    const StructureKeys keys = data_.GetStructureKeys(lys_me);
    EXPECT_EQ(keys.key,
              single("select structure_key from modifications where primary_name = ?", "Lys(Me)"));
    EXPECT_EQ(
        keys.dform_key,
        single("select structure_key_dform from modifications where primary_name = ?", "Lys(Me)"));
    EXPECT_NE(keys.key, keys.dform_key);

    // With no record id and no unique extra key, the check covers every record and finds Lys(Me)
    // by its key.
    const client::DuplicateNames same = data_.DupcheckModificationKeys("", keys, "", ' ');
    EXPECT_EQ(same.matching_name, "Lys(Me)");
    // The record itself and a record with a unique key are no duplicates.
    EXPECT_EQ(data_.DupcheckModificationKeys(id_of("Lys(Me)", " "), keys, "", ' ').matching_name,
              "");
    EXPECT_EQ(data_.DupcheckModificationKeys("", keys, "a reason", ' ').matching_name, "");

    // The mirror image is the D-form of the stored modification.
    const StructureKeys mirror = data_.GetStructureKeys(mirrored(lys_me));
    // Swapping wedges and hashes gives a structure whose key is the stored D-form key.
    EXPECT_EQ(mirror.key, keys.dform_key);
    const client::DuplicateNames dform = data_.DupcheckModificationKeys("", mirror, "", ' ');
    // The mirror matches no record's key, only the D-form key of Lys(Me), which is reported in a
    // separate field.
    EXPECT_EQ(dform.matching_name, "");
    EXPECT_EQ(dform.dform_matching_name, "Lys(Me)");

    // A standard residue, by its built-in structure.
    const std::string alanine = data_.GetResidueStructure('A');
    // Here the unique key is "-", the stored form of an empty one, and a duplicate is still found.
    EXPECT_EQ(
        data_.DupcheckModificationKeys("", data_.GetStructureKeys(alanine), "-", ' ').matching_name,
        "Ala");
    // Render info is checked only by its leading version tag.
    EXPECT_EQ(data_.GetRenderInfo(alanine).rfind(":QVN_MOL_RNDR_INFO_V2:", 0), 0u);
}

TEST_F(DataModule, InsertsAndUpdatesAlternativeNames) {
    TRecordTable& mods = table("ModDataSet");
    // Selecting Lys(Me) makes AltNameDataSet show only the alternative names of that modification.
    data_.SelectModification(mods.FindRow("PRIMARY_NAME", "Lys(Me)"));
    const std::string modification_id = mods.CurrentText("ID").toStdString();
    TRecordTable& names = table("AltNameDataSet");
    const int count = names.rowCount();

    AltNameValues values;
    values.alternative_name = "TestMethylLys";
    // Unset fields give a NULL transform, NULL comments and Y for both flags.
    const std::string id = data_.InsertAltName(modification_id, values);
    const char* const row_sql =
        "select alternative_name, modification_id, transform, comments, is_local_edit, "
        "is_enabled from alt_mod_names where id = ?";
    EXPECT_EQ(query(database_path(), row_sql, {id}),
              (std::vector<Row>{
                  {"TestMethylLys", modification_id, std::nullopt, std::nullopt, "Y", "Y"}}));
    EXPECT_EQ(names.rowCount(), count + 1);
    EXPECT_EQ(names.CurrentText("ID").toStdString(), id);

    values.alternative_name = "D-TestMethylLys";
    // dform set to true is stored as the transform "d".
    values.dform = true;
    values.comments = "mirror";
    values.is_enabled = false;
    data_.UpdateAltName(id, values);
    EXPECT_EQ(query(database_path(), row_sql, {id}),
              (std::vector<Row>{{"D-TestMethylLys", modification_id, "d", "mirror", "Y", "N"}}));
    EXPECT_EQ(names.rowCount(), count + 1);
    EXPECT_EQ(names.CurrentText("TRANSFORM"), "d");

    // A name for another modification is stored but not shown under this one.
    const std::string other = id_of("Ac", "N");
    values.alternative_name = "TestAcetylName";
    const std::string other_id = data_.InsertAltName(other, values);
    EXPECT_EQ(single("select modification_id from alt_mod_names where id = ?", other_id), other);
    // The count stays the same because the data set shows only the names of the current
    // modification, Lys(Me).
    EXPECT_EQ(names.rowCount(), count + 1);

    // A space is refused in an alternative name, both on insert and on update.
    values.alternative_name = "Bad name";
    expect_refused([&] { data_.InsertAltName(modification_id, values); }, "Invalid character ' '");
    expect_refused([&] { data_.UpdateAltName(id, values); }, "Invalid character ' '");
}

TEST_F(DataModule, InsertsAndUpdatesUniProtTerminalNames) {
    const char* const row_sql =
        "select name, terminal_mod_id, residue_code, residue_mod_id, residue_transform, "
        "comments, is_local_edit, is_enabled from uniprot_terminal_names where id = ?";
    TRecordTable& terms = table("UniTermDataSet");
    const int count = terms.rowCount();

    // With a residue code the residue modification is the empty text, not NULL.
    UniTermValues values;
    values.name = "N-acetyltesttryptophan";
    values.terminal_mod_name = "Ac";
    // A residue whose acetyl group has no UniProt terminal name yet.
    values.residue_code = "W";
    const std::string id = data_.InsertUniTermName(values);
    // The terminal modification is stored by id; residue_mod_id and residue_transform are empty
    // texts, and comments is NULL.
    EXPECT_EQ(query(database_path(), row_sql, {id}),
              (std::vector<Row>{{"N-acetyltesttryptophan", id_of("Ac", "N"), "W", "", "",
                                 std::nullopt, "Y", "Y"}}));
    EXPECT_EQ(terms.rowCount(), count + 1);
    // The data set shows the name and endpoint of the linked terminal modification.
    EXPECT_EQ(terms.CurrentText("TERMINAL_MOD_NAME"), "Ac");
    EXPECT_EQ(terms.CurrentText("TERMINAL_ENDPOINT"), "N");

    // Changing the end point alone is saved: the name now hangs off the C-terminal group.
    values.terminal_mod_name = "OMe";
    values.terminal_endpoint = "C";
    // An empty residue code with a residue modification name switches the link to that
    // modification, and residue_dform is stored as "d".
    values.residue_code = "";
    values.residue_mod_name = "Lys(Me)";
    values.residue_dform = true;
    values.comments = "changed";
    data_.UpdateUniTermName(id, values);
    EXPECT_EQ(query(database_path(), row_sql, {id}),
              (std::vector<Row>{{"N-acetyltesttryptophan", id_of("OMe", "C"), "",
                                 id_of("Lys(Me)", " "), "d", "changed", "Y", "Y"}}));
    EXPECT_EQ(terms.rowCount(), count + 1);
    EXPECT_EQ(terms.CurrentText("TERMINAL_ENDPOINT"), "C");
    EXPECT_EQ(terms.CurrentText("RESIDUE_MOD_NAME"), "Lys(Me)");

    // Reloading keeps the current record, as ReloadModifications does for modifications.
    data_.ReloadUniTermNames();
    EXPECT_EQ(terms.CurrentText("ID").toStdString(), id);
}

TEST_F(DataModule, RefusedUniProtTerminalNamesLeaveTheFileAsItWas) {
    struct Case {
        UniTermValues values;
        std::string message;
    };
    // Builds a UniTermValues from the five fields that the cases vary.
    auto values = [](std::string name, std::string terminal, std::string endpoint, std::string code,
                     std::string residue_mod) {
        UniTermValues made;
        made.name = std::move(name);
        made.terminal_mod_name = std::move(terminal);
        made.terminal_endpoint = std::move(endpoint);
        made.residue_code = std::move(code);
        made.residue_mod_name = std::move(residue_mod);
        return made;
    };
    const std::vector<Case> cases{
        {values("", "Ac", "N", "S", ""), "UniProt terminal names cannot be blank."},
        {values("X-test", "Ac", "X", "S", ""),
         "Invalid terminal endpoint \"X\". Must be \"N\" or \"C\"."},
        {values("X-test", "Ac", "", "S", ""),
         "Invalid terminal endpoint \"\". Must be \"N\" or \"C\"."},
        // Ac is an N-terminal group, not a C-terminal one.
        {values("X-test", "Ac", "C", "S", ""), "Invalid C-terminal name \"Ac\"."},
        {values("X-test", "Nothing", "N", "S", ""), "Invalid N-terminal name \"Nothing\"."},
        // Names are compared as data, never read as SQL.
        {values("X-test", "x' or primary_name <> '", "N", "S", ""),
         "Invalid N-terminal name \"x' or primary_name <> '\"."},
        {values("X-test", "Ac", "N", "", "x' or '1' = '1"),
         "Invalid residue modification name \"x' or '1' = '1\"."},
        {values("X-test", "Ac", "N", "S", "Lys(Me)"),
         "One-letter residue codes and residue modification names are mutually exclusive."},
        {values("X-test", "Ac", "N", "", ""),
         "Either a residue modification name or a one-letter residue code must be specified."},
        {values("X-test", "Ac", "N", "", "Palm"), "Invalid residue modification name \"Palm\"."},
    };
    // The lowest-id existing name is the target of every refused update.
    const std::string existing =
        single("select id from uniprot_terminal_names where id <> ? order by id limit 1", "")
            .value_or("");
    // Each case is tried as an insert and as an update, and both must leave the file and the row
    // counts unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        expect_refused([&] { data_.InsertUniTermName(c.values); }, c.message);
        expect_refused([&] { data_.UpdateUniTermName(existing, c.values); }, c.message);
    }
}

// The core library keeps one database per process: a database of its own is read by this test
// program started again, running only the child test below (disabled in a normal run).
constexpr char kChildDatabase[] = "VANTREL_ADMIN_TEST_DATABASE";

// Each case changes a copy of the shipped file directly through SQLite, then has a child run of
// this program read the copy's version.
TEST(DatabaseVersion, IsReadFromTheFileAndItsAbsenceReported) {
    struct Case {
        const char* change;
        std::string version;
    };
    // The first case replaces the version text. The second empties the table, and the version call
    // is then expected to return the error text instead of a version.
    const std::vector<Case> cases{
        {"update database_version set version_string = '4'", "4"},
        {"delete from database_version",
         ":: ERROR :: Unable to read database version string: No data found in DATABASE_VERSION "
         "table."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        TempFolder folder;
        const std::string file = folder / "copy.database";
        std::filesystem::copy_file(
            std::string(VANTREL_CLIENT_TEST_HOME) + "/db/vantrel_desktop_mod_db.database", file);
        // The change is made and the connection closed before the child opens the file.
        sqlite3* connection = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &connection), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(connection, c.change, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(connection);

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child learns the file and the expected version only through its environment.
        environment.insert(kChildDatabase, QString::fromStdString(file));
        environment.insert("VANTREL_ADMIN_TEST_VERSION", QString::fromStdString(c.version));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // On Linux, /proc/self/exe is the running program. The filter runs only the child test,
        // and the second switch lets that disabled test run at all.
        child.start("/proc/self/exe",
                    {"--gtest_filter=DatabaseVersionChild.*", "--gtest_also_run_disabled_tests"});
        // Waits two minutes at most; a child still running after that fails the test.
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString output = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        // Checking for one passed test, and not only the exit code, catches a child that skipped
        // or matched no test, since it would still exit with 0.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }
}

TEST(DatabaseVersionChild, DISABLED_ReadsTheVersionOfItsOwnDatabase) {
    const char* file = std::getenv(kChildDatabase);
    if (file == nullptr) {
        // Without the variable, as in a plain run with disabled tests included, there is no file
        // to read.
        GTEST_SKIP() << "runs in the process that the test above starts";
    }
    test::core_home();
    TSqLiteDataModuleV5 data;
    data.OpenDatabaseFile(file);
    EXPECT_EQ(data.GetDatabaseVersion(), std::getenv("VANTREL_ADMIN_TEST_VERSION"));
}

}  // namespace
}  // namespace quorvane::admin

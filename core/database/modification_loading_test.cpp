/*
 * Tests the modification loading functions against a small database that the fixture creates anew
 * for each test and that SetUp fills with rows, each value bound. Every test starts and ends with
 * the process-wide default registry cleared, so what a load registered is read straight back from
 * `residue_modifications()` and `terminal_modifications()`. Rows are written through a connection
 * of the test's own, beside the one the loading code opens, and the clash test deletes its added
 * rows after each case. The last test points the module's database at a new file for each case and
 * closes it again.
 */
#include "core/database/modification_loading.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/database/errors.h"
#include "core/database/modification_database.h"
#include "core/protein/errors.h"
#include "core/protein/registry/modification_translator.h"
#include "core/protein/residues/residue_molfiles.h"
#include "testlib/expect_error.h"
#include "testlib/modification_database_files.h"
#include "testlib/modification_database_fixture.h"

namespace quorvane {
namespace {

using Value = std::optional<std::string>;

// Inserts one row into the file through a connection of its own, every value bound.
void insert_row(const std::string& file, const std::string& sql, const std::vector<Value>& values) {
    // ASSERT_EQ in a void function returns from insert_row on failure, so the later steps never
    // run on a connection that did not open.
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &connection), SQLITE_OK);
    // SQLite leaves foreign keys off on each new connection; turning them on makes a name row
    // whose modification id has no record fail at the step below.
    sqlite3_exec(connection, "pragma foreign_keys = ON;", nullptr, nullptr, nullptr);
    sqlite3_stmt* statement = nullptr;
    // A length of -1 makes SQLite read the statement text up to its terminating NUL.
    ASSERT_EQ(sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
        << sqlite3_errmsg(connection);
    // SQL parameters are numbered from 1, so value i goes to parameter i + 1.
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int index = static_cast<int>(i + 1);
        // std::nullopt becomes SQL NULL rather than empty text, so optional columns such as
        // uniprot_name can be left absent.
        if (values[i]) {
            // SQLITE_TRANSIENT makes SQLite take its own copy of the text before the call returns.
            sqlite3_bind_text(statement, index, values[i]->c_str(),
                              static_cast<int>(values[i]->size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(statement, index);
        }
    }
    // A failed constraint shows here with SQLite's message; EXPECT rather than ASSERT lets the
    // statement and connection still be closed.
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(connection);
    sqlite3_finalize(statement);
    sqlite3_close(connection);
}

// One modifications row, in the column order insert_mod binds. Aggregate initialisation fills the
// fields in order, so the trailing ones left out keep these defaults: no unique extra key ("-")
// and enabled.
struct Mod {
    std::string id;
    std::string name;
    std::string structure;
    std::string residue_code = " ";
    std::string endpoint = " ";
    // These three may stay NULL; the others are always bound as text.
    Value uniprot_name;
    Value uniprot_name_dform;
    Value gpmaw_name;
    std::string key;
    std::string dform_key;
    std::string extra_key = "-";
    std::string enabled = "Y";
};

// Binds every field of the Mod, so a NULL reaches only the three optional columns.
void insert_mod(const std::string& file, const Mod& mod) {
    insert_row(file,
               "insert into modifications (id, primary_name, structure, residue_code, "
               "terminal_endpoint, uniprot_name, uniprot_name_dform, gpmaw_name, structure_key, "
               "structure_key_dform, structure_key_unique_extra, is_enabled) "
               "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
               {mod.id, mod.name, mod.structure, mod.residue_code, mod.endpoint, mod.uniprot_name,
                mod.uniprot_name_dform, mod.gpmaw_name, mod.key, mod.dform_key, mod.extra_key,
                mod.enabled});
}

// transform is NULL for a plain alternative name or "d" for a D-form one; enabled defaults to "Y".
void insert_alt_name(const std::string& file, const std::string& id, const std::string& name,
                     const std::string& modification_id, const Value& transform,
                     const std::string& enabled = "Y") {
    insert_row(file,
               "insert into alt_mod_names (id, alternative_name, modification_id, transform, "
               "is_enabled) values (?, ?, ?, ?, ?);",
               {id, name, modification_id, transform, enabled});
}

// residue_code and residue_mod_id are left empty when the name does not name that part; transform
// is "" or "d".
void insert_uniprot_terminal_name(const std::string& file, const std::string& id,
                                  const std::string& name, const std::string& terminal_mod_id,
                                  const std::string& residue_code,
                                  const std::string& residue_mod_id, const std::string& transform,
                                  const std::string& enabled = "Y") {
    insert_row(file,
               "insert into uniprot_terminal_names (id, name, terminal_mod_id, residue_code, "
               "residue_mod_id, residue_transform, is_enabled) values (?, ?, ?, ?, ?, ?, ?);",
               {id, name, terminal_mod_id, residue_code, residue_mod_id, transform, enabled});
}

// Residue numbers start at 1, so residue_molfile(12) reads entry 11; at() throws for a number
// outside the table. The tests use 1 for Ala, 2 for Arg, 12 for Lys, 13 for Met and 16 for Ser,
// matching the residue codes given with them.
std::string residue_molfile(int residue_number) {
    return std::string(residue_molfiles().at(static_cast<std::size_t>(residue_number - 1)));
}

// R-C(=O)-CH3 and R-NH2, each with one R-group atom for the chain.
const std::string kAcetylGroup =
    "\n\n\n"
    "  4  3  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.0000 R#  0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    0.8250    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    1.2375    0.7145    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    1.2375   -0.7145    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  1  0  0  0  0\n"
    "  2  3  2  0  0  0  0\n"
    "  2  4  1  0  0  0  0\n"
    "M  RGP  1   1   1\n"
    "M  END\n";
// Besides the C-terminal Amide, this molfile is the structure the clash test gives to any added
// terminal modification.
const std::string kAmideGroup =
    "\n\n\n"
    "  2  1  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.0000 R#  0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    0.8250    0.0000    0.0000 N   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  1  0  0  0  0\n"
    "M  RGP  1   1   1\n"
    "M  END\n";

// Ids of the rows below.
const std::string kAcetylLys = "00000000000000000000000000000A01";
// The ids are texts of one width, so their text order is the record order the chooser's last
// tie-break uses; the extra record A00 further down sorts before A01.
const std::string kPhosphoSer = "00000000000000000000000000000A02";
const std::string kOxidationMet = "00000000000000000000000000000A03";
// Its primary name, GPMAW name and both keys hold quotes and SQL comment marks, so a lookup that
// put values into SQL text would fail or match the wrong rows.
const std::string kHostile = "00000000000000000000000000000A04";
const std::string kAcetylN = "00000000000000000000000000000B01";
const std::string kAmideC = "00000000000000000000000000000B02";

// A small database: residue and terminal modifications with alternative, UniProt, GPMAW and
// UniProt terminal names, one disabled modification and disabled names, and names that are
// SQL text.
class ModificationLoadingTest : public test::ModificationDatabaseFixture {
  protected:
    // The registry is process-wide: without clearing it, modifications left by an earlier test
    // would show up in every names check below.
    void SetUp() override {
        test::ModificationDatabaseFixture::SetUp();
        default_translator().clear();
        const std::string file = database_file();
        // Acetyl on Lys carries every kind of residue name: UniProt, UniProt D-form and GPMAW
        // "Ac", with distinct key and D-form key.
        insert_mod(file, {kAcetylLys, "Acetyl", residue_molfile(12), "K", " ", "N6-acetyllysine",
                          "N6-acetyl-D-lysine", "Ac", "KEY-ACK", "KEY-ACK-D"});
        insert_mod(file, {kPhosphoSer, "Phospho", residue_molfile(16), "S", " ", "Phosphoserine",
                          std::nullopt, std::nullopt, "KEY-PHS", "KEY-PHS-D"});
        // The extra key "-" is spelled out only to reach the enabled field, which is "N": this
        // record is disabled.
        insert_mod(file, {kOxidationMet, "Oxidation", residue_molfile(13), "M", " ", std::nullopt,
                          std::nullopt, std::nullopt, "KEY-OXM", "KEY-OXM-D", "-", "N"});
        insert_mod(file,
                   {kHostile, "Robert'); drop table modifications;--", residue_molfile(1), "A", " ",
                    std::nullopt, std::nullopt, "x' or '1'='1", "KEY-'--", "KEY-\"D\""});
        // Shares its primary name with the Lys modification; at different ends that is no clash,
        // as the clash test's last case also shows.
        insert_mod(file, {kAcetylN, "Acetyl", kAcetylGroup, " ", "N", std::nullopt, std::nullopt,
                          "NAc", "KEY-NAC", "KEY-NAC-D"});
        // Key and D-form key are equal, as they are for a structure with nothing to mirror.
        insert_mod(file, {kAmideC, "Amide", kAmideGroup, " ", "C", std::nullopt, std::nullopt,
                          std::nullopt, "KEY-CAM", "KEY-CAM"});
        // C03 is disabled, and C04 puts a D transform on a terminal name, which the loader drops
        // since a terminal has no D form.
        insert_alt_name(file, "C01", "Acetyllysine", kAcetylLys, std::nullopt);
        insert_alt_name(file, "C02", "D-Acetyllysine", kAcetylLys, "d");
        insert_alt_name(file, "C03", "OldAcK", kAcetylLys, std::nullopt, "N");
        insert_alt_name(file, "C04", "N-Acetyl", kAcetylN, "d");  // transform of no meaning
        insert_alt_name(file, "C05", "a\"b'c%_", kHostile, std::nullopt);
        // D01 and D02 name alanine (residue 1) with and without the D flag; D03 needs Phospho,
        // which kIdsOfComplexResidueMods pulls into the load; D04 needs the disabled Oxidation;
        // D05 is disabled itself.
        insert_uniprot_terminal_name(file, "D01", "N-acetylalanine", kAcetylN, "A", "", "");
        insert_uniprot_terminal_name(file, "D02", "N-acetyl-D-alanine", kAcetylN, "A", "", "d");
        insert_uniprot_terminal_name(file, "D03", "N-acetylphosphoserine", kAcetylN, "",
                                     kPhosphoSer, "");
        insert_uniprot_terminal_name(file, "D04", "N-acetylmethionine sulfoxide", kAcetylN, "",
                                     kOxidationMet, "");
        insert_uniprot_terminal_name(file, "D05", "N-acetylglycine", kAcetylN, "G", "", "", "N");
    }
    // Clearing again keeps this test's registrations from reaching tests of other fixtures that
    // run later in the process.
    void TearDown() override {
        default_translator().clear();
        test::ModificationDatabaseFixture::TearDown();
    }

    static ModificationTranslator& registry() { return default_translator(); }

    // Sets of the registry's map keys, so the checks ignore registration order.
    static std::set<std::string> residue_names() {
        std::set<std::string> names;
        for (const auto& entry : registry().residue_modifications()) {
            names.insert(entry.first);
        }
        return names;
    }
    // Index 0 holds the N-terminal modifications and 1 the C-terminal ones, as
    // terminal_symbol2index gives them and the checks below read them.
    static std::set<std::string> terminal_names(int terminal) {
        std::set<std::string> names;
        for (const auto& entry : registry().terminal_modifications(terminal)) {
            names.insert(entry.first);
        }
        return names;
    }
};

using Names = std::set<std::string>;

TEST_F(ModificationLoadingTest, PrimaryNameLoadsTheModificationWithItsNames) {
    // Matching ignores case, so this mixed-case name reaches both records named Acetyl.
    load_modifications_by_names({"aCeTyL"});
    // The name is the primary name of a residue and of an N-terminal modification.
    EXPECT_EQ(residue_names(), (Names{"Acetyl", "Phospho"}));
    // Phospho above came with N-terminal Acetyl, whose UniProt terminal name N-acetylphosphoserine
    // combines with it; no C-terminal record has the name.
    EXPECT_EQ(terminal_names(0), Names{"Acetyl"});
    EXPECT_EQ(terminal_names(1), Names{});

    const ResidueModificationPtr lysine = registry().name2modification("Acetyl");
    EXPECT_EQ(lysine->residue_number, 12);
    EXPECT_EQ(lysine->uniprot_name, "N6-acetyllysine");
    // The D-form key leads to the same record; key lookups hand back a weak pointer, hence lock().
    EXPECT_EQ(registry().key2modification("KEY-ACK-D").lock(), lysine);
    // A GPMAW lookup ignores case and takes the residue letter as well as the name.
    EXPECT_EQ(registry().gpmaw_name2modification("ac", 'K'), lysine);
    // Set to a value no lookup returns, so each check below shows that the lookup wrote it.
    char transform = 'x';
    EXPECT_EQ(registry().any_name2modification("acetyllysine", transform), lysine);
    EXPECT_EQ(transform, ModificationTranslator::kNoTransform);
    EXPECT_EQ(registry().any_name2modification("D-Acetyllysine", transform), lysine);
    EXPECT_EQ(transform, 'd');
    EXPECT_EQ(registry().any_name2modification("N6-acetyl-D-lysine", transform), lysine);
    EXPECT_EQ(transform, 'd');
    EXPECT_EQ(registry().try_any_name2modification("OldAcK", transform), nullptr);  // disabled

    const TerminalModificationPtr acetyl_n = registry().name2terminal_modification("Acetyl", 0);
    EXPECT_EQ(registry().any_name2terminal_modification("n-acetyl", 0), acetyl_n);
    EXPECT_EQ(registry().gpmaw_name2terminal_modification("NAc", 0), acetyl_n);
    EXPECT_EQ(registry().key2terminal_modification("KEY-NAC", 0).lock(), acetyl_n);
    // The expected values are those register_terminal_mod_complex receives: terminal modification
    // name, residue number (1 for code A, 0 when there is none), residue modification name and
    // whether the residue is in D form.
    EXPECT_EQ(registry().name2terminal_mod_complex("N-acetylalanine", 0),
              (TerminalComplex{"Acetyl", 1, "", false}));
    EXPECT_EQ(registry().name2terminal_mod_complex("N-acetyl-D-alanine", 0),
              (TerminalComplex{"Acetyl", 1, "", true}));
    // Phospho came along for this name; the disabled Oxidation kept its name out.
    EXPECT_EQ(registry().name2terminal_mod_complex("N-acetylphosphoserine", 0),
              (TerminalComplex{"Acetyl", 0, "Phospho", false}));
    EXPECT_ERROR(registry().name2terminal_mod_complex("N-acetylmethionine sulfoxide", 0),
                 ModificationTranslatorError,
                 "No terminal complex named 'N-acetylmethionine sulfoxide' registered.");
    // D05 is disabled, so its name was never registered.
    EXPECT_ERROR(registry().name2terminal_mod_complex("N-acetylglycine", 0),
                 ModificationTranslatorError,
                 "No terminal complex named 'N-acetylglycine' registered.");
}

// Each name is loaded into an empty registry, one kind of name per case.
TEST_F(ModificationLoadingTest, EveryKindOfNameLeadsToItsModification) {
    struct Case {
        std::string name;
        Names residues;
        Names n_terminals;
        Names c_terminals;
    };
    const std::vector<Case> cases{
        {"ACETYLLYSINE", {"Acetyl"}, {}, {}},
        {"n6-acetyl-d-LYSINE", {"Acetyl"}, {}, {}},        // UniProt D-form name
        {"phosphoserine", {"Phospho"}, {}, {}},            // UniProt name
        {"AC", {"Acetyl"}, {}, {}},                        // GPMAW name
        {"nac", {"Phospho"}, {"Acetyl"}, {}},              // GPMAW name of a terminal
        {"N-ACETYLALANINE", {"Phospho"}, {"Acetyl"}, {}},  // UniProt terminal name
        {"Amide", {}, {}, {"Amide"}},
        {"oldack", {"Acetyl"}, {}, {}},  // a disabled name still finds its modification
        {"Oxidation", {}, {}, {}},       // a disabled modification loads nothing
        {"Unknown", {}, {}, {}},
        {"", {}, {}, {}},
    };
    // A terminal name drags Phospho in through N-acetylphosphoserine, which is why "nac" and
    // "N-ACETYLALANINE" also list a residue.
    for (const Case& c : cases) {
        registry().clear();
        load_modifications_by_names({c.name});
        EXPECT_EQ(residue_names(), c.residues) << c.name;
        EXPECT_EQ(terminal_names(0), c.n_terminals) << c.name;
        EXPECT_EQ(terminal_names(1), c.c_terminals) << c.name;
    }
    registry().clear();
    // An empty list leaves temp_names empty, so every select finds nothing.
    load_modifications_by_names({});
    EXPECT_TRUE(residue_names().empty());
}

TEST_F(ModificationLoadingTest, NamesThatAreSqlTextAreOnlyNames) {
    // The names travel as bound text compared with upper-cased index entries, so the first matches
    // the hostile record and the second matches nothing.
    load_modifications_by_names({"robert'); drop table modifications;--", "' or 1=1 --"});
    EXPECT_EQ(residue_names(), Names{"Robert'); drop table modifications;--"});
    char transform = 'x';
    // The alternative name full of quotes and LIKE wildcards was registered and leads back to its
    // record.
    EXPECT_EQ(registry().any_name2modification("A\"B'C%_", transform)->name,
              "Robert'); drop table modifications;--");
    registry().clear();
    load_modifications_by_names({"A\"B'C%_"});
    EXPECT_EQ(residue_names(), Names{"Robert'); drop table modifications;--"});
    registry().clear();
    // The comparison is equality through `in`, not LIKE, so "_" matches only itself and this name
    // finds nothing.
    load_modifications_by_names({"a\"b'c__"});  // LIKE wildcards mean nothing here
    EXPECT_TRUE(residue_names().empty());
    // This key load still reads the modifications table, showing that no name above ran as SQL.
    load_modifications_by_keys({" "}, {"KEY-'--"});
    EXPECT_EQ(residue_names(), Names{"Robert'); drop table modifications;--"});
}

// Keys match only at the endpoint given with them, and only the residue modifications' D-form keys
// count.
TEST_F(ModificationLoadingTest, KeysLoadEnabledModificationsWithoutTheirNames) {
    struct Case {
        std::vector<std::string> endpoints;
        std::vector<std::string> keys;
        Names residues;
        Names n_terminals;
    };
    const std::vector<Case> cases{
        {{" "}, {"KEY-ACK"}, {"Acetyl"}, {}},
        {{" "}, {"KEY-ACK-D"}, {"Acetyl"}, {}},  // the D form of a residue modification
        {{"N"}, {"KEY-ACK"}, {}, {}},            // keys match at their own endpoint only
        {{"N"}, {"KEY-NAC"}, {}, {"Acetyl"}},
        {{" "}, {"KEY-NAC"}, {}, {}},
        {{"N"}, {"KEY-NAC-D"}, {}, {}},  // terminals have no D form
        {{" "}, {"KEY-OXM"}, {}, {}},    // disabled
        {{" ", " ", "N"}, {"KEY-PHS", "nothing", "KEY-NAC"}, {"Phospho"}, {"Acetyl"}},
        {{}, {}, {}, {}},
    };
    // One call may mix endpoints; a key that matches nothing just adds nothing.
    for (const Case& c : cases) {
        registry().clear();
        load_modifications_by_keys(c.endpoints, c.keys);
        EXPECT_EQ(residue_names(), c.residues) << c.keys.size();
        EXPECT_EQ(terminal_names(0), c.n_terminals) << c.keys.size();
    }
    registry().clear();
    // A key load goes through the same row registration as a name load, which registers GPMAW
    // names, but it reads no alternative-name rows.
    load_modifications_by_keys({" "}, {"KEY-ACK"});
    char transform = 'x';
    EXPECT_EQ(registry().try_any_name2modification("Acetyllysine", transform), nullptr);
    EXPECT_EQ(registry().gpmaw_name2modification("Ac", 'K')->name, "Acetyl");
    // The list sizes are checked before the database is opened or anything is registered.
    EXPECT_ERROR(load_modifications_by_keys({" ", "N"}, {"KEY-ACK"}), std::runtime_error,
                 "Internal bug: load_modifications_by_keys was given 2 endpoints for 1 keys.");
}

// Chosen names follow kChosenModification's order: a key match before a D-form key match, no
// unique extra key before one, then the lowest id.
TEST_F(ModificationLoadingTest, TheDatabaseChoosesAmongModificationsSharingAKey) {
    const std::string file = database_file();
    // Lower ids than Acetyl's, but told apart by a unique extra key.
    insert_mod(file,
               {"00000000000000000000000000000A00", "Acetyl(extra)", residue_molfile(12), "K", " ",
                std::nullopt, std::nullopt, std::nullopt, "KEY-ACK", "KEY-ACK-D", "extra"});
    // Its key is Acetyl's D-form key: a key match wins over a D-form match.
    insert_mod(file, {"00000000000000000000000000000A05", "MirrorAcK", residue_molfile(12), "K",
                      " ", std::nullopt, std::nullopt, std::nullopt, "KEY-ACK-D", "KEY-ACK"});
    // Only records with extra keys: the lowest id.
    insert_mod(file, {"00000000000000000000000000000A07", "Second", residue_molfile(2), "R", " ",
                      std::nullopt, std::nullopt, std::nullopt, "KEY-X", "KEY-X-D", "b"});
    // Inserted after Second but with a lower id; both have extra keys, so KEY-X and KEY-X-D both
    // pick A06 First.
    insert_mod(file, {"00000000000000000000000000000A06", "First", residue_molfile(2), "R", " ",
                      std::nullopt, std::nullopt, std::nullopt, "KEY-X", "KEY-X-D", "a"});

    // The last pairs repeat earlier ones.
    const std::vector<std::string> endpoints{" ", " ", " ", " ", " ", "N", " ", " ", " ", "N"};
    // Traced: KEY-ACK-D matches MirrorAcK by key and Acetyl by D-form key, and the key match wins;
    // KEY-NAC at " " finds nothing, since that Acetyl sits at the N end; KEY-OXM finds only a
    // disabled record.
    const std::vector<std::string> keys{"KEY-ACK", "KEY-ACK-D", "KEY-X",   "KEY-X-D", "KEY-OXM",
                                        "KEY-NAC", "KEY-NAC",   "KEY-'--", "KEY-ACK", "KEY-NAC"};
    const std::vector<std::string> chosen{
        "Acetyl", "MirrorAcK", "First", "First",
        "",       "Acetyl",    "",      "Robert'); drop table modifications;--",
        "Acetyl", "Acetyl"};
    // The same answer whatever the registry holds before: nothing, or the records that lose.
    for (const char* loaded_first : {"", "Acetyl(extra)", "Second"}) {
        // Each pass first registers one of the records that lose, or nothing, to show that the
        // answer depends only on the database.
        SCOPED_TRACE(loaded_first);
        registry().clear();
        ResidueModificationPtr held;
        // Tests for the empty C string, the pass with nothing registered first.
        if (*loaded_first != 0) {
            load_modifications_by_names({loaded_first});
            held = registry().name2modification(loaded_first);
        }
        EXPECT_EQ(choose_modifications_by_keys(endpoints, keys), chosen);
        EXPECT_TRUE(residue_names().contains("Acetyl"));
        EXPECT_TRUE(residue_names().contains("MirrorAcK"));
        EXPECT_EQ(terminal_names(0), Names{"Acetyl"});
        EXPECT_EQ(registry().name2modification("First")->residue_number, 2);
        EXPECT_FALSE(residue_names().contains("Oxidation"));  // disabled
        // A record registered before is never replaced.
        if (held) {
            EXPECT_EQ(registry().name2modification(loaded_first), held);
        }
    }
    // Acetyl is registered now; a second choice must return its name without registering the row
    // again.
    const ResidueModificationPtr acetyl = registry().name2modification("Acetyl");
    EXPECT_EQ(choose_modifications_by_keys({" "}, {"KEY-ACK"}), std::vector<std::string>{"Acetyl"});
    EXPECT_EQ(registry().name2modification("Acetyl"), acetyl);
    // Empty lists return before the database is opened.
    EXPECT_TRUE(choose_modifications_by_keys({}, {}).empty());
    EXPECT_ERROR(choose_modifications_by_keys({" "}, {}), std::runtime_error,
                 "Internal bug: choose_modifications_by_keys was given 1 endpoints for 0 keys.");
}

// A second modification beside the fixture's, made by SQL as an older program or a hand at the
// database could: where a text could no longer tell the two apart, loading either of them fails
// naming both (so no text computes as whichever was loaded last); elsewhere both load.
TEST_F(ModificationLoadingTest, ModificationsSharingANameAreRefusedNamingBoth) {
    // Every added record has this id, so the cleanup at the end of each case deletes exactly what
    // the case inserted.
    const std::string added_id = "00000000000000000000000000000E01";
    struct Case {
        const char* what;
        Mod added;
        std::string alt_name;  // given to the added modification when not empty
        std::string alt_enabled;
        std::string loaded;  // the name a text gives
        // The two records as the refusal names them; empty when both load.
        std::string fixture_record;
        std::string added_record;
    };
    // Builds the added record: an alanine structure for a residue code, or the amide group when
    // the code is " " for a terminal, with keys that match no fixture record.
    const auto added = [&](const std::string& name, const std::string& residue,
                           const std::string& endpoint = " ", const Value& gpmaw = std::nullopt,
                           const std::string& enabled = "Y") {
        return Mod{added_id,     name,     residue == " " ? kAmideGroup : residue_molfile(1),
                   residue,      endpoint, std::nullopt,
                   std::nullopt, gpmaw,    "KEY-NEW",
                   "KEY-NEW-D",  "-",      enabled};
    };
    // The refusal names each record with its residue or end, its primary name and which of its
    // names clashes.
    const std::string phospho = "the Ser residue modification 'Phospho' (its primary name)";
    // The first eight cases clash and must fail; the last four must load, since the names sit on
    // different residues or ends, or one side is disabled.
    const std::vector<Case> cases{
        {"primary names differing in case", added("PHOSPHO", "A"), "", "", "phospho", phospho,
         "the Ala residue modification 'PHOSPHO' (its primary name)"},
        {"a primary name and an alternative name", added("acetyllysine", "A"), "", "",
         "Acetyllysine", "the Lys residue modification 'Acetyl' (its alternative name)",
         "the Ala residue modification 'acetyllysine' (its primary name)"},
        {"another name of a record in a pair", added("acetyllysine", "A"), "", "",
         "N6-acetyllysine", "the Lys residue modification 'Acetyl' (its alternative name)",
         "the Ala residue modification 'acetyllysine' (its primary name)"},
        {"a UniProt name and an alternative name", added("Foo", "A"), "PhosphoSerine", "Y", "Foo",
         "the Ser residue modification 'Phospho' (its UniProt name)",
         "the Ala residue modification 'Foo' (its alternative name)"},
        {"a UniProt D-form name and a primary name", added("n6-acetyl-d-lysine", "A"), "", "",
         "n6-acetyl-d-lysine", "the Lys residue modification 'Acetyl' (its UniProt D-form name)",
         "the Ala residue modification 'n6-acetyl-d-lysine' (its primary name)"},
        {"GPMAW names on one residue",
         Mod{added_id, "Bar", residue_molfile(12), "K", " ", std::nullopt, std::nullopt, "aC",
             "KEY-NEW", "KEY-NEW-D"},
         "", "", "Bar", "the Lys residue modification 'Acetyl' (its GPMAW name)",
         "the Lys residue modification 'Bar' (its GPMAW name)"},
        // A GPMAW text tries a name as a primary or alternative name before its GPMAW name.
        {"a GPMAW name and a primary name on another residue", added("AC", "A"), "", "", "ac",
         "the Lys residue modification 'Acetyl' (its GPMAW name)",
         "the Ala residue modification 'AC' (its primary name)"},
        {"primary names at one end", added("ACETYL", " ", "N"), "", "", "acetyl",
         "the N-terminal modification 'Acetyl' (its primary name)",
         "the N-terminal modification 'ACETYL' (its primary name)"},
        {"GPMAW names on different residues", added("Baz", "A", " ", "Ac"), "", "", "Baz", "", ""},
        {"a disabled modification", added("Phospho", "A", " ", std::nullopt, "N"), "", "",
         "Phospho", "", ""},
        {"a disabled alternative name", added("Qux", "A"), "Phospho", "N", "Qux", "", ""},
        {"names at different ends", added("Phospho", " ", "C"), "", "", "Phospho", "", ""},
    };
    const std::string file = database_file();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The added record joins the fixture's rows; the registry is cleared after the inserts so
        // only this load counts.
        insert_mod(file, c.added);
        if (!c.alt_name.empty()) {
            insert_alt_name(file, "E02", c.alt_name, added_id, std::nullopt, c.alt_enabled);
        }
        registry().clear();
        // message_of gives the ModificationDataError's message, or "(no exception)" when the load
        // throws nothing.
        const std::string message = test::message_of<ModificationDataError>(
            [&] { load_modifications_by_names({c.loaded}); });
        if (c.fixture_record.empty()) {
            EXPECT_EQ(message, "(no exception)");
            // With no clash the added record loads, at a residue or at the C end, unless it is the
            // disabled one.
            EXPECT_TRUE(residue_names().contains(c.added.name) ||
                        terminal_names(1).contains(c.added.name) || c.added.enabled == "N");
        } else {
            EXPECT_TRUE(message.starts_with("The name '")) << message;
            EXPECT_NE(message.find("' names two enabled modifications in the database: "),
                      std::string::npos)
                << message;
            EXPECT_NE(message.find(c.fixture_record), std::string::npos) << message;
            EXPECT_NE(message.find(c.added_record), std::string::npos) << message;
            EXPECT_TRUE(message.ends_with(". Rename or disable one of them.")) << message;
        }
        // Removes the added alternative name before its modification, as the foreign key requires,
        // so the next case starts from the fixture alone.
        test::run_sql(file, "delete from alt_mod_names where modification_id = '" + added_id +
                                "'; delete from modifications where id = '" + added_id + "';");
    }
}

// Each name starts with its namespace character; the results come back upper case with that
// character kept.
TEST_F(ModificationLoadingTest, KnownNamesAreTheNamesOfTheIndexByNamespace) {
    // A leftover entry shows that the call empties the set first.
    std::set<std::string> known{"left over"};
    find_known_modification_names(
        {" acetyl", "nAcetyl", "cAMIDE", " Amide", "NN-acetylalanine", " acetyllysine",
         " oxidation", "CAcetyl", " Phosphoserine", " ac", "Nnac", " unknown", ""},
        known);
    // Disabled Oxidation still counts, as do alternative and GPMAW names; the UniProt terminal
    // name, CAcetyl (no C-terminal Acetyl), unknown and empty names do not.
    EXPECT_EQ(known, (std::set<std::string>{" ACETYL", "NACETYL", "CAMIDE", " ACETYLLYSINE",
                                            " OXIDATION", " PHOSPHOSERINE", " AC", "NNAC"}));
    find_known_modification_names({}, known);
    EXPECT_TRUE(known.empty());
    // Nothing was loaded.
    EXPECT_TRUE(residue_names().empty());
}

// None of these keys is a standard residue's, so every case that has no extra key reaches the
// database query.
TEST_F(ModificationLoadingTest, DuplicateKeysInTheDatabase) {
    struct Case {
        std::string id;
        std::string key;
        std::string dform_key;
        std::string extra_key;
        char endpoint;
        DuplicateKeyMatch expected;
    };
    // Traced: KEY-ACK-D with D-form key KEY-ACK finds Acetyl by its D-form key; a terminal's ninth
    // parameter is "X", so KEY-NAC-D at N matches nothing; disabled Oxidation counts because the
    // query has no enabled test.
    const std::vector<Case> cases{
        {"", "KEY-ACK", "KEY-ACK-D", "", ' ', {"Acetyl", ""}},
        {"NEW", "KEY-ACK", "KEY-ACK-D", "-", ' ', {"Acetyl", ""}},
        {kAcetylLys, "KEY-ACK", "KEY-ACK-D", "", ' ', {"", ""}},  // the record itself
        {"", "KEY-ACK", "KEY-ACK-D", "isoform 2", ' ', {"", ""}},
        {"", "KEY-ACK-D", "KEY-ACK", "", ' ', {"", "Acetyl"}},     // its mirror image
        {"", "KEY-OXM", "KEY-OXM-D", "", ' ', {"Oxidation", ""}},  // disabled rows count
        {"", "KEY-NAC", "KEY-NAC-D", "", 'N', {"Acetyl", ""}},
        {"", "KEY-NAC", "KEY-NAC-D", "", 'C', {"", ""}},
        {"", "KEY-NAC-D", "KEY-NAC", "", 'N', {"", ""}},  // no D forms at the ends
        {"", "KEY-'--", "", "", ' ', {"Robert'); drop table modifications;--", ""}},
        {"", "KEY-\"D\"", "", "", ' ', {"", "Robert'); drop table modifications;--"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check_duplicate_keys(c.id, c.key, c.dform_key, c.extra_key, c.endpoint),
                  c.expected)
            << c.key << " " << c.endpoint;
    }
    // The endpoint is checked before the built-in match and before the database.
    EXPECT_ERROR(check_duplicate_keys("", "KEY-ACK", "", "", 'Q'), std::runtime_error,
                 "Invalid terminal endpoint - expected ' ', 'N', or 'C'.");
}

// The published keys of alanine, and chain ends drawn here on their own.
const std::string kAlanineKey = "XTJDYLAFAZUDKX-LRZRXKBQSA-N";
// Used as expected literal values, the second passed as the D-form key; each chain end is two
// atoms, one of them the R-group atom.
const std::string kDAlanineKey = "XTJDYLAFAZUDKX-HKUZDYHLSA-N";
const std::string kHydrogenEnd =
    "hydrogen\n  test\n\n"
    "  2  1  0  0  0  0  0  0  0  0999 V2000\n"
    "    1.5000    2.0000    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    2.5000    2.0000    0.0000 R#  0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  2  1  1  0  0  0  0\n"
    "M  RGP  1   2   1\n"
    "M  END\n";
const std::string kHydroxylEnd =
    "hydroxyl\n  test\n\n"
    "  2  1  0  0  0  0  0  0  0  0999 V2000\n"
    "   -1.0000    0.5000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    0.0000    0.0000    0.0000 R#  0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  1  0  0  0  0\n"
    "M  RGP  1   2   1\n"
    "M  END\n";

TEST_F(ModificationLoadingTest, StandardResiduesAndEndsAreFoundWithoutTheDatabase) {
    // Residue 1's molfile gives the alanine key, so the built-in match below stands for the
    // standard residue.
    EXPECT_EQ(molfile_structure_key(residue_molfile(1)), kAlanineKey);
    const std::string hydrogen_key = molfile_structure_key(kHydrogenEnd);
    const std::string hydroxyl_key = molfile_structure_key(kHydroxylEnd);
    // A database that does not exist shows that none is asked.
    const std::string missing = folder_.file("missing.database");
    // Pointing at a file that does not exist turns any database access into an error, so each call
    // that returns a value here was answered without the database.
    use_database(missing, false);
    // The swapped pair below gives the D form, Ala in the second field.
    EXPECT_EQ(check_duplicate_keys("", kAlanineKey, kDAlanineKey, "", ' '),
              (DuplicateKeyMatch{"Ala", ""}));
    EXPECT_EQ(check_duplicate_keys("", kDAlanineKey, kAlanineKey, "-", ' '),
              (DuplicateKeyMatch{"", "Ala"}));
    // Drawn without stereo, the two keys are equal: the skeleton is enough.
    EXPECT_EQ(check_duplicate_keys("", "XTJDYLAFAZUDKX-UHFFFAOYSA-N", "XTJDYLAFAZUDKX-UHFFFAOYSA-N",
                                   "", ' '),
              (DuplicateKeyMatch{"Ala", ""}));
    // The hydrogen end's key equals the key of the built-in N-terminal template, and the hydroxyl
    // end's that of the C-terminal one.
    EXPECT_EQ(check_duplicate_keys("", hydrogen_key, hydrogen_key, "", 'N'),
              (DuplicateKeyMatch{"H", ""}));
    EXPECT_EQ(check_duplicate_keys("", hydroxyl_key, hydroxyl_key, "", 'C'),
              (DuplicateKeyMatch{"OH", ""}));
    // Anything else asks the database.
    const std::string absent = "Vantrel Desktop database file '" + missing + "' does not exist.";
    // A unique extra key skips the built-in match altogether, so the database is asked and the
    // missing file fails.
    EXPECT_ERROR(check_duplicate_keys("", kAlanineKey, kDAlanineKey, "x", ' '), std::runtime_error,
                 absent);
    // At the C end only the C-terminal template is compared, so the hydrogen key falls through to
    // the database.
    EXPECT_ERROR(check_duplicate_keys("", hydrogen_key, hydrogen_key, "", 'C'), std::runtime_error,
                 absent);
    // With the real database the extra key "x" matches no record.
    use_database(database_file(), false);
    EXPECT_EQ(check_duplicate_keys("", kAlanineKey, kDAlanineKey, "x", ' '),
              (DuplicateKeyMatch{"", ""}));
}

// Rows that other programs may have written badly.
TEST(ModificationLoadingRows, BadRowsAreRefusedWithTheirReason) {
    // A plain test: each case builds its own database in a temporary folder and points the
    // process-wide database at it.
    struct Case {
        std::string sql;
        std::string message;
    };
    const std::string mod =
        "insert into modifications (id, primary_name, structure, residue_code, "
        "terminal_endpoint, structure_key) values ";
    // The first row comes from the modifications checks, the next from the alternative-name checks
    // and the last two from the UniProt terminal checks; "bad" reaches M1 through its primary
    // name, ignoring case.
    const std::vector<Case> cases{
        {mod + "('M1', 'Bad', '', '', ' ', 'K1');",
         "Modification residue code must be one character."},
        {mod + "('M1', 'Bad', '', ' ', 'NC', 'K1');",
         "Modification terminal endpoint must be one character."},
        {mod + "('M1', 'Bad', '', ' ', 'N', 'K1');"
               "insert into alt_mod_names (id, alternative_name, modification_id, transform) "
               "values ('A1', 'Bad2', 'M1', 'dd');",
         "Transform value must be one character or blank/NULL."},
        {mod + "('M1', 'Bad', '', ' ', 'N', 'K1');"
               "insert into uniprot_terminal_names (id, name, terminal_mod_id, residue_code, "
               "residue_mod_id, residue_transform) values ('U1', 'Bad2', 'M1', 'A', '', 'x');",
         "Unsupported residue transform 'x'."},
        {mod + "('M1', 'Bad', '', ' ', 'N', 'K1');"
               "insert into uniprot_terminal_names (id, name, terminal_mod_id, residue_code, "
               "residue_mod_id, residue_transform) values ('U1', 'Bad2', 'M1', 'AG', '', '');",
         "Uniprot residue code must be exactly one character or blank/NULL."},
    };
    for (const Case& c : cases) {
        test::TempFolder folder;
        const std::string file = folder.file("bad.database");
        test::make_modification_database(file);
        test::run_sql(file, c.sql);
        // A readable structure is bound into M1, so each load fails on the field a case breaks and
        // not on an empty molfile.
        insert_row(file, "update modifications set structure = ? where id = 'M1';", {kAcetylGroup});
        ModificationDatabase& database = modification_database();
        // Closes whatever database is open before changing its file name, so the next open reads
        // the new file; monitored is turned off for it.
        close_modification_database();
        database.file_name = file;
        database.monitored = false;
        default_translator().clear();
        EXPECT_ERROR(load_modifications_by_names({"bad"}), ModificationDataError, c.message)
            << c.sql;
        // Closed at the end of each pass, before that pass's temporary folder goes away.
        close_modification_database();
    }
    // Clears what the failing loads registered before their bad row.
    default_translator().clear();
}

}  // namespace
}  // namespace quorvane

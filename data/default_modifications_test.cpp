// The shipped default modification file set, read as the database import reads it and
// checked with the library's own code: every structure suits its kind, every name passes the
// name rules, the difference formula and monoisotopic mass of every structure agree with the
// reference table (reference/unimod_check.tsv, made by tools/make_default_modifications.py
// from Unimod's delta compositions), and no two records would be refused as duplicates.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/text_utils.h"
#include "core/database/fileset/import_checks.h"
#include "core/database/fileset/modification_export.h"
#include "core/database/fileset/modification_import.h"
#include "core/database/modification_database.h"
#include "core/database/modification_loading.h"
#include "core/formats/gpmaw/gpmaw_reader.h"
#include "core/formats/gpmaw/gpmaw_writer.h"
#include "core/formats/uniprot/uniprot_reader.h"
#include "core/formats/uniprot/uniprot_writer.h"
#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/formula/formula.h"
#include "core/molecule/inchi/inchi.h"
#include "core/molecule/mdl/mdl_reader.h"
#include "core/molecule/model/bounds.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/checks/modification_checks.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/protein/residues/residue_definitions.h"
#include "core/protein/residues/residue_key_map.h"
#include "core/protein/residues/residue_structures.h"
#include "core/protein/residues/residue_table.h"
#include "testlib/file_text.h"
#include "testlib/modification_database_files.h"

namespace quorvane {
namespace {

// Tests the shipped default modification file set: an SD file of records plus tab files of
// alternative names and UniProt terminal names, all read byte for byte as CR LF text. read_sd_file
// parses the SD file once per suite into SdRecord values that every test shares through records();
// each test reads the tab files with read_tab_file. The tests check record fields and layout, each
// structure against its kind, the names, difference formulas against the reference table,
// duplicates, the name files' references, an import and export round trip, and name lookups
// through UniProt, GPMAW and HVK texts. Tests that use the database point the global database at a
// temporary file, then clear the global translator and close the database before they end.
const std::string kSdFile = "modifications/default_modifications.sdf";
const std::string kAltNamesFile = "modifications/default_modifications.altnames.tsv";
const std::string kUniTermsFile = "modifications/default_modifications.uniterms.tsv";
const std::string kReferenceFile = "reference/unimod_check.tsv";

// The data items of an SD record, in the order the export writes them.
const std::vector<std::string> kSdFields = {
    "id",         "primary_name", "type", "unique_extra_key", "uniprot_name", "uniprot_name_dform",
    "gpmaw_name", "comments",     "flags"};
// Must equal the alternative-names file's header column by column; read_tab_file checks this
// before mapping rows.
const std::vector<std::string> kAltNameColumns = {
    "id", "alt_name", "primary_name", "primary_name_terminal", "transform", "comments", "flags"};
// The header the UniProt terminal-names file must have, in this order.
const std::vector<std::string> kUniTermColumns = {"id",
                                                  "name",
                                                  "terminal",
                                                  "terminal_mod_name",
                                                  "residue_code",
                                                  "residue_mod_name",
                                                  "residue_transform",
                                                  "comments",
                                                  "flags"};

// Adds charge times this mass to Unimod's neutral mass before comparing, so a record with charge
// +1 is compared with the Unimod mass plus about 1.00728.
constexpr double kProtonMass = 1.007276466621;

// Every separator closes a part, so text that ends with the separator gives a final empty part:
// split("a\r\nb\r\n", "\r\n") gives {"a", "b", ""}. Callers check and drop that empty part to
// prove that the last line or record is terminated.
std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t found; (found = text.find(separator, start)) != std::string::npos;) {
        parts.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

// One SD record: its molfile with LF line ends and its data items by name.
struct SdRecord {
    std::string molfile;  // lines ended by LF, as the import stores it
    // Values by item name; an item with no value line maps to an empty string.
    std::map<std::string, std::string> fields;
    // The item names in file order, kept apart from the sorted map so the order can be compared
    // with kSdFields.
    std::vector<std::string> field_order;

    // Uses at(), so asking for an item the record lacks throws and fails the test that asks.
    const std::string& field(const std::string& name) const { return fields.at(name); }
    // A type such as "K-residue" gives "-residue" and counts as a residue; "N-terminal" gives
    // "-terminal" and does not.
    bool residue() const { return field("type").substr(1) == "-residue"; }
    // A space for residues and 'N' or 'C' for terminals, so the space works as a third endpoint
    // value in keys and sets.
    char endpoint() const { return residue() ? ' ' : field("type")[0]; }
};

// A record is the molfile up to "M  END", then items of a "> <name>" line, one value line
// (none for an empty value) and an empty line; the file is CR LF throughout.
std::vector<SdRecord> read_sd_file() {
    const std::string bytes = test::file_text(kSdFile);
    // Records end with "$$$$" and CR LF, so the final chunk must be empty when the file ends
    // properly.
    std::vector<std::string> chunks = split(bytes, "$$$$\r\n");
    EXPECT_EQ(chunks.back(), "") << "the file must end with a record end";
    chunks.pop_back();
    std::vector<SdRecord> records;
    for (const std::string& chunk : chunks) {
        SdRecord record;
        // Everything up to and including "M  END" and its CR LF, 8 characters, is the molfile.
        const std::size_t end = chunk.find("M  END\r\n");
        EXPECT_NE(end, std::string::npos);
        const std::string molfile = chunk.substr(0, end + 8);
        // Dropping the last CR LF before splitting avoids a trailing empty line; each line is then
        // rejoined with LF, so the molfile ends with "M  END\n".
        for (const std::string& line : split(molfile.substr(0, molfile.size() - 2), "\r\n")) {
            record.molfile += line + "\n";
        }
        std::vector<std::string> lines = split(chunk.substr(end + 8), "\r\n");
        EXPECT_EQ(lines.back(), "");
        lines.pop_back();
        for (std::size_t i = 0; i < lines.size();) {
            const std::string& header = lines[i];
            EXPECT_EQ(header.substr(0, 4), ">  <") << header;
            // Strips ">  <" and the closing ">": ">  <type>", 9 characters, gives substr(4, 4),
            // which is "type".
            const std::string name = header.substr(4, header.size() - 5);
            std::string value;
            // An empty line right after the header means an empty value and takes two lines;
            // otherwise the value, its line and the empty line after it take three. at() throws if
            // a header is the last line.
            if (lines.at(i + 1).empty()) {
                i += 2;
            } else {
                value = lines[i + 1];
                EXPECT_EQ(lines.at(i + 2), "") << name << " must have a single value line";
                i += 3;
            }
            // A repeated item name overwrites the map entry but appears twice in field_order,
            // which then no longer equals kSdFields.
            record.fields[name] = value;
            record.field_order.push_back(name);
        }
        records.push_back(record);
    }
    return records;
}

// Rows of a tab file as maps from its header's column names; the header must be `columns`.
std::vector<std::map<std::string, std::string>> read_tab_file(
    const std::string& path, const std::vector<std::string>& columns, const std::string& line_end) {
    std::vector<std::string> lines = split(test::file_text(path), line_end);
    // The file must end with a line end, which leaves the final empty part.
    EXPECT_EQ(lines.back(), "") << path;
    lines.pop_back();
    EXPECT_EQ(split(lines.at(0), "\t"), columns) << path;
    std::vector<std::map<std::string, std::string>> rows;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> fields = split(lines[i], "\t");
        // A row with the wrong field count is reported, and the loop bound keeps a short row from
        // reading past its fields; its missing columns are then absent from the map, so row.at()
        // fails later.
        EXPECT_EQ(fields.size(), columns.size()) << path << " line " << i + 1;
        std::map<std::string, std::string> row;
        for (std::size_t k = 0; k < columns.size() && k < fields.size(); ++k) {
            row[columns[k]] = fields[k];
        }
        rows.push_back(row);
    }
    return rows;
}

// Reads a record's molfile into a new molecule using the default periodic table.
std::unique_ptr<Molecule> read_structure(const SdRecord& record) {
    auto molecule = std::make_unique<Molecule>("", default_periodic_table());
    std::istringstream in(record.molfile);
    MdlReader::instance().read(in, *molecule);
    return molecule;
}

// The difference to the plain residue or to the H or OH that a terminal group replaces,
// as the structure check of the import computes it.
Formula difference_formula(const SdRecord& record, const Molecule& molecule) {
    Formula difference(molecule);
    if (record.residue()) {
        const int n = letter2residue_number(record.field("type")[0]);
        difference.subtract(Formula(residue_structure(n, false)));
    } else {
        difference.subtract(Formula(record.endpoint() == 'N' ? "H" : "O H"));
    }
    return difference;
}

// The InChIKey of a copy with its bonds flipped, compared below with other residue records' keys
// to catch one record that is the D form of another. A structure without bonds is copied
// unchanged.
std::string mirrored_key(const Molecule& molecule) {
    Molecule mirror("", default_periodic_table());
    Bounds bounds;
    mirror.append_molecule(molecule, 0, 0, bounds);
    if (!mirror.bonds.empty()) {
        mirror.flip_bonds(0, -1);
    }
    return inchi_key(mirror);
}

// True only for exactly 32 hexadecimal digits in either case; 31 digits, or a 'g', fails.
bool is_record_id(const std::string& id) {
    return id.size() == 32 && id.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
}

// The residue and chain-end modifications of a one-chain protein: "[name] N=name C=name".
std::string modification_names(const Protein& protein) {
    std::string text;
    const Chain& chain = *protein.chains().at(0);
    for (std::size_t i = 0; i < chain.residues().size(); ++i) {
        if (const auto& modification = chain.residue(i)->modification()) {
            text += "[" + modification->name + "]";
        }
    }
    for (const int t : {ChainTerminal::kN, ChainTerminal::kC}) {
        if (const auto& modification = chain.terminal(t)->modification()) {
            text += (t == ChainTerminal::kN ? " N=" : " C=") + modification->name;
        }
    }
    return text;
}

// Reads a sequence file text as a client does: a read that fails on names the registry does
// not know loads them from the database and reads again.
template <class Read>
void read_loading_names(const std::string& text, Read&& read) {
    unmapped_modification_names().clear();
    try {
        std::istringstream in(text);
        read(in);
        return;
    } catch (const std::exception& e) {
        // Readers place the registry's failure in their own error class.
        ASSERT_NE(std::string(e.what()).find("::ModificationTranslatorError"), std::string::npos)
            << e.what();
        ASSERT_FALSE(unmapped_modification_names().empty());
    }
    // The list is cleared after loading, so the next call starts with no unknown names.
    load_modifications_by_names(unmapped_modification_names());
    unmapped_modification_names().clear();
    std::istringstream in(text);
    read(in);
}

// Holds the parsed SD records for the whole suite, so the file is read once, not once per test.
class DefaultModificationsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { records_ = new std::vector<SdRecord>(read_sd_file()); }
    static void TearDownTestSuite() {
        delete records_;
        records_ = nullptr;
    }
    static const std::vector<SdRecord>& records() { return *records_; }
    static void expect_sequence_files_resolve(
        const std::vector<std::map<std::string, std::string>>& uniterms);

  private:
    // Created in SetUpTestSuite and deleted in TearDownTestSuite; records() must not be used
    // outside the suite.
    static std::vector<SdRecord>* records_;
};

std::vector<SdRecord>* DefaultModificationsTest::records_ = nullptr;

TEST_F(DefaultModificationsTest, RecordsCarryTheExportedFieldsAndValidValues) {
    // The set must hold at least 90 records, and ids must be unique across records.
    ASSERT_GE(records().size(), 90u);
    std::set<std::string> ids;
    for (const SdRecord& record : records()) {
        SCOPED_TRACE(record.fields.count("primary_name") ? record.field("primary_name") : "?");
        EXPECT_EQ(record.field_order, kSdFields);
        EXPECT_TRUE(is_record_id(record.field("id")));
        EXPECT_TRUE(ids.insert(record.field("id")).second) << "repeated id";
        const std::string& type = record.field("type");
        // "K-residue" has 9 characters and "N-terminal" 10, so any other length is no known type.
        ASSERT_EQ(type.size() == 9 || type.size() == 10, true) << type;
        if (record.residue()) {
            EXPECT_NO_THROW(letter2residue_number(type[0]));
        } else {
            EXPECT_TRUE(type == "N-terminal" || type == "C-terminal") << type;
        }
        EXPECT_FALSE(record.field("unique_extra_key").empty());
        EXPECT_EQ(record.field("flags"), "NY");
        // The comments are stored escaped; the generator writes plain one-line text.
        EXPECT_EQ(record.field("comments").find('\\'), std::string::npos);
    }
}

// What the export writes for the database that the import makes of this file set.
TEST_F(DefaultModificationsTest, SdFileIsInTheExportLayout) {
    // Rebuilds the file from the parsed records as the export writes it: LF becomes CR LF,
    // trailing line ends are trimmed, one CR LF ends the molfile, and each item gets its header,
    // its value if any, and an empty line.
    std::string exported;
    for (const SdRecord& record : records()) {
        std::string molfile = record.molfile;
        std::string crlf;
        for (const char c : molfile) {
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        }
        // Trims every trailing CR and LF but keeps at least one character.
        while (crlf.size() > 1 && (crlf.back() == '\r' || crlf.back() == '\n')) {
            crlf.pop_back();
        }
        exported += crlf + "\r\n";
        for (const std::string& name : kSdFields) {
            exported += ">  <" + name + ">\r\n";
            if (!record.field(name).empty()) {
                exported += record.field(name) + "\r\n";
            }
            exported += "\r\n";
        }
        exported += "$$$$\r\n";
    }
    EXPECT_TRUE(exported == test::file_text(kSdFile));
    // Records must be sorted by id as strings, in strictly rising order.
    for (std::size_t i = 1; i < records().size(); ++i) {
        EXPECT_LT(records()[i - 1].field("id"), records()[i].field("id")) << "identifier order";
    }
}

TEST_F(DefaultModificationsTest, StructuresSuitTheirKind) {
    for (const SdRecord& record : records()) {
        SCOPED_TRACE(record.field("primary_name"));
        std::unique_ptr<Molecule> molecule;
        ASSERT_NO_THROW(molecule = read_structure(record));
        EXPECT_NO_THROW(validate_modification_structure(*molecule, record.residue()));
        if (record.residue()) {
            // Attachment point 1 on the backbone nitrogen, 2 on the carbonyl carbon, as in
            // the residue it is drawn from.
            const Molecule& residue =
                residue_structure(letter2residue_number(record.field("type")[0]), false);
            // Attachment points 1 and 2 must match the plain residue's in element and in both
            // coordinates, with no tolerance beyond EXPECT_DOUBLE_EQ's.
            for (std::size_t slot = 0; slot < 2; ++slot) {
                const Atom* point = molecule->attachment_points.at(slot);
                const Atom* expected = residue.attachment_points.at(slot);
                EXPECT_EQ(point->element, expected->element);
                EXPECT_DOUBLE_EQ(point->x, expected->x);
                EXPECT_DOUBLE_EQ(point->y, expected->y);
            }
        }
    }
}

TEST_F(DefaultModificationsTest, NamesPassTheNameRules) {
    for (const SdRecord& record : records()) {
        SCOPED_TRACE(record.field("primary_name"));
        EXPECT_NO_THROW(check_modification_name(record.field("primary_name")));
        // A GPMAW line holds 20 characters of name, "{d}" included.
        EXPECT_LE(record.field("primary_name").size() + 3, 20u);
        // The GPMAW and UniProt names are optional; only non-empty ones are checked.
        if (!record.field("gpmaw_name").empty()) {
            EXPECT_NO_THROW(check_modification_name(record.field("gpmaw_name")));
        }
        for (const std::string field : {"uniprot_name", "uniprot_name_dform"}) {
            if (!record.field(field).empty()) {
                EXPECT_NO_THROW(check_uniprot_name(record.field(field))) << field;
            }
        }
    }
    // Alternative names must pass the same name rules as primary names.
    for (const auto& row : read_tab_file(kAltNamesFile, kAltNameColumns, "\r\n")) {
        EXPECT_NO_THROW(check_modification_name(row.at("alt_name"))) << row.at("alt_name");
    }
}

// Against the reference table: the difference formula as the import stores it (GPMAW
// form), its monoisotopic mass, and Unimod's mono mass where Unimod has the modification.
// A fixed positive charge (trimethyllysine) is weighed with its proton by Unimod's
// convention of neutral deltas.
TEST_F(DefaultModificationsTest, DifferenceFormulasAndMassesMatchTheReferenceTable) {
    // The reference rows are keyed by record id; the header must match exactly and every row must
    // have seven fields.
    std::map<std::string, std::vector<std::string>> reference;
    std::ifstream in(kReferenceFile);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line,
              "id\tname\tkind\tdifference_formula\tmono_mass\tunimod_accession\tunimod_mono_mass");
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = split(line, "\t");
        ASSERT_EQ(fields.size(), 7u) << line;
        reference[fields[0]] = fields;
    }
    // Equal sizes, with every record id found and ids unique, make records and reference rows
    // correspond one to one.
    ASSERT_EQ(reference.size(), records().size());
    std::size_t with_unimod = 0;
    for (const SdRecord& record : records()) {
        SCOPED_TRACE(record.field("primary_name"));
        ASSERT_EQ(reference.count(record.field("id")), 1u);
        const std::vector<std::string>& row = reference.at(record.field("id"));
        EXPECT_EQ(row[1], record.field("primary_name"));
        // The kind column is R for residues and N or C for terminals.
        EXPECT_EQ(row[2], record.residue() ? "R" : std::string(1, record.endpoint()));
        const Formula difference = difference_formula(record, *read_structure(record));
        EXPECT_EQ(difference.gpmaw_text(), row[3]);
        EXPECT_LE(difference.gpmaw_text().size(), 20u) << "too long for a GPMAW line";
        const double mass = difference.monoisotopic_mass();
        // Masses must agree within 0.0001.
        EXPECT_NEAR(mass, std::stod(row[4]), 1e-4);
        if (row[5] != "-") {
            ++with_unimod;
            // rfind with position 0 only matches at the start, so this checks that the accession
            // begins with "UNIMOD:".
            EXPECT_EQ(row[5].rfind("UNIMOD:", 0), 0u);
            EXPECT_NEAR(mass, std::stod(row[6]) + difference.charge * kProtonMass, 1e-4);
        }
    }
    // At least half the records must have a Unimod accession.
    EXPECT_GE(with_unimod, records().size() / 2);
}

// The checks the import applies before it inserts a record.
TEST_F(DefaultModificationsTest, NoRecordIsAStandardStructureOrADuplicate) {
    struct Keys {
        std::string name;
        std::string key;
        std::string mirrored;
    };
    // Records that share an endpoint and an extra key are the only ones compared, since the import
    // only refuses duplicates within such a group.
    std::map<std::pair<char, std::string>, std::vector<Keys>> by_endpoint_and_extra;
    for (const SdRecord& record : records()) {
        SCOPED_TRACE(record.field("primary_name"));
        const std::unique_ptr<Molecule> molecule = read_structure(record);
        const std::string key = inchi_key(*molecule);
        // Only residues get a mirrored key; terminals get an empty one and are never compared
        // against mirrors.
        const std::string mirrored = record.residue() ? mirrored_key(*molecule) : "";
        // A result of residue number 0 means the structure is no standard residue.
        EXPECT_EQ(key2residue(key, key == mirrored).residue_number, 0) << "a standard residue";
        if (!record.residue()) {
            // A terminal group must not be the plain H or OH it replaces.
            const std::string formula = Formula(*molecule).text();
            EXPECT_NE(formula, record.endpoint() == 'N' ? "H" : "H O") << "the plain terminal";
        }
        by_endpoint_and_extra[{record.endpoint(), record.field("unique_extra_key")}].push_back(
            {record.field("primary_name"), key, mirrored});
    }
    for (const auto& [group, members] : by_endpoint_and_extra) {
        // Every ordered pair is visited, so each record's key is compared with every other
        // record's mirrored key in both directions.
        for (std::size_t i = 0; i < members.size(); ++i) {
            for (std::size_t j = 0; j < members.size(); ++j) {
                if (i == j) {
                    continue;
                }
                EXPECT_NE(members[i].key, members[j].key)
                    << members[i].name << " and " << members[j].name << " are one structure";
                // The D form check applies only to residue groups, whose endpoint is a space.
                if (group.first == ' ') {
                    EXPECT_NE(members[i].key, members[j].mirrored)
                        << members[i].name << " is the D form of " << members[j].name;
                }
            }
        }
    }
}

TEST_F(DefaultModificationsTest, NameFilesReferToTheRecords) {
    std::set<std::pair<std::string, char>> modifications;
    for (const SdRecord& record : records()) {
        modifications.insert({record.field("primary_name"), record.endpoint()});
    }
    // One id set spans both tab files, so an id may not repeat within a file or between the two.
    std::set<std::string> ids;
    const auto alt_names = read_tab_file(kAltNamesFile, kAltNameColumns, "\r\n");
    EXPECT_FALSE(alt_names.empty());
    for (const auto& row : alt_names) {
        SCOPED_TRACE(row.at("alt_name"));
        EXPECT_TRUE(is_record_id(row.at("id")));
        EXPECT_TRUE(ids.insert(row.at("id")).second);
        const std::string& terminal = row.at("primary_name_terminal");
        // A space marks a residue target; N and C mark terminal targets.
        ASSERT_TRUE(terminal == " " || terminal == "N" || terminal == "C");
        EXPECT_EQ(modifications.count({row.at("primary_name"), terminal[0]}), 1u);
        EXPECT_EQ(row.at("transform"), "");
        EXPECT_EQ(row.at("flags"), "NY");
    }
    const auto uniterms = read_tab_file(kUniTermsFile, kUniTermColumns, "\r\n");
    EXPECT_FALSE(uniterms.empty());
    for (const auto& row : uniterms) {
        SCOPED_TRACE(row.at("name"));
        EXPECT_TRUE(is_record_id(row.at("id")));
        EXPECT_TRUE(ids.insert(row.at("id")).second);
        const std::string& terminal = row.at("terminal");
        ASSERT_TRUE(terminal == "N" || terminal == "C");
        EXPECT_EQ(modifications.count({row.at("terminal_mod_name"), terminal[0]}), 1u);
        // A terminal complex names either a residue or a residue modification.
        ASSERT_EQ(row.at("residue_code").size(), 1u);
        EXPECT_NO_THROW(letter2residue_number(row.at("residue_code")[0]));
        EXPECT_EQ(row.at("residue_mod_name"), "");
        EXPECT_EQ(row.at("residue_transform"), "");
        EXPECT_EQ(row.at("flags"), "NY");
    }
}

// The default database is what the import makes of the file set: an empty version-5
// database takes every record as new, without an error or a warning; its export gives the
// files back byte for byte; and every name a protein text may use resolves.
TEST_F(DefaultModificationsTest, ImportsIntoAnEmptyDatabaseAndExportsTheSameFiles) {
    test::TempFolder folder;
    const std::string database_file = folder.file("vantrel_desktop_mod_db.database");
    // A new empty database, with the global database closed and then pointed at it, keeps this
    // test from touching any other database file.
    test::make_modification_database(database_file);
    close_modification_database();
    ModificationDatabase& database = modification_database();
    database.file_name = database_file;
    database.monitored = false;

    ModificationImport& run = modification_import();
    run.begin(kSdFile.c_str(), kAltNamesFile.c_str(), kUniTermsFile.c_str());
    std::map<char, int> kinds;
    // Each step imports one record. Only steps that report a message are counted, by data type,
    // and each such message must report an insert without a warning.
    do {
        run.import_record();
        if (!run.message().empty()) {
            ++kinds[run.data_type()];
            EXPECT_EQ(run.action(), 'I') << run.message();
            EXPECT_EQ(run.message().find("WARNING"), std::string::npos) << run.message();
        }
    } while (run.more() != 0);
    run.end(true);
    const auto alt_names = read_tab_file(kAltNamesFile, kAltNameColumns, "\r\n");
    const auto uniterms = read_tab_file(kUniTermsFile, kUniTermColumns, "\r\n");
    // Inserts of type R, N and C cover the records, A covers the alternative names and U covers
    // the UniProt terminal names.
    EXPECT_EQ(kinds['R'] + kinds['N'] + kinds['C'], static_cast<int>(records().size()));
    EXPECT_EQ(kinds['A'], static_cast<int>(alt_names.size()));
    EXPECT_EQ(kinds['U'], static_cast<int>(uniterms.size()));

    const std::string out = folder.file("exported");
    // Exports the new database and requires all three files to match the shipped ones byte for
    // byte.
    export_modification_file_set(database_file, (out + ".sdf").c_str(),
                                 (out + ".altnames.tsv").c_str(), (out + ".uniterms.tsv").c_str(),
                                 false, nullptr);
    EXPECT_TRUE(test::file_text(out + ".sdf") == test::file_text(kSdFile));
    EXPECT_TRUE(test::file_text(out + ".altnames.tsv") == test::file_text(kAltNamesFile));
    EXPECT_TRUE(test::file_text(out + ".uniterms.tsv") == test::file_text(kUniTermsFile));

    // Every name at once, as a protein text naming them all would ask for them.
    std::vector<std::string> names;
    std::size_t uniprot_names = 0;
    for (const SdRecord& record : records()) {
        names.push_back(record.field("primary_name"));
        if (!record.field("uniprot_name").empty()) {
            names.push_back(record.field("uniprot_name"));
            ++uniprot_names;
        }
    }
    EXPECT_GE(uniprot_names, 15u);
    for (const auto& row : alt_names) {
        names.push_back(row.at("alt_name"));
    }
    for (const auto& row : uniterms) {
        names.push_back(row.at("name"));
    }
    ModificationTranslator& registry = default_translator();
    // The registry is cleared so that every lookup below uses only what this single load brought
    // in.
    registry.clear();
    load_modifications_by_names(names);
    for (const SdRecord& record : records()) {
        SCOPED_TRACE(record.field("primary_name"));
        char transform = 0;
        if (record.residue()) {
            for (const std::string field : {"primary_name", "uniprot_name"}) {
                if (record.field(field).empty()) {
                    continue;
                }
                // Residue names are looked up upper-cased, and each must lead back to its record's
                // primary name.
                const auto found =
                    registry.try_any_name2modification(to_upper(record.field(field)), transform);
                ASSERT_TRUE(found) << record.field(field);
                EXPECT_EQ(found->name, record.field("primary_name"));
            }
        } else {
            const int terminal = record.endpoint() == 'N' ? 0 : 1;
            EXPECT_TRUE(registry.try_any_name2terminal_modification(record.field("primary_name"),
                                                                    terminal));
        }
    }
    for (const auto& row : alt_names) {
        SCOPED_TRACE(row.at("alt_name"));
        const std::string& terminal = row.at("primary_name_terminal");
        if (terminal == " ") {
            char transform = 0;
            const auto found = registry.try_any_name2modification(row.at("alt_name"), transform);
            ASSERT_TRUE(found);
            EXPECT_EQ(found->name, row.at("primary_name"));
        } else {
            const auto found = registry.try_any_name2terminal_modification(row.at("alt_name"),
                                                                           terminal == "N" ? 0 : 1);
            ASSERT_TRUE(found);
            EXPECT_EQ(found->name, row.at("primary_name"));
        }
    }
    for (const auto& row : uniterms) {
        SCOPED_TRACE(row.at("name"));
        // Each UniProt terminal name must resolve to its terminal group and its residue.
        const TerminalComplex complex =
            registry.name2terminal_mod_complex(row.at("name"), row.at("terminal") == "N" ? 0 : 1);
        EXPECT_EQ(complex.terminal_modification_name, row.at("terminal_mod_name"));
        EXPECT_EQ(complex.residue_number, letter2residue_number(row.at("residue_code")[0]));
    }
    // The names as HVK texts use them, each in the place its kind takes.
    for (const SdRecord& record : records()) {
        const std::string& name = record.field("primary_name");
        // Each name goes where its kind belongs: between H- and -OH for a residue, before -A-OH
        // for an N end, and after H-A- for a C end.
        const std::string text = record.residue()           ? "H-[" + name + "]-OH"
                                 : record.endpoint() == 'N' ? "[" + name + "]-A-OH"
                                                            : "H-A-[" + name + "]";
        SCOPED_TRACE(text);
        Protein protein;
        HvkReader reader;
        std::istringstream in(text);
        ASSERT_NO_THROW(read_hvk(reader, in, protein));
        ASSERT_EQ(protein.chains().size(), 1u);
        const Chain& chain = *protein.chains()[0];
        if (record.residue()) {
            ASSERT_TRUE(chain.residue(0)->modification());
            EXPECT_EQ(chain.residue(0)->modification()->name, name);
        } else {
            const ChainTerminal* terminal = chain.terminal(record.endpoint() == 'N' ? 0 : 1);
            ASSERT_TRUE(terminal->modification());
            EXPECT_EQ(terminal->modification()->name, name);
        }
    }
    // Runs while the imported database is still open, then clears the registry and closes the
    // database.
    expect_sequence_files_resolve(uniterms);
    registry.clear();
    close_modification_database();
}

// MOD_RES lines as UniProt entries write them, old evidence notes and qualifiers after a ';'
// included, read with the default database that the build ships: each name leads to its
// modification through the database alone.
TEST_F(DefaultModificationsTest, UniprotEntriesReadWithTheShippedDatabase) {
    struct Case {
        std::string sequence;
        std::string description;
        std::string modification;  // at position 4
    };
    const Case cases[] = {
        {"ACDMEF", "Methionine sulfoxide.", "Met(O)"},
        {"ACDMEF", "Methionine sulfoxide; alternate.", "Met(O)"},
        {"ACDMEF", "Methionine sulfone.", "Met(O2)"},
        {"ACDKEF", "N6-succinyllysine; alternate (By similarity).", "Lys(Succ)"},
        {"ACDKEF", "N6-malonyllysine; alternate.", "Lys(Mal)"},
        {"ACDKEF", "N6-biotinyllysine (By similarity).", "Lys(Biotin)"},
        {"ACDKEF", "N6-acetyllysine; by EP300.", "Lys(Ac)"},
        {"ACDKEF", "N6-methyllysine; partial.", "Lys(Me)"},
        {"ACDKEF", "N6,N6-dimethyllysine; alternate.", "Lys(Me2)"},
        {"ACDKEF", "N6,N6,N6-trimethyllysine.", "Lys(Me3)"},
        {"ACDKEF", "N6-crotonyllysine; alternate.", "Lys(Cro)"},
        {"ACDKEF", "N6-butyryllysine; alternate.", "Lys(Bu)"},
        {"ACDKEF", "N6-propionyllysine; alternate.", "Lys(Prop)"},
        {"ACDKEF", "N6-(2-hydroxyisobutyryl)lysine; alternate.", "Lys(Hib)"},
        {"ACDKEF", "N6-lipoyllysine.", "Lys(Lipoyl)"},
        {"ACDKEF", "N6-formyllysine; alternate.", "Lys(For)"},
        {"ACDKEF", "5-hydroxylysine.", "Hyl"},
        {"ACDSEF", "Phosphoserine; by CK2.", "Ser(PO3H2)"},
        {"ACDSEF", "Phosphoserine (Probable).", "Ser(PO3H2)"},
        {"ACDSEF", "O-acetylserine; by Yersinia YopJ.", "Ser(Ac)"},
        {"ACDTEF", "Phosphothreonine; alternate.", "Thr(PO3H2)"},
        {"ACDYEF", "Phosphotyrosine; by autocatalysis.", "Tyr(PO3H2)"},
        {"ACDYEF", "Sulfotyrosine (Potential).", "Tyr(SO3H)"},
        {"ACDYEF", "Nitrated tyrosine (By similarity).", "Tyr(NO2)"},
        {"ACDYEF", "Iodotyrosine; alternate.", "Tyr(3-I)"},
        {"ACDREF", "Omega-N-methylarginine; by PRMT1.", "Arg(Me)"},
        {"ACDREF", "Asymmetric dimethylarginine; alternate.", "Arg(Me2,asym)"},
        {"ACDREF", "Symmetric dimethylarginine; by PRMT5.", "Arg(Me2,sym)"},
        {"ACDREF", "Citrulline; by PAD4.", "Cit"},
        {"ACDPEF", "4-hydroxyproline.", "Hyp"},
        {"ACDPEF", "3-hydroxyproline.", "3Hyp"},
        {"ACDHEF", "Tele-methylhistidine.", "His(tau-Me)"},
        {"ACDHEF", "Pros-methylhistidine.", "His(pi-Me)"},
        {"ACDEEF", "4-carboxyglutamate.", "Gla"},
        {"ACDEEF", "Glutamate methyl ester (Glu).", "Glu(OMe)"},
        {"ACDCEF", "Cysteine sulfonic acid (-SO3H); alternate.", "Cys(SO3H)"},
        {"ACDCEF", "Cysteine sulfinic acid (-SO2H); alternate.", "Cys(SO2H)"},
        {"ACDCEF", "S-nitrosocysteine (By similarity).", "Cys(NO)"},
        {"ACDCEF", "S-glutathionyl cysteine; alternate.", "Cys(SSG)"},
        {"ACDCEF", "S-methylcysteine.", "Cys(Me)"},
        {"ACDQEF", "Pyrrolidone carboxylic acid.", "pGlu(Q)"},
        {"ACDEEF", "Pyrrolidone carboxylic acid (Glu).", "pGlu(E)"},
    };
    // Works on a temporary copy of the default database, so the shipped file is never opened.
    test::TempFolder folder;
    const std::string database_file = folder.file("vantrel_desktop_mod_db.database");
    std::filesystem::copy_file(VANTREL_DEFAULT_DATABASE, database_file);
    close_modification_database();
    ModificationDatabase& database = modification_database();
    database.file_name = database_file;
    database.monitored = false;
    ModificationTranslator& registry = default_translator();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // The registry is emptied for each case, so the name must be resolved through the database
        // by read_loading_names.
        registry.clear();
        // A minimal UniProt entry with its ID, a MOD_RES feature at position 4, and a six-residue
        // sequence that matches the ID's length.
        const std::string text =
            "ID   TEST_HUMAN              Reviewed;         6 AA.\n"
            "FT   MOD_RES       4      4       " +
            c.description +
            "\n"
            "SQ   SEQUENCE   6 AA;  700 MW;\n"
            "     " +
            c.sequence + "\n//\n";
        Protein protein;
        read_loading_names(text,
                           [&](std::istream& in) { UniprotReader::instance().read(in, protein); });
        ASSERT_EQ(protein.chains().size(), 1u);
        // Residue index 3 is the fourth residue, the one that MOD_RES position 4 counts from 1.
        const auto& modification = protein.chains()[0]->residue(3)->modification();
        ASSERT_TRUE(modification);
        EXPECT_EQ(modification->name, c.modification);
    }
    registry.clear();
    close_modification_database();
}

// Every record, and every UniProt terminal name's residue and chain end, written as a UniProt
// and a GPMAW file while the registry knows them, reads back from an empty registry through
// the database with the same modifications.
void DefaultModificationsTest::expect_sequence_files_resolve(
    const std::vector<std::map<std::string, std::string>>& uniterms) {
    std::vector<std::string> texts;
    for (const SdRecord& record : records()) {
        const std::string& name = record.field("primary_name");
        // One extra A residue beyond the plain forms keeps each modification away from a chain end
        // it does not belong to.
        texts.push_back(record.residue()           ? "H-[" + name + "]-A-OH"
                        : record.endpoint() == 'N' ? "[" + name + "]-A-A-OH"
                                                   : "H-A-A-[" + name + "]");
    }
    for (const auto& row : uniterms) {
        // The residue modification column is always empty in this file, so the residue code is
        // what is used here.
        const std::string residue = row.at("residue_mod_name").empty()
                                        ? row.at("residue_code")
                                        : "[" + row.at("residue_mod_name") + "]";
        const std::string& group = row.at("terminal_mod_name");
        texts.push_back(row.at("terminal") == "N" ? "[" + group + "]-" + residue + "-A-OH"
                                                  : "H-A-" + residue + "-[" + group + "]");
    }
    ModificationTranslator& registry = default_translator();
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        Protein protein;
        HvkReader hvk;
        // Reads the text, loading names as needed, and records its modifications before writing it
        // as UniProt and GPMAW text.
        read_loading_names(text, [&](std::istream& in) { read_hvk(hvk, in, protein); });
        const std::string expected = modification_names(protein);
        std::ostringstream uniprot;
        std::ostringstream gpmaw;
        UniprotWriter::instance().write(protein, uniprot);
        GpmawWriter::instance().write(protein, gpmaw);
        protein.clear();
        // The registry is emptied before each read-back, so both readers must find every name
        // through the database.
        registry.clear();

        Protein from_uniprot;
        read_loading_names(uniprot.str(), [&](std::istream& in) {
            UniprotReader::instance().read(in, from_uniprot);
        });
        // The UniProt text must read back with the same modifications as the HVK text.
        EXPECT_EQ(modification_names(from_uniprot), expected) << uniprot.str();
        registry.clear();
        Protein from_gpmaw;
        read_loading_names(gpmaw.str(),
                           [&](std::istream& in) { GpmawReader::instance().read(in, from_gpmaw); });
        EXPECT_EQ(modification_names(from_gpmaw), expected) << gpmaw.str();
        registry.clear();
    }
}

}  // namespace
}  // namespace quorvane

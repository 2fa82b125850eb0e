#include "core/database/fileset/modification_import.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <sstream>
#include <stdexcept>

#include "core/base/os_utils.h"
#include "core/base/text_utils.h"
#include "core/database/fileset/import_checks.h"
#include "core/database/fileset/pending_file_sets.h"
#include "core/database/modification_database.h"
#include "core/database/modification_loading.h"
#include "core/database/name_clashes.h"
#include "core/database/sqlite3x.h"
#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/formula/formula.h"
#include "core/molecule/mdl/mdl_reader.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/registry/modification_translator.h"
#include "core/protein/residues/residue_definitions.h"
#include "core/protein/residues/residue_key_map.h"
#include "core/protein/residues/residue_table.h"

namespace quorvane {
namespace {

using sqlite3x::SqlCommand;
using sqlite3x::SqlReader;

const char* const kConnectionGone =
    "The database was closed while importing modification data. This suggests that the "
    "driving application has attempted to switch database file during the operation.";
const char* const kNoImport =
    "No import is in progress - VntlDsk_begin_import must start one before records are "
    "imported.";
constexpr char kUnknownDataType = '?';

// Writes a page without changing a value, so that a database that cannot be written fails.
const char* const kWriteProbe = "update database_version set version_string = version_string; ";
const char* const kImportEnded = " - the import ended there; nothing of it was committed.";

const char* const kTransactionLost =
    "The import's transaction was ended outside the import; nothing of it was committed.";

// A record finds its row by identifier without regard to case. Identifiers are stored in upper
// case, so the primary key finds the row; the search of the whole table by upper(id) is only for
// an identifier that some row holds in another case (OtherCaseValues).
const char* const kFindModification =
    "select id, primary_name, is_local_edit, terminal_endpoint \n  from modifications \n where "
    "upper(id) = ? \n   and id <> ''; \n";
const char* const kFindModificationById =
    "select id, primary_name, is_local_edit, terminal_endpoint \n  from modifications \n where "
    "id = ? \n   and id <> ''; \n";
const char* const kModificationIdsInOtherCase =
    "select upper(id) from modifications where id <> upper(id); ";
const char* const kUpdateModification =
    "update modifications \n   set residue_code = :residue_code, \n       terminal_endpoint = "
    ":terminal_endpoint, \n       uniprot_name = :uniprot_name, \n       uniprot_name_dform = "
    ":uniprot_name_dform, \n       gpmaw_name = :gpmaw_name, \n       comments = :comments, \n "
    "      structure = :structure, \n       mw = :mw, \n       fmla = :fmla, \n       "
    "mw_delta = :mw_delta, \n       fmla_delta = :fmla_delta, \n       structure_key = "
    ":structure_key, \n       structure_key_dform = :structure_key_dform, \n       "
    "structure_key_unique_extra = :structure_key_unique_extra, \n       is_local_edit = "
    ":is_local_edit, \n       is_enabled = :is_enabled \n where id = :row_id; \n";
// Whether a row already holds what the update above would write; a record identical to its
// stored row is reported as unchanged rather than as an update.
const char* const kSameModification =
    "select 1 from modifications where id = :row_id and residue_code is :residue_code and "
    "terminal_endpoint is :terminal_endpoint and uniprot_name is :uniprot_name and "
    "uniprot_name_dform is :uniprot_name_dform and gpmaw_name is :gpmaw_name and comments is "
    ":comments and structure is :structure and mw is :mw and fmla is :fmla and mw_delta is "
    ":mw_delta and fmla_delta is :fmla_delta and structure_key is :structure_key and "
    "structure_key_dform is :structure_key_dform and structure_key_unique_extra is "
    ":structure_key_unique_extra and is_local_edit is :is_local_edit and is_enabled is "
    ":is_enabled; ";
const char* const kInsertModification =
    "insert into modifications \n  (id, primary_name, structure, mw, fmla, mw_delta, "
    "fmla_delta, \n   structure_key, structure_key_dform, structure_key_unique_extra, \n   "
    "residue_code, terminal_endpoint, uniprot_name, uniprot_name_dform, gpmaw_name, \n   "
    "comments, is_local_edit, is_enabled) \nvalues \n  (:id, :primary_name, :structure, :mw, "
    ":fmla, :mw_delta, :fmla_delta, \n   :structure_key, :structure_key_dform, "
    ":structure_key_unique_extra, \n   :residue_code, :terminal_endpoint, :uniprot_name, "
    ":uniprot_name_dform, :gpmaw_name, \n   :comments, :is_local_edit, :is_enabled); \n";
const char* const kSameSkeleton =
    "select group_concat(primary_name) from modifications where structure_key like ?; ";
// The same names through the index on structure keys: the keys that begin with the skeleton's,
// in the order of the search above.
const char* const kSameSkeletonByKey =
    "select primary_name from modifications where structure_key >= ?1 and structure_key < ?2 "
    "order by rowid; ";
const char* const kStructureKeysInOtherCase =
    "select upper(structure_key) from modifications where structure_key <> "
    "upper(structure_key); ";

// Names that a registry fill would refuse side by side: a residue modification's UniProt
// names against the UniProt and alternative names of the other residue modifications.
const char* const kUniprotNameClash =
    "select primary_name from modifications \n where id <> ?1 and id <> '' and "
    "terminal_endpoint = ' ' \n   and (upper(uniprot_name) in (upper(?2), upper(?3)) \n        "
    "or upper(uniprot_name_dform) in (upper(?2), upper(?3))) \nunion all \nselect "
    "md.primary_name from alt_mod_names amn \n       inner join modifications md on md.id = "
    "amn.modification_id \n where md.id <> ?1 and md.terminal_endpoint = ' ' \n   and "
    "upper(amn.alternative_name) in (upper(?2), upper(?3)) \nlimit 1; ";
// The modification's own alternative names that contradict its UniProt names.
const char* const kOwnAltNameClash =
    "select alternative_name, coalesce(transform, '') from alt_mod_names \n where "
    "modification_id = ?1 \n   and ((transform = 'd' and upper(alternative_name) = "
    "upper(?2)) \n        or (coalesce(transform, '') = '' and upper(alternative_name) = "
    "upper(?3))) \nlimit 1; ";

// Names are found exactly; the condition on upper(primary_name), which every such row meets,
// lets the index on it find them. (The unary plus keeps SQLite from putting the name in place
// of primary_name in that condition, which would leave it nothing to search by; the comparison
// is the same, text with text.)
const char* const kFindModificationByName =
    "select id, is_enabled, residue_code from modifications \n where +primary_name = ?1 \n   "
    "and upper(primary_name) = upper(?1) \n   and terminal_endpoint = ?2; ";
const char* const kAltNameUniprotClash =
    "select primary_name from modifications \n where id <> ?1 and id <> '' and "
    "terminal_endpoint = ' ' \n   and (upper(uniprot_name) = upper(?2) or "
    "upper(uniprot_name_dform) = upper(?2)) \nlimit 1; ";
const char* const kAltNameOwnClash =
    "select primary_name from modifications \n where id = ?1 \n   and ((?3 = 'd' and "
    "upper(uniprot_name) = upper(?2)) \n        or (?3 = '' and upper(uniprot_name_dform) = "
    "upper(?2))); ";
const char* const kFindAltName =
    "select id, alternative_name, is_local_edit \n  from alt_mod_names \n where upper(id) = ?; "
    "\n";
const char* const kFindAltNameById =
    "select id, alternative_name, is_local_edit \n  from alt_mod_names \n where id = ?; \n";
const char* const kAltNameIdsInOtherCase =
    "select upper(id) from alt_mod_names where id <> upper(id); ";
const char* const kUpdateAltName =
    "update alt_mod_names \n   set alternative_name = ?, \n       modification_id = ?, \n     "
    "  transform = ?, \n       comments = ?, \n       is_local_edit = ?, \n       is_enabled "
    "= ? \n where id = ?; \n";
// The same for an alternative name, its parameters numbered as the update binds them.
const char* const kSameAltName =
    "select 1 from alt_mod_names where id = ?7 and alternative_name is ?1 and modification_id "
    "is ?2 and transform is ?3 and comments is ?4 and is_local_edit is ?5 and is_enabled is ?6; ";
const char* const kInsertAltName =
    "insert into alt_mod_names \n  (id, alternative_name, modification_id, transform, "
    "comments, is_local_edit, is_enabled) \nvalues \n  (?, ?, ?, ?, ?, ?, ?); \n";

const char* const kFindTerminalNameMods =
    "select (select id from modifications where +primary_name = ?1 and upper(primary_name) = "
    "upper(?1) and terminal_endpoint = ?2) as term_mod_id,        (select id from modifications "
    "where +primary_name = ?3 and upper(primary_name) = upper(?3) and terminal_endpoint = ' ') as "
    "res_mod_id; ";
const char* const kFindUniprotTerminalName =
    "select id, name, is_local_edit \n  from uniprot_terminal_names \n where upper(id) = ?; \n";
const char* const kFindUniprotTerminalNameById =
    "select id, name, is_local_edit \n  from uniprot_terminal_names \n where id = ?; \n";
const char* const kUniprotTerminalNameIdsInOtherCase =
    "select upper(id) from uniprot_terminal_names where id <> upper(id); ";
const char* const kUpdateUniprotTerminalName =
    "update uniprot_terminal_names \n   set name = ?, \n       terminal_mod_id = ?, \n       "
    "residue_code = ?, \n       residue_mod_id = ?, \n       residue_transform = ?, \n       "
    "comments = ?, \n       is_local_edit = ?, \n       is_enabled = ? \n where id = ?; \n";
// The same for a UniProt terminal name, its parameters numbered as the update binds them.
const char* const kSameUniprotTerminalName =
    "select 1 from uniprot_terminal_names where id = ?9 and name is ?1 and terminal_mod_id is ?2 "
    "and residue_code is ?3 and residue_mod_id is ?4 and residue_transform is ?5 and comments is "
    "?6 and is_local_edit is ?7 and is_enabled is ?8; ";
const char* const kInsertUniprotTerminalName =
    "insert into uniprot_terminal_names \n  (id, name, terminal_mod_id, residue_code, "
    "residue_mod_id, residue_transform, comments, is_local_edit, is_enabled) \nvalues \n  (?, "
    "?, ?, ?, ?, ?, ?, ?, ?); \n";

const std::vector<std::string> kAltNameColumns = {"id", "alt_name", "primary_name"};
const std::vector<std::string> kUniprotTerminalNameColumns = {"id", "name", "terminal",
                                                              "terminal_mod_name"};

sqlite3x::SqlConnection& connection() {
    return modification_database().connection;
}

// Identifiers are kept in one case, so that a file written by another program in lower case
// finds its rows.
std::string stored_id(const std::string& id) {
    return to_upper(id);
}

template <class Parameter>
void bind_text_or_null(SqlCommand& command, Parameter parameter, const std::string& value) {
    if (value.empty()) {
        command.bind_null(parameter);
    } else {
        command.bind_text(parameter, value);
    }
}

// The local-edit and enabled flags, each 'Y' or 'N'.
struct Flags {
    std::string local_edit;
    std::string enabled;
};

Flags parse_flags(const std::string& flags) {
    const auto yes_or_no = [](char c) { return c == 'Y' || c == 'N'; };
    if (flags.size() != 2 || !yes_or_no(flags[0]) || !yes_or_no(flags[1])) {
        throw std::runtime_error("Invalid flags '" + flags +
                                 "' - expected two characters, each 'Y' or 'N' (local edit, "
                                 "enabled).");
    }
    return Flags{std::string(1, flags[0]), std::string(1, flags[1])};
}

std::string kind_text(char terminal_endpoint) {
    return terminal_endpoint == ' ' ? std::string("residue")
                                    : std::string(1, terminal_endpoint) + "-terminal";
}

// The record's structure key and the key of its mirror image.
struct StructureKeys {
    std::string key;
    std::string dform_key;
};

// What the SD record's type field says.
struct ModificationKind {
    char residue_code = ' ';
    char terminal_endpoint = ' ';
};

ModificationKind parse_type(const std::string& type) {
    const std::string rest = type.empty() ? std::string() : type.substr(1);
    if (rest == "-terminal") {
        return ModificationKind{' ', type[0]};
    }
    if (rest == "-residue") {
        return ModificationKind{type[0], ' '};
    }
    throw std::runtime_error(
        "Invalid modification type coding - expected a one-letter residue code followed by "
        "'-residue' or 'N-terminal' or 'C-terminal'.");
}

// The kind an SD record's type field names, as the import log shows it: 'R', 'N' or 'C', and
// '?' for a field that names none.
char sd_record_data_type(const std::string& type) {
    const std::string rest = type.empty() ? std::string() : type.substr(1);
    if (rest == "-residue") {
        return 'R';
    }
    if (rest == "-terminal" && (type[0] == 'N' || type[0] == 'C')) {
        return type[0];
    }
    return kUnknownDataType;
}

// A standard residue (or its D form) cannot be stored as a modification.
void reject_standard_residue(const std::string& name, const StructureKeys& keys) {
    const ResidueKeyMatch match = key2residue(keys.key, keys.key == keys.dform_key);
    if (match.residue_number == 0) {
        return;
    }
    const std::string code(residue_definition(match.residue_number).three_letter_code);
    throw std::runtime_error("The structure '" + name + "' is a standard " +
                             (match.d_form ? "d" : "") + code +
                             " residue. You cannot replace built-in standard structures.");
}

// The plain chain ends, compared as formulas: the H of the amino end and the OH of the
// carboxyl end.
void reject_standard_terminal(char terminal_endpoint, const std::string& formula) {
    if (terminal_endpoint == ' ') {
        return;
    }
    const Formula standard(terminal_endpoint == 'N' ? "H" : "O H");
    if (Formula(formula).text() != standard.text()) {
        return;
    }
    throw std::runtime_error(terminal_endpoint == 'N'
                                 ? "You cannot register a standard N-terminal structure."
                                 : "You cannot register a standard C-terminal structure.");
}

void reject_duplicate(const ModRecord& record, const std::string& id, const StructureKeys& keys,
                      char terminal_endpoint, const std::string& name) {
    const DuplicateKeyMatch match = check_duplicate_keys(
        id, keys.key, keys.dform_key, record.unique_extra_key, terminal_endpoint);
    if (!match.matching_name.empty()) {
        throw std::runtime_error("The " + record.type + " structure '" + name +
                                 "' is a duplicate of '" + match.matching_name + "'.");
    }
    if (!match.d_form_matching_name.empty()) {
        throw std::runtime_error(
            "The " + record.type + " structure '" + name + "' is a duplicate of the D-form of '" +
            match.d_form_matching_name +
            "'. Registration of D-form structures is not recommended - use the '{d}' operator "
            "to turn L-form residues into D-forms instead.");
    }
}

// A residue modification's UniProt names must not be names of another residue modification
// the registry fill would load beside it.
void reject_uniprot_name_clash(const ModRecord& record, const std::string& id,
                               const std::string& name) {
    if (record.uniprot_name.empty() && record.uniprot_name_dform.empty()) {
        return;
    }
    {
        SqlCommand& select = kept_statement(kUniprotNameClash);
        select.bind_text(1, id);
        bind_text_or_null(select, 2, record.uniprot_name);
        bind_text_or_null(select, 3, record.uniprot_name_dform);
        SqlReader row = select.open_reader();
        if (row.read()) {
            throw std::runtime_error("A UniProt name of '" + name +
                                     "' is already a UniProt or alternative name of '" +
                                     row.get_text(0) + "'.");
        }
    }
    SqlCommand& select = kept_statement(kOwnAltNameClash);
    select.bind_text(1, id);
    bind_text_or_null(select, 2, record.uniprot_name);
    bind_text_or_null(select, 3, record.uniprot_name_dform);
    SqlReader row = select.open_reader();
    if (row.read()) {
        throw std::runtime_error("'" + row.get_text(0) + "' alternative name with transform '" +
                                 row.get_text(1) +
                                 "' conflicts with Uniprot name configuration for '" + name + "'.");
    }
}

// An SD record that passed every check that needs no stored row.
struct CheckedModification {
    std::string id;  // as stored
    ModificationKind kind;
    Flags flags;
    StructureValues values;
    StructureKeys keys;

    bool terminal() const { return kind.terminal_endpoint != ' '; }
};

void check_sd_record_names(const ModRecord& record, bool terminal) {
    check_name(record.primary_name, "Error validating primary name '");
    if (!record.uniprot_name.empty()) {
        check_uniprot_name(record.uniprot_name, "Error validating UniProt name '");
    }
    if (!record.uniprot_name_dform.empty()) {
        check_uniprot_name(record.uniprot_name_dform, "Error validating UniProt D-form name '");
    }
    if (!record.gpmaw_name.empty()) {
        check_name(record.gpmaw_name, "Error validating GPMAW name '");
    }
    if (!terminal && !record.uniprot_name.empty() &&
        record.uniprot_name == record.uniprot_name_dform) {
        throw std::runtime_error(
            "Uniprot names cannot be identical for the L- and D-form of a residue.");
    }
}

// Reads the record's molfile where the SD file is named, so that a molfile the reader refuses
// is reported at its line of that file rather than of a stream.
void read_record_molfile(const std::string& molfile, const ImportInput& input) {
    std::istringstream in(molfile);
    Molecule molecule("", default_periodic_table());
    MdlReader::instance().read(in, molecule, input.name(),
                               static_cast<std::uint32_t>(input.lines_before_record));
}

// The checks of the record by itself: its fields, names and structure. Fills in the record's
// defaults (unescaped comments, the unique extra key, the primary name from the molfile).
CheckedModification check_sd_record(ModRecord& record, const std::string& molfile,
                                    const ImportInput& input) {
    record.comments = unescape_comments(record.comments);
    if (!record.id.empty()) {
        check_record_id(record.id);
    }
    CheckedModification checked;
    checked.id = stored_id(record.id);
    checked.kind = parse_type(record.type);
    checked.flags = parse_flags(record.flags);
    if (record.unique_extra_key.empty()) {
        record.unique_extra_key = "-";
    }
    if (record.primary_name.empty()) {
        record.primary_name = molfile.substr(0, molfile.find('\n'));
    }
    check_sd_record_names(record, checked.terminal());
    read_record_molfile(molfile, input);
    checked.values = check_modification_structure(
        molfile, checked.terminal() ? checked.kind.terminal_endpoint : checked.kind.residue_code,
        checked.terminal());
    molfile_structure_keys(molfile, checked.keys.key, checked.keys.dform_key);
    reject_standard_residue(record.primary_name, checked.keys);
    reject_standard_terminal(checked.kind.terminal_endpoint, checked.values.formula);
    return checked;
}

// Whether LIKE reads the text as itself: no wildcard, and no letter that it would match in
// the other case.
bool plain_upper_case(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// The names of the stored modifications whose structure key begins with the skeleton (the key's
// first block) and a hyphen, without regard to case, joined by commas in the order of the rows.
std::string names_of_skeleton(const std::string& skeleton, OtherCaseValues& other_case_keys) {
    if (!plain_upper_case(skeleton) || other_case_keys.any()) {
        SqlCommand& select = kept_statement(kSameSkeleton);
        select.bind_text(1, skeleton + "-%");
        SqlReader row = select.open_reader();
        return row.read() ? row.get_text(0) : std::string();
    }
    // Every key in upper case: those that begin with the skeleton and '-' lie between that
    // text and the skeleton followed by the next character, '.'.
    SqlCommand& select = kept_statement(kSameSkeletonByKey);
    select.bind_text(1, skeleton + "-");
    select.bind_text(2, skeleton + ".");
    std::string names;
    bool first = true;
    for (SqlReader row = select.open_reader(); row.read(); first = false) {
        names += (first ? "" : ",") + row.get_text(0);
    }
    return names;
}

// The warning for a residue modification drawn without stereo information that has stored
// namesakes when stereo is disregarded; empty otherwise.
std::string stereo_warning(const std::string& name, const CheckedModification& checked,
                           OtherCaseValues& other_case_keys) {
    if (checked.terminal() || checked.keys.key != checked.keys.dform_key) {
        return {};
    }
    const std::string& key = checked.keys.key;
    const std::string names = names_of_skeleton(key.substr(0, key.find('-')), other_case_keys);
    if (names.empty()) {
        return {};
    }
    return "WARNING: The structure '" + name +
           "' is drawn without any stereo information. It is a duplicate of the database "
           "record(s) '" +
           names + "' when you disregard stereochemistry.";
}

// The columns the insert and the update both write.
void bind_modification_columns(SqlCommand& command, const ModRecord& record,
                               const std::string& molfile, const CheckedModification& checked) {
    command.bind_text(":residue_code", std::string(1, checked.kind.residue_code));
    command.bind_text(":terminal_endpoint", std::string(1, checked.kind.terminal_endpoint));
    bind_text_or_null(command, ":uniprot_name", record.uniprot_name);
    bind_text_or_null(command, ":uniprot_name_dform", record.uniprot_name_dform);
    bind_text_or_null(command, ":gpmaw_name", record.gpmaw_name);
    command.bind_text(":comments", record.comments);
    command.bind_text(":structure", molfile);
    command.bind_double(":mw", checked.values.mass);
    command.bind_text(":fmla", checked.values.formula);
    command.bind_double(":mw_delta", checked.values.mass_difference);
    command.bind_text(":fmla_delta", checked.values.formula_difference);
    command.bind_text(":structure_key", checked.keys.key);
    command.bind_text(":structure_key_dform", checked.keys.dform_key);
    command.bind_text(":structure_key_unique_extra", record.unique_extra_key);
    command.bind_text(":is_local_edit", checked.flags.local_edit);
    command.bind_text(":is_enabled", checked.flags.enabled);
}

template <class Input>
void close_if_finished(Input& input) {
    if (input.close_after_record) {
        input.close();
    }
}

// The stored row a record matches by id: row id, name, local-edit flag and, where the query
// gives it, the terminal endpoint.
struct StoredRow {
    bool found = false;
    std::string row_id;
    std::string name;
    std::string local_edit;
    char endpoint = ' ';
};

// The two searches of a table for a record's row: by upper(id), and by id.
struct RowSearch {
    const char* by_upper_id;
    const char* by_id;
};
const RowSearch kModificationRow = {kFindModification, kFindModificationById};
const RowSearch kAltNameRow = {kFindAltName, kFindAltNameById};
const RowSearch kUniprotTerminalNameRow = {kFindUniprotTerminalName, kFindUniprotTerminalNameById};

// The stored row whose identifier is `id` (in upper case) without regard to case.
StoredRow find_stored_row(const RowSearch& search, OtherCaseValues& other_case_ids,
                          const std::string& id) {
    StoredRow stored;
    SqlCommand& select = kept_statement(other_case_ids.has(id) ? search.by_upper_id : search.by_id);
    select.bind_text(1, id);
    SqlReader row = select.open_reader();
    if (row.read()) {
        stored.found = true;
        stored.row_id = row.get_text(0);
        stored.name = row.get_text(1);
        stored.local_edit = row.get_text(2);
        if (row.column_count() > 3) {
            const std::string endpoint = row.get_text(3);
            stored.endpoint = endpoint.empty() ? ' ' : endpoint[0];
        }
    }
    return stored;
}

// The note of a record skipped because its row was edited locally, with a warning when the
// file gives the row another name.
std::string local_edit_note(const std::string& shown_name, const char* what, const char* kind,
                            const StoredRow& stored, const std::string& file_name) {
    std::string note = "'" + shown_name + "' " + what + " has local modifications. ";
    if (file_name != stored.name) {
        note += std::string("WARNING: Database ") + kind + " '" + stored.name + "' is known as '" +
                file_name + "' in the data file (matched by ID).";
    }
    return note;
}

// An enabled modification as the record leaves it (the update keeps the stored primary name
// and alternative names) must not share a name with another enabled one.
void reject_name_clash(const ModRecord& record, const CheckedModification& checked,
                       const StoredRow& stored) {
    if (checked.flags.enabled != "Y") {
        return;
    }
    ModificationNames names;
    names.id = stored.found ? stored.row_id : checked.id;
    names.residue_code = checked.kind.residue_code;
    names.terminal_endpoint = checked.kind.terminal_endpoint;
    names.names.push_back({stored.found ? stored.name : record.primary_name, NameRole::kPrimary});
    if (!checked.terminal()) {
        names.names.push_back({record.uniprot_name, NameRole::kUniprot});
        names.names.push_back({record.uniprot_name_dform, NameRole::kUniprotDForm});
    }
    names.with_stored_alternative_names = true;
    names.with_stored_uniprot_terminal_names = true;
    names.gpmaw_name = record.gpmaw_name;
    if (const auto clash = find_name_clash(names)) {
        throw std::runtime_error(name_clash_message(*clash));
    }
}

// The checks of a record that is to be stored against the rows already there: a new row
// needs an ID, a stored row keeps its kind, and no other row may have the structure, the
// UniProt names or, while enabled, any of its names.
void check_sd_record_against_rows(const ModRecord& record, const CheckedModification& checked,
                                  const StoredRow& stored) {
    const std::string& name = record.primary_name;
    const char endpoint = checked.kind.terminal_endpoint;
    if (!stored.found && checked.id.empty()) {
        throw std::runtime_error(
            "Cannot create modification data with a blank ID. You must generate a "
            "32-character hexadecimal unique ID.");
    }
    if (stored.found && stored.endpoint != endpoint) {
        throw std::runtime_error("The modification '" + stored.name + "' is stored as a " +
                                 kind_text(stored.endpoint) +
                                 " modification; the data file gives it as a " +
                                 kind_text(endpoint) + " modification (matched by ID).");
    }
    reject_duplicate(record, stored.found ? stored.row_id : std::string(), checked.keys, endpoint,
                     name);
    if (!checked.terminal()) {
        reject_uniprot_name_clash(record, stored.found ? stored.row_id : checked.id, name);
    }
    reject_name_clash(record, checked, stored);
}

}  // namespace

ModificationImport& modification_import() {
    static ModificationImport import;
    return import;
}

ModificationImport::ModificationImport()
    : other_case_modification_ids_(kModificationIdsInOtherCase),
      other_case_structure_keys_(kStructureKeysInOtherCase),
      other_case_alt_name_ids_(kAltNameIdsInOtherCase),
      other_case_uniprot_terminal_name_ids_(kUniprotTerminalNameIdsInOtherCase) {}

void ModificationImport::forget_other_case_values() {
    for (OtherCaseValues* values :
         {&other_case_modification_ids_, &other_case_structure_keys_, &other_case_alt_name_ids_,
          &other_case_uniprot_terminal_name_ids_}) {
        values->forget();
    }
}

void ModificationImport::forget_other_case_values_if_written() {
    if (sqlite3_total_changes64(connection()) != changes_seen_) {
        forget_other_case_values();
    }
}

// The import's own writes store identifiers and structure keys in upper case only, so they
// leave the lists true.
void ModificationImport::note_changes_seen() {
    changes_seen_ = sqlite3_total_changes64(connection());
}

void ModificationImport::close_inputs() {
    sd_input_.close();
    alt_names_input_.close();
    uniprot_terminal_names_input_.close();
}

namespace {

std::string quoted_list(const std::vector<std::string>& names) {
    std::string named;
    for (const std::string& name : names) {
        named += (named.empty() ? "\"" : ", \"") + name + "\"";
    }
    return named;
}

// A set that a killed writer left part new and part old is not read: the import would mix them.
void throw_if_half_replaced(const std::vector<std::string>& files) {
    const std::vector<std::string> damaged = DamagedSetRecords(files);
    if (!damaged.empty()) {
        throw std::runtime_error(
            "The files to import lie beside the staging folder of a set being saved whose record "
            "cannot be read: " +
            quoted_list(damaged) +
            ". Whether the set was left half replaced is unknown, so they are not read. The files "
            "staged there are left as they are: check the set's files, then remove the folder.");
    }
    const std::vector<HalfWrittenFile> half_written = FilesLeftHalfWritten(files);
    if (!half_written.empty()) {
        std::string named;
        for (const HalfWrittenFile& file : half_written) {
            named += " The file \"" + file.file + "\" " + file.why + ".";
        }
        throw std::runtime_error("The files to import are not read:" + named);
    }
    const PendingSets pending = PendingSetsOf(files);
    if (pending.files.empty()) {
        return;
    }
    const std::string named = quoted_list(pending.files);
    throw std::runtime_error(
        "The files to import belong to a set that was left half replaced when the program saving "
        "it was stopped, and are not read until it is completed; still to be put in place: " +
        named +
        (pending.shared ? ". The next save in that folder by anyone who may write the set's files "
                          "completes it."
                        : ". The next save in that folder of its user or of root completes it."));
}

}  // namespace

void ModificationImport::begin(const char* sd_file, const char* alt_names_file,
                               const char* uniprot_terminal_names_file) {
    open_modification_database(true);
    struct Input {
        const char* name;
        ImportInput* input;
        const char* what;
    };
    const Input inputs[] = {{sd_file, &sd_input_, "Modifications SD file '"},
                            {alt_names_file, &alt_names_input_, "Alternative names file '"},
                            {uniprot_terminal_names_file, &uniprot_terminal_names_input_,
                             "UniProt terminal names file '"}};
    std::vector<std::string> named;
    for (const Input& input : inputs) {
        if (input.name != nullptr && !file_exists(input.name)) {
            throw std::runtime_error(std::string(input.what) + input.name + "' does not exist.");
        }
        if (input.name != nullptr) {
            named.emplace_back(input.name);
        }
    }
    throw_if_half_replaced(named);
    end(false);
    try {
        for (const Input& input : inputs) {
            if (input.name != nullptr && !input.input->open(input.name)) {
                throw std::runtime_error(std::string("Unable to open the data file '") +
                                         input.name + "'.");
            }
        }
    } catch (...) {
        close_inputs();
        throw;
    }
    try {
        execute_sql("begin immediate transaction;");
    } catch (...) {
        close_inputs();
        throw;
    }
    try {
        // A database that cannot be written is refused here with SQLite's reason, rather than
        // each record failing with it.
        execute_sql(kWriteProbe);
    } catch (...) {
        execute_sql("rollback transaction;");
        close_inputs();
        throw;
    }
    transaction_active_ = true;
    forget_other_case_values();
    note_changes_seen();
}

void ModificationImport::end_if_transaction_lost() {
    if (sqlite3_get_autocommit(connection()) == 0) {
        return;
    }
    transaction_active_ = false;
    close_inputs();
    default_translator().clear();
    throw std::runtime_error(message_ + kImportEnded);
}

void ModificationImport::end(bool accept) {
    // The statements the records ran are of no more use.
    modification_database().kept_statements.clear();
    sqlite3x::SqlConnection& db = connection();
    if (transaction_active_) {
        // Closing the connection, or SQL of the client's own, may have ended it already.
        const bool lost = db == nullptr || sqlite3_get_autocommit(db) != 0;
        if (!lost) {
            execute_sql(accept ? "commit transaction;" : "rollback transaction;");
        }
        transaction_active_ = false;
        close_inputs();
        default_translator().clear();
        if (lost && accept) {
            throw std::runtime_error(kTransactionLost);
        }
        return;
    }
    close_inputs();
    default_translator().clear();
}

template <class Import>
void ModificationImport::guarded(ImportInput& input, const std::string& name, Import&& import) {
    try {
        import();
    } catch (const std::exception& error) {
        action_ = 'E';
        // The name in double quotes, which no name may hold: a reason quotes names in single
        // ones, and readers of the log take them from there.
        message_ = "Record " + to_string(input.record_number) + ", line " +
                   to_string(input.line_number) + (name.empty() ? "" : ", \"" + name + "\"") +
                   ": " + error.what();
        close_if_finished(input);
        throw;
    }
}

void ModificationImport::import_record() {
    if (!transaction_active_) {
        throw std::runtime_error(kNoImport);
    }
    if (connection() == nullptr) {
        throw std::runtime_error(kConnectionGone);
    }
    if (sqlite3_get_autocommit(connection()) != 0) {
        throw std::runtime_error(kNoImport);
    }
    message_.clear();
    forget_other_case_values_if_written();
    try {
        if (sd_input_.is_open()) {
            guarded(sd_input_, mod_record_.primary_name, [&] { import_sd_record(); });
        }
        if (!sd_input_.is_open()) {
            if (alt_names_input_.is_open()) {
                guarded(alt_names_input_, alt_name_record_.alt_name,
                        [&] { import_alt_name_record(); });
            }
            if (!alt_names_input_.is_open() && uniprot_terminal_names_input_.is_open()) {
                guarded(uniprot_terminal_names_input_, uniterm_record_.name,
                        [&] { import_uniprot_terminal_name_record(); });
            }
        }
    } catch (const std::exception&) {
        // Reported through the action and the message; the next call reads on, unless SQLite
        // answered the failure by rolling back the whole transaction (a full disk, an I/O
        // error): then the record's reason ends the import.
        end_if_transaction_lost();
    }
    note_changes_seen();
    more_ =
        sd_input_.is_open() || alt_names_input_.is_open() || uniprot_terminal_names_input_.is_open()
            ? 1
            : 0;
}

void ModificationImport::import_sd_record() {
    ModRecord& record = mod_record_;
    bool read = false;
    try {
        read = read_sd_record(sd_input_, record, molfile_);
    } catch (const std::exception&) {
        // The data items follow the molfile: without a whole molfile no type was read.
        data_type_ =
            molfile_.ends_with("M  END\n") ? sd_record_data_type(record.type) : kUnknownDataType;
        throw;
    }
    if (!read) {
        sd_input_.close();
        return;
    }
    data_type_ = sd_record_data_type(record.type);
    const CheckedModification checked = check_sd_record(record, molfile_, sd_input_);
    message_ += stereo_warning(record.primary_name, checked, other_case_structure_keys_);
    const StoredRow stored =
        find_stored_row(kModificationRow, other_case_modification_ids_, checked.id);
    if (stored.found && stored.local_edit == "Y") {
        action_ = 'S';
        message_ += local_edit_note(stored.name, "modification record", "modification", stored,
                                    record.primary_name);
        return;
    }
    check_sd_record_against_rows(record, checked, stored);
    if (stored.found) {
        // A file that names the row otherwise goes on to the update as before, which keeps
        // the stored name.
        SqlCommand& same = kept_statement(kSameModification);
        bind_modification_columns(same, record, molfile_, checked);
        same.bind_text(":row_id", stored.row_id);
        if (record.primary_name == stored.name && same.open_reader().read()) {
            action_ = 'S';
            message_ += " '" + stored.name + "' modification record unchanged.";
            return;
        }
        SqlCommand& update = kept_statement(kUpdateModification);
        bind_modification_columns(update, record, molfile_, checked);
        update.bind_text(":row_id", stored.row_id);
        update.execute();
        action_ = 'U';
        message_ += " '" + stored.name + "' modification record updated.";
        return;
    }
    SqlCommand& insert = kept_statement(kInsertModification);
    bind_modification_columns(insert, record, molfile_, checked);
    insert.bind_text(":id", checked.id);
    insert.bind_text(":primary_name", record.primary_name);
    insert.execute();
    action_ = 'I';
    message_ += " '" + record.primary_name + "' modification record created.";
}

void ModificationImport::import_alt_name_record() {
    AltNameRecord& record = alt_name_record_;
    if (!read_tab_record(alt_names_input_, record, kAltNameColumns)) {
        alt_names_input_.close();
        return;
    }
    record.comments = unescape_comments(record.comments);
    data_type_ = 'A';
    if (record.primary_name_terminal.empty()) {
        record.primary_name_terminal = " ";
    }
    const std::string& terminal = record.primary_name_terminal;
    if (terminal != "N" && terminal != "C" && terminal != " ") {
        throw std::runtime_error("Invalid primary name terminal '" + terminal +
                                 "' - expected 'N', 'C' or ' '.");
    }
    check_record_id(record.id);
    const std::string id = stored_id(record.id);
    const Flags flags = parse_flags(record.flags);
    if (!record.transform.empty() && record.transform != "d") {
        throw std::runtime_error("Invalid transform '" + record.transform +
                                 "' - expected 'd' (D-form) or nothing.");
    }
    check_name(record.primary_name, "Error validating primary name '");
    check_name(record.alt_name, "Error validating alternative name '");

    std::string modification_id;
    bool modification_enabled = false;
    std::string residue_code;
    {
        SqlCommand& select = kept_statement(kFindModificationByName);
        select.bind_text(1, record.primary_name);
        select.bind_text(2, terminal);
        SqlReader row = select.open_reader();
        if (!row.read()) {
            throw referenced_name_error(record.primary_name, terminal[0]);
        }
        modification_id = row.get_text(0);
        modification_enabled = row.get_text(1) == "Y";
        residue_code = row.get_text(2);
    }
    if (terminal == " ") {
        SqlCommand& other = kept_statement(kAltNameUniprotClash);
        other.bind_text(1, modification_id);
        other.bind_text(2, record.alt_name);
        SqlReader clash = other.open_reader();
        if (clash.read()) {
            throw std::runtime_error("You cannot register '" + record.alt_name +
                                     "' as an alternative name for '" + record.primary_name +
                                     "'. It is already registered as a Uniprot name for '" +
                                     clash.get_text(0) + "'.");
        }
        clash.release();
        SqlCommand& own = kept_statement(kAltNameOwnClash);
        own.bind_text(1, modification_id);
        own.bind_text(2, record.alt_name);
        own.bind_text(3, record.transform);
        SqlReader contradiction = own.open_reader();
        if (contradiction.read()) {
            throw std::runtime_error(
                "'" + record.alt_name + "' alternative name with transform '" + record.transform +
                "' conflicts with Uniprot name configuration for '" + record.primary_name + "'.");
        }
    }

    const StoredRow stored = find_stored_row(kAltNameRow, other_case_alt_name_ids_, id);
    const bool found = stored.found;
    const std::string& row_id = stored.row_id;
    const std::string& database_name = stored.name;
    if (found && stored.local_edit == "Y") {
        action_ = 'S';
        message_ += local_edit_note(record.alt_name, "alternative name", "alternative name", stored,
                                    record.alt_name);
        return;
    }
    // Enabled, the name must lead to this modification alone.
    if (flags.enabled == "Y" && modification_enabled) {
        ModificationNames names;
        names.id = modification_id;
        names.residue_code = residue_code.empty() ? ' ' : residue_code[0];
        names.terminal_endpoint = terminal[0];
        names.names.push_back({record.alt_name, NameRole::kAlternative});
        names.moving_alternative_name_id = found ? row_id : std::string();
        if (const auto clash = find_name_clash(names)) {
            throw std::runtime_error(name_clash_message(*clash));
        }
    }
    // The update binds the row id last, the insert the id first.
    const auto bind_write = [&](SqlCommand& command, bool update) {
        int index = 1;
        if (!update) {
            command.bind_text(index++, id);
        }
        command.bind_text(index++, record.alt_name);
        command.bind_text(index++, modification_id);
        bind_text_or_null(command, index++, record.transform);
        command.bind_text(index++, record.comments);
        command.bind_text(index++, flags.local_edit);
        command.bind_text(index++, flags.enabled);
        if (update) {
            command.bind_text(index++, row_id);
        }
    };
    if (found) {
        SqlCommand& same = kept_statement(kSameAltName);
        bind_write(same, true);
        if (same.open_reader().read()) {
            action_ = 'S';
            message_ += " '" + database_name + "' alternative name record unchanged.";
            return;
        }
        SqlCommand& update = kept_statement(kUpdateAltName);
        bind_write(update, true);
        update.execute();
        action_ = 'U';
        message_ += " '" + database_name + "' alternative name record updated.";
        return;
    }
    SqlCommand& insert = kept_statement(kInsertAltName);
    bind_write(insert, false);
    insert.execute();
    action_ = 'I';
    message_ += " '" + record.alt_name + "' alternative name record created.";
}

void ModificationImport::import_uniprot_terminal_name_record() {
    UniTermRecord& record = uniterm_record_;
    if (!read_tab_record(uniprot_terminal_names_input_, record, kUniprotTerminalNameColumns)) {
        uniprot_terminal_names_input_.close();
        return;
    }
    record.comments = unescape_comments(record.comments);
    data_type_ = 'U';
    check_record_id(record.id);
    const std::string id = stored_id(record.id);
    const Flags flags = parse_flags(record.flags);
    check_uniprot_name(record.name, "Error validating UniProt terminal name '");
    if (record.terminal != "N" && record.terminal != "C") {
        throw std::runtime_error("Invalid terminal '" + record.terminal +
                                 "' - expected 'N' or 'C'.");
    }
    // What the registry fill needs to file the name: a residue, or a residue modification,
    // and the L or D form.
    if (record.residue_code.size() > 1) {
        throw std::runtime_error(
            "Uniprot residue code must be exactly one character or blank/NULL.");
    }
    if (!record.residue_code.empty()) {
        letter2residue_number(record.residue_code[0]);
    }
    if (record.residue_mod_name.empty() == record.residue_code.empty()) {
        throw std::runtime_error(
            "A UniProt terminal name names either a residue code or a residue modification.");
    }
    if (!record.residue_transform.empty() && record.residue_transform != "d") {
        throw std::runtime_error("Unsupported residue transform '" + record.residue_transform +
                                 "'.");
    }

    std::string terminal_mod_id;
    std::string residue_mod_id;
    {
        SqlCommand& select = kept_statement(kFindTerminalNameMods);
        select.bind_text(1, record.terminal_mod_name);
        select.bind_text(2, record.terminal);
        select.bind_text(3, record.residue_mod_name);
        SqlReader row = select.open_reader();
        if (row.read()) {
            terminal_mod_id = row.get_text(0);
            residue_mod_id = row.get_text(1);
        }
    }
    if (terminal_mod_id.empty()) {
        throw referenced_name_error(record.terminal_mod_name, record.terminal[0]);
    }
    if (!record.residue_mod_name.empty() && residue_mod_id.empty()) {
        throw referenced_name_error(record.residue_mod_name, ' ');
    }

    const StoredRow stored =
        find_stored_row(kUniprotTerminalNameRow, other_case_uniprot_terminal_name_ids_, id);
    const bool found = stored.found;
    const std::string& row_id = stored.row_id;
    if (found && stored.local_edit == "Y") {
        action_ = 'S';
        message_ += local_edit_note(record.name, "UniProt terminal name", "UniProt terminal name",
                                    stored, record.name);
        return;
    }
    // Enabled, the name must lead UniProt texts to this terminal and residue alone, and be the
    // one they read for them.
    if (flags.enabled == "Y") {
        if (const auto clash =
                find_uniprot_terminal_name_clash({.id = found ? row_id : id,
                                                  .name = record.name,
                                                  .terminal_mod_id = terminal_mod_id,
                                                  .residue_mod_id = residue_mod_id,
                                                  .residue_code = record.residue_code,
                                                  .residue_transform = record.residue_transform})) {
            throw std::runtime_error(name_clash_message(*clash));
        }
    }
    // The update binds the row id last, the insert the id first.
    const auto bind_write = [&](SqlCommand& command, bool update) {
        int index = 1;
        if (!update) {
            command.bind_text(index++, id);
        }
        command.bind_text(index++, record.name);
        command.bind_text(index++, terminal_mod_id);
        command.bind_text(index++, record.residue_code);
        command.bind_text(index++, residue_mod_id);
        command.bind_text(index++, record.residue_transform);
        command.bind_text(index++, record.comments);
        command.bind_text(index++, flags.local_edit);
        command.bind_text(index++, flags.enabled);
        if (update) {
            command.bind_text(index++, row_id);
        }
    };
    if (found) {
        SqlCommand& same = kept_statement(kSameUniprotTerminalName);
        bind_write(same, true);
        if (same.open_reader().read()) {
            action_ = 'S';
            message_ += " '" + record.name + "' UniProt terminal name record unchanged.";
            return;
        }
    }
    SqlCommand& write =
        kept_statement(found ? kUpdateUniprotTerminalName : kInsertUniprotTerminalName);
    bind_write(write, found);
    write.execute();
    action_ = found ? 'U' : 'I';
    message_ +=
        " '" + record.name + "' UniProt terminal name record " + (found ? "updated." : "created.");
}

}  // namespace quorvane

/*
 * Keeps three record tables in step with the database through the core library's numbered SQL
 * handles: modifications, the alternative names of one modification, and UniProt terminal names.
 * Reads run on kSelectHandle. A statement is prepared and bound, an OpenSelect runs it and closes
 * it when reading ends, and ReadRow converts each row by the table's field kinds. Writes run on
 * kWriteHandle. Insert and Update methods prepare the statement and bind the record id, the
 * Set…Params methods check the values through the core library, bind the rest and execute, and
 * RefreshRecord re-reads the written row into its table and makes it current. Selecting a
 * modification reloads the alternative-name table for it.
 */
#include "clients/admin/sqlite_data_module_v5.h"

#include <QUuid>
#include <exception>

#include "clients/shared/client_error.h"
#include "core/api/vantrel_desktop.h"

namespace quorvane::admin {

using client::ClientError;

namespace {

// Handle for loads, look-ups and re-reads; each select prepared on it is closed by OpenSelect
// before the method that opened it returns.
constexpr int kSelectHandle = 0;
// Handle for inserts and updates; it stays prepared and partly bound while the checks run their
// selects on the other handle.
constexpr int kWriteHandle = 1;

// Molecule render info of a plain molfile.

const char* const kModificationColumns =
    "select id, primary_name, structure, structure_key_unique_extra, mw, fmla, mw_delta, "
    "fmla_delta, residue_code, terminal_endpoint, uniprot_name, uniprot_name_dform, gpmaw_name, "
    "comments, is_local_edit, is_enabled from modifications ";

// Columns in the order of alt_name_fields, as ReadRow reads column i as field i.
const char* const kAltNameColumns =
    "select id, alternative_name, modification_id, transform, comments, is_local_edit, "
    "is_enabled from alt_mod_names ";

// The inner join leaves out a terminal name whose terminal modification is missing. The outer join
// keeps names without a residue modification; the extra condition stops an empty residue_mod_id
// from matching anything.
const char* const kUniTermColumns =
    "select t.id, t.name, mod_t.primary_name as terminal_mod_name, mod_t.terminal_endpoint, "
    "t.residue_code, mod_r.primary_name as residue_mod_name, t.residue_transform, t.comments, "
    "t.is_local_edit, t.is_enabled from uniprot_terminal_names t "
    "inner join modifications mod_t on mod_t.id = t.terminal_mod_id "
    "left outer join modifications mod_r on mod_r.id = t.residue_mod_id "
    "and t.residue_mod_id <> '' ";

// Each caller adds its where clause, for example "where id = ?" for one record or "where id <> ''"
// for all; the column text ends in a space for this.
std::string modification_select(const char* where) {
    return std::string(kModificationColumns) + where;
}
std::string alt_name_select(const char* where) {
    return std::string(kAltNameColumns) + where;
}
std::string uni_term_select(const char* where) {
    return std::string(kUniTermColumns) + where;
}

// The id is the last parameter, number 18, in both insert and update, so SetModificationParams
// binds parameters 1 to 17 the same way for both.
const char* const kInsertModification =
    "insert into modifications (primary_name, structure, mw, fmla, mw_delta, fmla_delta, "
    "structure_key, structure_key_dform, structure_key_unique_extra, residue_code, "
    "terminal_endpoint, uniprot_name, uniprot_name_dform, gpmaw_name, comments, is_local_edit, "
    "is_enabled, id) values (?,?,?,?,?,?, ?,?,?, ?,?, ?,?,?,?, ?,?,?)";
const char* const kUpdateModification =
    "update modifications set primary_name = ?, structure = ?, mw = ?, fmla = ?, mw_delta = ?, "
    "fmla_delta = ?, structure_key = ?, structure_key_dform = ?, structure_key_unique_extra = ?, "
    "residue_code = ?, terminal_endpoint = ?, uniprot_name = ?, uniprot_name_dform = ?, "
    "gpmaw_name = ?, comments = ?, is_local_edit = ?, is_enabled = ? where id = ?";
// In both statements the id is parameter 6; only the insert has parameter 7, the owning
// modification.
const char* const kInsertAltName =
    "insert into alt_mod_names (alternative_name, transform, comments, is_local_edit, "
    "is_enabled, id, modification_id) values (?,?,?,?,?, ?,?)";
const char* const kUpdateAltName =
    "update alt_mod_names set alternative_name = ?, transform = ?, comments = ?, "
    "is_local_edit = ?, is_enabled = ? where id = ?";
// The id is parameter 9 in both insert and update, so SetUniTermParams binds 1 to 8 for both.
const char* const kInsertUniTerm =
    "insert into uniprot_terminal_names (name, terminal_mod_id, residue_code, residue_mod_id, "
    "residue_transform, comments, is_local_edit, is_enabled, id) values (?,?,?,?,?, ?,?,?,?)";
const char* const kUpdateUniTerm =
    "update uniprot_terminal_names set name = ?, terminal_mod_id = ?, residue_code = ?, "
    "residue_mod_id = ?, residue_transform = ?, comments = ?, is_local_edit = ?, "
    "is_enabled = ? where id = ?";

const char* const kTerminalModId =
    "select id from modifications where primary_name = ? and terminal_endpoint = ? "
    "and id <> ''";
// Matches only modifications whose terminal endpoint is a single space, the value
// SetModificationParams treats as a residue record's.
const char* const kResidueModId =
    "select id from modifications where primary_name = ? and terminal_endpoint = ' ' "
    "and id <> ''";
// Gives the owner of a new alternative name by the modification's id; kModificationOfAltName gives
// the owner of an existing name through its modification_id.
const char* const kModificationById =
    "select id, residue_code, terminal_endpoint, is_enabled from modifications "
    "where id = ? and id <> ''";
const char* const kModificationOfAltName =
    "select md.id, md.residue_code, md.terminal_endpoint, md.is_enabled "
    "from alt_mod_names amn inner join modifications md on md.id = amn.modification_id "
    "where amn.id = ?";

// Positions of the id parameters in the statements above, counted from 1.
constexpr unsigned kModificationIdParameter = 18;
constexpr unsigned kAltNameIdParameter = 6;
constexpr unsigned kAltNameModificationParameter = 7;
constexpr unsigned kUniTermIdParameter = 9;

// Field order must match the column order of kModificationColumns, because ReadRow reads column i
// by the kind of field i; MW and MW_DELTA are the only number fields.
std::vector<FieldDef> modification_fields() {
    using enum FieldKind;
    return {{"ID", kText},
            {"PRIMARY_NAME", kText},
            {"STRUCTURE", kText},
            {"STRUCTURE_KEY_UNIQUE_EXTRA", kText},
            {"MW", kNumber},
            {"FMLA", kText},
            {"MW_DELTA", kNumber},
            {"FMLA_DELTA", kText},
            {"RESIDUE_CODE", kText},
            {"TERMINAL_ENDPOINT", kText},
            {"UNIPROT_NAME", kText},
            {"UNIPROT_NAME_DFORM", kText},
            {"GPMAW_NAME", kText},
            {"COMMENTS", kText},
            {"IS_LOCAL_EDIT", kText},
            {"IS_ENABLED", kText}};
}

std::vector<FieldDef> alt_name_fields() {
    using enum FieldKind;
    return {{"ID", kText},        {"ALTERNATIVE_NAME", kText}, {"MODIFICATION_ID", kText},
            {"TRANSFORM", kText}, {"COMMENTS", kText},         {"IS_LOCAL_EDIT", kText},
            {"IS_ENABLED", kText}};
}

// Field order matches kUniTermColumns, whose joined names come third and sixth.
std::vector<FieldDef> uni_term_fields() {
    using enum FieldKind;
    return {{"ID", kText},
            {"NAME", kText},
            {"TERMINAL_MOD_NAME", kText},
            {"TERMINAL_ENDPOINT", kText},
            {"RESIDUE_CODE", kText},
            {"RESIDUE_MOD_NAME", kText},
            {"RESIDUE_TRANSFORM", kText},
            {"COMMENTS", kText},
            {"IS_LOCAL_EDIT", kText},
            {"IS_ENABLED", kText}};
}

// A select on the look-up handle is closed whenever reading ends, also by an exception, so
// that the handle is free for the next one.
class OpenSelect {
  public:
    // Constructing the object runs the select, so prepare_select must come first on the same
    // handle.
    explicit OpenSelect(client::CoreLibrary& core) : core_(core) {
        core_.CoreSqlExecSelect(kSelectHandle);
    }
    // Destructors are noexcept, so an exception escaping here would end the program instead of
    // reaching the caller.
    ~OpenSelect() {
        try {
            core_.CoreSqlCloseSelect(kSelectHandle);
        } catch (const std::exception&) {
            // Closing cannot fail for a running select; the first error is the one to report.
        }
    }
    OpenSelect(const OpenSelect&) = delete;
    OpenSelect& operator=(const OpenSelect&) = delete;
    // False once the rows run out; the current row's values are then read by column through the
    // core library.
    bool Next() { return core_.CoreSqlNextRecord(kSelectHandle); }

  private:
    client::CoreLibrary& core_;
};

// Look-up and re-read parameters are compared, never absent: an empty text stays empty.
void prepare_select(client::CoreLibrary& core, const std::string& sql,
                    const std::vector<std::string>& parameters) {
    core.CoreSqlPrepareStatement(kSelectHandle, sql);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        // Parameter i of the vector fills placeholder i + 1, so {name, endpoint} fills the two ?
        // of kTerminalModId in that order.
        core.CoreSqlBindString(kSelectHandle, static_cast<unsigned>(i + 1), parameters[i], false);
    }
}

// What a user can do with a stored record whose structure the check refuses.
const char* const kStoredStructureAdvice =
    " To mend the record, load or paste a structure that suits it; or untick \"Enabled\" to "
    "keep it, unused, as it is.";

// Why a disabled record that keeps a structure the check refuses cannot be given another kind:
// the structure is kept only as it was stored, for the residue or terminal it was stored for.
std::string KeptOnlyForItsKind(const std::string& residue_code,
                               const std::string& terminal_endpoint) {
    // A residue code other than a single space marks a residue record. Residue "S" gives "its own
    // residue (S)"; residue " " with endpoint "N" gives "its own terminal (N-terminal)".
    const std::string kind = residue_code != " "
                                 ? "its own residue (" + residue_code + ")"
                                 : "its own terminal (" + terminal_endpoint + "-terminal)";
    return " Disabled, the record keeps this structure as stored only for " + kind +
           ": choose that again, or load or paste a structure that suits the new one.";
}

std::string format_message(const char* pattern, const std::string& value) {
    // Goes through QString so that %1 is replaced by the UTF-8 value; "No dataset named \"%1\"."
    // with "X" gives "No dataset named \"X\".".
    return QString::fromUtf8(pattern).arg(QString::fromStdString(value)).toStdString();
}

}  // namespace

std::string NewRecordId() {
    // A fresh random UUID as 32 upper-case hexadecimal digits, without braces or hyphens.
    return QUuid::createUuid().toString(QUuid::Id128).toUpper().toStdString();
}

// The tables are children of this object, so Qt deletes them with it, and the pointers stay valid
// for its lifetime.
TSqLiteDataModuleV5::TSqLiteDataModuleV5(client::CoreLibrary& core, QObject* parent)
    : QObject(parent),
      core_(core),
      mod_data_set_(new TRecordTable("ModDataSet", modification_fields(), this)),
      alt_name_data_set_(new TRecordTable("AltNameDataSet", alt_name_fields(), this)),
      uni_term_data_set_(new TRecordTable("UniTermDataSet", uni_term_fields(), this)) {}

void TSqLiteDataModuleV5::OpenDatabaseFile(const std::string& file_name) {
    // Does no reading itself; the tables fill only in OpenDataSets.
    core_.CoreSetDbFilename(file_name);
}

void TSqLiteDataModuleV5::OpenDataSets() {
    // open_ stays false if a load throws, and becomes true only after both loads have succeeded.
    open_ = false;
    mod_data_set_->Clear();
    alt_name_data_set_->Clear();
    uni_term_data_set_->Clear();
    // The owner is cleared with the tables; LoadModifications then loads the names of the first
    // modification through SelectModification.
    alt_names_owner_.clear();
    LoadModifications();
    LoadUniTermNames();
    open_ = true;
}

TRecordTable& TSqLiteDataModuleV5::FindDataSet(const std::string& name) {
    // Looks through the three tables for an exact, case-sensitive name.
    for (TRecordTable* table : {mod_data_set_, alt_name_data_set_, uni_term_data_set_}) {
        if (table->name().toStdString() == name) {
            return *table;
        }
    }
    throw ClientError(format_message("No dataset named \"%1\".", name));
}

void TSqLiteDataModuleV5::LoadModifications() {
    // While loading_ is set, SelectModification only moves the current row and skips reloading
    // alternative names. It is reset on both paths, so a failed load does not leave it set.
    loading_ = true;
    try {
        ReadAllRows(modification_select("where id <> ''"), {}, *mod_data_set_);
    } catch (...) {
        loading_ = false;
        throw;
    }
    loading_ = false;
    // Makes row 0 current and loads its alternative names. With no modifications the table's
    // current row stays -1, and the names are cleared.
    SelectModification(0);
}

void TSqLiteDataModuleV5::SelectModification(int row) {
    // A negative row leaves the current row as it is.
    if (row >= 0) {
        mod_data_set_->SetCurrentRow(row);
    }
    if (loading_) {
        return;
    }
    if (row < 0) {
        // An empty id makes LoadAltNames clear the names and read nothing.
        LoadAltNames({});
        return;
    }
    const int current = mod_data_set_->CurrentRow();
    // The id comes from the table's current row rather than the row asked for, so the names follow
    // whatever row the table settled on.
    LoadAltNames(current < 0 ? std::string() : mod_data_set_->Text(current, "ID").toStdString());
}

void TSqLiteDataModuleV5::LoadAltNames(const std::string& modification_id) {
    alt_name_data_set_->Clear();
    // Records whose names the table holds; InsertAltName compares against it before showing a new
    // name.
    alt_names_owner_ = modification_id;
    if (!modification_id.empty()) {
        ReadAllRows(alt_name_select("where modification_id = ? and id <> ''"), {modification_id},
                    *alt_name_data_set_);
        // The first name becomes current; with no names the table keeps -1.
        alt_name_data_set_->SetCurrentRow(0);
    }
}

void TSqLiteDataModuleV5::LoadUniTermNames() {
    ReadAllRows(uni_term_select("where t.id <> ''"), {}, *uni_term_data_set_);
    uni_term_data_set_->SetCurrentRow(0);
}

void TSqLiteDataModuleV5::ReloadModifications() {
    // The current record is remembered by id rather than by row, since a reload can reorder or
    // remove rows.
    const int current = mod_data_set_->CurrentRow();
    const QString id = current < 0 ? QString() : mod_data_set_->Text(current, "ID");
    // ReadAllRows only appends, so the table is emptied before the load.
    mod_data_set_->Clear();
    LoadModifications();
    // If the record is gone, the first row chosen by LoadModifications stays current with its
    // names.
    const int found = id.isEmpty() ? -1 : mod_data_set_->FindRow("ID", id);
    if (found >= 0) {
        // Makes the found row current and replaces the names of row 0 with its own.
        SelectModification(found);
    }
}

void TSqLiteDataModuleV5::ReloadUniTermNames() {
    const int current = uni_term_data_set_->CurrentRow();
    const QString id = current < 0 ? QString() : uni_term_data_set_->Text(current, "ID");
    // Emptied first because LoadUniTermNames only appends.
    uni_term_data_set_->Clear();
    LoadUniTermNames();
    const int found = id.isEmpty() ? -1 : uni_term_data_set_->FindRow("ID", id);
    if (found >= 0) {
        uni_term_data_set_->SetCurrentRow(found);
    }
}

// Reads column i of the current row as field i: number fields through CoreSqlGetDouble, all others
// as strings turned into QString from UTF-8.
QVariantList TSqLiteDataModuleV5::ReadRow(const TRecordTable& table) {
    QVariantList values;
    unsigned column = 0;
    for (const FieldDef& field : table.fields()) {
        if (field.kind == FieldKind::kNumber) {
            values << core_.CoreSqlGetDouble(kSelectHandle, column);
        } else {
            values << QString::fromStdString(core_.CoreSqlGetString(kSelectHandle, column));
        }
        ++column;
    }
    return values;
}

void TSqLiteDataModuleV5::ReadAllRows(const std::string& sql, const Parameters& parameters,
                                      TRecordTable& table) {
    // Preparing must come before OpenSelect, whose constructor runs the statement.
    prepare_select(core_, sql, parameters);
    OpenSelect select(core_);
    std::vector<QVariantList> rows;
    while (select.Next()) {
        rows.push_back(ReadRow(table));
    }
    // Rows are collected first and handed over in one call. The views hear of a single insertion,
    // and if reading throws, nothing is appended.
    table.AppendRows(std::move(rows));
}

void TSqLiteDataModuleV5::RefreshRecord(const std::string& sql, const std::string& id,
                                        TRecordTable& table) {
    prepare_select(core_, sql, {id});
    QVariantList values;
    {
        OpenSelect select(core_);
        if (!select.Next()) {
            // The record was just written under this id, so finding no row means the select and
            // the write disagree.
            throw ClientError(format_message("Internal bug: No data found (SQL = \"%1\").", sql));
        }
        values = ReadRow(table);
    }
    // An unknown id is appended as a new row, a known one is replaced in place; either way it
    // becomes current.
    int row = table.FindRow("ID", QString::fromStdString(id));
    if (row < 0) {
        row = table.Append(std::move(values));
    } else {
        table.Replace(row, std::move(values));
    }
    table.SetCurrentRow(row);
}

// Returns column 0 of the first row, or an empty string when nothing matches; callers take the
// empty text as not found.
std::string TSqLiteDataModuleV5::LookupId(const std::string& sql, const Parameters& parameters) {
    prepare_select(core_, sql, parameters);
    OpenSelect select(core_);
    return select.Next() ? core_.CoreSqlGetString(kSelectHandle, 0) : std::string();
}

StructureKeys TSqLiteDataModuleV5::GetStructureKeys(const std::string& molfile) {
    // The "KEY" check returns the structure key in result1 and the D-form key in result2, the
    // order StoredStructureOf also reads them in.
    const client::ModificationDataCheck keys = core_.CoreCheckModificationData(molfile, "KEY", ' ');
    return {keys.result1, keys.result2};
}

client::DuplicateNames TSqLiteDataModuleV5::DupcheckModificationKeys(
    const std::string& record_id, const StructureKeys& keys, const std::string& unique_extra_key,
    char terminal_endpoint) {
    return core_.CoreDupcheckModificationKeys(record_id, keys.key, keys.dform_key, unique_extra_key,
                                              terminal_endpoint);
}

void TSqLiteDataModuleV5::CheckName(const std::string& name) {
    // Gives no result; a refused name comes back as the exception thrown from the check.
    core_.CoreCheckModificationData(name, "NAM", ' ');
}

void TSqLiteDataModuleV5::CheckUniprotName(const std::string& name) {
    core_.CoreCheckModificationData(name, "UNI", ' ');
}

void TSqLiteDataModuleV5::CheckNamesFree(const std::string& modification_id,
                                         const std::vector<std::string>& names,
                                         const std::string& gpmaw_name,
                                         const std::string& residue_code,
                                         const std::string& terminal_endpoint) {
    // An empty residue code or endpoint is passed as a space, the character stored for a record
    // without one.
    const std::string finding = core_.CoreDupcheckModificationNames(
        modification_id, names, gpmaw_name, residue_code.empty() ? ' ' : residue_code[0],
        terminal_endpoint.empty() ? ' ' : terminal_endpoint[0]);
    // A clash comes back as text; an empty text means every name is free.
    if (!finding.empty()) {
        throw ClientError(finding);
    }
}

void TSqLiteDataModuleV5::BindText(unsigned index, const std::string& text) {
    // BindText and BindTextAsIs differ only in the last flag passed to CoreSqlBindString; ids,
    // codes and Y/N flags go through BindTextAsIs.
    core_.CoreSqlBindString(kWriteHandle, index, text, true);
}

void TSqLiteDataModuleV5::BindTextAsIs(unsigned index, const std::string& text) {
    core_.CoreSqlBindString(kWriteHandle, index, text, false);
}

void TSqLiteDataModuleV5::BindFlag(unsigned index, bool flag) {
    // Flags are stored as "Y" or "N"; AltNameOwner reads "Y" back as enabled.
    BindTextAsIs(index, flag ? "Y" : "N");
}

void TSqLiteDataModuleV5::SetModificationParams(const std::string& record_id,
                                                const ModificationValues& values) {
    // Both codes are single characters, a letter or a space; the check comes before every core
    // call, and later code indexes [0].
    if (values.residue_code.size() != 1) {
        throw ClientError(
            format_message("Internal bug: Residue code must be exactly 1 character (\"%1\").",
                           values.residue_code));
    }
    if (values.terminal_endpoint.size() != 1) {
        throw ClientError(
            format_message("Internal bug: Terminal endpoint must be exactly 1 character (\"%1\").",
                           values.terminal_endpoint));
    }
    // Name checks, the structure check and the duplicate check all come before any binding, so a
    // refused record executes nothing on the write handle.
    CheckName(values.primary_name);
    // The UniProt names are optional; only the given ones are checked.
    for (const std::string* name : {&values.uniprot_name, &values.uniprot_name_dform}) {
        if (!name->empty()) {
            CheckUniprotName(*name);
        }
    }
    if (!values.gpmaw_name.empty()) {
        CheckName(values.gpmaw_name);
    }
    const bool residue = values.residue_code != " ";
    const auto [check, keys] = CheckStructure(record_id, values);
    // Disabled records skip the duplicate-name check, so a disabled record may share names with
    // enabled ones.
    if (values.is_enabled) {
        // A terminal modification's UniProt names lead nowhere: texts do not look them up.
        std::vector<std::string> names = {values.primary_name};
        if (residue) {
            names.push_back(values.uniprot_name);
            names.push_back(values.uniprot_name_dform);
        }
        // record_id is empty for an insert and the stored id for an update.
        CheckNamesFree(record_id, names, values.gpmaw_name, values.residue_code,
                       values.terminal_endpoint);
    }

    BindText(1, values.primary_name);
    BindText(2, values.molfile);
    // Mass, formula, delta mass and delta formula come from the structure check, not from the
    // caller; when a stored structure is kept, they are its stored values.
    core_.CoreSqlBindDouble(kWriteHandle, 3, check.mass);
    BindText(4, check.result1);
    core_.CoreSqlBindDouble(kWriteHandle, 5, check.delta_mass);
    BindText(6, check.result2);
    BindText(7, keys.key);
    BindText(8, keys.dform_key);
    // An empty unique extra key is stored as "-".
    BindText(9, values.unique_extra_key.empty() ? "-" : values.unique_extra_key);
    BindText(10, values.residue_code);
    BindText(11, values.terminal_endpoint);
    BindText(12, values.uniprot_name);
    BindText(13, values.uniprot_name_dform);
    BindText(14, values.gpmaw_name);
    BindText(15, values.comments);
    BindFlag(16, values.is_local_edit);
    BindFlag(17, values.is_enabled);
    // Runs with the id the caller bound as parameter 18 before calling.
    core_.CoreSqlExecDml(kWriteHandle);
}

TSqLiteDataModuleV5::CheckedStructure TSqLiteDataModuleV5::CheckStructure(
    const std::string& record_id, const ModificationValues& values) {
    // The keys are computed only after the kind check passes.
    try {
        const client::ModificationDataCheck check =
            CheckStructureOfKind(values.molfile, values.residue_code, values.terminal_endpoint);
        return {check, GetStructureKeys(values.molfile)};
    } catch (const ClientError& error) {
        // A record stored so by an older program: it can still be disabled, renamed or
        // commented while it keeps its structure, and never builds a protein meanwhile.
        const std::optional<StoredStructure> stored =
            record_id.empty() ? std::nullopt : StoredStructureOf(record_id);
        // Only an unchanged molfile can be kept; any other structure is refused as the check said.
        if (!stored || stored->molfile != values.molfile) {
            throw;
        }
        // Four outcomes. Same kind and enabled is refused with the advice; other kind and enabled
        // is refused as the check said; other kind and disabled is refused with the reason. Only
        // same kind and disabled keeps the stored values.
        const bool same_kind = stored->residue_code == values.residue_code &&
                               stored->terminal_endpoint == values.terminal_endpoint;
        if (same_kind && values.is_enabled) {
            throw ClientError(std::string(error.what()) + kStoredStructureAdvice);
        }
        if (!same_kind) {
            // Enabled, it is a structure given for the new kind, refused as any other.
            if (values.is_enabled) {
                throw;
            }
            throw ClientError(std::string(error.what()) +
                              KeptOnlyForItsKind(stored->residue_code, stored->terminal_endpoint));
        }
        // The stored mass, formulas and keys, which SetModificationParams then binds back
        // unchanged.
        return stored->checked;
    }
}

client::ModificationDataCheck TSqLiteDataModuleV5::CheckStructureOfKind(
    const std::string& molfile, const std::string& residue_code,
    const std::string& terminal_endpoint) {
    // Residue "S" checks as "MOD" with 'S'; residue " " with endpoint "N" checks as "TRM" with
    // 'N'.
    const bool residue = residue_code != " ";
    return core_.CoreCheckModificationData(molfile, residue ? "MOD" : "TRM",
                                           residue ? residue_code[0] : terminal_endpoint[0]);
}

std::optional<TSqLiteDataModuleV5::StoredStructure> TSqLiteDataModuleV5::StoredStructureOf(
    const std::string& record_id) {
    // Reads the stored structure with its stored check results and keys, whether the record is
    // enabled or not; the column numbers below follow this list.
    prepare_select(core_,
                   "select structure, residue_code, terminal_endpoint, mw, fmla, mw_delta, "
                   "fmla_delta, structure_key, structure_key_dform from modifications where id = ?",
                   {record_id});
    OpenSelect select(core_);
    const auto text = [this](unsigned column) {
        return core_.CoreSqlGetString(kSelectHandle, column);
    };
    if (!select.Next()) {
        // No stored record, so the caller treats the refusal as it would for a new record.
        return std::nullopt;
    }
    StoredStructure stored;
    stored.molfile = text(0);
    stored.residue_code = text(1);
    stored.terminal_endpoint = text(2);
    stored.checked.check.mass = core_.CoreSqlGetDouble(kSelectHandle, 3);
    stored.checked.check.result1 = text(4);
    stored.checked.check.delta_mass = core_.CoreSqlGetDouble(kSelectHandle, 5);
    stored.checked.check.result2 = text(6);
    stored.checked.keys = {text(7), text(8)};
    return stored;
}

std::string TSqLiteDataModuleV5::InsertModification(const ModificationValues& values) {
    // The id is made before the checks; a refused insert executes nothing, and the id is dropped.
    const std::string id = NewRecordId();
    core_.CoreSqlPrepareStatement(kWriteHandle, kInsertModification);
    // The id is bound before SetModificationParams, which binds the rest and executes; it gets an
    // empty record id because nothing is stored yet.
    BindTextAsIs(kModificationIdParameter, id);
    SetModificationParams({}, values);
    RefreshRecord(modification_select("where id = ?"), id, *mod_data_set_);
    // RefreshRecord made the new row current; this loads that modification's alternative names.
    SelectModification(mod_data_set_->CurrentRow());
    return id;
}

void TSqLiteDataModuleV5::UpdateModification(const std::string& record_id,
                                             const ModificationValues& values) {
    core_.CoreSqlPrepareStatement(kWriteHandle, kUpdateModification);
    BindTextAsIs(kModificationIdParameter, record_id);
    SetModificationParams(record_id, values);
    RefreshRecord(modification_select("where id = ?"), record_id, *mod_data_set_);
    SelectModification(mod_data_set_->CurrentRow());
}

TSqLiteDataModuleV5::NameOwner TSqLiteDataModuleV5::AltNameOwner(const char* sql,
                                                                 const std::string& id) {
    prepare_select(core_, sql, {id});
    OpenSelect select(core_);
    NameOwner owner;
    if (select.Next()) {
        owner.id = core_.CoreSqlGetString(kSelectHandle, 0);
        owner.residue_code = core_.CoreSqlGetString(kSelectHandle, 1);
        owner.terminal_endpoint = core_.CoreSqlGetString(kSelectHandle, 2);
        owner.enabled = core_.CoreSqlGetString(kSelectHandle, 3) == "Y";
    }
    return owner;
}

void TSqLiteDataModuleV5::SetAltNameParams(const NameOwner& owner, const AltNameValues& values) {
    CheckName(values.alternative_name);
    // The duplicate check runs only when both the name and its modification are enabled, with the
    // owner's residue code and endpoint.
    if (values.is_enabled && owner.enabled) {
        CheckNamesFree(owner.id, {values.alternative_name}, {}, owner.residue_code,
                       owner.terminal_endpoint);
    }
    BindText(1, values.alternative_name);
    // The D-form is stored as "d" in transform, otherwise as an empty text.
    BindText(2, values.dform ? "d" : "");
    BindText(3, values.comments);
    BindFlag(4, values.is_local_edit);
    BindFlag(5, values.is_enabled);
    core_.CoreSqlExecDml(kWriteHandle);
}

std::string TSqLiteDataModuleV5::InsertAltName(const std::string& modification_id,
                                               const AltNameValues& values) {
    const std::string id = NewRecordId();
    core_.CoreSqlPrepareStatement(kWriteHandle, kInsertAltName);
    BindTextAsIs(kAltNameIdParameter, id);
    // Bound before the owner look-up, which runs on the select handle and leaves the write
    // handle's bindings in place.
    BindTextAsIs(kAltNameModificationParameter, modification_id);
    SetAltNameParams(AltNameOwner(kModificationById, modification_id), values);
    // The table holds the names of one modification only.
    if (modification_id == alt_names_owner_) {
        // The new name is written in any case but shown only when the table holds that
        // modification's names.
        RefreshRecord(alt_name_select("where id = ?"), id, *alt_name_data_set_);
    }
    return id;
}

void TSqLiteDataModuleV5::UpdateAltName(const std::string& record_id, const AltNameValues& values) {
    core_.CoreSqlPrepareStatement(kWriteHandle, kUpdateAltName);
    BindTextAsIs(kAltNameIdParameter, record_id);
    SetAltNameParams(AltNameOwner(kModificationOfAltName, record_id), values);
    // Only a name already in the table is re-read; otherwise the table is left as it is.
    if (alt_name_data_set_->FindRow("ID", QString::fromStdString(record_id)) >= 0) {
        RefreshRecord(alt_name_select("where id = ?"), record_id, *alt_name_data_set_);
    }
}

void TSqLiteDataModuleV5::SetUniTermParams(const std::string& record_id,
                                           const UniTermValues& values) {
    // Checks run in this order: blank name, UniProt name, endpoint, terminal modification,
    // residue; the first failure throws before anything is bound.
    if (values.name.empty()) {
        throw ClientError("UniProt terminal names cannot be blank.");
    }
    CheckUniprotName(values.name);
    if (values.terminal_endpoint != "N" && values.terminal_endpoint != "C") {
        throw ClientError(format_message(
            "Invalid terminal endpoint \"%1\". Must be \"N\" or \"C\".", values.terminal_endpoint));
    }
    // Found by primary name and endpoint together, so the same name stored for the other terminal
    // is not found.
    const std::string terminal_mod_id =
        LookupId(kTerminalModId, {values.terminal_mod_name, values.terminal_endpoint});
    if (terminal_mod_id.empty()) {
        throw ClientError(QString("Invalid %1-terminal name \"%2\".")
                              .arg(QString::fromStdString(values.terminal_endpoint),
                                   QString::fromStdString(values.terminal_mod_name))
                              .toStdString());
    }
    std::string residue_mod_id;
    // Exactly one of residue modification name and residue code must be given; both, or neither,
    // throws.
    if (!values.residue_mod_name.empty()) {
        if (!values.residue_code.empty()) {
            throw ClientError(
                "One-letter residue codes and residue modification names are mutually "
                "exclusive.");
        }
        residue_mod_id = LookupId(kResidueModId, {values.residue_mod_name});
        if (residue_mod_id.empty()) {
            throw ClientError(format_message("Invalid residue modification name \"%1\".",
                                             values.residue_mod_name));
        }
    } else if (values.residue_code.empty()) {
        throw ClientError(
            "Either a residue modification name or a one-letter residue code must be "
            "specified.");
    }
    if (values.is_enabled) {
        // Only enabled names are checked, with the looked-up modification ids rather than the
        // names the user typed.
        const std::string finding = core_.CoreDupcheckUniprotTerminalName(
            {.id = record_id,
             .name = values.name,
             .terminal_mod_id = terminal_mod_id,
             .residue_code = values.residue_code,
             .residue_mod_id = residue_mod_id,
             .residue_transform = values.residue_dform ? "d" : ""});
        if (!finding.empty()) {
            throw ClientError(finding);
        }
    }
    BindText(1, values.name);
    // Ids, code and transform are bound as is; only the name and the comments go through BindText.
    BindTextAsIs(2, terminal_mod_id);
    BindTextAsIs(3, values.residue_code);
    BindTextAsIs(4, residue_mod_id);
    BindTextAsIs(5, values.residue_dform ? "d" : "");
    BindText(6, values.comments);
    BindFlag(7, values.is_local_edit);
    BindFlag(8, values.is_enabled);
    core_.CoreSqlExecDml(kWriteHandle);
}

std::string TSqLiteDataModuleV5::InsertUniTermName(const UniTermValues& values) {
    const std::string id = NewRecordId();
    core_.CoreSqlPrepareStatement(kWriteHandle, kInsertUniTerm);
    BindTextAsIs(kUniTermIdParameter, id);
    // An empty record id marks a new name for the duplicate check.
    SetUniTermParams({}, values);
    RefreshRecord(uni_term_select("where t.id = ?"), id, *uni_term_data_set_);
    return id;
}

void TSqLiteDataModuleV5::UpdateUniTermName(const std::string& record_id,
                                            const UniTermValues& values) {
    core_.CoreSqlPrepareStatement(kWriteHandle, kUpdateUniTerm);
    BindTextAsIs(kUniTermIdParameter, record_id);
    SetUniTermParams(record_id, values);
    RefreshRecord(uni_term_select("where t.id = ?"), record_id, *uni_term_data_set_);
}

std::string TSqLiteDataModuleV5::TransformStructure(const std::string& molfile,
                                                    const std::string& parameter,
                                                    const std::string& operation) {
    return core_.CoreTransformModificationStructure(molfile, parameter, operation);
}

std::string TSqLiteDataModuleV5::GetCoreVersion() {
    return core_.CoreVersionString();
}

std::string TSqLiteDataModuleV5::GetDatabaseVersion() {
    // Any failure becomes part of the returned text rather than an exception, so a caller still
    // gets a text to show.
    try {
        prepare_select(core_, "select version_string from database_version", {});
        OpenSelect select(core_);
        if (!select.Next()) {
            throw ClientError("No data found in DATABASE_VERSION table.");
        }
        return core_.CoreSqlGetString(kSelectHandle, 0);
    } catch (const std::exception& error) {
        return std::string(kUnreadableDatabaseVersion) + error.what();
    }
}

std::string TSqLiteDataModuleV5::GetResidueStructure(char residue_code) {
    // The residue code goes as a one-character text with the "GET" operation and an empty
    // parameter.
    return core_.CoreTransformModificationStructure(std::string(1, residue_code), "", "GET");
}

std::string TSqLiteDataModuleV5::GetRenderInfo(const std::string& molfile) {
    return core_.CoreUnaryProteinFunc(molfile, VNTLDSK_MOLECULE_RENDER_INFO, "M");
}

std::string TSqLiteDataModuleV5::StoredStructureProblem(const std::string& molfile,
                                                        const std::string& residue_code,
                                                        const std::string& terminal_endpoint) {
    // Results are kept in structure_problems_ per molfile, residue code and endpoint; an empty
    // text means the check passed, and a later call with the same three reuses the first result.
    const auto asked = std::tuple(molfile, residue_code, terminal_endpoint);
    auto found = structure_problems_.find(asked);
    if (found == structure_problems_.end()) {
        std::string problem;
        try {
            CheckStructureOfKind(molfile, residue_code, terminal_endpoint);
        } catch (const std::exception& error) {
            // The refusal text, joined with the same advice CheckStructure adds for a stored
            // record.
            problem = client::WithoutErrorClass(error.what()) + kStoredStructureAdvice;
        }
        found = structure_problems_.emplace(asked, problem).first;
    }
    return found->second;
}

}  // namespace quorvane::admin

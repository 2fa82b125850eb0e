/*
 * Loads the core shared library by absolute path from the home variable, binds its exports into a
 * table of function pointers, and points it at the default database under the same home. Each
 * public wrapper first calls LoadCoreLibrary, then checks its text arguments as UTF-8, calls the
 * export, and hands the status to CheckCoreResult. It copies any returned text before the next
 * call. module_, slots_, home_ and database_set_ are shared state: binding must succeed before the
 * database step, and a failed bind unloads everything so the next call starts over. Optional
 * exports left null select an older call, or make the wrapper throw.
 */
#include "clients/shared/core_library.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "clients/shared/client_error.h"
#include "clients/shared/file_utils.h"
#include "clients/shared/utf8_text.h"
#include "core/api/vantrel_desktop.h"

namespace quorvane::client {

namespace {

const char* const kLibraryFileName = "libvantrel_desktop.so.5";
const char* const kHomeVariable = "VANTREL_DESKTOP_5_HOME";
const char* const kSpreadsheetHomeVariable = "VANTREL_FOR_SPREADSHEETS_5_HOME";

// Keeps which variable named the home beside its text, so error messages name the variable
// actually used.
struct HomeSetting {
    std::string variable;  // the variable that gave the value; empty when neither is set
    std::string value;
};

HomeSetting read_home_setting() {
    // The order sets precedence: the first variable wins whenever it is non-empty. An empty value
    // is skipped like an unset one, so {} means neither gives a folder.
    for (const char* variable : {kHomeVariable, kSpreadsheetHomeVariable}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return {variable, value};
        }
    }
    return {};
}

// "/opt/home", "/opt/home/" and "/opt/home//" are one folder, with one '/' after it.
std::string home_folder(std::string value) {
    // For "/opt/home//" two slashes are popped, leaving "/opt/home", and with_trailing_slash makes
    // it "/opt/home/". The size check keeps a lone "/" from being emptied.
    while (value.size() > 1 && value.back() == '/') {
        value.pop_back();
    }
    return with_trailing_slash(value);
}

// The home folder for loading: a relative one would load whatever library the current folder
// holds, so it counts as not found.
HomeSetting located_home() {
    const HomeSetting home = read_home_setting();
    const std::string prefix =
        "Unable to locate library \"" + std::string(kLibraryFileName) + "\". Environment variable ";
    // An empty variable field means neither variable gave a value, so the message names the
    // primary variable as the one to set.
    if (home.variable.empty()) {
        throw ClientError(prefix + kHomeVariable + " not set.");
    }
    // home.value is non-empty here, because read_home_setting returns a variable only with a
    // non-empty value, so front() has a character to read.
    if (home.value.front() != '/') {
        throw ClientError(prefix + home.variable + " is not an absolute path: \"" + home.value +
                          "\".");
    }
    return {home.variable, home_folder(home.value)};
}

// A variable left behind by an earlier install names a folder that is gone: that, not the
// library, is what the user has to mend.
std::string missing_home_reason(const HomeSetting& home) {
    std::error_code error;
    // An error while checking makes is_directory return false, so an unreadable folder is reported
    // as missing; an existing folder adds nothing to the load message.
    if (std::filesystem::is_directory(home.value, error)) {
        return "";
    }
    return " The folder \"" + home.value + "\" that the environment variable " + home.variable +
           " names does not exist.";
}

// The length counts bytes, so a result holding NUL bytes is copied whole; a null pointer or a
// length of zero or less gives an empty string.
std::string copy_counted(const char* text, int length) {
    return text != nullptr && length > 0 ? std::string(text, static_cast<std::size_t>(length))
                                         : std::string();
}

std::string copy_to_nul(const char* text) {
    // A null text from the library becomes an empty string, never a null dereference.
    return text != nullptr ? std::string(text) : "";
}

// A text argument as the exports take it, refused when it is not UTF-8.
const char* text_argument(const std::string& text, const char* argument) {
    require_utf8(text, argument);
    // The pointer is into the caller's string, so it is valid only while that string lives; every
    // wrapper passes it straight into the export call.
    return text.c_str();
}

// A file name argument: no file when empty.
const char* file_argument(const std::string& file_name, const char* argument) {
    // An empty name is passed as a null pointer and skips the UTF-8 check.
    return file_name.empty() ? nullptr : text_argument(file_name, argument);
}

int widened(char character) {
    // Going through unsigned char keeps bytes above 127 positive: a char holding 0xE9 becomes 233,
    // not -23.
    return static_cast<unsigned char>(character);
}

}  // namespace

// One pointer per export, typed from the library header's declaration, so a changed signature
// fails to compile at the call. All are null until bind_slots runs, and optional ones may stay
// null after it.
struct CoreLibrary::Slots {
    decltype(&VntlDsk_version_string) version_string = nullptr;
    decltype(&VntlDsk_latest_error_message) latest_error_message = nullptr;
    decltype(&VntlDsk_reset) reset = nullptr;
    decltype(&VntlDsk_set_db_filename) set_db_filename = nullptr;
    decltype(&VntlDsk_unary_protein_func) unary_protein_func = nullptr;
    decltype(&VntlDsk_set_result_limit) set_result_limit = nullptr;
    decltype(&VntlDsk_protein_mw) protein_mw = nullptr;
    decltype(&VntlDsk_binary_protein_func) binary_protein_func = nullptr;
    decltype(&VntlDsk_fingerprint_distance) fingerprint_distance = nullptr;
    decltype(&VntlDsk_unary_formula_func) unary_formula_func = nullptr;
    decltype(&VntlDsk_binary_formula_func2) binary_formula_func2 = nullptr;
    decltype(&VntlDsk_formula_element_count) formula_element_count = nullptr;
    decltype(&VntlDsk_transform_modification_structure) transform_modification_structure = nullptr;
    decltype(&VntlDsk_check_modification_data) check_modification_data = nullptr;
    decltype(&VntlDsk_internal_convert_to_modification) convert_to_modification = nullptr;
    decltype(&VntlDsk_dupcheck_modification_keys) dupcheck_modification_keys = nullptr;
    decltype(&VntlDsk_dupcheck_modification_keys2) dupcheck_modification_keys2 = nullptr;
    decltype(&VntlDsk_dupcheck_modification_names) dupcheck_modification_names = nullptr;
    decltype(&VntlDsk_dupcheck_uniprot_terminal_name2) dupcheck_uniprot_terminal_name2 = nullptr;
    decltype(&VntlDsk_begin_import) begin_import = nullptr;
    decltype(&VntlDsk_import_record) import_record = nullptr;
    decltype(&VntlDsk_end_import) end_import = nullptr;
    decltype(&VntlDsk_export_database_to_file) export_database_to_file = nullptr;
    decltype(&VntlDsk_export_database_to_file2) export_database_to_file2 = nullptr;
    decltype(&VntlDsk_sql_prepare_statement) sql_prepare_statement = nullptr;
    decltype(&VntlDsk_sql_bindstring) sql_bindstring = nullptr;
    decltype(&VntlDsk_sql_binddouble) sql_binddouble = nullptr;
    decltype(&VntlDsk_sql_exec_dml) sql_exec_dml = nullptr;
    decltype(&VntlDsk_sql_exec_select) sql_exec_select = nullptr;
    decltype(&VntlDsk_sql_nextrecord) sql_nextrecord = nullptr;
    decltype(&VntlDsk_sql_getstring) sql_getstring = nullptr;
    decltype(&VntlDsk_sql_getdouble) sql_getdouble = nullptr;
    decltype(&VntlDsk_sql_close_select) sql_close_select = nullptr;
};

namespace {

// Looks one export up; a required one that is missing throws, an optional one stays empty.
template <class Function>
void bind_export(void* module, const char* name, Function& slot, bool required = true) {
    // dlsym gives null for a name the library does not export.
    void* address = dlsym(module, name);
    if (address == nullptr && required) {
        throw ClientError("Unable to resolve address of function \"" + std::string(name) + "\".");
    }
    // For a missing optional export this stores null, which the wrappers test before choosing a
    // call.
    slot = reinterpret_cast<Function>(address);
}

}  // namespace

// Slots exist from construction, so slots_ is never null; its pointers are filled only by
// load_and_bind.
CoreLibrary::CoreLibrary() : slots_(std::make_unique<Slots>()) {}

CoreLibrary::~CoreLibrary() {
    // module_ is null both when loading never happened and after unload, so the library is closed
    // at most once here.
    if (module_ != nullptr) {
        dlclose(module_);
    }
}

std::string CoreLibrary::GetCoreHomeDir() {
    // Unlike loading, this neither rejects a relative value nor loads anything; it only normalizes
    // the text, e.g. "/opt/home" becomes "/opt/home/".
    const std::string value = read_home_setting().value;
    return value.empty() ? "" : home_folder(value);
}

void CoreLibrary::LoadCoreLibrary() {
    // Once the library is bound this step is skipped; the database step below is tried again on
    // each call while database_set_ stays false after a throw.
    if (module_ == nullptr) {
        load_and_bind();
    }
    if (!database_set_) {
        point_at_default_database();
    }
}

void CoreLibrary::load_and_bind() {
    const HomeSetting located = located_home();
    const std::string& home = located.value;
    // With home "/opt/home/" this is "/opt/home/lib/libvantrel_desktop.so.5"; located_home always
    // ends the home with '/', so the join needs no separator.
    const std::string path = home + "lib/" + kLibraryFileName;
    // RTLD_NOW resolves the library's own symbols at load time, so an unresolved dependency fails
    // here rather than in a later call; RTLD_LOCAL keeps its symbols out of the global namespace.
    module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module_ == nullptr) {
        throw ClientError("Unable to load library \"" + path + "\"." +
                          missing_home_reason(located));
    }
    // If any required export is missing, unload clears every slot and closes the library, so
    // module_ is null again and the next call retries the whole load.
    try {
        bind_slots();
    } catch (...) {
        unload();
        throw;
    }
    // home_ is set only after a full bind, so point_at_default_database never builds a path from a
    // half-loaded library.
    home_ = home;
}

// Every client binds the same names in the same order, whatever it calls.
void CoreLibrary::bind_slots() {
    Slots& s = *slots_;
    bind_export(module_, "VntlDsk_version_string", s.version_string);
    bind_export(module_, "VntlDsk_latest_error_message", s.latest_error_message);
    bind_export(module_, "VntlDsk_reset", s.reset);
    bind_export(module_, "VntlDsk_set_db_filename", s.set_db_filename);
    bind_export(module_, "VntlDsk_unary_protein_func", s.unary_protein_func);
    // Five exports are bound as optional (this one and the ones passed false below); their
    // wrappers test for null and fall back or throw.
    bind_export(module_, "VntlDsk_set_result_limit", s.set_result_limit, false);
    bind_export(module_, "VntlDsk_protein_mw", s.protein_mw);
    bind_export(module_, "VntlDsk_binary_protein_func", s.binary_protein_func);
    bind_export(module_, "VntlDsk_fingerprint_distance", s.fingerprint_distance);
    bind_export(module_, "VntlDsk_unary_formula_func", s.unary_formula_func);
    bind_export(module_, "VntlDsk_binary_formula_func2", s.binary_formula_func2);
    bind_export(module_, "VntlDsk_formula_element_count", s.formula_element_count);
    bind_export(module_, "VntlDsk_transform_modification_structure",
                s.transform_modification_structure);
    bind_export(module_, "VntlDsk_check_modification_data", s.check_modification_data);
    // The symbol looked up carries the "$internal$" marks, unlike the declaration name that gives
    // the slot its type.
    bind_export(module_, "VntlDsk_$internal$_convert_to_modification", s.convert_to_modification);
    bind_export(module_, "VntlDsk_dupcheck_modification_keys", s.dupcheck_modification_keys);
    bind_export(module_, "VntlDsk_dupcheck_modification_keys2", s.dupcheck_modification_keys2,
                false);
    bind_export(module_, "VntlDsk_dupcheck_modification_names", s.dupcheck_modification_names,
                false);
    bind_export(module_, "VntlDsk_dupcheck_uniprot_terminal_name2",
                s.dupcheck_uniprot_terminal_name2, false);
    bind_export(module_, "VntlDsk_begin_import", s.begin_import);
    bind_export(module_, "VntlDsk_import_record", s.import_record);
    bind_export(module_, "VntlDsk_end_import", s.end_import);
    bind_export(module_, "VntlDsk_export_database_to_file", s.export_database_to_file);
    bind_export(module_, "VntlDsk_export_database_to_file2", s.export_database_to_file2, false);
    bind_export(module_, "VntlDsk_sql_prepare_statement", s.sql_prepare_statement);
    bind_export(module_, "VntlDsk_sql_bindstring", s.sql_bindstring);
    bind_export(module_, "VntlDsk_sql_binddouble", s.sql_binddouble);
    bind_export(module_, "VntlDsk_sql_exec_dml", s.sql_exec_dml);
    bind_export(module_, "VntlDsk_sql_exec_select", s.sql_exec_select);
    bind_export(module_, "VntlDsk_sql_nextrecord", s.sql_nextrecord);
    bind_export(module_, "VntlDsk_sql_getstring", s.sql_getstring);
    bind_export(module_, "VntlDsk_sql_getdouble", s.sql_getdouble);
    bind_export(module_, "VntlDsk_sql_close_select", s.sql_close_select);
}

void CoreLibrary::unload() {
    *slots_ = Slots{};
    dlclose(module_);
    module_ = nullptr;
}

// Until this succeeds the library would run without a database; so it is tried again at
// every call rather than once.
void CoreLibrary::point_at_default_database() {
    // With home "/opt/home/" the default is "/opt/home/db/vantrel_desktop_mod_db.database".
    // database_set_ turns true only after both the name and the reset succeed.
    set_db_filename(home_ + "db/vantrel_desktop_mod_db.database");
    slots_->reset();
    database_set_ = true;
}

void CoreLibrary::set_db_filename(const std::string& file_name) {
    // db_file_name_ changes only after the library accepts the name, so a refused name leaves the
    // previous one reported.
    CheckCoreResult(slots_->set_db_filename(text_argument(file_name, "database file name"), 1));
    db_file_name_ = file_name;
}

void CoreLibrary::CheckCoreResult(int status) {
    // Zero is success; any other status throws the library's latest error text, or an empty
    // message when it gives null.
    if (status != 0) {
        throw ClientError(copy_to_nul(slots_->latest_error_message()));
    }
}

std::string CoreLibrary::GetCoreDbFilename() const {
    // Returns the last accepted name, empty before any was set, without loading the library.
    return db_file_name_;
}

void CoreLibrary::CoreSetDbFilename(const std::string& file_name) {
    // Only the bind step runs here, not point_at_default_database, so a database named before
    // first use is never replaced by the default.
    if (module_ == nullptr) {
        load_and_bind();
    }
    // Before the first database is set, the caller's name takes the default's place.
    set_db_filename(file_name);
    // The reset runs only for the first database; setting database_set_ then stops LoadCoreLibrary
    // from switching to the default.
    if (!database_set_) {
        slots_->reset();
        database_set_ = true;
    }
}

std::string CoreLibrary::CoreVersionString() {
    LoadCoreLibrary();
    return copy_to_nul(slots_->version_string());
}

std::string CoreLibrary::CoreLatestErrorMessage() {
    LoadCoreLibrary();
    return copy_to_nul(slots_->latest_error_message());
}

void CoreLibrary::CoreReset() {
    LoadCoreLibrary();
    slots_->reset();
}

void CoreLibrary::CoreSetResultLimit(int length) {
    LoadCoreLibrary();
    // A library without the export checks no limit; the caller still checks what it gets.
    if (slots_->set_result_limit != nullptr) {
        CheckCoreResult(slots_->set_result_limit(length));
    }
}

std::string CoreLibrary::CoreUnaryProteinFunc(const std::string& input, int code,
                                              const std::string& options) {
    LoadCoreLibrary();
    // The export sets a pointer into its own memory and a byte length; copy_counted takes the text
    // before any other call can reuse that memory.
    const char* result = nullptr;
    int length = 0;
    CheckCoreResult(slots_->unary_protein_func(text_argument(input, "protein"), code,
                                               text_argument(options, "options"), &result,
                                               &length));
    return copy_counted(result, length);
}

double CoreLibrary::CoreProteinMw(const std::string& input, int code) {
    LoadCoreLibrary();
    double mass = 0;
    CheckCoreResult(slots_->protein_mw(text_argument(input, "protein"), code, &mass));
    return mass;
}

std::string CoreLibrary::CoreBinaryProteinFunc(const std::string& input,
                                               const std::string& reference, int code,
                                               const std::string& parameter) {
    LoadCoreLibrary();
    const char* result = nullptr;
    int length = 0;
    CheckCoreResult(slots_->binary_protein_func(
        text_argument(input, "protein"), text_argument(reference, "reference protein"), code,
        text_argument(parameter, "parameter"), &result, &length));
    return copy_counted(result, length);
}

double CoreLibrary::CoreFingerprintDistance(const std::string& fingerprint1,
                                            const std::string& fingerprint2) {
    LoadCoreLibrary();
    double similarity = 0;
    CheckCoreResult(slots_->fingerprint_distance(text_argument(fingerprint1, "first fingerprint"),
                                                 text_argument(fingerprint2, "second fingerprint"),
                                                 0, &similarity));
    return similarity;
}

double CoreLibrary::CoreUnaryFormulaFunc(const std::string& formula, int code) {
    LoadCoreLibrary();
    double value = 0;
    CheckCoreResult(slots_->unary_formula_func(text_argument(formula, "formula"), code, &value));
    return value;
}

std::string CoreLibrary::CoreBinaryFormulaFunc2(const std::string& formula,
                                                const std::string& operand, int code,
                                                const std::string& options) {
    LoadCoreLibrary();
    const char* result = nullptr;
    int length = 0;
    CheckCoreResult(slots_->binary_formula_func2(
        text_argument(formula, "formula"), text_argument(operand, "operand"), code,
        text_argument(options, "options"), &result, &length));
    return copy_counted(result, length);
}

int CoreLibrary::CoreFormulaElementCount(const std::string& formula, const std::string& element) {
    LoadCoreLibrary();
    int count = 0;
    CheckCoreResult(slots_->formula_element_count(text_argument(formula, "formula"),
                                                  text_argument(element, "element"), &count));
    return count;
}

std::string CoreLibrary::CoreTransformModificationStructure(const std::string& structure,
                                                            const std::string& parameter,
                                                            const std::string& operation) {
    LoadCoreLibrary();
    const char* result = nullptr;
    int length = 0;
    CheckCoreResult(slots_->transform_modification_structure(
        text_argument(structure, "structure"), text_argument(parameter, "parameter"),
        text_argument(operation, "operation"), &result, &length));
    return copy_counted(result, length);
}

ModificationDataCheck CoreLibrary::CoreCheckModificationData(const std::string& data,
                                                             const std::string& check_kind,
                                                             char character) {
    LoadCoreLibrary();
    ModificationDataCheck check;
    const char* result1 = nullptr;
    const char* result2 = nullptr;
    CheckCoreResult(slots_->check_modification_data(
        text_argument(data, "modification data"), text_argument(check_kind, "check kind"),
        widened(character), &check.mass, &result1, &check.delta_mass, &result2));
    check.result1 = copy_to_nul(result1);
    check.result2 = copy_to_nul(result2);
    return check;
}

DuplicateNames CoreLibrary::CoreDupcheckModificationKeys(const std::string& id,
                                                         const std::string& structure_key,
                                                         const std::string& dform_structure_key,
                                                         const std::string& unique_extra_key,
                                                         char terminal_endpoint) {
    LoadCoreLibrary();
    const char* name = nullptr;
    const char* dform_name = nullptr;
    // These three texts are checked before the branch, so their UTF-8 errors come first whichever
    // export is used.
    const char* id_text = text_argument(id, "id");
    const char* key = text_argument(structure_key, "structure key");
    const char* extra = text_argument(unique_extra_key, "unique extra key");
    // The newer export takes the caller's D-form key; only on this path is that key passed and
    // checked as UTF-8.
    if (slots_->dupcheck_modification_keys2 != nullptr) {
        CheckCoreResult(slots_->dupcheck_modification_keys2(
            id_text, key, text_argument(dform_structure_key, "D-form structure key"), extra,
            widened(terminal_endpoint), &name, &dform_name));
    } else {
        // An older library works out the D-form key itself.
        CheckCoreResult(slots_->dupcheck_modification_keys(
            id_text, key, extra, widened(terminal_endpoint), &name, &dform_name));
    }
    return {copy_to_nul(name), copy_to_nul(dform_name)};
}

std::string CoreLibrary::CoreDupcheckModificationNames(const std::string& id,
                                                       const std::vector<std::string>& names,
                                                       const std::string& gpmaw_name,
                                                       char residue_code, char terminal_endpoint) {
    LoadCoreLibrary();
    // The check comes before the names are joined, so a library without the export refuses even an
    // empty list.
    if (slots_->dupcheck_modification_names == nullptr) {
        // Storing a name unchecked could make protein texts mean another modification.
        throw ClientError("Checking modification names requires Vantrel Desktop 2.4 or later.");
    }
    std::string joined;
    for (const std::string& name : names) {
        // Names travel as one TAB-separated text, so a TAB inside a name would split it into two
        // names.
        if (name.find('\t') != std::string::npos) {
            throw ClientError("A modification name cannot hold a TAB character.");
        }
        // For {"Acetyl", "Ac"} the joined text is "Acetyl\tAc".
        joined += (joined.empty() ? "" : "\t") + name;
    }
    const char* finding = nullptr;
    CheckCoreResult(slots_->dupcheck_modification_names(
        text_argument(id, "id"), text_argument(joined, "names"),
        text_argument(gpmaw_name, "GPMAW name"), widened(residue_code), widened(terminal_endpoint),
        &finding));
    return copy_to_nul(finding);
}

std::string CoreLibrary::CoreDupcheckUniprotTerminalName(const UniprotTerminalNameRows& name) {
    LoadCoreLibrary();
    // Refused before any argument is checked or passed.
    if (slots_->dupcheck_uniprot_terminal_name2 == nullptr) {
        // Storing a name unchecked could make UniProt texts mean another modification.
        throw ClientError("Checking UniProt terminal names requires Vantrel Desktop 2.4 or later.");
    }
    const char* finding = nullptr;
    CheckCoreResult(slots_->dupcheck_uniprot_terminal_name2(
        text_argument(name.id, "id"), text_argument(name.name, "name"),
        text_argument(name.terminal_mod_id, "terminal modification id"),
        text_argument(name.residue_code, "residue code"),
        text_argument(name.residue_mod_id, "residue modification id"),
        text_argument(name.residue_transform, "residue transform"), &finding));
    return copy_to_nul(finding);
}

void CoreLibrary::CoreBeginImport(const std::string& sd_file, const std::string& alt_names_file,
                                  const std::string& uniprot_terminal_names_file) {
    LoadCoreLibrary();
    // Each empty file name is passed as null, telling the library there is no such file in the
    // set.
    CheckCoreResult(slots_->begin_import(
        file_argument(sd_file, "SD file name"),
        file_argument(alt_names_file, "alternative-names file name"),
        file_argument(uniprot_terminal_names_file, "UniProt-terminal-names file name")));
}

std::string CoreLibrary::CoreImportRecord(bool& more, char& data_type, char& action) {
    LoadCoreLibrary();
    // more's incoming value is passed in as a byte and read back after the call; data_type and
    // action are handed over by address, so the export writes them directly.
    unsigned char more_flag = more ? 1 : 0;
    const char* message = nullptr;
    CheckCoreResult(slots_->import_record(&more_flag, &data_type, &action, &message));
    more = more_flag != 0;
    return copy_to_nul(message);
}

void CoreLibrary::CoreEndImport(bool accept) {
    LoadCoreLibrary();
    CheckCoreResult(slots_->end_import(accept ? 1 : 0));
}

void CoreLibrary::CoreExportDatabaseToFile(const std::string& database_file,
                                           const std::string& sd_file,
                                           const std::string& alt_names_file,
                                           const std::string& uniprot_terminal_names_file,
                                           bool use_filter, const std::string& id_list) {
    LoadCoreLibrary();
    // The database file is always checked and passed, even when empty, unlike the three optional
    // files.
    const char* database = text_argument(database_file, "database file name");
    const char* sd = file_argument(sd_file, "SD file name");
    const char* alt_names = file_argument(alt_names_file, "alternative-names file name");
    const char* terminal_names =
        file_argument(uniprot_terminal_names_file, "UniProt-terminal-names file name");
    // The newer export carries the filter and id list; id_list is checked only on this path.
    if (slots_->export_database_to_file2 != nullptr) {
        CheckCoreResult(slots_->export_database_to_file2(database, sd, alt_names, terminal_names,
                                                         use_filter ? 1 : 0,
                                                         text_argument(id_list, "id list")));
    } else if (use_filter) {
        // A library without the newer export cannot filter, so a filter request is refused rather
        // than exporting every record.
        throw ClientError("Using an export filter requires Vantrel Desktop 2.3 or later.");
    } else {
        CheckCoreResult(slots_->export_database_to_file(database, sd, alt_names, terminal_names));
    }
}

void CoreLibrary::CoreSqlPrepareStatement(int handle, const std::string& sql) {
    LoadCoreLibrary();
    CheckCoreResult(slots_->sql_prepare_statement(handle, text_argument(sql, "SQL text")));
}

void CoreLibrary::CoreSqlBindString(int handle, unsigned index, const std::string& text,
                                    bool null_if_empty) {
    LoadCoreLibrary();
    // An empty text binds a null pointer only when null_if_empty is set; otherwise it binds an
    // empty string.
    const char* value = text.empty() && null_if_empty ? nullptr : text_argument(text, "value");
    CheckCoreResult(slots_->sql_bindstring(handle, index, value));
}

void CoreLibrary::CoreSqlBindDouble(int handle, unsigned index, double value) {
    LoadCoreLibrary();
    CheckCoreResult(slots_->sql_binddouble(handle, index, value));
}

void CoreLibrary::CoreSqlExecDml(int handle) {
    LoadCoreLibrary();
    CheckCoreResult(slots_->sql_exec_dml(handle));
}

void CoreLibrary::CoreSqlExecSelect(int handle) {
    LoadCoreLibrary();
    CheckCoreResult(slots_->sql_exec_select(handle));
}

bool CoreLibrary::CoreSqlNextRecord(int handle) {
    LoadCoreLibrary();
    unsigned char has_row = 0;
    // The export reports a row by writing a byte; any non-zero value means a row is current.
    CheckCoreResult(slots_->sql_nextrecord(handle, &has_row));
    return has_row != 0;
}

std::string CoreLibrary::CoreSqlGetString(int handle, unsigned column) {
    LoadCoreLibrary();
    const char* text = nullptr;
    int length = 0;
    CheckCoreResult(slots_->sql_getstring(handle, column, &text, &length));
    return copy_counted(text, length);
}

double CoreLibrary::CoreSqlGetDouble(int handle, unsigned column) {
    LoadCoreLibrary();
    double value = 0;
    CheckCoreResult(slots_->sql_getdouble(handle, column, &value));
    return value;
}

void CoreLibrary::CoreSqlCloseSelect(int handle) {
    LoadCoreLibrary();
    CheckCoreResult(slots_->sql_close_select(handle));
}

CoreLibrary& core() {
    // Constructed on the first call and destroyed at exit, when its destructor closes the library.
    static CoreLibrary library;
    return library;
}

}  // namespace quorvane::client

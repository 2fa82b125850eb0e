// The modification data functions of the administration program.

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/api/export_boundary.h"
#include "core/api/library_state.h"
#include "core/api/modification_data.h"
#include "core/api/vantrel_desktop.h"
#include "core/database/modification_database.h"
#include "core/database/modification_loading.h"
#include "core/database/name_clashes.h"
#include "core/structure/modification_tools/modification_tools.h"

using namespace quorvane;

namespace {

// Shared body of both key duplicate checks: it checks every pointer, runs check_duplicate_keys,
// and hands back the two matching names through the out-parameters. Each description given to
// required goes into the error message, so a null id fails the call with -1 and says which export
// and argument were at fault.
int dupcheck(const char* name, const char* id, const char* structure_key,
             const char* dform_structure_key, const char* unique_extra_key, int endpoint,
             const char** matching_name, const char** dform_matching_name) {
    return run_export([&](LibraryState& state) {
        required(id, "record id", name);
        required(structure_key, "structure key", name);
        required(dform_structure_key, "D-form structure key", name);
        required(unique_extra_key, "unique extra key", name);
        required(matching_name, "place for the matching name", name);
        required(dform_matching_name, "place for the D-form matching name", name);
        // The endpoint arrives as an int and is narrowed to char without checking its value here,
        // so any rule on its range is left to check_duplicate_keys.
        const DuplicateKeyMatch match = check_duplicate_keys(
            id, structure_key, dform_structure_key, unique_extra_key, static_cast<char>(endpoint));
        // Both names are kept in the library state rather than in locals, so the returned C
        // strings can still be read after the lambda ends. The next export that assigns the same
        // field replaces them.
        state.aux_result1 = match.matching_name;
        state.aux_result2 = match.d_form_matching_name;
        *matching_name = state.aux_result1.c_str();
        *dform_matching_name = state.aux_result2.c_str();
    });
}

// The residue code and transform count only `with_residue`.
int dupcheck_uniprot_terminal_name(const char* export_name, const char* id, const char* name,
                                   const char* terminal_mod_id, const char* residue_code,
                                   const char* residue_mod_id, const char* residue_transform,
                                   bool with_residue, const char** finding) {
    // Every pointer is required even when with_residue is false, so the variant without residue
    // arguments passes empty strings, never null, for the residue code and transform.
    return run_export([&](LibraryState& state) {
        required(id, "record id", export_name);
        required(name, "name", export_name);
        required(terminal_mod_id, "terminal modification id", export_name);
        required(residue_code, "residue code", export_name);
        required(residue_mod_id, "residue modification id", export_name);
        required(residue_transform, "residue transform", export_name);
        required(finding, "place for the finding", export_name);
        // The database is opened before the search because the clash is looked up among stored
        // names.
        open_modification_database(true);
        const std::optional<NameClash> clash =
            find_uniprot_terminal_name_clash({.id = id,
                                              .name = name,
                                              .terminal_mod_id = terminal_mod_id,
                                              .residue_mod_id = residue_mod_id,
                                              .residue_code = residue_code,
                                              .residue_transform = residue_transform,
                                              .with_residue = with_residue});
        // When there is no clash the finding is empty, which callers read as the name being free;
        // a clash becomes its message text.
        state.aux_result1 = clash ? name_clash_message(*clash) : std::string();
        *finding = state.aux_result1.c_str();
    });
}

}  // namespace

// Rewrites a structure according to an operation and parameter and hands the text back with its
// length. The text lives in aux_result1, so a later export that assigns that field replaces it.
int VntlDsk_transform_modification_structure(const char* structure, const char* parameter,
                                             const char* operation, const char** result,
                                             int* length) {
    return run_export([&](LibraryState& state) {
        const char* const name = "VntlDsk_transform_modification_structure";
        required(structure, "structure", name);
        required(parameter, "parameter", name);
        required(operation, "operation", name);
        required(result, "place for the result", name);
        required(length, "place for the result length", name);
        state.aux_result1 = transform_modification_molfile(structure, parameter, operation);
        give_text(state.aux_result1, result, length);
    });
}

// Runs check_modification_data on the data for a kind and a site and returns two pairs of number
// and text. The site is narrowed from int to char.
int VntlDsk_check_modification_data(const char* data, const char* kind, int site,
                                    double* first_number, const char** first_text,
                                    double* second_number, const char** second_text) {
    return run_export([&](LibraryState& state) {
        const char* const name = "VntlDsk_check_modification_data";
        required(data, "data", name);
        required(kind, "kind", name);
        required(first_number, "place for the first number", name);
        required(first_text, "place for the first text", name);
        required(second_number, "place for the second number", name);
        required(second_text, "place for the second text", name);
        // The texts are moved into the state fields before their pointers are taken, so the
        // pointers refer to storage that outlives the call rather than to check.
        ModificationCheck check = check_modification_data(data, kind, static_cast<char>(site));
        state.aux_result1 = std::move(check.first_text);
        state.aux_result2 = std::move(check.second_text);
        *first_number = check.first_number;
        *second_number = check.second_number;
        *first_text = state.aux_result1.c_str();
        *second_text = state.aux_result2.c_str();
    });
}

// Passes the one structure key as both the structure key and the D-form structure key, for callers
// that have no separate D-form key.
int VntlDsk_dupcheck_modification_keys(const char* id, const char* structure_key,
                                       const char* unique_extra_key, int endpoint,
                                       const char** matching_name,
                                       const char** dform_matching_name) {
    return dupcheck("VntlDsk_dupcheck_modification_keys", id, structure_key, structure_key,
                    unique_extra_key, endpoint, matching_name, dform_matching_name);
}

// Runs the same check with a D-form structure key of its own.
int VntlDsk_dupcheck_modification_keys2(const char* id, const char* structure_key,
                                        const char* dform_structure_key,
                                        const char* unique_extra_key, int endpoint,
                                        const char** matching_name,
                                        const char** dform_matching_name) {
    return dupcheck("VntlDsk_dupcheck_modification_keys2", id, structure_key, dform_structure_key,
                    unique_extra_key, endpoint, matching_name, dform_matching_name);
}

// Checks the names a record would store against the enabled modifications in the namespace set by
// residue code and endpoint, and returns the message of a clash or an empty finding. A record's
// own name is not reported against itself when its id is given.
int VntlDsk_dupcheck_modification_names(const char* id, const char* names, const char* gpmaw_name,
                                        int residue_code, int endpoint, const char** finding) {
    return run_export([&](LibraryState& state) {
        const char* const name = "VntlDsk_dupcheck_modification_names";
        required(id, "record id", name);
        required(names, "names", name);
        required(gpmaw_name, "GPMAW name", name);
        required(finding, "place for the finding", name);
        // Only the endpoint is checked here, before the database is opened: 'X' fails the call
        // with this runtime_error and -1. The residue code is passed on unchecked.
        if (endpoint != ' ' && endpoint != 'N' && endpoint != 'C') {
            throw std::runtime_error("Invalid terminal endpoint - expected ' ', 'N', or 'C'.");
        }
        open_modification_database(true);
        ModificationNames checked;
        checked.id = id;
        checked.residue_code = static_cast<char>(residue_code);
        checked.terminal_endpoint = static_cast<char>(endpoint);
        const std::string_view all = names;
        // Splits on TAB and keeps empty pieces: "Foo\t\tBar" gives "Foo", "" and "Bar", an empty
        // string gives one empty name, and a trailing TAB gives a trailing empty one. The `<=`
        // lets through the piece after the last TAB, or the whole text when there is no TAB.
        for (std::size_t start = 0; start <= all.size();) {
            // find returns npos when no TAB follows; clamping it to size makes the last piece run
            // to the end and sets start past size, which ends the loop.
            const std::size_t tab = std::min(all.find('\t', start), all.size());
            // Every piece gets the primary role, including the second and later ones.
            checked.names.push_back(
                {std::string(all.substr(start, tab - start)), NameRole::kPrimary});
            start = tab + 1;
        }
        checked.gpmaw_name = gpmaw_name;
        // Stored alternative names and UniProt terminal names join the search, so a new name is
        // checked against those as well as against primary names.
        checked.with_stored_alternative_names = true;
        checked.with_stored_uniprot_terminal_names = true;
        const std::optional<NameClash> clash = find_name_clash(checked);
        state.aux_result1 = clash ? name_clash_message(*clash) : std::string();
        *finding = state.aux_result1.c_str();
    });
}

// Passes empty strings for the residue code and transform with with_residue false, so the helper's
// null checks pass and only the residue modification id goes with the name.
int VntlDsk_dupcheck_uniprot_terminal_name(const char* id, const char* name,
                                           const char* terminal_mod_id, const char* residue_mod_id,
                                           const char** finding) {
    return dupcheck_uniprot_terminal_name("VntlDsk_dupcheck_uniprot_terminal_name", id, name,
                                          terminal_mod_id, "", residue_mod_id, "", false, finding);
}

// Passes every residue argument and sets with_residue, so the residue code and transform take part
// in the check.
int VntlDsk_dupcheck_uniprot_terminal_name2(const char* id, const char* name,
                                            const char* terminal_mod_id, const char* residue_code,
                                            const char* residue_mod_id,
                                            const char* residue_transform, const char** finding) {
    return dupcheck_uniprot_terminal_name("VntlDsk_dupcheck_uniprot_terminal_name2", id, name,
                                          terminal_mod_id, residue_code, residue_mod_id,
                                          residue_transform, true, finding);
}

// Converts a molfile to a modification using a residue molfile and an atom map. Unlike the
// transform export, it returns only the pointer, without a length.
int VntlDsk_internal_convert_to_modification(const char* molfile, const char* residue_molfile,
                                             const char* atom_map, const char** result) {
    return run_export([&](LibraryState& state) {
        const char* const name = "VntlDsk_$internal$_convert_to_modification";
        required(molfile, "molfile", name);
        required(residue_molfile, "residue molfile", name);
        required(atom_map, "atom map", name);
        required(result, "place for the result", name);
        state.aux_result1 = convert_to_modification(molfile, residue_molfile, atom_map);
        *result = state.aux_result1.c_str();
    });
}

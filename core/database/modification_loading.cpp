#include "core/database/modification_loading.h"

#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "core/base/text_utils.h"
#include "core/database/errors.h"
#include "core/database/modification_database.h"
#include "core/database/name_clashes.h"
#include "core/database/sqlite3x.h"
#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/errors.h"
#include "core/molecule/inchi/inchi.h"
#include "core/molecule/mdl/mdl_reader.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/inline/inline_modifications.h"
#include "core/protein/registry/modification_translator.h"
#include "core/protein/residues/residue_definitions.h"
#include "core/protein/residues/residue_key_map.h"
#include "core/protein/residues/residue_table.h"
#include "core/structure/modification_tools/modification_tools.h"

namespace quorvane {
namespace {

using sqlite3x::SqlCommand;
using sqlite3x::SqlReader;

const char* const kSelectMods = "select * from mods_v; ";
const char* const kSelectKeymap = "select * from keymap_v; ";
const char* const kSelectAltNames = "select * from altnames_v; ";
const char* const kSelectUniTerms = "select * from uniterms_v; ";

const char* const kIdsOfNames =
    "insert into temp_ids select id_ref from idx$upper_names where upper_name in (select * "
    "from temp_names); ";
// A UniProt terminal name may combine its terminal modification with a residue modification,
// which must be registered before the name can be: load it with the terminal modification.
const char* const kIdsOfComplexResidueMods =
    "insert into temp_ids select residue_mod_id from uniprot_terminal_names  where "
    "terminal_mod_id in (select id from temp_ids)    and residue_mod_id <> ''    and "
    "is_enabled = 'Y'; ";

const char* const kKnownNames =
    "select upper(namespace) || upper_name from idx$upper_names  where upper(namespace) || "
    "upper_name in (select * from temp_names)    and namespace in (' ', 'n', 'c')    and "
    "origin <> 'U'; ";

// The modification the database stands behind for a key (?1) at an endpoint (?2), in the
// columns of keymap_v.
const char* const kChosenModification =
    "select primary_name, structure, residue_code, terminal_endpoint, uniprot_name, "
    "       uniprot_name_dform, gpmaw_name, structure_key, structure_key_dform, id "
    "  from modifications "
    " where id <> '' and is_enabled = 'Y' "
    "   and ((structure_key = ?1 and terminal_endpoint = ?2) "
    "        or (?2 = ' ' and terminal_endpoint = ' ' and structure_key_dform = ?1)) "
    " order by coalesce(structure_key = ?1, 0) desc, "
    "          coalesce(structure_key_unique_extra, '') in ('-', '') desc, "
    "          id "
    " limit 1; ";

const char* const kDuplicateKeys =
    "select coalesce((select primary_name from modifications "
    "                  where id <> ?1 and structure_key = ?2 "
    "                    and structure_key_unique_extra = ?3 and terminal_endpoint = ?4), '') "
    "         as matching_name, "
    "       coalesce((select primary_name from modifications "
    "                  where id <> ?5 and structure_key <> ?6 and structure_key_dform = ?7 "
    "                    and structure_key_unique_extra = ?8 and terminal_endpoint = ?9), '') "
    "         as d_form_matching_name; ";

sqlite3x::SqlConnection& connection() {
    return modification_database().connection;
}

void fill_name_table(const std::vector<std::string>& names) {
    execute_sql("delete from temp_names; ");
    SqlCommand insert(connection(), "insert into temp_names values (upper(?)); ");
    for (const std::string& name : names) {
        insert.bind_text(1, name);
        insert.execute();
    }
}

// A stored structure that no longer reads (its attachment-point lines, say, stored before the
// reader refused them) is named with its record and how to mend it; the reader's message keeps
// only the line, the stream being the record's column.
[[noreturn]] void refuse_unreadable_structure(const std::string& name, const std::string& residue,
                                              const std::string& endpoint,
                                              const MdlReaderError& error) {
    static const std::string kStream = "Reading from 'std::istream', ";
    std::string reason = error.what();
    if (reason.starts_with(kStream)) {
        reason.erase(0, kStream.size());
    }
    const std::string kind =
        endpoint == " "
            ? "residue modification '" + name + "' (residue " + residue + ")"
            : (endpoint == "N" ? "N" : "C") + std::string("-terminal modification '") + name + "'";
    throw ModificationDataError("The " + kind +
                                " is stored with a structure that cannot be read: " + reason +
                                " To mend the record, edit it in the administration program and "
                                "load or paste its structure anew, or untick \"Enabled\" to leave "
                                "it unused.");
}

// Registers one row of mods_v or keymap_v (or a select of the same columns): primary name,
// molfile, residue code, terminal endpoint, UniProt name, UniProt D-form name, GPMAW name,
// structure key, D-form structure key, row id.
void register_checked_row(const SqlReader& row) {
    ModificationTranslator& registry = default_translator();
    const std::string primary_name = row.get_text(0);
    const std::string residue_code = row.get_text(2);
    const std::string endpoint = row.get_text(3);
    const std::string gpmaw_name = row.get_text(6);
    if (primary_name.empty()) {
        throw ModificationDataError("Modification name cannot be blank.");
    }
    if (residue_code.size() != 1) {
        throw ModificationDataError("Modification residue code must be one character.");
    }
    if (endpoint.size() != 1) {
        throw ModificationDataError("Modification terminal endpoint must be one character.");
    }
    std::istringstream molfile(row.get_text(1));
    if (endpoint[0] != ' ') {
        const int terminal = terminal_symbol2index(endpoint[0]);
        try {
            registry.register_terminal_modification_molfile(primary_name, terminal, molfile,
                                                            row.get_text(7));
        } catch (const MdlReaderError& error) {
            refuse_unreadable_structure(primary_name, residue_code, endpoint, error);
        }
        if (!gpmaw_name.empty()) {
            registry.register_gpmaw_terminal_name(gpmaw_name, primary_name, terminal);
        }
    } else {
        try {
            registry.register_modification_molfile(primary_name, row.get_text(4), row.get_text(5),
                                                   residue_code[0], molfile, row.get_text(7),
                                                   row.get_text(8));
        } catch (const MdlReaderError& error) {
            refuse_unreadable_structure(primary_name, residue_code, endpoint, error);
        }
        if (!gpmaw_name.empty()) {
            registry.register_gpmaw_name(gpmaw_name, primary_name);
        }
    }
}

// A modification that shares a name with another enabled one is refused: registered, the name
// would lead to whichever came last.
void register_modification_row(const SqlReader& row) {
    check_stored_names(row.get_text(9));
    register_checked_row(row);
}

void load_modifications(const char* select_text) {
    SqlCommand select(connection(), select_text);
    for (SqlReader row = select.open_reader(); row.read();) {
        register_modification_row(row);
    }
}

void check_key_pairs(const char* operation, const std::vector<std::string>& terminal_endpoints,
                     const std::vector<std::string>& structure_keys) {
    if (terminal_endpoints.size() != structure_keys.size()) {
        throw std::runtime_error(std::string("Internal bug: ") + operation + " was given " +
                                 to_string(terminal_endpoints.size()) + " endpoints for " +
                                 to_string(structure_keys.size()) + " keys.");
    }
}

// Whether the default registry holds a modification of this primary name (exactly) at the
// endpoint's terminal, or among the residue modifications.
bool registered_by_name(const std::string& name, const std::string& endpoint) {
    const ModificationTranslator& registry = default_translator();
    if (endpoint == " ") {
        const ResidueModificationPtr found = registry.try_name2modification(name);
        return found && found->name == name;
    }
    const TerminalModificationPtr found =
        registry.try_name2terminal_modification(name, terminal_symbol2index(endpoint.at(0)));
    return found && found->name == name;
}

// Rows of altnames_v: alternative name, primary name, terminal endpoint, transform.
void load_alt_names() {
    ModificationTranslator& registry = default_translator();
    SqlCommand select(connection(), kSelectAltNames);
    for (SqlReader row = select.open_reader(); row.read();) {
        const std::string alt_name = row.get_text(0);
        const std::string primary_name = row.get_text(1);
        const std::string endpoint = row.get_text(2);
        const std::string transform = row.get_text(3);
        if (alt_name.empty()) {
            throw ModificationDataError("Alternative name cannot be blank.");
        }
        if (primary_name.empty()) {
            throw ModificationDataError("Modification name cannot be blank.");
        }
        if (endpoint.size() != 1) {
            throw ModificationDataError("Terminal endpoint must be one character.");
        }
        if (transform.size() > 1) {
            throw ModificationDataError("Transform value must be one character or blank/NULL.");
        }
        if (endpoint[0] == ' ') {
            registry.register_alt_name(
                alt_name, primary_name,
                transform.empty() ? ModificationTranslator::kNoTransform : transform[0]);
        } else {
            // A terminal has no D form: its transform means nothing.
            registry.register_alt_terminal_name(alt_name, primary_name,
                                                terminal_symbol2index(endpoint[0]));
        }
    }
}

// Rows of uniterms_v: name, terminal modification name, terminal endpoint, residue code,
// residue modification name, residue transform, row id. A name that another enabled record
// shares is not registered: it would lead to whichever came last. Only UniProt texts read
// these names, so the text that asked for it (`requested`, upper case) fails, naming both,
// each time it asks; a text that came for the modifications alone is not held up by it.
void load_uniprot_terminal_names(const std::set<std::string>& requested) {
    ModificationTranslator& registry = default_translator();
    SqlCommand select(connection(), kSelectUniTerms);
    for (SqlReader row = select.open_reader(); row.read();) {
        const std::string name = row.get_text(0);
        const std::string terminal_mod_name = row.get_text(1);
        const std::string endpoint = row.get_text(2);
        const std::string residue_code = row.get_text(3);
        const std::string residue_mod_name = row.get_text(4);
        const std::string transform = row.get_text(5);
        if (name.empty()) {
            throw ModificationDataError("Uniprot terminal name cannot be blank.");
        }
        if (endpoint.size() != 1) {
            throw ModificationDataError("Uniprot terminal endpoint must be exactly one character.");
        }
        if (terminal_mod_name.empty()) {
            throw ModificationDataError("Uniprot terminal mod. name cannot be blank.");
        }
        if (residue_code.size() > 1) {
            throw ModificationDataError(
                "Uniprot residue code must be exactly one character or blank/NULL.");
        }
        if (transform.size() > 1) {
            throw ModificationDataError(
                "Uniprot residue transform must be exactly one character or blank/NULL.");
        }
        const int residue_number =
            residue_code.empty() ? 0 : letter2residue_number(residue_code[0]);
        if (!transform.empty() && transform != "d") {
            throw ModificationDataError("Unsupported residue transform '" + transform + "'.");
        }
        try {
            check_stored_uniprot_terminal_name(row.get_text(6));
        } catch (const ModificationDataError&) {
            if (requested.contains(to_upper(name))) {
                throw;
            }
            continue;
        }
        registry.register_terminal_mod_complex(name, terminal_mod_name,
                                               terminal_symbol2index(endpoint[0]), residue_number,
                                               residue_mod_name, !transform.empty());
    }
}

// The structure key of a built-in molfile, computed on first use; a failed computation is
// tried again at the next call.
const std::string& cached_key(std::optional<std::string>& cache, const std::string& molfile) {
    if (!cache) {
        cache = molfile_structure_key(molfile);
    }
    return *cache;
}

const std::string& standard_n_terminal_key() {
    static std::optional<std::string> key;
    return cached_key(key, kNTerminalTemplate);
}

const std::string& standard_c_terminal_key() {
    static std::optional<std::string> key;
    return cached_key(key, kCTerminalTemplate);
}

// The standard residue or chain end the key stands for; nothing when there is none.
std::optional<DuplicateKeyMatch> built_in_match(const std::string& key,
                                                const std::string& dform_key, char endpoint) {
    if (endpoint == ' ') {
        // A structure drawn without stereo has equal keys: its skeleton is enough.
        const ResidueKeyMatch match = key2residue(key, key == dform_key);
        if (match.residue_number == 0) {
            return std::nullopt;
        }
        const std::string code(residue_definition(match.residue_number).three_letter_code);
        return match.d_form ? DuplicateKeyMatch{"", code} : DuplicateKeyMatch{code, ""};
    }
    if (endpoint == 'N' && key == standard_n_terminal_key()) {
        return DuplicateKeyMatch{"H", ""};
    }
    if (endpoint == 'C' && key == standard_c_terminal_key()) {
        return DuplicateKeyMatch{"OH", ""};
    }
    return std::nullopt;
}

}  // namespace

void load_modifications_by_names(const std::vector<std::string>& names) {
    open_modification_database(true);
    fill_name_table(names);
    execute_sql("delete from temp_ids;");
    execute_sql(kIdsOfNames);
    execute_sql(kIdsOfComplexResidueMods);
    // Modifications first: the names that follow refer to them by primary name.
    load_modifications(kSelectMods);
    load_alt_names();
    std::set<std::string> requested;
    for (const std::string& name : names) {
        requested.insert(to_upper(name));
    }
    load_uniprot_terminal_names(requested);
}

void load_modifications_by_keys(const std::vector<std::string>& terminal_endpoints,
                                const std::vector<std::string>& structure_keys) {
    check_key_pairs("load_modifications_by_keys", terminal_endpoints, structure_keys);
    open_modification_database(true);
    execute_sql("delete from temp_keys;");
    SqlCommand insert(connection(), "insert into temp_keys values (?, ?);");
    for (std::size_t i = 0; i < structure_keys.size(); ++i) {
        insert.bind_text(1, terminal_endpoints[i]);
        insert.bind_text(2, structure_keys[i]);
        insert.execute();
    }
    load_modifications(kSelectKeymap);
}

std::vector<std::string> choose_modifications_by_keys(
    const std::vector<std::string>& terminal_endpoints,
    const std::vector<std::string>& structure_keys) {
    check_key_pairs("choose_modifications_by_keys", terminal_endpoints, structure_keys);
    std::vector<std::string> names;
    names.reserve(structure_keys.size());
    if (structure_keys.empty()) {
        return names;
    }
    open_modification_database(true);
    SqlCommand select(connection(), kChosenModification);
    // A protein repeats its modifications: each pair is looked up once.
    std::map<std::pair<std::string, std::string>, std::string> answered;
    for (std::size_t i = 0; i < structure_keys.size(); ++i) {
        const auto pair = std::make_pair(terminal_endpoints[i], structure_keys[i]);
        if (const auto found = answered.find(pair); found != answered.end()) {
            names.push_back(found->second);
            continue;
        }
        select.bind_text(1, structure_keys[i]);
        select.bind_text(2, terminal_endpoints[i]);
        SqlReader row = select.open_reader();
        names.push_back(row.read() ? row.get_text(0) : "");
        if (!names.back().empty()) {
            // The name goes into the text written for the structure, which must read back as
            // this record and no other.
            check_stored_names(row.get_text(9));
            if (!registered_by_name(names.back(), terminal_endpoints[i])) {
                register_checked_row(row);
            }
        }
        answered.emplace(pair, names.back());
    }
    return names;
}

void find_known_modification_names(const std::vector<std::string>& names,
                                   std::set<std::string>& known_names) {
    known_names.clear();
    open_modification_database(true);
    fill_name_table(names);
    SqlCommand select(connection(), kKnownNames);
    for (SqlReader row = select.open_reader(); row.read();) {
        known_names.insert(to_upper(row.get_text(0)));
    }
}

DuplicateKeyMatch check_duplicate_keys(const std::string& id, const std::string& structure_key,
                                       const std::string& structure_key_dform,
                                       const std::string& unique_extra_key,
                                       char terminal_endpoint) {
    if (terminal_endpoint != ' ' && terminal_endpoint != 'N' && terminal_endpoint != 'C') {
        throw std::runtime_error("Invalid terminal endpoint - expected ' ', 'N', or 'C'.");
    }
    const bool no_extra_key = unique_extra_key.empty() || unique_extra_key == "-";
    if (no_extra_key) {
        if (auto match = built_in_match(structure_key, structure_key_dform, terminal_endpoint)) {
            return *match;
        }
    }
    open_modification_database(true);
    const std::string other_than = id.empty() ? " " : id;
    const std::string extra_key = unique_extra_key.empty() ? "-" : unique_extra_key;
    const std::string endpoint(1, terminal_endpoint);
    SqlCommand& select = kept_statement(kDuplicateKeys);
    select.bind_text(1, other_than);
    select.bind_text(2, structure_key);
    select.bind_text(3, extra_key);
    select.bind_text(4, endpoint);
    select.bind_text(5, other_than);
    select.bind_text(6, structure_key);
    select.bind_text(7, structure_key);
    select.bind_text(8, extra_key);
    // Terminal modifications have no D form: "X" is no endpoint, so nothing matches.
    select.bind_text(9, terminal_endpoint == ' ' ? endpoint : std::string("X"));
    SqlReader row = select.open_reader();
    row.read();
    return DuplicateKeyMatch{row.get_text(0), row.get_text(1)};
}

std::string molfile_structure_key(const std::string& molfile) {
    std::istringstream in(molfile);
    Molecule molecule("", default_periodic_table());
    MdlReader::instance().read(in, molecule);
    return inchi_key(molecule);
}

void molfile_structure_keys(const std::string& molfile, std::string& key,
                            std::string& mirrored_key) {
    std::istringstream in(molfile);
    Molecule molecule("", default_periodic_table());
    MdlReader::instance().read(in, molecule);
    key = inchi_key(molecule);
    if (molecule.bonds.empty()) {
        mirrored_key = key;
        return;
    }
    molecule.flip_bonds(0, -1);
    mirrored_key = inchi_key(molecule);
}

}  // namespace quorvane

#include "core/database/name_clashes.h"

#include <string>

#include "core/base/text_utils.h"
#include "core/database/errors.h"
#include "core/database/modification_database.h"
#include "core/database/sqlite3x.h"
#include "core/protein/errors.h"
#include "core/protein/residues/residue_definitions.h"
#include "core/protein/residues/residue_table.h"

namespace quorvane {
namespace {

using sqlite3x::SqlCommand;
using sqlite3x::SqlReader;

// The enabled modifications besides ?1 that the name ?3 leads to at the endpoint ?2: by
// primary name, by UniProt name (residue modifications only, as the registry files them), by
// enabled alternative name, by GPMAW name, and by UniProt terminal name in use besides the row
// ?7. A GPMAW text tries a name as any of the others before it tries it as a GPMAW name of its
// residue, so a name (?5 = 'N') meets the GPMAW names of every residue, and a GPMAW name
// (?5 = 'G') those of its own residue ?4 only. A UniProt text tries a name as a residue
// modification's name before it tries it as a UniProt terminal name, so the residue namespace
// meets the UniProt terminal names, GPMAW names (which UniProt texts never read) aside; a
// UniProt terminal name (?5 = 'U') meets no GPMAW name. The modification ?1 counts as enabled
// for the UniProt terminal names that use it: they come into use with it. Each arm compares
// upper(...) so that SQLite searches the schema's indexes on those expressions. Columns: id,
// primary name, formula, residue code, terminal endpoint, role code, and for a UniProt terminal
// name its residue (code or residue modification) and residue transform.
const char* const kOtherOwners =
    "select id, primary_name, coalesce(fmla, ''), residue_code, terminal_endpoint, 'P', '', '' \n"
    "  from modifications \n"
    " where upper(primary_name) = upper(?3) and terminal_endpoint = ?2 \n"
    "   and is_enabled = 'Y' and id <> '' and id <> ?1 \n"
    "union all \n"
    "select id, primary_name, coalesce(fmla, ''), residue_code, terminal_endpoint, 'L', '', '' \n"
    "  from modifications \n"
    " where upper(uniprot_name) = upper(?3) and terminal_endpoint = ?2 and ?2 = ' ' \n"
    "   and is_enabled = 'Y' and id <> '' and id <> ?1 \n"
    "union all \n"
    "select id, primary_name, coalesce(fmla, ''), residue_code, terminal_endpoint, 'D', '', '' \n"
    "  from modifications \n"
    " where upper(uniprot_name_dform) = upper(?3) and terminal_endpoint = ?2 and ?2 = ' ' \n"
    "   and is_enabled = 'Y' and id <> '' and id <> ?1 \n"
    "union all \n"
    "select md.id, md.primary_name, coalesce(md.fmla, ''), md.residue_code, "
    "md.terminal_endpoint, 'A', '', '' \n"
    "  from alt_mod_names amn \n"
    "       inner join modifications md on md.id = amn.modification_id \n"
    " where upper(amn.alternative_name) = upper(?3) and amn.is_enabled = 'Y' \n"
    "   and amn.id <> ?6 \n"
    "   and md.terminal_endpoint = ?2 and md.is_enabled = 'Y' \n"
    "   and md.id <> '' and md.id <> ?1 \n"
    "union all \n"
    "select id, primary_name, coalesce(fmla, ''), residue_code, terminal_endpoint, 'G', '', '' \n"
    "  from modifications \n"
    " where upper(gpmaw_name) = upper(?3) and terminal_endpoint = ?2 and ?5 <> 'U' \n"
    "   and (?5 = 'N' or upper(residue_code) = upper(?4)) \n"
    "   and is_enabled = 'Y' and id <> '' and id <> ?1 \n"
    "union all \n"
    "select md_t.id, md_t.primary_name, coalesce(md_t.fmla, ''), md_t.residue_code, \n"
    "       md_t.terminal_endpoint, 'U', coalesce(md_r.primary_name, utn.residue_code, ''), \n"
    "       coalesce(utn.residue_transform, '') \n"
    "  from uniprot_terminal_names utn \n"
    "       inner join modifications md_t on md_t.id = utn.terminal_mod_id \n"
    "       left outer join modifications md_r \n"
    "         on md_r.id = utn.residue_mod_id and utn.residue_mod_id <> '' \n"
    " where upper(utn.name) = upper(?3) and ?2 = ' ' and ?5 <> 'G' \n"
    "   and utn.is_enabled = 'Y' and utn.id <> ?7 and md_t.id <> '' \n"
    "   and (md_t.is_enabled = 'Y' or md_t.id = ?1) \n"
    "   and (md_r.id is null or md_r.is_enabled = 'Y' or md_r.id = ?1) \n"
    "limit 1; ";

const char* const kAlternativeNames =
    "select alternative_name from alt_mod_names \n"
    " where modification_id = ? and is_enabled = 'Y'; ";

// The enabled UniProt terminal names that come into use with the stored but disabled
// modification ?1: it is their terminal or residue modification, and the other one is enabled.
// (Those of an enabled modification are in use already, and were checked as they came.)
const char* const kUniprotTerminalNamesOf =
    "select utn.id, utn.name, utn.terminal_mod_id, coalesce(utn.residue_code, ''), \n"
    "       coalesce(utn.residue_mod_id, ''), coalesce(utn.residue_transform, '') \n"
    "  from uniprot_terminal_names utn \n"
    "       inner join modifications md_t on md_t.id = utn.terminal_mod_id \n"
    "       left outer join modifications md_r \n"
    "         on md_r.id = utn.residue_mod_id and utn.residue_mod_id <> '' \n"
    " where (utn.terminal_mod_id = ?1 or utn.residue_mod_id = ?1) and utn.is_enabled = 'Y' \n"
    "   and (md_t.is_enabled = 'Y' or md_t.id = ?1) \n"
    "   and (md_r.id is null or md_r.is_enabled = 'Y' or md_r.id = ?1); ";

// UniProt terminal names with what they name, in the columns of kOtherOwners, then the name.
const std::string kUniprotTerminalNameRows =
    "select md_t.id, md_t.primary_name, coalesce(md_t.fmla, ''), md_t.residue_code, \n"
    "       md_t.terminal_endpoint, 'U', coalesce(md_r.primary_name, utn.residue_code, ''), \n"
    "       coalesce(utn.residue_transform, ''), utn.name \n"
    "  from uniprot_terminal_names utn \n"
    "       inner join modifications md_t on md_t.id = utn.terminal_mod_id \n"
    "       left outer join modifications md_r \n"
    "         on md_r.id = utn.residue_mod_id and utn.residue_mod_id <> '' \n";

// The first enabled UniProt terminal name in use besides the row ?6 that names the terminal
// modification ?2 with the residue code ?3 (upper case) or the residue modification ?4, in the
// D form when ?5 is not empty; searched through the index uniprot_terminal_names_meaning. The
// registry files such names by what they name and keeps the first, so UniProt texts would read and
// write only that one. The modification ?1 counts as enabled, as in kOtherOwners.
const std::string kSameMeaning =
    kUniprotTerminalNameRows +
    " where utn.terminal_mod_id = ?2 \n"
    "   and ifnull(utn.residue_code, '') = ?3 \n"
    "   and ifnull(utn.residue_mod_id, '') = ?4 \n"
    "   and (coalesce(utn.residue_transform, '') <> '') = (?5 <> '') \n"
    "   and utn.is_enabled = 'Y' and utn.id <> ?6 and md_t.id <> '' \n"
    "   and (md_t.is_enabled = 'Y' or md_t.id = ?1) \n"
    "   and (md_r.id is null or md_r.is_enabled = 'Y' or md_r.id = ?1) \n"
    "limit 1; ";

const char* const kStoredDisabled =
    "select 1 from modifications where id = ? and id <> '' and is_enabled = 'N'; ";

// Whether the terminal modification ?1 and the residue modification ?2 (none when empty) are
// enabled.
const char* const kUniprotTerminalNameInUse =
    "select exists (select 1 from modifications where id = ?1 and id <> '' \n"
    "                  and is_enabled = 'Y') \n"
    "   and (?2 = '' or exists (select 1 from modifications where id = ?2 and id <> '' \n"
    "                             and is_enabled = 'Y')); ";

// A stored UniProt terminal name in use.
const std::string kStoredUniprotTerminalName =
    kUniprotTerminalNameRows +
    " where utn.id = ? and utn.is_enabled = 'Y' and md_t.id <> '' and md_t.is_enabled = 'Y' \n"
    "   and (md_r.id is null or md_r.is_enabled = 'Y'); ";

const char* const kStoredModification =
    "select id, primary_name, coalesce(fmla, ''), residue_code, terminal_endpoint, \n"
    "       coalesce(uniprot_name, ''), coalesce(uniprot_name_dform, ''), \n"
    "       coalesce(gpmaw_name, ''), is_enabled \n"
    "  from modifications \n"
    " where id = ? and id <> ''; ";

sqlite3x::SqlConnection& connection() {
    return modification_database().connection;
}

char first_char(const std::string& text) {
    return text.empty() ? ' ' : text.front();
}

NameRole role_of(const std::string& code) {
    switch (first_char(code)) {
        case 'A':
            return NameRole::kAlternative;
        case 'L':
            return NameRole::kUniprot;
        case 'D':
            return NameRole::kUniprotDForm;
        case 'G':
            return NameRole::kGpmaw;
        case 'U':
            return NameRole::kUniprotTerminal;
        default:
            return NameRole::kPrimary;
    }
}

const char* role_text(NameRole role) {
    switch (role) {
        case NameRole::kAlternative:
            return "alternative name";
        case NameRole::kUniprot:
            return "UniProt name";
        case NameRole::kUniprotDForm:
            return "UniProt D-form name";
        case NameRole::kGpmaw:
            return "GPMAW name";
        case NameRole::kUniprotTerminal:
            return "UniProt terminal name";
        case NameRole::kPrimary:
            break;
    }
    return "primary name";
}

// "Ser"; nothing for a code the residue table lacks.
std::optional<std::string> three_letter_code(char residue_code) {
    try {
        return std::string(
            residue_definition(letter2residue_number(residue_code)).three_letter_code);
    } catch (const ResidueTableError&) {
        return std::nullopt;
    }
}

// A UniProt terminal name's residue: "Val", "D-Val", "Lys(Me)".
std::string residue_text(const std::string& residue, const std::string& transform) {
    std::string text = transform == "d" ? "D-" : "";
    if (residue.size() == 1) {
        return text + three_letter_code(residue[0]).value_or(residue);
    }
    return text + residue;
}

// Columns as those of kOtherOwners.
NamedModification named_modification(const SqlReader& row) {
    NamedModification named;
    named.id = row.get_text(0);
    named.primary_name = row.get_text(1);
    named.formula = row.get_text(2);
    named.residue_code = first_char(row.get_text(3));
    named.terminal_endpoint = first_char(row.get_text(4));
    named.role = role_of(row.get_text(5));
    if (named.role == NameRole::kUniprotTerminal) {
        named.residue = residue_text(row.get_text(6), row.get_text(7));
    }
    return named;
}

// "Ser residue modification", "N-terminal modification".
std::string kind_text(char residue_code, char terminal_endpoint) {
    if (terminal_endpoint != ' ') {
        return std::string(1, terminal_endpoint) + "-terminal modification";
    }
    if (const auto code = three_letter_code(residue_code)) {
        return *code + " residue modification";
    }
    // A row with a code the residue table lacks still has to be named.
    return std::string("residue modification (residue code '") + residue_code + "')";
}

// "the Ser residue modification 'Ser(PO3H2)' (C3 H8 N O6 P; its primary name)"
std::string described(const NamedModification& modification) {
    std::string text = "the " +
                       kind_text(modification.residue_code, modification.terminal_endpoint) + " '" +
                       modification.primary_name + "' (";
    if (!modification.formula.empty()) {
        text += modification.formula + "; ";
    }
    text += std::string("its ") + role_text(modification.role);
    if (modification.role == NameRole::kUniprotTerminal) {
        text += " with " + modification.residue;
    }
    return text + ")";
}

// "the C-terminal modification 'NH2' (H2 N) with Phe"
std::string described_with_residue(const NamedModification& modification) {
    std::string text = "the " +
                       kind_text(modification.residue_code, modification.terminal_endpoint) + " '" +
                       modification.primary_name + "'";
    if (!modification.formula.empty()) {
        text += " (" + modification.formula + ")";
    }
    return text + " with " + modification.residue;
}

void add_stored_alternative_names(const std::string& id, std::vector<ModificationName>& names) {
    SqlCommand& select = kept_statement(kAlternativeNames);
    select.bind_text(1, id);
    for (SqlReader row = select.open_reader(); row.read();) {
        names.push_back({row.get_text(0), NameRole::kAlternative});
    }
}

// The enabled UniProt terminal names that come into use with the modification `id`.
std::vector<UniprotTerminalName> stored_uniprot_terminal_names(const std::string& id) {
    std::vector<UniprotTerminalName> names;
    {
        // Looked for only when they come into use: the search reads the whole table.
        SqlCommand& disabled = kept_statement(kStoredDisabled);
        disabled.bind_text(1, id);
        if (!disabled.open_reader().read()) {
            return names;
        }
    }
    SqlCommand& select = kept_statement(kUniprotTerminalNamesOf);
    select.bind_text(1, id);
    for (SqlReader row = select.open_reader(); row.read();) {
        names.push_back({.id = row.get_text(0),
                         .name = row.get_text(1),
                         .terminal_mod_id = row.get_text(2),
                         .residue_mod_id = row.get_text(4),
                         .residue_code = row.get_text(3),
                         .residue_transform = row.get_text(5)});
    }
    return names;
}

// A UniProt terminal name that UniProt texts would read as something else, or not read at
// all, though no other record has the name; the modification `coming_into_use` counts as
// enabled.
std::optional<NameClash> find_reading_clash(const UniprotTerminalName& name,
                                            const std::string& coming_into_use) {
    if (const int residue = dform_name2residue_number(name.name); residue > 0) {
        const ResidueDefinition& definition = residue_definition(residue);
        NameClash clash{name.name, NameRole::kUniprotTerminal, {}, ClashKind::kOtherReading, {},
                        {}};
        clash.reading = "the D form of " + std::string(definition.name) + " (" +
                        std::string(definition.three_letter_code) + ")";
        return clash;
    }
    if (!name.with_residue) {
        return std::nullopt;
    }
    SqlCommand& select = kept_statement(kSameMeaning.c_str());
    select.bind_text(1, coming_into_use);
    select.bind_text(2, name.terminal_mod_id);
    select.bind_text(3, to_upper(name.residue_code));
    select.bind_text(4, name.residue_mod_id);
    select.bind_text(5, name.residue_transform);
    select.bind_text(6, name.id);
    SqlReader row = select.open_reader();
    if (!row.read()) {
        return std::nullopt;
    }
    NameClash clash{
        name.name, NameRole::kUniprotTerminal, named_modification(row), ClashKind::kSameMeaning, {},
        {}};
    clash.other_name = row.get_text(8);
    return clash;
}

// The code of a name's role in kOtherOwners (?5).
const char* role_code(NameRole role) {
    switch (role) {
        case NameRole::kGpmaw:
            return "G";
        case NameRole::kUniprotTerminal:
            return "U";
        default:
            return "N";
    }
}

std::optional<NamedModification> first_owner(SqlCommand& select) {
    SqlReader row = select.open_reader();
    if (!row.read()) {
        return std::nullopt;
    }
    return named_modification(row);
}

[[noreturn]] void throw_stored_clash(const NameClash& clash, const NamedModification& self) {
    throw ModificationDataError(
        "The name '" + clash.name + "' names two enabled modifications in the database: " +
        described(self) + " and " + described(clash.other) + ". Rename or disable one of them.");
}

}  // namespace

std::optional<NameClash> find_name_clash(const ModificationNames& names) {
    std::vector<ModificationName> all = names.names;
    if (names.with_stored_alternative_names && !names.id.empty()) {
        add_stored_alternative_names(names.id, all);
    }
    std::vector<UniprotTerminalName> coming_into_use;
    if (names.with_stored_uniprot_terminal_names && !names.id.empty()) {
        coming_into_use = stored_uniprot_terminal_names(names.id);
        for (const UniprotTerminalName& name : coming_into_use) {
            all.push_back({name.name, NameRole::kUniprotTerminal, name.id});
        }
    }
    all.push_back({names.gpmaw_name, NameRole::kGpmaw});
    SqlCommand& select = kept_statement(kOtherOwners);
    for (const ModificationName& name : all) {
        if (name.text.empty()) {
            continue;
        }
        // UniProt texts read UniProt terminal names where they read residue modifications.
        const char endpoint =
            name.role == NameRole::kUniprotTerminal ? ' ' : names.terminal_endpoint;
        select.bind_text(1, names.id);
        select.bind_text(2, std::string(1, endpoint));
        select.bind_text(3, name.text);
        select.bind_text(4, std::string(1, names.residue_code));
        select.bind_text(5, role_code(name.role));
        select.bind_text(6, names.moving_alternative_name_id);
        select.bind_text(7, name.uniprot_terminal_name_id);
        if (auto other = first_owner(select)) {
            return NameClash{name.text, name.role, std::move(*other), ClashKind::kSameName, {}, {}};
        }
    }
    for (const UniprotTerminalName& name : coming_into_use) {
        if (auto clash = find_reading_clash(name, names.id)) {
            return clash;
        }
    }
    return std::nullopt;
}

std::optional<NameClash> find_uniprot_terminal_name_clash(const UniprotTerminalName& name) {
    {
        SqlCommand& select = kept_statement(kUniprotTerminalNameInUse);
        select.bind_text(1, name.terminal_mod_id);
        select.bind_text(2, name.residue_mod_id);
        SqlReader row = select.open_reader();
        if (!row.read() || row.get_text(0) != "1") {
            return std::nullopt;
        }
    }
    ModificationNames names;
    names.names.push_back({name.name, NameRole::kUniprotTerminal, name.id});
    if (auto clash = find_name_clash(names)) {
        return clash;
    }
    return find_reading_clash(name, {});
}

std::string name_clash_message(const NameClash& clash) {
    if (clash.kind == ClashKind::kOtherReading) {
        return "The name '" + clash.name +
               "' would never be read as a UniProt terminal name: UniProt texts read it as " +
               clash.reading + " first. Choose another name.";
    }
    if (clash.kind == ClashKind::kSameMeaning) {
        return "The name '" + clash.name + "' would never be read: the UniProt terminal name '" +
               clash.other_name + "' already names " + described_with_residue(clash.other) +
               ", and UniProt texts read and write one name for a terminal modification with "
               "its residue. Use that name, or disable it first.";
    }
    return "The name '" + clash.name + "' already names " + described(clash.other) +
           ". Protein texts could not tell the two apart: choose another name, or disable "
           "that " +
           (clash.other.role == NameRole::kUniprotTerminal ? "UniProt terminal name"
                                                           : "modification") +
           " first.";
}

void check_stored_names(const std::string& id) {
    ModificationNames names;
    NamedModification self;
    {
        SqlCommand select(connection(), kStoredModification);
        select.bind_text(1, id);
        SqlReader row = select.open_reader();
        if (!row.read() || row.get_text(8) != "Y") {
            return;
        }
        self.id = row.get_text(0);
        self.primary_name = row.get_text(1);
        self.formula = row.get_text(2);
        self.residue_code = first_char(row.get_text(3));
        self.terminal_endpoint = first_char(row.get_text(4));
        names.id = self.id;
        names.residue_code = self.residue_code;
        names.terminal_endpoint = self.terminal_endpoint;
        names.names.push_back({self.primary_name, NameRole::kPrimary});
        if (self.terminal_endpoint == ' ') {
            names.names.push_back({row.get_text(5), NameRole::kUniprot});
            names.names.push_back({row.get_text(6), NameRole::kUniprotDForm});
        }
        names.gpmaw_name = row.get_text(7);
    }
    names.with_stored_alternative_names = true;
    const std::optional<NameClash> clash = find_name_clash(names);
    if (!clash) {
        return;
    }
    self.role = clash->own_role;
    throw_stored_clash(*clash, self);
}

void check_stored_uniprot_terminal_name(const std::string& id) {
    NamedModification self;
    ModificationNames names;
    {
        SqlCommand& select = kept_statement(kStoredUniprotTerminalName.c_str());
        select.bind_text(1, id);
        SqlReader row = select.open_reader();
        if (!row.read()) {
            return;
        }
        self = named_modification(row);
        names.names.push_back({row.get_text(8), NameRole::kUniprotTerminal, id});
    }
    if (const std::optional<NameClash> clash = find_name_clash(names)) {
        throw_stored_clash(*clash, self);
    }
}

}  // namespace quorvane

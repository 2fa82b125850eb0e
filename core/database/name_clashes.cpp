#include "core/database/name_clashes.h"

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
// enabled alternative name, and by GPMAW name. A GPMAW text tries a name as any of the others
// before it tries it as a GPMAW name of its residue, so a name (?5 = 'N') meets the GPMAW names
// of every residue, and a GPMAW name (?5 = 'G') those of its own residue ?4 only. Each arm
// compares upper(...) so that SQLite searches the schema's indexes on those expressions.
const char* const kOtherOwners =
    "select id, primary_name, coalesce(fmla, ''), residue_code, terminal_endpoint, 'P' \n"
    "  from modifications \n"
    " where upper(primary_name) = upper(?3) and terminal_endpoint = ?2 \n"
    "   and is_enabled = 'Y' and id <> '' and id <> ?1 \n"
    "union all \n"
    "select id, primary_name, coalesce(fmla, ''), residue_code, terminal_endpoint, 'L' \n"
    "  from modifications \n"
    " where upper(uniprot_name) = upper(?3) and terminal_endpoint = ?2 and ?2 = ' ' \n"
    "   and is_enabled = 'Y' and id <> '' and id <> ?1 \n"
    "union all \n"
    "select id, primary_name, coalesce(fmla, ''), residue_code, terminal_endpoint, 'D' \n"
    "  from modifications \n"
    " where upper(uniprot_name_dform) = upper(?3) and terminal_endpoint = ?2 and ?2 = ' ' \n"
    "   and is_enabled = 'Y' and id <> '' and id <> ?1 \n"
    "union all \n"
    "select md.id, md.primary_name, coalesce(md.fmla, ''), md.residue_code, "
    "md.terminal_endpoint, 'A' \n"
    "  from alt_mod_names amn \n"
    "       inner join modifications md on md.id = amn.modification_id \n"
    " where upper(amn.alternative_name) = upper(?3) and amn.is_enabled = 'Y' \n"
    "   and amn.id <> ?6 \n"
    "   and md.terminal_endpoint = ?2 and md.is_enabled = 'Y' \n"
    "   and md.id <> '' and md.id <> ?1 \n"
    "union all \n"
    "select id, primary_name, coalesce(fmla, ''), residue_code, terminal_endpoint, 'G' \n"
    "  from modifications \n"
    " where upper(gpmaw_name) = upper(?3) and terminal_endpoint = ?2 \n"
    "   and (?5 = 'N' or upper(residue_code) = upper(?4)) \n"
    "   and is_enabled = 'Y' and id <> '' and id <> ?1 \n"
    "limit 1; ";

const char* const kAlternativeNames =
    "select alternative_name from alt_mod_names \n"
    " where modification_id = ? and is_enabled = 'Y'; ";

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
        case NameRole::kPrimary:
            break;
    }
    return "primary name";
}

// Columns: id, primary name, formula, residue code, terminal endpoint, role code.
NamedModification named_modification(const SqlReader& row) {
    NamedModification named;
    named.id = row.get_text(0);
    named.primary_name = row.get_text(1);
    named.formula = row.get_text(2);
    named.residue_code = first_char(row.get_text(3));
    named.terminal_endpoint = first_char(row.get_text(4));
    named.role = role_of(row.get_text(5));
    return named;
}

// "Ser residue modification", "N-terminal modification".
std::string kind_text(char residue_code, char terminal_endpoint) {
    if (terminal_endpoint != ' ') {
        return std::string(1, terminal_endpoint) + "-terminal modification";
    }
    try {
        return std::string(
                   residue_definition(letter2residue_number(residue_code)).three_letter_code) +
               " residue modification";
    } catch (const ResidueTableError&) {
        // A row with a code the residue table lacks still has to be named.
        return std::string("residue modification (residue code '") + residue_code + "')";
    }
}

// "the Ser residue modification 'Ser(PO3H2)' (C3 H8 N O6 P; its primary name)"
std::string described(const NamedModification& modification) {
    std::string text = "the " +
                       kind_text(modification.residue_code, modification.terminal_endpoint) + " '" +
                       modification.primary_name + "' (";
    if (!modification.formula.empty()) {
        text += modification.formula + "; ";
    }
    return text + "its " + role_text(modification.role) + ")";
}

std::vector<std::string> stored_alternative_names(const std::string& id) {
    std::vector<std::string> names;
    SqlCommand& select = kept_statement(kAlternativeNames);
    select.bind_text(1, id);
    for (SqlReader row = select.open_reader(); row.read();) {
        names.push_back(row.get_text(0));
    }
    return names;
}

std::optional<NamedModification> first_owner(SqlCommand& select) {
    SqlReader row = select.open_reader();
    if (!row.read()) {
        return std::nullopt;
    }
    return named_modification(row);
}

}  // namespace

std::optional<NameClash> find_name_clash(const ModificationNames& names) {
    std::vector<ModificationName> all = names.names;
    if (names.with_stored_alternative_names && !names.id.empty()) {
        for (std::string& alternative : stored_alternative_names(names.id)) {
            all.push_back({std::move(alternative), NameRole::kAlternative});
        }
    }
    all.push_back({names.gpmaw_name, NameRole::kGpmaw});
    SqlCommand& select = kept_statement(kOtherOwners);
    for (const ModificationName& name : all) {
        if (name.text.empty()) {
            continue;
        }
        select.bind_text(1, names.id);
        select.bind_text(2, std::string(1, names.terminal_endpoint));
        select.bind_text(3, name.text);
        select.bind_text(4, std::string(1, names.residue_code));
        select.bind_text(5, name.role == NameRole::kGpmaw ? "G" : "N");
        select.bind_text(6, names.moving_alternative_name_id);
        if (auto other = first_owner(select)) {
            return NameClash{name.text, name.role, std::move(*other)};
        }
    }
    return std::nullopt;
}

std::string name_clash_message(const NameClash& clash) {
    return "The name '" + clash.name + "' already names " + described(clash.other) +
           ". Protein texts could not tell the two apart: choose another name, or disable "
           "that modification first.";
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
    throw ModificationDataError(
        "The name '" + clash->name + "' names two enabled modifications in the database: " +
        described(self) + " and " + described(clash->other) + ". Rename or disable one of them.");
}

}  // namespace quorvane

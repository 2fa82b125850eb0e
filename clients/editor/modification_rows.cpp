#include "clients/editor/modification_rows.h"

#include "clients/shared/client_error.h"
#include "clients/shared/core_library.h"
#include "core/api/vantrel_desktop.h"

namespace quorvane::editor {
namespace {

// The caller's statement slot for selects and look-ups.
constexpr int kSelectHandle = 0;

// A modification without an id is a placeholder, never a choice.
constexpr const char* kModificationsOfKind =
    "select primary_name, structure, mw, residue_code,"
    "       (select group_concat(alt_name, '; ') from"
    "          (select alternative_name ||"
    "                  case when transform = 'd' then ' (D-form)' else '' end as alt_name"
    "             from alt_mod_names"
    "            where modification_id = modifications.id)) as alt_names,"
    "       comments"
    "  from modifications"
    " where is_enabled = 'Y' and id <> '' and terminal_endpoint = ?";

// The residue an enabled modification modifies, by its name in any letter case.
constexpr const char* kResidueOfModification =
    "select residue_code   from modifications  where is_enabled = 'Y' and "
    "upper(primary_name) = upper(?) ";

// The record's picture as a chain would draw it: turned and at the chain's bond length, however
// it was stored. A record no chain can be built through keeps its stored picture and says why.
void draw_structure(client::CoreLibrary& library, const std::string& molfile, char terminal_kind,
                    ModificationRow& row) {
    std::string placed;
    try {
        placed = library.CoreTransformModificationStructure(
            molfile, terminal_kind == ' ' ? std::string() : std::string(1, terminal_kind), "PLC");
    } catch (const client::ClientError& error) {
        row.problem = client::WithoutErrorClass(error.what());
        placed = molfile;
    }
    row.render_info = library.CoreUnaryProteinFunc(placed, VNTLDSK_MOLECULE_RENDER_INFO, "M");
}

std::vector<ModificationRow> read_selected_rows(client::CoreLibrary& library, char terminal_kind) {
    std::vector<ModificationRow> rows;
    while (library.CoreSqlNextRecord(kSelectHandle)) {
        ModificationRow row;
        row.primary_name = library.CoreSqlGetString(kSelectHandle, 0);
        draw_structure(library, library.CoreSqlGetString(kSelectHandle, 1), terminal_kind, row);
        row.mass = library.CoreSqlGetDouble(kSelectHandle, 2);
        row.residue_code = library.CoreSqlGetString(kSelectHandle, 3);
        row.alternative_names = library.CoreSqlGetString(kSelectHandle, 4);
        row.comments = library.CoreSqlGetString(kSelectHandle, 5);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Runs the prepared select and reads its rows; the select is closed in every case, and a
// failure to close after another failure does not hide the first one.
template <class Read>
auto run_select(client::CoreLibrary& library, Read read) {
    try {
        library.CoreSqlExecSelect(kSelectHandle);
        auto result = read();
        library.CoreSqlCloseSelect(kSelectHandle);
        return result;
    } catch (const client::ClientError&) {
        try {
            library.CoreSqlCloseSelect(kSelectHandle);
        } catch (const client::ClientError&) {
            // The first failure is the one the user needs to see.
        }
        throw;
    }
}

}  // namespace

std::vector<ModificationRow> ReadModificationRows(client::CoreLibrary& library,
                                                  char terminal_kind) {
    library.CoreSqlPrepareStatement(kSelectHandle, kModificationsOfKind);
    library.CoreSqlBindString(kSelectHandle, 1, std::string(1, terminal_kind), false);
    return run_select(library, [&] { return read_selected_rows(library, terminal_kind); });
}

std::string UnmodifiedResidueCode(client::CoreLibrary& library, const std::string& name) {
    library.CoreSqlPrepareStatement(kSelectHandle, kResidueOfModification);
    library.CoreSqlBindString(kSelectHandle, 1, name, false);
    const std::string residue = run_select(library, [&] {
        return library.CoreSqlNextRecord(kSelectHandle) ? library.CoreSqlGetString(kSelectHandle, 0)
                                                        : std::string();
    });
    return residue.find_first_not_of(' ') == std::string::npos ? std::string() : residue;
}

}  // namespace quorvane::editor

#pragma once
// What the editor reads from the modification database, through the core library: the enabled
// modifications of one kind, each with the render-info text of its structure ready to draw, and
// the residue a modification modifies.

#include <string>
#include <vector>

namespace quorvane::client {
class CoreLibrary;
}  // namespace quorvane::client

namespace quorvane::editor {

struct ModificationRow {
    std::string primary_name;
    // Molecule render info of the structure as a chain places it; for a record no chain can be
    // built through (stored the wrong way round), of the structure as stored.
    std::string render_info;
    // Why no chain can be built through the record, as a user is shown it; empty for the rest.
    std::string problem;
    std::string residue_code;
    double mass = 0;
    std::string alternative_names;  // "; "-separated, D-form names marked " (D-form)"
    std::string comments;
};

// terminal_kind: ' ' residue modifications, 'N' N-terminal, 'C' C-terminal. A failing
// statement or render-info call throws client::ClientError; the select is closed in every case.
// A record the core library will not place is listed with its problem.
std::vector<ModificationRow> ReadModificationRows(client::CoreLibrary& library, char terminal_kind);

// The residue code of the enabled modification of that name (in any letter case); empty when
// there is none, or when it is a terminal modification (which stores a blank, and a blank in the
// text would start its property section).
std::string UnmodifiedResidueCode(client::CoreLibrary& library, const std::string& name);

}  // namespace quorvane::editor

/*
 * Checks a modified residue's record before its structure is used. A record with both attachment
 * points on one atom, or numbered the wrong way round, is refused with a MoleculeBuilderError that
 * names the residue, the record, the reason and how to mend it. unusable_record finds the fault
 * and check_residue_record turns it into the error. stored_reversed and backbone_joins read the
 * same two points to undo a reversed numbering, and residue_record_key runs the check before it
 * returns a key.
 */
#include "core/protein/model/residue_record.h"

#include "core/base/errors.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/checks/modification_checks.h"
#include "core/protein/errors.h"
#include "core/protein/model/protein.h"

namespace quorvane {
namespace {

// How a stored record's joins fail a chain: its state, why, and what to load in its place.
struct UnusableRecord {
    const char* state;
    std::string reason;
    const char* mended;
};

// An empty reason means the record is usable. That is the result when there are not two non-null
// points, for a formula-only build unless the two points are one atom, and whenever
// reversed_joins_message finds nothing reversed.
UnusableRecord unusable_record(const ResidueModification& record, RecordUse use) {
    const auto& points = record.structure->attachment_points;
    if (points.size() != 2 || points[0] == nullptr || points[1] == nullptr) {
        return {};
    }
    if (points[0] == points[1]) {
        return {"is stored with both attachment points on one atom",
                unusable_joins_message(*points[0], *points[1], JoinMarkers::kAttachmentPoints),
                "its structure with the two attachment points on two distinct atoms"};
    }
    if (use == RecordUse::kFormulaOnly) {
        return {};
    }
    return {"is stored the wrong way round",
            reversed_joins_message(*points[0], *points[1], JoinMarkers::kAttachmentPoints),
            "its structure numbered the right way round"};
}

}  // namespace

std::string residue_locant(const Residue& residue) {
    // Chain positions count from 0, so index 11 on chain A gives "A12".
    return std::string(1, residue.chain()->locant()) + std::to_string(residue.index() + 1);
}

void check_residue_record(const Residue& residue, RecordUse use) {
    const ResidueModificationPtr& record = residue.modification();
    if (!record || !record->structure) {
        return;
    }
    const UnusableRecord unusable = unusable_record(*record, use);
    // The message is built only when the check fails, so a usable record costs no string work.
    throw_unless<MoleculeBuilderError>(unusable.reason.empty(), [&] {
        return "Cannot place residue " + residue_locant(residue) + ": the residue modification '" +
               record->name + "' " + unusable.state + ". " + unusable.reason +
               " To mend the record, edit it in the administration program and load or paste " +
               unusable.mended + ", or untick \"Enabled\" to leave it unused.";
    });
}

bool stored_reversed(const ResidueModification& record) {
    const auto& points = record.structure->attachment_points;
    return points.size() == 2 && points[0] != nullptr && points[1] != nullptr &&
           points[0] != points[1] &&
           !reversed_joins_message(*points[0], *points[1], JoinMarkers::kAttachmentPoints).empty();
}

BackboneJoins backbone_joins(const ResidueModification& record) {
    const auto& points = record.structure->attachment_points;
    if (points.empty()) {
        return {};
    }
    // With a single attachment point, front and back are the same atom and both joins take it.
    if (stored_reversed(record)) {
        return {points.back(), points.front()};
    }
    return {points.front(), points.back()};
}

const std::string& residue_record_key(const Residue& residue) {
    check_residue_record(residue);
    const ResidueModification& record = *residue.modification();
    return residue.dform() ? record.structure_key_mirrored() : record.structure_key();
}

}  // namespace quorvane

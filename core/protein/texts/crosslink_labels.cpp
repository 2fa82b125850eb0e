/*
 * Writes crosslink label codes into the markup fields of residues and chain ends, and turns a code
 * into its label text. Bridges are numbered first and cycles after, so a side chain that ends both
 * keeps the cycle's code. CrosslinkLabels runs the assignment, then records the bridge numbers
 * that were overwritten this way, so both labels stay available while a text is written.
 */
#include "core/protein/texts/crosslink_labels.h"

#include <cstddef>

#include "core/base/text_utils.h"
#include "core/protein/errors.h"
#include "core/protein/model/protein.h"

namespace quorvane {

// The reset clears codes left by an earlier text before new ones are written.
void assign_crosslink_labels(Protein& protein) {
    for (const auto& chain : protein.chains()) {
        chain->mark = 0;
        chain->terminal(ChainTerminal::kN)->markup = 0;
        chain->terminal(ChainTerminal::kC)->markup = 0;
        for (const auto& residue : chain->residues()) {
            residue->markup = 0;
        }
    }
    int number = 1;
    for (const auto& bridge : protein.disulfide_bridges()) {
        bridge->from()->markup = number;
        bridge->to()->markup = number;
        ++number;
    }
    const auto& cycles = protein.lactam_cycles();
    // Each cycle takes two codes of the range within chains; for n cycles the lowest code there is
    // -2n-1, so 2n must stay below L for every code to stay above -L.
    if (2 * cycles.size() >= static_cast<std::size_t>(kCrosslinkLabelLimit)) {
        throw ProteinError(
            "Protein crosslink markup implementation limitation: Too many lactam cycles in "
            "protein.");
    }
    // Thioether cycles between chains share the counter of the cycles within chains: the
    // word "thio" does not tell the two kinds apart, so their numbers must not repeat.
    int intra = -2;
    // Starts below -L so that crosslink_label can tell lactam cycles between chains from those
    // within a chain; the first one gets -L-2, which reads "lactam1".
    int inter = -kCrosslinkLabelLimit - 2;
    for (const auto& cycle : cycles) {
        int code = 0;
        const bool same_chain =
            cycle->endpoint_residue(0)->chain() == cycle->endpoint_residue(1)->chain();
        if (same_chain || cycle->is_thioether()) {
            // Example: a thioether cycle first gets -2, made -3 ("thio1") below, and a lactam
            // cycle after it gets -4 ("cyclo2").
            code = intra;
            intra -= 2;
        } else {
            code = inter;
            inter -= 2;
        }
        if (cycle->is_thioether()) {
            code -= 1;
        }
        for (int endpoint = 0; endpoint < 2; ++endpoint) {
            // A chain end given as the endpoint takes the code; otherwise the residue's side chain
            // does.
            if (ChainTerminal* terminal = cycle->terminal_endpoint(endpoint)) {
                terminal->markup = code;
            } else {
                cycle->residue_endpoint(endpoint)->markup = code;
            }
        }
    }
}

std::string crosslink_label(int code) {
    if (code > 0) {
        return to_string(code);
    }
    // In 64 bits: -(code + L) overflows an int for codes near the bottom of the range.
    const long long c = code;
    const long long limit = kCrosslinkLabelLimit;
    // Integer division truncates: -5 gives k = 2, read "thio2"; -L-3 gives 3/2 = 1, read "thio1";
    // INT_MIN gives 1073741826/2 = 536870913, read "lactam536870913".
    const long long k = c < -limit ? -(c + limit) / 2 : -c / 2;
    if (c % 2 != 0) {
        return "thio" + to_string(k);
    }
    return (c < -limit ? "lactam" : "cyclo") + to_string(k);
}

// Both ends of a bridge get its number before any cycle runs, so an end whose markup differs from
// that number has been overwritten by a cycle code.
CrosslinkLabels::CrosslinkLabels(Protein& protein) {
    assign_crosslink_labels(protein);
    int number = 1;
    for (const auto& bridge : protein.disulfide_bridges()) {
        for (const Residue* end : {bridge->from(), bridge->to()}) {
            if (end->markup != number) {
                bridges_under_cycles_.emplace(end, number);
            }
        }
        ++number;
    }
}

// A positive markup is the bridge itself; a negative one may hide a bridge recorded in the
// constructor; 0 means no crosslink.
int CrosslinkLabels::bridge_number(const Residue& residue) const {
    if (residue.markup > 0) {
        return residue.markup;
    }
    if (residue.markup < 0) {
        auto found = bridges_under_cycles_.find(&residue);
        if (found != bridges_under_cycles_.end()) {
            return found->second;
        }
    }
    return 0;
}

int CrosslinkLabels::cycle_code(const Residue& residue) {
    // Static because it needs only markup: a positive code is a bridge number, so it counts as no
    // cycle.
    return residue.markup < 0 ? residue.markup : 0;
}

}  // namespace quorvane

#pragma once
// Test helper: a protein as one line of text, for comparing whole states in one expectation.

#include <string>

#include "core/protein/model/protein.h"
#include "core/protein/registry/modification.h"

namespace quorvane::test {

// Residues in order: "d" before a D form, "[name]" for a modified residue, else the letter.
inline std::string residue_summary(const Chain& chain) {
    std::string text;
    for (const auto& residue : chain.residues()) {
        if (residue->dform()) {
            text += "d";
        }
        text += residue->modification() ? "[" + residue->modification()->name + "]"
                                        : std::string(1, residue->letter());
    }
    return text;
}

// The residue an endpoint sits on by locant and position from 1, with "N" or "C" for a
// terminal endpoint: "A3", "A6C".
inline std::string endpoint_summary(const LactamCycle& cycle, int endpoint) {
    const Residue* residue = cycle.endpoint_residue(endpoint);
    const int terminal = cycle.endpoint_terminal_index(endpoint);
    return residue->chain()->locant() + std::to_string(residue->index() + 1) +
           (terminal == ChainTerminal::kN   ? "N"
            : terminal == ChainTerminal::kC ? "C"
                                            : "");
}

// Bridges ("SS A1-B1"), lactam ("XL A3-A4") and thioether bonds ("TE A5-C1N") in list order,
// then cyclic chains ("cyclo C"), joined by " | ".
inline std::string crosslink_summary(const Protein& protein) {
    std::string text;
    auto add = [&](const std::string& item) { text += (text.empty() ? "" : " | ") + item; };
    for (const auto& bridge : protein.disulfide_bridges()) {
        add("SS " + std::string(1, bridge->from()->chain()->locant()) +
            std::to_string(bridge->from()->index() + 1) + "-" + bridge->to()->chain()->locant() +
            std::to_string(bridge->to()->index() + 1));
    }
    for (const auto& cycle : protein.lactam_cycles()) {
        add((cycle->is_thioether() ? "TE " : "XL ") + endpoint_summary(*cycle, 0) + "-" +
            endpoint_summary(*cycle, 1));
    }
    for (const auto& chain : protein.chains()) {
        if (chain->cyclic()) {
            add(std::string("cyclo ") + chain->locant());
        }
    }
    return text;
}

// "A:CAKEC B:dAK[AcK] | SS A1-B1 | XL A3-A4".
inline std::string protein_summary(const Protein& protein) {
    std::string text;
    for (const auto& chain : protein.chains()) {
        text += (text.empty() ? "" : " ") + std::string(1, chain->locant()) + ":" +
                residue_summary(*chain);
    }
    const std::string crosslinks = crosslink_summary(protein);
    return crosslinks.empty() ? text : text + " | " + crosslinks;
}

// The protein summary with each chain end's modification after it: "A:KAA AN=Acetyl AC=Amide".
inline std::string summary_with_terminals(const Protein& protein) {
    std::string text = protein_summary(protein);
    for (const auto& chain : protein.chains()) {
        for (const int t : {ChainTerminal::kN, ChainTerminal::kC}) {
            if (const auto& modification = chain->terminal(t)->modification()) {
                text += std::string(" ") + chain->locant() +
                        (t == ChainTerminal::kN ? "N=" : "C=") + modification->name;
            }
        }
    }
    return text;
}

}  // namespace quorvane::test

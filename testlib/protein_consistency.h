#pragma once
// Test helper: a structural check of a whole protein.

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "core/protein/model/protein.h"
#include "core/protein/registry/modification.h"
#include "core/protein/residues/residue_definitions.h"

namespace quorvane::test {

// Checks every invariant of the model: indexes equal positions and back references are
// right; residue numbers follow their modifications and D forms exist only where a mirror
// image does; every crosslink refers to live residues and terminals of this protein, in
// position order, each residue in at most one bridge and each endpoint in at most one cycle;
// no stored cycle joins the two ends of one chain or touches a cyclic chain's ends.
// With `chemistry` set also the rules that drop_invalid_crosslinks restores: bridges join
// Cys or Sec, and no cycle or cyclic flag goes with a modified terminal.
inline void expect_consistent(const Protein& protein, bool chemistry = true) {
    std::set<const Residue*> residues;
    std::set<const ChainTerminal*> terminals;
    EXPECT_LE(protein.chains().size(), Protein::kMaxChains);
    for (std::size_t c = 0; c < protein.chains().size(); ++c) {
        const Chain* chain = protein.chains()[c].get();
        EXPECT_EQ(chain->index(), static_cast<int>(c));
        EXPECT_EQ(chain->protein(), &protein);
        for (int t = 0; t < 2; ++t) {
            const ChainTerminal* terminal = chain->terminal(t);
            EXPECT_EQ(terminal->chain(), chain);
            EXPECT_EQ(terminal->terminal_index(), t);
            terminals.insert(terminal);
            if (chemistry && chain->cyclic()) {
                EXPECT_FALSE(terminal->modification())
                    << "cyclic chain " << chain->locant() << " with a modified terminal";
            }
        }
        for (std::size_t r = 0; r < chain->residues().size(); ++r) {
            const Residue* residue = chain->residues()[r].get();
            EXPECT_EQ(residue->index(), static_cast<int>(r));
            EXPECT_EQ(residue->chain(), chain);
            EXPECT_GE(residue->residue_number(), 1);
            EXPECT_LE(residue->residue_number(), kResidueCount);
            if (residue->modification()) {
                EXPECT_EQ(residue->residue_number(), residue->modification()->residue_number);
            }
            if (residue->dform()) {
                EXPECT_TRUE(residue->modification()
                                ? residue->modification()->is_chiral()
                                : residue_definition(residue->residue_number()).has_d_form())
                    << "D form without a mirror image at " << chain->locant() << r + 1;
            }
            residues.insert(residue);
        }
    }

    std::set<const Residue*> bridged;
    for (const auto& bridge : protein.disulfide_bridges()) {
        ASSERT_TRUE(residues.count(bridge->from()) && residues.count(bridge->to()))
            << "a bridge refers to a residue that is gone";
        EXPECT_TRUE(bridge->from()->precedes(*bridge->to()));
        EXPECT_TRUE(bridged.insert(bridge->from()).second) << "residue in two bridges";
        EXPECT_TRUE(bridged.insert(bridge->to()).second) << "residue in two bridges";
        if (chemistry) {
            for (const Residue* end : {bridge->from(), bridge->to()}) {
                EXPECT_TRUE(end->residue_number() == kCysteine ||
                            end->residue_number() == kSelenocysteine);
            }
        }
    }

    std::set<std::pair<const Residue*, const ChainTerminal*>> endpoints;
    for (const auto& cycle : protein.lactam_cycles()) {
        EXPECT_EQ(cycle->protein(), &protein);
        for (int i = 0; i < 2; ++i) {
            const Residue* residue = cycle->residue_endpoint(i);
            const ChainTerminal* terminal = cycle->terminal_endpoint(i);
            ASSERT_TRUE((residue == nullptr) != (terminal == nullptr));
            if (residue != nullptr) {
                ASSERT_TRUE(residues.count(residue)) << "a cycle refers to a residue that is gone";
            } else {
                ASSERT_TRUE(terminals.count(terminal))
                    << "a cycle refers to a terminal that is gone";
                ASSERT_FALSE(terminal->chain()->residues().empty());
                EXPECT_FALSE(terminal->chain()->cyclic()) << "cycle at a cyclic chain's end";
                if (chemistry) {
                    EXPECT_FALSE(terminal->modification()) << "cycle at a modified terminal";
                }
            }
            EXPECT_TRUE(endpoints.insert({residue, terminal}).second) << "endpoint used twice";
        }
        EXPECT_FALSE(cycle->endpoint_residue(1)->precedes(*cycle->endpoint_residue(0)));
        const ChainTerminal* one = cycle->terminal_endpoint(0);
        const ChainTerminal* two = cycle->terminal_endpoint(1);
        EXPECT_FALSE(one != nullptr && two != nullptr && one->chain() == two->chain())
            << "a stored cycle closes a chain";
    }
}

}  // namespace quorvane::test

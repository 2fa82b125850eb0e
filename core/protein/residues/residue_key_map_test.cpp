/*
 * Checks the key map against the residue table: every listed L and D key must return its residue
 * number and form. The map sizes show which keys were merged. A table of edge keys then checks
 * that the first-block fallback applies only when asked and reports the L form.
 */
#include "core/protein/residues/residue_key_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/protein/residues/residue_definitions.h"

namespace quorvane {
namespace {

TEST(ResidueKeyMapTest, EveryListedKeyNamesItsResidueAndForm) {
    for (int n = 1; n <= kResidueCount; ++n) {
        const ResidueDefinition& definition = residue_definition(n);
        SCOPED_TRACE(definition.three_letter_code);
        EXPECT_EQ(key2residue(definition.l_key, false), (ResidueKeyMatch{n, false}));
        // For Gly and Xaa has_d_form is false, so their shared key reports the L form.
        EXPECT_EQ(key2residue(definition.d_key, false),
                  (ResidueKeyMatch{n, definition.has_d_form()}));
    }
    // Gly and Xaa share one key between their forms; every first block is distinct.
    EXPECT_EQ(residue_key_map().full_keys.size(), 44u);
    // The 44 full keys come from 23 * 2 less the two shared ones.
    EXPECT_EQ(residue_key_map().first_blocks.size(), 23u);
}

struct KeyCase {
    std::string key;
    bool by_first_block;
    ResidueKeyMatch expected;
};

TEST(ResidueKeyMapTest, UnknownKeysFallBackToTheFirstBlockOnlyWhenAsked) {
    // Keys without '-', with a shortened first block, or empty exercise first_block's edges: only
    // an exact first block matches. Both "" and "-" reduce to an empty block, which matches
    // nothing.
    const std::vector<KeyCase> cases = {
        {"NLJZXIZBOXPRHV-XTXAJRGSSA-N", false, {8, false}},
        {"XTJDYLAFAZUDKX-HKUZDYHLSA-N", false, {1, true}},
        {"NMZGXMLQQJPHRZ-VIIZSWSLSA-N", true, {23, false}},
        // Racemic alanine and a protonated form: same skeleton, other blocks.
        {"XTJDYLAFAZUDKX-UHFFFAOYSA-N", true, {1, false}},
        {"XTJDYLAFAZUDKX-UHFFFAOYSA-N", false, {0, false}},
        {"XTJDYLAFAZUDKX-HKUZDYHLSA-O", true, {1, false}},
        {"XTJDYLAFAZUDKX", true, {1, false}},
        {"XTJDYLAFAZUDKX", false, {0, false}},
        {"XTJDYLAFAZUDK-LRZRXKBQSA-N", true, {0, false}},
        {"QTBSBXVTEAMEQO-UHFFFAOYSA-N", true, {0, false}},
        {"", true, {0, false}},
        {"-", true, {0, false}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.key + (c.by_first_block ? " by first block" : " exact"));
        EXPECT_EQ(key2residue(c.key, c.by_first_block), c.expected);
    }
}

}  // namespace
}  // namespace quorvane

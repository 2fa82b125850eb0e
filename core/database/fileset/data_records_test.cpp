/*
 * Tests that records cannot be copied and that fields fill by name ignoring case. It also checks
 * that unknown names are dropped, that the last value wins, and that clear empties every field
 * before the defaults go in.
 */
#include "core/database/fileset/data_records.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace quorvane {
namespace {

// The field table points into the record: a copy would write into the original.
static_assert(!std::is_copy_constructible_v<ModRecord>);
static_assert(!std::is_copy_assignable_v<AltNameRecord>);

TEST(DataRecords, FieldsAreFilledByNameIgnoringCase) {
    ModRecord record;
    record.set_field("PRIMARY_NAME", "Ser(PO3H2)");
    record.set_field("Uniprot_Name", "Phosphoserine");
    // "molfile" is no field of ModRecord, so the call changes nothing.
    record.set_field("molfile", "ignored");
    record.set_field("comments", "first");
    record.set_field("comments", "second");
    EXPECT_EQ(record.primary_name, "Ser(PO3H2)");
    EXPECT_EQ(record.uniprot_name, "Phosphoserine");
    EXPECT_EQ(record.comments, "second");
    EXPECT_EQ(record.id, "");
    EXPECT_EQ(record.type, "") << "fields start empty; defaults come with clear";

    UniTermRecord term;
    term.set_field("Residue_Mod_Name", "Ser(PO3H2)");
    term.set_field("name", "N-acetylserine");
    EXPECT_EQ(term.residue_mod_name, "Ser(PO3H2)");
    EXPECT_EQ(term.name, "N-acetylserine");
}

TEST(DataRecords, ClearEmptiesEveryFieldThenAppliesTheDefaults) {
    ModRecord mod;
    mod.set_field("id", "0123");
    mod.set_field("flags", "YN");
    // A set type returns to the default "X-residue" after clear, not to empty.
    mod.set_field("type", "N-terminal");
    mod.clear();
    EXPECT_EQ(mod.id, "");
    EXPECT_EQ(mod.type, "X-residue");
    EXPECT_EQ(mod.unique_extra_key, "-");
    EXPECT_EQ(mod.flags, "NY");

    AltNameRecord alt;
    alt.set_field("alt_name", "pSer");
    alt.set_field("transform", "d");
    alt.clear();
    EXPECT_EQ(alt.alt_name, "");
    // transform has no default, so clear leaves it empty.
    EXPECT_EQ(alt.transform, "");
    EXPECT_EQ(alt.flags, "NY");
}

}  // namespace
}  // namespace quorvane

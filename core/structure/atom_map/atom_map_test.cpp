// Reading target atoms out of one mapping of an atom map.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/base/errors.h"
#include "core/structure/atom_map/atom_map.h"
#include "testlib/expect_error.h"

namespace quorvane {
namespace {

// Lookups must match whole query numbers at a pair's start, and they must read signed numbers on
// both sides.
TEST(AtomMapTest, FindsTheTargetOfWholeQueryNumbers) {
    EXPECT_EQ(map_query_atom(4, "3,12 4,15 "), 15);
    EXPECT_EQ(map_query_atom(3, "3,12 4,15 "), 12);
    // "13," holds "3," but not at a pair's start.
    EXPECT_EQ(map_query_atom(3, "13,7 3,9 "), 9);
    EXPECT_EQ(map_query_atom(13, "13,7 3,9 "), 7);
    // Line feeds separate pairs as blanks do; the last pair may end the line.
    EXPECT_EQ(map_query_atom(0, "5,1\n0,22\n"), 22);
    // Negative indexes read as integers here; only missing_atom_of_pairs refuses them as atoms.
    EXPECT_EQ(map_query_atom(-1, "-1,4 "), 4);
    EXPECT_EQ(map_query_atom(2, "2,-3 "), -3);
}

// Each way a lookup cannot answer, with the exact exception type and, for runtime_error, the full
// message.
TEST(AtomMapTest, RefusesMapsThatDoNotAnswer) {
    EXPECT_ERROR(map_query_atom(5, "3,12 4,15 "), std::runtime_error,
                 "Query atom index 5 is not listed in atom map. Map data does not correspond with "
                 "residue molfile and is invalid.");
    // The text holds "3," only inside "13,", so query 3 counts as not listed.
    EXPECT_ERROR(map_query_atom(3, "13,7 "), std::runtime_error,
                 "Query atom index 3 is not listed in atom map. Map data does not correspond with "
                 "residue molfile and is invalid.");
    EXPECT_ERROR(map_query_atom(3, ""), std::runtime_error,
                 "Query atom index 3 is not listed in atom map. Map data does not correspond with "
                 "residue molfile and is invalid.");
    // A closing separator is required even on the last pair of the text.
    EXPECT_ERROR(map_query_atom(3, "3,12"), std::runtime_error,
                 "Atom map is malformed: Missing space or linefeed after atom-pair.");
    EXPECT_ERROR(map_query_atom(4, "3,12 4,15"), std::runtime_error,
                 "Atom map is malformed: Missing space or linefeed after atom-pair.");
    // A space right after the comma leaves an empty target, which str2int refuses. So do letters
    // and a number beyond int's range.
    EXPECT_THROW(map_query_atom(3, "3, 4,5 "), BadConversion);
    EXPECT_THROW(map_query_atom(3, "3,x "), BadConversion);
    EXPECT_THROW(map_query_atom(3, "3,99999999999 "), BadConversion);
}

}  // namespace
}  // namespace quorvane

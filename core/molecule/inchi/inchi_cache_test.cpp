// The InChI cache must hand out an earlier answer only for the very same drawing shifted on
// the molfile grid: every fixture below is named through one cache shared by all of them and
// must get the text the library gives it alone.

#include "core/molecule/inchi/inchi_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/molecule/inchi/inchi.h"
#include "core/molecule/model/molecule.h"
#include "testlib/expect_error.h"
#include "testlib/test_drawing.h"

namespace quorvane {
namespace {

using test::AtomRow;
using test::BondRow;

// Alanine as drawn along a chain: N, CA, C, O, then the methyl; attachment points on N and C.
std::vector<AtomRow> alanine_atoms(double dx, double dy) {
    // Four-decimal positions, as in a molfile, so every shift below keeps the atoms on the grid.
    std::vector<AtomRow> atoms = {
        {"N", 0, 0},           {"C", 0.7145, 0.4125}, {"C", 1.429, 0}, {"O", 1.4209, -0.8208},
        {"C", 0.7084, 1.2417},
    };
    for (AtomRow& atom : atoms) {
        atom.x += dx;
        atom.y += dy;
    }
    return atoms;
}
// The fourth field of the methyl bond is its stereo; the tests pass 1, -1 and 0 to get drawings
// that must stay apart.
std::vector<BondRow> alanine_bonds(int methyl_stereo) {
    return {{0, 1, 1}, {1, 2, 1}, {2, 3, 2}, {1, 4, 1, methyl_stereo}};
}

// But-2-ene, Z or E by where the last methyl is drawn.
std::vector<AtomRow> butene_atoms(bool cis) {
    return {{"C", 0, 0}, {"C", 0.75, 0.433}, {"C", 1.5, 0}, {"C", 2.25, cis ? -0.433 : 0.433}};
}
const std::vector<BondRow> kButeneBonds = {{0, 1, 1}, {1, 2, 2}, {2, 3, 1}};

struct Drawing {
    std::string what;
    std::unique_ptr<Molecule> molecule;
    std::vector<int> attachment_atoms;  // positions
};

std::string text_of(const Drawing& drawing, InChICache* cache) {
    std::vector<Atom*> points;
    // Positions index the molecule's atoms; slot k of the list becomes attachment point k + 1, so
    // the order matters.
    for (int position : drawing.attachment_atoms) {
        points.push_back(drawing.molecule->atoms.at(static_cast<std::size_t>(position)));
    }
    return fragment_inchi_string(drawing.molecule->atoms.items(), drawing.molecule->bonds.items(),
                                 points, cache);
}

// The text, or the failure when the library refuses the drawing.
std::string answer_of(const Drawing& drawing, InChICache* cache) {
    std::string text;
    const std::string failure = test::failure_of([&] { text = text_of(drawing, cache); });
    // failure_of gives "(no exception)" when the call succeeded; then the text is the answer.
    return failure == "(no exception)" ? text : failure;
}

Drawing drawing(std::string what, const std::vector<AtomRow>& atoms,
                const std::vector<BondRow>& bonds, std::vector<int> points = {0, 2}) {
    return {std::move(what), test::molecule_of(atoms, bonds), std::move(points)};
}

TEST(InChICacheTest, ShiftedDrawingsGetTheLibrarysAnswerOnce) {
    InChICache cache;
    // The reference is named without a cache, so it is the library's own answer.
    const std::string alone =
        text_of(drawing("at origin", alanine_atoms(0, 0), alanine_bonds(1)), nullptr);
    for (const auto& [dx, dy] : std::vector<std::pair<double, double>>{
             {0, 0}, {12.5, -3.25}, {1000.1234, 77.0001}, {-9999.9999, 0.0003}}) {
        SCOPED_TRACE(std::to_string(dx) + ", " + std::to_string(dy));
        EXPECT_EQ(text_of(drawing("shifted", alanine_atoms(dx, dy), alanine_bonds(1)), &cache),
                  alone);
    }
    EXPECT_EQ(cache.library_runs(), 1u);
}

// Each drawing differs from L in one respect and is shifted away from the others; each must get
// its own uncached text from the cache, and library_runs equal to the count shows none was reused.
TEST(InChICacheTest, DrawingsThatDifferAreNeverConfused) {
    std::vector<Drawing> drawings;
    drawings.push_back(drawing("L", alanine_atoms(0, 0), alanine_bonds(1)));
    drawings.push_back(drawing("D", alanine_atoms(5, 0), alanine_bonds(-1)));
    drawings.push_back(drawing("no wedge", alanine_atoms(10, 0), alanine_bonds(0)));
    std::vector<AtomRow> labelled = alanine_atoms(15, 0);
    labelled[4].isotope = 13;
    drawings.push_back(drawing("13C methyl", labelled, alanine_bonds(1)));
    std::vector<AtomRow> charged = alanine_atoms(20, 0);
    charged[0].charge = 1;
    drawings.push_back(drawing("charged N", charged, alanine_bonds(1)));
    drawings.push_back(drawing("points swapped", alanine_atoms(25, 0), alanine_bonds(1), {2, 0}));
    drawings.push_back(drawing("one point", alanine_atoms(30, 0), alanine_bonds(1), {0}));
    // No attachment points, so the geometry of the double bond alone separates these two.
    drawings.push_back(drawing("Z-butene", butene_atoms(true), kButeneBonds, {}));
    std::vector<AtomRow> trans = butene_atoms(false);
    for (AtomRow& atom : trans) {
        atom.x += 40;
    }
    drawings.push_back(drawing("E-butene", trans, kButeneBonds, {}));
    // Same drawing apart from the chiral flag, which changes the library options and so the
    // description.
    Drawing unflagged = drawing("chiral flag off", alanine_atoms(45, 0), alanine_bonds(1));
    unflagged.molecule->chiral = false;
    drawings.push_back(std::move(unflagged));

    InChICache cache;
    std::vector<std::string> texts;
    for (const Drawing& item : drawings) {
        SCOPED_TRACE(item.what);
        texts.push_back(text_of(item, nullptr));
        EXPECT_EQ(text_of(item, &cache), texts.back());
    }
    EXPECT_EQ(cache.library_runs(), drawings.size());
    // The fixture tells them apart: a wrong reuse would have shown above.
    EXPECT_NE(texts[0], texts[1]);
    EXPECT_NE(texts[0], texts[2]);
    EXPECT_NE(texts[7], texts[8]);
    EXPECT_NE(texts[0], texts[3]);
    EXPECT_NE(texts[0], texts[4]);
    EXPECT_NE(texts[0], texts[5]);
}

TEST(InChICacheTest, DrawingsOffTheGridOrOnOnePointAlwaysGoToTheLibrary) {
    InChICache cache;
    // 0.00005 drawing units is half a grid unit, so the drawing is off the grid and has no
    // description.
    const Drawing off_grid = drawing("off grid", alanine_atoms(0.00005, 0), alanine_bonds(1));
    // Both atoms on one point: with no spread between positions the input gets no description
    // either.
    const Drawing one_point =
        drawing("one point", {{"C", 2, 3}, {"O", 2, 3}}, {{0, 1, 1}}, std::vector<int>{});
    for (const Drawing* item : {&off_grid, &one_point}) {
        SCOPED_TRACE(item->what);
        const std::size_t runs = cache.library_runs();
        const std::string alone = answer_of(*item, nullptr);
        EXPECT_EQ(answer_of(*item, &cache), alone);
        EXPECT_EQ(answer_of(*item, &cache), alone);
        // Two cached calls, two library runs: nothing was stored for these drawings.
        EXPECT_EQ(cache.library_runs(), runs + 2);
    }
}

TEST(InChICacheTest, RGroupFragmentsAndKeysAreReusedAlike) {
    InChICache cache;
    std::vector<std::string> texts;
    // The same R-group fragment at two positions; the second text comes from the cache.
    for (double dx : {0.0, 7.5}) {
        const auto molecule = test::molecule_of(
            {{"R#", dx, 0}, {"C", dx + 0.82, 0}, {"O", dx + 0.82, 0.82}, {"C", dx + 1.64, 0}},
            {{0, 1, 1}, {1, 2, 2}, {1, 3, 1}});
        const std::string alone = fragment_inchi_string_with_rgroup(
            molecule->atoms.items(), molecule->bonds.items(), molecule->atoms[0]);
        EXPECT_EQ(fragment_inchi_string_with_rgroup(
                      molecule->atoms.items(), molecule->bonds.items(), molecule->atoms[0], &cache),
                  alone);
        // The key cache must give what the library gives directly, both for a fresh and for a
        // remembered text.
        EXPECT_EQ(cache.key_from_inchi(alone), inchi_key_from_inchi(alone));
    }
    EXPECT_EQ(cache.library_runs(), 1u);
}

}  // namespace
}  // namespace quorvane

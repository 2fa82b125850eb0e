// The atom strips are moved along with the atoms of a layout that clears clashes, tens of
// thousands of moves in a large drawing: taking out an atom that is not filed where it lies
// must leave them as they were, without a block made for it, and keep the atoms filed elsewhere.

#include "core/structure/layout/atom_strips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace quorvane {
namespace {

// A 10 by 10 square of atoms one unit apart.
class AtomStripsTest : public testing::Test {
  protected:
    AtomStripsTest() {
        for (int row = 0; row < 10; ++row) {
            for (int column = 0; column < 10; ++column) {
                molecule_.add_atom("C", column, row);
            }
        }
    }

    Atom& atom(int index) { return *molecule_.atoms[static_cast<std::size_t>(index)]; }

    // Every atom the strips give near a segment across the whole square, sorted.
    static std::vector<int> near_everything(const AtomStrips& strips) {
        std::vector<int> found;
        strips.visit_near({-1, 4.5, 10, 4.5}, 20, [&](int index, double, double) {
            found.push_back(index);
            return true;
        });
        std::sort(found.begin(), found.end());
        return found;
    }

    Molecule molecule_;
};

TEST_F(AtomStripsTest, TakingOutAnAtomThatIsNotThereMakesNoBlock) {
    struct Case {
        std::string name;
        bool filled;  // built from the square, or made empty as a grid without long bonds has
        std::function<void(AtomStrips&, Atom&)> before;  // what happens to atom 0 first
    };
    const std::vector<Case> cases = {
        {"never filed", false, [](AtomStrips&, Atom&) {}},
        {"moved far away unseen", true,
         [](AtomStrips&, Atom& moved) {
             moved.x = 1000;
             moved.y = -1000;
         }},
        {"taken out already", true, [](AtomStrips& strips, Atom& moved) { strips.erase(moved); }},
    };
    for (const bool columns : {true, false}) {
        for (const Case& test_case : cases) {
            SCOPED_TRACE(test_case.name + (columns ? ", columns" : ", rows"));
            Atom& moved = atom(0);
            const double x = moved.x;
            const double y = moved.y;
            AtomStrips strips =
                test_case.filled ? AtomStrips(molecule_, columns, 2.0) : AtomStrips();
            test_case.before(strips, moved);
            const std::size_t blocks = strips.blocks();
            const std::vector<int> held = near_everything(strips);
            for (int again = 0; again < 3; ++again) {
                strips.erase(moved);
            }
            EXPECT_EQ(strips.blocks(), blocks);
            EXPECT_EQ(near_everything(strips), held);
            moved.x = x;
            moved.y = y;
        }
    }
}

}  // namespace
}  // namespace quorvane

/*
 * Tests for Molecule's range transforms: quarter turns of atoms together with their bounding box,
 * mirroring of x or y coordinates, negation of bond stereo, and which ranges near the end of the
 * atom and bond lists are accepted or refused. Each test builds its own molecule from carbons at
 * known points.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/base/errors.h"
#include "core/molecule/model/molecule.h"

namespace quorvane {
namespace {

// Atoms get indexes in the order of the points, so atoms[i] is the i-th point given.
void add_atoms(Molecule& m, std::initializer_list<Point> points) {
    for (const Point& p : points) {
        m.add_atom("C", p.x, p.y);
    }
}

// The display name goes with each failure so the failing atom can be told apart.
void expect_at(const Atom* atom, double x, double y) {
    EXPECT_DOUBLE_EQ(atom->x, x) << atom->display_name();
    EXPECT_DOUBLE_EQ(atom->y, y) << atom->display_name();
}

TEST(MoleculeGeometry, RotateIsAQuarterTurnClockwise) {
    Molecule m;
    add_atoms(m, {{1, 0}, {0, 1}, {2, 3}, {5, 5}});
    // The box x 1..4, y -1..2 turns to x -1..2, y -4..-1.
    Bounds box{1, 4, -1, 2};
    // Range 0..1 turns only the first two atoms: about the origin, (1, 0) goes to (0 + 0, 0 - 1) =
    // (0, -1).
    m.rotate({0, 0}, box, 0, 1);
    expect_at(m.atoms[0], 0, -1);
    expect_at(m.atoms[1], 1, 0);
    expect_at(m.atoms[2], 2, 3);  // outside the range
    EXPECT_DOUBLE_EQ(box.min_x, -1);
    EXPECT_DOUBLE_EQ(box.max_x, 2);
    EXPECT_DOUBLE_EQ(box.min_y, -4);
    EXPECT_DOUBLE_EQ(box.max_y, -1);

    // About (1, 1): (2, 3) goes to (1 + 2, 1 - 1).
    m.rotate({1, 1}, box, 2, -1);
    expect_at(m.atoms[2], 3, 0);
    // (5, 5) about (1, 1) goes to (1 + 4, 1 - 4); the range 2..-1 runs to the last atom.
    expect_at(m.atoms[3], 5, -3);
}

TEST(MoleculeGeometry, FourTurnsRestoreAtomsAndBox) {
    Molecule m;
    add_atoms(m, {{0.3, -1.2}, {2.5, 4}});
    Bounds box;
    for (const Atom* atom : m.atoms) {
        extend_bounds(box, atom->x, atom->y);
    }
    // Four quarter turns make a full turn, so atoms and box must come back, and each step checks
    // that the box stays ordered.
    for (int turn = 0; turn < 4; ++turn) {
        m.rotate({1.5, -0.5}, box, 0, -1);
        EXPECT_LE(box.min_x, box.max_x);
        EXPECT_LE(box.min_y, box.max_y);
    }
    expect_at(m.atoms[0], 0.3, -1.2);
    expect_at(m.atoms[1], 2.5, 4);
    EXPECT_DOUBLE_EQ(box.min_x, 0.3);
    EXPECT_DOUBLE_EQ(box.max_y, 4);
}

TEST(MoleculeGeometry, TurningAnEmptyBoxKeepsItEmpty) {
    Molecule m;
    Bounds box;
    // A default Bounds is empty, and after turning it extend_bounds must still treat it as empty,
    // giving a box of just the added point.
    m.rotate({3, -2}, box, 0, -1);
    extend_bounds(box, 1, 2);
    EXPECT_EQ(box.min_x, 1);
    EXPECT_EQ(box.max_x, 1);
    EXPECT_EQ(box.min_y, 2);
    EXPECT_EQ(box.max_y, 2);
}

TEST(MoleculeGeometry, MirrorAtomsAndBonds) {
    Molecule m;
    add_atoms(m, {{1, 1}, {3, -2}, {4, 4}});
    m.add_bond(m.atoms[0], m.atoms[1], 1, kStereoUp);
    m.add_bond(m.atoms[1], m.atoms[2], 1, kStereoDown);
    m.add_bond(m.atoms[2], m.atoms[0], 1, kStereoNone);

    m.flip_atoms_x(2, 0, 1);
    expect_at(m.atoms[0], 3, 1);
    expect_at(m.atoms[1], 1, -2);
    expect_at(m.atoms[2], 4, 4);
    m.flip_atoms_y(0.5, 1, -1);
    expect_at(m.atoms[1], 1, 3);
    expect_at(m.atoms[2], 4, -3);

    // Negating stereo turns Down into Up and leaves None as it is.
    m.flip_bonds(1, -1);
    EXPECT_EQ(m.bonds[0]->stereo, kStereoUp);
    EXPECT_EQ(m.bonds[1]->stereo, kStereoUp);
    EXPECT_EQ(m.bonds[2]->stereo, kStereoNone);
    m.flip_bonds(0, 0);
    EXPECT_EQ(m.bonds[0]->stereo, kStereoDown);
}

TEST(MoleculeGeometry, RangesAtTheEnd) {
    Molecule empty;
    EXPECT_NO_THROW(empty.flip_atoms_x(1, 0, -1));
    EXPECT_THROW(empty.flip_bonds(0, -1), std::out_of_range);

    Molecule m;
    add_atoms(m, {{1, 1}, {2, 2}});
    EXPECT_NO_THROW(m.flip_atoms_y(0, 2, -1));  // empty range just past the end
    EXPECT_THROW(m.flip_atoms_y(0, 3, -1), std::out_of_range);
    // A range reaching past the end changes nothing.
    Bounds box{0, 1, 0, 1};
    // rotate checks the whole range before moving any atom and sets the box only afterwards, so
    // the throw leaves both untouched.
    EXPECT_THROW(m.rotate({0, 0}, box, 0, 2), std::out_of_range);
    expect_at(m.atoms[0], 1, 1);
    expect_at(m.atoms[1], 2, 2);
    EXPECT_EQ(box.max_x, 1);
}

}  // namespace
}  // namespace quorvane

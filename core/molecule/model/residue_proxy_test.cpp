#include "core/molecule/model/residue_proxy.h"

#include <gtest/gtest.h>

#include "core/molecule/model/molecule.h"
#include "testlib/molecule_consistency.h"

namespace quorvane {
namespace {

using test::expect_consistent;

constexpr int kProxy = 153;  // "X"

TEST(ResidueProxyAtom, ResidueAtomsBecomeTheProxyAndLoneChalcogensGo) {
    Molecule m;
    Atom* n = m.add_atom("N", 0, 0);
    Atom* ala = m.add_atom("Ala", 1, 0);
    Atom* cys = m.add_atom("Cys", 2, 0);  // condensed selenocysteine: Cys with a lone Se
    Atom* se = m.add_atom("Se", 2, 1);
    Atom* bridged = m.add_atom("Cys", 3, 0);
    Atom* s1 = m.add_atom("S", 3, 1);
    Atom* s2 = m.add_atom("S", 4, 1);
    Atom* partner = m.add_atom("Cys", 4, 0);
    m.add_bond(n, ala, 1);
    m.add_bond(ala, cys, 1);
    m.add_bond(cys, se, 1);
    m.add_bond(cys, bridged, 1);
    m.add_bond(bridged, s1, 1);
    m.add_bond(s1, s2, 1);  // a disulfide bridge keeps both sulfurs
    m.add_bond(s2, partner, 1);
    ala->chain_number = 1;

    apply_residue_proxy_atom(m, kProxy);
    expect_consistent(m);
    EXPECT_EQ(m.atoms.items(), (std::vector<Atom*>{n, ala, cys, bridged, s1, s2, partner}));
    for (const Atom* atom : {ala, cys, bridged, partner}) {
        EXPECT_EQ(atom->element, kProxy);
    }
    EXPECT_EQ(n->element, 7);
    EXPECT_EQ(s1->element, 16);
    EXPECT_EQ(ala->chain_number, 1);
    EXPECT_EQ(cys->bonds.size(), 2u);
}

// The x positions met walking from the first atom, always across the first bond
// that does not lead back.
std::vector<double> path_from_start(const Molecule& m) {
    std::vector<double> path;
    const Atom* previous = nullptr;
    const Atom* current = m.atoms[0];
    while (current != nullptr) {
        path.push_back(current->x);
        const Atom* next = nullptr;
        for (const Bond* bond : current->bonds) {
            if (bond->other_atom(current) != previous) {
                next = bond->other_atom(current);
                break;
            }
        }
        previous = current;
        current = next;
    }
    return path;
}

TEST(ProxyAtomChains, LongChainsKeepTheirEnds) {
    struct Case {
        int length;
        int max_length;
        std::vector<double> path;  // chain atoms by their 1-based position, caps 0 and 99
    };
    const Case cases[] = {
        {7, 4, {0, 1, 2, 6, 7, 99}},          {7, 3, {0, 1, 2, 7, 99}}, {7, 2, {0, 1, 7, 99}},
        {7, 7, {0, 1, 2, 3, 4, 5, 6, 7, 99}}, {2, 2, {0, 1, 2, 99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.length << " atoms, at most " << c.max_length);
        Molecule m;
        Atom* previous = m.add_atom("N", 0, 0);
        for (int i = 1; i <= c.length; ++i) {
            Atom* atom = m.add_element_atom(kProxy, i, 0);
            m.add_bond(previous, atom, 1);
            previous = atom;
        }
        m.add_bond(previous, m.add_atom("O", 99, 0), 1);

        shorten_proxy_atom_chains(m, kProxy, c.max_length);
        expect_consistent(m);
        EXPECT_EQ(path_from_start(m), c.path);
        EXPECT_EQ(m.atoms.size(), c.path.size());
    }
}

TEST(ProxyAtomChains, ChainRunsFromTheEndReachedAcrossTheFirstBond) {
    // N-X1-X2-X3-X4-X5-O, where X3 comes first in the atom list and its first bond
    // leads to X4: the chain runs X5..X1, so with at most 3 atoms X5, X4 and X1 stay.
    Molecule m;
    Atom* n = m.add_atom("N", 0, 0);
    Atom* x3 = m.add_element_atom(kProxy, 3, 0);
    Atom* x1 = m.add_element_atom(kProxy, 1, 0);
    Atom* x2 = m.add_element_atom(kProxy, 2, 0);
    Atom* x4 = m.add_element_atom(kProxy, 4, 0);
    Atom* x5 = m.add_element_atom(kProxy, 5, 0);
    Atom* o = m.add_atom("O", 99, 0);
    m.add_bond(x3, x4, 1);
    m.add_bond(x4, x5, 1);
    m.add_bond(x5, o, 1);
    m.add_bond(n, x1, 1);
    m.add_bond(x1, x2, 1);
    m.add_bond(x2, x3, 1);

    shorten_proxy_atom_chains(m, kProxy, 3);
    expect_consistent(m);
    EXPECT_EQ(m.atoms.items(), (std::vector<Atom*>{n, x1, x4, x5, o}));
    EXPECT_EQ(path_from_start(m), (std::vector<double>{0, 1, 4, 5, 99}));
}

TEST(ProxyAtomChains, BranchesEndChainsAndRingsStaySimple) {
    // A ring of six proxy atoms: three stay as a ring, two as a single bond.
    for (int max_length : {3, 2}) {
        SCOPED_TRACE(max_length);
        Molecule m;
        auto ring = test::add_chain(m, "X", 6);
        m.add_bond(ring[5], ring[0], 1);
        shorten_proxy_atom_chains(m, kProxy, max_length);
        expect_consistent(m);
        EXPECT_EQ(m.atoms.size(), static_cast<std::size_t>(max_length));
        EXPECT_EQ(m.bonds.size(), max_length == 3 ? 3u : 1u);
    }

    // X1-X2-X3(-C)-X4-X5-X6-X7: the branching atom has three bonds and splits the
    // run into chains X1-X2 (X1 has one bond, so only X2 counts) and X4-X5-X6.
    Molecule m;
    auto chain = test::add_chain(m, "X", 7);
    m.add_bond(chain[2], m.add_atom("C", 2, 1), 1);
    shorten_proxy_atom_chains(m, kProxy, 2);
    expect_consistent(m);
    EXPECT_EQ(m.atoms.size(), 7u);
    EXPECT_EQ(path_from_start(m), (std::vector<double>{0, 1, 2, 3, 5, 6}));
}

}  // namespace
}  // namespace quorvane

/*
 * Tests the four reactive-site finders on small heavy-atom structures built by drawn and chain,
 * whose atom indexes follow the order of their symbols. The tests are table-driven: each Case
 * pairs a structure factory, a search closure that receives the molecule's last atom index, and
 * the index of the expected atom or kNone. expect_found builds every structure afresh, runs its
 * search and compares atom pointers. The ambiguity tests check the exact MoleculeMapperError
 * message through message_of, and the range test runs all four finders through one three-argument
 * signature.
 */
#include "core/molecule/sites/reactive_sites.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/molecule/errors.h"
#include "core/molecule/model/molecule.h"
#include "testlib/molecule_consistency.h"
#include "testlib/test_drawing.h"

namespace quorvane {
namespace {

using test::message_of;
using MoleculePtr = std::unique_ptr<Molecule>;

// Atoms of the symbols (all drawn at the origin) and the bonds.
MoleculePtr drawn(const std::vector<std::string>& symbols,
                  const std::vector<test::BondRow>& bonds) {
    // Atom i of the molecule is symbols[i], which the index lists above each structure below rely
    // on.
    std::vector<test::AtomRow> atoms;
    for (const std::string& symbol : symbols) {
        atoms.push_back({symbol, 0, 0});
    }
    return test::molecule_of(atoms, bonds);
}

// Heavy-atom structures; hydrogens are implicit unless a case says otherwise.

// N0 CA1 C2 O3 OXT4 CB5 SG6
MoleculePtr cysteine() {
    // SG6 has one heavy neighbour, so it is the thiol, and OXT4 is the C-terminal hydroxyl.
    return drawn({"N", "C", "C", "O", "O", "C", "S"},
                 {{0, 1, 1}, {1, 2, 1}, {2, 3, 2}, {2, 4, 1}, {1, 5, 1}, {5, 6, 1}});
}

// N0 CA1 C2 O3 OXT4 CB5 CG6 SD7 CE8
MoleculePtr methionine() {
    return drawn(
        {"N", "C", "C", "O", "O", "C", "C", "S", "C"},
        {{0, 1, 1}, {1, 2, 1}, {2, 3, 2}, {2, 4, 1}, {1, 5, 1}, {5, 6, 1}, {6, 7, 1}, {7, 8, 1}});
}

// Residue form without the C-terminal hydroxyl: N0 CA1 C2 O3 CB4 OG5
MoleculePtr serine() {
    // Without an OXT, OG5 is the only oxygen single-bonded to carbon alone; O3 is double-bonded.
    return drawn({"N", "C", "C", "O", "C", "O"},
                 {{0, 1, 1}, {1, 2, 1}, {2, 3, 2}, {1, 4, 1}, {4, 5, 1}});
}

// Residue form: N0 CA1 C2 O3 CB4 CG5 OD1-6 OD2-7
MoleculePtr aspartic_acid_residue() {
    // C2 carries only O3, so CG5 is the one carboxyl carbon here, with OD2-7 as its hydroxyl.
    return drawn({"N", "C", "C", "O", "C", "C", "O", "O"},
                 {{0, 1, 1}, {1, 2, 1}, {2, 3, 2}, {1, 4, 1}, {4, 5, 1}, {5, 6, 2}, {5, 7, 1}});
}

// Free acid: the residue form plus OXT8 on C2.
MoleculePtr aspartic_acid() {
    MoleculePtr molecule = aspartic_acid_residue();
    // The new oxygen becomes atom 8 and makes C2 a second carboxyl, so the OH and acid searches
    // become ambiguous unless C2 is excluded.
    molecule->add_bond(molecule->atoms[2], molecule->add_atom("O", 0, 0), 1);
    return molecule;
}

// Residue form: N0 CA1 C2 O3 CB4 CG5 CD6 CE7 NZ8
MoleculePtr lysine() {
    // N0 and NZ8 are each single-bonded to one carbon, so they tie unless one is excluded or out
    // of range.
    return drawn(
        {"N", "C", "C", "O", "C", "C", "C", "C", "N"},
        {{0, 1, 1}, {1, 2, 1}, {2, 3, 2}, {1, 4, 1}, {4, 5, 1}, {5, 6, 1}, {6, 7, 1}, {7, 8, 1}});
}

// A chain of the symbols joined by single bonds.
MoleculePtr chain(const std::vector<std::string>& symbols) {
    std::vector<test::AtomRow> atoms;
    std::vector<test::BondRow> bonds;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        atoms.push_back({symbols[i], 0, 0});
        if (i > 0) {
            // Bond rows link i-1 to i, so {"S","C","C","S"} gives the bonds 0-1, 1-2 and 2-3.
            bonds.push_back({static_cast<int>(i - 1), static_cast<int>(i), 1});
        }
    }
    return test::molecule_of(atoms, bonds);
}

MoleculePtr acetate_drawn_charged() {
    // The fourth value gives O3 a charge of -1; C1 still has two bare oxygens whose bond orders
    // add up to 2+1=3.
    return test::molecule_of({{"C", 0, 0}, {"C", 0, 0}, {"O", 0, 0}, {"O", 0, 0, -1}},
                             {{0, 1, 1}, {1, 2, 2}, {1, 3, 1}});
}

MoleculePtr methyl_acetate() {
    // O3 is bonded to both C1 and C4, so C1 has only one bare oxygen and no oxygen is a hydroxyl.
    return drawn({"C", "C", "O", "O", "C"}, {{0, 1, 1}, {1, 2, 2}, {1, 3, 1}, {3, 4, 1}});
}

int last(const MoleculePtr& molecule) {
    // This is the inclusive stop for a whole-molecule search: cysteine's 7 atoms give 6.
    return static_cast<int>(molecule->atoms.size()) - 1;
}

// kNone serves both as "expect nullptr" and as "no explicit stop or exclusion" in the closures
// below.
constexpr int kNone = -1;

// One search over one structure and the index of the atom it must find.
struct Case {
    std::string name;
    std::function<MoleculePtr()> structure;
    std::function<Atom*(const Molecule&, int last)> search;
    int expected;
};

void expect_found(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        MoleculePtr molecule = c.structure();
        const Atom* found = c.search(*molecule, last(molecule));
        // Atoms are indexed only for a real expectation, so kNone never reaches atoms[-1].
        const Atom* expected = c.expected == kNone ? nullptr : molecule->atoms[c.expected];
        // Compares pointers, so the very atom object must be returned, not an equal one.
        EXPECT_EQ(found, expected)
            << c.name << ": found " << (found ? found->display_name() : "none");
    }
}

// The excluded atom by index, or none.
const Atom* atom_or_none(const Molecule& molecule, int index) {
    return index == kNone ? nullptr : molecule.atoms[index];
}

auto sulfur_in(int start, int stop = kNone) {
    // The stop is resolved per molecule: sulfur_in(0, 1) searches atoms 0..1, while sulfur_in(0)
    // searches up to the last atom.
    return [=](const Molecule& m, int last) {
        return find_reactive_sulfur(m, start, stop == kNone ? last : stop);
    };
}

auto hydroxyl_in(int start, int stop = kNone) {
    return [=](const Molecule& m, int last) {
        return find_reactive_OH(m, start, stop == kNone ? last : stop);
    };
}

auto amino_site_excluding(int excluded, int start = 0) {
    return [=](const Molecule& m, int last) {
        // atom_or_none turns kNone into a nullptr exclusion; start defaults to 0.
        return find_amino_site(m, start, last, atom_or_none(m, excluded));
    };
}

auto acid_site_excluding(int excluded) {
    return [=](const Molecule& m, int last) {
        return find_acid_site(m, 0, last, atom_or_none(m, excluded));
    };
}

auto make_chain(std::vector<std::string> symbols) {
    // symbols is captured by value, so the factory stays valid after make_chain returns.
    return [=] { return chain(symbols); };
}

TEST(FindReactiveSulfur, PrefersTheMostUnsaturatedSulfur) {
    expect_found({
        {"cysteine thiol", cysteine, sulfur_in(0), 6},
        {"methionine thioether", methionine, sulfur_in(0), 7},
        {"no sulfur", serine, sulfur_in(0), kNone},
        {"range holds one of two thiols", make_chain({"S", "C", "C", "S"}), sulfur_in(0, 1), 0},
        {"thiol beats thioether", make_chain({"C", "S", "C", "C", "S"}), sulfur_in(0), 4},
        {"thiol breaks an earlier thioether tie", make_chain({"C", "S", "C", "S", "C", "C", "S"}),
         sulfur_in(0), 6},
    });
}

TEST(FindReactiveSulfur, EqualSulfursAreAmbiguous) {
    for (auto symbols :
         std::vector<std::vector<std::string>>{{"S", "C", "C", "S"}, {"C", "S", "C", "S", "C"}}) {
        MoleculePtr molecule = chain(symbols);
        EXPECT_EQ(message_of<MoleculeMapperError>(
                      [&] { find_reactive_sulfur(*molecule, 0, last(molecule)); }),
                  "Multiple equally reactive sulfur atoms found.");
    }
}

TEST(FindReactiveOH, FindsTheOneHydroxylOnCarbon) {
    expect_found({
        {"serine side chain", serine, hydroxyl_in(0), 5},
        {"aspartic acid carboxyl hydroxyl", aspartic_acid_residue, hydroxyl_in(0), 7},
        {"cysteine C-terminal hydroxyl", cysteine, hydroxyl_in(0), 4},
        {"range without the hydroxyl", cysteine, hydroxyl_in(0, 3), kNone},
        {"hydroxyl on nitrogen", make_chain({"C", "N", "O"}), hydroxyl_in(0), kNone},
        {"hydrogen drawn on the oxygen", make_chain({"C", "O", "H"}), hydroxyl_in(0), kNone},
        {"ether", make_chain({"C", "O", "C"}), hydroxyl_in(0), kNone},
        {"ester", methyl_acetate, hydroxyl_in(0), kNone},
    });
}

TEST(FindReactiveOH, SecondHydroxylIsAmbiguous) {
    for (auto structure : std::vector<std::function<MoleculePtr()>>{
             make_chain({"O", "C", "C", "O"}), aspartic_acid}) {
        MoleculePtr molecule = structure();
        EXPECT_EQ(message_of<MoleculeMapperError>(
                      [&] { find_reactive_OH(*molecule, 0, last(molecule)); }),
                  "Multiple equally reactive OH sites found.");
    }
}

TEST(FindAminoSite, PrefersTheMostUnsaturatedNitrogenOtherThanTheExcluded) {
    expect_found({
        {"lysine without its backbone nitrogen", lysine, amino_site_excluding(0), 8},
        {"lysine range after the backbone nitrogen", lysine, amino_site_excluding(kNone, 1), 8},
        {"lysine without its side-chain nitrogen", lysine, amino_site_excluding(8), 0},
        {"primary beats secondary amine", make_chain({"C", "N", "C", "C", "N"}),
         amino_site_excluding(kNone), 4},
        {"only nitrogen excluded", serine, amino_site_excluding(0), kNone},
    });
}

TEST(FindAminoSite, EqualNitrogensAreAmbiguous) {
    MoleculePtr molecule = lysine();
    // With no exclusion, N0 and NZ8 tie.
    EXPECT_EQ(message_of<MoleculeMapperError>(
                  [&] { find_amino_site(*molecule, 0, last(molecule), nullptr); }),
              "Too many equally reactive candidate amino sites.");
}

TEST(FindAcidSite, FindsTheOneCarboxylCarbonOtherThanTheExcluded) {
    expect_found({
        {"aspartic acid without its backbone carbon", aspartic_acid, acid_site_excluding(2), 5},
        {"aspartic acid residue", aspartic_acid_residue, acid_site_excluding(kNone), 5},
        {"carboxylate drawn with a charge", acetate_drawn_charged, acid_site_excluding(kNone), 1},
        {"ester", methyl_acetate, acid_site_excluding(kNone), kNone},
        {"two single-bonded oxygens",
         [] {
             return drawn({"C", "C", "O", "O"}, {{0, 1, 1}, {1, 2, 1}, {1, 3, 1}});
         },
         acid_site_excluding(kNone), kNone},
        {"formic acid has too few bonds",
         [] {
             return drawn({"C", "O", "O"}, {{0, 1, 2}, {0, 2, 1}});
         },
         acid_site_excluding(kNone), kNone},
    });
}

TEST(FindAcidSite, SecondCarboxylIsAmbiguous) {
    MoleculePtr molecule = aspartic_acid();
    EXPECT_EQ(message_of<MoleculeMapperError>(
                  [&] { find_acid_site(*molecule, 0, last(molecule), nullptr); }),
              "Ambiguous/duplicate acid site found.");
}

TEST(ReactiveSiteFinders, CheckTheirAtomRange) {
    struct Finder {
        std::string name;
        std::function<Atom*(const Molecule&, int, int)> call;
    };
    const std::vector<Finder> finders = {
        {"find_reactive_sulfur", find_reactive_sulfur},
        {"find_reactive_OH", find_reactive_OH},
        {"find_amino_site", [](const Molecule& m, int start,
                               int stop) { return find_amino_site(m, start, stop, nullptr); }},
        {"find_acid_site", [](const Molecule& m, int start,
                              int stop) { return find_acid_site(m, start, stop, nullptr); }},
    };
    // Cysteine has 7 atoms: stop 7 and start -1 leave the list, while 6..6 is a valid one-atom
    // range.
    MoleculePtr molecule = cysteine();
    for (const Finder& finder : finders) {
        // The message is prefixed with each finder's own name.
        EXPECT_EQ(message_of<MoleculeMapperError>([&] { finder.call(*molecule, 3, 2); }),
                  finder.name + ": 'start_idx' must be <= 'stop_idx'.");
        EXPECT_THROW(finder.call(*molecule, 0, 7), std::out_of_range) << finder.name;
        EXPECT_THROW(finder.call(*molecule, -1, 0), std::out_of_range) << finder.name;
        EXPECT_NO_THROW(finder.call(*molecule, 6, 6)) << finder.name;
    }
}

}  // namespace
}  // namespace quorvane

/*
 * Checks the QvnMol writer against exact bytes, index width, block splitting, coordinate range,
 * out-of-range refusals and a failing stream. Most tests are tables of cases: each builds a
 * molecule, writes it through `written` and compares the `to_hex` text or the reader's result.
 * Only the width test reuses one molecule across cases; every other case starts from a fresh
 * `Molecule`.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "core/molecule/errors.h"
#include "core/molecule/model/molecule.h"
#include "core/molecule/qvnmol/qvnmol.h"
#include "testlib/expect_error.h"
#include "testlib/qvnmol_blobs.h"

namespace quorvane {
namespace {

using qvnmol_test::add_group;
using qvnmol_test::block_list;
using qvnmol_test::read_bytes;
using qvnmol_test::to_hex;
using qvnmol_test::written;

// A molecule builder paired with the full expected output, as space-separated upper-case hex
// bytes.
struct ExactCase {
    const char* name;
    std::function<void(Molecule&)> build;
    const char* expected;
};

TEST(QvnMolWriterTest, WritesSmallMoleculesByteForByte) {
    const std::vector<ExactCase> cases{
        {"empty", [](Molecule&) {}, "51 56 4E 4D 11 00 00 1A"},
        {"carbon at (1.5, -2.25)", [](Molecule& m) { m.add_element_atom(6, 1.5, -2.25); },
         "51 56 4E 4D 11 01 00 8F A9 03 00 A8 FF 1C 06 1A"},
        {"carbon-13 needs version 2",
         [](Molecule& m) { m.add_element_atom(6, 0, 0)->isotope = 13; },
         "51 56 4E 4D 21 01 00 00 00 00 00 00 00 00 06 49 02 00 0D 1A"},
        {"a charge keeps version 1", [](Molecule& m) { m.add_element_atom(7, 0, 0)->charge = -2; },
         "51 56 4E 4D 11 01 00 00 00 00 00 00 00 00 07 43 02 00 FE 1A"},
        {"wedged double bond",
         [](Molecule& m) {
             // The carbon is created before the call, so it is atom 0 and the partner atom is atom
             // 1.
             Atom* carbon = m.add_element_atom(6, 0, 0);
             m.add_bond(carbon, m.add_element_atom(8, 1, 0), 2, 1);
         },
         "51 56 4E 4D 11 02 01 00 00 00 00 00 00 00 06 00 71 02 00 00 00 00 08 00 01 29 1A"},
        {"R atom", [](Molecule& m) { m.add_rgroup_atom(2, m.add_element_atom(0, 0, 0), false); },
         "51 56 4E 4D 11 01 00 00 00 00 00 00 00 00 00 52 02 00 02 1A"},
        {"one atom in two slots and an empty slot",
         [](Molecule& m) {
             Atom* first = m.add_element_atom(0, 0, 0);
             Atom* second = m.add_element_atom(0, 0, 0);
             // Slot 3 is left unset, so the list keeps an empty entry between slots 2 and 4.
             m.set_attachment_point(1, first);
             m.set_attachment_point(2, first);
             m.set_attachment_point(4, second);
         },
         "51 56 4E 4D 11 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
         "41 06 00 01 00 02 01 04 1A"},
    };
    // The case name is streamed into the failure message so a mismatch shows which table row
    // broke.
    for (const ExactCase& c : cases) {
        Molecule molecule;
        c.build(molecule);
        EXPECT_EQ(to_hex(written(molecule)), c.expected) << c.name;
    }
}

TEST(QvnMolWriterTest, WritesARepeatingGroupAsHeaderAndAtomBlocks) {
    Molecule molecule;
    // Nine carbons joined by eight single bonds into a chain give the group atoms and cross bonds
    // real indices.
    for (int i = 0; i < 9; ++i) {
        molecule.add_element_atom(6, i, 0);
    }
    for (int i = 0; i < 8; ++i) {
        molecule.add_bond(molecule.atoms[i], molecule.atoms[i + 1], 1, 0);
    }
    add_group(molecule, 3, {1, 2, 5}, {4, 7});

    const std::string hex = to_hex(written(molecule));
    EXPECT_EQ(hex.substr(12, 2), "21");  // version 2 without any isotope
    const std::string blocks = "4E 0A 00 00 00 00 03 00 00 00 04 07 6E 07 00 00 00 00 01 02 05 1A";
    // Guards the substr below: without it a short output would make hex.size() - blocks.size()
    // wrap around.
    ASSERT_GE(hex.size(), blocks.size());
    // Only the tail is compared, so changes to the atom and bond records earlier in the output do
    // not affect this test.
    EXPECT_EQ(hex.substr(hex.size() - blocks.size()), blocks);
}

struct WidthCase {
    std::size_t atoms;
    std::size_t bonds;
    const char* header;  // magic, format byte and counts
};

TEST(QvnMolWriterTest, IndexWidthFollowsTheLargerCount) {
    const std::vector<WidthCase> cases{
        {255, 255, "51 56 4E 4D 11 FF FF"},
        {256, 0, "51 56 4E 4D 12 00 01 00 00"},
        {2, 65535, "51 56 4E 4D 12 02 00 FF FF"},
        {2, 65536, "51 56 4E 4D 14 02 00 00 00 00 00 01 00"},
    };
    // Grown from case to case where the counts allow, so the 65535 bonds are made once.
    Molecule molecule;
    for (const WidthCase& c : cases) {
        // Atoms and bonds can only be added, so a case needing fewer of either starts over; e.g.
        // 256/0 after 255/255 clears because 255 bonds exceed 0, while 2/65536 after 2/65535 just
        // adds one bond.
        if (molecule.atoms.size() > c.atoms || molecule.bonds.size() > c.bonds) {
            molecule.clear();
        }
        while (molecule.atoms.size() < c.atoms) {
            molecule.add_element_atom(6, 0, 0);
        }
        while (molecule.bonds.size() < c.bonds) {
            // Every bond joins atoms 0 and 1, which needs at least two atoms; every case has two
            // or more.
            molecule.add_bond(molecule.atoms[0], molecule.atoms[1], 1, 0);
        }
        const std::string bytes = written(molecule);
        const std::string header = c.header;
        // The low nibble of the format byte is the index width in bytes, as the expected headers
        // 11, 12 and 14 show.
        const std::size_t width = static_cast<std::size_t>(bytes[4] & 0xF);
        // The header is the 5-byte prefix plus two counts of width bytes each, so 7 bytes at width
        // 1 and 13 at width 4.
        EXPECT_EQ(to_hex(bytes.substr(0, 5 + 2 * width)), header) << c.atoms << "/" << c.bonds;
        // Eight bytes per atom, 2 * width + 1 per bond and one closing byte; e.g. 255/255 at width
        // 1 gives 7 + 2040 + 765 + 1 = 2813.
        EXPECT_EQ(bytes.size(), 5 + 2 * width + 8 * c.atoms + (2 * width + 1) * c.bonds + 1);
    }
}

struct SplitCase {
    const char* name;
    int atoms;
    int bonds;  // between atoms 0 and 1, to force a width
    int charged;
    int group_atoms;
    const char* blocks;
};

TEST(QvnMolWriterTest, CutsLongListsIntoBlocksOfWholeRecords) {
    // Block sizes show records are never split: at W 1 a charge takes 2 bytes, so 127 fill 254 and
    // the 128th opens a block of 2; at W 2, 85 three-byte records fill 255 and the 86th opens C3.
    const std::vector<SplitCase> cases{
        {"127 charges, W 1", 200, 0, 127, 0, "C254"},
        {"128 charges, W 1", 200, 0, 128, 0, "C254 C2"},
        {"86 charges, W 2", 256, 0, 86, 0, "C255 C3"},
        {"group of 255, W 1", 255, 0, 0, 255, "N8 n255 n8"},
        {"group of 300, W 2", 300, 0, 0, 300, "N8 n254 n254 n104"},
        // Both lists in one molecule: 65536 bonds are slow to make.
        {"52 charges and a group of 63, W 4", 63, 65536, 52, 63, "C255 C5 N8 n252 n8"},
    };
    for (const SplitCase& c : cases) {
        Molecule molecule;
        for (int i = 0; i < c.atoms; ++i) {
            // Only the first c.charged atoms get a charge, so the charge list holds exactly that
            // many records.
            molecule.add_element_atom(6, 0, 0)->charge = i < c.charged ? 1 : 0;
        }
        for (int i = 0; i < c.bonds; ++i) {
            molecule.add_bond(molecule.atoms[0], molecule.atoms[1], 1, 0);
        }
        if (c.group_atoms > 0) {
            std::vector<int> atoms;
            for (int i = 0; i < c.group_atoms; ++i) {
                atoms.push_back(i);
            }
            // The group covers atoms 0 through group_atoms - 1 and gets an empty fourth list.
            add_group(molecule, 2, atoms, {});
        }
        EXPECT_EQ(block_list(written(molecule)), c.blocks) << c.name;
    }
}

TEST(QvnMolWriterTest, CoordinatesUseTheWhole28BitRange) {
    // 13421.7727 and -13421.7728 scale by 10000 to 134217727 and -134217728, the ends of a signed
    // 28-bit range; y is half of x, so it stays inside as well.
    for (double coordinate : {13421.7727, -13421.7728, 0.00005}) {
        Molecule molecule;
        molecule.add_element_atom(6, coordinate, -coordinate / 2);
        Molecule back;
        read_bytes(written(molecule), back);
        // The reader is expected to return x rounded to four decimals; e.g. 0.00005 gives
        // round(0.5) = 1, so 0.0001.
        const double expected = std::round(coordinate * 10000) / 10000;
        EXPECT_DOUBLE_EQ(back.atoms[0]->x, expected) << coordinate;
    }
    Molecule tiny;
    tiny.add_element_atom(6, 0.00005, 0);
    // Each hex byte takes three characters, so offset 21 is byte 7 and 11 characters cover four
    // bytes.
    EXPECT_EQ(to_hex(written(tiny)).substr(21, 11), "10 00 00 00");  // X = 1
}

struct RefusalCase {
    const char* name;
    std::function<void(Molecule&)> build;
    const char* message;
};

TEST(QvnMolWriterTest, RefusesValuesThatWouldNotReadBack) {
    const auto atom = [](Molecule& m) { return m.add_element_atom(6, 0, 0); };
    // Each call makes two new carbons and one single bond between them.
    const auto bond = [atom](Molecule& m) { return m.add_bond(atom(m), atom(m), 1, 0); };
    // Declared outside the table so the foreign atom it supplies outlives the lambda call that
    // adds it.
    Molecule other;
    const char* const coordinate = "Atom coordinate is out of range [-13400.0000;+13400.0000].";
    const std::vector<RefusalCase> cases{
        {"x too large", [](Molecule& m) { m.add_element_atom(6, 13421.7728, 0); }, coordinate},
        {"y too small", [](Molecule& m) { m.add_element_atom(6, 0, -13421.7729); }, coordinate},
        {"x beyond 32 bits", [](Molecule& m) { m.add_element_atom(6, 1e12, 0); }, coordinate},
        {"y not a number", [](Molecule& m) { m.add_element_atom(6, 0, std::nan("")); }, coordinate},
        {"isotope 256", [atom](Molecule& m) { atom(m)->isotope = 256; },
         "Isotope number out of range (256, max. 255)."},
        {"negative isotope", [atom](Molecule& m) { atom(m)->isotope = -1; },
         "Isotope number out of range (-1, max. 255)."},
        {"charge 128", [atom](Molecule& m) { atom(m)->charge = 128; },
         "Charge out of range (128). Must be -128..127."},
        {"element 256", [](Molecule& m) { m.add_element_atom(256, 0, 0); },
         "Element number out of range (256). Must be 0..255."},
        {"bond order 16", [bond](Molecule& m) { bond(m)->order = 16; },
         "Bond order out of range (16). Must be 0..15."},
        {"stereo 8", [bond](Molecule& m) { bond(m)->stereo = 8; },
         "Bond stereo code out of range (8). Must be -8..7."},
        {"stereo -9", [bond](Molecule& m) { bond(m)->stereo = -9; },
         "Bond stereo code out of range (-9). Must be -8..7."},
        {"attachment point 128", [atom](Molecule& m) { m.set_attachment_point(128, atom(m)); },
         "Attachment point number out of range (128). Must be 1..127."},
        {"R-group number 17",
         [](Molecule& m) {
             Atom* r = m.add_element_atom(0, 0, 0);
             m.add_rgroup_atom(1, r, false);
             // The R-group number is set after add_rgroup_atom, so only the writer's own check can
             // catch it.
             r->rgroup = 17;
         },
         "R-group number/label out of range (17). Must be 1..16."},
        {"R-group atom turned carbon",
         [](Molecule& m) {
             Atom* r = m.add_element_atom(0, 0, 0);
             m.add_rgroup_atom(1, r, false);
             // The atom stays registered as an R-group atom while its element is no longer 0.
             r->element = 6;
         },
         "C@1 is not an R-group atom."},
        {"group without repeat count",
         [](Molecule& m) { m.add_repeating_group(std::make_unique<RepeatingGroup>(m)); },
         "Repeat count of a repeating group must be > 0."},
        {"248 cross bonds with W 1",
         [bond](Molecule& m) {
             bond(m);
             // The one bond keeps W at 1; the 248 cross bonds all repeat bond index 0.
             add_group(m, 2, {}, std::vector<int>(248, 0));
         },
         "Number of cross bonds of a repeating group out of range (248). Must be 0..247."},
        {"group atom of another molecule",
         [&other](Molecule& m) {
             add_group(m, 2, {}, {})->atoms.push_back(other.add_element_atom(6, 0, 0));
         },
         "Internal bug: A list of the molecule refers to a foreign repeating-group atom."},
    };
    for (const RefusalCase& c : cases) {
        Molecule molecule;
        c.build(molecule);
        std::ostringstream out;
        // Each case writes to its own string stream and must fail with QvnMolWriterError and
        // exactly this message.
        EXPECT_ERROR(write_qvnmol(molecule, out), QvnMolWriterError, c.message) << c.name;
    }
}

TEST(QvnMolWriterTest, ReportsAStreamThatTakesNothing) {
    struct FullDevice : std::streambuf {
        // A plain streambuf has no put buffer, so every character goes to overflow, and returning
        // eof makes each write fail.
        int_type overflow(int_type) override { return traits_type::eof(); }
    } device;
    std::ostream out(&device);
    Molecule molecule;
    molecule.add_element_atom(6, 0, 0);
    // Even a one-atom molecule must surface the stream failure as a writer error instead of
    // returning normally.
    EXPECT_ERROR(write_qvnmol(molecule, out), QvnMolWriterError, "Unable to write to stream.");
}

}  // namespace
}  // namespace quorvane

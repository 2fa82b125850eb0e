/*
 * Checks that the writer and reader agree on whole molecules, and that the reader holds up against
 * damaged and random bytes. A rich molecule is written at three sizes; it must read back with the
 * same summary and write back to the same bytes. `survives` is the core of the fuzz tests. It
 * allows only `QvnMolReaderError`, checks with `expect_consistent` that every pointer in a
 * molecule it did read belongs to that molecule, then does one more write and read cycle. Fixed
 * seeds make both fuzz tests repeat exactly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/molecule/errors.h"
#include "core/molecule/model/molecule.h"
#include "core/molecule/qvnmol/qvnmol.h"
#include "testlib/qvnmol_blobs.h"

namespace quorvane {
namespace {

using qvnmol_test::build_rich_molecule;
using qvnmol_test::read_bytes;
using qvnmol_test::summary;
using qvnmol_test::to_hex;
using qvnmol_test::written;

// `padding` and `bond_padding` are passed on to `build_rich_molecule`. `format` is the header byte
// the writer is expected to pick for that size.
struct RoundTripCase {
    int padding;
    int bond_padding;
    std::uint8_t format;
};

TEST(QvnMolRoundTripTest, KeepsEverythingTheFormatCarries) {
    // W goes from 1 to 2 to 4 as the padding grows, while the version stays 2.
    for (const RoundTripCase& c :
         std::vector<RoundTripCase>{{0, 0, 0x21}, {300, 0, 0x22}, {0, 65536, 0x24}}) {
        Molecule original;
        build_rich_molecule(original, c.padding, c.bond_padding);
        const std::string bytes = written(original);
        // Byte 4 is the format byte, the first byte after the four magic bytes.
        EXPECT_EQ(static_cast<std::uint8_t>(bytes.at(4)), c.format);

        Molecule back;
        back.chiral = false;
        read_bytes(bytes, back);
        EXPECT_EQ(summary(back), summary(original)) << "format " << int{c.format};
        // Writing again must give the same bytes, so the reader must keep every field the writer
        // uses, in the same order.
        EXPECT_EQ(written(back), bytes);
        // Not carried: name, comment, abbreviations; the chiral flag stays the target's.
        EXPECT_EQ(back.name(), "");
        EXPECT_EQ(back.comment(), "");
        EXPECT_TRUE(back.abbreviations.empty());
        EXPECT_FALSE(back.chiral);
    }
}

// An item is owned when its `index` points at a slot of `list` that holds that same pointer. This
// catches pointers into other molecules and stale indices.
template <class T>
bool owns(const OwnedList<T>& list, const T* item) {
    return item != nullptr && item->index >= 0 &&
           static_cast<std::size_t>(item->index) < list.size() && list[item->index] == item;
}

// What any molecule the reader makes must satisfy; `bytes` are what it was read from.
void expect_consistent(const Molecule& m, const std::string& bytes) {
    // Each atom's `index` must match its position and point back to `m`. Later checks use `owns`,
    // which depends on this.
    for (std::size_t i = 0; i < m.atoms.size(); ++i) {
        ASSERT_TRUE(m.atoms[i]->index == static_cast<int>(i) && m.atoms[i]->molecule == &m)
            << to_hex(bytes);
    }
    for (std::size_t i = 0; i < m.bonds.size(); ++i) {
        const Bond* bond = m.bonds[i];
        ASSERT_TRUE(bond->index == static_cast<int>(i) && owns(m.atoms, bond->atom1) &&
                    owns(m.atoms, bond->atom2))
            << to_hex(bytes);
    }
    // R-group atoms must be element 0, the same rule the reader enforces through the model when it
    // refuses "R-group on a carbon".
    for (const Atom* atom : m.rgroup_atoms) {
        ASSERT_TRUE(owns(m.atoms, atom) && atom->element == 0) << to_hex(bytes);
    }
    // Empty attachment slots are null and are allowed. Any slot that is not null must point to an
    // owned atom.
    for (const Atom* atom : m.attachment_points) {
        ASSERT_TRUE(atom == nullptr || owns(m.atoms, atom)) << to_hex(bytes);
    }
    // A group that is read must have a positive repeat count, and its atoms and cross bonds must
    // be owned by the molecule.
    for (const RepeatingGroup* group : m.repeating_groups) {
        ASSERT_TRUE(group->molecule == &m && group->repeat_count() > 0) << to_hex(bytes);
        for (const Atom* atom : group->atoms) {
            ASSERT_TRUE(owns(m.atoms, atom)) << to_hex(bytes);
        }
        for (const Bond* bond : group->cross_bonds) {
            ASSERT_TRUE(owns(m.bonds, bond)) << to_hex(bytes);
        }
    }
}

// Reads hostile bytes: only a QvnMolReaderError may come out, and a molecule
// that does come out is sound and writes and reads back unchanged.
bool survives(const std::string& bytes) {
    // Returns true only when the bytes read. `false` means a clean refusal, which the callers
    // count separately.
    Molecule molecule;
    try {
        read_bytes(bytes, molecule);
    } catch (const QvnMolReaderError&) {
        return false;
    }
    // Only reached after a successful read. The first write and read cycle may change the bytes,
    // for example by normalising W; after that, writing must be stable.
    expect_consistent(molecule, bytes);
    const std::string again = written(molecule);
    Molecule back;
    read_bytes(again, back);
    EXPECT_EQ(summary(back), summary(molecule)) << to_hex(bytes);
    EXPECT_EQ(written(back), again) << to_hex(bytes);
    return true;
}

TEST(QvnMolRoundTripTest, SurvivesMutationsOfAValidBlob) {
    Molecule rich;
    build_rich_molecule(rich);
    const std::string base = written(rich);
    // A fixed seed keeps each run and each failing input the same.
    std::mt19937 random(20240611);
    const std::vector<std::uint8_t> telling{0x00, 0x01, 0x7F, 0x80, 0xFF, 0x1A,
                                            'R',  'A',  'C',  'I',  'N',  'n'};
    int read = 0;
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = base;
        // Each round applies one to three edits to a fresh copy of the valid blob.
        const int mutations = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < mutations && !bytes.empty(); ++i) {
            const std::size_t at = random() % bytes.size();
            // The five edits are: a random byte, a byte from `telling`, an inserted byte, deleting
            // 1 to 4 bytes, and copying a run of up to 12 bytes from elsewhere into `at`.
            switch (random() % 5) {
                case 0:
                    bytes[at] = static_cast<char>(random());
                    break;
                case 1:
                    bytes[at] = static_cast<char>(telling[random() % telling.size()]);
                    break;
                case 2:
                    bytes.insert(at, 1, static_cast<char>(random()));
                    break;
                case 3:
                    bytes.erase(at, 1 + random() % 4);
                    break;
                default:
                    // `substr` cuts a run that would pass the end, so a copied run may be shorter
                    // than drawn.
                    bytes.insert(at, bytes.substr(random() % bytes.size(), 1 + random() % 12));
                    break;
            }
        }
        (survives(bytes) ? read : refused)++;
    }
    // Both paths must really be taken for the loop to prove anything.
    EXPECT_GT(read, 100);
    EXPECT_GT(refused, 100);
}

// Half the rounds are random bytes only. The other half start with a valid header, so the random
// tail reaches the block parser.
TEST(QvnMolRoundTripTest, SurvivesRandomBytes) {
    std::mt19937 random(7);
    const std::vector<std::uint8_t> formats{0x11, 0x12, 0x14, 0x21, 0x22, 0x24};
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        if (round % 2 == 0) {
            // A valid header with small counts, so that the random tail reaches the blocks.
            const std::uint8_t format = formats[random() % formats.size()];
            bytes = "QVNM";
            bytes += static_cast<char>(format);
            // Each count is one random byte of 0 to 3, followed by W − 1 zero bytes. For example,
            // format 0x14 gives one random byte and then three zeros.
            for (int count = 0; count < 2; ++count) {
                bytes += static_cast<char>(random() % 4);
                bytes.append((format & 0xF) - 1u, '\0');
            }
        }
        const std::size_t length = random() % 80;
        for (std::size_t i = 0; i < length; ++i) {
            bytes += static_cast<char>(random());
        }
        // The result is ignored. This test only needs no unexpected exception and no failed
        // expectation inside `survives`.
        survives(bytes);
    }
}

}  // namespace
}  // namespace quorvane

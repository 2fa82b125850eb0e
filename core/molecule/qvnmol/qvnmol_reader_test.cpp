/*
 * Checks `read_qvnmol` against hand-built hex inputs: what it reads correctly, the exact error
 * message for each kind of bad input, what it does to the target molecule when it fails, and how
 * it handles cut-off bytes and streams that cannot seek. Each input is a hex string that
 * `from_hex` turns into bytes. `outcome` runs the reader and turns a `QvnMolReaderError` into its
 * message, or "read" on success, so most tests can be written as tables of cases. The hex is built
 * from a header, counts of W bytes each, 8-byte atom records, bond records, tagged data blocks and
 * an end byte.
 */
#include <gtest/gtest.h>

#include <istream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "core/molecule/errors.h"
#include "core/molecule/model/molecule.h"
#include "core/molecule/qvnmol/qvnmol.h"
#include "testlib/qvnmol_blobs.h"

namespace quorvane {
namespace {

using qvnmol_test::build_rich_molecule;
using qvnmol_test::from_hex;
using qvnmol_test::summary;
using qvnmol_test::written;

// Header pieces and atom records for hand-made inputs.
const std::string kV1 = "51 56 4E 4D 11 ";
// The fifth header byte holds the version in its high nibble and W, the width of indices and
// counts, in its low nibble; the failure cases call 31 "version 3" and 13 "width 3".
const std::string kV2W2 = "51 56 4E 4D 22 ";
const std::string kV1W4 = "51 56 4E 4D 14 ";
// An 8-byte atom record; the summaries print this one as element 6. `kRAtom` reads as element 0,
// which is what an R-group atom needs.
const std::string kCarbon = "00 00 00 00 00 00 00 06 ";
const std::string kRAtom = "00 00 00 00 00 00 00 00 ";
// Three carbons joined by two single bonds, W = 1, no blocks and no end byte yet.
const std::string kChain = kV1 + "03 02 " + kCarbon + kCarbon + kCarbon + "00 01 18 01 02 18 ";

// These are compared as whole messages. `kOutOfRange` is different: it is only matched as the
// start of a message, because the text after it is not fixed here.
const std::string kEndInStream = "Premature end of input while reading stream.";
const std::string kEndInAtomsAndBonds = "Premature end of input while reading atoms and bonds.";
const std::string kEndInDataBlock = "Premature end of input while reading data block.";
const std::string kRecordSizeMismatch = "Data block size does not match record size.";
const std::string kOutOfRange = "class std::out_of_range: ";

// A stream that can only go forward, like a pipe: it cannot tell its length.
class ForwardOnlyBuffer : public std::streambuf {
  public:
    // Only the get area is set and no seek members are overridden, so `seekoff` keeps the
    // `std::streambuf` default and fails. The reader therefore cannot learn the input's length
    // from this stream.
    explicit ForwardOnlyBuffer(std::string bytes) : bytes_(std::move(bytes)) {
        setg(bytes_.data(), bytes_.data(), bytes_.data() + bytes_.size());
    }

  private:
    std::string bytes_;
};

// The message of the reader's failure, or "read" when it succeeded.
std::string outcome(std::istream& in, Molecule& molecule) {
    try {
        read_qvnmol(in, molecule);
        return "read";
    } catch (const QvnMolReaderError& e) {
        return e.what();
    }
}

// Reads into a new empty molecule, so the result depends only on `bytes`.
std::string outcome_of(const std::string& bytes) {
    Molecule molecule;
    std::istringstream in(bytes);
    return outcome(in, molecule);
}

struct ReadCase {
    const char* name;
    std::string hex;
    std::string expected;  // summary of the molecule read
};

// The first case shows that blocks map by atom index. For example, "41 02 02 03" puts atom 2 in
// slot 3 and leaves slot 2 empty, which prints as `[1,-,2]`. Groups are listed by their position,
// not by the order of their blocks.
TEST(QvnMolReaderTest, ReadsEveryKindOfBlock) {
    const std::vector<ReadCase> cases{
        {"all blocks, W 1",
         kV1 + "03 02 " + kCarbon + kCarbon + kRAtom + "00 01 18 01 02 18 " +
             "52 02 02 05 "                       // R5 on atom 2
             "5A 03 01 02 03 "                    // unknown tag, skipped by its length
             "43 04 00 FE 01 7F "                 // charges -2 and 127
             "49 02 01 FF "                       // isotope 255
             "41 04 00 01 01 01 41 02 02 03 "     // point 1 twice: the later atom stays
             "4E 08 01 00 00 00 02 00 00 00 "     // group 1 before group 0
             "4E 09 00 00 00 00 05 00 00 00 01 "  // group 0, cross bond 1
             "6E 05 00 00 00 00 01 6E 05 00 00 00 00 02 1A",
         "atom 0: el 6 (0.0000, 0.0000) q -2 iso 0 r 0\n"
         "atom 1: el 6 (0.0000, 0.0000) q 127 iso 255 r 0\n"
         "atom 2: el 0 (0.0000, 0.0000) q 0 iso 0 r 5\n"
         "bond 0: 0-1 order 1 stereo 0\n"
         "bond 1: 1-2 order 1 stereo 0\n"
         "attachment points [1,-,2]\n"
         "R-group atoms [2]\n"
         "group x5 atoms [1,2] cross bonds [1]\n"
         "group x2 atoms [] cross bonds []\n"},
        {"coordinates at the ends of the range, W 2",
         kV2W2 + "02 00 01 00 8F A9 03 00 A8 FF 1C 06 07 00 00 80 FF FF FF 08 00 00 01 00 29 " +
             "43 03 01 00 FF 1A",
         "atom 0: el 6 (1.5000, -2.2500) q 0 iso 0 r 0\n"
         "atom 1: el 8 (-13421.7728, 13421.7727) q -1 iso 0 r 0\n"
         "bond 0: 0-1 order 2 stereo 1\n"
         "attachment points []\nR-group atoms []\n"},
        {"W 4", kV1W4 + "01 00 00 00 00 00 00 00 " + kCarbon + "49 05 00 00 00 00 0D 1A",
         "atom 0: el 6 (0.0000, 0.0000) q 0 iso 13 r 0\n"
         "attachment points []\nR-group atoms []\n"},
    };
    // ASSERT ends the test at the first case that fails to read, because comparing a summary after
    // a failed read means nothing.
    for (const ReadCase& c : cases) {
        Molecule molecule;
        std::istringstream in(from_hex(c.hex));
        ASSERT_EQ(outcome(in, molecule), "read") << c.name;
        EXPECT_EQ(summary(molecule), c.expected) << c.name;
    }
}

// The counts replace the old atom and clear the name and comment. `chiral` is not touched, so it
// stays false. Reading stops right after the end byte.
TEST(QvnMolReaderTest, ReplacesTheTargetAndStopsAtTheEndByte) {
    Molecule molecule("old name");
    molecule.set_comment("old comment");
    molecule.chiral = false;
    molecule.add_element_atom(8, 1, 1);
    std::istringstream in(from_hex(kChain + "1A 2A"));
    read_qvnmol(in, molecule);
    EXPECT_EQ(molecule.atoms.size(), 3u);
    EXPECT_EQ(molecule.name(), "");
    EXPECT_EQ(molecule.comment(), "");
    EXPECT_FALSE(molecule.chiral);
    EXPECT_EQ(in.get(), 0x2A);  // the byte after the end byte is still there
}

// One row of the failure table. It holds the input as hex, the expected message, and whether that
// message must match whole or only as a prefix.
struct FailureCase {
    const char* name;
    std::string hex;
    std::string message;
    bool whole = true;  // else the message only begins so
};

TEST(QvnMolReaderTest, RefusesBadInputWithAClearMessage) {
    const std::vector<FailureCase> cases{
        {"nothing", "", kEndInStream},
        {"part of the magic", "51 56 4E", kEndInStream},
        {"wrong magic", "51 56 4E 58 11 00 00 1A",
         "Invalid header. A Quorvane binary molecule file must start with the four letters "
         "'QVNM'."},
        {"no format byte", "51 56 4E 4D", kEndInStream},
        {"version 3", "51 56 4E 4D 31 00 00 1A",
         "Invalid header version in Quorvane binary molecule file. This reader only supports "
         "version 1."},
        {"version 0", "51 56 4E 4D 01 00 00 1A",
         "Invalid header version in Quorvane binary molecule file. This reader only supports "
         "version 1."},
        {"width 3", "51 56 4E 4D 13 00 00 1A",
         "Invalid integer size in Quorvane binary molecule file header. The integer size must be "
         "1, 2, or 4."},
        {"width 0", "51 56 4E 4D 20 00 00 1A",
         "Invalid integer size in Quorvane binary molecule file header. The integer size must be "
         "1, 2, or 4."},
        {"half the counts", kV1 + "01", kEndInAtomsAndBonds},
        {"part of an atom", kV1 + "01 00 00 00 00", kEndInAtomsAndBonds},
        {"part of a bond", kV1 + "03 02 " + kCarbon + kCarbon + kCarbon + "00 01 18 01 02",
         kEndInAtomsAndBonds},
        {"4 billion atoms and bonds", kV1W4 + "FF FF FF FF FF FF FF FF 1A", kEndInAtomsAndBonds},
        {"65535 atoms", kV2W2 + "FF FF 00 00 " + kCarbon + "1A", kEndInAtomsAndBonds},
        {"no end byte", kChain, kEndInStream},
        {"skip past the end", kChain + "5A 05 01 1A", kEndInStream},
        {"unknown tag without length", kChain + "5A", kEndInStream},
        {"block without length", kChain + "43", kEndInDataBlock},
        {"part of a record", kChain + "43 02 00", kEndInDataBlock},
        {"part of a group header", kChain + "4E 08 00 00", kEndInDataBlock},
        {"R block of 5 bytes", kChain + "52 05 00 01 00 01 00 1A",
         "'R' data block size is not a multiple of its record size (5 <> n * 2)."},
        {"I block of 4 bytes, W 2", kV2W2 + "01 00 00 00 " + kCarbon + "49 04 00 00 0D 00 1A",
         "'I' data block size is not a multiple of its record size (4 <> n * 3)."},
        {"bond to atom 5 of 3", kV1 + "03 01 " + kCarbon + kCarbon + kCarbon + "00 05 18 1A",
         kOutOfRange, false},
        {"bond from an atom to itself", kV1 + "01 01 " + kCarbon + "00 00 18 1A",
         "class quorvane::MoleculeError: ", false},
        {"charge on atom 3 of 3", kChain + "43 02 03 01 1A", kOutOfRange, false},
        {"R-group on a carbon", kChain + "52 02 00 01 1A",
         "class quorvane::MoleculeError: C@1 is not an R-group atom."},
        {"one R atom registered twice", kV1 + "01 00 " + kRAtom + "52 04 00 01 00 02 1A",
         "class quorvane::MoleculeError: R1@1 is already an R-group atom."},
        {"R-group 17", kV1 + "01 00 " + kRAtom + "52 02 00 11 1A",
         "class quorvane::MoleculeError: R-group number/label out of range (17). Must be 1..16."},
        {"attachment point 0", kChain + "41 02 00 00 1A", kOutOfRange, false},
        {"attachment point -128", kChain + "41 02 00 80 1A", kOutOfRange, false},
        {"atoms before the header",
         kChain + "6E 05 00 00 00 00 00 4E 08 00 00 00 00 03 00 00 00 1A",
         "Duplicate repeating group data, or repeating group header is preceded by atom list "
         "(repeating group index 0)."},
        {"two headers", kChain + "4E 08 00 00 00 00 03 00 00 00 4E 08 00 00 00 00 03 00 00 00 1A",
         "Duplicate repeating group data, or repeating group header is preceded by atom list "
         "(repeating group index 0)."},
        {"repeat count 0", kChain + "4E 08 00 00 00 00 00 00 00 00 1A",
         "class quorvane::MoleculeError: Repeat count of a repeating group must be > 0."},
        {"repeat count -1", kChain + "4E 08 00 00 00 00 FF FF FF FF 1A",
         "class quorvane::MoleculeError: Repeat count of a repeating group must be > 0."},
        {"header block of 7 bytes", kChain + "4E 07 00 00 00 00 03 00 00 1A", kRecordSizeMismatch},
        {"atom block of 3 bytes", kChain + "6E 03 00 00 00 1A", kRecordSizeMismatch},
        {"odd header block, W 2",
         kV2W2 + "01 00 00 00 " + kCarbon + "4E 09 00 00 00 00 01 00 00 00 00 1A",
         kRecordSizeMismatch},
        {"atom block of 6 bytes, W 4",
         kV1W4 + "01 00 00 00 00 00 00 00 " + kCarbon + "6E 06 00 00 00 00 00 00 1A",
         kRecordSizeMismatch},
        {"odd header block for a group that has one, W 2",
         kV2W2 + "01 00 00 00 " + kCarbon + "4E 08 00 00 00 00 01 00 00 00 " +
             "4E 09 00 00 00 00 01 00 00 00 00 1A",
         "Duplicate repeating group data, or repeating group header is preceded by atom list "
         "(repeating group index 0)."},
        {"odd atom block for group -1, W 4",
         kV1W4 + "01 00 00 00 00 00 00 00 " + kCarbon + "6E 06 FF FF FF FF 00 00 1A",
         "class std::out_of_range: Repeating group index -1 is negative."},
        {"group 2 alone", kChain + "4E 08 02 00 00 00 03 00 00 00 1A",
         "Repeating group index 2 is out of range for the size of the input."},
        {"group 1 alone, room for another",
         kChain + "4E 08 01 00 00 00 03 00 00 00 5A 08 00 00 00 00 00 00 00 00 1A",
         "Missing header of repeating group (repeating group index 0)."},
        {"group without header", kChain + "6E 04 00 00 00 00 1A",
         "Missing header of repeating group (repeating group index 0)."},
        {"group 2147483647", kChain + "4E 08 FF FF FF 7F 03 00 00 00 1A",
         "Repeating group index 2147483647 is out of range for the size of the input."},
        {"group 1000", kChain + "6E 04 E8 03 00 00 1A",
         "Repeating group index 1000 is out of range for the size of the input."},
        {"group -1", kChain + "4E 08 FF FF FF FF 03 00 00 00 1A",
         "class std::out_of_range: Repeating group index -1 is negative."},
        {"cross bond 2 of 2", kChain + "4E 09 00 00 00 00 03 00 00 00 02 1A", kOutOfRange, false},
        {"group atom 3 of 3", kChain + "4E 08 00 00 00 00 03 00 00 00 6E 05 00 00 00 00 03 1A",
         kOutOfRange, false},
    };
    // When `whole` is false, the full message is added to the failure output, so the varying tail
    // can be seen.
    for (const FailureCase& c : cases) {
        const std::string message = outcome_of(from_hex(c.hex));
        if (c.whole) {
            EXPECT_EQ(message, c.message) << c.name;
        } else {
            EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.name << ": " << message;
        }
    }
}

// A failure in the header leaves the target as it was. Once the counts are read, the target is
// cleared, and a later failure keeps what was read up to that point, such as the charge on atom 1
// here.
TEST(QvnMolReaderTest, HeaderFailureLeavesTheMoleculeLaterFailureKeepsWhatWasRead) {
    Molecule molecule;
    molecule.add_element_atom(8, 1, 1);
    std::istringstream bad_version(from_hex("51 56 4E 4D 31 00 00 1A"));
    EXPECT_NE(outcome(bad_version, molecule), "read");
    ASSERT_EQ(molecule.atoms.size(), 1u);
    EXPECT_EQ(molecule.atoms[0]->element, 8);

    // Once the counts are read the old contents are gone, whatever follows.
    std::istringstream no_atoms(from_hex(kV1 + "02 00 00 00"));
    EXPECT_EQ(outcome(no_atoms, molecule), kEndInAtomsAndBonds);
    EXPECT_TRUE(molecule.atoms.empty());

    molecule.add_element_atom(8, 1, 1);
    std::istringstream no_end(from_hex(kChain + "43 02 01 01"));
    EXPECT_EQ(outcome(no_end, molecule), kEndInStream);
    ASSERT_EQ(molecule.atoms.size(), 3u);
    EXPECT_EQ(molecule.atoms[1]->charge, 1);
}

// Every proper prefix of a valid blob, from 0 bytes up to one byte short, must fail with one of
// the three "premature end" messages, never another error. The second padding value is the one
// that moves the writer to W 2 in the round-trip test.
TEST(QvnMolReaderTest, EveryTruncationEndsInAPrematureEndMessage) {
    for (int padding : {0, 300}) {
        Molecule rich;
        build_rich_molecule(rich, padding);
        const std::string bytes = written(rich);
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            const std::string message = outcome_of(bytes.substr(0, length));
            EXPECT_TRUE(message == kEndInStream || message == kEndInAtomsAndBonds ||
                        message == kEndInDataBlock)
                << "W for padding " << padding << ", " << length << " bytes: " << message;
        }
        EXPECT_EQ(outcome_of(bytes), "read");
    }
}

// Reads through `ForwardOnlyBuffer`, so the reader cannot find the length by seeking, and checks
// that the result matches the molecule that was written.
TEST(QvnMolReaderTest, StreamsThatCannotSeekReadTheSame) {
    Molecule rich;
    build_rich_molecule(rich);
    const std::string bytes = written(rich);
    ForwardOnlyBuffer buffer(bytes);
    std::istream in(&buffer);
    Molecule molecule;
    ASSERT_EQ(outcome(in, molecule), "read");
    EXPECT_EQ(summary(molecule), summary(rich));

    // Without a known length nothing may be created ahead of its data.
    ForwardOnlyBuffer ahead(from_hex(kChain + "4E 08 01 00 00 00 02 00 00 00 "
                                              "4E 08 00 00 00 00 02 00 00 00 1A"));
    std::istream ahead_in(&ahead);
    EXPECT_EQ(outcome(ahead_in, molecule),
              "Repeating group index 1 is out of range for the size of the input.");

    // With W 4, a count of 4294967295 atoms on a stream that cannot report its length must end as
    // a premature end, not as some other error.
    ForwardOnlyBuffer huge(from_hex(kV1W4 + "FF FF FF FF 00 00 00 00 " + kCarbon));
    std::istream huge_in(&huge);
    EXPECT_EQ(outcome(huge_in, molecule), kEndInAtomsAndBonds);
}

}  // namespace
}  // namespace quorvane

// Inline modification definitions: parsing with its messages and positions, registration,
// the writers, the SD records and the removal of "inline-mod" properties.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "core/base/base64.h"
#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/model/molecule.h"
#include "core/molecule/qvnmol/qvnmol.h"
#include "core/protein/errors.h"
#include "core/protein/inline/inline_modifications.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/expect_error.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

// Writes the molecule in the binary QVNM form and Base64-encodes it, which gives the fourth value
// of a definition.
std::string encoded(const Molecule& molecule) {
    std::ostringstream bytes;
    write_qvnmol(molecule, bytes);
    return base64_encode(bytes.str());
}

// Returns the same QVNM bytes without Base64, so the round-trip tests can compare structures byte
// for byte, including charge and isotope.
std::string qvnm_bytes(const Molecule& molecule) {
    std::ostringstream bytes;
    write_qvnmol(molecule, bytes);
    return bytes.str();
}

// Acetyl-lysine with a charged nitrogen and a carbon-13, as a definition's Base64 text.
std::shared_ptr<Molecule> rich_lysine() {
    auto molecule = test::acetyl_lysine();
    // The +1 charge and the carbon-13 show up in the written sum formula that
    // WrittenDefinitionsReadBack checks, ",C7[13C]1H15N2O2{+},".
    molecule->atoms[8]->charge = 1;
    molecule->atoms[4]->isotope = 13;
    return molecule;
}

// Made on first use: the residue drawings are not ready while statics initialise.
const std::string& lysine_text() {
    // Encoded once on the first call, then shared by every case that appends it.
    static const std::string text = encoded(*test::acetyl_lysine());
    return text;
}
// Acetyl-lysine with the given order on its first bond.
std::string lysine_with_bond_order(int order) {
    // Only the first bond changes, so the orders 0 and 4 used by RefusalsWithTheirPositions reach
    // the structure check with an otherwise valid structure.
    auto molecule = test::acetyl_lysine();
    molecule->bonds[0]->order = order;
    return encoded(*molecule);
}
const std::string& acetyl_text() {
    static const std::string text = encoded(*test::acetyl_terminal());
    return text;
}

// Gathers the out-parameters of parse_inline_mod so that each table case can compare them field by
// field.
struct Parsed {
    bool ok = false;
    std::string name;
    std::string kind;
    char letter = 0;
    std::int64_t position = 0;
    std::string error;
};

// The target starts as an empty molecule on the default periodic table. The position is seeded
// with `start`, so a test can see that the parser advances from the given start rather than from
// zero.
Parsed parse(const std::string& definition, std::int64_t start = 0) {
    Parsed result;
    Molecule target("", default_periodic_table());
    result.position = start;
    result.ok = parse_inline_mod(definition, result.name, result.kind, result.letter, target,
                                 result.position, result.error);
    return result;
}

// Covers the four-value form with and without the "inline-mod=" prefix, the older three-value form
// with its final comma, and bracketed names that hold commas or brackets themselves.
TEST(InlineModificationTest, ParsesTheFourValuesAndTheOlderThree) {
    const struct {
        std::string definition;
        std::string name;
        std::string kind;
    } cases[] = {
        {"K-residue,[AcK],C2H2O," + lysine_text(), "AcK", "K-residue"},
        {"inline-mod=K-residue,[AcK],C2H2O," + lysine_text(), "AcK", "K-residue"},
        {"N-terminal,[Ac],+C2H3O," + acetyl_text(), "Ac", "N-terminal"},
        {"K-residue,[AcK]," + lysine_text() + ",", "AcK", "K-residue"},
        // The name is taken by its brackets, so commas travel.
        {"K-residue,[a,b(c,d)],C2H2O," + lysine_text(), "a,b(c,d)", "K-residue"},
        {"K-residue,[[x,y]],C2H2O," + lysine_text(), "[x,y]", "K-residue"},
        // A formula that starts like the encoded structures but does not decode to one.
        {"K-residue,[Uq],UVZOAAAA1," + lysine_text(), "Uq", "K-residue"},
    };
    for (const auto& c : cases) {
        // Only the first 40 characters are traced, because the Base64 part makes a definition
        // long.
        SCOPED_TRACE(c.definition.substr(0, 40));
        const Parsed parsed = parse(c.definition);
        EXPECT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(parsed.name, c.name);
        EXPECT_EQ(parsed.kind, c.kind);
        // The letter is the first character of the kind, for example 'K' for "K-residue" and 'N'
        // for "N-terminal".
        EXPECT_EQ(parsed.letter, c.kind[0]);
    }
}

TEST(InlineModificationTest, RefusalsWithTheirPositions) {
    // Errors of lower layers come back prefixed with their class name and ": ", so this prefix
    // alone identifies structure-check failures.
    const std::string structure_check = "class quorvane::StructureCheckError: ";
    const struct {
        std::string definition;
        std::int64_t position;
        std::string error;
    } cases[] = {
        {"K-residue,[Foo],C2H2O", 0,
         "Not enough tokens in inline mod data block. Expected four comma-separated values."},
        {"K-residue", 0,
         "Not enough tokens in inline mod data block. Expected four comma-separated values."},
        {"K-residue,[Foo],C2H2O,", 22, "Missing encoded molfile."},
        {"KK-residue,[Foo],C,x", 0,
         "Invalid modification type 'KK-residue' - needs hyphen as its second character."},
        {"K-residues,[Foo],C,x", 0,
         "Invalid modification type 'K-residues' - must end with '-residue' or '-terminal'."},
        {"N-term,[Foo],C,x", 0, "Invalid modification type 'N-term'."},
        {"inline-mod=N-term,[Foo],C,x", 11, "Invalid modification type 'N-term'."},
        {"K-residue,Foo,C,x", 10,
         "Invalid modification name 'Foo' - the name must be enclosed in square brackets."},
        {"inline-mod=K-residue,Foo,C,x", 21,
         "Invalid modification name 'Foo' - the name must be enclosed in square brackets."},
        {"K-residue,[],C,x", 10,
         "Invalid modification name '[]' - must be a non-blank name enclosed in square "
         "brackets."},
        {"K-residue,[A],C,x", 10,
         "class std::runtime_error: Modification name may not be a standard 1-letter residue "
         "code."},
        {"K-residue,[a]],C,x", 10, "class std::runtime_error: Missing left square bracket."},
        {"K-residue,[Foo],C2H2O,!!!!", 22, "class quorvane::Base64DecoderError: "},
        {"K-residue,[Foo]," + lysine_text().substr(0, 12) + ",", 16,
         "class quorvane::QvnMolReaderError: "},
        {"K-residue,[Foo],C3,AAAA", 19, "class quorvane::QvnMolReaderError: "},
        {"K-residue,[Foo],C,ext," + lysine_text(), 18, ""},  // the fourth value runs to the end
        {"K-residue,[Foo],C," + encoded(*test::terminal_group({"C"}, false)), 18, structure_check},
        {"N-terminal,[Foo],C," + lysine_text(), 19, structure_check},
        // No molfile has them, and the expansion modes would build different formulas.
        {"K-residue,[Foo],C," + lysine_with_bond_order(0), 18,
         structure_check + "Bond cardinality out of range (0). Must be 1..3."},
        {"K-residue,[Foo],C," + lysine_with_bond_order(4), 18,
         structure_check + "Bond cardinality out of range (4). Must be 1..3."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.definition.substr(0, 40));
        // Every case starts at 100, so each expected position is an offset. For example,
        // "K-residue,[Foo],C2H2O," fails at its end, 22 characters in, which gives 122.
        // "inline-mod=N-term" fails at 11, just after the prefix. The truncated Base64 case is
        // read in the older three-value form and fails at 16, the start of its third value.
        const Parsed parsed = parse(c.definition, 100);
        EXPECT_FALSE(parsed.ok);
        EXPECT_EQ(parsed.position, 100 + c.position);
        // Messages of the lower layers are checked by their class only.
        if (c.error.ends_with(": ")) {
            // Only the class prefix is compared, since the text after it comes from the lower
            // layer.
            EXPECT_TRUE(parsed.error.starts_with(c.error)) << parsed.error;
        } else if (!c.error.empty()) {
            // An empty expected message skips the message check, as for the "ext," case, where
            // only the failing position is checked.
            EXPECT_EQ(parsed.error, c.error);
        }
    }
}

TEST(InlineModificationTest, ReadingABlockRegistersInTheProteinsOwnRegistry) {
    Protein protein;
    // A protein has no inline registry until the first definition is read into it.
    EXPECT_EQ(protein.inline_translator(), nullptr);
    read_inline_mod_block("K-residue,[AcK],C2H2O," + lysine_text(), protein);
    read_inline_mod_block("inline-mod=N-terminal,[Ac],+C2H3O," + acetyl_text(), protein);
    ASSERT_NE(protein.inline_translator(), nullptr);
    const auto record = protein.inline_translator()->name2modification("AcK");
    // The residue number comes from the kind's letter 'K'. The record has no UniProt name, because
    // a definition carries none.
    EXPECT_EQ(record->residue_number, 12);
    EXPECT_EQ(record->uniprot_name, "");
    EXPECT_FALSE(record->is_default_translator());
    // The record belongs to the inline registry, and its structure keys are not computed when it
    // is registered.
    EXPECT_FALSE(record->keys_computed());
    EXPECT_EQ(protein.inline_translator()->name2terminal_modification("Ac", 0)->name, "Ac");
    // Registration leaves the default registry untouched.
    EXPECT_EQ(default_translator().try_name2modification("AcK"), nullptr);

    // The message quotes the definition cut to its first 20 characters plus "...":
    // "K-residue,[Foo],C2H2" here and "K-residue,[Foo],C,UV" below. The position is the failing
    // parser position, 0 and 18.
    EXPECT_ERROR(read_inline_mod_block("K-residue,[Foo],C2H2O", protein), std::runtime_error,
                 "Unable to read inline modification 'K-residue,[Foo],C2H2...' error near "
                 "character 0: 'Not enough tokens in inline mod data block. Expected four "
                 "comma-separated values.'.");
    auto rgroup = test::with_attachment_points({1, 2, 0});
    // Marks the third atom as an R-group atom, which the structure check refuses at position 18.
    rgroup->add_rgroup_atom(1, rgroup->atoms[2], true);
    EXPECT_ERROR(read_inline_mod_block("K-residue,[Foo],C," + encoded(*rgroup), protein),
                 std::runtime_error,
                 "Unable to read inline modification 'K-residue,[Foo],C,UV...' error near "
                 "character 18: 'class quorvane::StructureCheckError: Residue structures are not "
                 "allowed to contain R-group atoms.'.");
    // Parsed, then refused by the registry.
    EXPECT_ERROR(read_inline_mod_block("X-terminal,[Foo],C," + acetyl_text(), protein),
                 std::runtime_error, "Invalid terminal symbol 'X'.");
    // The kind parses, but the residue table refuses the unknown letter with its own error class.
    EXPECT_ERROR(read_inline_mod_block("J-residue,[Foo],C," + lysine_text(), protein),
                 ResidueTableError, "Unknown residue symbol 'J'.");
    EXPECT_EQ(terminal_symbol2index('N'), 0);
    EXPECT_EQ(terminal_symbol2index('C'), 1);
    // Only the upper-case symbols are accepted.
    EXPECT_ERROR(terminal_symbol2index('c'), std::runtime_error, "Invalid terminal symbol 'c'.");
}

TEST(InlineModificationTest, WrittenDefinitionsReadBack) {
    Protein source;
    ModificationTranslator& own = source.make_inline_translator();
    // "Bz,(1)" sorts before "ac" because upper-case letters come before lower-case ones in byte
    // order. The comma in the name also tests the bracket-balanced reading on the way back.
    own.register_modification("ac", "", "", 'K', rich_lysine(), "", "");
    own.register_modification("Bz,(1)", "", "", 'C', test::acetyl_cysteine(), "", "");
    // C is registered before N, so the expected order shows that the writer groups by end rather
    // than by registration order.
    own.register_terminal_modification("Amide", ChainTerminal::kC, test::amide_terminal(), "");
    own.register_terminal_modification("Ac", ChainTerminal::kN, test::acetyl_terminal(), "");

    std::ostringstream out;
    // With '\n' as separator, each definition begins with a newline, so the first one is found at
    // offset 0.
    write_inline_mods(source, out, '\n');
    const std::string text = out.str();
    // N-terminal, residue ("Bz,(1)" before "ac" in byte order), then C-terminal definitions.
    EXPECT_EQ(text.find("\ninline-mod=N-terminal,[Ac],C2H3O1,UVZOT"), 0u) << text;
    const auto bz = text.find("\ninline-mod=C-residue,[Bz,(1)],C5H7N1O2S1,");
    const auto ac = text.find("\ninline-mod=K-residue,[ac],");
    const auto amide = text.find("\ninline-mod=C-terminal,[Amide],H2N1,");
    EXPECT_TRUE(bz != std::string::npos && ac != std::string::npos && amide != std::string::npos)
        << text;
    EXPECT_TRUE(bz < ac && ac < amide);
    EXPECT_NE(text.find(",C7[13C]1H15N2O2{+},"), std::string::npos) << text;

    Protein copy;
    std::istringstream lines(text);
    std::string line;
    // The leading separator yields an empty first line, which is skipped.
    while (std::getline(lines, line)) {
        if (!line.empty()) {
            read_inline_mod_block(line, copy);
        }
    }
    const ModificationTranslator& back = *copy.inline_translator();
    // Each residue record read back must have the same residue number and the same QVNM bytes as
    // the original.
    for (const auto& [name, record] : own.residue_modifications()) {
        const auto again = back.name2modification(name);
        EXPECT_EQ(again->residue_number, record->residue_number);
        EXPECT_EQ(qvnm_bytes(*again->structure), qvnm_bytes(*record->structure)) << name;
    }
    for (int terminal = 0; terminal < 2; ++terminal) {
        for (const auto& [name, record] : own.terminal_modifications(terminal)) {
            EXPECT_EQ(qvnm_bytes(*back.name2terminal_modification(name, terminal)->structure),
                      qvnm_bytes(*record->structure));
        }
    }

    // One definition with a name prefix; nothing for a protein without inline registry.
    std::ostringstream one;
    // The prefix goes inside the brackets ahead of the name, and the separator ' ' comes before
    // "inline-mod=".
    write_inline_terminal_mod(ChainTerminal::kC, *own.name2terminal_modification("Amide", 1), one,
                              ' ', "x_");
    EXPECT_TRUE(one.str().starts_with(" inline-mod=C-terminal,[x_Amide],H2N1,")) << one.str();
    std::ostringstream none;
    write_inline_mods(Protein(), none, ' ');
    write_inline_mods_sdfile(Protein(), none);
    // Both writers write nothing for a protein without an inline registry.
    EXPECT_EQ(none.str(), "");
}

TEST(InlineModificationTest, SdRecords) {
    Protein protein;
    ModificationTranslator& own = protein.make_inline_translator();
    own.register_modification("AcK", "", "", 'K', test::acetyl_lysine(), "", "");
    own.register_terminal_modification("Amide", ChainTerminal::kC, test::amide_terminal(), "");
    own.register_terminal_modification("Ac", ChainTerminal::kN, test::acetyl_terminal(), "");
    std::ostringstream out;
    write_inline_mods_sdfile(protein, out);
    const std::string text = out.str();
    // Every line ends with CR LF, the records N, C, then residues, each closed by "$$$$".
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        ASSERT_GT(at, 0u);
        ASSERT_EQ(text[at - 1], '\r') << at;
    }
    // The N-terminal record comes first, so its fields follow directly after the "M  END" line of
    // its molfile.
    const auto n =
        text.find("M  END\r\n>  <type>\r\nN-terminal\r\n\r\n>  <primary_name>\r\nAc\r\n");
    const auto c = text.find(">  <type>\r\nC-terminal\r\n\r\n>  <primary_name>\r\nAmide\r\n");
    const auto k = text.find(">  <type>\r\nK-residue\r\n\r\n>  <primary_name>\r\nAcK\r\n\r\n");
    EXPECT_TRUE(n != std::string::npos && n < c && c < k) << text;
    const auto residue = own.name2modification("AcK");
    EXPECT_NE(text.find(">  <structure_key>\r\n" + residue->structure_key() +
                        "\r\n\r\n>  <structure_key_mirrored>\r\n" +
                        residue->structure_key_mirrored() + "\r\n\r\n$$$$\r\n"),
              std::string::npos);
    EXPECT_TRUE(text.ends_with("$$$$\r\n"));
    std::size_t records = 0;
    for (std::size_t at = text.find("$$$$"); at != std::string::npos;
         at = text.find("$$$$", at + 1)) {
        ++records;
    }
    // One "$$$$" per modification: three registered, three records.
    EXPECT_EQ(records, 3u);
    // Only the one residue record carries a mirrored key, so the field occurs exactly once.
    EXPECT_EQ(text.find("structure_key_mirrored"), text.rfind("structure_key_mirrored"));
}

// A property is removed together with the white space before it. For example, "AK inline-mod = abc
// def" becomes "AK def". The property stays when it has no "=" or no value, when nothing precedes
// it, or when its name runs on as "inline-modx". A tab counts as white space, and the newline
// after a value stays.
TEST(InlineModificationTest, StripsInlineModProperties) {
    const struct {
        std::string text;
        std::string stripped;
    } cases[] = {
        {"AK inline-mod = abc def", "AK def"},
        {"AK inline-mod abc", "AK inline-mod abc"},
        {"inline-mod=abc", "inline-mod=abc"},
        {"X inline-mod=a inline-mod=b", "X"},
        {"X inline-mod=  ", "X inline-mod=  "},
        {"X\tinline-mod=a\nname=b", "X\nname=b"},
        {"X inline-mod= inline-mod=abc", "X inline-mod="},
        {"X inline-modx=a", "X inline-modx=a"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(strip_inline_mod_properties(c.text), c.stripped) << c.text;
    }
}

}  // namespace
}  // namespace quorvane

// Detection of the format of a protein argument, the order in which the readers are tried and
// the second read after unknown names were loaded from the database.

#include "core/api/protein_input.h"

#include <gtest/gtest.h>

#include <string>

#include "core/api/errors.h"
#include "core/api/library_test_support.h"
#include "core/protein/errors.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/expect_error.h"
#include "testlib/mdl_text.h"
#include "testlib/modification_rows.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

// The candidate flags as letters: H(VK), F(ASTA), G(PMAW), U(niProt), M(olfile).
std::string candidates(const std::string& text) {
    ProteinInput input;
    detect_input_format(text, input);
    std::string flags;
    flags += input.is_hvk ? "H" : "";
    flags += input.is_fasta ? "F" : "";
    flags += input.is_gpmaw ? "G" : "";
    flags += input.is_uniprot ? "U" : "";
    flags += input.is_molfile ? "M" : "";
    return flags;
}

// A molfile of ethane with the given header lines (name, program, comment) and line end.
std::string ethane(const std::string& header, const std::string& end = "\n") {
    std::string text = header;
    for (const std::string& line :
         {mdl_test::counts_line(2, 1), mdl_test::atom_line(0, 0, "C"),
          mdl_test::atom_line(1, 0, "C"), mdl_test::bond_line(1, 2, 1), std::string("M  END")}) {
        text += line + end;
    }
    return text;
}

TEST(ProteinInputDetection, CandidatesFromTheFirstCharacters) {
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        std::string text;
        std::string flags;
    };
    const Case cases[] = {
        {"H-AG-OH", "H"},
        {"(cyclo)-AG-(cyclo)", "H"},
        {"[Ac]-AG-OH", "H"},
        {"H-Ala-Gly-OH", "H"},
        {"  \t\r\nH-AG-OH", "H"},  // pasted with blanks and line breaks before it
        {bom + "H-AG-OH", "H"},
        {bom + "\n >name\nAG", "F"},
        {">name\nACDE\n", "F"},
        {"ID   TEST_HUMAN\n", "U"},
        {"\r\nID   TEST\n", "U"},
        {"IDX", ""},
        {"AGCDEF", ""},  // a bare sequence carries no mark
        {"Two chains$\nACD*", "G"},
        {"$\nACD*", "G"},   // the '$' ends the name line, even an empty name
        {"\n$\nACD*", ""},  // a break at the first byte ends the line before any '$'
        {"name$ \nACD", ""},
        {"name$", ""},
        {"name$\n", ""},  // the break is the last byte
        {">name$\nACD", "FG"},
        {std::string(297, 'x') + "$\nACD", "G"},
        {std::string(298, 'x') + "$\nACD", ""},  // the break at 299 is too far
        {ethane("\n\n\n"), "M"},  // a molfile's first line is its name, even when empty
        {ethane("name\r\nprogram\r\n\r\n", "\r\n"), "M"},
        {ethane("H-AG-OH\nprogram\n\n"), "HM"},
        {ethane("name\nprogram\ncomment\nextra\n"), ""},
        {ethane("  \nprogram\n\n"), "M"},  // not moved by the pasted-text rule
        {"a\nb\nc\n" + std::string(34, ' ') + "V3000", "M"},
        {"a\nb\nc\n" + std::string(34, ' ') + "V300", ""},
        {"a\nb\nc\n" + std::string(34, ' ') + "V4000", ""},
        {"a\nb\nc\n" + std::string(33, ' ') + "\nV2000", ""},
        {std::string(600, '\n'), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(candidates(c.text), c.flags) << "text: " << c.text;
    }
    EXPECT_ERROR(candidates("H-"), ProteinParseError,
                 "Input 'H-' is too short for a protein in HVK, GPMAW, UniProt, FASTA, or MDL "
                 "molfile format.");
    EXPECT_ERROR(candidates("\xC3\x84"), ProteinParseError,
                 "Input '\xC3\x84' is too short for a protein in HVK, GPMAW, UniProt, FASTA, or "
                 "MDL molfile format.");
    EXPECT_ERROR(candidates(""), ProteinParseError, "Empty input.");
}

TEST(ProteinInputDetection, PastedTextStart) {
    EXPECT_EQ(pasted_text_start(""), 0u);
    EXPECT_EQ(pasted_text_start("H-A"), 0u);
    EXPECT_EQ(pasted_text_start(" \t\r\n>"), 4u);
    EXPECT_EQ(pasted_text_start("\xEF\xBB\xBF  x"), 5u);
    EXPECT_EQ(pasted_text_start("  \xEF\xBB\xBFx"), 2u);  // a mark only counts first
    EXPECT_EQ(pasted_text_start("\xEF\xBB"), 0u);
    EXPECT_EQ(pasted_text_start("   "), 3u);
}

class ProteinInputTest : public test::LibraryFixture {
  protected:
    ProteinInput input_;
};

TEST_F(ProteinInputTest, ReadsTheFormatFoundAndKeepsOnlyItsFlag) {
    parse_protein_input("  H-AG-OH name=x", input_, false);
    EXPECT_TRUE(input_.is_hvk);
    EXPECT_FALSE(input_.is_molfile);
    EXPECT_EQ(input_.protein.name, "x");
    EXPECT_EQ(input_.protein.chains().size(), 1u);
    EXPECT_TRUE(input_.molecule.atoms.empty());

    parse_protein_input(ethane("ethane\nprogram\n\n"), input_, false);
    EXPECT_TRUE(input_.is_molfile);
    EXPECT_FALSE(input_.is_hvk);
    EXPECT_EQ(input_.molecule.atoms.size(), 2u);
    EXPECT_EQ(input_.molecule.name(), "ethane");
    EXPECT_TRUE(input_.protein.chains().empty());  // nothing of the last argument stays
}

TEST_F(ProteinInputTest, AFailedCandidateMakesWayForTheNext) {
    // A molfile titled like HVK: the HVK reader fails on the lines after the title.
    parse_protein_input(ethane("H-AG-OH\nprogram\n\n"), input_, false);
    EXPECT_TRUE(input_.is_molfile);
    EXPECT_FALSE(input_.is_hvk);
    EXPECT_EQ(input_.molecule.name(), "H-AG-OH");

    // The last candidate's error passes on.
    EXPECT_ERROR(parse_protein_input("H-AG", input_, false), HvkReaderError,
                 "[at end-of-input] A chain must end with an '-OH', '(' or '['.");
    EXPECT_ERROR(parse_protein_input("AGCDEF", input_, false), ProteinParseError,
                 "Input must be in HVK, GPMAW, UniProt, FASTA, or MDL molfile format.");
}

TEST_F(ProteinInputTest, PlainMolfileOnRequest) {
    // One blank before the counts line: no molfile mark, but readable as a molfile.
    const std::string shifted = ethane("name\nprogram\n\n ");
    EXPECT_ERROR(parse_protein_input(shifted, input_, false), ProteinParseError,
                 "Input must be in HVK, GPMAW, UniProt, FASTA, or MDL molfile format.");
    parse_protein_input(ethane("name\nprogram\n\n"), input_, true);
    EXPECT_TRUE(input_.is_molfile);
    EXPECT_THROW(parse_protein_input("H-AG-OH", input_, true), MdlReaderError);
    EXPECT_FALSE(input_.is_molfile);
}

TEST_F(ProteinInputTest, UnknownNamesAreLoadedAndTheTextReadAgain) {
    test::insert_modification(database_file(), {"M1", "AcetylK", "K", test::acetyl_lysine()});
    parse_protein_input("H-G[AcetylK]A-OH", input_, false);
    EXPECT_TRUE(input_.is_hvk);
    ASSERT_EQ(input_.protein.chains().size(), 1u);
    const Residue* residue = input_.protein.chains()[0]->residue(1);
    ASSERT_NE(residue->modification(), nullptr);
    EXPECT_EQ(residue->modification()->name, "AcetylK");
    EXPECT_NE(default_translator().try_name2modification("AcetylK"), nullptr);

    // A name the database lacks too: the second read's registry error, wrapped by its reader.
    const std::string message = test::message_of<HvkReaderError>(
        [&] { parse_protein_input("H-G[Nope]A-OH", input_, false); });
    EXPECT_NE(message.find("class quorvane::ModificationTranslatorError: The name 'Nope' cannot "
                           "be mapped to a residue"),
              std::string::npos)
        << message;
    EXPECT_EQ(unmapped_modification_names(), std::vector<std::string>{"Nope"});
}

TEST_F(ProteinInputTest, NamesLeftByAnEarlierCandidateNeverForceALoad) {
    // No database file: any load would fail.
    use_database(folder_.file("missing.database"), false);
    unmapped_modification_names() = {"LeftOver"};
    parse_protein_input(ethane("name\nprogram\n\n"), input_, false);
    EXPECT_TRUE(input_.is_molfile);

    input_.clear_flags();
    input_.is_molfile = true;
    unmapped_modification_names() = {"LeftOver"};
    read_protein_input(ethane("name\nprogram\n\n"), input_);
    EXPECT_TRUE(unmapped_modification_names().empty());
}

}  // namespace
}  // namespace quorvane

// The UniProt reader: chains and their unexpressed parts, each feature the reader takes, the
// feature-line columns, and entries that must be refused with a placed message.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "core/formats/uniprot/uniprot_reader.h"
#include "core/protein/errors.h"
#include "core/protein/inline/inline_modifications.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/expect_error.h"
#include "testlib/protein_consistency.h"
#include "testlib/protein_summary.h"
#include "testlib/sequence_file_test.h"

namespace quorvane {
namespace {

// Every placed message begins with this prefix, then the number of the input line concerned,
// counting the ID line as 1. After that comes ": " for the reader's own errors, or ", class
// <type>: " for errors raised by the protein model, the translator or the number conversion, as
// the expected messages below show.
const std::string kAt = "Reading from 'std::istream', line ";

// A feature line in the columns the reader takes.
std::string ft(const std::string& key, const std::string& from, const std::string& to,
               const std::string& description = "") {
    // The fixed-width format puts each field in the reader's columns. "FT   " fills columns 1-5,
    // the key left-aligned in eight fills 6-13, then a blank. From, right-aligned in six, fills
    // 15-20, then a blank, and to fills 22-27. So ft("CHAIN", 1, 30) gives "FT   CHAIN         1
    // 30", 27 characters. A key longer than eight pushes the positions right, and the 64-byte
    // buffer cuts anything past 63 characters.
    char line[64];
    std::snprintf(line, sizeof line, "FT   %-8s %6s %6s", key.c_str(), from.c_str(), to.c_str());
    // Seven blanks after column 27 put a description at column 35. Without one the line ends at
    // column 27, which the reader takes as an empty description (see ReadsFeatureColumns).
    return line + (description.empty() ? "" : "       " + description) + "\n";
}

// Numbers become their decimal text. The string overload stays for positions no integer can hold,
// such as "?" and "?5" in the failure cases.
std::string ft(const std::string& key, int from, int to, const std::string& description = "") {
    return ft(key, std::to_string(from), std::to_string(to), description);
}

// An entry: the ID line, header lines, the sequence in groups of ten and "//".
std::string entry(const std::string& header, const std::string& sequence) {
    // The ID and SQ lines both state the residue count, e.g. "110 AA.", and the SQ line ends with
    // a token weight. The header lines go between them unchanged, so each must end with "\n".
    std::string text = "ID   TEST_HUMAN              Reviewed;         " +
                       std::to_string(sequence.size()) + " AA.\n" + header + "SQ   SEQUENCE   " +
                       std::to_string(sequence.size()) + " AA;  1 MW;\n";
    // Each sequence line holds up to 60 letters, as groups of ten after four blanks plus each
    // group's own leading blank. 110 letters give one line of six groups and one of five. An empty
    // sequence gives no line, so "//" follows SQ directly.
    for (std::size_t line = 0; line < sequence.size(); line += 60) {
        text += "    ";
        // substr clips the last group at the end of the sequence, so an 86-letter sequence ends
        // its second line with a group of six.
        for (std::size_t group = line; group < std::min(line + 60, sequence.size()); group += 10) {
            text += " " + sequence.substr(group, 10);
        }
        text += "\n";
    }
    return text + "//\n";
}

// One fixture object, and so one protein, serves every case in a test. Each read therefore relies
// on the reader replacing the protein's whole content rather than adding to it.
class UniprotReaderTest : public test::SequenceFileTest {
  protected:
    // The protein summary with the terminal modifications ("AN=Acetyl") after it.
    std::string read(const std::string& text) {
        std::istringstream in(text);
        // The reader is the process-wide instance, so what it keeps between reads, such as
        // first_unmapped_line checked at the end, carries from case to case.
        UniprotReader::instance().read(in, protein);
        // Every successful read is checked for a consistent model before its summary is compared,
        // so a case passes only if the protein's parts agree with each other.
        test::expect_consistent(protein);
        // The summary writes a chain as "A:" plus its residues, with "d" for a D form and "[name]"
        // for a modification. Terminal modifications follow as "AN=" and "AC=" entries, and bonds
        // come after " | ", as the expected strings show.
        return test::summary_with_terminals(protein);
    }

    std::string failure(const std::string& text) {
        // The read runs inside the lambda so test::message_of can catch the UniprotReaderError and
        // return its text. The protein keeps what was read before the failure, which some cases
        // inspect afterwards.
        return test::message_of<UniprotReaderError>([&] {
            std::istringstream in(text);
            UniprotReader::instance().read(in, protein);
        });
    }
};

TEST_F(UniprotReaderTest, ReadsTheHeader) {
    const std::string header =
        "AC   P99999;\nDE   RecName: Full=Test\nDE   protein;\nCC   -!- FUNCTION: none.\n"
        "CC   second line\nCC\nXX   anything\n" +
        ft("CHAIN", 1, 30, "Test chain.");
    // The CHAIN covers all 30 letters, so there is one chain "A" with no unexpressed letters.
    EXPECT_EQ(read(entry(header, std::string(30, 'A'))), "A:" + std::string(30, 'A'));
    EXPECT_EQ(protein.id(), "TEST_HUMAN");
    // DE lines are joined with nothing between them, so "Full=Test" and "protein;" run together;
    // any blank must be in the text itself.
    EXPECT_EQ(protein.name, "RecName: Full=Testprotein;");
    // Each CC line gives one comment with its "CC   " prefix removed. A bare "CC" gives an empty
    // comment, and the XX line is dropped.
    EXPECT_EQ(protein.comments(),
              (std::vector<std::string>{"-!- FUNCTION: none.", "second line", ""}));
    // The chain takes its CHAIN description with the final '.' removed.
    EXPECT_EQ(protein.chains()[0]->name, "Test chain");
    // An entry name longer than the twelve characters of old entries is kept whole.
    read("ID   A0A023GPI8_CANAL Unreviewed; 3 AA.\nSQ   SEQUENCE   3 AA;\n     AAA\n//\n");
    // Sixteen characters followed by one blank still give the whole name, and this entry needs no
    // DE or FT lines.
    EXPECT_EQ(protein.id(), "A0A023GPI8_CANAL");
    // Lines ending in "\r\n" read like plain ones: the '\r' shows up neither in the name nor as a
    // residue, and an SQ line without counts is accepted.
    read("ID   CRLF_TEST\r\nDE   name\r\nSQ   SEQUENCE\r\n     AC\r\n//\r\n");
    EXPECT_EQ(protein.name, "name");
    EXPECT_EQ(test::protein_summary(protein), "A:AC");
}

TEST_F(UniprotReaderTest, CutsTheSequenceIntoChains) {
    // The 110 letters are G at 1-24, A at 25-86 and K at 87-110, so each span's letters show where
    // a cut fell.
    const std::string sequence = std::string(24, 'G') + std::string(62, 'A') + std::string(24, 'K');
    struct Case {
        std::string features;
        std::string summary;
        std::vector<std::string> leading;
        std::vector<std::string> trailing;
    };
    // Each case lists, per chain, the letters before it (leading) and after it (trailing). With
    // chains 90..110 and 25..54, the first chain is 30 A's led by 24 G's. The second is 21 K's led
    // by positions 55..89, i.e. 32 A's and three K's. Only the last chain gets trailing letters,
    // and here none, since it ends at 110.
    const Case cases[] = {
        {ft("CHAIN", 25, 110),
         "A:" + std::string(62, 'A') + std::string(24, 'K'),
         {std::string(24, 'G')},
         {""}},
        {ft("CHAIN", 1, 86),
         "A:" + std::string(24, 'G') + std::string(62, 'A'),
         {""},
         {std::string(24, 'K')}},
        // Sorted by their start; the letters between them lead the second chain.
        {ft("CHAIN", 90, 110) + ft("CHAIN", 25, 54),
         "A:" + std::string(30, 'A') + " B:" + std::string(21, 'K'),
         {std::string(24, 'G'), std::string(32, 'A') + "KKK"},
         {"", ""}},
        // PEPTIDE features only count without CHAIN features.
        {ft("PEPTIDE", 1, 2) + ft("PEPTIDE", 3, 4),
         "A:GG B:GG",
         {"", ""},
         {"", std::string(20, 'G') + std::string(62, 'A') + std::string(24, 'K')}},
        {ft("PEPTIDE", 1, 2) + ft("CHAIN", 100, 110),
         "A:" + std::string(11, 'K'),
         {std::string(24, 'G') + std::string(62, 'A') + std::string(13, 'K')},
         {""}},
        // Without either the whole sequence is one chain.
        {"", "A:" + sequence, {""}, {""}},
        {ft("SIGNAL", 1, 24) + ft("TRANSIT", 1, 2), "A:" + sequence, {""}, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.features);
        // With PEPTIDE 1..2 beside CHAIN 100..110 the PEPTIDE is ignored. The one chain then holds
        // 11 K's and is led by positions 1..99: 24 G's, 62 A's and 13 K's.
        EXPECT_EQ(read(entry(c.features, sequence)), c.summary);
        // ASSERT stops a case whose chain count differs, before the loop indexes past the end of
        // the expected lists.
        ASSERT_EQ(protein.chains().size(), c.leading.size());
        for (std::size_t i = 0; i < c.leading.size(); ++i) {
            EXPECT_EQ(protein.chains()[i]->leading_sequence, c.leading[i]);
            EXPECT_EQ(protein.chains()[i]->trailing_sequence, c.trailing[i]);
        }
    }
    // An empty sequence gives an empty summary, not an error.
    EXPECT_EQ(read(entry("", "")), "");
    // The overlap is found when the second chain is made, so the ProteinError is placed at the
    // third line, the CHAIN 50..110 feature.
    EXPECT_EQ(failure(entry(ft("CHAIN", 25, 60) + ft("CHAIN", 50, 110), sequence)),
              kAt +
                  "3, class quorvane::ProteinError: Chain (50..110) overlaps previous chain "
                  "(25..60).");
    // Spans are checked against the sequence before any chain is made.
    EXPECT_EQ(failure(entry(ft("CHAIN", 1, 10) + ft("CHAIN", 100, 111), sequence)),
              kAt + "3: feature stop position out of range (111). Must be 1..110.");
    EXPECT_TRUE(protein.chains().empty());
    // On an empty sequence the valid range is written "1..0", so even position 1 is out of range.
    EXPECT_EQ(failure(entry(ft("DISULFID", 1, 2), "")),
              kAt + "2: feature start position out of range (1). Must be 1..0.");
}

TEST_F(UniprotReaderTest, ReadsModifiedResidues) {
    struct Case {
        std::string features;
        std::string sequence;
        std::string summary;
    };
    // Short and UniProt names map alike, and an evidence note, surrounding blanks and an unknown
    // qualifier are dropped. A leading 'd', a "D-" name or /D-form marks the D form, while
    // /N-terminal= and /C-terminal= name terminal modifications. /D-form given twice leaves the
    // lysine in L form. "D-glycine" changes nothing, since glycine has no D form, while a modified
    // glycine ("MeG") takes one.
    const Case cases[] = {
        {ft("MOD_RES", 2, 2, "AcK."), "AKA", "A:A[AcK]A"},
        {ft("MOD_RES", 2, 2, "N6-acetyllysine."), "AKA", "A:A[AcK]A"},
        {ft("MOD_RES", 2, 2, "N6-acetyllysine (By similarity)."), "AKA", "A:A[AcK]A"},
        {ft("MOD_RES", 2, 2, "  AcK  ."), "AKA", "A:A[AcK]A"},
        {ft("MOD_RES", 2, 2, "dAcK."), "AKA", "A:Ad[AcK]A"},
        {ft("MOD_RES", 2, 2, "AcK. /D-form"), "AKA", "A:Ad[AcK]A"},
        {ft("MOD_RES", 2, 2, "D-phosphoserine."), "ASA", "A:Ad[PhosS]A"},
        {ft("MOD_RES", 2, 2, "MeG. /D-form"), "AGA", "A:Ad[MeG]A"},  // chiral on glycine
        {ft("MOD_RES", 2, 2, "/D-form"), "AKA", "A:AdKA"},
        {ft("MOD_RES", 2, 2, "/D-form /D-form"), "AKA", "A:AKA"},
        {ft("MOD_RES", 2, 2, "D-lysine."), "AKA", "A:AdKA"},
        {ft("MOD_RES", 2, 2, "D-glycine."), "AGA", "A:AGA"},  // glycine has no D form
        {ft("MOD_RES", 2, 2, "AcK /unknown-qualifier"), "AKA", "A:A[AcK]A"},
        {ft("MOD_RES", 1, 1, "AcK. /N-terminal=Acetyl"), "KAA", "A:[AcK]AA AN=Acetyl"},
        {ft("MOD_RES", 3, 3, "/C-terminal=Amide"), "KAA", "A:KAA AC=Amide"},
        // UniProt terminal names: the terminal group with its residue.
        {ft("MOD_RES", 1, 1, "N-acetylmethionine."), "MAA", "A:MAA AN=Acetyl"},
        {ft("MOD_RES", 1, 1, "N-acetyl-D-alanine."), "AAA", "A:dAAA AN=Acetyl"},
        {ft("MOD_RES", 1, 1, "N-acetylphosphoserine."), "SAA", "A:[PhosS]AA AN=Acetyl"},
        {ft("MOD_RES", 3, 3, "Alanine amide."), "GGA", "A:GGA AC=Amide"},
        // A one-residue chain carries both ends.
        {ft("CHAIN", 1, 1) + ft("MOD_RES", 1, 1, "Alanine amide."), "A", "A:A AC=Amide"},
        {ft("CHAIN", 1, 1) + ft("MOD_RES", 1, 1, "N-acetylalanine.") +
             ft("MOD_RES", 1, 1, "Alanine amide."),
         "A", "A:A AN=Acetyl AC=Amide"},
        {ft("CHAIN", 1, 1) + ft("MOD_RES", 1, 1, "AcK. /C-terminal=Amide /N-terminal=Acetyl"), "K",
         "A:[AcK] AN=Acetyl AC=Amide"},
        // A '/' inside a word is part of the name.
        {ft("MOD_RES", 2, 2, "AcK/x"), "AKA", "A:A[AcK/x]A"},
    };
    // "AcK/x" is registered for 'K' with test::acetyl_lysine() in the default translator, so the
    // last case maps.
    default_translator().register_modification("AcK/x", "", "", 'K', test::acetyl_lysine(), "", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.features);
        EXPECT_EQ(read(entry(c.features, c.sequence)), c.summary);
    }
}

// Lines as UniProt writes them: the name, then its qualifiers after a semicolon or an
// evidence note, wrapped onto continuation lines where long.
TEST_F(UniprotReaderTest, ReadsQualifiedModificationNames) {
    // "FT" and 32 blanks make a continuation line whose text starts at column 35, with columns
    // 6-29 blank. The preceding ft line ends in "\n", so this starts a new line.
    const std::string continued = "FT" + std::string(32, ' ');
    struct Case {
        std::string features;
        std::string summary;
    };
    // The name ends at the first ';', even with no blank after it. Everything after it is dropped,
    // including text on continuation lines ("MAPK8 /x."), as is a blank-led evidence note.
    // "N-acetylalanine; partial." still sets the N-terminal acetyl.
    const Case cases[] = {
        {ft("MOD_RES", 2, 2, "Phosphoserine; by CK2."), "A:A[PhosS]KA"},
        {ft("MOD_RES", 2, 2, "Phosphoserine; by PKA and PKB/AKT1."), "A:A[PhosS]KA"},
        {ft("MOD_RES", 2, 2, "Phosphoserine; by DYRK2, MAPK1, MAPK3 and") + continued +
             "MAPK8 /x.\n",
         "A:A[PhosS]KA"},
        {ft("MOD_RES", 2, 2, "Phosphoserine (Probable)."), "A:A[PhosS]KA"},
        {ft("MOD_RES", 2, 2, "Phosphoserine (Potential)."), "A:A[PhosS]KA"},
        {ft("MOD_RES", 2, 2, "Phosphoserine; by ULK1 (Probable)."), "A:A[PhosS]KA"},
        {ft("MOD_RES", 3, 3, "N6-acetyllysine; partial."), "A:AS[AcK]A"},
        {ft("MOD_RES", 3, 3, "N6-acetyllysine; alternate."), "A:AS[AcK]A"},
        {ft("MOD_RES", 3, 3, "N6-acetyllysine; alternate (By") + continued + "similarity).\n",
         "A:AS[AcK]A"},
        {ft("MOD_RES", 3, 3, "N6-acetyllysine;by EP300."), "A:AS[AcK]A"},
        {ft("MOD_RES", 1, 1, "N-acetylalanine; partial."), "A:ASKA AN=Acetyl"},
        // A note without its blank is part of the name, which may hold parentheses.
        {ft("MOD_RES", 3, 3, "AcK(Probable)."), "A:AS[AcK(Probable)]A"},
    };
    // "AcK(Probable)" is registered so the last case can show that "(Probable)" with no blank
    // before it stays in the name.
    default_translator().register_modification("AcK(Probable)", "", "", 'K', test::acetyl_lysine(),
                                               "", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.features);
        EXPECT_EQ(read(entry(c.features, "ASKA")), c.summary);
    }
    // The semicolon ends the name: what stands before it must be a name.
    EXPECT_EQ(failure(entry(ft("MOD_RES", 2, 2, "; by CK2."), "ASKA")),
              kAt + "2: Empty MOD_RES line.");
    // The qualifier is cut before lookup, so the message names only "Omega-N-methylarginine",
    // which the default translator does not map.
    EXPECT_EQ(failure(entry(ft("MOD_RES", 2, 2, "Omega-N-methylarginine; by PRMT1."), "ARKA")),
              kAt +
                  "2, class quorvane::ModificationTranslatorError: Unable to map "
                  "'Omega-N-methylarginine' to a residue modification or a terminal complex.");
}

// A residue modification is about the entry's own sequence: one that holds only in a variant
// is skipped, and of alternatives at one position the first is taken.
TEST_F(UniprotReaderTest, TakesOnlyModificationsOfTheEntrysSequence) {
    struct Case {
        std::string features;
        std::string summary;
    };
    // In the second case, position 2 takes phosphoserine and skips the alternative N-acetylserine,
    // and position 3 takes AcK and skips "Unmapped lysine". Variant notes are skipped even with an
    // evidence note after them. A skipped variant beside a partial modification leaves the partial
    // one in place. The last case counts a CROSSLNK as an alternative of a MOD_RES at the same
    // position.
    const Case cases[] = {
        {ft("MOD_RES", 3, 3, "N6-acetyllysine; alternate.") +
             ft("MOD_RES", 3, 3, "Phosphoserine; alternate."),
         "A:AS[AcK]A"},
        {ft("MOD_RES", 2, 2, "Phosphoserine; alternate (By similarity).") +
             ft("MOD_RES", 2, 2, "N-acetylserine; alternate.") +
             ft("MOD_RES", 3, 3, "N6-acetyllysine; alternate.") +
             ft("MOD_RES", 3, 3, "Unmapped lysine; by X; alternate."),
         "A:A[PhosS][AcK]A"},
        {ft("MOD_RES", 1, 1, "N-acetylserine; in variant Raleigh.") +
             ft("MOD_RES", 2, 2, "N6-acetyllysine; in variant X (By similarity)."),
         "A:ASKA"},
        {ft("MOD_RES", 1, 1, "N-acetylalanine; partial.") +
             ft("MOD_RES", 1, 1, "N-acetylserine; in variant Raleigh."),
         "A:ASKA AN=Acetyl"},
        // an isopeptide bond to another protein as a further alternative of a lysine
        {ft("MOD_RES", 3, 3, "N6-acetyllysine; alternate.") +
             ft("CROSSLNK", 3, 3,
                "Glycyl lysine isopeptide (Lys-Gly) (interchain with G-Cter in ubiquitin); "
                "alternate (By similarity)."),
         "A:AS[AcK]A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.features);
        EXPECT_EQ(read(entry(c.features, "ASKA")), c.summary);
        // Skipped features never reach the translator, so none of their names are recorded as
        // unmapped.
        EXPECT_TRUE(unmapped_modification_names().empty());
    }
    // Two modifications at one position that are not alternatives stay a contradiction, and
    // so does an alternative beside one that is not.
    for (const char* second : {"Phosphoserine.", "Phosphoserine; alternate."}) {
        EXPECT_EQ(failure(entry(ft("MOD_RES", 2, 2, "Phosphoserine.") + ft("MOD_RES", 2, 2, second),
                                "ASKA")),
                  kAt + "3: Residue 'S-2' is already modified.");
    }
    // The first alternative is read, and refused when the model cannot hold it.
    EXPECT_EQ(failure(entry(ft("CROSSLNK", 3, 3,
                               "Glycyl lysine isopeptide (Lys-Gly) (interchain with G-Cter in "
                               "ubiquitin); alternate.") +
                                ft("MOD_RES", 3, 3, "N6-acetyllysine; alternate."),
                            "ASKA")),
              kAt +
                  "2: Unsupported crosslink type 'Glycyl lysine isopeptide (Lys-Gly) (interchain "
                  "with G-Cter in ubiquitin)'.");
}

// Entries written from 2014 to 2019 give evidence tags after a description, on the feature line
// or on the lines after it, and in names and comments; the tags are no part of the text.
TEST_F(UniprotReaderTest, LeavesEvidenceTagsOut) {
    // "more" is the 34-character continuation prefix, so text after it starts at column 35; "tag"
    // is an evidence tag in braces with its final '.'.
    const std::string more = "FT                                ";
    const std::string tag = "{ECO:0000250|UniProtKB:Q9H900}.";
    struct Case {
        std::string features;
        std::string summary;
    };
    // Tags are dropped whether they follow the description on its line or fill continuation lines.
    // In the third case the tag spans two lines, and the second MOD_RES has "alternate." on its
    // continuation line yet is still skipped. In the last case the crosslink keeps its
    // /EndpointOne qualifier even though a tag follows.
    const Case cases[] = {
        {ft("MOD_RES", 2, 2, "Phosphoserine. {ECO:0000269|PubMed:10364224}."), "A:A[PhosS]KA"},
        {ft("MOD_RES", 2, 2, "Phosphoserine.") + more + tag + "\n", "A:A[PhosS]KA"},
        // Alternatives whose tags run on over two lines.
        {ft("MOD_RES", 2, 2, "Phosphoserine; alternate.") + more + "{ECO:0000244|PubMed:1,\n" +
             more + "ECO:0000269|PubMed:2}.\n" + ft("MOD_RES", 2, 2, "D-phosphoserine;") + more +
             "alternate. " + tag + "\n",
         "A:A[PhosS]KA"},
        {ft("MOD_RES", 1, 1, "N-acetylalanine; partial. {ECO:0000269|Ref.6}."), "A:ASKA AN=Acetyl"},
        {ft("MOD_RES", 2, 2, "Phosphoserine; by CK2.") + more + tag + "\n" +
             ft("CROSSLNK", 1, 3, "Cyclization /EndpointOne=Terminal.") + more + tag + "\n",
         "A:A[PhosS]KA | XL A1N-A3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.features);
        EXPECT_EQ(read(entry(c.features, "ASKA")), c.summary);
        EXPECT_TRUE(unmapped_modification_names().empty());
    }

    // Tags also leave DE and CC text. The blank before a DE tag goes with it, and CC lines holding
    // only a tag split over two lines vanish from the comments. "Evidence={...};" and its blank
    // are cut from a line that keeps "Type=Frameshift;".
    const std::string tagged =
        "DE   RecName: Full=Test protein {ECO:0000305};\n"
        "CC   -!- SIMILARITY: Belongs to the test family.\n" +
        std::string("CC       {ECO:0000255|HAMAP-\n") +
        "CC       Rule:MF_01317}.\n"
        "CC   -!- SEQUENCE CAUTION:\n"
        "CC       Sequence=AAA1.1; Type=Frameshift; Evidence={ECO:0000305};\n" +
        ft("CHAIN", 1, 4, "Test chain. {ECO:0000305}.") + more + "/FTId=PRO_0000000001.\n" +
        ft("DISULFID", 2, 3, "Interchain.") + more + tag + "\n";
    read(entry(tagged, "ACCA"));
    EXPECT_EQ(protein.name, "RecName: Full=Test protein;");
    // A comment keeps the indentation after the "CC   " prefix, so continued text starts with four
    // blanks.
    EXPECT_EQ(protein.comments(),
              (std::vector<std::string>{
                  "-!- SIMILARITY: Belongs to the test family.",
                  "-!- SEQUENCE CAUTION:", "    Sequence=AAA1.1; Type=Frameshift;"}));
    // The CHAIN's tag is removed and its continuation "/FTId=..." is joined with one blank. Only
    // the final '.' of the joined text goes, so the '.' after "Test chain" stays.
    EXPECT_EQ(protein.chains()[0]->name, "Test chain. /FTId=PRO_0000000001");
    ASSERT_EQ(protein.disulfide_bridges().size(), 1u);
    // DISULFID 2..3 joins two different cysteines, so it is read as a bridge, and the tag on its
    // continuation line leaves the plain name "Interchain".
    EXPECT_EQ(protein.disulfide_bridges()[0]->name, "Interchain");
}

// The start of an entry shaped as hemoglobin beta: the N-acetylalanine of the Raleigh variant
// (alanine for the entry's valine) beside the entry's own N-acetylvaline.
TEST_F(UniprotReaderTest, ReadsAnEntryWithAVariantModification) {
    // The default translator gets a terminal complex for "N-acetylvaline": an N-terminal acetyl on
    // valine, with the residue given as its position in residue_alphabet plus one.
    default_translator().register_terminal_mod_complex(
        "N-acetylvaline", "Acetyl", ChainTerminal::kN,
        static_cast<int>(residue_alphabet.find('V')) + 1, "", false);
    // INIT_MET and VARIANT are ignored, and CHAIN 2..147 leaves the initial M as leading letters.
    // The Raleigh N-acetylalanine is skipped, so it clashes neither with valine nor with the
    // acetyl already on the terminal. Of the two alternatives at 60, only AcK is applied.
    const std::string header =
        "AC   P68871;\nDE   RecName: Full=Hemoglobin subunit beta;\n" +
        ft("INIT_MET", 1, 1, "Removed.") + ft("CHAIN", 2, 147, "Hemoglobin subunit beta.") +
        ft("MOD_RES", 2, 2, "N-acetylvaline; partial.") +
        ft("MOD_RES", 2, 2, "N-acetylalanine; in variant Raleigh.") +
        ft("MOD_RES", 10, 10, "Phosphoserine.") + ft("MOD_RES", 13, 13, "Phosphothreonine.") +
        ft("MOD_RES", 60, 60, "N6-acetyllysine; alternate.") +
        ft("MOD_RES", 60, 60, "N6-(1-deoxy-D-fructos-1-yl)lysine; alternate.") +
        ft("VARIANT", 2, 2, "V -> A (in Raleigh; dbSNP:rs33949930).");
    const std::string sequence =
        "MVHLTPEEKSAVTALWGKVNVDEVGGEALGRLLVVYPWTQRFFESFGDLSTPDAVMGNPKVKAHGKKVLGAFSDGLAHLDNLKGTF"
        "ATLSELHCDKLHVDPENFRLLGNVLVCVLAHHFGKEFTPPVQAAYQKVVAGVANALAHKYH";
    read(entry(header, sequence));
    ASSERT_EQ(protein.chains().size(), 1u);
    const Chain& chain = *protein.chains()[0];
    // The chain starts at the entry's position 2, so position 1 is its only leading letter.
    EXPECT_EQ(chain.leading_sequence, "M");
    ASSERT_TRUE(chain.terminal(ChainTerminal::kN)->modification());
    EXPECT_EQ(chain.terminal(ChainTerminal::kN)->modification()->name, "Acetyl");
    std::vector<std::string> modified;
    for (const auto& residue : chain.residues()) {
        if (residue->modification()) {
            // Residue indexes count from 0 within the chain, and the chain starts at position 2,
            // so adding 2 restores the entry's numbering: index 8 is serine 10.
            modified.push_back(residue->letter() + std::to_string(residue->index() + 2) + " " +
                               residue->modification()->name);
        }
    }
    // Valine 2 is absent because its acetyl sits on the chain's terminal, not on the residue; the
    // variant and second alternative left nothing.
    EXPECT_EQ(modified, (std::vector<std::string>{"S10 PhosS", "T13 PhosT", "K60 AcK"}));
    EXPECT_TRUE(unmapped_modification_names().empty());
}

TEST_F(UniprotReaderTest, ReadsBridgesAndCrosslinks) {
    struct Case {
        std::string features;
        std::string sequence;
        std::string summary;
    };
    // Bridge positions are entry positions mapped onto chains: with chains 1..3 and 4..6, position
    // 5 is B2. /EndpointOne=Terminal marks the first position's N end ("A1N"), and
    // /EndpointTwo=Terminal the second's C end ("A4C"). Both together give "cyclo". On a
    // one-residue chain the qualifier names the end, so 1..3 with /EndpointOne=C-terminal links
    // chain A's C end to B2.
    const Case cases[] = {
        {ft("DISULFID", 7, 14, "Interchain."), "AAAAAACAAAAAAC", "A:AAAAAACAAAAAAC | SS A7-A14"},
        {ft("CHAIN", 1, 3) + ft("CHAIN", 4, 6) + ft("DISULFID", 2, 5), "ACAACA",
         "A:ACA B:ACA | SS A2-B2"},
        {ft("CROSSLNK", 1, 4, "Cyclization. /EndpointOne=Terminal"), "AAAD", "A:AAAD | XL A1N-A4"},
        {ft("CROSSLNK", 1, 4, "Cyclization. /EndpointTwo=Terminal"), "KAAA", "A:KAAA | XL A1-A4C"},
        {ft("CROSSLNK", 1, 4, "Thioether."), "CAAS", "A:CAAS | TE A1-A4"},
        {ft("CROSSLNK", 1, 4, "Cyclization. /EndpointOne=Terminal /EndpointTwo=Terminal"), "GGGG",
         "A:GGGG | cyclo A"},
        // On a one-residue chain the qualifier names the end.
        {ft("CHAIN", 1, 1) + ft("CHAIN", 2, 3) +
             ft("CROSSLNK", 1, 1, "Cyclization. /EndpointOne=N-terminal /EndpointTwo=C-terminal"),
         "GAA", "A:G B:AA | cyclo A"},
        {ft("CHAIN", 1, 1) + ft("CHAIN", 2, 3) +
             ft("CROSSLNK", 1, 3, "Cyclization. /EndpointOne=C-terminal"),
         "GAK", "A:G B:AK | XL A1C-B2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.features);
        EXPECT_EQ(read(entry(c.features, c.sequence)), c.summary);
    }
    // A description with no final '.' is kept as it stands.
    read(entry(ft("DISULFID", 1, 2, "Redox-active"), "CC"));
    EXPECT_EQ(protein.disulfide_bridges()[0]->name, "Redox-active");
}

TEST_F(UniprotReaderTest, ReadsFeatureColumns) {
    // A description running over continuation lines is joined with one blank; a final '.' is
    // removed from the joined text only.
    const std::string joined = ft("CHAIN", 1, 3, "A name cut at") +
                               "FT                                a blank. and. more.\n";
    read(entry(joined, "AAA"));
    EXPECT_EQ(protein.chains()[0]->name, "A name cut at a blank. and. more");
    // Nothing past the end of a line: no description.
    read(entry("FT   DISULFID      1      2\n", "CC"));
    EXPECT_EQ(protein.disulfide_bridges()[0]->name, "");
    // Keys the reader does not take are not looked at.
    EXPECT_EQ(read(entry("FT   TRANSIT       1      ?       Mitochondrion.\n"
                         "FT   VARIANT     <99   >100\n",
                         "AAA")),
              "A:AAA");
}

TEST_F(UniprotReaderTest, ReadsInlineDefinitions) {
    Protein source;
    // The source protein's own inline translator holds Ac1 and Ac2, so the block written from it
    // defines both names for the read below.
    ModificationTranslator& own = source.make_inline_translator();
    own.register_terminal_modification("Ac1", ChainTerminal::kN, test::acetyl_terminal(), "");
    own.register_modification("Ac2", "", "", 'K', test::acetyl_lysine(), "", "");
    std::ostringstream written;
    // write_inline_mods writes the definitions with '|' as separator. The first character is
    // dropped, and the rest is split five characters past the first '|'. This spreads the block
    // over two CC lines, the second indented two blanks further.
    write_inline_mods(source, written, '|');
    const std::string both = written.str().substr(1);
    const std::size_t bar = both.find('|');
    const std::string header = "CC   ** Vantrel inline-mod begin **\nCC   " +
                               both.substr(0, bar + 5) + "\nCC     " + both.substr(bar + 5) +
                               "\nCC   ** Vantrel inline-mod end **\nCC   after\n" +
                               ft("MOD_RES", 1, 1, "Ac2. /N-terminal=Ac1");
    // The MOD_RES uses both inline names, Ac2 on the lysine and Ac1 on the N-terminal. The markers
    // and the block between them stay out of the comments, leaving only "after".
    EXPECT_EQ(read(entry(header, "KA")), "A:[Ac2]A AN=Ac1");
    // The residue's modification comes from the protein's inline translator, not from the default
    // one.
    EXPECT_FALSE(protein.chains()[0]->residue(0)->modification()->is_default_translator());
    EXPECT_EQ(protein.comments(), (std::vector<std::string>{"after"}));

    // An end marker with no open block fails at its own line, the second.
    EXPECT_EQ(failure(entry("CC   ** Vantrel inline-mod end **\n", "A")),
              kAt +
                  "2: Inline modification data block is inconsistent: An 'end' tag was "
                  "encountered but the inline mod data block was never opened with a 'begin' "
                  "tag.");
    // A second begin inside an open block fails at the third line, where it stands.
    EXPECT_EQ(failure(entry("CC   ** Vantrel inline-mod begin **\n"
                            "CC   ** Vantrel inline-mod begin **\n",
                            "A")),
              kAt +
                  "3: Inline modification data block is inconsistent: A 'begin' tag was "
                  "encountered while reading an inline mod data block - the previous block "
                  "should be closed with an 'end' tag first.");
}

TEST_F(UniprotReaderTest, FailsWithPlacedMessages) {
    const std::string protein_error = ", class quorvane::ProteinError: ";
    struct Case {
        std::string text;
        std::string message;
    };
    // Input not starting with "ID" fails at the first line, and input ending before "//" is placed
    // one past its last line. A position starting at column 22 with columns 15-20 blank, as in
    // "MOD_RES         853", counts as the newer layout. "<" and ">" are fuzzy positions, and
    // other non-numbers a BadConversion, each quoting the six-column field. CHAIN 1 beside CHAIN 3
    // fails at the fourth line, since position 2 lies between expressed chains. A terminal tag
    // must sit on its own end: position 2 of "AAA" is no end, and of "AA" it is the C end.
    const Case cases[] = {
        {"", kAt + "1: Uniprot files must start with an ID line."},
        {"IDX  A\n", kAt + "1: Uniprot files must start with an ID line."},
        {">sp|P1\nAC\n", kAt + "1: Uniprot files must start with an ID line."},
        {"ID   lower_case\nSQ\n//\n", kAt + "1" + protein_error +
                                          "Invalid character 'l' in ID value 'lower_case'. Only "
                                          "uppercase alphanumerics and underscore allowed."},
        {"ID   X\nDE   x\n", kAt + "3: Premature end of input."},
        {"ID   X\nSQ\n     AC\n", kAt + "4: Premature end of input."},
        // An entry without its sequence ends at its "//", not in the next entry.
        {"ID   X\nDE   x\n//\nID   Y\nSQ\n     A\n//\n",
         kAt + "3: The entry ends without a sequence: it has no 'SQ' line."},
        {"ID   X\nSQ\n     AC1\n//\n",
         kAt + "3, class quorvane::ResidueTableError: Unknown residue symbol '1'."},
        {entry("FT                                continued\n", "A"),
         kAt + "2: feature continuation line without previous feature line to continue."},
        {entry("FT   CHAIN           1..246\nFT                   /note=\"x\"\n", "A"),
         kAt + "2: Unsupported feature-table layout: feature locations from column 22 (such as "
               "'1..246') and '/note=' lines are not read; features need the layout with "
               "positions in columns 15-20 and 22-27."},
        {entry("FT   MOD_RES         853\n", "A"),
         kAt + "2: Unsupported feature-table layout: feature locations from column 22 (such as "
               "'1..246') and '/note=' lines are not read; features need the layout with "
               "positions in columns 15-20 and 22-27."},
        {entry("FT   CHAIN        <1      3\n", "AAA"),
         kAt + "2: Fuzzy chains are not supported (str2int(\"    <1\"))."},
        {entry("FT   DISULFID      1     >3\n", "CAC"),
         kAt + "2: Fuzzy chains are not supported (str2int(\"    >3\"))."},
        {entry("FT   DISULFID      x      3\n", "CAC"),
         kAt + "2, class quorvane::BadConversion: str2int(\"     x\")."},
        {entry("FT   DISULFID\n", "CAC"), kAt + "2: The feature start position is missing."},
        {entry("FT   DISULFID      1\n", "CAC"), kAt + "2: The feature stop position is missing."},
        // A bridge to another protein names one cysteine as both ends.
        {entry(ft("DISULFID", 2, 2, "Interchain."), "CCC"),
         kAt + "2: A disulfide bond to another protein is not supported: the DISULFID feature "
               "names one cysteine (position 2) as both ends."},
        {entry(ft("CHAIN", 1, 3) + ft("DISULFID", 3, 3, "Interchain (with C-41 in CD4).") +
                   ft("MOD_RES", 3, 3, "AcK"),
               "CCC"),
         kAt + "3: A disulfide bond to another protein is not supported: the DISULFID feature "
               "names one cysteine (position 3) as both ends."},
        // The layout of today's entries is refused before its interchain bond.
        {entry("FT   DISULFID        2\nFT                   /note=\"Interchain\"\n", "CCC"),
         kAt + "2: Unsupported feature-table layout: feature locations from column 22 (such as "
               "'1..246') and '/note=' lines are not read; features need the layout with "
               "positions in columns 15-20 and 22-27."},
        // Unknown and uncertain positions, in every feature that has positions.
        {entry(ft("MOD_RES", "?", "5", "Phosphoserine."), "SSSSS"),
         kAt + "2: Unknown positions are not supported: the MOD_RES feature gives '?' as its "
               "feature start position."},
        {entry(ft("MOD_RES", "?5", "?5", "Phosphoserine."), "SSSSS"),
         kAt + "2: Unknown positions are not supported: the MOD_RES feature gives '?5' as its "
               "feature start position."},
        {entry(ft("CHAIN", 1, 5) + ft("DISULFID", "1", "?"), "CCCCC"),
         kAt + "3: Unknown positions are not supported: the DISULFID feature gives '?' as its "
               "feature stop position."},
        {entry(ft("CHAIN", "?", "5", "A chain."), "CCCCC"),
         kAt + "2: Unknown positions are not supported: the CHAIN feature gives '?' as its "
               "feature start position."},
        {entry(ft("DISULFID", 3, 1), "CAC"),
         kAt + "2: feature start position cannot be greater than feature stop position."},
        {entry(ft("CHAIN", 1, 1) + ft("CHAIN", 3, 3) + ft("DISULFID", 1, 2), "CCC"),
         kAt + "4" + protein_error +
             "UniProt residue number (2) is not within an expressed "
             "chain."},
        {entry(ft("MOD_RES", 1, 2, "AcK"), "KK"),
         kAt + "2: MODRES feature start position cannot differ from stop position."},
        {entry(ft("MOD_RES", 1, 1, "."), "KK"), kAt + "2: Empty MOD_RES line."},
        {entry(ft("MOD_RES", 2, 2, "AcK"), "KA"),
         kAt + "2: MOD_RES at position 2 with name 'AcK' maps to a 'K' residue, but the "
               "sequence contains a 'A'."},
        {entry(ft("MOD_RES", 1, 1, "D-lysine"), "AA"),
         kAt + "2: 'D-lysine' does not match the referenced residue (alanine)."},
        {entry(ft("MOD_RES", 1, 1, "/D-form") + ft("MOD_RES", 1, 1, "D-alanine"), "AA"),
         kAt + "3: 'D-alanine' imposes D-form transformation on residue that is already marked "
               "as D-form."},
        {entry(ft("MOD_RES", 1, 1, "N-acetylmethionine"), "AA"),
         kAt + "2: 'N-acetylmethionine' maps to a 'M' residue, but the sequence contains a "
               "'A'."},
        {entry(ft("MOD_RES", 1, 1, "AcK /N-terminal=Acetyl") +
                   ft("MOD_RES", 1, 1, "/N-terminal=Acetyl"),
               "KA"),
         kAt + "3: Terminal is already modified."},
        {entry(ft("MOD_RES", 1, 1, "/D-form") + ft("MOD_RES", 1, 1, "N-acetylalanine"), "AA"),
         kAt + "3: Residue 'A-1' is already D-form transformed."},
        {entry(ft("MOD_RES", 2, 2, "/N-terminal=Acetyl"), "AAA"),
         kAt + "2: Terminal tag is attempted associated with a non-terminal residue."},
        {entry(ft("MOD_RES", 2, 2, "/N-terminal=Acetyl"), "AA"),
         kAt + "2: N-terminal tag is attempted associated with a C-terminal residue."},
        {entry(ft("MOD_RES", 1, 1, "/C-terminal=Amide"), "AA"),
         kAt + "2: C-terminal tag is attempted associated with an N-terminal residue."},
        {entry(ft("MOD_RES", 1, 1, "/N-terminal="), "AA"),
         kAt + "2: Missing modification name after '/N-terminal='."},
        // A second modification of one residue, and a terminal both modified and crosslinked.
        {entry(ft("MOD_RES", 1, 1, "AcK") + ft("MOD_RES", 1, 1, "dAcK"), "KA"),
         kAt + "3: Residue 'K-1' is already modified."},
        {entry(ft("CROSSLNK", 1, 3, "Cyclization. /EndpointOne=Terminal") +
                   ft("MOD_RES", 1, 1, "/N-terminal=Acetyl"),
               "AAD"),
         kAt + "3: The N-terminal of chain A is a crosslink endpoint and cannot carry a terminal "
               "modification."},
        {entry(ft("CROSSLNK", 1, 3, "Cyclization. /EndpointOne=Terminal /EndpointTwo=Terminal") +
                   ft("MOD_RES", 3, 3, "Alanine amide"),
               "AAA"),
         kAt + "3: The C-terminal of chain A is a crosslink endpoint and cannot carry a terminal "
               "modification."},
        {entry(ft("MOD_RES", 1, 1, "/N-terminal=Acetyl") +
                   ft("CROSSLNK", 1, 3, "Cyclization. /EndpointOne=Terminal"),
               "AAD"),
         kAt + "3: The N-terminal of chain A carries a terminal modification and cannot be a "
               "crosslink endpoint."},
        {entry(ft("CROSSLNK", 1, 3, "Glycyl lysine isopeptide (Lys-Gly)"), "KAG"),
         kAt + "2: Unsupported crosslink type 'Glycyl lysine isopeptide (Lys-Gly)'."},
        {entry(ft("CROSSLNK", 1, 3, "Cyclization. /EndpointOne=Side"), "KAD"),
         kAt + "2: Invalid crosslink markup '/EndpointOne=Side'. Only cyclo endpoint flags are "
               "supported."},
        {entry(ft("CROSSLNK", 1, 3, "Cyclization. /x Terminal"), "KAD"),
         kAt + "2: Invalid crosslink markup '/x'. Only cyclo endpoint flags are supported."},
        {entry(ft("CROSSLNK", 2, 3, "Cyclization. /EndpointOne=N-terminal"), "KAD"),
         kAt + "2: Crosslink endpoint one names the N-terminal of chain A, which is not at "
               "residue 'A-2'."},
    };
    // Each case passes only if the read throws a UniprotReaderError with exactly this text. Errors
    // from the model, translator or conversion appear with their class name inside it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(failure(c.text), c.message);
    }
    // A stream already in a failed state is refused before any line is read, so the message
    // carries no line number.
    std::istringstream failed("ID   X\n");
    failed.setstate(std::ios::failbit);
    EXPECT_ERROR(UniprotReader::instance().read(failed, protein), UniprotReaderError,
                 "Reading from 'std::istream': Input uniprot stream is not open.");
}

TEST_F(UniprotReaderTest, ReportsUnknownNamesAfterReadingOn) {
    // The unknown names Foo, Bar (a C-terminal name) and Baz (an N-terminal name) do not stop the
    // read. The DISULFID on the last feature line is still applied, and the error thrown at the
    // end names the first unknown name and its line.
    const std::string text =
        entry(ft("MOD_RES", 1, 1, "Foo") + ft("MOD_RES", 2, 2, "/C-terminal=Bar") +
                  ft("MOD_RES", 1, 1, "/N-terminal=Baz") + ft("DISULFID", 3, 4),
              "KACC");
    EXPECT_EQ(failure(text),
              kAt +
                  "2, class quorvane::ModificationTranslatorError: Unable to map 'Foo' to a "
                  "residue modification or a terminal complex.");
    // Names are recorded in the order they were met, whatever role each had.
    EXPECT_EQ(unmapped_modification_names(), (std::vector<std::string>{"Foo", "Bar", "Baz"}));
    // first_unmapped_line keeps the line of the first unknown name, the Foo feature.
    EXPECT_EQ(UniprotReader::instance().first_unmapped_line(), 2);
    // The bond from the feature after all the unknown names is present in the model.
    EXPECT_EQ(test::crosslink_summary(protein), "SS A3-A4");
    // The recorded names are cleared before the next read, which then reports only its own unknown
    // name.
    unmapped_modification_names().clear();
    // When the unknown name is a C-terminal one, the message says it could not be mapped to a
    // C-terminal modification.
    EXPECT_EQ(failure(entry(ft("MOD_RES", 2, 2, "/C-terminal=Bar"), "KA")),
              kAt +
                  "2, class quorvane::ModificationTranslatorError: Unable to map 'Bar' to a "
                  "C-terminal modification.");
}

}  // namespace
}  // namespace quorvane

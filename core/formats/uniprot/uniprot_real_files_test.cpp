// Real UniProtKB/Swiss-Prot entries (testdata/uniprot/SWISS100.dat, see testdata/README.md):
// every entry reads to the chains, bridges and modifications it states, with the length and
// mass its "SQ" line states, or fails with a message that names the line and the reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/text_utils.h"
#include "core/formats/uniprot/uniprot_reader.h"
#include "core/protein/model/protein.h"
#include "core/protein/texts/protein_texts.h"
#include "testlib/file_text.h"
#include "testlib/protein_consistency.h"
#include "testlib/protein_summary.h"
#include "testlib/sequence_file_modifications.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

std::vector<std::string> entries_of(const std::string& path) {
    const std::string all = test::file_text(path);
    std::vector<std::string> entries;
    for (std::size_t start = 0; start < all.size();) {
        const std::size_t end = all.find("\n//\n", start);
        if (end == std::string::npos) {
            break;
        }
        entries.push_back(all.substr(start, end + 4 - start));
        start = end + 4;
    }
    return entries;
}

// The length and mass of the "SQ" line: "SQ   SEQUENCE   246 AA;  28082 MW; ...".
void stated_length_and_mass(const std::string& entry, int& length, int& mass) {
    std::istringstream sq(entry.substr(entry.find("\nSQ   SEQUENCE") + 15));
    std::string aa;
    sq >> length >> aa >> mass;
}

class UniprotRealFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        test::register_sequence_file_modifications();
        unmapped_modification_names().clear();
    }
    void TearDown() override {
        test::clear_known_modifications();
        unmapped_modification_names().clear();
    }
};

TEST_F(UniprotRealFiles, EveryEntryReadsAsStatedOrFailsClearly) {
    const std::vector<std::string> entries = entries_of("testdata/uniprot/SWISS100.dat");
    ASSERT_EQ(entries.size(), 100u);
    // What the modification registry of these tests cannot hold, and what the model refuses.
    const std::vector<std::string> reasons = {
        "class quorvane::ModificationTranslatorError: Unable to map '",
        "class quorvane::ProteinError: Chain (",  // overlapping chains (isoforms, propeptides)
        ": Unsupported crosslink type '",         // isopeptide bonds to other proteins
        ": A disulfide bond to another protein is not supported: the DISULFID feature names "
        "one cysteine (position ",  // interchain bridges to another copy of the chain
        ": Unknown positions are not supported: the ",
    };
    std::map<std::string, int> failures;
    int read = 0;
    for (const std::string& entry : entries) {
        const std::string name = entry.substr(5, entry.find(' ', 5) - 5);
        SCOPED_TRACE(name);
        Protein protein;
        std::istringstream in(entry);
        try {
            UniprotReader::instance().read(in, protein);
        } catch (const UniprotReaderError& error) {
            const std::string message = error.what();
            EXPECT_TRUE(message.starts_with("Reading from 'std::istream', line ")) << message;
            bool known = false;
            for (const std::string& reason : reasons) {
                if (message.find(reason) != std::string::npos) {
                    ++failures[reason];
                    known = true;
                }
            }
            EXPECT_TRUE(known) << message;
            continue;
        }
        ++read;
        test::expect_consistent(protein);
        EXPECT_EQ(protein.id(), name);
        int length = 0;
        int mass = 0;
        stated_length_and_mass(entry, length, mass);
        EXPECT_EQ(full_sequence(protein).size(), static_cast<std::size_t>(length));
        EXPECT_EQ(std::llround(sequence_mass(protein)), mass);
        EXPECT_GE(protein.chains().size(), 1u);
    }
    // 8 of them only since names qualified after a ';' ("Phosphoserine; by CK2.") read.
    EXPECT_EQ(read, 61);
    EXPECT_EQ(failures.size(), reasons.size());
}

TEST_F(UniprotRealFiles, ReadsChainsBridgesAndModificationsAsStated) {
    const std::vector<std::string> entries = entries_of("testdata/uniprot/SWISS100.dat");
    auto entry_named = [&](const std::string& name) {
        for (const std::string& entry : entries) {
            if (entry.starts_with("ID   " + name + " ")) {
                return entry;
            }
        }
        ADD_FAILURE() << name;
        return std::string();
    };

    // Signal peptide 1-24, chain 25-362 named over two lines, bridges 125-188 and 227-283.
    Protein hla;
    std::istringstream hla_text(entry_named("1B07_HUMAN"));
    UniprotReader::instance().read(hla_text, hla);
    ASSERT_EQ(hla.chains().size(), 1u);
    const Chain& chain = *hla.chains()[0];
    EXPECT_EQ(chain.name,
              "HLA class I histocompatibility antigen, B-7 alpha chain. /FTId=PRO_0000018833");
    EXPECT_EQ(chain.leading_sequence, "MLVMAPRTVLLLLSAALALTETWA");
    EXPECT_EQ(chain.trailing_sequence, "");
    EXPECT_EQ(chain.residues().size(), 338u);
    EXPECT_EQ(test::crosslink_summary(hla), "SS A101-A164 | SS A203-A259");
    EXPECT_TRUE(
        hla.name.starts_with("RecName: Full=HLA class I histocompatibility antigen, B-7 "
                             "alpha chain;"))
        << hla.name;
    EXPECT_FALSE(hla.comments().empty());

    // N-acetylmethionine at 1, N6-acetyllysine at 50, 69, 118 and 123, phosphoserine at 210.
    Protein epsilon;
    std::istringstream epsilon_text(entry_named("1433E_HUMAN"));
    UniprotReader::instance().read(epsilon_text, epsilon);
    ASSERT_EQ(epsilon.chains().size(), 1u);
    const Chain& a = *epsilon.chains()[0];
    EXPECT_EQ(a.name, "14-3-3 protein epsilon. /FTId=PRO_0000058618");
    ASSERT_TRUE(a.terminal(ChainTerminal::kN)->modification());
    EXPECT_EQ(a.terminal(ChainTerminal::kN)->modification()->name, "Acetyl");
    std::map<int, std::string> modified;
    for (const auto& residue : a.residues()) {
        if (residue->modification()) {
            modified[residue->index() + 1] = residue->modification()->name;
        }
        EXPECT_FALSE(residue->dform());
    }
    EXPECT_EQ(modified, (std::map<int, std::string>{
                            {50, "AcK"}, {69, "AcK"}, {118, "AcK"}, {123, "AcK"}, {210, "PhosS"}}));
}

// Lysine acylated by a dicarboxylic acid: malonyl with no CH2 between its carbonyls beyond
// the acetyl's, succinyl with one more.
std::shared_ptr<Molecule> carboxyacyl_lysine(int more_methylenes) {
    auto molecule = test::acetylated(12, 8);
    Atom* end = molecule->atoms.back();  // the acetyl's methyl
    for (int i = 0; i < more_methylenes; ++i) {
        Atom* next = molecule->add_atom("C", end->x + 0.71, end->y + 0.41);
        molecule->add_bond(end, next, 1);
        end = next;
    }
    Atom* carboxyl = molecule->add_atom("C", end->x + 0.71, end->y + 0.41);
    molecule->add_bond(end, carboxyl, 1);
    molecule->add_bond(carboxyl, molecule->add_atom("O", carboxyl->x, carboxyl->y + 0.82), 2);
    molecule->add_bond(carboxyl, molecule->add_atom("O", carboxyl->x + 0.71, carboxyl->y - 0.41),
                       1);
    return molecule;
}

// S-nitrosocysteine: N=O on the cysteine's sulfur.
std::shared_ptr<Molecule> nitroso_cysteine() {
    auto molecule = test::residue_copy(5);
    Atom* sulfur = molecule->atoms.at(5);
    Atom* nitrogen = molecule->add_atom("N", sulfur->x + 0.71, sulfur->y + 0.41);
    molecule->add_bond(sulfur, nitrogen, 1);
    molecule->add_bond(nitrogen, molecule->add_atom("O", nitrogen->x + 0.71, nitrogen->y - 0.41),
                       2);
    return molecule;
}

// Alternatives at one position ("N6-acetyllysine; alternate." beside "N6-succinyllysine;
// alternate (By similarity)."): the first of each is taken, the others are skipped. ACBP_HUMAN
// gives two or three at K8, K55 and K77; ACADV_HUMAN gives two at nine lysines, and at K331 an
// isopeptide bond to ubiquitin as a third.
TEST_F(UniprotRealFiles, TakesTheFirstOfAlternativeModifications) {
    ModificationTranslator& known = default_translator();
    known.register_modification("MalK", "N6-malonyllysine", "", 'K', carboxyacyl_lysine(0), "", "");
    known.register_modification("SuccK", "N6-succinyllysine", "", 'K', carboxyacyl_lysine(1), "",
                                "");
    known.register_modification("PhosY", "Phosphotyrosine", "", 'Y', test::phosphorylated(19, 11),
                                "", "");
    known.register_modification("NOC", "S-nitrosocysteine", "", 'C', nitroso_cysteine(), "", "");
    struct Case {
        std::string id;
        std::string leading_sequence;
        std::map<int, std::string> modified;  // by the entry's positions
    };
    const Case cases[] = {
        {"ACBP_HUMAN",
         "M",
         {{8, "AcK"}, {17, "SuccK"}, {19, "AcK"}, {29, "PhosY"}, {55, "AcK"}, {77, "AcK"}}},
        {"ACADV_HUMAN",
         "MQAARMAASLGRQLLRLGGGSSRLTALLGQPRPGPARRPY",
         {{51, "AcK"},
          {71, "AcK"},
          {195, "SuccK"},
          {237, "NOC"},
          {239, "AcK"},
          {276, "AcK"},
          {278, "AcK"},
          {298, "AcK"},
          {331, "AcK"},
          {372, "SuccK"},
          {482, "AcK"},
          {550, "AcK"},
          {556, "AcK"},
          {639, "SuccK"}}},
    };
    const std::vector<std::string> entries = entries_of("testdata/uniprot/SWISS100.dat");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto entry = std::ranges::find_if(entries, [&](const std::string& text) {
            return text.starts_with("ID   " + c.id + " ");
        });
        ASSERT_NE(entry, entries.end());
        Protein protein;
        std::istringstream in(*entry);
        UniprotReader::instance().read(in, protein);
        test::expect_consistent(protein);
        ASSERT_EQ(protein.chains().size(), 1u);
        const Chain& chain = *protein.chains()[0];
        EXPECT_EQ(chain.leading_sequence, c.leading_sequence);
        EXPECT_TRUE(protein.lactam_cycles().empty());
        std::map<int, std::string> modified;
        const int first = static_cast<int>(chain.leading_sequence.size()) + 1;
        for (const auto& residue : chain.residues()) {
            if (residue->modification()) {
                modified[residue->index() + first] = residue->modification()->name;
            }
        }
        EXPECT_EQ(modified, c.modified);
    }
}

// Entries of the years 2014 to 2019 (testdata/uniprot/evidence, see testdata/README.md) carry
// evidence tags after descriptions, names and comments, on the feature line or on the lines
// after it. The tags are no part of a name or a note: each entry reads to the chains, ends,
// bridges and modifications it states, with the length and mass its "SQ" line states.
TEST_F(UniprotRealFiles, EntriesWithEvidenceTagsReadAsTheyState) {
    default_translator().register_modification("PhosY", "Phosphotyrosine", "", 'Y',
                                               test::phosphorylated(19, 11), "", "");
    struct Case {
        std::string file;
        std::string leading_sequence;
        std::string n_terminal;               // the modification of the chain's N-terminal
        std::map<int, std::string> modified;  // by the entry's positions
        std::string crosslinks;
        std::string name;
    };
    const Case cases[] = {
        {"1433E_HUMAN.txt",
         "",
         "Acetyl",
         {{50, "AcK"},
          {65, "PhosS"},
          {69, "AcK"},
          {118, "AcK"},
          {123, "AcK"},
          {131, "PhosY"},
          {137, "PhosT"},
          {210, "PhosS"},
          {232, "PhosT"}},
         "",
         "RecName: Full=14-3-3 protein epsilon;         Short=14-3-3E;"},
        {"DNJC5_MOUSE.txt",
         "",
         "",
         {{8, "PhosS"},
          {10, "PhosS"},
          {12, "PhosS"},
          {15, "PhosS"},
          {17, "PhosY"},
          {56, "AcK"},
          {151, "PhosS"}},
         "",
         ""},
        {"YTHD3_HUMAN.txt", "M", "Acetyl", {{23, "PhosS"}}, "", ""},
        {"CLD1_HUMAN.txt",
         "",
         "",
         {},
         "SS A54-A64",
         "RecName: Full=Claudin-1;AltName: Full=Senescence-associated epithelial membrane "
         "protein;"},
        {"PSBL_ORYSJ.txt",
         "",
         "",
         {},
         "",
         "RecName: Full=Photosystem II reaction center protein L;         Short=PSII-L;"},
        {"F2CXE6.txt",
         "",
         "",
         {},
         "",
         "SubName: Full=Plasma membrane intrinsic protein;SubName: Full=Predicted protein;"},
        {"H2CNN8.txt",
         "",
         "",
         {},
         "",
         "SubName: Full=Ammonia monooxygenase subunit A;Flags: Fragment;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string entry = test::file_text("testdata/uniprot/evidence/" + c.file);
        Protein protein;
        std::istringstream in(entry);
        UniprotReader::instance().read(in, protein);
        test::expect_consistent(protein);
        int length = 0;
        int mass = 0;
        stated_length_and_mass(entry, length, mass);
        EXPECT_EQ(full_sequence(protein).size(), static_cast<std::size_t>(length));
        EXPECT_EQ(std::llround(sequence_mass(protein)), mass);
        ASSERT_EQ(protein.chains().size(), 1u);
        const Chain& chain = *protein.chains()[0];
        EXPECT_EQ(chain.leading_sequence, c.leading_sequence);
        const auto& n_end = chain.terminal(ChainTerminal::kN)->modification();
        EXPECT_EQ(n_end ? n_end->name : "", c.n_terminal);
        std::map<int, std::string> modified;
        const int first = static_cast<int>(chain.leading_sequence.size()) + 1;
        for (const auto& residue : chain.residues()) {
            if (residue->modification()) {
                modified[residue->index() + first] = residue->modification()->name;
            }
            EXPECT_FALSE(residue->dform());
        }
        EXPECT_EQ(modified, c.modified);
        EXPECT_EQ(test::crosslink_summary(protein), c.crosslinks);
        if (!c.name.empty()) {
            EXPECT_EQ(protein.name, c.name);
        }
        EXPECT_EQ(protein.name.find("ECO:"), std::string::npos) << protein.name;
        EXPECT_EQ(chain.name.find("ECO:"), std::string::npos) << chain.name;
        for (const std::string& comment : protein.comments()) {
            EXPECT_EQ(comment.find("ECO:"), std::string::npos) << comment;
            EXPECT_NE(comment.find_first_not_of(" ."), std::string::npos) << "'" << comment << "'";
        }
    }
}

// Evidence tags, wherever they stand, leave a comment's text as it reads without them.
TEST_F(UniprotRealFiles, CommentsKeepTheirTextWithoutEvidenceTags) {
    Protein protein;
    std::istringstream psbl(test::file_text("testdata/uniprot/evidence/PSBL_ORYSJ.txt"));
    UniprotReader::instance().read(psbl, protein);
    const std::vector<std::string>& comments = protein.comments();
    const auto has = [&](const std::string& line) {
        return std::ranges::find(comments, line) != comments.end();
    };
    // The tag ran on over the next line, which held nothing else.
    EXPECT_TRUE(has("    correct PSII assembly and/or dimerization."));
    EXPECT_TRUE(has("-!- SIMILARITY: Belongs to the PsbL family."));
    EXPECT_FALSE(has("    Rule:MF_01317}."));
    // Punctuation after a tag that began a line goes back to the text it ends.
    EXPECT_TRUE(has("-!- SUBCELLULAR LOCATION: Plastid, chloroplast thylakoid membrane;"));
    EXPECT_TRUE(has("    Single-pass membrane protein."));

    std::istringstream f2cxe6(test::file_text("testdata/uniprot/evidence/F2CXE6.txt"));
    UniprotReader::instance().read(f2cxe6, protein);
    EXPECT_EQ(protein.comments().at(0), "-!- SIMILARITY: Belongs to the MIP/aquaporin family.");
    EXPECT_TRUE(protein.comments().at(1).starts_with("-----")) << protein.comments().at(1);
}

// A file of several entries reads entry by entry from one stream.
TEST_F(UniprotRealFiles, ReadsEntriesOneAfterAnother) {
    std::ifstream in("testdata/uniprot/SWISS100.dat", std::ios::binary);
    std::vector<std::string> ids;
    for (int i = 0; i < 3; ++i) {
        Protein protein;
        try {
            UniprotReader::instance().read(in, protein);
        } catch (const UniprotReaderError& error) {
            // The first entry fails on its overlapping chains once its last line was read.
            EXPECT_EQ(i, 0) << error.what();
        }
        ids.push_back(protein.id());
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"1433B_HUMAN", "1433E_HUMAN", "1433F_HUMAN"}));
}

}  // namespace
}  // namespace quorvane

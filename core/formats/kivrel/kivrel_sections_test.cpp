// The five edit sections of a Kivrel expression applied to references, written back as HVK.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/formats/kivrel/kivrel_errors.h"
#include "core/formats/kivrel/kivrel_reader.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/hvk/hvk_writer.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/known_modifications.h"
#include "testlib/protein_consistency.h"

namespace quorvane {
namespace {

class KivrelSectionsTest : public ::testing::Test {
  protected:
    void SetUp() override { test::register_known_modifications(); }
    void TearDown() override {
        test::clear_known_modifications();
        unmapped_modification_names().clear();
    }

    // The reference with the expression applied, as HVK; the reader's message on failure.
    static std::string applied(const std::string& reference, const std::string& expression) {
        Protein protein;
        HvkReader hvk;
        std::istringstream source(reference);
        read_hvk(hvk, source, protein);
        std::istringstream in(expression);
        try {
            KivrelReader().read(in, protein);
        } catch (const KivrelReaderError& error) {
            return error.what();
        }
        test::expect_consistent(protein);
        return hvk_string({}, protein);
    }
};

TEST_F(KivrelSectionsTest, EditsOfEverySection) {
    struct Case {
        std::string reference;
        std::string expression;
        std::string result;
    };
    const std::string ref = " name=Ref";
    const std::vector<Case> cases = {
        // Deletions: listed residues must match the reference, D forms included; overlapping
        // deletions are one deletion.
        {"H-ACKAEF-OH" + ref, "des-(A3-4) Ref", "H-ACEF-OH" + ref},
        {"H-ACKAEF-OH" + ref, "des-KA(A3-4) Ref", "H-ACEF-OH" + ref},
        {"H-AC{d}KAEF-OH" + ref, "des-KA(A3-4) Ref",
         "<deletions>: Residue A3 - mismatching D-form."},
        {"H-AC{d}KAEF-OH" + ref, "des-{d}KA(A3-4) Ref", "H-ACEF-OH" + ref},
        {"H-AC[AcK]AEF-OH" + ref, "des-[AcK](3) Ref", "H-ACAEF-OH" + ref},
        {"H-AC[AcK]AEF-OH" + ref, "des-K(3) Ref", "H-ACAEF-OH" + ref},
        {"H-AC[AcK]AEF-OH" + ref, "des-[FlatA](3) Ref",
         "<deletions>: Residue A3 is a [AcK], not a [FlatA]."},
        {"H-ACKAEF-OH" + ref, "des-(2-4)(3-5) Ref", "H-AF-OH" + ref},
        {"H-ACKAEF-OH" + ref, "des-(4-3) Ref", "H-ACKAEF-OH" + ref},
        // Substitutions replace in place; the last of two substitutions stays.
        {"H-ACKAEFGR-OH" + ref, "R(A7) Ref", "H-ACKAEFRR-OH" + ref},
        {"H-ACKAEFGR-OH" + ref, "{d}R(A7) Ref", "H-ACKAEF{d}RR-OH" + ref},
        {"H-ACKAEFGR-OH" + ref, "{d}K[AcK](2-3)W(2) Ref", "H-AW[AcK]AEFGR-OH" + ref},
        {"H-ACKAEF-OH" + ref, "R(2) des-(2) Ref",
         "<substitutions>: Residue A2 is also marked for deletion."},
        // Insertions count the reference's residues, deleted ones too; items at one position
        // keep their written order.
        {"H-ACKAEF-OH" + ref, "endo-G(A0) Ref", "H-GACKAEF-OH" + ref},
        {"H-ACKAEF-OH" + ref, "endo-G(A3)A(A3) Ref", "H-ACKGAAEF-OH" + ref},
        {"H-ACKAEF-OH" + ref, "endo-GG(1)W(4) des-(2-3) R(5) Ref", "H-AGGAWRF-OH" + ref},
        {"H-ACKAEF-OH" + ref, "endo-[AcK]{d}A(2) Ref", "H-AC[AcK]{d}AKAEF-OH" + ref},
        // Crosslinks go with a deleted residue and with a cysteine substituted away.
        {"H-AC(1)KC(1)EF-OH" + ref, "des-(2) Ref", "H-AKCEF-OH" + ref},
        {"H-AC(1)KC(1)EF-OH" + ref, "S(4) Ref", "H-ACKSEF-OH" + ref},
        {"H-AC(1)KC(1)EF-OH" + ref, "[AcC](4) Ref", "H-AC(1)K[AcC](1)EF-OH" + ref},
        {"H-AC(1)KC(1)EF-OH" + ref, "K(3) Ref", "H-AC(1)KC(1)EF-OH" + ref},
        // Prepends: '-' keeps the N-terminal, H clears it, a name sets it.
        {"[Acetyl]-ACK-OH.H-GG-OH" + ref, "H-(A) Ref", "H-ACK-OH.H-GG-OH" + ref},
        {"[Acetyl]-ACK-OH.H-GG-OH" + ref, "-MW-(A),[Acetyl]-{d}A-(B) Ref",
         "[Acetyl]-MWACK-OH.[Acetyl]-{d}AGG-OH" + ref},
        {"H-ACK-OH" + ref, "[Acetyl]-MG- Ref", "[Acetyl]-MGACK-OH" + ref},
        {"(cyclo)-ACK-(cyclo)" + ref, "[Acetyl]- Ref", "[Acetyl]-ACK-OH" + ref},
        // Appends.
        {"H-ACK-[Amide]" + ref, "Ref -GG-OH(A)", "H-ACKGG-OH" + ref},
        {"H-ACK-OH" + ref, "Ref -GG-", "H-ACKGG-OH" + ref},
        {"H-ACK-OH" + ref, "Ref -[Amide]", "H-ACK-[Amide]" + ref},
        {"H-ACK-OH.H-GG-OH" + ref, "Ref -GG-(A),-TT-[Amide](B)", "H-ACKGG-OH.H-GGTT-[Amide]" + ref},
        {"H-ACK-OH" + ref, "Ref -{d}[AcK]W-", "H-ACK{d}[AcK]W-OH" + ref},
        // A one-residue chain takes appends like any other.
        {"H-A-OH" + ref, "Ref -A-", "H-AA-OH" + ref},
        {"H-A-OH" + ref, "Ref -AK-[Amide]", "H-AAK-[Amide]" + ref},
        // A cyclic chain takes residues before and after its first residue alike.
        {"(cyclo)-ACK-(cyclo)" + ref, "-W- Ref -Y-", "(cyclo)-WACKY-(cyclo)" + ref},
        // Deleting a whole chain removes it; later chains then go by their new letters.
        {"H-ACK-OH.H-GG-OH" + ref, "des-(A1-3) Ref -W-(A)", "H-GGW-OH" + ref},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(applied(c.reference, c.expression), c.result)
            << c.reference << " / " << c.expression;
    }
}

TEST_F(KivrelSectionsTest, PrependsAndAppendsNameChainsAfterTheDeletions) {
    // The first chain goes, so the second is the only chain left and needs no locant.
    EXPECT_EQ(applied("H-ACK-OH.H-GG-OH name=Ref", "des-(A1-3) [Acetyl]- Ref -W-"),
              "[Acetyl]-GGW-OH name=Ref");
}

}  // namespace
}  // namespace quorvane

// The HELM writer: polymers, cyclic chains and disulfide bridges as HELM connections, one
// line; what HELM leaves out leaves no trace.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/formats/helm/helm_writer.h"
#include "core/protein/errors.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/model/protein.h"
#include "testlib/expect_error.h"
#include "testlib/known_modifications.h"

namespace quorvane {
namespace {

// Each case reads into a fresh Protein, so nothing carries over from one case to the next.
void read_hvk_text(const std::string& text, Protein& protein) {
    HvkReader reader;
    std::istringstream in(text);
    read_hvk(reader, in, protein);
}

TEST(HelmWriter, WritesPolymersAndConnectionsOnOneLine) {
    struct Case {
        std::string hvk;
        std::string helm;
    };
    // Without connections the four '$' run together as "$$$$". With connections, cyclic-chain
    // entries come before bridges: in the U case, PEPTIDE2's cycle precedes both bridges even
    // though chain 1 is written first.
    const Case cases[] = {
        {"H-ACD-OH", "PEPTIDE1{A.C.D}$$$$"},
        {"H-A-OH", "PEPTIDE1{A}$$$$"},
        {"H-AC-OH.H-GK-OH", "PEPTIDE1{A.C}|PEPTIDE2{G.K}$$$$"},
        {"(cyclo1)-ACDEFGHIKL-(cyclo1)",
         "PEPTIDE1{A.C.D.E.F.G.H.I.K.L}$PEPTIDE1,PEPTIDE1,10:R2-1:R1$$$"},
        {"H-AAC(1)-OH.H-GGGGGGGC(1)-OH",
         "PEPTIDE1{A.A.C}|PEPTIDE2{G.G.G.G.G.G.G.C}$PEPTIDE1,PEPTIDE2,3:R3-8:R3$$$"},
        {"(cyclo1)-C(1)AAC(1)-(cyclo1)",
         "PEPTIDE1{C.A.A.C}$PEPTIDE1,PEPTIDE1,4:R2-1:R1|"
         "PEPTIDE1,PEPTIDE1,1:R3-4:R3$$$"},
        {"H-C(1)C(2)-OH.(cyclo1)-GC(2)U(1)-(cyclo1)",
         "PEPTIDE1{C.C}|PEPTIDE2{G.C.U}$PEPTIDE2,PEPTIDE2,3:R2-1:R1|"
         "PEPTIDE1,PEPTIDE2,1:R3-3:R3|PEPTIDE1,PEPTIDE2,2:R3-2:R3$$$"},
        {"(cyclo1)-A-(cyclo1)", "PEPTIDE1{A}$PEPTIDE1,PEPTIDE1,1:R2-1:R1$$$"},
        // Modifications, D forms, terminal groups and lactam and thioether cycles are not
        // written.
        {"[Acetyl]-K(lactam1)A[AcK]{d}AD(lactam1)-[Amide]", "PEPTIDE1{K.A.K.A.D}$$$$"},
        {"H-C(thio1)AAK-(thio1) name=x id=Y", "PEPTIDE1{C.A.A.K}$$$$"},
    };
    // The known modifications must be registered so that the [Acetyl], [AcK] and [Amide] names in
    // the HVK cases parse; they are cleared after the loop.
    test::register_known_modifications();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hvk);
        Protein protein;
        read_hvk_text(c.hvk, protein);
        EXPECT_EQ(helm_string(protein), c.helm);
    }
    test::clear_known_modifications();
}

TEST(HelmWriter, WritesNothingForAProteinWithoutChains) {
    Protein protein;
    // The result is an empty string, not an empty "$$$$" skeleton.
    EXPECT_EQ(helm_string(protein), "");
}

TEST(HelmWriter, RefusesAnEmptyChainBeforeWriting) {
    Protein protein;
    protein.add_chain("A", 1)->add_residue(1);
    // The empty chain comes after a valid chain, yet the stream stays empty, which shows that
    // every chain is checked before any output.
    protein.add_chain("B", 0);
    std::ostringstream out;
    EXPECT_ERROR(write_helm(protein, out), ProteinError,
                 "Cannot write HELM: chain B has no residues, and a HELM polymer needs at least "
                 "one.");
    EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace quorvane

// Several crosslinks in one chain, drawn as a chemist reads them: in every expansion mode, in one
// row, in wrapped rows and in cyclic chains, no atom lies within 0.3 bond lengths of a bond it is
// not part of (a residue circle within its radius and 0.3 more), and no two bonds run along each
// other. The bonds that join one wrapped row to the next run back across the row below as the
// wrapping draws them, with or without crosslinks, and so does the bond to a C-terminal group
// wrapped onto a row of its own: on them, no crosslink's site lies and along them no crosslink
// bond runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/molecule/model/molecule.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/model/protein.h"
#include "core/structure/builder/molecule_builder.h"
#include "testlib/atoms_on_bonds.h"
#include "testlib/builder_checks.h"
#include "testlib/molecule_consistency.h"

namespace quorvane {
namespace {

// Bond lengths are 0.825 within residues and 1.0 between them; residue circles have this
// radius.
constexpr double kClearance = 0.3;
constexpr double kCircleRadius = 0.45;
constexpr int kFirstResidueElement = 171;
constexpr int kLastResidueElement = 193;

const std::string kPhosphoResidues =
    " inline-mod=S-residue,[Ser(PO3H2)],C3H6N1O5P1,"
    "UVZOTREKCQAAAAAAAAAHkL4BABAAHQYgfQMAAAAABh94AwDf//AIwLoBADAAgQZQeQMAQACeCOA3BQAwAIEPsDkGAEwA"
    "aggQNgQAFACYCGD2BgAgAGQIAAEYAQIYAgMoAQQZBAUYBQYYBgcoBggYBgkYQQQAAQICGg=="
    " inline-mod=T-residue,[Thr(PO3H2)],C4H8N1O5P1,"
    "UVZOTRELCgAAAAAAAAAHkL4BABAAHQYgfQMAAAAABh94AwDf//AIwLoBADAAgQZQeQMAQACeBjD8//9AAJ4IMPz//2AA"
    "2A+Q+P3/YADYCND/AQBgANgIMPz//4EAEggAARgBAhgCAygBBBkEBRcEBhgGBxgHCCgHCRgHChhBBAABAgIa"
    " inline-mod=Y-residue,[Tyr(PO3H2)],C9H10N1O5P1,"
    "UVZOTREQEAAAAAAAAAAHkL4BABAAHQYgfQMAAAAABh94AwDf//AIwLoBADAAgQZQeQMAQACeBlB5AwBgANgG0DcFADAA"
    "gQbQNwUAcAD1BmD2BgBAAJ4GYPYGAGAA2AbwtAgAcAD1CIBzCgBgANgPUHULAHwAwQiwcQkARADvCAAyDABQALsIAAEY"
    "AQIYAgMoAQQZBAUYBQYoBQcYBggYBwkoCAooCQoYCgsYCwwYDA0oDA4YDA8YQQQAAQICGg==";

const std::string kModified =
    "H-C(1)[Ser(PO3H2)]C(2)[Tyr(PO3H2)]C(1)[Thr(PO3H2)]C(2)-OH" + kPhosphoResidues;

constexpr int kOneRow = MoleculeBuilder::kNoLimit;
const std::vector<ExpansionMode> kEveryMode = {ExpansionMode::kMinimal, ExpansionMode::kCondensed,
                                               ExpansionMode::kAll};

struct Arrangement {
    std::string protein;
    int per_line;
    std::vector<ExpansionMode> modes;
    int max_x = kOneRow;
};

const std::string kGI = "H-EC(1)C(2)NPAC(1)GRHYSC(2)-OH";
const std::string kNested = "H-GC(1)C(2)SDPRC(2)AWRC(1)-OH";
const std::string kOmega = "H-C(1)KSPGSSC(2)SPTSYNC(1)C(3)RSC(2)NPYTKRC(3)Y-OH";
const std::string kFour = "H-C(1)AC(2)GKC(3)PAC(1)YRC(2)QEC(4)SGC(3)LPC(4)-OH";
const std::string kInsulin =
    "H-GIVEQC(1)C(2)TSIC(1)SLYQLENYC(3)N-OH.H-FVNQHLC(2)GSHLVEALYLVC(3)GERGFFYTPKT-OH";
const std::string kLactamAmong = "H-C(1)AK(cyclo1)GC(2)WD(cyclo1)AC(1)FC(2)-OH";
// A bridge within a row over the site of a bridge to another chain.
const std::string kOverBridge = "H-KC(2)A-OH.H-RC(1)IEC(2)MFKANC(1)V-OH";
const std::string kOverBridgeFurther = "H-AC(3)D-OH.H-KC(6)IECMFKANC(3)VKAEHSQKC(6)G-OH";
// Bridges drawn down a column, one residue a line.
const std::string kColumnBridges = "H-C(2)SITC(2)C(1)-OH.H-C(1)KED-OH";
// A row that a gap would move under the side chain hanging from the row above.
const std::string kHangingSideChain =
    "H-CQC(1)HITTSVLTRC(2)ITQFDADQPFKYC(3)C(4)PLR[Arg(Pbf)]PNQSYKDEC(2)-OH."
    "H-SC(5)C(6)[Ser(PO3H2)]C(3)C(4)C(7)C(8)C(6)ELNKC(9)HC(5)SQC(7)-OH.H-HEWC(1)C(8)C(9)-OH" +
    kPhosphoResidues +
    " inline-mod=R-residue,[Arg(Pbf)],C19H28N4O4S1,"
    "UVZOTREcHQAAAAAAAAAHkL4BABAAHQYgfQMAAAAABh94AwDf//AIwLoBADAAgQZQeQMAQACeBlB5AwBgANgG0DcFAHAA"
    "9QfQNwUAkQAvBlB5AwChAEwHYPYGAKEATAfwtAgAkQAvECCzBwB1AEYIwLYJAK0AGAhwcwoAgQASBnBzCgBgANgG4LQI"
    "AFAAuwYAMgwAUAC7BgAyDAAwAIEGkPANAGAA1wbw2g8AVgDiCAAKEQBwAPQGMIkSAFsAZAYwiRIAhgCEBvDaDwCLAAcG"
    "kPANAIEAEQYAMgwAkQAvBgAyDACxAGkGAAEYAQIYAgMoAQQZBAUYBQYYBgcYBwgYCAkoCAoYCgsYCwwoCw0oCw4YDg8o"
    "DxAYDxEYERIYERMoExQYFBUYFRYYFRcYFRgYGBkYGRooGhsYGg4YGRMYQQQAAQICGg==";
// A bridge to another chain over the residues beside its own.
const std::string kBesideBridge = "H-AAAAAAC(1)AA-OH.H-GC(1)GGGGGGGGG-OH";
// Bridges across the backbone, the rows' joins among them.
const std::string kCrossingRows = "H-C(1)YKC(1)C(2)YKC(2)C(3)YKC(3)C(4)YKC(4)";
// Bridges between chains that pass over the chains stacked between them.
const std::string kThreeChains = "H-LAC(1)C(2)-OH.H-KC(2)MG-OH.H-C(1)RTF-OH";
const std::string kFourChains =
    "H-FDAMLC(1)WSINVFIL-OH.H-LMKHAWC(2)WM-OH.H-QVVIQWYIF-OH.H-GRFNPMC(2)SDC(1)-OH";
// Two bridges between chains down a column, the last gap opened for one moving a residue onto
// the other.
const std::string kColumnPair = "H-NRC(2)LARFKDSC(1)-OH.H-WNRC(2)C(1)Q-OH";
// Three chains down a column, whose rows opened once more for the bridges go back where they
// leave as much on them.
const std::string kColumnThree = "H-HC(2)SC(1)-OH.H-C(2)AVWALVVNFDQLS-OH.H-C(1)YHGNR-OH";
// Bridges from a folded ring to the chains below, one passing the chain between, over the
// ring's own bottom row.
const std::string kRingBridges =
    "(cyclo)-AAAC(1)AAAAAAAAAAC(2)A-(cyclo).H-GGC(2)GG-OH.H-GGGGGGGGGGC(1)G-OH";
const std::string kRingBridge = "(cyclo)-AAC(1)AAAAAAAAA-(cyclo).H-GGGGGGGGC(1)G-OH";
// A folded ring whose top row's site stands up and whose bottom row's is turned down toward the
// chain below: the rows' circles came onto each other's bonds.
const std::string kRingRowsApart = "(cyclo)-AAC(1)AAAAC(2)AAC(1)-(cyclo).H-AC(2)A-OH";
// A small ring above a chain whose bridge's site lies further along than the ring reaches: the
// bridge ran across the ring's own corner.
const std::string kRingOverFarSite = "(cyclo)-AAC(1)AAAA-(cyclo).H-AAAAAAC(1)AAAAAA-OH";
// Folded rings whose bridges are settled last: rows drawn too near for the bridges between them,
// a bridge from a corner back over the top row's circles, sites on the bridges that cross
// theirs, four bridges crossing between the rows.
const std::string kRingRowsNear = "(cyclo)-MMC(3)DC(3)C(2)AC(1)KC(1)FC(2)-(cyclo)";
const std::string kRingCornerOverRow = "(cyclo)-C(1)AAAAAAAC(1)AAAAAA-(cyclo)";
const std::string kRingSitesOnChords = "(cyclo)-C(1)C(2)C(3)RRTWC(2)C(1)C(3)-(cyclo)";
const std::string kRingFourChords = "(cyclo)-AC(1)C(2)C(3)AAAAC(4)AAAC(1)C(2)AC(3)C(4)-(cyclo)";
// A ring whose first residue, drawn with its atoms, bridges to a corner over the top row; a site
// that only a finer turn takes off the bridge crossing its own; a bridge over a backbone atom of
// a ring drawn with every atom.
const std::string kRingAtomsToCorner = "(cyclo)-C(1)GGEAPQC(1)VAC(2)MAC(2)I-(cyclo)";
const std::string kRingFinerTurn = "(cyclo)-VC(2)C(3)C(1)MEPSC(2)C(1)C(3)-(cyclo)";
const std::string kRingAllAtoms = "(cyclo)-SIQISDQVWNC(1)C(2)HC(1)C(2)-(cyclo)";

// Bridges between two chains and within one drawn down a column, nested or not, that ran down
// one line beside it over the residues between.
const std::string kColumnNested = "H-AC(1)C(2)AA-OH.H-AAC(2)C(1)A-OH";
const std::string kColumnSideBySide = "H-AC(1)C(2)AA-OH.H-AAC(1)C(2)A-OH";
const std::string kColumnOneChain = "H-C(1)AAC(2)AAC(2)AAC(1)A-OH";
// A bridge between a residue circle and a side chain down a column, whose sites lay down the
// column from what holds them.
const std::string kColumnDownward = "H-WC(1)IKEGH[Thr(PO3H2)]DAGW{d}C(1)WRL-OH" + kPhosphoResidues;
// A fluorenylmethyl carbamate N-terminal group, wide beside its residue.
const std::string kFmoc =
    " inline-mod=N-terminal,[Fmoc],C15H11O2,UVZOTRESFAAAAAAAAAAAYPz9/wAAAAaQ+vz/GwDpCJ/6/P/k/xc"
    "I//b6/+T/FwYv9fn/yP8vBl/09//E/9AGL3X2/9r/YQbPivT/0P9rBp8f9P+w/+UGz571/5v/VQYviff/pf9LBr9H+"
    "f+V/y4G77L5/3X/qAZPnfv/a/+yBn8c/f+B/0MGT7H8/6D/yAbvxvr/qv++BgABGAECKAEDGAMEGAQFGAUGGAYHKAc"
    "IGAgJKAkKGAoLKAsMGAwNKA0OGA4PKA8QGBARKBEFGAsGGBEMGFICAAEa";

// A bridge between two chains down a column whose lane lies beyond a side chain between its
// ends, on the side where an N-terminal group stands beside its site.
const std::string kColumnBesideTerminal =
    "[Fmoc]-{d}C(1)LWLQ-OH.H-AA[Lys(Palm)]AAC(1)A-OH" + kFmoc +
    " inline-mod=K-residue,[Lys(Palm)],C22H42N2O2,UVZOTREaGQAAAAAAAAAHkL4BABAAHQYgfQMAAAAABh94A"
    "wDf//AIwLoBADAAgQZQeQMAQACeBlB5AwBgANgG0DcFAHAA9QbQNwUAkQAvB2D2BgChAEwG4LQIAJEALwhg9gYAwQC"
    "GBuC0CADRAKMG4LQIAPEA3QZwcwoAAQH6BnBzCgAiATQGADIMADIBUQYAMgwAUgGLBpDwDQBiAagGkPANAIIB4gYQr"
    "w8AkgH/BhCvDwCzATkGoG0RAMMBVgagbREA4wGQBjAsEwDzAa0GMCwTABMC5wYAARgBAhgCAygBBBkEBRgFBhgGBxg"
    "HCBgICRgJCigJCxgLDBgMDRgNDhgODxgPEBgQERgREhgSExgTFBgUFRgVFhgWFxgXGBgYGRhBBAABAgIa";
// Bridges between three chains down a column, each starting with a wide N-terminal group: the
// gap the rows open for a bridge takes a line aside, onto its residue's C=O, where the lanes
// beside the column keep the bridges clear without it.
const std::string kColumnGapsOnCarbonyl =
    "[Fmoc]-AC(1)C(2)-OH.[Fmoc]-C(2)G-OH.[Fmoc]-C(1)G-OH" + kFmoc;

// A column of three chains with six bridges, reduced from a larger protein, where one bridge's
// sites at their own heights take its bond from a residue circle over the C=O of the residue
// below, and straight out from the circle do not, while the other bridges keep their heights.
const std::string kColumnSiteOverCarbonyl =
    "H-C(2){d}T{d}DQPFKYCQFC(4)[Arg(Pbf)]C(2)-[OtBu].[Z]-SC(5)C(6)[Ser(PO3H2)]C(4){d}WC(7)D{d}C"
    "(8)LPC(6)[Asn(GlcNAc)]{d}SC(5)[Lys(Biotin)]C(7)-OH.H-[Glu(OtBu)][Lys(Me3)][Asn(GlcNAc)][Th"
    "r(Bzl)]C(8)-OH" +
    kPhosphoResidues +
    " inline-mod=N-terminal,[Z],C8H7O2,UVZOTRELCwAAAAAAAAAAYPz9/wAAAAaQ+vz/GwDpCJ/6/P/k/xcI//b6"
    "/+T/FwYv9fn/yP8vBv/2+v+s/0YGL/X5/5D/XQaP8ff/kP9dBr/v9v+s/0YGj/H3/8j/LwYAARgBAigBAxgDBBgEBR"
    "gFBigGBxgHCCgICRgJCigKBRhSAgABGg== inline-mod=R-residue,[Arg(Pbf)],C19H28N4O4S1,UVZOTREcHQ"
    "AAAAAAAAAHkL4BABAAHQYgfQMAAAAABh94AwDf//AIwLoBADAAgQZQeQMAQACeBlB5AwBgANgG0DcFAHAA9QfQNwUA"
    "kQAvBlB5AwChAEwHYPYGAKEATAfwtAgAkQAvECCzBwB1AEYIwLYJAK0AGAhwcwoAgQASBnBzCgBgANgG4LQIAFAAuw"
    "YAMgwAUAC7BgAyDAAwAIEGkPANAGAA1wbw2g8AVgDiCAAKEQBwAPQGMIkSAFsAZAYwiRIAhgCEBvDaDwCLAAcGkPAN"
    "AIEAEQYAMgwAkQAvBgAyDACxAGkGAAEYAQIYAgMoAQQZBAUYBQYYBgcYBwgYCAkoCAoYCgsYCwwoCw0oCw4YDg8oDx"
    "AYDxEYERIYERMoExQYFBUYFRYYFRcYFRgYGBkYGRooGhsYGg4YGRMYQQQAAQICGg== inline-mod=N-residue,[A"
    "sn(GlcNAc)],C12H19N3O7,UVZOTREWFgAAAAAAAAAHkL4BABAAHQYgfQMAAAAABh94AwDf//AIwLoBADAAgQZgdwM"
    "AQADSBpBzAwBhAAwH0DcFADAA6ghAMAUAcQBeBnAsBQCRAJcIEOkGAKEA6QZA5QYAwgAjBvChCADSAHQIgKkIAJIAA"
    "QYgZgoAogBSCFCtCABxAMcGwG0KAGEA3giw8AYAYQB1BnD0BgBBADwH4LQIADEAUwawuAgAEQAZBoBxCgBBAKUIAAE"
    "YAQIYAgMoAQQZBAUYBQcoBQYYCAYXCAkYCQoYCgsXCwwYCg0YDQ4ZDQ8YDxAXDxEYERIZEhMYExQYExUoEQgYQQQAA"
    "QICGg== inline-mod=E-residue,[Glu(OtBu)],C9H15N1O3,UVZOTRENDAAAAAAAAAAHkL4BABAAHQYgfQMAAAA"
    "ABh94AwDf//AIwLoBADAAgQZQeQMAQACeBlB5AwBgANgG0DcFAHAA9QjAugEAcAD1CMC6AQCRAC8GILf//5EALwZgv"
    "gMAkQAvBsC6AQCxAGkGAAEYAQIYAgMoAQQZBAUYBQYYBgcoBggYCAkYCQoYCQsYCQwYQQQAAQICGg== inline-mod"
    "=K-residue,[Lys(Biotin)],C16H26N4O3S1,UVZOTREYGQAAAAAAAAAHkL4BABAAHQYgfQMAAAAABh94AwDf//AI"
    "wLoBADAAgQZQeQMAQACeBlB5AwBgANgG0DcFAHAA9QbQNwUAkQAvB2D2BgChAEwG4LQIAJEALwhg9gYAwQCGBuC0CA"
    "DRAKMG4LQIAPEA3QZwcwoAAQH6BnBzCgAiATQGUNIIADUBJRCgcQkAUwHLBkB1CwBTAcsGcBYNAGYBvQeQtw4AUwHL"
    "BvChEABdAcEIQBgOADUBJQegFAwANQElBgABGAECGAIDKAEEGQQFGAUGGAYHGAcIGAgJGAkKKAkLGAsMGAwNGA0OGA"
    "8OFw8QGBARGBIRFxITGBMUGBQVKBQWGBcWFxcPGBcSGEEEAAECAho= inline-mod=K-residue,[Lys(Me3)],C9H"
    "19N2O1{+},UVZOTREMCwAAAAAAAAAHkL4BABAAHQYgfQMAAAAABh94AwDf//AIwLoBADAAgQZQeQMAQACeBlB5AwBg"
    "ANgG0DcFAHAA9QbQNwUAkQAvB3A7BwCRAC8GMDQDAJEALwbQNwUAsQBpBgABGAECGAIDKAEEGQQFGAUGGAYHGAcIGA"
    "gJGAgKGAgLGEEEAAECAkMCCAEa inline-mod=T-residue,[Thr(Bzl)],C11H13N1O2,UVZOTREODgAAAAAAAAAH"
    "kL4BABAAHQYgfQMAAAAABh94AwDf//AIwLoBADAAgQZQeQMAQACeBjD8//9AAJ4IMPz//2AA2AagPf7/cAD1BhB//P"
    "9gANgGkMD6/3AA9QaQwPr/kQAvBhB//P+hAEwGoD3+/5EALwYAARgBAhgCAygBBBkEBRcEBhgGBxgHCBgICSgJChgK"
    "CygLDBgMDSgNCBhBBAABAgIa inline-mod=C-terminal,[OtBu],C4H9O1,UVZOTREGBQAAAAAAAAAAkL4BABAAH"
    "QgQfQMAAAAABuB+BAAbAOkGT3sCAOT/FwavOwUA7//jBgABGAECGAIDGAIEGAIFGFICAAEa";

// Two bridges between chains that the chains' rows leave along each other where they cross.
const std::string kBridgesAlong = "H-GGLAC(1)C(2)-OH.H-KC(2)MG-OH.H-C(1)RTF-OH";

// A bridge between two chains over the C-terminal group of a chain stacked between them.
const std::string kBridgeOverEndGroup =
    "H-GGGFDAMLC(1)WSINVFIL-OH.H-LMKHAWC(2)WM-OH.H-GGQVVIQWYIF-OH.H-GRFNPMC(2)SDC(1)-OH";

// A row of all-atom residues where a bridge passes, the gap on the far side of the bond from a
// residue on it moving residues under a side chain of the row above, the near side clear.
const std::string kGapAcrossTheBond =
    "H-C(1){d}C(2)C(3)C(4){d}C(2)-OH.H-WRC(5)C(6)SC(3)C(4){d}WC(7)D{d}C(8)P{d}YVSC(6)[Hyp]P{d"
    "}N{d}EL{d}H[Asn(GlcNAc)]{d}SC(9)FAHC(5)PSPF{d}HGF[Lys(Biotin)]R{d}C(7)K-OH.H-T{d}HGC(1)F"
    "{d}[Lys(Me3)]Y{d}A{d}AHWYEDDYS[Asn(GlcNAc)]C(8)TDHK{d}SPST[Lys(Biotin)]NC(9)-OH"
    " inline-mod=N-residue,[Asn(GlcNAc)],C12H19N3O7,UVZOTREWFgAAAAAAAAAHkL4BABAAHQYgfQMAAAAAB"
    "h94AwDf//AIwLoBADAAgQZgdwMAQADSBpBzAwBhAAwH0DcFADAA6ghAMAUAcQBeBnAsBQCRAJcIEOkGAKEA6QZA5"
    "QYAwgAjBvChCADSAHQIgKkIAJIAAQYgZgoAogBSCFCtCABxAMcGwG0KAGEA3giw8AYAYQB1BnD0BgBBADwH4LQIA"
    "DEAUwawuAgAEQAZBoBxCgBBAKUIAAEYAQIYAgMoAQQZBAUYBQcoBQYYCAYXCAkYCQoYCgsXCwwYCg0YDQ4ZDQ8YD"
    "xAXDxEYERIZEhMYExQYExUoEQgYQQQAAQICGg=="
    " inline-mod=P-residue,[Hyp],C5H7N1O2,UVZOTREICAAAAAAAAAAHkL4BABAAHQYgfQMAAAAABh94AwDf//A"
    "IwLoBADAAgQaAvP//NQAnBoC9/v8ZACUG4Of+/1IAgggAARgBAhgCAygBBBkEBRgFBhgGABgFBxdBBAABAgIa"
    " inline-mod=K-residue,[Lys(Biotin)],C16H26N4O3S1,UVZOTREYGQAAAAAAAAAHkL4BABAAHQYgfQMAAAA"
    "ABh94AwDf//AIwLoBADAAgQZQeQMAQACeBlB5AwBgANgG0DcFAHAA9QbQNwUAkQAvB2D2BgChAEwG4LQIAJEALwh"
    "g9gYAwQCGBuC0CADRAKMG4LQIAPEA3QZwcwoAAQH6BnBzCgAiATQGUNIIADUBJRCgcQkAUwHLBkB1CwBTAcsGcBY"
    "NAGYBvQeQtw4AUwHLBvChEABdAcEIQBgOADUBJQegFAwANQElBgABGAECGAIDKAEEGQQFGAUGGAYHGAcIGAgJGAk"
    "KKAkLGAsMGAwNGA0OGA8OFw8QGBARGBIRFxITGBMUGBQVKBQWGBcWFxcPGBcSGEEEAAECAho="
    " inline-mod=K-residue,[Lys(Me3)],C9H19N2O1{+},UVZOTREMCwAAAAAAAAAHkL4BABAAHQYgfQMAAAAABh"
    "94AwDf//AIwLoBADAAgQZQeQMAQACeBlB5AwBgANgG0DcFAHAA9QbQNwUAkQAvB3A7BwCRAC8GMDQDAJEALwbQNw"
    "UAsQBpBgABGAECGAIDKAEEGQQFGAUGGAYHGAcIGAgJGAgKGAgLGEEEAAECAkMCCAEa";

// A bridge to another chain from a site under the flat bond that joins its row to the next: the
// gap opened for the bridge in the next row draws the join after the site each time it moves off.
const std::string kUnderFlatJoin = "H-AAAC(1)AAAAA-OH.H-GC(1)GGGGGGGGG-OH";

// A side chain hanging over the bond that holds a site taken far beyond its row, up toward the
// link's other end: the row is opened there as for a link between rows.
const std::string kOverRaisedSite =
    "H-AAAAAAAAAAAAAC(1)A{d}SA{d}Q{d}F{d}A{d}C(2)C(1)C(3)AA{d}SAAA{d}[Ser(tBu)][Gla]AAAAAA[Me"
    "t(O2)]AAAAAAAAC(4)AAAAAAAAAAAAAAA{d}K{d}PAAAAAAC(2)A[Cys(Trt)]-[NHEt].[Biotin]-A[Met(O2)"
    "]AAAAAA{d}FAC(5)[Glu(OtBu)]AA[Cys(Farn)]AAAAAA[Lys(Palm)]C(5)AAA[Cys(Trt)]AAC(6)AAAAAAAA"
    "AC(3)AAAAA{d}C(4)AAAC(6)-OH"
    " inline-mod=N-terminal,[Biotin],C10H15N2O2S1,"
    "UVZOTREQEQAAAAAAAAAAYPz9/wAAAAaQ+vz/GwDpCJ/6/P/k/xcG//b6/+T/FwYv9fn/yP8vBo/x9//I/y8Gv+/2/6z/"
    "Rgbv7vT/qP/oEL+D9P+J/2IGT0L2/3n/RQb/E/f/W//UB88U+f9f/zIGz236/0f/Pwj/f/n/fv+4B3/B9/+O/9UGAAEY"
    "AQIoAQMYAwQYBAUYBQYYBwYZBwgYCAkYCgkZCgsYCwwYDA0oDA4YDw4ZDwcYDwoYUgIAARo="
    " inline-mod=C-residue,[Cys(Farn)],C18H29N1O1S1,"
    "UVZOTREVFAAAAAAAAAAHkL4BABAAHQYgfQMAAAAABh94AwDf//AIwLoBADAAgQZQeQMAQACeEOA3BQAwAIEGYPYGAEAA"
    "ngbwtAgAMACBBvC0CAAQAEcGgHMKAEAAnQYAMgwAMACABpDwDQBAAJ0GIK8PADAAgAYgrw8AEABGBrBtEQBAAJ0GMCwT"
    "ADAAgAbA6hQAQACdBlCpFgAwAIAG4GcYAEAAnAZQqRYAEABGBgABGAECGAIDKAEEGQQFGAUGGAYHGAcIKAgJGAgKGAoL"
    "GAsMGAwNKA0OGA0PGA8QGBARGBESKBITGBIUGEEEAAECAho="
    " inline-mod=C-residue,[Cys(Trt)],C22H19N1O1S1,"
    "UVZOTREZGwAAAAAAAAAHkL4BABAAHQYgfQMAAAAABh94AwDf//AIwLoBADAAgQZgdwMAQADSEJBzAwBhAAwGMHcFAGEA"
    "SQZQfAYARQB/BuB/CABFALsGcH4JAGEAwgZQeQgAfQCMBsB1BgB9AFAGAHABAGAA0AbgagAAfACaBkBn/v98AF0GwGj9"
    "/2AAVgbgbf7/RACMBnBxAABEAMkG0G8DAIEARgZwLAUAkQCXBqAoBQCxANEGMGgDAMEAugaQqwEAsQBoBmCvAQCRAC4G"
    "AAEYAQIYAgMoAQQZBAUYBQYYBgcYBwgoCAkYCQooCgsYCwwoBg0YDQ4oDg8YDxAoEBEYERIoBhMYExQoFBUYFRYoFhcY"
    "FxgoDAcYEg0YGBMYQQQAAQICGg=="
    " inline-mod=E-residue,[Gla],C6H7N1O5,"
    "UVZOTREMCwAAAAAAAAAHkL4BABAAHQYgfQMAAAAABh94AwDf//AIwLoBADAAgQZQeQMAQACeBlB5AwBgANgG0DcFAHAA"
    "9QjAugEAcAD1COA3BQAwAIEGYPYGAEAAngjgNwUAEABHCAABGAECGAIDKAEEGQQFGAUGGAYHKAYIGAUJGAkKKAkLGEEE"
    "AAECAho="
    " inline-mod=E-residue,[Glu(OtBu)],C9H15N1O3,"
    "UVZOTRENDAAAAAAAAAAHkL4BABAAHQYgfQMAAAAABh94AwDf//AIwLoBADAAgQZQeQMAQACeBlB5AwBgANgG0DcFAHAA"
    "9QjAugEAcAD1CMC6AQCRAC8GILf//5EALwZgvgMAkQAvBsC6AQCxAGkGAAEYAQIYAgMoAQQZBAUYBQYYBgcoBggYCAkY"
    "CQoYCQsYCQwYQQQAAQICGg=="
    " inline-mod=K-residue,[Lys(Palm)],C22H42N2O2,"
    "UVZOTREaGQAAAAAAAAAHkL4BABAAHQYgfQMAAAAABh94AwDf//AIwLoBADAAgQZQeQMAQACeBlB5AwBgANgG0DcFAHAA"
    "9QbQNwUAkQAvB2D2BgChAEwG4LQIAJEALwhg9gYAwQCGBuC0CADRAKMG4LQIAPEA3QZwcwoAAQH6BnBzCgAiATQGADIM"
    "ADIBUQYAMgwAUgGLBpDwDQBiAagGkPANAIIB4gYQrw8AkgH/BhCvDwCzATkGoG0RAMMBVgagbREA4wGQBjAsEwDzAa0G"
    "MCwTABMC5wYAARgBAhgCAygBBBkEBRgFBhgGBxgHCBgICRgJCigJCxgLDBgMDRgNDhgODxgPEBgQERgREhgSExgTFBgU"
    "FRgVFhgWFxgXGBgYGRhBBAABAgIa"
    " inline-mod=M-residue,[Met(O2)],C5H9N1O3S1,"
    "UVZOTREKCQAAAAAAAAAHkL4BABAAHQYgfQMAAAAABh94AwDf//AIwLoBADAAgQZQeQMAQACeBlB5AwBgANgQ0DcFAHAA"
    "9QbwyAIAfwAgCJB9AQBbAD8IAAEYAQIYAgMoAQQZBAUYBQYYBgcYBggoBgkoQQQAAQICGg=="
    " inline-mod=S-residue,[Ser(tBu)],C7H13N1O2,"
    "UVZOTREKCQAAAAAAAAAHkL4BABAAHQYgfQMAAAAABh94AwDf//AIwLoBADAAgQZQeQMAQACeCOA3BQAwAIEGsDkGAEwA"
    "agYQNgQAFACYBmD2BgAgAGQGAAEYAQIYAgMoAQQZBAUYBQYYBgcYBggYBgkYQQQAAQICGg=="
    " inline-mod=C-terminal,[NHEt],C2H6N1,"
    "UVZOTREEAwAAAAAAAAAAQOcBAAoAjAcPbQMA9f90BjBUBQAAAAAGAAEYAQIYAgMYUgIAARo=";

// Two bridges from neighbouring sites of a short chain in one row to sites far along the chain
// below, nearly parallel: clearing the clashes turns one site up, so that its bridge crosses
// its own row, along the bond to the next residue.
// At 9 residues a line, in all atoms, the clearing of clashes turns the site of the second bridge
// in the wrapped chain below away from the bridge's other end, over its own residue's carbon.
const std::string kBridgesFromNeighbours = "H-AC(1)C(2)D-OH.H-GGGGGGGGGC(1)GGGGGC(2)GGGG-OH";

// Two long bridges between the first chain and the third, past the chain between, that the rows
// left crossing at a narrow angle, along each other for a long stretch, at 5 residues a line.
const std::string kBridgesCrossingNarrowly =
    "H-C(3)C(2)C(1)-OH.H-SGSKQEKE-OH.H-C(3)VEVVLDC(1)DASSC(2)S-OH";

// A bridge from a chain's first residue to another chain that the row laid over the first
// chain's C-terminal hydroxyl at 5 residues a line, in residue circles; and one from a chain's
// second line that passed the next chain's backbone nitrogen with all atoms drawn.
const std::string kBridgeOverTerminalGroup = "H-AC(1)AAAC(2)-OH.H-C(1)AC(2)-OH";
const std::string kBridgeBesideBackbone = "H-AC(1)AC(2)-OH.H-AAFC(1)AAAAVWAAANWC(2)R-OH";
// A bridge from a chain's second line to a side chain drawn with its atoms in the next chain that
// passed the first chain's C-terminal hydroxyl halfway, at 9 residues a line in residue circles.
const std::string kBridgeOverTerminalGroupHalfway =
    "H-AAAC(1)AAAAAAC(2)AAAAAAW{d}C(3)C(1)-OH.H-AW{d}C(2)AAAAAAAAC(3)-OH";
// Bridges from neighbouring cysteines, a site of one left on the bridge of the next, in residue
// circles: in a single chain at 5 residues a line, and in cyclic chains in one row and at 5.
const std::string kSiteOnNextBridge = "H-C(4)C(3)C(2)C(3)C(1)AAC(1)AAC(2)C(4)-OH";
const std::string kRingSiteOnNextBridge = "(cyclo)-AAAC(3)AC(1)C(2)C(1)C(2)C(3)AA-(cyclo)";
const std::string kRingSitesInARow = "(cyclo)-C(1)C(2)C(3)AAAAC(2)C(1)C(3)-(cyclo)";

// Bridges between two chains down a column of all-atom residues, the gaps opened for them
// leaving a line's bond to the next over the next line's side chain, or over its own.
const std::string kColumnNextSideChain = "H-C(1)C(2)TSIC(1)SLYQL-OH.H-HLC(2)G-OH";
const std::string kColumnOwnSideChain = "H-C(1)C(2)TSIC(1)SLYQ-OH.H-NQHLC(2)G-OH";

// Bridges between two chains down a column of all-atom residues, where only the mirrored
// side chain of a line clears the bond to it from the line before.
const std::string kColumnMirroredLine =
    "[Z]-YC(3)QFC(4){d}[Hyp]F-[OtBu].[Z]-[Ser(PO3H2)]EWRCC[Ser(PO3H2)]C(3)C(4){d}-[NHEt]" +
    kPhosphoResidues +
    " inline-mod=N-terminal,[Z],C8H7O2,"
    "UVZOTRELCwAAAAAAAAAAYPz9/wAAAAaQ+vz/GwDpCJ/6/P/k/xcI//b6/+T/FwYv9fn/yP8vBv/2+v+s/0YGL/X5"
    "/5D/XQaP8ff/kP9dBr/v9v+s/0YGj/H3/8j/LwYAARgBAigBAxgDBBgEBRgFBigGBxgHCCgICRgJCigKBRhSAgAB"
    "Gg=="
    " inline-mod=C-terminal,[OtBu],C4H9O1,"
    "UVZOTREGBQAAAAAAAAAAkL4BABAAHQgQfQMAAAAABuB+BAAbAOkGT3sCAOT/FwavOwUA7//jBgABGAECGAIDGAIE"
    "GAIFGFICAAEa"
    " inline-mod=C-terminal,[NHEt],C2H6N1,"
    "UVZOTREEAwAAAAAAAAAAQOcBAAoAjAcPbQMA9f90BjBUBQAAAAAGAAEYAQIYAgMYUgIAARo="
    " inline-mod=P-residue,[Hyp],C5H7N1O2,"
    "UVZOTREICAAAAAAAAAAHkL4BABAAHQYgfQMAAAAABh94AwDf//AIwLoBADAAgQaAvP//NQAnBoC9/v8ZACUG4Of+"
    "/1IAgggAARgBAhgCAygBBBkEBRgFBhgGABgFBxdBBAABAgIa";

// A long side chain of one chain over the residue circle of the chain stacked below, without
// crosslinks: clearing the clashes kept it only a little beyond the circle's edge.
const std::string kSideChainOverNextChain =
    "[Biotin]-[Lys(Palm)][Cys(Farn)]AA-OH.H-{d}C{d}KA-OH" +
    kOverRaisedSite.substr(kOverRaisedSite.find(" inline-mod"));

// A side chain of a wrapped row drawn up over the residue circles of the row above.
const std::string kSideChainOverRowAbove =
    "H-AAAAAAAAAAAAAAAAAAAAAA[Cys(Acm)]C{d}L-OH"
    " inline-mod=C-residue,[Cys(Acm)],C6H10N2O2S1,"
    "UVZOTRELCgAAAAAAAAAHkL4BABAAHQYgfQMAAAAABh94AwDf//AIwLoBADAAgQZQeQMAQACeEOA3BQAwAIEGYPYGAEAA"
    "ngfwtAgAMACBBoBzCgBAAJ0G8LQIABAARwgAARgBAhgCAygBBBkEBRgFBhgGBxgHCBgICRgICihBBAABAgIa";

// Bridges from a short chain to chains below, at 7 residues a line: the rows opened for them
// after the clearing of clashes lay a long bridge over the ring of a modified side chain.
const std::string kBridgeOverSideChainRing =
    "H-C(1)-OH.H-{d}C(8)LP{d}F[Asn(GlcNAc)]{d}SKC(9)[Cit]-OH.[Fmoc]-GC(1)Y{d}A{d}AHWYEDDYS[Asn"
    "(GlcNAc)][Thr(Bzl)]C(8){d}TDC(9)-OH" +
    kFmoc +
    " inline-mod=N-residue,[Asn(GlcNAc)],C12H19N3O7,UVZOTREWFgAAAAAAAAAHkL4BABAAHQYgfQMAAAAAB"
    "h94AwDf//AIwLoBADAAgQZgdwMAQADSBpBzAwBhAAwH0DcFADAA6ghAMAUAcQBeBnAsBQCRAJcIEOkGAKEA6QZA5"
    "QYAwgAjBvChCADSAHQIgKkIAJIAAQYgZgoAogBSCFCtCABxAMcGwG0KAGEA3giw8AYAYQB1BnD0BgBBADwH4LQIA"
    "DEAUwawuAgAEQAZBoBxCgBBAKUIAAEYAQIYAgMoAQQZBAUYBQcoBQYYCAYXCAkYCQoYCgsXCwwYCg0YDQ4ZDQ8YD"
    "xAXDxEYERIZEhMYExQYExUoEQgYQQQAAQICGg== inline-mod=T-residue,[Thr(Bzl)],C11H13N1O2,UVZOT"
    "REODgAAAAAAAAAHkL4BABAAHQYgfQMAAAAABh94AwDf//AIwLoBADAAgQZQeQMAQACeBjD8//9AAJ4IMPz//2AA2"
    "AagPf7/cAD1BhB//P9gANgGkMD6/3AA9QaQwPr/kQAvBhB//P+hAEwGoD3+/5EALwYAARgBAhgCAygBBBkEBRcEB"
    "hgGBxgHCBgICSgJChgKCygLDBgMDSgNCBhBBAABAgIa inline-mod=R-residue,[Cit],C6H11N3O2,UVZOTRE"
    "LCgAAAAAAAAAHkL4BABAAHQYgfQMAAAAABh94AwDf//AIwLoBADAAgQZQeQMAQACeBlB5AwBgANgG0DcFAHAA9Qf"
    "QNwUAkQAvBmD2BgChAEwHQHkDAKEATAgAARgBAhgCAygBBBkEBRgFBhgGBxgHCBgICRgICihBBAABAgIa";

// A ring bridged to residues down a column, one residue a line, stood above the column: its
// bridges ran down beside it, along each other or over an atom of a residue they passed.
const std::string kRingAboveColumn = "(cyclo)-AEDC(2)C(1)-(cyclo).H-AAC(2)AC(1)A-OH";
const std::string kRingAboveLongColumn =
    "(cyclo)-AEDYRDC(2)C(1)C(3)-(cyclo).H-SC(3)YIIFPYPAPYAEYYWSAC(2)LMIC(1)K-OH";
// A ring bridged from its bottom row to a column: beside the column with its bridged residue at
// the height of the column's, the bridge ran along the ring's row; the ring stands a little
// higher.
const std::string kRingAboveItsColumnSite =
    "(cyclo)-FVMRSREC(1)DMV-(cyclo).[Palm]-AAAAAAY[Gla]EC(1)-OH"
    " inline-mod=E-residue,[Gla],C6H7N1O5,"
    "UVZOTREMCwAAAAAAAAAHkL4BABAAHQYgfQMAAAAABh94AwDf//AIwLoBADAAgQZQeQMAQACeBlB5AwBgANgG0DcFAHAA"
    "9QjAugEAcAD1COA3BQAwAIEGYPYGAEAAngjgNwUAEABHCAABGAECGAIDKAEEGQQFGAUGGAYHKAYIGAUJGAkKKAkLGEEE"
    "AAECAho="
    " inline-mod=N-terminal,[Palm],C16H31O1,"
    "UVZOTRESEQAAAAAAAAAAYPz9/wAAAAaf+vz/5P8XCJD6/P8bAOkG8Pb6/xsA6QYg9fn/NwDRBoDx9/83ANEGsO/2/1MA"
    "ugYQ7PT/UwC6BkDq8/9vAKMGoObx/28AowbQ5PD/iwCMBjDh7v+LAIwGYN/t/6cAdAbA2+v/pwB0BvDZ6v/DAF0GUNbo"
    "/8MAXQaA1Of/3wBGBgABGAECKAEDGAMEGAQFGAUGGAYHGAcIGAgJGAkKGAoLGAsMGAwNGA0OGA4PGA8QGBARGFICAAEa";

// A ring residue drawn with its atoms among residue circles down a column: a hydroxyproline
// whose ring stood up into the bond down to its nitrogen, a D-proline whose ring hung down into
// the bond to the line below, by the next residue's circle.
const std::string kColumnRingUp =
    "H-AA[Hyp]AA-OH inline-mod=P-residue,[Hyp],C5H7N1O2,"
    "UVZOTREICAAAAAAAAAAHkL4BABAAHQYgfQMAAAAABh94AwDf//AIwLoBADAAgQaAvP//NQAnBoC9/v8ZACUG4Of+/1"
    "IAgggAARgBAhgCAygBBBkEBRgFBhgGABgFBxdBBAABAgIa";
const std::string kColumnRingDown = "H-AA{d}PAA-OH";

// Bridges from neighbouring sites of one row, nested, to neighbouring sites of a row further
// down: with the sites of each row at one height, the bridges all meet at one point between the
// rows, where the rows opened for them after the clearing of clashes leave them along each other.
const std::string kNestedFromNeighbours = "H-AC(1)C(2)C(3)AAAAAAAAAAAAAC(3)C(2)C(1)A-OH";
const std::string kFourNestedFromNeighbours =
    "H-AC(1)C(2)C(3)C(4)AAAAAAAAAAAAAAAAAAAAAAAAAC(4)C(3)C(2)C(1)A-OH";
const std::string kTwoPairsNested = "H-EGTEC(1)C(2)IC(3)C(4)RLIC(4)C(3)KYMWC(2)C(1)YNG-OH";
// Such bridges between rows far apart, whose sites a level apart still meet at narrow angles:
// their sites spread along the rows too.
const std::string kNestedFarApart =
    "H-AC(1)C(2)C(3)C(4)AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAC(4)C(3)C(2)C(1)A-OH";
const std::string kFourNestedWithD =
    "H-C(1)C(2)WC(3)C(4)MHNYLDG{d}IIWGMVC(4)C(3)LQIQNEC(2)FC(1)MIY{d}GHS-OH";
// A bridge within a row over a residue from which a bridge to the next row leaves, drawn on that
// bridge's side: the clearing of clashes turned the site over the bracket, or back over its own
// residue.
const std::string kBracketOverRowLink = "H-C(1)C(2)C(3)C(2)AC(1)AAC(3)A-OH";
const std::string kFourBridgesBracketOverRowLink =
    "H-GC(1)C(4)C(2)C(4)C(1)RGC(3)IRLYPWTVPNAIC(3)STFC(2)AWKNMHMEM-OH";
// Bridges from neighbouring sites to sites close together in a row further down, crossing
// rather than nested, nearly parallel: their sites spread along the rows.
const std::string kCrossingFromNeighbours = "H-C(1)C(2)D(cyclo4)C(3)C(1)HK(cyclo4)IGGC(2)C(3)-OH";
const std::string kCrossingWithD = "H-HFKQ{d}AIA{d}ANH{d}ENRYC(1)C(2)N{d}DC(1)C(2)R-OH";
// A bridge between rows whose site on a residue circle the clearing of clashes turned back over
// the circle it stands on: the site is turned about its circle again.
const std::string kSiteOverOwnCircle = "H-C(1)C(2)C(4)WIH{d}C(4)C(3)YWREC(2)RMEC(3)C(1)AESFQR-OH";

// Crossing, nested and both; three and four bridges; modified residues between; lactam and
// thioether cycles among the bridges; a bridge, or several, between wrapped rows, neighbouring
// or further apart; a folded ring; a second chain.
const std::vector<Arrangement> kArrangements = {
    {kGI, kOneRow, kEveryMode},
    {kGI, 7, kEveryMode},
    {kGI, 5, kEveryMode},
    {kGI, 3, kEveryMode},
    {kNested, kOneRow, kEveryMode},
    {kNested, 7, kEveryMode},
    {kNested, 5, kEveryMode},
    {kNested, 3, kEveryMode},
    {kOmega, kOneRow, kEveryMode},
    {kOmega, 7, kEveryMode},
    {kOmega, 5, kEveryMode},
    {kOmega, 3, kEveryMode},
    {kFour, kOneRow, kEveryMode},
    {kFour, 7, kEveryMode},
    {kFour, 5, kEveryMode},
    {kFour, 3, kEveryMode},
    {"H-K(cyclo1)C(1)AAC(1)D(cyclo1)-OH", kOneRow, kEveryMode},
    {"H-K(cyclo1)C(1)AAC(1)D(cyclo1)-OH", 5, kEveryMode},
    {"H-K(cyclo1)C(1)AAC(1)D(cyclo1)-OH", 3, kEveryMode},
    {"H-C(thio1)C(1)AAE(thio1)GC(1)-OH", kOneRow, kEveryMode},
    {"H-C(thio1)C(1)AAE(thio1)GC(1)-OH", 5, kEveryMode},
    {"H-C(thio1)C(1)AAE(thio1)GC(1)-OH", 3, kEveryMode},
    {kLactamAmong, kOneRow, kEveryMode},
    {kLactamAmong, 7, kEveryMode},
    {kLactamAmong, 5, kEveryMode},
    {kLactamAmong, 3, kEveryMode},
    {"H-AC(1)DEFGHIKLMNPQC(1)RSTVW-OH", 7, kEveryMode},
    {"H-AC(1)DEFGHIKLMNPQC(1)RSTVW-OH", 5, kEveryMode},
    {"H-AC(1)DEFGHIKLMNPQC(1)RSTVW-OH", 3, kEveryMode},
    {"(cyclo)-GC(1)C(2)SDPRC(2)AWRC(1)GAYKLFGEC(3)PAC(4)GHC(3)QRC(4)-(cyclo)", kOneRow, kEveryMode},
    {"(cyclo)-GAK(cyclo1)DEFC(1)GHD(cyclo1)KLC(1)-(cyclo)", kOneRow, kEveryMode},
    {"(cyclo)-C(1)AC(2)GKC(1)PAC(2)-(cyclo)", kOneRow, kEveryMode},
    {"H-GIVEQC(1)C(2)TSIC(1)SLYC(3)QLENYC(2)N-OH.H-FVNQHLC(3)GSHLVEALYLVC(4)GERGFC(4)YTPKT-OH",
     kOneRow, kEveryMode},
    {kInsulin, kOneRow, kEveryMode},
    {kInsulin, 7, kEveryMode},
    {kInsulin, 5, kEveryMode},
    {kInsulin, 3, kEveryMode},
    {kModified, kOneRow, kEveryMode},
    {kModified, 5, kEveryMode},
    {kModified, 3, kEveryMode},
    {kThreeChains, kOneRow, kEveryMode},
    {kThreeChains, 7, kEveryMode},
    {kFourChains, kOneRow, kEveryMode},
    {kFourChains, 7, kEveryMode},
    {kCrossingRows + "-OH", 7, kEveryMode},
    {kOverBridge, kOneRow, kEveryMode},
    {kOverBridgeFurther, kOneRow, kEveryMode},
    {kBesideBridge, kOneRow, kEveryMode},
    {kBesideBridge, 9, kEveryMode},
    {kCrossingRows + "C(5)YKC(5)-OH", 9, kEveryMode},
    {kColumnBridges, 12, kEveryMode, 40},
    {kHangingSideChain, 9, {ExpansionMode::kAll}},
    {kColumnPair, 12, {ExpansionMode::kMinimal, ExpansionMode::kCondensed}, 40},
    {kColumnThree, 12, {ExpansionMode::kMinimal, ExpansionMode::kCondensed}, 40},
    {kRingBridges, kOneRow, kEveryMode},
    {kRingBridges, 9, kEveryMode},
    {kRingBridge, 12, kEveryMode, 40},
    {kRingRowsApart, kOneRow, kEveryMode},
    {kRingRowsApart, 7, kEveryMode},
    {kRingOverFarSite, kOneRow, kEveryMode},
    {kRingRowsNear, 7, kEveryMode},
    {kRingCornerOverRow, kOneRow, kEveryMode},
    {kRingSitesOnChords, 5, kEveryMode},
    {kRingFourChords, 9, kEveryMode},
    {kRingAtomsToCorner, 9, kEveryMode},
    {kRingFinerTurn, 12, kEveryMode, 40},
    {kRingAllAtoms, 9, kEveryMode},
    {kColumnNested, 12, kEveryMode, 40},
    {kColumnSideBySide, 12, kEveryMode, 40},
    {kColumnOneChain, 12, kEveryMode, 40},
    {kColumnDownward, 12, kEveryMode, 40},
    {kColumnBesideTerminal, 12, kEveryMode, 40},
    {kColumnGapsOnCarbonyl, 12, kEveryMode, 40},
    {kColumnSiteOverCarbonyl, 12, {ExpansionMode::kMinimal, ExpansionMode::kCondensed}, 40},
    {kBridgesAlong, kOneRow, kEveryMode},
    {kBridgesAlong, 9, kEveryMode},
    {kBridgeOverEndGroup, kOneRow, kEveryMode},
    {kBridgeOverEndGroup, 9, kEveryMode},
    {kGapAcrossTheBond, 7, {ExpansionMode::kAll}},
    {kUnderFlatJoin, 7, kEveryMode},
    {kOverRaisedSite, 7, {ExpansionMode::kMinimal}},
    {kBridgesFromNeighbours, kOneRow, kEveryMode},
    {kBridgesFromNeighbours, 9, kEveryMode},
    {kBridgesCrossingNarrowly, 5, kEveryMode},
    {kColumnNextSideChain, 12, kEveryMode, 40},
    {kColumnOwnSideChain, 12, kEveryMode, 40},
    {kColumnMirroredLine, 12, {ExpansionMode::kAll}, 40},
    {kColumnRingUp, 12, kEveryMode, 40},
    {kColumnRingDown, 12, kEveryMode, 40},
    {kSideChainOverNextChain, kOneRow, kEveryMode},
    {kSideChainOverRowAbove, 9, kEveryMode},
    {kBridgeOverSideChainRing, 7, kEveryMode},
    {kBridgeOverSideChainRing, 12, {ExpansionMode::kAll}, 40},
    {kBridgeOverTerminalGroup, 5, kEveryMode},
    {kBridgeBesideBackbone, 5, kEveryMode},
    {kBridgeOverTerminalGroupHalfway, 9, kEveryMode},
    {kNestedFromNeighbours, 7, kEveryMode},
    {kFourNestedFromNeighbours, 9, kEveryMode},
    {kTwoPairsNested, 5, kEveryMode},
    {kNestedFarApart, 9, kEveryMode},
    {kFourNestedWithD, 9, kEveryMode},
    {kBracketOverRowLink, 5, kEveryMode},
    {kFourBridgesBracketOverRowLink, 7, kEveryMode},
    {kCrossingFromNeighbours, 9, kEveryMode},
    {kCrossingWithD, 9, kEveryMode},
    {kSiteOverOwnCircle, 5, {ExpansionMode::kMinimal, ExpansionMode::kCondensed}},
    {kRingAboveColumn, 12, kEveryMode, 40},
    {kRingAboveLongColumn, 12, kEveryMode, 40},
    {kRingAboveItsColumnSite, 12, kEveryMode, 40},
    {kSiteOnNextBridge, 5, kEveryMode},
    {kRingSiteOnNextBridge, kOneRow, {ExpansionMode::kMinimal, ExpansionMode::kAll}},
    {kRingSitesInARow, 5, {ExpansionMode::kMinimal, ExpansionMode::kAll}},
};

std::string name_of(const Atom& atom) {
    return atom.symbol() + std::to_string(atom.index);
}

std::string name_of(const Bond& bond) {
    return name_of(*bond.atom1) + "-" + name_of(*bond.atom2);
}

// Whether `b` runs along `a`: nearly parallel, and beside `a` within the clearance for a
// stretch longer than the clearance (b's distance from a's line changes linearly along a).
bool runs_along(const Bond& a, const Bond& b) {
    const double ax = a.atom2->x - a.atom1->x;
    const double ay = a.atom2->y - a.atom1->y;
    const double la = std::hypot(ax, ay);
    const double bx = b.atom2->x - b.atom1->x;
    const double by = b.atom2->y - b.atom1->y;
    const double lb = std::hypot(bx, by);
    if (la == 0 || lb == 0 ||
        std::fabs(ax * by - ay * bx) / (la * lb) > std::sin(10 * M_PI / 180)) {
        return false;
    }
    auto across = [&](const Atom& p) {
        return ((p.x - a.atom1->x) * ay - (p.y - a.atom1->y) * ax) / la;
    };
    auto along = [&](const Atom& p) {
        return ((p.x - a.atom1->x) * ax + (p.y - a.atom1->y) * ay) / la;
    };
    const double s1 = along(*b.atom1);
    const double s2 = along(*b.atom2);
    if (s1 == s2) {
        return false;
    }
    // Where b lies within the clearance of a's line, as a stretch of a's length.
    const double d1 = across(*b.atom1);
    const double slope = (across(*b.atom2) - d1) / (s2 - s1);
    double low = std::max(0.0, std::min(s1, s2));
    double high = std::min(la, std::max(s1, s2));
    if (slope == 0) {
        return std::fabs(d1) <= kClearance && high - low > kClearance;
    }
    const double e1 = s1 + (-kClearance - d1) / slope;
    const double e2 = s1 + (kClearance - d1) / slope;
    low = std::max(low, std::min(e1, e2));
    high = std::min(high, std::max(e1, e2));
    return high - low > kClearance;
}

enum BondKind : char { kInResidue, kRowJoin, kCrosslink };

// The residue of every atom in a residue, by its place in the layouts; -1 for none.
std::vector<int> residue_of_atoms(const MoleculeBuilder& builder) {
    std::vector<int> residue(builder.molecule().atoms.size(), -1);
    int place = 0;
    for (const auto& chain : builder.chain_layouts()) {
        for (const ResidueLayout& layout : chain->residue_layouts) {
            if (layout.first_atom != nullptr) {
                for (int i = layout.first_atom->index; i <= layout.last_atom->index; ++i) {
                    residue[static_cast<std::size_t>(i)] = place;
                }
            }
            ++place;
        }
    }
    return residue;
}

// The bonds from the end of a wrapped row back to the start of the next, and the crosslinks:
// bonds between residues other than the peptide bonds.
std::vector<BondKind> bond_kinds(const MoleculeBuilder& builder) {
    const Molecule& molecule = builder.molecule();
    std::vector<BondKind> kinds(molecule.bonds.size(), kInResidue);
    const std::vector<int> residue = residue_of_atoms(builder);
    for (const Bond* bond : molecule.bonds) {
        const int a = residue[static_cast<std::size_t>(bond->atom1->index)];
        const int b = residue[static_cast<std::size_t>(bond->atom2->index)];
        if (a >= 0 && b >= 0 && a != b) {
            kinds[static_cast<std::size_t>(bond->index)] = kCrosslink;
        }
    }
    for (const auto& chain : builder.chain_layouts()) {
        const auto& layouts = chain->residue_layouts;
        const std::size_t n = layouts.size();
        for (std::size_t k = 0; k < n; ++k) {
            if (k == 0 && !chain->chain->cyclic()) {
                continue;
            }
            const Atom* from = layouts[(k + n - 1) % n].acid_atom;
            const Atom* to = layouts[k].amino_atom;
            for (const Bond* bond : from->bonds) {
                if (bond->other_atom(from) == to) {
                    const bool join = !chain->chain->cyclic() && to->x < from->x;
                    kinds[static_cast<std::size_t>(bond->index)] = join ? kRowJoin : kInResidue;
                }
            }
        }
        // A C-terminal group too wide for the last row is wrapped onto a row of its own, and
        // its bond runs back as a row join does.
        const Atom* first = chain->terminal_first_atom[ChainLayout::kC];
        if (chain->chain->cyclic() || first == nullptr || layouts.empty()) {
            continue;
        }
        const Atom* from = layouts.back().acid_atom;
        for (const Bond* bond : from->bonds) {
            const Atom* to = bond->other_atom(from);
            if (to->index >= first->index &&
                to->index <= chain->terminal_last_atom[ChainLayout::kC]->index && to->x < from->x) {
                kinds[static_cast<std::size_t>(bond->index)] = kRowJoin;
            }
        }
    }
    return kinds;
}

// What a reader would find drawn over something else, one line each.
std::vector<std::string> overlaps(const MoleculeBuilder& builder) {
    const Molecule& molecule = builder.molecule();
    const std::vector<BondKind> kinds = bond_kinds(builder);
    auto kind = [&](const Bond& bond) { return kinds[static_cast<std::size_t>(bond.index)]; };
    std::vector<char> sites(molecule.atoms.size(), 0);
    for (const Bond* bond : molecule.bonds) {
        if (kind(*bond) == kCrosslink) {
            sites[static_cast<std::size_t>(bond->atom1->index)] = 1;
            sites[static_cast<std::size_t>(bond->atom2->index)] = 1;
        }
    }
    std::vector<std::string> found;
    for (const Bond* bond : molecule.bonds) {
        const bool join = kind(*bond) == kRowJoin;
        for (const Atom* atom : molecule.atoms) {
            if (atom == bond->atom1 || atom == bond->atom2 ||
                (join && !sites[static_cast<std::size_t>(atom->index)])) {
                continue;
            }
            const bool circle =
                atom->element >= kFirstResidueElement && atom->element <= kLastResidueElement;
            const double distance = test::distance_to_segment(*atom, *bond);
            if (distance < kClearance + (circle ? kCircleRadius : 0)) {
                std::ostringstream text;
                text << name_of(*atom) << " on " << name_of(*bond) << " at " << distance;
                found.push_back(text.str());
            }
        }
        for (const Bond* other : molecule.bonds) {
            const bool checked = join ? kind(*other) == kCrosslink
                                      : kind(*other) != kRowJoin || kind(*bond) == kCrosslink;
            if (other->index > bond->index && checked &&
                (runs_along(*bond, *other) || runs_along(*other, *bond))) {
                found.push_back(name_of(*bond) + " along " + name_of(*other));
            }
        }
    }
    return found;
}

struct Drawn {
    std::unique_ptr<Protein> protein = std::make_unique<Protein>();
    std::unique_ptr<MoleculeBuilder> builder;
};

Drawn drawn(const std::string& text, ExpansionMode mode, int per_line, int max_x = kOneRow) {
    Drawn result;
    std::istringstream in(text);
    HvkReader().read(in, *result.protein);
    result.builder = std::make_unique<MoleculeBuilder>(*result.protein, mode);
    result.builder->layout(per_line, max_x);
    return result;
}

// Drawings that keep overlaps of their own, where the clearing of residue circles off bonds,
// run last, turned a bridge's site back over its own residues or onto a row join: nothing may
// be found there beyond the overlaps they keep (their distances left out).
struct KeptOverlaps {
    std::string protein;
    int per_line;
    ExpansionMode mode;
    std::vector<std::string> kept;
    int max_x = kOneRow;
};

const std::vector<KeptOverlaps> kKeptOverlaps = {
    {"(cyclo)-C(1)C(2)AC(2)AC(1)AAAA-(cyclo)",
     5,
     ExpansionMode::kMinimal,
     {"Ala10 on S1-S9", "Ala11 on S1-S9"}},
    {"(cyclo)-C(1)C(2)AAAC(3)AAC(1)C(2)C(3)-(cyclo)",
     12,
     ExpansionMode::kMinimal,
     {"Cys15 on S8-S16"},
     40},
    {"H-AAC(1)AAAAC(2)AC(3)C(1)C(2)AAAAAAAAAC(3)-OH",
     7,
     ExpansionMode::kMinimal,
     {"Cys8 on S9-S16"}},
    {"H-AAC(1)AAAAC(2)AC(3)C(1)C(2)AAAAAAAAAC(3)-OH",
     7,
     ExpansionMode::kCondensed,
     {"Cys8 on S9-S16"}},
    {"[Ac]-AC(1)K(cyclo4)C(1)AAAC(3)AC(2)AAAC(2)C(3)D(cyclo4)-[NH2]"
     " inline-mod=N-terminal,[Ac],C2H3O1,"
     "UVZOTREEAwAAAAAAAAAAYPz9/wAAAAaQ+vz/GwDpBp/6/P/k/xcIAAEYAQIYAQMoUgIAARo="
     " inline-mod=C-terminal,[NH2],H2N1,UVZOTRECAQAAAAAAAAAAoAMCAAAAAAcAARhSAgABGg==",
     5,
     ExpansionMode::kCondensed,
     {"Cys29 on N15-C38"}},
};

TEST(CrosslinkLevels, ClearingCirclesAddsNothingOnCrosslinks) {
    for (const KeptOverlaps& row : kKeptOverlaps) {
        SCOPED_TRACE(row.protein.substr(0, row.protein.find(' ')) + " mode " +
                     std::to_string(static_cast<int>(row.mode)) + " per line " +
                     std::to_string(row.per_line));
        const Drawn made = drawn(row.protein, row.mode, row.per_line, row.max_x);
        for (const std::string& found : overlaps(*made.builder)) {
            const std::string what = found.substr(0, found.find(" at "));
            EXPECT_NE(std::find(row.kept.begin(), row.kept.end(), what), row.kept.end()) << found;
        }
    }
}

TEST(CrosslinkLevels, NoAtomOnABondAndNoBondAlongAnother) {
    for (const Arrangement& arrangement : kArrangements) {
        for (const ExpansionMode mode : arrangement.modes) {
            const std::string& protein = arrangement.protein;
            SCOPED_TRACE(protein.substr(0, protein.find(' ')) + " mode " +
                         std::to_string(static_cast<int>(mode)) + " per line " +
                         std::to_string(arrangement.per_line));
            const Drawn made = drawn(protein, mode, arrangement.per_line, arrangement.max_x);
            test::expect_consistent(made.builder->molecule());
            test::expect_valid_layouts(*made.builder);
            EXPECT_EQ(overlaps(*made.builder), std::vector<std::string>{});
        }
    }
}

}  // namespace
}  // namespace quorvane

// The rules of crosslinks as one table: what each add accepts, what it refuses and with which
// message, and what the protein then holds. A refused add changes nothing.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/protein/errors.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/expect_error.h"
#include "testlib/protein_consistency.h"
#include "testlib/protein_summary.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

// Short names for the endpoint selectors and terminal indices passed to add_lactam_cycle below.
constexpr int kSide = LactamCycle::kSideChain;
constexpr int kN = ChainTerminal::kN;
constexpr int kC = ChainTerminal::kC;

// Chain A "CAKECU", chain B "CKE", chain C "G".
struct Crosslinked {
    // Chains are made with room for 8 residues; "U" makes A6 the Sec used by the Cys-to-Sec case.
    Crosslinked() {
        for (const std::string sequence : {"CAKECU", "CKE", "G"}) {
            // The name follows the chain count, so the chains get 'A', 'B' and 'C' in turn.
            Chain* chain = protein.add_chain(
                std::string(1, static_cast<char>('A' + protein.chains().size())), 8);
            for (const char letter : sequence) {
                chain->add_residue_letter(letter);
            }
        }
        // Registered in the fixture's own translator, so setting it on a terminal touches no
        // shared registry.
        acetyl =
            translator.register_terminal_modification("Acetyl", kN, test::acetyl_terminal(), "");
    }

    // Residues by locant and position from 1, as written in the table.
    Residue* at(char locant, int position) {
        // Positions start at 1, as in the table, and residue indices at 0; a position past the
        // chain end makes residue() throw std::out_of_range.
        return protein.chain_by_locant(locant)->residue(position - 1);
    }
    // Passes the ends in the given order, so the table can try backwards cases.
    void bridge(char from, int from_position, char to, int to_position) {
        protein.add_disulfide_bridge(at(from, from_position), at(to, to_position), "");
    }
    // Defaults to a lactam; the thioether case passes LactamCycle::kThioether.
    void cycle(char from, int from_position, int from_terminal, char to, int to_position,
               int to_terminal, int kind = LactamCycle::kLactam) {
        protein.add_lactam_cycle(at(from, from_position), at(to, to_position), from_terminal,
                                 to_terminal, kind);
    }

    // Declared before protein, so the protein, whose terminals may hold its records, is destroyed
    // first.
    ModificationTranslator translator;
    TerminalModificationPtr acetyl;
    Protein protein;
};

// Prefix of the failure text for a ProteinError; a case whose expected failure starts with "class
// " spells out the whole text instead.
const std::string kProteinError = "class quorvane::ProteinError: ";

TEST(CrosslinkRulesTest, AcceptedAndRefused) {
    using F = Crosslinked;
    // Used as before when a case needs no earlier crosslink.
    const std::function<void(F&)> nothing = [](F&) {};
    struct Case {
        // Names the case in the SCOPED_TRACE output.
        std::string what;
        // Runs first, on the same fixture, to set up the crosslinks or terminal modifications that
        // the add then meets.
        std::function<void(F&)> before;
        std::function<void(F&)> add;
        std::string failure;   // empty when accepted
        std::string expected;  // the protein's crosslinks afterwards
    } cases[] = {
        // Disulfide bridges join Cys or Sec, in position order, each residue once.
        {"Cys to Cys", nothing, [](F& f) { f.bridge('A', 1, 'A', 5); }, "", "SS A1-A5"},
        {"Cys to Sec", nothing, [](F& f) { f.bridge('A', 1, 'A', 6); }, "", "SS A1-A6"},
        {"between chains", nothing, [](F& f) { f.bridge('A', 5, 'B', 1); }, "", "SS A5-B1"},
        {"from Ala", nothing, [](F& f) { f.bridge('A', 2, 'A', 5); },
         "Creating disulfide bridge: 'from' residue must be a Cys or a Sec.", ""},
        {"to Lys", nothing, [](F& f) { f.bridge('A', 1, 'A', 3); },
         "Creating disulfide bridge: 'to' residue must be a Cys or a Sec.", ""},
        {"backwards", nothing, [](F& f) { f.bridge('B', 1, 'A', 1); },
         "Creating disulfide bridge: 'from' position must be less than 'to' position.", ""},
        {"to itself", nothing, [](F& f) { f.bridge('A', 1, 'A', 1); },
         "Creating disulfide bridge: 'from' position must be less than 'to' position.", ""},
        {"from used as from", [](F& f) { f.bridge('A', 1, 'A', 5); },
         [](F& f) { f.bridge('A', 1, 'A', 6); },
         "add_disulfide_bridge(): 'from' is already used in another disulfide bridge.", "SS A1-A5"},
        {"from used as to", [](F& f) { f.bridge('A', 1, 'A', 5); },
         [](F& f) { f.bridge('A', 5, 'A', 6); },
         "add_disulfide_bridge(): 'from' is already used in another disulfide bridge.", "SS A1-A5"},
        {"to used as to", [](F& f) { f.bridge('A', 1, 'A', 5); },
         [](F& f) { f.bridge('A', 6, 'A', 5); },
         "add_disulfide_bridge(): 'to' is already used in another disulfide bridge.", "SS A1-A5"},
        {"to used as from, checked before the residues", [](F& f) { f.bridge('A', 5, 'A', 6); },
         [](F& f) { f.bridge('A', 2, 'A', 5); },
         "add_disulfide_bridge(): 'to' is already used in another disulfide bridge.", "SS A5-A6"},
        {"residue of another protein", nothing,
         [](F& f) {
             // A second fixture whose residue belongs to another protein, which the add must
             // refuse.
             F other;
             f.protein.add_disulfide_bridge(f.at('A', 1), other.at('A', 5), "");
         },
         "Internal bug: add_disulfide_bridge(): The residue is not part of this protein.", ""},

        // Lactam and thioether bonds between side chains and terminals.
        {"side chains", nothing, [](F& f) { f.cycle('A', 3, kSide, 'A', 4, kSide); }, "",
         "XL A3-A4"},
        {"thioether between chains", nothing,
         [](F& f) { f.cycle('A', 5, kSide, 'B', 1, kSide, LactamCycle::kThioether); }, "",
         "TE A5-B1"},
        {"side chains backwards", nothing, [](F& f) { f.cycle('A', 4, kSide, 'A', 3, kSide); },
         "'from' residue's position must be < 'to' residue's position", ""},
        {"one side chain twice", nothing, [](F& f) { f.cycle('A', 3, kSide, 'A', 3, kSide); },
         "'from' residue's position must be < 'to' residue's position", ""},
        {"side chain to its own C-terminal", nothing,
         [](F& f) { f.cycle('A', 6, kSide, 'A', 6, kC); }, "", "XL A6-A6C"},
        {"C-terminal to its own side chain", nothing,
         [](F& f) { f.cycle('A', 6, kC, 'A', 6, kSide); }, "", "XL A6C-A6"},
        {"N-terminal to a side chain", nothing, [](F& f) { f.cycle('A', 1, kN, 'A', 4, kSide); },
         "", "XL A1N-A4"},
        {"terminal backwards", nothing, [](F& f) { f.cycle('A', 4, kSide, 'A', 1, kN); },
         "'from' residue's position must be <= 'to' residue's position", ""},
        {"N-terminal of a middle residue", nothing,
         [](F& f) { f.cycle('A', 2, kN, 'A', 4, kSide); },
         "Invalid lactam cycle: from_residue is not a terminal residue.", ""},
        {"C-terminal of a middle residue", nothing,
         [](F& f) { f.cycle('A', 3, kSide, 'A', 5, kC); },
         "Invalid lactam cycle: to_residue is not a terminal residue.", ""},
        {"from-terminal index 2", nothing, [](F& f) { f.cycle('A', 1, 2, 'A', 4, kSide); },
         "from-terminal index out of range (2). Must be 0..1.", ""},
        {"to-terminal index -2", nothing, [](F& f) { f.cycle('A', 1, kSide, 'A', 4, -2); },
         "to-terminal index out of range (-2). Must be 0..1.", ""},
        {"endpoint one used", [](F& f) { f.cycle('A', 3, kSide, 'A', 4, kSide); },
         [](F& f) { f.cycle('A', 3, kSide, 'B', 2, kSide); },
         "add_lactam_cycle(): Endpoint one is already used in another cycle.", "XL A3-A4"},
        {"endpoint two used", [](F& f) { f.cycle('A', 3, kSide, 'A', 4, kSide); },
         [](F& f) { f.cycle('A', 2, kSide, 'A', 4, kSide); },
         "add_lactam_cycle(): Endpoint two is already used in another cycle.", "XL A3-A4"},
        {"terminal endpoint used", [](F& f) { f.cycle('A', 6, kSide, 'A', 6, kC); },
         [](F& f) { f.cycle('A', 6, kC, 'B', 3, kSide); },
         "add_lactam_cycle(): Endpoint one is already used in another cycle.", "XL A6-A6C"},
        {"side chain and terminal of one residue are two endpoints",
         [](F& f) { f.cycle('A', 6, kSide, 'B', 3, kSide); },
         [](F& f) { f.cycle('A', 6, kC, 'B', 2, kSide); }, "", "XL A6-B3 | XL A6C-B2"},

        // Head-to-tail: the chain's cyclic flag instead of a stored cycle.
        {"cyclising a chain", nothing, [](F& f) { f.cycle('A', 1, kN, 'A', 6, kC); }, "",
         "cyclo A"},
        {"cyclising a one-residue chain", nothing, [](F& f) { f.cycle('C', 1, kN, 'C', 1, kC); },
         "", "cyclo C"},
        {"C-terminal to N-terminal of one residue", nothing,
         [](F& f) { f.cycle('C', 1, kC, 'C', 1, kN); }, "", "cyclo C"},
        {"one terminal with itself", nothing, [](F& f) { f.cycle('C', 1, kN, 'C', 1, kN); },
         "add_lactam_cycle(): Both endpoints reference the same terminal of the chain.", ""},
        {"terminals of two chains", nothing, [](F& f) { f.cycle('A', 1, kN, 'B', 3, kC); },
         "add_lactam_cycle(): Cyclization between terminals in different chains either "
         "degenerates to a peptide bond or is not possible.",
         ""},
        {"cyclising twice", [](F& f) { f.cycle('A', 1, kN, 'A', 6, kC); },
         [](F& f) { f.cycle('A', 1, kN, 'A', 6, kC); },
         "add_lactam_cycle(): Trying to cyclizise a chain that is already cyclic.", "cyclo A"},
        {"cyclising a chain whose N-terminal is in a cycle",
         [](F& f) { f.cycle('A', 1, kN, 'A', 3, kSide); },
         [](F& f) { f.cycle('A', 1, kN, 'A', 6, kC); },
         "add_lactam_cycle(): Endpoint one is already used in another cycle.", "XL A1N-A3"},
        {"cyclising a chain whose C-terminal is in a cycle",
         [](F& f) { f.cycle('A', 6, kC, 'B', 2, kSide); },
         [](F& f) { f.cycle('A', 1, kN, 'A', 6, kC); },
         "add_lactam_cycle(): Endpoint two is already used in another cycle.", "XL A6C-B2"},
        {"N-terminal of a cyclic chain", [](F& f) { f.cycle('A', 1, kN, 'A', 6, kC); },
         [](F& f) { f.cycle('A', 1, kN, 'B', 2, kSide); },
         "add_lactam_cycle(): Endpoint one tries to reference a free terminal of the chain, but "
         "the chain is cyclic.",
         "cyclo A"},
        {"C-terminal of a cyclic chain", [](F& f) { f.cycle('A', 1, kN, 'A', 6, kC); },
         [](F& f) { f.cycle('A', 3, kSide, 'A', 6, kC); },
         "add_lactam_cycle(): Endpoint two tries to reference a free terminal of the chain, but "
         "the chain is cyclic.",
         "cyclo A"},
        {"side chain of a cyclic chain", [](F& f) { f.cycle('A', 1, kN, 'A', 6, kC); },
         [](F& f) { f.cycle('A', 3, kSide, 'A', 4, kSide); }, "", "XL A3-A4 | cyclo A"},

        // A terminal that carries a modification has no free end.
        {"modified N-terminal",
         [](F& f) { f.protein.chains()[1]->terminal(kN)->set_modification(f.acetyl); },
         [](F& f) { f.cycle('B', 1, kN, 'B', 3, kSide); },
         "add_lactam_cycle(): Endpoint one references a terminal that carries a modification.", ""},
        {"cyclising with a modified terminal",
         [](F& f) { f.protein.chains()[1]->terminal(kN)->set_modification(f.acetyl); },
         [](F& f) { f.cycle('B', 1, kN, 'B', 3, kC); },
         "add_lactam_cycle(): Trying to cyclizise a chain with a modified terminal.", ""},

        // Residues by locant and index.
        {"by locant", nothing,
         [](F& f) { f.protein.add_lactam_cycle('A', 2, 'B', 1, kSide, kSide, 0); }, "", "XL A3-B2"},
        {"locant of a missing chain", nothing,
         [](F& f) { f.protein.add_lactam_cycle('A', 2, 'D', 1, kSide, kSide, 0); },
         "Chain locant 'D' out of range - protein has 3 chains.", ""},
        {"index outside the chain", nothing,
         [](F& f) { f.protein.add_lactam_cycle('A', 6, 'B', 1, kSide, kSide, 0); },
         "class std::out_of_range: Residue index (6) out of range - chain A has 6 residues.", ""},
        {"residue of another protein", nothing,
         [](F& f) {
             // The same refusal for a lactam cycle whose residue belongs to another protein.
             F other;
             f.protein.add_lactam_cycle(f.at('A', 3), other.at('A', 4), kSide, kSide, 0);
         },
         "Internal bug: add_lactam_cycle(): The residue is not part of this protein.", ""},
    };
    // Each case runs on a fresh fixture, so no case sees another's crosslinks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Crosslinked f;
        c.before(f);
        // failure_of yields "(no exception)" or the exception's class and message.
        const std::string failure = test::failure_of([&] { c.add(f); });
        if (c.failure.empty()) {
            EXPECT_EQ(failure, "(no exception)");
        } else if (c.failure.starts_with("class ")) {
            EXPECT_EQ(failure, c.failure);
        } else {
            EXPECT_EQ(failure, kProteinError + c.failure);
        }
        // For a refused add the summary equals what before made, so a refusal leaves the protein
        // as it was; SS marks a bridge, XL a lactam, TE a thioether and cyclo a closed chain, and
        // endpoints are a locant and position with N or C for a terminal, joined by " | ".
        EXPECT_EQ(test::crosslink_summary(f.protein), c.expected);
        // Every case, accepted or refused, must leave the protein consistent.
        test::expect_consistent(f.protein);
    }
}

TEST(CrosslinkRulesTest, AddingACycleReturnsItUnlessItClosesAChain) {
    Crosslinked f;
    // Kind 7 is stored as given and counts as a thioether.
    LactamCycle* cycle = f.protein.add_lactam_cycle(f.at('A', 3), f.at('A', 4), kSide, kSide, 7);
    ASSERT_NE(cycle, nullptr);
    EXPECT_EQ(cycle->kind(), 7);
    EXPECT_TRUE(cycle->is_thioether());
    EXPECT_EQ(cycle->protein(), &f.protein);
    EXPECT_EQ(cycle->residue_endpoint(0), f.at('A', 3));
    EXPECT_EQ(cycle->terminal_endpoint(0), nullptr);
    // B3's side chain to B's C-terminal: endpoint 1 is a terminal, so it has no residue endpoint,
    // but endpoint_residue still gives B3.
    LactamCycle* terminal = f.protein.add_lactam_cycle(f.at('B', 3), f.at('B', 3), kSide, kC, 0);
    EXPECT_EQ(terminal->residue_endpoint(1), nullptr);
    EXPECT_EQ(terminal->terminal_endpoint(1), f.protein.chains()[1]->terminal(kC));
    EXPECT_EQ(terminal->endpoint_residue(1), f.at('B', 3));
    // Joining chain C's two terminals only makes the chain cyclic: no cycle is returned or stored,
    // so two remain.
    EXPECT_EQ(f.protein.add_lactam_cycle(f.at('C', 1), f.at('C', 1), kN, kC, 0), nullptr);
    EXPECT_EQ(f.protein.lactam_cycles().size(), 2u);
}

TEST(CrosslinkRulesTest, ModificationsInvalidateCrosslinks) {
    Crosslinked f;
    auto alanine =
        f.translator.register_modification("Ala", "", "", 'A', test::flat_alanine(), "", "");
    auto amide =
        f.translator.register_terminal_modification("Amide", kC, test::amide_terminal(), "");
    // One of each: bridges within and between chains, a cycle to A's C-terminal, one from B's
    // N-terminal, and chain C closed head to tail.
    f.bridge('A', 1, 'A', 5);
    f.bridge('A', 6, 'B', 1);
    f.cycle('A', 3, kSide, 'A', 6, kC);
    f.cycle('B', 1, kN, 'B', 2, kSide);
    f.cycle('C', 1, kN, 'C', 1, kC);

    // A Cys that becomes Ala keeps its bridge until the invalid crosslinks are dropped.
    f.at('A', 5)->set_modification(alanine);
    EXPECT_EQ(f.at('A', 5)->letter(), 'A');
    EXPECT_EQ(test::crosslink_summary(f.protein),
              "SS A1-A5 | SS A6-B1 | XL A3-A6C | XL B1N-B2 | cyclo C");
    test::expect_consistent(f.protein, false);
    // Only the bridge whose end is no longer a Cys is dropped.
    f.protein.drop_invalid_crosslinks();
    EXPECT_EQ(test::crosslink_summary(f.protein), "SS A6-B1 | XL A3-A6C | XL B1N-B2 | cyclo C");
    test::expect_consistent(f.protein);

    // A terminal modification drops the cycles at that end and opens a cyclic chain.
    f.protein.chains()[0]->terminal(kC)->set_modification(amide);
    EXPECT_EQ(test::crosslink_summary(f.protein), "SS A6-B1 | XL B1N-B2 | cyclo C");
    // On chain C, closed head to tail, the same step opens the ring.
    f.protein.chains()[2]->terminal(kC)->set_modification(amide);
    EXPECT_EQ(test::crosslink_summary(f.protein), "SS A6-B1 | XL B1N-B2");
    // Clearing a terminal modification changes no crosslink.
    f.protein.chains()[1]->terminal(kN)->set_modification(nullptr);
    EXPECT_EQ(test::crosslink_summary(f.protein), "SS A6-B1 | XL B1N-B2");
    test::expect_consistent(f.protein);
}

// The protein remembers which ends are taken; every removal must free the ends it leaves.
TEST(CrosslinkRulesTest, EndsFreedByARemovalTakeNewCrosslinks) {
    Crosslinked f;
    auto alanine =
        f.translator.register_modification("Ala", "", "", 'A', test::flat_alanine(), "", "");
    f.bridge('A', 1, 'A', 5);
    f.cycle('A', 3, kSide, 'A', 6, kC);
    f.cycle('B', 2, kSide, 'C', 1, kC);
    // Dropped as invalid: a bridge end that is no Cys any more, a cycle at a modified end.
    f.at('A', 5)->set_modification(alanine);
    f.protein.chains()[0]->terminal(kC)->set_modification(f.acetyl);
    // The bridge at A5 and the cycle at A6C are gone; the adds below need A1, A3 and A6C free
    // again.
    EXPECT_EQ(test::crosslink_summary(f.protein), "XL B2-C1C");
    // Clearing the modification makes A6C usable as a free end again.
    f.protein.chains()[0]->terminal(kC)->set_modification(nullptr);
    f.bridge('A', 1, 'A', 6);
    f.cycle('A', 3, kSide, 'A', 6, kC);
    f.cycle('A', 2, kSide, 'A', 4, kSide);
    // Removed with deleted residues and with a chain that is left empty.
    f.at('A', 6)->markup = Residue::kMarkDeleted;
    f.at('A', 4)->markup = Residue::kMarkDeleted;
    f.at('C', 1)->markup = Residue::kMarkDeleted;
    // Chain A becomes "CAKC": the bridge at A6, the cycle A2-A4 and the cycle to C1's terminal go,
    // and A3-A6C follows the C-terminal to the new last residue, A4.
    f.protein.remove_deleted_residues();
    // A cycle at a chain end stays with the end.
    EXPECT_EQ(test::crosslink_summary(f.protein), "XL A3-A4C");
    // A1, A2 and B2 were freed by the removals and take new crosslinks; B3's side chain and B's
    // C-terminal take one together.
    f.bridge('A', 1, 'B', 1);
    f.cycle('A', 2, kSide, 'B', 2, kSide);
    f.cycle('B', 3, kSide, 'B', 3, kC);
    EXPECT_EQ(test::crosslink_summary(f.protein), "SS A1-B1 | XL A3-A4C | XL A2-B2 | XL B3-B3C");
    test::expect_consistent(f.protein);
}

}  // namespace
}  // namespace quorvane

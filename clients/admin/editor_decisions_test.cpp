/*
 * Checks the widget-free editor decisions through tables of cases. It covers comment round trips
 * between stored text and memo, the residue chooser's items and code lookup with both item lists,
 * the standard residue names, the database codes of each modification kind, and the wording of
 * duplicate findings and messages. Each case prints its inputs when it fails, so the failing row
 * can be identified.
 */
#include "clients/admin/editor_decisions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::admin {
namespace {

// Each case gives the stored comment, the memo's text at OK, and the expected bytes. Unchanged
// memos must give back the stored bytes, whatever line breaks they used; changed memos get CR LF.
TEST(EditorDecisions, CommentsAreStoredAgainByteForByteUntilTheUserChangesThem) {
    struct Case {
        const char* stored;
        const char* memo;  // what the memo holds when OK is clicked
        const char* result;
    };
    for (const Case& c : {
             // An unchanged comment with no line break gets none appended at the end.
             Case{"Phospho", "Phospho", "Phospho"},  // no line break added
             Case{"a\r\nb", "a\nb", "a\r\nb"},
             Case{"a\nb", "a\nb", "a\nb"},  // written by another program: kept
             Case{"a\rb", "a\nb", "a\rb"},
             Case{"a\r\nb\r\n", "a\nb\n", "a\r\nb\r\n"},
             Case{"tab\there \\ back", "tab\there \\ back", "tab\there \\ back"},
             Case{"Phospho", "Phospho!", "Phospho!"},
             Case{"a\nb", "a\nb\nc", "a\r\nb\r\nc"},  // changed: the file set's line breaks
             Case{"", "one\ntwo", "one\r\ntwo"},
             Case{"", "", ""},
             Case{"x", "", ""},
         }) {
        EXPECT_EQ(StoredComments(c.stored, c.memo), c.result) << c.stored << " / " << c.memo;
    }
    // The input holds all three break forms plus a trailing CR LF, and each becomes one "\n".
    EXPECT_EQ(ShownComments("a\r\nb\rc\nd\r\n"), "a\nb\nc\nd\n");
    EXPECT_EQ(ShownComments(""), "");
}

TEST(EditorDecisions, ResidueChooserItemsAndCodes) {
    const std::vector<std::string> all = ResidueChooserItems(true);
    const std::vector<std::string> uniprot = ResidueChooserItems(false);
    // 21 items without Pyl and Xaa, and 23 with them appended at the end.
    ASSERT_EQ(all.size(), 23u);
    ASSERT_EQ(uniprot.size(), 21u);
    EXPECT_EQ(all.front(), "A / Ala");
    EXPECT_EQ(all.back(), "X / Xaa");
    EXPECT_EQ(uniprot.back(), "Y / Tyr");
    struct Case {
        const char* code;
        int with_all;
        int with_uniprot;
    };
    // Each case gives the code and its expected index in the full and the short list. "O" and "X"
    // exist only in the full list; "" and " " match no item; "a" fails because the comparison is
    // case-sensitive; "Sx" matches on its first character only.
    for (const Case& c :
         {Case{"A", 0, 0}, Case{"Y", 20, 20}, Case{"O", 21, -1}, Case{"X", 22, -1},
          Case{"", -1, -1}, Case{" ", -1, -1}, Case{"a", -1, -1}, Case{"Sx", 15, 15}}) {
        EXPECT_EQ(ChooserItemOfCode(all, c.code), c.with_all) << c.code;
        EXPECT_EQ(ChooserItemOfCode(uniprot, c.code), c.with_uniprot) << c.code;
    }
    const std::vector<std::string> names = StandardResidueNames(all);
    EXPECT_EQ(names.front(), "Ala");
    // Case is ignored, and the last item of the full list counts as standard.
    EXPECT_TRUE(IsStandardResidueName(names, "xAA"));
    EXPECT_TRUE(IsStandardResidueName(names, "Pyl"));
    EXPECT_FALSE(IsStandardResidueName(names, "Al"));
    EXPECT_FALSE(IsStandardResidueName(names, "Ser(Ac)"));
    // Without the optional items "Pyl" is not a standard name, so the list passed in decides.
    EXPECT_FALSE(IsStandardResidueName(StandardResidueNames(uniprot), "Pyl"));

    using Kind = ModificationKind;
    EXPECT_EQ(CodesOfKind(Kind::kResidue, "S / Ser"), (ModificationCodes{"S", " "}));
    // With no chooser selection the residue code is empty, not the default " ".
    EXPECT_EQ(CodesOfKind(Kind::kResidue, ""), (ModificationCodes{"", " "}));
    // For a terminal kind the chooser item is ignored.
    EXPECT_EQ(CodesOfKind(Kind::kNTerminal, "S / Ser"), (ModificationCodes{" ", "N"}));
    EXPECT_EQ(CodesOfKind(Kind::kCTerminal, ""), (ModificationCodes{" ", "C"}));
}

// Each case pairs a matching name and a D-form name with a kind; only the standard residue of a
// residue modification and the matching terminal for its own kind get the standard wording.
TEST(EditorDecisions, DuplicateFindingNamesStandardResiduesAndTerminalsOfTheirOwnKindOnly) {
    using Kind = ModificationKind;
    // The full list is used, so "Xaa" counts as standard here.
    const std::vector<std::string> standard = StandardResidueNames(ResidueChooserItems(true));
    const std::string dform_advice =
        "\nYou should not register D-form structures directly, since any L-form residue can be "
        "transformed into its D-form via the \"{d}\" operator.";
    struct Case {
        const char* name;
        const char* dform_name;
        Kind kind;
        std::string finding;
    };
    // "Ser(Ac)" with D-form "Thr" shows that a name match hides the D-form match. The D-form rows
    // show that only non-standard findings carry the "{d}" advice.
    for (const Case& c : {
             Case{"Ala", "", Kind::kResidue,
                  "Your structure is identical to a standard \"Ala\" residue."},
             Case{"ALA", "", Kind::kResidue,
                  "Your structure is identical to a standard \"ALA\" residue."},
             Case{"Xaa", "", Kind::kResidue,
                  "Your structure is identical to a standard \"Xaa\" residue."},
             Case{"Ala", "", Kind::kNTerminal,
                  "The \"Ala\" modification in the database is identical to this structure."},
             Case{"H", "", Kind::kNTerminal,
                  "Your structure is identical to a standard N-terminal."},
             Case{"H", "", Kind::kCTerminal,
                  "The \"H\" modification in the database is identical to this structure."},
             Case{"OH", "", Kind::kCTerminal,
                  "Your structure is identical to a standard C-terminal."},
             Case{"OH", "", Kind::kResidue,
                  "The \"OH\" modification in the database is identical to this structure."},
             Case{"Ser(Ac)", "Thr", Kind::kResidue,
                  "The \"Ser(Ac)\" modification in the database is identical to this structure."},
             Case{"", "Ala", Kind::kResidue,
                  "Your structure is identical to a standard \"Ala\" D-form residue."},
             Case{"", "Ala", Kind::kNTerminal,
                  "The D-form of the \"Ala\" modification in the database is identical to this "
                  "structure." +
                      dform_advice},
             Case{"", "Ser(Ac)", Kind::kResidue,
                  "The D-form of the \"Ser(Ac)\" modification in the database is identical to "
                  "this structure." +
                      dform_advice},
             Case{"", "", Kind::kResidue, ""},
         }) {
        // DuplicateNames is built from the pair in order: matching name, then D-form matching
        // name.
        EXPECT_EQ(DuplicateFinding({c.name, c.dform_name}, c.kind, standard), c.finding)
            << c.name << " / " << c.dform_name;
    }

    const std::string unique_key = "in the \"Unique key\" field to make the entry unique.";
    // A finding starting with the standard prefix gets the discouraging advice after a blank line.
    EXPECT_EQ(DuplicateMessage("Your structure is identical to a standard N-terminal."),
              "Your structure is identical to a standard N-terminal.\n\nRegistering duplicates "
              "of standard residues or terminals is strongly discouraged. If you however still "
              "wish to force registration of this duplicate structure, enter a value (e.g. a "
              "reason) " +
                  unique_key);
    // Any other finding gets the shorter advice; both end with the same unique-key sentence.
    EXPECT_EQ(DuplicateMessage("The \"X\" modification in the database is identical."),
              "The \"X\" modification in the database is identical.\n\nTo force registration of "
              "this duplicate structure anyway, enter a value (e.g. a reason) " +
                  unique_key);
}

}  // namespace
}  // namespace quorvane::admin

#include "clients/editor/caret_analysis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::editor {
namespace {

struct CaretCase {
    std::string text;
    TextPos target;
    TextPos start;
    TextPos end;
    char chain;
    char kind;
    TextPos residues;
    bool properties;
};

std::string describe(const CaretCase& c) {
    std::string shown;
    for (char ch : c.text) {
        shown += ch == '\n'   ? std::string("\\n")
                 : ch == '\r' ? std::string("\\r")
                              : std::string(1, ch);
    }
    return "\"" + shown + "\" at " + std::to_string(c.target);
}

void expect_items(const std::vector<CaretCase>& cases) {
    for (const CaretCase& c : cases) {
        const TCaretInfo info = AnalyseCaretPosition(c.text, c.target);
        EXPECT_EQ(info.StartPos, c.start) << describe(c);
        EXPECT_EQ(info.EndPos, c.end) << describe(c);
        EXPECT_EQ(info.ChainLetter, c.chain) << describe(c);
        EXPECT_EQ(info.TerminalKind, c.kind) << describe(c);
        EXPECT_EQ(info.ResidueNumber, c.residues) << describe(c);
        EXPECT_EQ(info.InPropertySection, c.properties) << describe(c);
    }
}

// The memo of the first editors ended every line with CR LF; a C-terminal item no longer takes
// the line break with it (9 to 10, not 9 to 13), everything else is as it always was.
TEST(CaretAnalysisTest, FindsTheItemOfTheLineEndedByCrLf) {
    const std::string text = "H-ACDEF-OH\r\n";
    expect_items({
        {text, 1, 1, 1, 'A', 'N', -1, false},   // before H: the N-terminal group
        {text, 2, 2, 2, 'A', ' ', 0, false},    // before the first "-": the separator
        {text, 5, 5, 5, 'A', ' ', 3, false},    // before D: the run narrowed to D
        {text, 9, 9, 10, 'A', 'C', 6, false},   // before OH
        {text, 10, 9, 10, 'A', 'C', 7, false},  // inside OH
    });
}

TEST(CaretAnalysisTest, FindsChainsBracketGroupsSuffixesAndProperties) {
    expect_items({
        // the chain separator belongs to the next chain; its N-terminal group follows
        {"H-A-OH.H-K-OH", 7, 7, 7, 'B', 'N', 3, false},
        {"H-A-OH.H-K-OH", 8, 8, 8, 'B', 'N', 3, false},
        {"H-A-OH.H-K-OH", 11, 11, 11, 'B', ' ', 1, false},
        // a bracketed N-terminal group, the caret anywhere in it
        {"[Ac]-ACD-OH", 1, 1, 4, 'A', 'N', -1, false},
        {"[Ac]-ACD-OH", 3, 1, 4, 'A', 'N', -1, false},
        {"[Ac]-ACD-OH", 4, 1, 4, 'A', 'N', -1, false},
        {"[Ac]-ACD-OH", 5, 5, 5, 'A', ' ', 0, false},
        // a bracketed modification is one residue and one item
        {"H-AC[pS]DE-OH", 6, 5, 8, 'A', ' ', 3, false},
        {"H-AC[pS]DE-OH", 9, 9, 9, 'A', ' ', 4, false},
        // a letter with a parenthesised suffix, unless the caret is before the letter
        {"H-AK(x)G-OH", 4, 4, 4, 'A', ' ', 2, false},
        {"H-AK(x)G-OH", 6, 4, 4, 'A', ' ', 2, false},
        {"H-AK(x)G-OH", 3, 3, 3, 'A', ' ', 1, false},
        // the D-form prefix is not part of the item; "dK" and "Orn" are one residue each
        {"H-A-dK-G-OH", 6, 6, 6, 'A', ' ', 2, false},
        {"H-A-dK-G-OH", 5, 6, 6, 'A', ' ', 2, false},
        {"H-A-Orn-G-OH", 6, 5, 7, 'A', ' ', 2, false},
        // a caret inside "{d}" is on the residue it marks
        {"H-{d}A-OH", 4, 6, 6, 'A', ' ', 1, false},
        // after a blank the caret is in the property section, at the chain's end
        {"H-AC-OH name=x", 10, 9, 15, 'A', 'C', 5, true},
    });
}

// A D-form modified residue is one residue like any other: the residues after it keep their
// numbers.
TEST(CaretAnalysisTest, CountsADFormBracketedResidueOnce) {
    expect_items({
        {"H-{d}[pS]AC-OH", 7, 6, 9, 'A', ' ', 1, false},
        {"H-{d}[pS]AC-OH", 4, 6, 9, 'A', ' ', 1, false},
        {"H-{d}[pS]AC-OH", 11, 11, 11, 'A', ' ', 3, false},
    });
}

// Line breaks belong to no item: the HVK reader skips them. A caret on them (or at the end of
// the text behind them) is on the item before them.
TEST(CaretAnalysisTest, LineBreaksEndRunsAndBelongToNoItem) {
    expect_items({
        {"H-ACDEF-OH\r\n", 11, 9, 10, 'A', 'C', 7, false},
        {"H-ACDEF-OH\r\n", 12, 9, 10, 'A', 'C', 7, false},
        {"H-ACDEF-OH\r\n", 13, 9, 10, 'A', 'C', 7, false},
        {"H-ACDEF-OH\n", 11, 9, 10, 'A', 'C', 7, false},
        {"H-ACDEF-OH\n", 12, 9, 10, 'A', 'C', 7, false},
        // a sequence wrapped over two lines counts on across the line break
        {"H-ACD\nEFG-OH", 5, 5, 5, 'A', ' ', 3, false},
        {"H-ACD\nEFG-OH", 6, 5, 5, 'A', ' ', 3, false},
        {"H-ACD\nEFG-OH", 7, 7, 7, 'A', ' ', 4, false},
        // "OH" and the "H" on the next line are two items, not one run
        {"H-A-OH\nH-K-OH", 5, 5, 5, 'A', ' ', 2, false},
        {"H-A-OH\nH-K-OH", 8, 8, 8, 'A', ' ', 4, false},
        // a chain on each line
        {"H-A-OH.\nH-K-OH", 8, 7, 7, 'B', 'N', 3, false},
        {"H-A-OH.\nH-K-OH", 9, 9, 9, 'B', 'N', 3, false},
        // a separator at the end of a line ends the chain without taking the line break
        {"H-A-\n", 6, 4, 4, 'A', 'C', 1, false},
        // leading line breaks: the caret before them is on the N-terminal group
        {"\n\nH-A-OH", 1, 3, 3, 'A', 'N', -1, false},
    });
}

TEST(CaretAnalysisTest, ClampsTheTargetAndTheSelectionToTheText) {
    expect_items({
        {"H-ACDEF-OH", 0, 1, 1, 'A', 'N', -1, false},
        {"H-ACDEF-OH", -5, 1, 1, 'A', 'N', -1, false},
        {"H-ACDEF-OH", 100, 9, 11, 'A', 'C', 7, false},
        {"", 1, 1, 1, 'A', 'N', -1, false},
        {"", 7, 1, 1, 'A', 'N', -1, false},
        {"H-d-OH", 3, 4, 3, 'A', ' ', 1, false},  // a lone "d": an empty item
    });
    struct Selection {
        std::string text;
        TextPos target;
        TextRange range;
    };
    const std::vector<Selection> selections = {
        {"H-ACDEF-OH", 100, {8, 2}},  // the run ends one past the text
        {"H-AC-OH name=x", 10, {8, 6}}, {"H-ACDEF-OH\r\n", 12, {8, 2}},
        {"H-d-OH", 3, {3, 0}},          {"", 1, {0, 0}},
    };
    for (const Selection& s : selections) {
        EXPECT_EQ(CaretItemRange(s.text, AnalyseCaretPosition(s.text, s.target)), s.range)
            << s.text << " at " << s.target;
    }
}

TEST(CaretAnalysisTest, KeepsTheItemBeforeNarrowingForTheDebugConsole) {
    const TCaretInfo info = AnalyseCaretPosition("H-ACDEF-OH\n", 5);
    EXPECT_EQ(info.ScanStartPos, 3);
    EXPECT_EQ(info.ScanEndPos, 7);
    EXPECT_EQ(info.StartPos, 5);
}

TEST(CaretAnalysisTest, SkipsBracketsOfAnyKind) {
    EXPECT_EQ(SkipBrackets("[a(b]c)]x", 1), 7);  // the kinds need not match
    EXPECT_EQ(SkipBrackets("[a{b}c]x", 1), 7);
    EXPECT_EQ(SkipBrackets("[abc", 1), 4);  // unclosed: the text's end
    EXPECT_EQ(SkipBrackets("x[", 2), 2);
}

}  // namespace
}  // namespace quorvane::editor

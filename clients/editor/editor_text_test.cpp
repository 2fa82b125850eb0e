#include "clients/editor/editor_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::client {
namespace {

TEST(EditorText, LineEndsOnSavingAndLoading) {
    EXPECT_EQ(TextWithLineEnds(""), "");
    EXPECT_EQ(TextWithLineEnds("H-A-OH"), "H-A-OH\n");
    EXPECT_EQ(TextWithLineEnds("H-A-OH\nname=x"), "H-A-OH\nname=x\n");
    EXPECT_EQ(TextWithLineEnds("H-A-OH\n"), "H-A-OH\n\n");
    // Files of any line ends read back as the text that is written again.
    for (const char* file :
         {"H-A-OH\r\nname=x\r\n", "H-A-OH\nname=x\n", "H-A-OH\rname=x\r", "H-A-OH\r\nname=x"}) {
        EXPECT_EQ(TextOfFile(file), "H-A-OH\nname=x") << file;
        EXPECT_EQ(TextWithLineEnds(TextOfFile(file)), "H-A-OH\nname=x\n") << file;
    }
    EXPECT_EQ(TextOfFile("A\r\n\r\nB"), "A\n\nB");
    // Empty last lines stay through reading and writing.
    for (const char* text : {"A\n", "A\n\n", "\n"}) {
        EXPECT_EQ(TextOfFile(TextWithLineEnds(text)), text) << text;
    }
}

TEST(EditorText, LabelsAndButtonsOfTheCaretItem) {
    struct Case {
        const char* text;
        TextPos target;
        const char* label;
        bool modify;
        bool revert;
    };
    for (const Case& c : {
             Case{"H-A-OH.H-K-OH", 7, "B chain starts", false, false},
             Case{"H-A-OH.H-K-OH", 8, "B,N-terminal", true, false},
             Case{"H-ACDEF-OH", 5, "Residue A3", true, false},
             Case{"H-ACDEF-OH", 8, "Residue A5+", false, false},
             Case{"H-ACDEF-OH", 9, "A,C-terminal", true, false},
             Case{"[Ac]-A[Ser(Ac)]G-OH", 8, "Residue A2", true, true},
             Case{"[Ac]-AG-OH", 2, "A,N-terminal", true, true},
             Case{"H-AG-OH name=x", 14, "In property section", false, false},
         }) {
        const TCaretInfo info = AnalyseCaretPosition(c.text, c.target);
        const TextRange range = CaretItemRange(c.text, info);
        const std::string item = std::string(c.text).substr(range.offset, range.length);
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.target) + ": " + item);
        EXPECT_EQ(CaretItemLabel(info, item), c.label);
        EXPECT_EQ(CanModify(info, item), c.modify);
        EXPECT_EQ(CanRevert(item), c.revert);
    }
}

TEST(EditorText, Replacements) {
    EXPECT_EQ(ModificationReplacement("Ser(Ac)", false), "[Ser(Ac)]");
    EXPECT_EQ(ModificationReplacement("Ser(Ac)", true), "{d}[Ser(Ac)]");
    EXPECT_EQ(TerminalReplacement('N'), "H");
    EXPECT_EQ(TerminalReplacement('C'), "OH");
    EXPECT_EQ(TerminalReplacement(' '), "");
    EXPECT_EQ(BracketedName("[Ser(Ac)]"), "Ser(Ac)");
    EXPECT_EQ(BracketedName("["), "");
}

}  // namespace
}  // namespace quorvane::client

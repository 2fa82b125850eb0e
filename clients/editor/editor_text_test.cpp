/*
 * Tests the editor's text logic that needs no widget: reading file bytes into text and saving them
 * back, the file named on the command line, the caret item's label and buttons, and the edits that
 * Modify and Revert build. Most tests are tables of cases run in a loop, with SCOPED_TRACE naming
 * the failing input. Round trips read bytes with FileTextOf and write them back through the saved
 * helper. Edit tests apply a TextEdit to the text with the applied helper and compare the result
 * with the expected text. The last test places the modification picker under the Modify button.
 */
#include "clients/editor/editor_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "clients/editor/picker_placement.h"
#include "clients/shared/client_error.h"

namespace quorvane::editor {
namespace {

// The last case shows the empty last line after a final line break: "H-A-OH\n" has two lines, so
// it gets two "\n".
TEST(EditorText, TheCoreLibraryReadsLinesEndedByLineFeeds) {
    EXPECT_EQ(TextWithLineEnds(""), "");
    EXPECT_EQ(TextWithLineEnds("H-A-OH"), "H-A-OH\n");
    EXPECT_EQ(TextWithLineEnds("H-A-OH\nname=x"), "H-A-OH\nname=x\n");
    EXPECT_EQ(TextWithLineEnds("H-A-OH\n"), "H-A-OH\n\n");
}

// Wraps FileBytesOf for texts that the form can always encode. A false return fails the test and
// prints the character that had no byte; the bytes are returned either way.
std::string saved(std::string_view text, const TextFileForm& form) {
    std::string bytes;
    std::string missing;
    EXPECT_TRUE(FileBytesOf(text, form, bytes, missing)) << missing;
    return bytes;
}

// A file reads as text with "\n" line breaks, and saving that text unedited writes the very
// bytes the file held: its encoding, byte order mark and line ends, whichever they are.
TEST(EditorText, AFileSavedUneditedKeepsItsBytes) {
    // Each case pairs a file's bytes with the text they read as. The second check saves that text
    // in the file's own form and must give the very same bytes back. "\n" reads as the empty text,
    // yet its one empty line keeps its LF, so saving "" writes "\n" again. In the second-to-last
    // case the bytes are not all valid UTF-8, so the whole file reads as Windows-1252, and even
    // its two-byte UTF-8 sequences read as two characters each; the last case is valid UTF-8
    // throughout and reads as UTF-8.
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"H-A-OH", "H-A-OH"},
        {"H-A-OH\r\nname=x\r\n", "H-A-OH\nname=x"},
        {"H-A-OH\nname=x\n", "H-A-OH\nname=x"},
        {"H-A-OH\rname=x\r", "H-A-OH\nname=x"},
        {"H-A-OH\r\nname=x", "H-A-OH\nname=x"},
        {"A\r\n\r\nB", "A\n\nB"},
        {"A\n\n", "A\n"},
        {"\n", ""},
        {"A\r\nB\nC\rD\r\n", "A\nB\nC\nD"},
        {"\xEF\xBB\xBFH-A-OH\r\n", "H-A-OH"},
        {"H-A-OH\r\nname=M\xFCller\r\n", "H-A-OH\nname=M\u00FCller"},
        {"name=M\xC3\xBCller\xA0\x80", "name=M\u00C3\u00BCller\u00A0\u20AC"},
        {"name=M\xC3\xBCller\xC2\xA0", "name=M\u00FCller\u00A0"},
    };
    // PrintToString shows the bytes with escapes, so a failing case is named even when it holds
    // line ends or non-ASCII bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const FileText file = FileTextOf(c.bytes, "f.hvk");
        EXPECT_EQ(file.text, c.text);
        EXPECT_EQ(saved(file.text, file.form), c.bytes);
    }
}

// An edit changes the bytes it touches: the other lines keep their ends, new lines take the
// file's own line end, the last line keeps the file's last line end, and a Windows-1252 file
// stays Windows-1252.
TEST(EditorText, AnEditedFileKeepsTheBytesAroundTheEdit) {
    // Each edited text is saved in the form read from the original bytes. In the second case the
    // new line "id=1" takes the file's CR LF. In "A\nB\r\nC" edited to add "D", B keeps its CR LF,
    // C is no longer last and takes the first line's LF, and D ends as the old last line did, with
    // nothing. The last case saves the empty text and keeps the file's final "\n".
    const struct {
        std::string bytes;
        std::string edited;
        std::string expected;
    } cases[] = {
        {"H-A-OH\r\nname=M\xFCller\r\n", "H-A-OH\nname=M\u00FCller x",
         "H-A-OH\r\nname=M\xFCller x\r\n"},
        {"H-A-OH\r\nname=x\r\n", "H-A-OH\nid=1\nname=x", "H-A-OH\r\nid=1\r\nname=x\r\n"},
        {"A\nB\r\nC", "A\nB\nC\nD", "A\nB\r\nC\nD"},
        {"A\r\nB\nC\rD\r\n", "A\nX\nC\nD", "A\r\nX\r\nC\rD\r\n"},
        {"A", "A\nB", "A\nB"},
        {"A\rB", "A\n", "A\r\r"},
        {"A\rB\n", "A\n", "A\r\n\n"},
        {"\xEF\xBB\xBF"
         "A\r\n",
         "B",
         "\xEF\xBB\xBF"
         "B\r\n"},
        {"A\n", "", "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes) + " edited to " +
                     testing::PrintToString(c.edited));
        const FileText file = FileTextOf(c.bytes, "f.hvk");
        const std::string bytes = saved(c.edited, file.form);
        EXPECT_EQ(bytes, c.expected);
        // Whatever line ends the save chose, reading the bytes back must give exactly the edited
        // text, so no line is lost or added.
        EXPECT_EQ(FileTextOf(bytes, "f.hvk").text, c.edited) << "reads back as the edited text";
    }
}

TEST(EditorText, WhatAFileCannotHoldOrIsNotText) {
    // The byte after "M" is not valid UTF-8, so this form is Windows-1252, which has no byte for
    // the last character of the text saved below.
    const FileText latin1 = FileTextOf("name=M\xFCller", "f.hvk");
    std::string bytes;
    std::string missing;
    EXPECT_FALSE(FileBytesOf("name=M\u00FCller \u03A9", latin1.form, bytes, missing));
    EXPECT_EQ(missing, "\u03A9");
    try {
        // The explicit length keeps the NUL inside the string; the const char* constructor would
        // stop at it.
        FileTextOf(std::string("H-A\0-OH", 8), "f.hvk");
        ADD_FAILURE() << "a NUL byte is read as text";
    } catch (const client::ClientError& error) {
        EXPECT_STREQ(error.what(), "The file \"f.hvk\" is no text file: it holds a NUL byte.");
    }
}

TEST(EditorText, TheFileOfTheCommandLine) {
    // The temporary folder exists on every system the test runs on, so it serves as a folder
    // argument.
    const std::string folder = std::filesystem::temp_directory_path().string();
    struct Case {
        std::vector<std::string> arguments;
        std::string file;
    };
    // Only the first argument counts: with the debug switch first, the file name after it is
    // ignored, and an empty first argument gives no file.
    for (const Case& c : {
             Case{{}, ""},
             Case{{"new.hvk"}, "new.hvk"},  // need not exist yet
             Case{{"/tmp/x/peptide.hvk", "/show_debug_console"}, "/tmp/x/peptide.hvk"},
             Case{{"/SHOW_Debug_Console", "peptide.hvk"}, ""},
             Case{{""}, ""},
             Case{{folder}, ""},
         }) {
        EXPECT_EQ(FileNameArgument(c.arguments), c.file)
            << (c.arguments.empty() ? "" : c.arguments.front());
    }
    // The switch matches only whole, with any letter case; a prefix or a longer word does not
    // match.
    EXPECT_TRUE(IsDebugConsoleSwitch("/show_debug_console"));
    EXPECT_TRUE(IsDebugConsoleSwitch("/Show_Debug_CONSOLE"));
    EXPECT_FALSE(IsDebugConsoleSwitch("/show_debug_consol"));
    EXPECT_FALSE(IsDebugConsoleSwitch("/show_debug_console2"));
}

// Each case runs the analysis the way the main form does: AnalyseCaretPosition, then
// CaretItemRange, then the item's text, and checks its label and both buttons. Targets are
// one-based, since a target names the character right after the caret. Target 7 in "H-A-OH.H-K-OH"
// is the ".", a chain start, so neither button applies. Target 8 in "H-ACDEF-OH" is the "-" after
// F, a separator, so the label gets "+". Target 2 in "[Ac]-AG-OH" falls inside the bracketed
// N-terminal group, so Revert applies as well.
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

// A blank terminal kind stands for an inner item and gives no replacement. An item without its
// closing bracket gives an empty name rather than failing.
TEST(EditorText, Replacements) {
    EXPECT_EQ(ModificationReplacement("Ser(Ac)", false), "[Ser(Ac)]");
    EXPECT_EQ(ModificationReplacement("Ser(Ac)", true), "{d}[Ser(Ac)]");
    EXPECT_EQ(TerminalReplacement('N'), "H");
    EXPECT_EQ(TerminalReplacement('C'), "OH");
    EXPECT_EQ(TerminalReplacement(' '), "");
    EXPECT_EQ(BracketedName("[Ser(Ac)]"), "Ser(Ac)");
    EXPECT_EQ(BracketedName("["), "");
}

// The text after the edit is applied.
std::string applied(std::string text, const TextEdit& edit) {
    // The text is taken by value, so the copy is changed. Offset and length count bytes of the
    // UTF-8 text.
    return text.replace(edit.range.offset, edit.range.length, edit.replacement);
}

// Selection starts count UTF-16 units, and targets are one-based byte positions. Start 4 in the
// first case is just before "B", at byte offset 4, so the target is 5. In the last case, the
// three-byte character is one UTF-16 unit, so start 4 is byte offset 6 and target 7.
TEST(EditorText, CaretTargetIsTheStartOfTheSelection) {
    struct Case {
        const char* text;
        std::size_t selection_start;  // UTF-16 units
        TextPos target;
    };
    for (const Case& c : {
             Case{"H-ACBZJD-OH", 4, 5},  // "B" selected: its position, not the one after it
             Case{"H-ACBZJD-OH", 0, 1},
             Case{"H-ACBZJD-OH", 11, 12},
             // One UTF-16 unit of three UTF-8 bytes before the caret.
             Case{"H-A\xe2\x80\xa2"
                  "B-OH",
                  4, 7},
         }) {
        EXPECT_EQ(CaretTarget(c.text, c.selection_start), c.target) << c.text;
    }
}

// In "H-A-dS-G-OH" target 6 is the "S"; the "d" before it is replaced too and comes back as "{d}".
// Targets 1 and 7 in "H-AG-OH" replace the terminal groups "H" and "OH". The empty text at target
// 1 becomes just the replacement.
TEST(EditorText, ModifyReplacesTheCaretItemAndTakesInItsDPrefix) {
    struct Case {
        const char* text;
        TextPos target;
        const char* after;
    };
    for (const Case& c : {
             Case{"H-ASG-OH", 4, "H-A[Ser(Ac)]G-OH"},
             Case{"H-ACBZJD-OH", 5, "H-AC[Ser(Ac)]ZJD-OH"},
             Case{"H-A-dS-G-OH", 6, "H-A-{d}[Ser(Ac)]-G-OH"},
             Case{"H-A[Thr(Ac)]G-OH", 6, "H-A[Ser(Ac)]G-OH"},
             Case{"H-A-{d}[Thr(Ac)]-G-OH", 10, "H-A-{d}[Ser(Ac)]-G-OH"},
             Case{"H-AG-OH", 1, "[Ser(Ac)]-AG-OH"},
             Case{"H-AG-OH", 7, "H-AG-[Ser(Ac)]"},
             Case{"", 1, "[Ser(Ac)]"},
         }) {
        const TCaretInfo item = AnalyseCaretPosition(c.text, c.target);
        EXPECT_EQ(applied(c.text, ModifyEdit(c.text, item, "Ser(Ac)")), c.after)
            << c.text << " at " << c.target;
    }
}

TEST(EditorText, RevertPutsTheTerminalGroupOrTheStoredResidueBack) {
    const std::map<std::string, std::string> residues = {{"Ser(Ac)", "S"}};
    // Stands in for the database lookup: an unknown name gives the empty string, which RevertEdit
    // refuses.
    const auto residue_of = [&](const std::string& name) {
        const auto found = residues.find(name);
        return found == residues.end() ? std::string() : found->second;
    };
    struct Case {
        const char* text;
        TextPos target;
        const char* after;  // nullptr: refused
    };
    // A property section after the chain is left as it is. "[NH2]" inside the chain is refused
    // because the lookup knows no residue for "NH2".
    for (const Case& c : {
             Case{"[Ac]-AG-OH", 2, "H-AG-OH"},
             Case{"H-AG-[NH2]", 7, "H-AG-OH"},
             Case{"H-AG-[NH2] name=x", 7, "H-AG-OH name=x"},
             Case{"H-A[Ser(Ac)]G-OH", 6, "H-ASG-OH"},
             Case{"H-A[NoSuchThing]G-OH", 6, nullptr},
             Case{"H-A[NH2]G-OH", 5, nullptr},
         }) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.target));
        const TCaretInfo item = AnalyseCaretPosition(c.text, c.target);
        if (c.after == nullptr) {
            EXPECT_THROW(RevertEdit(c.text, item, residue_of), client::ClientError);
        } else {
            EXPECT_EQ(applied(c.text, RevertEdit(c.text, item, residue_of)), c.after);
        }
    }
    // The message quotes the name without its brackets.
    try {
        RevertEdit("H-A[NoSuchThing]G-OH", AnalyseCaretPosition("H-A[NoSuchThing]G-OH", 6),
                   residue_of);
        ADD_FAILURE() << "no error";
    } catch (const client::ClientError& error) {
        EXPECT_STREQ(error.what(),
                     "Cannot revert \"NoSuchThing\" modification to its unmodified state.");
    }
    EXPECT_EQ(RevertQuestion("[Ser(Ac)]", "S"), "Change \"[Ser(Ac)]\" to \"S\" ?");
}

TEST(PickerPlacement, DropsDownFromTheModifyButton) {
    // The picker's top-left is the button's bottom-left: y plus height, so 200 + 24 gives 224.
    EXPECT_EQ(PickerTopLeft(QRect(100, 200, 80, 24)), QPoint(100, 224));
    EXPECT_EQ(PickerTopLeft(QRect(0, 0, 1, 1)), QPoint(0, 1));
    EXPECT_EQ(PickerTopLeft(QRect(-50, 30, 80, 30)), QPoint(-50, 60));
}

}  // namespace
}  // namespace quorvane::editor

#include "clients/admin/editor_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::admin {
namespace {

// What the options dialog writes into the box, the editor link splits back into the same words.
TEST(EditorCommand, JoinedWordsSplitBackUnchanged) {
    const std::vector<std::vector<std::string>> commands{
        {"/usr/bin/moled"},
        {"/opt/mol editor/run", "--edit"},
        {"/usr/bin/moled", "say \"hi\"", "a\tb", "'single'", "back\\slash"},
        {"/usr/bin/moled", "\"", "x\"\"y"},
    };
    for (const auto& words : commands) {
        const std::string text = CommandLineText(words);
        EXPECT_EQ(CommandLineWords(text), words) << text;
    }
    EXPECT_EQ(CommandLineText({"/usr/bin/moled", "--edit"}), "/usr/bin/moled --edit");
    EXPECT_EQ(CommandLineText({"/opt/mol editor/run"}), "\"/opt/mol editor/run\"");
}

}  // namespace
}  // namespace quorvane::admin

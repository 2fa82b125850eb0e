#pragma once
// The structure editor is kept as one command-line text (the program, then its own arguments)
// and always run from its argument list, never through a shell.

#include <string>
#include <vector>

namespace quorvane::admin {

// Words joined with blanks; a word that is empty or holds blanks or quotes is put in double
// quotes (a quote inside doubled thrice), so that CommandLineWords gives the words back.
std::string CommandLineText(const std::vector<std::string>& words);
std::vector<std::string> CommandLineWords(const std::string& text);

// The desktop's default program for molfiles as a command line; empty when there is none.
std::string DefaultMolEditorCommand();

}  // namespace quorvane::admin

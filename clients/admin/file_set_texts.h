#pragma once
// What the import and export windows tell the user about the files of a modification file set:
// which file of the set is read, which existing files an export would replace, and where the
// suggested alternative names of an import go.

#include <string>
#include <vector>

namespace quorvane::admin {

// The caption of a file kind's check box in the import window: "Importing modification
// structures from "/d/x.sdf"." for a file of the set, "No modification structures data file."
// without one.
std::string ImportFileCaption(const std::string& what, const std::string& file);

// The question before an export replaces files: the files one a line, each after two blanks.
std::string OverwriteQuestion(const std::vector<std::string>& existing);

// The file of the suggested alternative names: the structures file with its last extension
// (not a dot of a folder) replaced by ".suggested.altnames.tsv".
std::string SuggestionsFileName(const std::string& structures);

}  // namespace quorvane::admin

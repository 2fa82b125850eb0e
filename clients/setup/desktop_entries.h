#pragma once
// The desktop's view of an install: the desktop entries, the icons and the "text/x-hvk" type
// of the install set's share/ tree, copied into <prefix>/share. A desktop entry names its
// program by its link name ("Exec=hvk-editor %f"); the copy names the installed link by its
// full path instead, since <prefix>/bin need not be on the search path of the desktop session;
// the administration program's entry also names the installed database.

#include <string>

namespace quorvane::setup {

class InstallManifest;
struct InstallPlace;

// A full path as an Exec value's argument (the program or a file), quoted as desktop entries
// quote arguments.
std::string DesktopEntryProgram(const std::string& path);

// The entry's text with the first word of "Exec=" and "TryExec=" lines, when it is one of our
// link names, replaced by <prefix>/bin/<name>.
std::string EntryForPrefix(const std::string& entry, const std::string& prefix);

// Copies every file below share_source into the install's share/ folder, each recorded in the
// manifest before it is written. Throws client::ClientError.
void InstallDesktopFiles(const std::string& share_source, const std::string& prefix,
                         const InstallPlace& place, InstallManifest& manifest);

}  // namespace quorvane::setup

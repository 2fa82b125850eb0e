#pragma once
// Text files, the temporary folder, unique file names and the per-user configuration files
// that every client program shares. Failures throw ClientError.

#include <cstdint>
#include <string>

#include "clients/shared/client_error.h"

namespace quorvane::client {

// The folder with a '/' at its end, as the folder functions give them; empty stays empty.
std::string with_trailing_slash(std::string folder);

// The ClientError of a file that its name or its folder refuses whatever the content (read-only
// or immutable, another owner, no regular file, a folder the user may not write into): the
// content could be saved under another name.
class FileRefusedError : public ClientError {
  public:
    using ClientError::ClientError;
};

// Writes the bytes unchanged as the file's whole new content, through a ReplacingFile: the file
// (where its links lead) changes only once all of them are on the disk, and what is no regular
// file is refused. ClientError (FileRefusedError where another name would do) says why it
// failed; the file is then as it was.
void WriteTextFile(const std::string& text, const std::string& file_name);

// Makes the missing folders on the way to the file, each in the folder the writers' walk
// checked before it (pathwalk/written_path.h), so none is made through a link the writers do
// not follow. 0, or the system's error; a path the writers refuse is refused when it is written.
int MakeFoldersOnTheWay(const std::string& file_name);

// The temporary folder (TMPDIR, else /tmp) with a trailing '/'.
std::string GetTempDir();

// A free name for file_name in folder (created with its parents when missing): the name itself,
// else <base>_1<ext> up to <base>_999<ext>. With must_not_exist the name is one that nothing
// holds yet (the caller creates it); without, an empty file of that name is created here, never
// opening one that exists, readable by the user alone when the folder is writable by others.
// file_name may hold sub-folders, but no "..", and may not be absolute.
std::string GetUniqueFileName(const std::string& folder, const std::string& file_name,
                              bool must_not_exist);

// The per-user configuration folder ${XDG_CONFIG_HOME:-$HOME/.config} with a trailing '/'.
std::string GetAppDataDir();

// The settings file of a program: GetAppDataDir() + "Quorvane/config/" + name + ".ini". The
// folder is not created here.
std::string GetUserConfigIniPath(const std::string& program_name);

// At a program's start: mends what this user's programs, killed while they wrote a file in
// place, left (noted_rewrites.h, the note kept beside the settings). Failures are ignored.
void MendNotedRewritesAtStart();

// The size of the file (or folder entry) at the path, -1 when there is none.
std::int64_t GetFileSize64(const std::string& path);

}  // namespace quorvane::client

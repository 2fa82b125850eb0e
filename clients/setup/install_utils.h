#pragma once
// Small system operations that the install and uninstall sequences build on: the machine's
// processor width, copying one file into the install (recorded in the manifest, with a retry
// choice on failure), the install's record of itself (uninstall/install.ini), the
// administrator and elevation questions, and the running processes of a program.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::setup {

class InstallManifest;

// "64-bit" for x86_64, "32-bit" for i386 to i686, else the machine name followed by
// " [unexpected processor architecture found]".
std::string GetOSBitness();
std::string BitnessOfMachine(const std::string& machine);  // the rule above, for a uname name

// What the user chose after a failed copy (the setup window asks; without a window: abort).
enum class CopyFailureChoice { abort, retry, ignore };
using CopyFailurePrompt = std::function<CopyFailureChoice(const std::string& message)>;

// Copies source_folder/name to the manifest's root/destination_folder/name, overwriting; the
// file is recorded in the manifest (with the source's SHA-256) before it is written, and it
// keeps the source's permission bits. Failure text: "Unable to install the file %s.\n\n%s";
// retry copies again, abort and ignore throw client::ClientError with that text. A partly written
// file that was not there before is removed before the prompt.
void InstallFile(const std::string& name, const std::string& source_folder,
                 const std::string& destination_folder, InstallManifest& manifest,
                 const CopyFailurePrompt& prompt = {});

// The install's record of itself, the file uninstall/install.ini in the home.
struct UninstallEntry {
    std::string display_name;
    std::string display_version;
    std::string install_location;
    std::string uninstaller;  // the program that removes the install, started with "--uninstall"
    std::string display_icon;
    std::string publisher;
    std::string contact;
    std::string help_link;
};

// Writes the entry, replacing the file in one step. Throws client::ClientError.
void WriteUninstallEntry(const std::string& ini_file, const UninstallEntry& entry);
// A value of the entry ("DisplayName", "UninstallString", ...), empty when file or key is
// missing.
std::string ReadUninstallValue(const std::string& ini_file, const std::string& value_name);
// Removes the entry; a missing file is no error. Throws client::ClientError.
void RemoveUninstallEntry(const std::string& ini_file);

// The text ending in a full stop: one is added unless it ends in ".", "!" or "?" already (as
// the messages of other programs that the setup passes on often do).
std::string EndSentence(std::string text);

// Throws "Error: <system text>." for errno when ok is false.
void CheckOSResult(bool ok);

// 1 when the process runs with effective user id 0, else 0.
int GetTokenElevation();
// Whether the user is an administrator: user id 0 or a member of the group "sudo".
bool IsUserAdministrator();

// The target text of a symbolic link, empty when the path is none.
std::string ReadLinkTarget(const std::string& path);

// The user who owns the process, nullopt when it is gone.
std::optional<uid_t> GetProcessUserId(pid_t process);

// The running processes whose program file has the name (exact, as Linux file names are),
// of every user or of the current user only. The program file comes from /proc/PID/exe, or
// for processes whose file cannot be read, from the first word of their command line.
std::vector<pid_t> FindProcesses(const std::string& program_name, bool all_users);
int CountProcesses(const std::string& program_name, bool all_users);
// The processes whose resolved program file is exactly this path (one install's programs).
std::vector<pid_t> FindProcessesOfFile(const std::string& program_path);

}  // namespace quorvane::setup

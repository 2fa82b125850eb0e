#pragma once
// Registering the add-in with LibreOffice Calc: the extension "vantrel-calc.oxt" is added with
// unopkg (for every user of the machine with --shared), and afterwards looked for in
// "unopkg list", since a failed add can leave it listed and a successful-looking one can leave
// it out. At uninstall it is removed the same way. Every call is an argument vector.

#include <string>
#include <vector>

namespace quorvane::setup {

inline constexpr const char* kCalcExtensionFile = "vantrel-calc.oxt";

struct Unopkg {
    std::string program;
    // Arguments every call gets after its command, such as "-env:UserInstallation=..." to keep
    // a test's office profile in a folder of its own.
    std::vector<std::string> options;
};

// Whether "unopkg list" names the extension file (of the shared or the user's extensions).
bool IsCalcExtensionListed(const Unopkg& unopkg, bool shared);

// Adds the extension file. Throws client::ClientError when unopkg fails or the extension is not
// listed afterwards; a failed add that left it listed is removed again first.
void RegisterCalcExtension(const Unopkg& unopkg, const std::string& extension, bool shared);

// Removes the extension when it is listed; what fails becomes a warning line.
void RemoveCalcExtension(const Unopkg& unopkg, bool shared, std::vector<std::string>& warnings);

}  // namespace quorvane::setup

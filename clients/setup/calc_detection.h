#pragma once
// Finding the spreadsheet program the add-in goes into, LibreOffice Calc: its start program
// "soffice" on the search path or in its usual program folders, its version as
// "soffice --version" tells it, and the width of its real program "soffice.bin" from the class
// byte of the ELF header. Detection never throws: what it cannot tell stays empty or 0.

#include <string>
#include <vector>

namespace quorvane::setup {

// LibreOffice's real program, the process that holds a profile while it runs.
inline constexpr const char* kOfficeProcess = "soffice.bin";

// The versions the setup offers, in the order of its version choice.
inline const std::vector<std::string> kCalcVersionChoices = {"7", "24 or later"};

struct CalcDetection {
    std::string program;    // soffice, resolved; empty when none was found
    std::string version;    // "7.4.7.2"; empty when it did not tell
    int width = 0;          // 32 or 64; 0 when unknown
    bool windowed = false;  // has a window system plug-in: not only the headless office
};

// The folders searched after the search path, in order.
std::vector<std::string> UsualCalcProgramFolders();

// soffice on PATH, else in a usual program folder, with links resolved; empty when none.
std::string FindSoffice();
// The version number of the first line of "soffice --version" ("LibreOffice 7.4.7.2 40(...)").
std::string CalcVersionOf(const std::string& soffice);
std::string VersionFromBanner(const std::string& banner);
// 32 or 64 for an ELF file of that class, 0 for anything else.
int ElfWidth(const std::string& file);

// Whether the office in the folder of its soffice can open windows: it has one of the window
// system plug-ins (libvclplug_*), which the headless packages ("-nogui") leave out.
bool HasWindowPlugin(const std::string& program_folder);

CalcDetection DetectCalc();

// The index of the version choice a version number belongs to, -1 for an unsupported or
// empty one.
int VersionChoiceIndex(const std::string& version);

// unopkg beside the resolved soffice, else on the search path; empty when none.
std::string FindUnopkg(const std::string& soffice);

}  // namespace quorvane::setup

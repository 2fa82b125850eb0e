// LibreOffice found as a user's machine has it: a fake soffice on the search path that answers
// --version, soffice.bin files with crafted ELF headers, and the real installed office.
#include "clients/setup/calc_detection.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "clients/setup/install_set_test_support.h"
#include "clients/setup/program_output.h"

namespace quorvane::setup {
namespace {

namespace fs = std::filesystem;
using client::test::ScopedVariable;
using client::test::TempFolder;
using client::test::write_file;
using test::write_program;

// The first bytes of an ELF header of the class given (1: 32-bit, 2: 64-bit).
std::string elf_header(char elf_class) {
    return std::string(
               "\x7f"
               "ELF") +
           elf_class + std::string("\x01\x01", 2) + std::string(9, '\0');
}

TEST(CalcDetection, FindsTheOfficeOnThePathWithItsVersionAndWidth) {
    client::test::TempFolder folder;
    fs::create_directories(folder / "office/program");
    write_program(folder / "office/program/soffice",
                  "#!/bin/sh\n[ \"$1\" = --version ] && echo 'LibreOffice 24.2.1.2 "
                  "db4def46b0453cc22e2d0305797cf981b68ef5ac'\n");
    write_file(folder / "office/program/soffice.bin", elf_header(1));
    write_program(folder / "office/program/unopkg", "#!/bin/sh\n");
    // The path names a link to it, as distributions link /usr/bin/soffice.
    fs::create_directories(folder / "bin");
    fs::create_symlink(folder / "office/program/soffice", folder / "bin/soffice");
    client::test::ScopedVariable path("PATH", folder / "bin");

    const CalcDetection detection = DetectCalc();
    EXPECT_EQ(detection.program, folder / "office/program/soffice");
    EXPECT_EQ(detection.version, "24.2.1.2");
    EXPECT_EQ(detection.width, 32);
    EXPECT_FALSE(detection.windowed);
    write_file(folder / "office/program/libvclplug_gtk3lo.so", elf_header(1));
    EXPECT_TRUE(DetectCalc().windowed);
    EXPECT_EQ(VersionChoiceIndex(detection.version), 1);
    EXPECT_EQ(FindUnopkg(detection.program), folder / "office/program/unopkg");
}

TEST(CalcDetection, ElfClassAndVersionTexts) {
    client::test::TempFolder folder;
    const std::pair<std::string, int> files[] = {{elf_header(2), 64},
                                                 {elf_header(1), 32},
                                                 {elf_header(3), 0},
                                                 {"#!/bin/sh\n", 0},
                                                 {"\x7f"
                                                  "EL",
                                                  0},
                                                 {"", 0}};
    for (const auto& [bytes, width] : files) {
        write_file(folder / "program", bytes);
        EXPECT_EQ(ElfWidth(folder / "program"), width) << bytes.size();
    }
    EXPECT_EQ(ElfWidth(folder / "missing"), 0);

    const std::pair<const char*, const char*> banners[] = {
        {"LibreOffice 7.4.7.2 40(Build:2)\n", "7.4.7.2"},
        {"LibreOffice 24.8.4.2 480(Build:2)", "24.8.4.2"},
        {"LibreOfficeDev 25.2.0.0.alpha1 abc\n", ""},
        {"Javaldx: Could not find a Java Runtime Environment!\nLibreOffice 7.4.7.2\n", ""},
        {"", ""}};
    for (const auto& [banner, version] : banners) {
        EXPECT_EQ(VersionFromBanner(banner), version) << banner;
    }
    const std::pair<const char*, int> choices[] = {{"6.4.7.2", -1}, {"7.0.0.1", 0}, {"7.6.7.2", 0},
                                                   {"24.2.1.2", 1}, {"25.2", 1},    {"", -1}};
    for (const auto& [version, index] : choices) {
        EXPECT_EQ(VersionChoiceIndex(version), index) << version;
    }
}

// The office this machine has, with the version its package reports as an outside answer.
TEST(CalcDetection, TheOfficeOfThisMachine) {
    const std::string usual = "/usr/lib/libreoffice/program/soffice";
    // The package that owns the program ("libreoffice-core-nogui: /usr/lib/...").
    const ProgramOutput owner =
        RunForOutput("dpkg-query", {"-S", usual + ".bin"}, client::test::kPatience);
    const std::string name = owner.output.substr(0, owner.output.find(':'));
    const ProgramOutput package =
        RunForOutput("dpkg-query", {"-W", "-f", "${Version}", name}, client::test::kPatience);
    if (!fs::exists(usual) || owner.exit_code != 0 || package.exit_code != 0) {
        GTEST_SKIP() << "no packaged LibreOffice";
    }
    // "4:7.4.7-1+deb12u5": the epoch goes, major.minor.micro is the office's own.
    std::string upstream = package.output.substr(package.output.find(':') + 1);
    upstream = upstream.substr(0, upstream.find_first_of("-+~"));
    const CalcDetection detection = DetectCalc();
    EXPECT_EQ(detection.program, usual);
    EXPECT_EQ(detection.version.substr(0, upstream.size() + 1), upstream + ".");
    // The office of this machine is built for the machine's own width.
    EXPECT_EQ(detection.width, static_cast<int>(sizeof(void*) * 8));
    // Only the headless packages are named so.
    const bool headless = name.size() > 6 && name.substr(name.size() - 6) == "-nogui";
    EXPECT_EQ(detection.windowed, !headless) << name;

    // Without soffice on the search path its usual folder is looked at.
    client::test::TempFolder empty;
    client::test::ScopedVariable path("PATH", empty.path());
    EXPECT_EQ(FindSoffice(), usual);
}

TEST(CalcDetection, NoOfficeAtAll) {
    client::test::TempFolder empty;
    client::test::ScopedVariable path("PATH", empty.path());
    if (fs::exists("/usr/lib/libreoffice/program/soffice")) {
        GTEST_SKIP() << "this machine has LibreOffice in its usual folder";
    }
    EXPECT_EQ(DetectCalc().program, "");
}

}  // namespace
}  // namespace quorvane::setup

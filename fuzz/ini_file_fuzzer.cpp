// The spreadsheet add-in's settings file is read at start and may have been edited by hand.
#include <cstddef>
#include <cstdint>
#include <string>

#include "clients/sheetserver/ini_file.h"

namespace {

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using quorvane::sheetserver::IniFile;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const IniFile ini = IniFile::Parse(text);
        // What the store writes, it reads back as the same store.
        const std::string written = ini.Text();
        check(IniFile::Parse(written).Text() == written);
    } catch (const quorvane::sheetserver::IniFileError&) {
    }
    return 0;
}

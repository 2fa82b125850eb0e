// The Calc add-in finds each picture's name in the formulas of a user's document.
#include <cstddef>
#include <cstdint>
#include <string>

#include "clients/sheetserver/calc/picture_cells.h"

namespace {

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// Wraps the text in double quotes and doubles each quote inside it, so a"b becomes "a""b".
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        out += c == '"' ? "\"\"" : std::string(1, c);
    }
    return out + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvane::sheetserver;
    const std::string formula(reinterpret_cast<const char*>(data), size);
    const auto argument = picture_argument(formula);
    // A formula with no picture argument ends the run.
    if (!argument) {
        return 0;
    }
    using Kind = PictureArgument::Kind;
    if (argument->kind == Kind::Text) {
        // A text written back as a formula's argument reads back the same.
        const auto again = picture_argument("=VANTREL_IMAGE(" + quoted(argument->value) + ";A1)");
        check(again && again->kind == Kind::Text && again->value == argument->value);
    } else {
        // A value that is not text must be non-empty, and a reference holds none of '$', ';', ','
        // or ')'.
        check(!argument->value.empty());
        if (argument->kind == Kind::Reference) {
            check(argument->value.find_first_of("$;,)") == std::string::npos);
        }
    }
    const std::string name = picture_name(argument->value);
    check(name.find('|') == std::string::npos);
    // The name, the options and one separator, counted only when the value is longer than the
    // name, add up to the value's length. For example, a 7-character value with a 3-character name
    // needs 3 characters of options, and a value equal to its name needs none.
    check(name.size() + (argument->value.size() > name.size() ? 1 : 0) +
              picture_options(argument->value).size() ==
          argument->value.size());
    return 0;
}

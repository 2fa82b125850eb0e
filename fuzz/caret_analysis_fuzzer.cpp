// The editor analyses whatever text the user typed or a file held, at any caret position. The
// first four bytes are the target position (any 32-bit value, so positions outside the text are
// tried), the rest is the text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "clients/editor/caret_analysis.h"
#include "clients/editor/editor_text.h"
#include "clients/editor/error_position.h"
#include "clients/editor/utf16_offsets.h"

namespace {

using namespace quorvane;
using namespace quorvane::editor;

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

bool is_ascii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return 0;
    }
    std::int32_t target;
    std::memcpy(&target, data, sizeof target);
    const std::string_view text(reinterpret_cast<const char*>(data) + 4, size - 4);
    const TextPos length = static_cast<TextPos>(text.size());

    const TCaretInfo info = AnalyseCaretPosition(text, target);
    check(info.TerminalKind == 'N' || info.TerminalKind == ' ' || info.TerminalKind == 'C');
    check(info.StartPos >= 1 && info.StartPos <= length + 2);
    check(info.EndPos >= info.StartPos - 1 && info.EndPos <= length + 1);
    check(info.ResidueNumber >= -1);
    const TextRange range = CaretItemRange(text, info);
    check(range.offset + range.length <= text.size());

    // The editor maps the item to UTF-16 and back (its text is valid UTF-8, which this need
    // not be); ASCII offsets stay as they are.
    const std::size_t units = Utf16OffsetOfUtf8(text, range.offset);
    check(Utf8OffsetOfUtf16(text, units) <= text.size());
    if (is_ascii(text)) {
        check(units == range.offset && Utf8OffsetOfUtf16(text, units) == range.offset);
    }

    const TextRange error = ErrorCharRange(text, GetErrorCharPosition(text));
    check(error.offset + error.length <= text.size());

    // The text of a file as the editor reads it (its own target checks the reading).
    if (text.find('\0') != std::string_view::npos) {
        return 0;
    }
    const std::string loaded = editor::FileTextOf(text, "fuzz").text;
    const TextRange item = CaretItemRange(loaded, AnalyseCaretPosition(loaded, target));
    check(item.offset + item.length <= loaded.size());
    return 0;
}

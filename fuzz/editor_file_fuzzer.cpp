// Any file the editor opens: text of any encoding and line ends. The first byte chooses where an
// edit goes, the rest is the file. What reads is UTF-8 text with "\n" line breaks only; saving
// it unedited writes the very bytes that were read; an edited text is saved as bytes that read
// back as that text, or refused for a character the file's encoding lacks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "clients/editor/editor_text.h"
#include "clients/shared/client_error.h"
#include "clients/shared/utf8_text.h"

namespace {

using namespace quorvane;

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    editor::FileText file;
    try {
        file = editor::FileTextOf(bytes, "fuzz");
    } catch (const client::ClientError&) {
        check(bytes.find('\0') != std::string_view::npos);
        return 0;
    }
    check(client::is_clean_utf8(file.text));
    check(file.text.find('\r') == std::string::npos);
    std::string saved;
    std::string missing;
    check(editor::FileBytesOf(file.text, file.form, saved, missing));
    check(saved == bytes);

    // An edit: a new line, and a character only UTF-8 can hold, at a place the first byte picks.
    for (const std::string_view insert : {std::string_view("x\n"), std::string_view("\u03A9")}) {
        std::string edited = file.text;
        std::size_t at = data[0] * edited.size() / 255;
        while (at < edited.size() && (static_cast<unsigned char>(edited[at]) & 0xC0) == 0x80) {
            ++at;
        }
        edited.insert(at, insert);
        if (!editor::FileBytesOf(edited, file.form, saved, missing)) {
            check(file.form.windows_1252 && missing == insert);
            continue;
        }
        check(editor::FileTextOf(saved, "fuzz").text == edited);
    }
    return 0;
}

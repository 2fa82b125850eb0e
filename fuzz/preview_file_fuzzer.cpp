// The preview window reads whatever file it is given as a preview file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "clients/shared/preview_file.h"
#include "clients/shared/utf8_text.h"

namespace {

using namespace quorvane::client;

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

bool one_clean_line(std::string_view text) {
    return text.find_first_of("\r\n") == std::string_view::npos &&
           quorvane::client::is_clean_utf8(text);
}

std::size_t count_crlf(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string_view::npos;
         at = text.find("\r\n", at + 2)) {
        ++count;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string name = "fuzz.preview";

    // What reads has five clean lines, writes as a file that reads back the same, and that
    // file settles after one round.
    try {
        const RenderInfoPreviewFile preview = ParsePreviewFile(text, name);
        check(one_clean_line(preview.Info) && one_clean_line(preview.SequenceRenderInfo) &&
              one_clean_line(preview.MoleculeRenderInfo));
        const std::string written = PreviewFileText(preview);
        check(ParsePreviewFile(written, name) == preview);
        check(PreviewFileText(ParsePreviewFile(written, name)) == written);
    } catch (const PreviewFileError& error) {
        check(std::string_view(error.what()).starts_with("No rendering info in file " + name));
    }

    // Any text as the information of a message file: one line, each CR LF one blank.
    const std::string message = MessagePreviewFileText(text);
    if (quorvane::client::is_clean_utf8(text)) {
        const RenderInfoPreviewFile preview = ParsePreviewFile(message, name);
        check(!preview.HasPictures() && one_clean_line(preview.Info));
        check(preview.Info.size() == size - count_crlf(text));
    }
    return 0;
}

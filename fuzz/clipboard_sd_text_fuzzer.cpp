// The clipboard import reads the SD text that the core library makes of the modifications that
// line notation on the clipboard defines inline; the clipboard is anyone's text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "clients/admin/clipboard_sd_text.h"
#include "clients/shared/client_error.h"

namespace {

using namespace quorvane::admin;

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ClipboardModification> records;
    try {
        records = ReadClipboardModifications(text);
    } catch (const quorvane::client::ClientError&) {
        return 0;
    }
    for (const ClipboardModification& record : records) {
        check(record.molfile.ends_with("M  END\n"));
        check(record.residue_code.size() == 1 && record.terminal_endpoint.size() == 1);
        check(record.residue_code == " " || record.terminal_endpoint == " ");
        check(record.unique_extra_key == "-" && record.id.empty() && record.status.empty());
        // The type written for the import reads back as the same kind.
        const std::vector<ClipboardModification> again =
            ReadClipboardModifications("\nM  END\n>  <type>\n" + TypeOf(record) + "\n\n$$$$\n");
        check(again.size() == 1 && again[0].residue_code == record.residue_code &&
              again[0].terminal_endpoint == record.terminal_endpoint);
    }
    return 0;
}

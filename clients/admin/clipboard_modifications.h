#pragma once
// The modifications that line-notation text defines inline, as records the user checks and
// corrects before they are imported, read from the SD text that the core library makes of the
// definitions.

#include <string>
#include <string_view>
#include <vector>

namespace quorvane::admin {

struct ClipboardModification {
    std::string id;
    std::string primary_name;
    std::string molfile;
    std::string unique_extra_key = "-";
    std::string residue_code = " ";
    std::string terminal_endpoint = " ";
    std::string comments;
    std::string status;
};

// The records of SD text, read with the shared SD reader. The type item ("K-residue",
// "N-terminal") gives the residue code or the terminal endpoint. Throws ClientError for a bad
// type and client::SDFileReaderError for text that is no SD text.
std::vector<ClipboardModification> ReadClipboardModifications(std::string_view sd_text);

// The type item of a record: "K-residue" or "N-terminal".
std::string TypeOf(const ClipboardModification& record);

}  // namespace quorvane::admin

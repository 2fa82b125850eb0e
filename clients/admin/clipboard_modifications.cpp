/*
 * Reads modification records from SD text through the shared SD reader, taking each record's
 * molfile and its primary_name and type items. The type becomes a residue code or a terminal
 * endpoint, and TypeOf turns them back.
 */
#include "clients/admin/clipboard_modifications.h"

#include "clients/shared/client_error.h"
#include "clients/shared/sd_file_reader.h"

namespace quorvane::admin {
namespace {

void set_type(ClipboardModification& record, const std::string& type) {
    // The first character is the code and the rest must name the kind: "K-residue" sets residue
    // code "K" and a blank endpoint, while an empty type or a two-character code such as
    // "Kx-residue" throws.
    const std::string rest = type.empty() ? std::string() : type.substr(1);
    if (rest == "-residue") {
        record.residue_code = type.substr(0, 1);
        record.terminal_endpoint = " ";
    } else if (rest == "-terminal") {
        record.residue_code = " ";
        record.terminal_endpoint = type.substr(0, 1);
    } else {
        throw client::ClientError("Bad entry type \"" + type +
                                  "\". Expected a \"*-residue\" or \"*-terminal\" type.");
    }
}

}  // namespace

std::vector<ClipboardModification> ReadClipboardModifications(std::string_view sd_text) {
    std::vector<ClipboardModification> records;
    client::TSDFileReader reader;
    reader.OpenText(std::string(sd_text), "clipboard");
    while (reader.NextRecord()) {
        ClipboardModification record;
        record.molfile = reader.Molfile();
        record.primary_name = reader.GetField("primary_name");
        set_type(record, reader.GetField("type"));
        records.push_back(std::move(record));
    }
    return records;
}

std::string TypeOf(const ClipboardModification& record) {
    return record.residue_code != " " ? record.residue_code + "-residue"
                                      : record.terminal_endpoint + "-terminal";
}

}  // namespace quorvane::admin

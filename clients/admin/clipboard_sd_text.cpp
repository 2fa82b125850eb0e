/*
 * Reads the same records from SD text split into lines by hand. Every line up to and including "M
 * END" joins the record's molfile. The data items after it, up to "$$$$", give its primary_name
 * and type, and then the record is kept and a new one begun. Text after the last "M  END" makes no
 * record.
 */
#include "clients/admin/clipboard_sd_text.h"

#include <cctype>

#include "clients/shared/client_error.h"

namespace quorvane::admin {
namespace {

// Splits text into lines at LF, dropping a CR before it.
class Lines {
  public:
    explicit Lines(std::string_view text) : text_(text) {}
    bool next(std::string_view& line) {
        // Text ending in a newline gives no empty last line, because the position is then already
        // at the end; for example "a\r\nb" gives "a" and "b".
        if (position_ >= text_.size()) {
            return false;
        }
        std::size_t end = text_.find('\n', position_);
        if (end == std::string_view::npos) {
            end = text_.size();
        }
        line = text_.substr(position_, end - position_);
        position_ = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        return true;
    }

  private:
    std::string_view text_;
    std::size_t position_ = 0;
};

std::string field_name(std::string_view label) {
    const std::size_t open = label.find('<');
    const std::size_t close = open == std::string_view::npos ? open : label.find('>', open);
    // A label must start with '>' and hold a '<' with a '>' after it: "> <type>" gives "type", and
    // "> <>" gives an empty name.
    if (label.empty() || label[0] != '>' || close == std::string_view::npos) {
        throw client::ClientError("Bad SD data item line \"" + std::string(label) + "\".");
    }
    return std::string(label.substr(open + 1, close - open - 1));
}

void set_type(ClipboardModification& record, const std::string& type) {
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

// Reads data items up to "$$$$" or the end of the text.
void read_items(Lines& lines, ClipboardModification& record) {
    std::string type;
    std::string_view line;
    while (lines.next(line) && line != "$$$$") {
        if (line.empty()) {
            continue;
        }
        std::string name = field_name(line);
        // Names are compared in lower case, so "<TYPE>" counts as the type item.
        for (char& c : name) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        std::string value;
        std::string_view value_line;
        // A value runs until a blank line or the end of the text, its lines joined with newlines.
        for (bool first = true; lines.next(value_line) && !value_line.empty(); first = false) {
            value += (first ? "" : "\n") + std::string(value_line);
        }
        if (name == "primary_name") {
            record.primary_name = value;
        } else if (name == "type") {
            type = value;
        }
    }
    // A record without a type item reaches this point with an empty type and throws.
    set_type(record, type);
}

}  // namespace

std::vector<ClipboardModification> ReadClipboardModifications(std::string_view sd_text) {
    std::vector<ClipboardModification> records;
    Lines lines(sd_text);
    std::string_view line;
    ClipboardModification record;
    while (lines.next(line)) {
        record.molfile.append(line).append("\n");
        if (line == "M  END") {
            read_items(lines, record);
            records.push_back(std::move(record));
            // The moved-from record is reset so that the next molfile starts empty.
            record = ClipboardModification();
        }
    }
    return records;
}

std::string TypeOf(const ClipboardModification& record) {
    return record.residue_code != " " ? record.residue_code + "-residue"
                                      : record.terminal_endpoint + "-terminal";
}

}  // namespace quorvane::admin

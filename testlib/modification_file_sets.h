#pragma once
// Modification file sets written in code for the tests of the import and export: SD records
// and tab files in the layout the export writes, and file helpers.

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/molecule/mdl/mdl_writer.h"
#include "core/molecule/model/molecule.h"
#include "testlib/file_text.h"

namespace quorvane::test {

using SdItems = std::vector<std::pair<std::string, std::string>>;

// A record identifier made of the number: 32 hexadecimal digits.
inline std::string record_id(unsigned number) {
    char text[33];
    std::snprintf(text, sizeof text, "%032X", number);
    return text;
}

// The molfile the MDL writer makes of the molecule (LF line ends), its header stamped with one
// fixed time: a set written again for a second import, a minute later, is the same file, which
// a record its row holds must be to import as unchanged. The writer's clock is the system's
// again after.
inline std::string molfile_text(const Molecule& molecule) {
    struct FixedClock {
        FixedClock() {
            MdlWriter::instance().set_clock([] {
                std::tm time{};
                time.tm_year = 2016 - 1900;
                time.tm_mon = 11;
                time.tm_mday = 12;
                return time;
            });
        }
        ~FixedClock() { MdlWriter::instance().set_clock({}); }
    } fixed_clock;
    std::ostringstream out;
    MdlWriter::instance().write(molecule, out);
    return out.str();
}

inline std::string with_crlf(const std::string& text) {
    std::string result;
    for (const char c : text) {
        if (c == '\n') {
            result += "\r\n";
        } else if (c != '\r') {
            result += c;
        }
    }
    return result;
}

// One SD record as the export writes it: the molfile, each item as a ">  <name>" line, the
// value line (none for an empty value) and an empty line, then "$$$$"; CR LF throughout.
inline std::string sd_record(const std::string& molfile, const SdItems& items) {
    std::string text = with_crlf(molfile);
    while (text.size() > 1 && (text.back() == '\r' || text.back() == '\n')) {
        text.pop_back();
    }
    text += "\r\n";
    for (const auto& [name, value] : items) {
        text += ">  <" + name + ">\r\n";
        if (!value.empty()) {
            text += value + "\r\n";
        }
        text += "\r\n";
    }
    return text + "$$$$\r\n";
}

// The items of a modification record in the export's order.
inline SdItems mod_items(const std::string& id, const std::string& name, const std::string& type,
                         const std::string& uniprot_name = "", const std::string& comments = "",
                         const std::string& flags = "NY", const std::string& extra_key = "-") {
    return {{"id", id},
            {"primary_name", name},
            {"type", type},
            {"unique_extra_key", extra_key},
            {"uniprot_name", uniprot_name},
            {"uniprot_name_dform", ""},
            {"gpmaw_name", ""},
            {"comments", comments},
            {"flags", flags}};
}

// Lines joined by TAB within a row and CR LF after every row.
inline std::string tab_text(const std::vector<std::vector<std::string>>& rows) {
    std::string text;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            text += (i > 0 ? "\t" : "") + row[i];
        }
        text += "\r\n";
    }
    return text;
}

inline const std::vector<std::string> kAltNameHeader = {
    "id", "alt_name", "primary_name", "primary_name_terminal", "transform", "comments", "flags"};
inline const std::vector<std::string> kUniTermHeader = {"id",
                                                        "name",
                                                        "terminal",
                                                        "terminal_mod_name",
                                                        "residue_code",
                                                        "residue_mod_name",
                                                        "residue_transform",
                                                        "comments",
                                                        "flags"};

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace quorvane::test

// The SD writer and reader together: whatever the writer takes, the reader gives back as it
// was written. The input is a list of steps; each takes one byte for its kind and, where it
// needs texts, a byte for each text's length followed by the text.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "clients/shared/sd_file_reader.h"
#include "clients/shared/sd_file_writer.h"

namespace {

using namespace quorvane;

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

const std::string kCounts = "  1  0  0  0  0  0  0  0  0  0999 V2000";

struct Input {
    std::string_view bytes;
    bool empty() const { return bytes.empty(); }
    std::uint8_t byte() {
        const std::uint8_t b = bytes.empty() ? 0 : static_cast<std::uint8_t>(bytes.front());
        bytes.remove_prefix(bytes.empty() ? 0 : 1);
        return b;
    }
    std::string text() {
        // The length byte is taken before what is left is measured.
        const std::size_t wanted = byte();
        const std::size_t length = std::min(wanted, bytes.size());
        std::string result(bytes.substr(0, length));
        bytes.remove_prefix(length);
        return result;
    }
};

struct Record {
    std::string molfile;  // as the reader gives it: each line with CR LF
    std::vector<client::SDField> fields;
};

// The molfile the reader should give back for a text the writer took: trailing line breaks
// dropped, each line (without a CR before its LF) ended with CR LF.
std::string read_back_molfile(std::string_view text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    std::string molfile;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end;
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        molfile.append(line).append("\r\n");
        start = end + 1;
    }
    return molfile;
}

// A molfile text: fixed lines around pieces of the input, so that most are taken.
std::string molfile_text(Input& input) {
    const std::uint8_t shape = input.byte();
    if (shape % 3 == 0) {
        return input.text();  // anything
    }
    std::string text = input.text() + "\n" + input.text() + "\r\n\n" + kCounts + "\n";
    if (shape % 3 == 2) {
        text += input.text() + "\n";
    }
    return text + "M  END" + std::string(shape / 64, '\n');
}

std::string folder() {
    static const std::string made = [] {
        // In memory where there is such a folder: the writer's close waits for the disk.
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string pattern = std::string(base) + "/sd_round_trip_XXXXXX";
            if (mkdtemp(pattern.data()) != nullptr) {
                return pattern;
            }
        }
        check(false);
        return std::string();
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input{std::string_view(reinterpret_cast<const char*>(data), size)};
    const std::string file = folder() + "/out.sdf";
    std::vector<Record> records;
    bool in_record = false;
    {
        client::SDFileWriter writer(file);
        while (!input.empty()) {
            const std::uint8_t kind = input.byte() % 3;
            try {
                if (kind == 0) {
                    const std::string text = molfile_text(input);
                    writer.WriteMolfile(text);
                    records.push_back({read_back_molfile(text), {}});
                    in_record = true;
                } else if (kind == 1) {
                    const std::string name = input.text();
                    const std::string value = input.text();
                    writer.WriteField(name, value);
                    check(in_record);
                    if (!value.empty()) {
                        records.back().fields.push_back({name, value});
                    }
                } else {
                    writer.EndRecord();
                    check(in_record);
                    in_record = false;
                }
            } catch (const client::SDFileWriterError&) {
            }
        }
        writer.Close();
    }

    client::TSDFileReader reader;
    reader.OpenFile(file);
    for (const Record& record : records) {
        check(reader.NextRecord());
        check(reader.Molfile() == record.molfile);
        check(reader.Fields().size() == record.fields.size());
        for (std::size_t k = 0; k < record.fields.size(); ++k) {
            check(reader.Fields()[k].name == record.fields[k].name);
            check(reader.Fields()[k].value == record.fields[k].value);
        }
    }
    check(!reader.NextRecord());
    unlink(file.c_str());
    return 0;
}

// A database file that is not what the library expects: another program's file, a damaged copy,
// a database of another layout. It is set as the modification database, then the protein
// functions read a modification from it and the pass-through reads its version. The first byte
// of the input picks how the rest makes the file: even, the rest is the whole file; odd, the
// rest patches a small real modification database, in records of a two-byte offset, a length
// byte and that many bytes.
//
// Besides not crashing: switching to the file succeeds; every call answers 0 with its result,
// or -1 with a text of an error class that reports bad data (never a logic error, an
// out-of-range subscript or a failed allocation).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "core/api/vantrel_desktop.h"
#include "core/molecule/mdl/mdl_writer.h"
#include "core/protein/registry/modification.h"
#include "fuzz/export_checks.h"
#include "testlib/modification_database_files.h"
#include "testlib/test_modifications.h"

namespace {

using namespace quorvane;

const char* const kTarget = "foreign_database";
// Names a modification of the template, so that the protein functions read it.
const char* const kProtein = "H-[TestAc]G-OH";

// The template: one residue modification with an alternative name, in pages of 512 bytes so
// that the whole file stays within a fuzz input.
std::string make_template(const test::TempFolder& folder) {
    const std::string file = folder.file("template.database");
    test::make_modification_database(file);
    const auto structure = test::acetyl_lysine();
    std::ostringstream molfile;
    MdlWriter::instance().write(*structure, molfile);
    std::string key;
    std::string mirrored;
    structure_keys(*structure, key, &mirrored);
    std::string quoted_molfile;
    for (const char c : molfile.str()) {
        quoted_molfile += c == '\'' ? std::string("''") : std::string(1, c);
    }
    test::run_sql(file,
                  "pragma page_size = 512; insert into modifications (id, primary_name, "
                  "structure, residue_code, "
                  "terminal_endpoint, structure_key, structure_key_dform, "
                  "structure_key_unique_extra, is_enabled) values ('M1', 'TestAc', '" +
                      quoted_molfile + "', 'K', ' ', '" + key + "', '" + mirrored +
                      "', '-', 'Y'); insert into alt_mod_names (id, alternative_name, "
                      "modification_id) values ('A1', 'TestAcetyl', 'M1'); vacuum;");
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string patched(std::string file, std::string_view patches) {
    while (patches.size() >= 3 && !file.empty()) {
        const std::size_t offset =
            (static_cast<unsigned char>(patches[0]) << 8 | static_cast<unsigned char>(patches[1])) %
            file.size();
        const std::size_t length =
            std::min<std::size_t>(static_cast<unsigned char>(patches[2]), patches.size() - 3);
        file.replace(offset, std::min(length, file.size() - offset), patches.substr(3, length));
        patches.remove_prefix(3 + length);
    }
    return file;
}

// Error classes that say the library itself went wrong rather than the file.
bool is_library_fault(const std::string& error) {
    const std::string name = quorvane::fuzz::error_class(error);
    return name == "std::out_of_range" || name == "std::invalid_argument" ||
           name == "std::length_error" || name == "std::logic_error" || name == "std::bad_alloc" ||
           error.find("not derived from std::exception") != std::string::npos;
}

class ForeignDatabase {
  public:
    void run(std::string_view input) {
        if (template_.empty()) {
            template_ = make_template(files_.folder());
        }
        const bool patch = !input.empty() && (static_cast<unsigned char>(input[0]) & 1) != 0;
        input.remove_prefix(input.empty() ? 0 : 1);
        const std::string file = patch ? patched(template_, input) : std::string(input);
        files_.switch_to(file);
        error_ = VntlDsk_latest_error_message();

        const char* text = nullptr;
        int length = -1;
        const int status =
            answer("VntlDsk_unary_protein_func",
                   VntlDsk_unary_protein_func(kProtein, 1007, nullptr, &text, &length));
        if (status == 0) {
            expect_text(text, length);
        }
        // The sound database answers: acetyl-lysyl-glycine is C10 H19 N3 O4.
        if (file == template_ && (status != 0 || std::string(text) != "C10 H19 N3 O4")) {
            quorvane::fuzz::fault(kTarget, "the template database gave '" +
                                               std::string(status == 0 ? text : error_) + "'");
        }
        double mass = 0;
        answer("VntlDsk_protein_mw", VntlDsk_protein_mw(kProtein, 2000, &mass));

        unsigned char has_row = 0;
        if (answer("VntlDsk_sql_prepare_statement",
                   VntlDsk_sql_prepare_statement(
                       0, "select version_string from database_version;")) == 0 &&
            answer("VntlDsk_sql_exec_select", VntlDsk_sql_exec_select(0)) == 0 &&
            answer("VntlDsk_sql_nextrecord", VntlDsk_sql_nextrecord(0, &has_row)) == 0 &&
            has_row == 1 &&
            answer("VntlDsk_sql_getstring", VntlDsk_sql_getstring(0, 0, &text, &length)) == 0) {
            expect_text(text, length);
        }
        answer("VntlDsk_sql_close_select", VntlDsk_sql_close_select(0));
    }

  private:
    int answer(const char* call, int status) {
        error_ = quorvane::fuzz::checked_status(kTarget, call, status, error_);
        if (status != 0 && is_library_fault(error_)) {
            quorvane::fuzz::fault(kTarget, std::string(call) + " failed with '" + error_ + "'");
        }
        return status;
    }

    static void expect_text(const char* text, int length) {
        if (text == nullptr || length < 0 || text[length] != '\0') {
            quorvane::fuzz::fault(kTarget, "a text result without its text or with a bad count");
        }
    }

    quorvane::fuzz::DatabaseFiles files_{kTarget};
    std::string template_;
    std::string error_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ForeignDatabase database;
    database.run(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}

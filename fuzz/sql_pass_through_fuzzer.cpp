// SQL text and bound values that client programs pass through the exports onto the library's
// connection. The input is a list of calls split at '\x01': the first byte of a call picks the
// export and one of four handles, the rest is its SQL text or bound text; the bind and column
// calls take a second byte as their index, written as a digit ('1' for 1). Each input starts on a
// fresh copy of a small modification database, switched to as a client switches files.
//
// Besides not crashing: every answer keeps the status convention; a model of the statement
// slots says which calls must fail as not prepared or without a running select; a prepared
// text never holds a second statement, and a complete statement followed by another one is
// refused; switching the database always succeeds and empties every slot.

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "core/api/vantrel_desktop.h"
#include "core/database/modification_database.h"
#include "fuzz/export_checks.h"
#include "testlib/modification_database_files.h"

namespace {

using namespace quorvane;

const char* const kTarget = "sql_pass_through";
const std::string kNotPrepared =
    "class std::runtime_error: You cannot use a SQL statement that is not prepared.";
const std::string kNoRunningSelect =
    "class std::runtime_error: You cannot read data from a SQL select statement that has not "
    "executed / You cannot read data after executing a DML statement.";
const std::string kSeveralStatements =
    "class std::runtime_error: You cannot prepare more than one SQL statement at a time: the "
    "text holds further statements after the first.";

constexpr int kHandles = 4;
// Virtual machine steps that one input may take before its statements are interrupted.
constexpr int kProgressCalls = 200;
constexpr int kStepsPerProgressCall = 1000;

enum Call {
    kPrepare,
    kBindText,
    kBindNull,
    kBindDouble,
    kExecDml,
    kExecSelect,
    kNextRecord,
    kGetString,
    kGetDouble,
    kCloseSelect,
    kSwitch,
    kCalls
};

struct Slot {
    bool prepared = false;
    bool selecting = false;
};

int progress_left = 0;

int interrupt_when_spent(void*) {
    return --progress_left < 0 ? 1 : 0;
}

// Keeps the fuzzed SQL inside its database file: no other file attached, no folder for
// temporary files named.
int authorize(void*, int action, const char* first, const char*, const char*, const char*) {
    if (action == SQLITE_ATTACH || action == SQLITE_DETACH) {
        return SQLITE_DENY;
    }
    if (action == SQLITE_PRAGMA && first != nullptr &&
        (sqlite3_stricmp(first, "temp_store_directory") == 0 ||
         sqlite3_stricmp(first, "data_store_directory") == 0)) {
        return SQLITE_DENY;
    }
    return SQLITE_OK;
}

std::string& template_bytes(const test::TempFolder& folder) {
    static std::string bytes = [&] {
        const std::string file = folder.file("template.database");
        test::make_modification_database(file);
        test::run_sql(file,
                      "insert into modifications (id, primary_name, mw, comments) values "
                      "('A1', 'Acetyl', 42.0367, null), ('B2', 'Amidated', -0.9848, '');");
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

class PassThrough {
  public:
    void start() {
        files_.switch_to(template_bytes(files_.folder()));
        // The pass-through connects on its first prepare; connect now to bound the work.
        open_modification_database(false);
        sqlite3* connection = modification_database().connection;
        sqlite3_limit(connection, SQLITE_LIMIT_ATTACHED, 0);
        sqlite3_limit(connection, SQLITE_LIMIT_LENGTH, 1 << 20);
        sqlite3_set_authorizer(connection, authorize, nullptr);
        sqlite3_progress_handler(connection, kStepsPerProgressCall, interrupt_when_spent, nullptr);
        progress_left = kProgressCalls;
        for (Slot& slot : slots_) {
            slot = Slot();
        }
        error_ = VntlDsk_latest_error_message();
    }

    void call(std::string_view chunk) {
        if (chunk.empty()) {
            return;
        }
        const auto first = static_cast<unsigned char>(chunk[0]);
        const int handle = (first / kCalls) % kHandles;
        // The digit '1' is index 1; bytes below '0' give indexes near the top of the range.
        const auto index =
            chunk.size() > 1 ? static_cast<unsigned int>(static_cast<unsigned char>(chunk[1]) - '0')
                             : 0u;
        // The exports take NUL-terminated texts.
        const std::string text(chunk.substr(1).data(), strnlen(chunk.data() + 1, chunk.size() - 1));
        const std::string value =
            chunk.size() > 2
                ? std::string(chunk.substr(2).data(), strnlen(chunk.data() + 2, chunk.size() - 2))
                : std::string();
        Slot& slot = slots_[handle];
        switch (static_cast<Call>(first % kCalls)) {
            case kPrepare:
                prepare(handle, text);
                break;
            case kBindText:
                bind(slot, "VntlDsk_sql_bindstring",
                     VntlDsk_sql_bindstring(handle, index, value.c_str()));
                break;
            case kBindNull:
                bind(slot, "VntlDsk_sql_bindstring",
                     VntlDsk_sql_bindstring(handle, index, nullptr));
                break;
            case kBindDouble:
                bind(slot, "VntlDsk_sql_binddouble",
                     VntlDsk_sql_binddouble(handle, index, std::strtod(value.c_str(), nullptr)));
                break;
            case kExecDml:
                expect_prepared(slot, "VntlDsk_sql_exec_dml", VntlDsk_sql_exec_dml(handle), true);
                break;
            case kExecSelect:
                if (expect_prepared(slot, "VntlDsk_sql_exec_select",
                                    VntlDsk_sql_exec_select(handle), false)) {
                    slot.selecting = true;
                }
                break;
            case kNextRecord: {
                unsigned char has_row = 7;
                const int status = VntlDsk_sql_nextrecord(handle, &has_row);
                if (expect_selecting(slot, "VntlDsk_sql_nextrecord", status, true)) {
                    if (has_row > 1) {
                        fuzz::fault(kTarget, "VntlDsk_sql_nextrecord gave the row flag " +
                                                 std::to_string(has_row));
                    }
                } else if (status != 0) {
                    slot.selecting = false;  // a failed step ends the select
                }
                break;
            }
            case kGetString: {
                const char* column_text = nullptr;
                int length = -1;
                if (expect_selecting(slot, "VntlDsk_sql_getstring",
                                     VntlDsk_sql_getstring(handle, index, &column_text, &length),
                                     false) &&
                    (column_text == nullptr || length < 0 || column_text[length] != '\0')) {
                    fuzz::fault(kTarget, "VntlDsk_sql_getstring gave no text or a bad count");
                }
                break;
            }
            case kGetDouble: {
                double number = 0;
                expect_selecting(slot, "VntlDsk_sql_getdouble",
                                 VntlDsk_sql_getdouble(handle, index, &number), false);
                break;
            }
            case kCloseSelect:
                if (answer("VntlDsk_sql_close_select", VntlDsk_sql_close_select(handle)) != 0) {
                    fuzz::fault(kTarget, "VntlDsk_sql_close_select failed: " + error_);
                }
                slot.selecting = false;
                break;
            case kSwitch:
            case kCalls:
                start();
                break;
        }
    }

  private:
    int answer(const char* call, int status) {
        error_ = fuzz::checked_status(kTarget, call, status, error_);
        return status;
    }

    // A failure that the database reports, never one of the library's own texts.
    void expect_database_failure(const char* call) {
        if (fuzz::error_class(error_) != "sqlite3x::database_error") {
            fuzz::fault(kTarget, std::string(call) + " failed with '" + error_ + "'");
        }
    }

    void prepare(int handle, const std::string& text) {
        Slot& slot = slots_[handle];
        slot = Slot();
        if (answer("VntlDsk_sql_prepare_statement",
                   VntlDsk_sql_prepare_statement(handle, text.c_str())) != 0) {
            if (error_ != kSeveralStatements) {
                expect_database_failure("VntlDsk_sql_prepare_statement");
            }
            return;
        }
        slot.prepared = true;
        const int statements = statement_count(text);
        if (statements > 1) {
            fuzz::fault(kTarget, "a text of " + std::to_string(statements) +
                                     " statements was prepared: '" + text + "'");
        }
        // A complete statement with another one after it must be refused.
        if (statements == 1 && sqlite3_complete(text.c_str()) != 0) {
            const std::string longer = text + "\nselect 1";
            answer("VntlDsk_sql_prepare_statement",
                   VntlDsk_sql_prepare_statement(handle, longer.c_str()));
            slot = Slot();
            if (error_ != kSeveralStatements) {
                fuzz::fault(kTarget, "a second statement after '" + text + "' was not refused");
            }
        }
    }

    // The statements of the text as SQLite prepares them one after the other on the library's
    // connection; a part that SQLite refuses counts as one.
    static int statement_count(const std::string& text) {
        sqlite3* connection = modification_database().connection;
        const char* rest = text.c_str();
        int count = 0;
        while (*rest != '\0') {
            sqlite3_stmt* statement = nullptr;
            const char* tail = nullptr;
            const int result = sqlite3_prepare_v2(connection, rest, -1, &statement, &tail);
            sqlite3_finalize(statement);
            if (result != SQLITE_OK) {
                return count + 1;
            }
            if (statement == nullptr || tail == rest) {
                break;
            }
            ++count;
            rest = tail;
        }
        return count;
    }

    void bind(Slot& slot, const char* call, int status) {
        if (!expect_prepared(slot, call, status, true)) {
            return;
        }
        slot.selecting = false;  // binding ends the running select
    }

    // Checks a call that needs a prepared statement; true when the slot is prepared.
    bool expect_prepared(const Slot& slot, const char* call, int status, bool may_fail) {
        answer(call, status);
        if (!slot.prepared) {
            if (status == 0 || error_ != kNotPrepared) {
                fuzz::fault(kTarget, std::string(call) + " on an empty slot answered " +
                                         std::to_string(status) + " '" + error_ + "'");
            }
            return false;
        }
        if (status != 0) {
            if (!may_fail) {
                fuzz::fault(kTarget, std::string(call) + " failed: " + error_);
            }
            expect_database_failure(call);
        }
        return true;
    }

    // Checks a call that needs a running select; true when it succeeded.
    bool expect_selecting(const Slot& slot, const char* call, int status, bool steps) {
        answer(call, status);
        if (!slot.selecting) {
            if (status == 0 || error_ != kNoRunningSelect) {
                fuzz::fault(kTarget, std::string(call) + " without a running select answered " +
                                         std::to_string(status) + " '" + error_ + "'");
            }
            return false;
        }
        if (status != 0 && (steps || error_ != "class std::out_of_range: index out of range")) {
            expect_database_failure(call);
        }
        return status == 0;
    }

    fuzz::DatabaseFiles files_{kTarget};
    Slot slots_[kHandles];
    std::string error_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static PassThrough pass_through;
    pass_through.start();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
        const auto cut = input.find('\x01');
        pass_through.call(input.substr(0, cut));
        input.remove_prefix(cut == std::string_view::npos ? input.size() : cut + 1);
    }
    return 0;
}

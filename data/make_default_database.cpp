// Builds the default modification database from the shipped file set, by the import itself:
//   make_default_database SCHEMA SD_FILE ALT_NAMES_FILE UNIPROT_TERMINAL_NAMES_FILE OUTPUT
// The output must not exist. Every record must be inserted without an error or a warning;
// otherwise the output is removed and the program fails, printing the import's log.

#include <sqlite3.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

#include "core/base/os_utils.h"
#include "core/database/fileset/modification_import.h"
#include "core/database/modification_database.h"

namespace {

using namespace quorvane;

void make_empty_database(const std::string& schema_file, const std::string& output) {
    if (file_exists(output)) {
        throw std::runtime_error("'" + output + "' exists; not touching it");
    }
    std::ifstream in(schema_file);
    std::ostringstream schema;
    schema << in.rdbuf();
    if (!in) {
        throw std::runtime_error("cannot read " + schema_file);
    }
    sqlite3* connection = nullptr;
    char* error = nullptr;
    const bool made =
        sqlite3_open(output.c_str(), &connection) == SQLITE_OK &&
        sqlite3_exec(connection, schema.str().c_str(), nullptr, nullptr, &error) == SQLITE_OK;
    const std::string message = error != nullptr ? error : sqlite3_errmsg(connection);
    sqlite3_free(error);
    sqlite3_close(connection);
    if (!made) {
        throw std::runtime_error("cannot make " + output + ": " + message);
    }
}

// The number of records imported; throws on any record not inserted cleanly.
int import_file_set(const char* sd, const char* alt_names, const char* uniterms) {
    ModificationImport& run = modification_import();
    run.begin(sd, alt_names, uniterms);
    std::string problems;
    int records = 0;
    do {
        run.import_record();
        if (run.message().empty()) {
            continue;
        }
        ++records;
        if (run.action() != 'I' || run.message().find("WARNING") != std::string::npos) {
            problems += std::string(1, run.action()) + " " + run.message() + "\n";
        }
    } while (run.more() != 0);
    if (!problems.empty()) {
        run.end(false);
        throw std::runtime_error("the file set does not import cleanly:\n" + problems);
    }
    run.end(true);
    return records;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr,
                     "usage: %s SCHEMA SD_FILE ALT_NAMES_FILE UNIPROT_TERMINAL_NAMES_FILE OUTPUT\n",
                     argv[0]);
        return 2;
    }
    const std::string output = argv[5];
    bool made = false;
    try {
        make_empty_database(argv[1], output);
        made = true;
        ModificationDatabase& database = modification_database();
        database.file_name = output;
        database.monitored = false;
        const int records = import_file_set(argv[2], argv[3], argv[4]);
        close_modification_database();
        std::printf("%s: %d records imported\n", output.c_str(), records);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_default_database: %s\n", error.what());
        try {
            close_modification_database();
        } catch (const std::exception&) {
        }
        if (made) {
            std::remove(output.c_str());
        }
        return 1;
    }
}

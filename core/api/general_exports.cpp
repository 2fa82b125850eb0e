// The general exports: version text, latest error text, reset, database file name.

#include <sqlite3.h>

#include <string>

#include "core/api/export_boundary.h"
#include "core/api/library_state.h"
#include "core/api/product_info.h"
#include "core/api/vantrel_desktop.h"
#include "core/database/modification_database.h"
#include "core/protein/registry/modification_translator.h"

namespace quorvane {
namespace {

const char* const kEmptyText = "";

std::string release_banner() {
    return std::string("V2.4 2016-09-10 (r4058, Production, ") +
           (sizeof(void*) == 8 ? "64-bit" : "32-bit") + ")";
}

// Names only what this build contains or loads: the InChI library it loads at run time and
// the SQLite it is linked with.
std::string credits() {
    std::string text = std::string("Copyright (C) 2016 ") + kMakerName + ". All rights reserved.\n";
    text += std::string("  ") + kMakerWebAddress + "\n";
    text += "  Uses the IUPAC InChI library 1.07 (loaded at run time)\n";
    text += "    https://www.inchi-trust.org\n";
    text +=
        std::string("  Uses SQLite ") + sqlite3_libversion() + " as its local database engine\n";
    text += "    https://www.sqlite.org\n";
    return text;
}

void reset_library(LibraryState& state) {
    default_translator().clear();
    state.latest_error.clear();
}

}  // namespace
}  // namespace quorvane

using namespace quorvane;

const char* VntlDsk_version_string(void) {
    const char* text = kEmptyText;
    run_export([&](LibraryState& state) {
        state.version_text = std::string(kMakerName) + " " + kProductName + " " + release_banner() +
                             ".\n" + "\n" + credits();
        text = state.version_text.c_str();
    });
    return text;
}

const char* VntlDsk_latest_error_message(void) {
    const char* text = kEmptyText;
    run_export([&](LibraryState& state) { text = state.latest_error.c_str(); });
    return text;
}

void VntlDsk_reset(void) {
    run_export(reset_library);
}

int VntlDsk_set_db_filename(const char* file_name, int monitored) {
    return run_export([&](LibraryState& state) {
        const std::string name = required(file_name, "file name", "VntlDsk_set_db_filename");
        const bool monitor = static_cast<unsigned char>(monitored) != 0;
        ModificationDatabase& database = modification_database();
        if (name == database.file_name && monitor == database.monitored) {
            return;
        }
        reset_library(state);
        // The client's statements belong to the connection that closes here; left prepared,
        // they would keep it open and every later switch would fail.
        close_sql_statements(state);
        // Stops the change monitor too.
        close_modification_database();
        database.file_name = name;
        database.monitored = monitor;
    });
}

// The administration program's main window on a database of 10,000 modifications (the shipped
// ones, copied under new names): opening it, from the window's creation to the grids shown
// with their first pictures, target under 2 s; and one screen of structure pictures redrawn
// after a scroll, target under 100 ms. The first opening in a process also loads the core
// library and reads the file from disk; run with --benchmark_repetitions to see it apart from
// the later ones.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/admin_bench_support.h"
#include "clients/admin/main_form.h"
#include "clients/admin/sqlite_data_module_v5.h"

namespace {

constexpr int kModifications = 10000;

// The benchmark's user has been reminded of backups and opens no dialog.
using bench::NoDialogs;

void exec(sqlite3* connection, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error != nullptr ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(text + " in " + sql);
    }
}

// A home folder with the core library and the shipped database grown to kModifications rows,
// and a user of its own who was reminded of backups already.
struct BenchHome {
    QTemporaryDir folder;
    std::string database;

    BenchHome() {
        namespace fs = std::filesystem;
        const fs::path home = folder.path().toStdString();
        fs::create_directories(home / "user/.config/Quorvane/config");
        database = bench::stage_core_home(home);
        sqlite3* connection = nullptr;
        sqlite3_open(database.c_str(), &connection);
        exec(connection, "begin");
        for (int copy = 1; count(connection) < kModifications; ++copy) {
            exec(connection,
                 "insert into modifications (id, primary_name, structure, mw, fmla, mw_delta, "
                 "fmla_delta, structure_key, structure_key_dform, structure_key_unique_extra, "
                 "residue_code, terminal_endpoint, comments, is_local_edit, is_enabled) "
                 "select hex(randomblob(16)), primary_name || '_" +
                     std::to_string(copy) +
                     "', structure, mw, fmla, mw_delta, fmla_delta, structure_key, "
                     "structure_key_dform, 'copy " +
                     std::to_string(copy) +
                     "', residue_code, terminal_endpoint, comments, 'N', 'Y' from modifications "
                     "where id <> '' and primary_name not like '%\\_%' escape '\\' limit " +
                     std::to_string(kModifications - count(connection)));
        }
        exec(connection, "commit");
        sqlite3_close(connection);
        std::FILE* ini =
            std::fopen((home / "user/.config/Quorvane/config/VantrelAdmin.ini").c_str(), "w");
        std::fputs("[Backup]\nUserReminded=true\n", ini);
        std::fclose(ini);
        setenv("HOME", (home / "user").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "user/.config").c_str(), 1);
    }

    static int count(sqlite3* connection) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(connection, "select count(*) from modifications where id <> ''", -1,
                           &statement, nullptr);
        sqlite3_step(statement);
        const int rows = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
        return rows;
    }
};

BenchHome& bench_home() {
    bench::ensure_application("admin_window_bench");
    static BenchHome home;
    return home;
}

void BM_OpenMainWindowOn10000Modifications(benchmark::State& state) {
    BenchHome& home = bench_home();
    NoDialogs dialogs;
    for (auto _ : state) {
        quorvane::admin::TSqLiteDataModuleV5 data;
        quorvane::admin::TMainForm form(data, dialogs, "/nonexistent");
        form.resize(1182, 760);
        form.show();
        if (!form.Start({home.database})) {
            state.SkipWithError("the database did not open");
            return;
        }
        form.ModGrid()->viewport()->grab();  // the first screen, pictures drawn
        if (form.ModGrid()->model()->rowCount() != kModifications) {
            state.SkipWithError("not every modification is shown");
            return;
        }
    }
}
BENCHMARK(BM_OpenMainWindowOn10000Modifications)->Unit(benchmark::kMillisecond);

// Page after page, as a user scrolls: each screen holds structures drawn before, as on the
// way back up a list.
void BM_RedrawAScreenOfStructures(benchmark::State& state) {
    BenchHome& home = bench_home();
    NoDialogs dialogs;
    quorvane::admin::TSqLiteDataModuleV5 data;
    quorvane::admin::TMainForm form(data, dialogs, "/nonexistent");
    form.resize(1182, 760);
    form.show();
    form.Start({home.database});
    QTableView* grid = form.ModGrid();
    QScrollBar* scroll = grid->verticalScrollBar();
    const int pages = 20;
    for (int page = 0; page < pages; ++page) {  // render info of these rows in the cache
        scroll->setValue(page * scroll->pageStep());
        grid->viewport()->grab();
    }
    int page = 0;
    for (auto _ : state) {
        scroll->setValue((page++ % pages) * scroll->pageStep());
        benchmark::DoNotOptimize(grid->viewport()->grab());
    }
    state.counters["rows_per_screen"] = grid->viewport()->height() / grid->rowHeight(0);
}
BENCHMARK(BM_RedrawAScreenOfStructures)->Unit(benchmark::kMillisecond);

}  // namespace

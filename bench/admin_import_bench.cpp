// The administration program's import of alternative names, as a user runs it: the import
// driver on the core library, one log line per name in the window's log, on a copy of the
// shipped database; 1,000, 10,000 and 100,000 names, each run discarded so that the next one
// starts from the same database. The time per name must not grow with the count. The user
// waits from the click on import, in a window already open, to the end of the import; beside
// it, the same import through the core library with no window, the pace the window should
// keep (at most 1.5 times its time). Both are timed as the library's own import benchmark is,
// after the runs that set the number of rounds: the first import of a process also pays, once,
// for growing its heap.
//   build/bench/bench/admin_import_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/admin_bench_support.h"
#include "clients/admin/import_driver.h"
#include "clients/shared/core_library.h"

namespace {

// The residue modifications of the shipped set that the names are given to.
const char* const kOwners[] = {"Lys(Ac)", "Ser(PO3H2)", "Thr(PO3H2)", "Tyr(PO3H2)", "Met(O)",
                               "Cit",     "Hyp",        "Lys(Me3)",   "Cys(Trt)",   "Gla"};

// A home with the core library and a copy of the shipped database, and the files of names.
struct BenchHome {
    QTemporaryDir folder;

    BenchHome() { bench::stage_core_home(folder.path().toStdString()); }

    // The alternative-names file of `count` new names.
    std::string names(int count) {
        const std::string file =
            folder.filePath(QString("names%1.altnames.tsv").arg(count)).toStdString();
        if (!std::filesystem::exists(file)) {
            std::ofstream out(file, std::ios::binary);
            out << "id\talt_name\tprimary_name\tprimary_name_terminal\ttransform\tcomments\t"
                   "flags\r\n";
            for (int k = 0; k < count; ++k) {
                char id[33];
                std::snprintf(id, sizeof id, "%032X", 0x30000000 + k);
                out << id << "\tBench-alt-" << k << '\t' << kOwners[k % 10] << "\t \t\t\tNY\r\n";
            }
        }
        return file;
    }
};

BenchHome& bench_home() {
    bench::ensure_application("admin_import_bench");
    static BenchHome home;
    // The program loads the core library when it starts, long before an import.
    quorvane::client::core().LoadCoreLibrary();
    return home;
}

// The import window's parts that the driver works with.
struct ImportWindow {
    QWidget form;
    QPlainTextEdit* log = new QPlainTextEdit;
    QPushButton* cancel = new QPushButton("&Cancel import");
    QPushButton* accept = new QPushButton("&Accept import");
    QPushButton* discard = new QPushButton("&Discard import");

    ImportWindow() {
        auto* layout = new QVBoxLayout(&form);
        log->setReadOnly(true);
        log->setUndoRedoEnabled(false);
        log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        for (QWidget* part : {static_cast<QWidget*>(log), static_cast<QWidget*>(cancel),
                              static_cast<QWidget*>(accept), static_cast<QWidget*>(discard)}) {
            layout->addWidget(part);
        }
        form.resize(677, 502);
        form.show();
        // Open and painted before the user clicks.
        QCoreApplication::processEvents();
        form.repaint();
    }
};

void BM_AdminImportAlternativeNames(benchmark::State& state) {
    BenchHome& home = bench_home();
    const std::string names = home.names(static_cast<int>(state.range(0)));
    bench::NoDialogs dialogs;
    quorvane::client::CoreLibrary& core = quorvane::client::core();
    ImportWindow window;
    quorvane::admin::TImportDriver driver(
        core, dialogs, {&window.form, window.log, window.cancel, window.accept, window.discard});
    for (auto _ : state) {
        driver.Start({"", names, ""});
        while (driver.IsRunning()) {
            QCoreApplication::processEvents();
        }
        if (window.log->document()->blockCount() < state.range(0)) {
            state.SkipWithError("not every name was logged");
            break;
        }
        driver.Discard();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same import of the same file into the same database through the core library's binding,
// every record's message taken, with no window.
void BM_LibraryImportAlternativeNames(benchmark::State& state) {
    BenchHome& home = bench_home();
    const std::string names = home.names(static_cast<int>(state.range(0)));
    quorvane::client::CoreLibrary& core = quorvane::client::core();
    for (auto _ : state) {
        core.CoreBeginImport("", names, "");
        bool more = true;
        int messages = 0;
        while (more) {
            char data_type = 'R';
            char action = 'S';
            messages += core.CoreImportRecord(more, data_type, action).empty() ? 0 : 1;
        }
        core.CoreEndImport(false);
        if (messages < state.range(0)) {
            state.SkipWithError("not every name was reported");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_AdminImportAlternativeNames)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryImportAlternativeNames)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

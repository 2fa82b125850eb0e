// 10,000 add-in formulas (VANTREL_FORMULA of ten-residue peptides) in headless LibreOffice
// Calc against the same sheet with 10,000 formulas of Calc's own (LEN) as the baseline, in the
// same run:
//   Recalculate: a full recalculation of the open document (targets: the add-in within 10x of
//     LEN's and under 0.5 s);
//   Open: opening the document in a running office, which calculates it: for the add-in the
//     server's start and one call for each cell;
//   OpenRecalculateSave: the whole open-recalculate-save of the sheet by a fresh office
//     (target: within 1.2x of LEN's).
// The add-in is installed once into a profile of the program's own: the build's, or the one
// the variable VANTREL_CALC_OXT names (to compare add-ins).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kRows = 10000;
constexpr int kRecalculations = 5;

// The program's output; throws when it fails.
std::string run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int output[2];
    if (pipe(output) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    if (spawned != 0) {
        close(output[0]);
        throw std::runtime_error("cannot start " + arguments[0]);
    }
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(output[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(output[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("failed: " + arguments[1] + " " + arguments[2]);
    }
    return text;
}

// Ten residues from the index's digits in base 20: every row a peptide of its own.
std::string peptide(int index) {
    static const std::string residues = "ACDEFGHIKLMNPQRSTVWY";
    std::string text = "H-";
    for (int i = 0; i < 10; ++i, index /= 20) {
        text += residues[static_cast<std::size_t>(index % 20)];
    }
    return text + "-OH";
}

void write_sheet(const fs::path& file, const std::string& function) {
    std::ofstream out(file);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" office:version=\"1.3\" "
           "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"><office:body>"
           "<office:spreadsheet><table:table table:name=\"Sheet1\">\n";
    for (int row = 1; row <= kRows; ++row) {
        out << "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>"
            << peptide(row) << "</text:p></table:table-cell><table:table-cell "
            << "table:formula=\"of:=" << function << "([.A" << row << "])\"/></table:table-row>\n";
    }
    out << "</table:table></office:spreadsheet></office:body></office:document>\n";
}

std::string add_in() {
    const char* chosen = getenv("VANTREL_CALC_OXT");
    return chosen != nullptr && *chosen != '\0' ? chosen : VANTREL_CALC_OXT;
}

struct Office {
    fs::path root;
    Office() {
        std::string name = (fs::temp_directory_path() / "vantrel-calc-bench-XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        root = name;
        run({OFFICE_PYTHON, CALC_OFFICE_SCRIPT, "install", (root / "office").string(), add_in()});
        write_sheet(root / "addin.fods", "ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_FORMULA");
        write_sheet(root / "plain.fods", "LEN");
    }
    ~Office() { fs::remove_all(root); }

    void convert(const std::string& sheet) const {
        run({OFFICE_PYTHON, CALC_OFFICE_SCRIPT, "convert", (root / "office").string(),
             (root / sheet).string(), root.string(), "csv:Text - txt - csv (StarCalc):44,34,76,1",
             VANTREL_CALC_TEST_HOME});
    }
    // One office opens the document and recalculates it several times; measured once a sheet.
    struct Session {
        double opening = 0;
        std::vector<double> recalculations;
        int errors = -1;
    };
    const Session& session(const std::string& sheet) {
        auto found = sessions.find(sheet);
        if (found != sessions.end()) {
            return found->second;
        }
        Session measured;
        std::istringstream lines(run({OFFICE_PYTHON, CALC_OFFICE_SCRIPT, "recalc",
                                      (root / "office").string(), (root / sheet).string(),
                                      VANTREL_CALC_TEST_HOME, std::to_string(kRecalculations)}));
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("errors ", 0) == 0) {
                measured.errors = std::stoi(line.substr(7));
            } else if (line.rfind("open ", 0) == 0) {
                measured.opening = std::stod(line.substr(5));
            } else {
                measured.recalculations.push_back(std::stod(line));
            }
        }
        return sessions.emplace(sheet, measured).first->second;
    }
    std::map<std::string, Session> sessions;
    // Rows whose formula gave an error value; -1 when rows are missing.
    int error_rows(const std::string& csv) const {
        std::ifstream in(root / csv);
        int errors = 0, rows = 0;
        for (std::string line; std::getline(in, line); ++rows) {
            errors +=
                line.find(",Err:") != std::string::npos || line.find(",#") != std::string::npos;
        }
        return rows == kRows ? errors : -1;
    }
};

Office& office() {
    static Office instance;
    return instance;
}

void OpenRecalculateSave(benchmark::State& state, const std::string& name) {
    Office& o = office();
    for (auto _ : state) {
        o.convert(name + ".fods");
    }
    state.counters["bad_rows"] = o.error_rows(name + ".csv");
    state.counters["formulas"] = kRows;
}

// Each recalculation of the one office's run is an iteration.
void Recalculate(benchmark::State& state, const std::string& name) {
    const Office::Session& measured = office().session(name + ".fods");
    std::size_t next = 0;
    for (auto _ : state) {
        state.SetIterationTime(measured.recalculations.at(next++ % measured.recalculations.size()));
    }
    state.counters["bad_cells"] = measured.errors;
    state.counters["formulas"] = kRows;
}

void Open(benchmark::State& state, const std::string& name) {
    const Office::Session& measured = office().session(name + ".fods");
    for (auto _ : state) {
        state.SetIterationTime(measured.opening);
    }
    state.counters["bad_cells"] = measured.errors;
}

BENCHMARK_CAPTURE(Recalculate, plain, std::string("plain"))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kRecalculations);
BENCHMARK_CAPTURE(Recalculate, addin, std::string("addin"))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kRecalculations);
BENCHMARK_CAPTURE(Open, plain, std::string("plain"))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(Open, addin, std::string("addin"))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(OpenRecalculateSave, plain, std::string("plain"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(OpenRecalculateSave, addin, std::string("addin"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

// 10,000 add-in formulas recalculated in headless LibreOffice Calc (target: under 2 s), as
// the whole open-recalculate-save of a sheet, against the same sheet with 10,000 formulas of
// Calc's own (LEN) as the baseline: the difference is what the add-in and the server cost.
// The add-in is installed once into a profile of the program's own.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kRows = 10000;

void run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("cannot start " + arguments[0]);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("failed: " + arguments[1] + " " + arguments[2]);
    }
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

struct Office {
    fs::path root;
    Office() {
        std::string name = (fs::temp_directory_path() / "vantrel-calc-bench-XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        root = name;
        run({OFFICE_PYTHON, CALC_OFFICE_SCRIPT, "install", (root / "office").string(),
             VANTREL_CALC_OXT});
        write_sheet(root / "addin.fods", "ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_MW_MONO");
        write_sheet(root / "plain.fods", "LEN");
    }
    ~Office() { fs::remove_all(root); }

    void convert(const std::string& sheet) const {
        run({OFFICE_PYTHON, CALC_OFFICE_SCRIPT, "convert", (root / "office").string(),
             (root / sheet).string(), root.string(), "csv:Text - txt - csv (StarCalc):44,34,76,1",
             VANTREL_CLIENT_TEST_HOME});
    }
    // Rows whose formula gave an error value, and the first of them; -1 when rows are missing.
    int error_cells(const std::string& csv, std::string& first) const {
        std::ifstream in(root / csv);
        int errors = 0, rows = 0;
        for (std::string line; std::getline(in, line); ++rows) {
            if (line.find(",Err:") != std::string::npos || line.find(",#") != std::string::npos) {
                first = first.empty() ? line : first;
                ++errors;
            }
        }
        return rows == kRows ? errors : -1;
    }
};

Office& office() {
    static Office instance;
    return instance;
}

void Recalculate(benchmark::State& state, const std::string& name) {
    Office& o = office();
    for (auto _ : state) {
        o.convert(name + ".fods");
    }
    std::string first_bad;
    state.counters["bad_rows"] = o.error_cells(name + ".csv", first_bad);
    state.SetLabel(first_bad);
    state.counters["formulas"] = kRows;
}

void AddinFormulas(benchmark::State& state) {
    Recalculate(state, "addin");
}
void PlainFormulas(benchmark::State& state) {
    Recalculate(state, "plain");
}

BENCHMARK(PlainFormulas)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(AddinFormulas)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

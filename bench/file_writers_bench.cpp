// The file writers of the programs on a small file (a 4 KB molfile) at the end of a path of n
// folders: each save walks the path part by part, makes a staging folder beside the file,
// writes, syncs and renames; each append walks the path and opens the log.
//   Save: a ReplacingFile save over the file.
//   SaveSet: a ReplacingFileSet of three such files in a folder of one level, private (0) or
//   that its group may write (1), where the set's staging folder is opened to that group.
//   Append: one line appended to the log.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "clients/shared/regular_file.h"
#include "clients/shared/replacing_file.h"

namespace {

namespace fs = std::filesystem;

// A folder n levels deep in a new temporary folder, removed with this object.
class DeepFolder {
  public:
    explicit DeepFolder(std::int64_t depth) {
        char pattern[] = "/tmp/file_writers_bench_XXXXXX";
        root_ = mkdtemp(pattern);
        path_ = root_;
        for (std::int64_t k = 0; k < depth; ++k) {
            path_ += "/level" + std::to_string(k);
        }
        fs::create_directories(path_);
    }
    const std::string& Path() const { return path_; }
    ~DeepFolder() { fs::remove_all(root_); }
    DeepFolder(const DeepFolder&) = delete;
    DeepFolder& operator=(const DeepFolder&) = delete;
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string root_;
    std::string path_;
};

const std::string kMolfile = [] {
    std::string text = "bench\n  handmade\n\n";
    while (text.size() < 4096) {
        text += "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n";
    }
    return text + "M  END\n";
}();

void Save(benchmark::State& state) {
    const DeepFolder folder(state.range(0));
    const std::string file = folder.File("saved.mol");
    for (auto _ : state) {
        quorvane::client::ReplacingFile replacing(file);
        replacing.Write(kMolfile);
        replacing.Commit();
    }
}
BENCHMARK(Save)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond);

void SaveSet(benchmark::State& state) {
    const DeepFolder folder(1);
    chmod(folder.Path().c_str(), state.range(0) == 1 ? 0775 : 0755);
    const std::vector<std::string> files = {folder.File("set.sdf"), folder.File("set.tsv"),
                                            folder.File("set.txt")};
    for (auto _ : state) {
        quorvane::client::ReplacingFileSet set(files);
        for (std::size_t k = 0; k < files.size(); ++k) {
            std::ofstream(set.StagedName(k), std::ios::binary) << kMolfile;
        }
        set.Commit();
    }
}
BENCHMARK(SaveSet)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void Append(benchmark::State& state) {
    const DeepFolder folder(state.range(0));
    const std::string file = folder.File("cells.log");
    for (auto _ : state) {
        quorvane::client::AppendToRegularFile(file, "VANTREL_IMAGE 1 picture drawn\n");
    }
}
BENCHMARK(Append)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace

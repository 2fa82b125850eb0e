// A driver for a fuzz target without libFuzzer, for the test build: it runs every input of the
// given files and folders, then random mutations of them for a bounded time, so that the
// sanitizers of the test build check each target. An input that fails is written to a file whose
// path is printed before anything runs; the libFuzzer build of the target takes that file as it
// is.
//
//   <target>_replay [--seed N] [--seconds S] [--runs N] [--timeout S] [--findings DIR]
//                   FILE-OR-FOLDER...
//
// Plain files alone are run once each, without mutations; without any, mutations of the empty
// input are run.

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

using Input = std::vector<std::uint8_t>;

constexpr std::size_t kMaxLength = 65536;

struct Options {
    std::uint64_t seed = 0;
    bool seed_given = false;
    double seconds = 2.0;
    std::uint64_t runs = 1'000'000;
    unsigned timeout = 10;
    std::string findings = ".";
    std::vector<std::string> paths;
    bool mutate = false;
};

// The input being run and where it goes when the run fails; read by the handlers below, which
// may only use calls that are safe in a signal handler.
const std::uint8_t* current_data = nullptr;
std::size_t current_size = 0;
char failure_path[4096];

void write_all(int fd, const void* data, std::size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, at, size);
        if (written <= 0) {
            return;
        }
        at += written;
        size -= static_cast<std::size_t>(written);
    }
}

void say(const char* text) {
    write_all(STDERR_FILENO, text, std::strlen(text));
}

void save_current_input() {
    if (current_data == nullptr) {
        say("replay: the failure came after the inputs had run\n");
        return;
    }
    const int fd = ::open(failure_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        say("replay: the failing input could not be written\n");
        return;
    }
    write_all(fd, current_data, current_size);
    ::close(fd);
    say("replay: failing input written to ");
    say(failure_path);
    say("\n");
}

// After a sanitizer report, before the process ends.
void on_sanitizer_death() {
    save_current_input();
}

void on_fatal_signal(int signal) {
    if (signal == SIGALRM) {
        say("replay: the input ran too long\n");
    }
    save_current_input();
    ::signal(signal == SIGALRM ? SIGABRT : signal, SIG_DFL);
    ::raise(signal == SIGALRM ? SIGABRT : signal);
}

void install_handlers() {
    __sanitizer_set_death_callback(on_sanitizer_death);
    for (const int signal : {SIGABRT, SIGALRM, SIGFPE, SIGILL, SIGBUS}) {
        ::signal(signal, on_fatal_signal);
    }
}

// The target reads an exact copy, so that a read past its end is caught.
void run(const Input& input, unsigned timeout) {
    const std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[input.size()]);
    std::copy(input.begin(), input.end(), copy.get());
    current_data = copy.get();
    current_size = input.size();
    ::alarm(timeout);
    LLVMFuzzerTestOneInput(copy.get(), input.size());
    ::alarm(0);
    current_data = nullptr;
    current_size = 0;
}

Input read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    Input input{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (input.size() > kMaxLength) {
        input.resize(kMaxLength);
    }
    return input;
}

// The files of the folders (every level, in name order) and the files named.
std::vector<std::filesystem::path> input_files(const std::vector<std::string>& paths) {
    std::vector<std::filesystem::path> files;
    for (const std::string& path : paths) {
        if (!std::filesystem::exists(path)) {
            std::fprintf(stderr, "replay: %s does not exist\n", path.c_str());
            std::exit(2);
        }
        if (!std::filesystem::is_directory(path)) {
            files.emplace_back(path);
            continue;
        }
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
            if (entry.is_regular_file()) {
                found.push_back(entry.path());
            }
        }
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

class Mutator {
  public:
    explicit Mutator(std::uint64_t seed) : random_(seed) {}

    // One to four changes of a random input of the pool.
    Input mutant(const std::vector<Input>& pool) {
        Input input = pick(pool);
        const std::size_t changes = below(4) + 1;
        for (std::size_t i = 0; i < changes; ++i) {
            change(input, pool);
        }
        if (input.size() > kMaxLength) {
            input.resize(kMaxLength);
        }
        return input;
    }

  private:
    std::size_t below(std::size_t bound) {
        return bound == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
    }
    std::uint8_t byte() { return static_cast<std::uint8_t>(below(256)); }
    const Input& pick(const std::vector<Input>& pool) { return pool[below(pool.size())]; }

    void change(Input& input, const std::vector<Input>& pool) {
        switch (below(input.empty() ? 2 : 7)) {
            case 0:
                insert(input);
                break;
            case 1:
                splice(input, pick(pool));
                break;
            case 2:
                input[below(input.size())] ^= static_cast<std::uint8_t>(1u << below(8));
                break;
            case 3:
                input[below(input.size())] = byte();
                break;
            case 4:
                erase(input);
                break;
            case 5:
                input.resize(below(input.size()));
                break;
            default:
                copy_within(input);
                break;
        }
    }

    void insert(Input& input) {
        const std::size_t at = below(input.size() + 1);
        Input bytes(below(8) + 1);
        for (auto& b : bytes) {
            b = byte();
        }
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
    }

    void erase(Input& input) {
        const std::size_t at = below(input.size());
        const std::size_t count = below(std::min<std::size_t>(input.size() - at, 16)) + 1;
        const auto from = input.begin() + static_cast<std::ptrdiff_t>(at);
        input.erase(from, from + static_cast<std::ptrdiff_t>(count));
    }

    // The start of this input and the end of another.
    void splice(Input& input, const Input& other) {
        input.resize(below(input.size() + 1));
        const std::size_t from = below(other.size() + 1);
        input.insert(input.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
    }

    // A part of the input again, elsewhere in it.
    void copy_within(Input& input) {
        const std::size_t from = below(input.size());
        const std::size_t count = below(std::min<std::size_t>(input.size() - from, 64)) + 1;
        const Input part(input.begin() + static_cast<std::ptrdiff_t>(from),
                         input.begin() + static_cast<std::ptrdiff_t>(from + count));
        const std::size_t at = below(input.size() + 1);
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), part.begin(), part.end());
    }

    std::mt19937_64 random_;
};

[[noreturn]] void usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--seed N] [--seconds S] [--runs N] [--timeout S] [--findings DIR] "
                 "FILE-OR-FOLDER...\n",
                 program);
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool has_value = i + 1 < argc;
        if (argument == "--seed" && has_value) {
            options.seed = std::strtoull(argv[++i], nullptr, 10);
            options.seed_given = true;
        } else if (argument == "--seconds" && has_value) {
            options.seconds = std::strtod(argv[++i], nullptr);
        } else if (argument == "--runs" && has_value) {
            options.runs = std::strtoull(argv[++i], nullptr, 10);
        } else if (argument == "--timeout" && has_value) {
            options.timeout = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (argument == "--findings" && has_value) {
            options.findings = argv[++i];
        } else if (argument.starts_with("--")) {
            usage(argv[0]);
        } else {
            options.mutate = options.mutate || std::filesystem::is_directory(argument);
            options.paths.push_back(argument);
        }
    }
    // Without seeds the mutations start from the empty input.
    options.mutate = options.mutate || options.paths.empty();
    if (!options.seed_given) {
        options.seed =
            static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    }
    return options;
}

void name_failure_file(const Options& options, const char* program) {
    const std::string name = std::filesystem::path(program).filename().string();
    std::filesystem::create_directories(options.findings);
    const std::string path =
        options.findings + "/" + name + "-failure-" + std::to_string(options.seed);
    std::snprintf(failure_path, sizeof failure_path, "%s", path.c_str());
    std::fprintf(stderr, "replay: seed %llu; an input that fails is written to %s\n",
                 static_cast<unsigned long long>(options.seed), failure_path);
}

// Mutations of the pool (the empty input when it has none) until the time or the runs are used.
std::uint64_t run_mutations(std::vector<Input> pool, const Options& options) {
    if (pool.empty()) {
        pool.emplace_back();
    }
    Mutator mutator(options.seed);
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::duration<double>(std::max(options.seconds, 0.0));
    std::uint64_t runs = 0;
    while (runs < options.runs && std::chrono::steady_clock::now() < end) {
        run(mutator.mutant(pool), options.timeout);
        ++runs;
    }
    return runs;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    name_failure_file(options, argv[0]);
    install_handlers();
    if (LLVMFuzzerInitialize != nullptr) {
        LLVMFuzzerInitialize(&argc, &argv);
    }
    std::vector<Input> pool;
    const auto files = input_files(options.paths);
    for (const auto& file : files) {
        pool.push_back(read_file(file));
        run(pool.back(), options.timeout);
    }
    std::uint64_t mutations = 0;
    if (options.mutate) {
        run(Input{}, options.timeout);
        mutations = run_mutations(std::move(pool), options);
    }
    std::fprintf(stderr, "replay: %zu inputs and %llu mutations ran clean\n", files.size(),
                 static_cast<unsigned long long>(mutations));
    return 0;
}

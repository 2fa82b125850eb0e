// A stand-in for an outside structure editor, for the tests of the structure editor link. It
// runs the steps named by its arguments on the file named last, then waits to be ended, as a
// real editor waits for its user:
//   fake_structure_editor STEP... FILE
// Steps:
//   log=PATH     append what happens to PATH: "pid <id>", "mode <octal>" of the file and
//                "folder mode <octal>" of its folder, "saved", "exited", "waiting" (after the
//                last step), "ended by signal"
//   keep=PATH    copy the file as it was handed over to PATH
//   save=PATH    write the bytes of PATH over the file in one write
//   queue=DIR    write the bytes of the first file in DIR (by name) over the file and remove
//                it from DIR, so that each start of the editor saves the next text
//   slow=PATH    write the first half of PATH's bytes, wait 150 ms, then the rest
//   touch        write the file's own bytes back unchanged
//   sleep=MS     wait
//   exit         end now with status 0
//   stubborn     ignore the polite request to end (only a kill ends it then)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

namespace {

int log_fd = -1;

void log_line(const std::string& line) {
    if (log_fd >= 0) {
        const std::string text = line + "\n";
        (void)!write(log_fd, text.data(), text.size());
    }
}

void on_terminate(int) {
    static const char text[] = "ended by signal\n";
    if (log_fd >= 0) {
        (void)!write(log_fd, text, sizeof text - 1);
    }
    _exit(0);
}

std::string read_all(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Writes in place, as editors that overwrite their file do, so that a reader can meet the file
// half written.
void write_part(const std::string& path, const std::string& bytes, bool truncate) {
    const int fd = open(path.c_str(), O_WRONLY | (truncate ? O_TRUNC : O_APPEND));
    if (fd < 0) {
        log_line("cannot write");
        return;
    }
    (void)!write(fd, bytes.data(), bytes.size());
    close(fd);
}

std::string mode_of(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return "missing";
    }
    char text[16];
    std::snprintf(text, sizeof text, "%o", static_cast<unsigned>(status.st_mode & 07777));
    return text;
}

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

void pause_ms(long ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fake_structure_editor STEP... FILE\n");
        return 2;
    }
    const std::string file = argv[argc - 1];
    signal(SIGTERM, on_terminate);
    for (int i = 1; i < argc - 1; ++i) {
        const std::string step = argv[i];
        const auto equals = step.find('=');
        const std::string name = step.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : step.substr(equals + 1);
        if (name == "log") {
            log_fd = open(value.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            log_line("pid " + std::to_string(getpid()));
            log_line("mode " + mode_of(file));
            log_line("folder mode " + mode_of(folder_of(file)));
        } else if (name == "keep") {
            std::ofstream(value, std::ios::binary) << read_all(file);
        } else if (name == "save") {
            write_part(file, read_all(value), true);
            log_line("saved");
        } else if (name == "queue") {
            std::set<std::filesystem::path> queued;
            for (const auto& entry : std::filesystem::directory_iterator(value)) {
                queued.insert(entry.path());
            }
            if (!queued.empty()) {
                write_part(file, read_all(*queued.begin()), true);
                std::filesystem::remove(*queued.begin());
                log_line("saved");
            }
        } else if (name == "slow") {
            const std::string bytes = read_all(value);
            write_part(file, bytes.substr(0, bytes.size() / 2), true);
            pause_ms(150);
            write_part(file, bytes.substr(bytes.size() / 2), false);
            log_line("saved");
        } else if (name == "touch") {
            write_part(file, read_all(file), true);
            log_line("saved");
        } else if (name == "sleep") {
            pause_ms(std::atol(value.c_str()));
        } else if (name == "exit") {
            log_line("exited");
            return 0;
        } else if (name == "stubborn") {
            signal(SIGTERM, SIG_IGN);
        } else {
            std::fprintf(stderr, "fake_structure_editor: unknown step %s\n", step.c_str());
            return 2;
        }
    }
    log_line("waiting");
    for (;;) {
        pause();
    }
}

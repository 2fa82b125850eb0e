/*
 * Starts a server program as a child with posix_spawn, joined by two pipes to its stdin and
 * stdout, and exchanges framed requests and replies with it. call writes one framed request and
 * blocks until one reply is read, so each reply is read before the next request goes. The
 * destructor closes the request pipe so the server sees end of input. It then waits for the server
 * to exit and closes the reply pipe.
 */
#include "clients/sheetserver/server_client.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

extern char** environ;

namespace quorvane::sheetserver {

namespace {

std::vector<std::string> merged_environment(const std::vector<std::string>& changes) {
    std::vector<std::string> result;
    // The name is the text before the first '=', or the whole entry when it has none.
    const auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string current = *entry;
        bool replaced = false;
        for (const std::string& change : changes) {
            // A change replaces an inherited entry of the same name, and changes come last: with
            // A=0 and B=2 inherited and A=1 given, the result is B=2, A=1.
            replaced = replaced || name_of(change) == name_of(current);
        }
        if (!replaced) {
            result.push_back(current);
        }
    }
    result.insert(result.end(), changes.begin(), changes.end());
    return result;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    // The pointers point into texts, which must outlive them and stay unchanged.
    std::vector<char*> result;
    for (std::string& text : texts) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

void read_exactly(int fd, char* buffer, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buffer + got, size - got);
        if (n == 0) {
            throw std::runtime_error("The server ended its output.");
        }
        if (n < 0 && errno != EINTR) {
            throw std::runtime_error(std::string("Reading from the server: ") +
                                     std::strerror(errno));
        }
        // A read interrupted by EINTR adds nothing and is tried again.
        got += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
}

}  // namespace

ServerClient::ServerClient(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment) {
    // A server that dies must show as a failed write here, not end the caller.
    signal(SIGPIPE, SIG_IGN);
    int input[2];
    int output[2];
    // O_CLOEXEC keeps these ends out of other children; dup2 in the child gives the copies on
    // stdin and stdout without close-on-exec.
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) {
        throw std::runtime_error("Cannot create pipes for the server.");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads requests from input[0] as stdin and writes replies to output[1] as stdout;
    // stderr stays the caller's.
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    // Nothing else of the caller's: a spreadsheet's pipes held open by its server keep the
    // spreadsheet's own writes to them from failing once it closed their reading end, and the
    // write blocks when the pipe is full, at its end, say.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    std::vector<std::string> argv_texts{program};
    argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env_texts = merged_environment(environment);
    std::vector<char*> argv = pointers(argv_texts);
    std::vector<char*> envp = pointers(env_texts);
    // posix_spawn takes program as a path and does not search PATH.
    const int spawned =
        posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends, so a server that exits shows here as end of output.
    close(input[0]);
    close(output[1]);
    to_server_ = input[1];
    from_server_ = output[0];
    if (spawned != 0) {
        // With no child, wait() skips waitpid.
        pid_ = -1;
        throw std::runtime_error("Cannot start " + program + ": " + std::strerror(spawned));
    }
}

ServerClient::~ServerClient() {
    close_input();
    wait();
    if (from_server_ >= 0) {
        close(from_server_);
    }
}

Reply ServerClient::call(const Request& request) {
    send_bytes(framed(encode_request(request)));
    return read_reply();
}

void ServerClient::send_bytes(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(to_server_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR) {
            throw std::runtime_error("The server does not take input.");
        }
        done += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
}

Reply ServerClient::read_reply() {
    unsigned char header[kFrameHeaderBytes];
    read_exactly(from_server_, reinterpret_cast<char*>(header), sizeof header);
    // The payload is sized from the header, and the read blocks until all of it has arrived.
    std::string payload(frame_length(header), '\0');
    read_exactly(from_server_, payload.data(), payload.size());
    return decode_reply(payload);
}

void ServerClient::close_input() {
    if (to_server_ >= 0) {
        close(to_server_);
        to_server_ = -1;
    }
}

int ServerClient::wait() {
    if (pid_ > 0) {
        int status = 0;
        // waitpid is retried on EINTR; death by a signal gives status -1.
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = -1;
    }
    // Later calls return the status already stored.
    return status_;
}

}  // namespace quorvane::sheetserver

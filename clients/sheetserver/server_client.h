#pragma once
// The client side of the protocol: starts a VantrelComServer process with pipes on its
// standard input and output and exchanges frames with it. Used by the tests and benchmarks;
// a C++ caller could use it as the spreadsheet add-in uses its own codec.

#include <sys/types.h>

#include <string>
#include <vector>

#include "clients/sheetserver/sheet_protocol.h"

namespace quorvane::sheetserver {

class ServerClient {
  public:
    // Starts the program with the arguments; environment entries "NAME=value" are added to
    // (or replace those of) this process's environment. Throws std::runtime_error.
    ServerClient(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment);
    ~ServerClient();  // closes the pipes and waits for the process
    ServerClient(const ServerClient&) = delete;
    ServerClient& operator=(const ServerClient&) = delete;

    Reply call(const Request& request);
    void send_bytes(const std::string& bytes);  // anything, framed or not
    Reply read_reply();                         // throws std::runtime_error at end of output
    void close_input();
    int wait();  // the exit status; -1 when the process did not exit normally
    pid_t process_id() const { return pid_; }  // -1 once waited for

  private:
    pid_t pid_ = -1;
    int to_server_ = -1;
    int from_server_ = -1;
    int status_ = -1;
};

}  // namespace quorvane::sheetserver

#pragma once
// The one functions server of a Calc process, shared by the worksheet functions, the cell
// pictures and the menu commands: a VantrelComServer process of its own, so that a fault in
// the core library cannot take Calc down, started on the first call. A call that finds the
// server gone before it answered (it ended while the office was idle, say) starts a new one
// and is asked once more; a call that the new server fails too fails.
//
// Calls from several threads take turns. Until a cell renderer exists the caller reads its
// own reply; from then on, since the renderer's events come unasked, a reader thread takes
// every frame off the server's output, hands replies to the waiting caller and events to an
// event thread, which may call the server itself. Nothing here touches the office: a handler
// that does must not hold a lock that a caller of invoke() may hold.

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "clients/sheetserver/calc/result_cache.h"
#include "clients/sheetserver/sheet_protocol.h"

namespace quorvane::sheetserver {

// A call that failed; the text says why (the method's error text, or what became of the
// server).
class CallFailed : public std::runtime_error {
  public:
    explicit CallFailed(const std::string& text, bool by_method = false)
        : std::runtime_error(text), by_method_(by_method) {}
    // The method itself refused its arguments (the same call fails the same way again), as
    // against a server that could not answer.
    bool by_method() const { return by_method_; }

  private:
    bool by_method_;
};

// The object a call goes to: the functions object or the cell renderer.
enum class Target { Functions, Renderer };

// A method and its arguments, to be asked among many.
struct Question {
    std::int32_t dispid = 0;
    std::vector<sheetserver::Value> arguments;
};

struct Launch {
    std::string program;
    std::vector<std::string> environment;  // "NAME=value" entries added to the office's own
    std::string home;                      // the home folder the server works in
};

class SharedServer {
  public:
    // launch runs before each start (it may throw CallFailed or std::runtime_error, which the
    // call reports); on_event gets each renderer event's text ("<object> redraw").
    SharedServer(std::function<Launch()> launch, std::function<void(const std::string&)> on_event);
    ~SharedServer();  // ends the server and both threads
    SharedServer(const SharedServer&) = delete;
    SharedServer& operator=(const SharedServer&) = delete;

    // The method's result; throws CallFailed.
    sheetserver::Value invoke(Target target, std::int32_t dispid,
                              const std::vector<sheetserver::Value>& arguments);
    // The answers to many questions asked as one stream: every request is written before the
    // replies are read, so the server answers one after another without waiting for the caller.
    // A question the server could not answer (one it refused, or all from where it stopped)
    // has none; such a question fails the same way again only when asked through invoke().
    std::vector<std::optional<Answer>> invoke_all(Target target,
                                                  const std::vector<Question>& questions);
    // An output parameter of the target's latest successful call; not asked again, since a
    // new server has made no call.
    sheetserver::Value output(Target target, std::int32_t index);
    // Starts the server on a thread of its own and has it answer the method (one without
    // arguments that loads the core library), so that the start overlaps with the office's
    // own work, such as loading the document, rather than adding to the first calculation.
    // Once only; a failure is left for the next call to meet.
    void start_early(std::int32_t dispid);
    // Hands the event to the event thread as if the server had sent it.
    void post_event(const std::string& event);
    // The office ends: no call is made any more and no event handled; a server between calls
    // is told to end (one in a call ends when the office's end closes its input). Waits for
    // nothing.
    void shut_down();
    // The running server's process id; -1 when none runs.
    pid_t process_id() const;
    // How many servers were started so far, and the home of the latest.
    std::uint64_t starts() const;
    std::string home() const;

  private:
    struct Connection;

    Connection& connection();
    std::uint32_t object(Target target);
    sheetserver::Reply exchange(const sheetserver::Request& request);
    sheetserver::Reply next_reply(Connection& connection);
    sheetserver::Value result_of(const sheetserver::Request& request);
    void read_frames(Connection& connection);
    void dispatch_events();
    void drop_connection(bool kill_it);

    std::function<Launch()> launch_;
    std::function<void(const std::string&)> on_event_;
    mutable std::mutex call_mutex_;  // one call at a time; held for a whole exchange
    std::unique_ptr<Connection> connection_;
    std::uint64_t starts_ = 0;
    std::string home_;

    std::mutex event_mutex_;
    std::condition_variable event_ready_;
    std::deque<std::string> events_;
    bool stopping_ = false;
    std::thread event_thread_;
    std::thread early_start_;
};

}  // namespace quorvane::sheetserver

/*
 * Owns one functions-server process at a time. launch_ starts it on the first call that needs it,
 * and a failed exchange drops it, killed if need be, so the next call starts another. call_mutex_
 * serialises calls, and each target gets one object per connection, made on first use. Until a
 * renderer exists, replies are read on the calling thread; from then on a reader thread takes
 * every frame, queues renderer callbacks as events, and queues the rest for next_reply.
 * dispatch_events hands events to on_event_ on its own thread, and stopping_, under event_mutex_,
 * ends that thread and refuses new connections.
 */
#include "clients/sheetserver/calc/shared_server.h"

#include <signal.h>

#include <exception>

#include <utility>

#include "clients/sheetserver/cell_renderer_object.h"
#include "clients/sheetserver/server_client.h"

namespace quorvane::sheetserver {

using sheetserver::Reply;
using sheetserver::ReplyStatus;
using sheetserver::Request;
using sheetserver::RequestKind;
using sheetserver::Value;

// One process and the objects made in it, at most one per target, indexed by the Target value.
struct SharedServer::Connection {
    explicit Connection(const Launch& launch) : client(launch.program, {}, launch.environment) {}

    sheetserver::ServerClient client;
    std::uint32_t objects[2] = {0, 0};
    bool created[2] = {false, false};

    // Set once a renderer exists; from then on only this thread reads.
    std::thread reader;
    // Guards replies and gone between the reader thread and next_reply.
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Reply> replies;
    std::string gone;  // why the output ended; empty while it runs
};

namespace {

// The server ended before it answered the request.
class ServerStopped : public CallFailed {
  public:
    using CallFailed::CallFailed;
};

// The text of a string value, or a fixed reason for any other kind.
std::string text_of(const Value& value) {
    const auto* text = std::get_if<std::string>(&value);
    return text != nullptr ? *text : std::string("The server gave no reason.");
}

}  // namespace

SharedServer::SharedServer(std::function<Launch()> launch,
                           std::function<void(const std::string&)> on_event)
    : launch_(std::move(launch)), on_event_(std::move(on_event)) {
    event_thread_ = std::thread([this] { dispatch_events(); });
}

SharedServer::~SharedServer() {
    {
        std::lock_guard lock(event_mutex_);
        // Set first, so start_early starts no thread and connection() refuses from here on.
        stopping_ = true;
    }
    if (early_start_.joinable()) {
        // A running early start is waited for before its server goes.
        early_start_.join();
    }
    event_ready_.notify_all();
    event_thread_.join();
    std::lock_guard lock(call_mutex_);
    // Without a kill the server sees its input close and ends on its own.
    drop_connection(false);
}

Value SharedServer::invoke(Target target, std::int32_t dispid,
                           const std::vector<Value>& arguments) {
    std::lock_guard lock(call_mutex_);
    // The object is looked up inside the retry too, so the second try makes it afresh in the new
    // server.
    const auto ask = [&] {
        const std::uint32_t id = object(target);
        return result_of({RequestKind::Invoke, id, dispid, arguments});
    };
    try {
        return ask();
    } catch (const ServerStopped&) {
        // Once more, of a new server.
    }
    // Only a lost server is asked again, and only once; a failed method or a second loss reaches
    // the caller.
    return ask();
}

Value SharedServer::output(Target target, std::int32_t index) {
    std::lock_guard lock(call_mutex_);
    return result_of({RequestKind::Output, object(target), index});
}

std::vector<std::optional<Answer>> SharedServer::invoke_all(
    Target target, const std::vector<Question>& questions) {
    // A question not sent or not answered stays empty in its slot.
    std::vector<std::optional<Answer>> answers(questions.size());
    std::lock_guard lock(call_mutex_);
    std::uint32_t id = 0;
    try {
        id = object(target);
    } catch (const CallFailed&) {
        return answers;
    }
    std::string stream;
    std::vector<std::size_t> sent;
    for (std::size_t i = 0; i < questions.size(); ++i) {
        try {
            // A question that cannot be encoded throws ProtocolError and is left out of the
            // stream.
            stream += sheetserver::framed(sheetserver::encode_request(
                {RequestKind::Invoke, id, questions[i].dispid, questions[i].arguments}));
            sent.push_back(i);
        } catch (const sheetserver::ProtocolError&) {
            // Not sent: asked alone, it fails with its own reason.
        }
    }
    // Set by object() above, which throws when there is no server.
    Connection& current = *connection_;
    // The server reads a request only after writing the previous reply, so requests are
    // written on a thread of their own while the replies are read here.
    std::thread writer([&current, &stream] {
        try {
            current.client.send_bytes(stream);
        } catch (const std::exception&) {
            // The reading below meets the same end of the server.
        }
    });
    // Replies come in the order sent, so the n-th reply answers sent[n].
    try {
        for (const std::size_t index : sent) {
            const Reply reply = next_reply(current);
            // Any other status leaves that answer empty.
            if (reply.status == ReplyStatus::Done || reply.status == ReplyStatus::MethodFailed) {
                answers[index] =
                    Answer{reply.status == ReplyStatus::MethodFailed,
                           reply.status == ReplyStatus::Done ? reply.value : text_of(reply.value)};
            }
        }
    } catch (const std::exception&) {
        // Ends a writer that waits for a server that no longer reads.
        if (current.client.process_id() > 0) {
            ::kill(current.client.process_id(), SIGKILL);
        }
        writer.join();
        // Dropped only after the join, since the writer uses this connection.
        drop_connection(true);
        return answers;
    }
    writer.join();
    return answers;
}

void SharedServer::start_early(std::int32_t dispid) {
    std::lock_guard lock(event_mutex_);
    // early_start_ stays joinable until destruction, so one SharedServer starts early at most
    // once.
    if (stopping_ || early_start_.joinable()) {
        return;
    }
    early_start_ = std::thread([this, dispid] {
        try {
            // The answer is ignored: the point is a server and its object made before they are
            // needed.
            invoke(Target::Functions, dispid, {});
        } catch (const CallFailed&) {
        }
    });
}

void SharedServer::post_event(const std::string& event) {
    {
        std::lock_guard lock(event_mutex_);
        if (stopping_) {
            return;
        }
        events_.push_back(event);
    }
    event_ready_.notify_one();
}

void SharedServer::shut_down() {
    {
        std::lock_guard lock(event_mutex_);
        stopping_ = true;
    }
    event_ready_.notify_all();
    // The end of its input lets the server remove its files as it ends.
    std::unique_lock lock(call_mutex_, std::try_to_lock);
    if (lock.owns_lock() && connection_) {
        connection_->client.close_input();
    }
}

pid_t SharedServer::process_id() const {
    std::lock_guard lock(call_mutex_);
    return connection_ ? connection_->client.process_id() : -1;
}

std::uint64_t SharedServer::starts() const {
    std::lock_guard lock(call_mutex_);
    return starts_;
}

std::string SharedServer::home() const {
    std::lock_guard lock(call_mutex_);
    return home_;
}

SharedServer::Connection& SharedServer::connection() {
    {
        std::lock_guard lock(event_mutex_);
        if (stopping_) {
            throw CallFailed("The Vantrel add-in is shutting down.");
        }
    }
    if (!connection_) {
        try {
            const Launch launch = launch_();
            connection_ = std::make_unique<Connection>(launch);
            // Counts every process launched, including restarts.
            ++starts_;
            home_ = launch.home;
        } catch (const CallFailed&) {
            throw;
        } catch (const std::exception& error) {
            throw CallFailed(std::string("Cannot start the Vantrel functions server: ") +
                             error.what());
        }
    }
    return *connection_;
}

std::uint32_t SharedServer::object(Target target) {
    const auto slot = static_cast<std::size_t>(target);
    Connection& current = connection();
    if (current.created[slot]) {
        return current.objects[slot];
    }
    const bool renderer = target == Target::Renderer;
    const Value id = result_of({renderer ? RequestKind::CreateRenderer : RequestKind::Create});
    // Anything but an int32 id counts as a broken server: it is killed and dropped.
    if (!std::holds_alternative<std::int32_t>(id)) {
        drop_connection(true);
        throw CallFailed("The Vantrel functions server made no object.");
    }
    current.objects[slot] = static_cast<std::uint32_t>(std::get<std::int32_t>(id));
    current.created[slot] = true;
    if (renderer) {
        // The renderer's callbacks become events, which may come at any time.
        current.reader = std::thread([this, &current] { read_frames(current); });
        for (const std::int32_t dispid :
             {sheetserver::renderer_dispid::SetVBACallback,
              sheetserver::renderer_dispid::SetVBAInvalidateGuidsCallback}) {
            result_of({RequestKind::Invoke, current.objects[slot], dispid, {std::int32_t{1}}});
        }
    }
    return current.objects[slot];
}

Value SharedServer::result_of(const Request& request) {
    const Reply reply = exchange(request);
    if (reply.status != ReplyStatus::Done) {
        // Only MethodFailed is marked as the method's own failure; other statuses fail without the
        // mark.
        throw CallFailed(text_of(reply.value), reply.status == ReplyStatus::MethodFailed);
    }
    return reply.value;
}

Reply SharedServer::exchange(const Request& request) {
    Connection& current = connection();
    try {
        current.client.send_bytes(sheetserver::framed(sheetserver::encode_request(request)));
        return next_reply(current);
    } catch (const std::exception& error) {
        const std::string reason = error.what();
        drop_connection(true);
        throw ServerStopped("The Vantrel functions server stopped (" + reason +
                            "); the next call starts it again.");
    }
}

Reply SharedServer::next_reply(Connection& current) {
    // No reader yet: the reply is read here, on the calling thread.
    if (!current.reader.joinable()) {
        return current.client.read_reply();
    }
    std::unique_lock lock(current.mutex);
    current.ready.wait(lock, [&] { return !current.replies.empty() || !current.gone.empty(); });
    // Replies queued before the end are still handed out; only an empty queue reports it.
    if (current.replies.empty()) {
        throw std::runtime_error(current.gone);
    }
    Reply reply = std::move(current.replies.front());
    current.replies.pop_front();
    return reply;
}

void SharedServer::read_frames(Connection& current) {
    for (;;) {
        Reply reply;
        try {
            reply = current.client.read_reply();
        } catch (const std::exception& error) {
            std::lock_guard lock(current.mutex);
            current.gone = error.what();
            current.ready.notify_all();
            return;
        }
        // Events never take a reply's place in the queue.
        if (reply.status == ReplyStatus::Event) {
            post_event(text_of(reply.value));
            continue;
        }
        std::lock_guard lock(current.mutex);
        current.replies.push_back(std::move(reply));
        current.ready.notify_all();
    }
}

void SharedServer::dispatch_events() {
    for (;;) {
        std::string event;
        {
            std::unique_lock lock(event_mutex_);
            event_ready_.wait(lock, [&] { return stopping_ || !events_.empty(); });
            // Stopping drops any events still queued.
            if (stopping_) {
                return;
            }
            event = std::move(events_.front());
            events_.pop_front();
        }
        try {
            // A null on_event_ throws bad_function_call here, which the catch below takes.
            on_event_(event);
        } catch (...) {
            // A picture not drawn this time: the next change asks again.
        }
    }
}

void SharedServer::drop_connection(bool kill_it) {
    if (!connection_) {
        return;
    }
    // connection_ is cleared first, so the next call launches a new server.
    std::unique_ptr<Connection> old = std::move(connection_);
    // A server whose input closes ends; its output then ends too, and with it the reader. One
    // that broke the protocol may be past listening, so it is ended outright.
    if (kill_it && old->client.process_id() > 0) {
        ::kill(old->client.process_id(), SIGKILL);
    }
    // Closing the input ends the server, which ends its output and with it the reader, so the join
    // returns.
    old->client.close_input();
    if (old->reader.joinable()) {
        old->reader.join();
    }
}

}  // namespace quorvane::sheetserver

// A whole session of the functions server's protocol: the input is a script of many frames
// (create, invoke a cell function, read an output or the latest error, destroy, a payload of
// any bytes, which is a request like the others when it decodes as one), framed soundly so that
// sequences of requests are explored, optionally followed by raw bytes on the stream. Every frame
// gets exactly one reply in order, the object bookkeeping holds across frames (a created object
// answers until destroyed, then is refused), and the session ends at the first frame whose end
// cannot be known.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "clients/shared/utf8_text.h"
#include "clients/sheetserver/method_table.h"
#include "clients/sheetserver/protocol_server.h"
#include "clients/sheetserver/sheet_protocol.h"
#include "clients/sheetserver/stand_in_core_calls.h"
#include "fuzz/session_streams.h"

namespace {

using namespace quorvane::sheetserver;

class Script {
  public:
    explicit Script(std::string_view data) : rest_(data) {}
    bool done() const { return rest_.empty(); }
    std::uint8_t byte() {
        if (rest_.empty()) {
            return 0;
        }
        const auto value = static_cast<std::uint8_t>(rest_.front());
        rest_.remove_prefix(1);
        return value;
    }
    std::string bytes() {
        // The length byte is taken before what is left is measured.
        const std::size_t wanted = byte();
        const std::size_t size = std::min(wanted, rest_.size());
        std::string text(rest_.substr(0, size));
        rest_.remove_prefix(size);
        return text;
    }
    std::string_view take_rest() { return std::exchange(rest_, {}); }

  private:
    std::string_view rest_;
};

// What the script sent and what its reply must show.
enum class Expect { Any, NewObject, Done, Refused, Answered };

struct Step {
    Expect expect = Expect::Any;
    std::uint32_t object = 0;  // NewObject: filled in from the reply
};

std::uint32_t pick_object(Script& script, const std::vector<std::uint32_t>& made) {
    const std::uint8_t choice = script.byte();
    if (made.empty() || choice >= 0xF0) {
        return choice;  // also ids never made
    }
    return made[choice % made.size()];
}

Value argument(Script& script) {
    switch (script.byte() % 4) {
        case 0:
            return script.bytes();
        case 1:
            return static_cast<std::int32_t>(script.byte()) - 8;
        case 2:
            return static_cast<double>(script.byte()) / 4;
        default:
            return script.byte() % 2 == 1;
    }
}

Request invoke(Script& script, std::uint32_t object) {
    const auto functions = cell_functions();
    Request request{
        RequestKind::Invoke, object, functions[script.byte() % functions.size()].dispid, {}};
    for (std::uint8_t count = script.byte() % 4; count > 0; --count) {
        request.arguments.push_back(argument(script));
    }
    return request;
}

// What the server holds as far as the script can know it. Object ids follow from the order
// of creation, so the script can name them before the server has answered: the server numbers
// objects 1, 2, ... and never reuses a live one. Every frame whose payload decodes is a request
// the server acts on, a payload of any bytes as much as a request the script built.
class Model {
  public:
    const std::vector<std::uint32_t>& made() const { return made_; }

    // The reply a payload of any bytes must get; a request in it counts as one.
    Step expect_payload(std::string_view payload) {
        try {
            return expect(decode_request(payload));
        } catch (const ProtocolError&) {
            return {Expect::Refused};
        }
    }

    // The reply a request that decodes must get.
    Step expect(const Request& request) {
        switch (request.kind) {
            case RequestKind::Create:
                return create();
            case RequestKind::CreateRenderer:
                return {Expect::Refused};  // this server draws no pictures
            default:
                break;
        }
        const bool live = live_.contains(request.object);
        Step step{Expect::Refused, request.object};
        if (!live) {
            return step;
        }
        switch (request.kind) {
            case RequestKind::Destroy:
                live_.erase(request.object);
                step.expect = Expect::Done;
                break;
            case RequestKind::ErrorText:
                step.expect = Expect::Answered;
                break;
            case RequestKind::Output:
                step.expect = Expect::Any;
                break;
            default:
                step.expect = is_cell_function(request.dispid) ? Expect::Answered : Expect::Refused;
                break;
        }
        return step;
    }

  private:
    Step create() {
        if (live_.size() >= kMaxObjects) {
            return {Expect::Refused};
        }
        while (live_.contains(next_id_)) {
            ++next_id_;
        }
        live_.insert(next_id_);
        made_.push_back(next_id_);
        return {Expect::NewObject, next_id_++};
    }

    static bool is_cell_function(std::int32_t dispid) {
        return std::ranges::any_of(cell_functions(), [dispid](const MethodSpec& method) {
            return method.dispid == dispid;
        });
    }

    std::set<std::uint32_t> live_;
    std::vector<std::uint32_t> made_;
    std::uint32_t next_id_ = 1;
};

void check_step(const Step& step, const Reply& reply) {
    switch (step.expect) {
        case Expect::Any:
            return;
        case Expect::NewObject:
            if (reply.status != ReplyStatus::Done ||
                reply.value != Value{static_cast<std::int32_t>(step.object)}) {
                __builtin_trap();
            }
            return;
        case Expect::Done:
            if (reply.status != ReplyStatus::Done) {
                __builtin_trap();
            }
            return;
        case Expect::Refused:
            if (reply.status != ReplyStatus::Refused) {
                __builtin_trap();
            }
            return;
        case Expect::Answered:
            if (reply.status == ReplyStatus::Refused || reply.status == ReplyStatus::Event) {
                __builtin_trap();
            }
            return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Script script(std::string_view(reinterpret_cast<const char*>(data), size));
    std::string stream;
    std::vector<Step> steps;
    Model model;
    std::string_view raw;
    while (!script.done()) {
        const std::uint8_t kind = script.byte() % 7;
        if (kind == 6) {
            raw = script.take_rest();
            break;
        }
        if (kind == 5) {
            const std::string payload = script.bytes();
            stream += framed(payload);
            steps.push_back(model.expect_payload(payload));
            continue;
        }
        Request request;
        Step step;
        if (kind == 0) {
            request.kind = RequestKind::Create;
            step = model.expect(request);
        } else {
            const std::uint32_t object = pick_object(script, model.made());
            if (kind == 1) {
                request = invoke(script, object);
            } else if (kind == 2) {
                request = {RequestKind::Destroy, object};
            } else if (kind == 3) {
                request = {RequestKind::ErrorText, object};
            } else {
                request = {
                    RequestKind::Output, object, static_cast<std::int32_t>(script.byte() % 4), {}};
            }
            // A text that is not clean UTF-8 makes the whole request one the server refuses.
            const bool clean = std::ranges::all_of(request.arguments, [](const Value& argument) {
                const auto* text = std::get_if<std::string>(&argument);
                return text == nullptr || quorvane::client::is_clean_utf8(*text);
            });
            step = clean ? model.expect(request) : Step{Expect::Refused, object};
        }
        stream += framed(encode_request(request));
        steps.push_back(step);
    }
    stream += raw;

    const int in = memfd_create("requests", 0);
    const int out = memfd_create("replies", 0);
    if (in < 0 || out < 0 ||
        write(in, stream.data(), stream.size()) != static_cast<ssize_t>(stream.size())) {
        __builtin_trap();
    }
    lseek(in, 0, SEEK_SET);
    StandInCoreCalls core;
    ProtocolServer server(core, MethodSet::CellFunctions);
    if (!server.serve(in, out)) {
        __builtin_trap();
    }
    const std::vector<Reply> replies = fuzz::replies_of(fuzz::written_text(out));
    close(in);
    close(out);
    if (replies.size() != steps.size() + fuzz::frames_of(raw)) {
        __builtin_trap();
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        check_step(steps[i], replies[i]);
    }
    return 0;
}

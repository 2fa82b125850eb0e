#include "clients/sheetserver/calc/shared_server.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "clients/shared/client_test_support.h"
#include "clients/sheetserver/cell_renderer_object.h"

namespace quorvane::sheetserver {
namespace {

using namespace std::string_literals;
using sheetserver::Value;
namespace dispid = sheetserver::renderer_dispid;

constexpr std::int32_t kMwMono = 0xE6, kFormula = 0xD1, kFormulaMult = 0xEF;
const std::string kPeptide = "[Ac]-CYIQNCPLG-[NH2]";

Launch test_server() {
    return {VANTREL_COM_SERVER,
            {std::string("VANTREL_FOR_SPREADSHEETS_5_HOME=") + VANTREL_CLIENT_TEST_HOME},
            VANTREL_CLIENT_TEST_HOME};
}

// Until the process has ended (a zombie, which its parent, the client, reaps).
void wait_until_ended(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + client::test::kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t end = line.rfind(')');
        if (end == std::string::npos || line.compare(end + 1, 3, " Z ") == 0) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    FAIL() << "process " << pid << " did not end";
}

std::string failure_of(SharedServer& server, std::int32_t method, std::vector<Value> arguments) {
    try {
        server.invoke(Target::Functions, method, std::move(arguments));
    } catch (const CallFailed& failure) {
        return failure.what();
    }
    return "(no failure)";
}

TEST(SharedServer, AnswersAndReportsTheMethodsOwnFailure) {
    SharedServer server(test_server, nullptr);
    EXPECT_EQ(server.invoke(Target::Functions, kFormula, {"H-AG-OH"s}), Value{"C5 H10 N2 O3"s});
    EXPECT_EQ(failure_of(server, kFormulaMult, {"H2O"s, 2.5}),
              "Argument \"multiplier\" of VANTREL_FORMULA_MULT must be an integer: \"2.5\".");
    EXPECT_NE(failure_of(server, kMwMono, {"[Nope]-CYI-OH"s}).find("'Nope'"), std::string::npos);
    const pid_t first = server.process_id();
    EXPECT_GT(first, 0);
    server.invoke(Target::Functions, kMwMono, {kPeptide});
    EXPECT_EQ(server.process_id(), first) << "a failed method keeps the server";
}

// The answer one call gets, a value or the method's failure; none when the server could not
// answer.
std::optional<Answer> answer_of(SharedServer& server, const Question& question) {
    try {
        return Answer{false, server.invoke(Target::Functions, question.dispid, question.arguments)};
    } catch (const CallFailed& failure) {
        return failure.by_method() ? std::optional(Answer{true, std::string(failure.what())})
                                   : std::nullopt;
    }
}

// Many questions asked as one stream get the answers that each would get asked alone, in
// order: values and the methods' failures, repeated questions alike, with or without the
// renderer's reader; a question the server refuses has none, and costs the others nothing.
TEST(SharedServer, AStreamOfQuestionsGetsTheAnswersOfSingleCalls) {
    std::vector<Question> questions;
    for (int i = 0; i < 3000; ++i) {
        const std::string peptide =
            "H-" +
            std::string(static_cast<std::size_t>(i % 40 + 1), "ACDEFGHIKLMNPQRSTVWY"[i % 20]) +
            "-OH";
        questions.push_back({kFormula, {peptide}});
        if (i % 7 == 0) {
            questions.push_back({kFormulaMult, {"H2O"s, i % 2 == 0 ? 2.5 : double(i)}});
        }
        if (i % 11 == 0) {
            questions.push_back({kMwMono, {"[Nope" + std::to_string(i) + "]-CYI-OH"}});
        }
    }
    questions.push_back({kFormula, {std::string(sheetserver::kMaxTextBytes + 1, 'A')}});
    questions.push_back({kMwMono, {kPeptide}});
    for (const bool with_renderer : {false, true}) {
        SCOPED_TRACE(with_renderer ? "with a cell renderer" : "functions only");
        SharedServer server(test_server, [](const std::string&) {});
        server.invoke(Target::Functions, kMwMono, {kPeptide});
        if (with_renderer) {
            server.invoke(Target::Renderer, dispid::VANTREL_IMAGE, {"doc"s, "pep"s, kPeptide});
        }
        const pid_t pid = server.process_id();
        const auto answers = server.invoke_all(Target::Functions, questions);
        ASSERT_EQ(answers.size(), questions.size());
        EXPECT_EQ(server.process_id(), pid);
        EXPECT_FALSE(answers[answers.size() - 2]) << "a text longer than the server takes";
        for (std::size_t i = 0; i < questions.size(); ++i) {
            ASSERT_EQ(answers[i], answer_of(server, questions[i])) << i;
        }
        EXPECT_EQ(server.process_id(), pid);
    }
}

// A server that died before or during a stream leaves the rest unanswered; the next call
// starts a new one.
TEST(SharedServer, AStreamToAServerThatDiedLeavesItsQuestionsUnanswered) {
    SharedServer server(test_server, nullptr);
    const Value mass = server.invoke(Target::Functions, kMwMono, {kPeptide});
    const pid_t first = server.process_id();
    ASSERT_EQ(kill(first, SIGKILL), 0);
    const std::vector<Question> questions(500, Question{kMwMono, {kPeptide}});
    for (const auto& answer : server.invoke_all(Target::Functions, questions)) {
        EXPECT_FALSE(answer);
    }
    EXPECT_EQ(server.invoke(Target::Functions, kMwMono, {kPeptide}), mass);
    EXPECT_NE(server.process_id(), first);
}

// A server that died between two calls (while the office was idle) costs no call: the next
// one finds it gone before it answered, starts a new server and is answered by it.
TEST(SharedServer, AServerThatDiedIsReplacedForTheNextCall) {
    for (const bool with_renderer : {false, true}) {
        SCOPED_TRACE(with_renderer ? "with a cell renderer" : "functions only");
        SharedServer server(test_server, [](const std::string&) {});
        const Value mass = server.invoke(Target::Functions, kMwMono, {kPeptide});
        if (with_renderer) {
            server.invoke(Target::Renderer, dispid::VANTREL_IMAGE, {"doc"s, "pep"s, kPeptide});
        }
        const pid_t first = server.process_id();
        ASSERT_EQ(kill(first, SIGKILL), 0);
        wait_until_ended(first);
        EXPECT_EQ(server.invoke(Target::Functions, kMwMono, {kPeptide}), mass);
        EXPECT_NE(server.process_id(), first);
        EXPECT_EQ(server.starts(), 2u);
        if (with_renderer) {
            EXPECT_EQ(
                server.invoke(Target::Renderer, dispid::VANTREL_IMAGE, {"doc"s, "pep"s, kPeptide}),
                Value{kPeptide});
        }
    }
}

// A call whose frame is larger than the server takes ends that server's session, and the new
// server's too: the call is asked twice, then fails; the next call is answered by a third.
TEST(SharedServer, ACallThatEndsTheNewServerTooFails) {
    SharedServer server(test_server, nullptr);
    const Value mass = server.invoke(Target::Functions, kMwMono, {kPeptide});
    const pid_t first = server.process_id();
    const std::string huge(sheetserver::kMaxMessageBytes, 'A');
    const std::string failure = failure_of(server, kMwMono, {huge});
    EXPECT_NE(failure.find("stopped"), std::string::npos) << failure;
    EXPECT_EQ(server.starts(), 2u) << "asked of one new server, not more";
    EXPECT_EQ(server.invoke(Target::Functions, kMwMono, {kPeptide}), mass);
    EXPECT_NE(server.process_id(), first);
    EXPECT_EQ(server.starts(), 3u);
}

// Started while the office loads a document, the server is the one the first call finds.
TEST(SharedServer, AnEarlyStartServesTheFirstCall) {
    SharedServer server(test_server, nullptr);
    server.start_early(0xC9);  // VANTREL_VERSION
    const auto deadline = std::chrono::steady_clock::now() + client::test::kPatience;
    while (server.process_id() <= 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const pid_t early = server.process_id();
    ASSERT_GT(early, 0);
    server.start_early(0xC9);
    EXPECT_EQ(server.invoke(Target::Functions, kFormula, {"H-AG-OH"s}), Value{"C5 H10 N2 O3"s});
    EXPECT_EQ(server.process_id(), early);
    EXPECT_EQ(server.starts(), 1u);
}

TEST(SharedServer, AMissingServerFailsTheCallWithTheReason) {
    SharedServer missing([] { return Launch{"/nonexistent/VantrelComServer", {}, ""}; }, nullptr);
    EXPECT_NE(failure_of(missing, kMwMono, {kPeptide}).find("Cannot start"), std::string::npos);
    SharedServer not_installed(
        []() -> Launch { throw std::runtime_error("The Vantrel programs are not installed."); },
        nullptr);
    EXPECT_EQ(failure_of(not_installed, kMwMono, {kPeptide}),
              "Cannot start the Vantrel functions server: The Vantrel programs are not "
              "installed.");
}

// Events come unasked while callers wait for their replies; a handler that calls the server
// itself must get its answer, and so must every caller.
TEST(SharedServer, RendererEventsReachTheHandlerWhileCallsGoOn) {
    std::promise<std::string> listed;
    std::atomic<bool> answered{false};
    SharedServer* self = nullptr;
    SharedServer server(test_server, [&](const std::string& event) {
        if (event.ends_with(" redraw") && !answered.exchange(true)) {
            listed.set_value(std::get<std::string>(
                self->invoke(Target::Renderer, dispid::GetInvalidatedGuids, {"doc"s})));
        }
    });
    self = &server;
    EXPECT_EQ(
        server.invoke(Target::Renderer, dispid::VANTREL_IMAGE, {"doc"s, "pep|SEQ0"s, kPeptide}),
        Value{kPeptide});
    server.invoke(Target::Renderer, dispid::RequestUpdate, {});

    std::vector<std::thread> callers;
    std::atomic<int> right{0};
    for (int i = 0; i < 4; ++i) {
        callers.emplace_back([&, i] {
            const std::string peptide =
                "H-" + std::string(static_cast<std::size_t>(i + 1), 'G') + "-OH";
            for (int call = 0; call < 20; ++call) {
                const Value formula = server.invoke(Target::Functions, kFormula, {peptide});
                const Value again = server.invoke(Target::Functions, kFormula, {peptide});
                right += formula == again && std::get<std::string>(formula).starts_with("C");
            }
        });
    }
    for (std::thread& caller : callers) {
        caller.join();
    }
    EXPECT_EQ(right, 80);
    auto future = listed.get_future();
    ASSERT_EQ(future.wait_for(client::test::kPatience), std::future_status::ready);
    EXPECT_EQ(future.get(), "pep\r\n");
}

// An event of the add-in's own reaches the handler on the event thread at once, whether or not
// a server runs: the office's thread that posts it waits for nothing.
TEST(SharedServer, APostedEventReachesTheHandlerWithoutAServer) {
    std::promise<std::string> handled;
    SharedServer server([]() -> Launch { throw CallFailed("no server here"); },
                        [&](const std::string& event) { handled.set_value(event); });
    server.post_event("documents redraw");
    auto result = handled.get_future();
    ASSERT_EQ(result.wait_for(client::test::kPatience), std::future_status::ready);
    EXPECT_EQ(result.get(), "documents redraw");
    EXPECT_EQ(server.process_id(), -1);
}

// At the office's end the server is told to end and nothing more is asked of it, without the
// office waiting for anything: the server ends by itself, the next call fails at once, and no
// event reaches the handler any more.
TEST(SharedServer, AtTheOfficesEndTheServerEndsAndNothingIsAsked) {
    std::atomic<int> events = 0;
    SharedServer server(test_server, [&](const std::string&) { ++events; });
    server.invoke(Target::Renderer, dispid::RequestUpdate, {});
    const pid_t pid = server.process_id();
    ASSERT_GT(pid, 0);
    server.shut_down();
    wait_until_ended(pid);
    EXPECT_EQ(failure_of(server, kMwMono, {kPeptide}), "The Vantrel add-in is shutting down.");
    server.post_event("documents redraw");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(events, 0) << "the redraw asked before the end is not handled after it";
}

}  // namespace
}  // namespace quorvane::sheetserver

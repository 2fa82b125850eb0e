// What the functions server's protocol costs a spreadsheet call, apart from the core
// library's own work (target: under 50 us a call).
//   InProcess: encode the request, decode it, dispatch through the method table to core calls
//   that answer at once, encode the reply and decode it.
//   ServerProcess: the same call through a real VantrelComServer over pipes, asking for an
//   object's error text, which no core call serves.
//   FreshServerInChIKeys: the first 300 InChIKey cells a new server answers (30-residue
//   peptides, each different), with the minor page faults a call: what a recalculation costs
//   after each start. VANTREL_BENCH_SERVER names another build of the server to set beside it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "clients/sheetserver/protocol_server.h"
#include "clients/sheetserver/server_client.h"
#include "clients/sheetserver/sheet_protocol.h"
#include "clients/sheetserver/stand_in_core_calls.h"

namespace {

using namespace quorvane::sheetserver;

const std::string kPeptide = "[Ac]-CYIQNCPLG-[NH2]";

void InProcess(benchmark::State& state) {
    StandInCoreCalls core;
    ProtocolServer server(core);
    const Request request{RequestKind::Invoke, 1, 0xD8, {kPeptide}};  // a default to fill in
    server.handle({RequestKind::Create});
    for (auto _ : state) {
        const std::string frame = framed(encode_request(request));
        const std::string reply =
            server.handle_payload(std::string_view(frame).substr(kFrameHeaderBytes));
        benchmark::DoNotOptimize(decode_reply(reply));
    }
}
BENCHMARK(InProcess);

void ServerProcess(benchmark::State& state, std::int32_t dispid, bool core_call) {
    ServerClient server(
        VANTREL_COM_SERVER, {},
        {std::string("VANTREL_FOR_SPREADSHEETS_5_HOME=") + VANTREL_CLIENT_TEST_HOME});
    const Reply created = server.call({RequestKind::Create});
    const auto object = static_cast<std::uint32_t>(std::get<std::int32_t>(created.value));
    const Request request = core_call ? Request{RequestKind::Invoke, object, dispid, {"H2 O1"}}
                                      : Request{RequestKind::ErrorText, object};
    server.call(request);  // loads the core library
    for (auto _ : state) {
        benchmark::DoNotOptimize(server.call(request));
    }
}
BENCHMARK_CAPTURE(ServerProcess, error_text, 0, false)->UseRealTime();
// For comparison, with a small core call: the monoisotopic mass of water.
BENCHMARK_CAPTURE(ServerProcess, formula_mass, 0xEC, true)->UseRealTime();

// What a sheet of VANTREL_FORMULA cells asks: the formula of a different ten-residue peptide
// each call (the server's part of the Calc benchmark's recalculation).
void PeptideFormulas(benchmark::State& state) {
    ServerClient server(
        VANTREL_COM_SERVER, {},
        {std::string("VANTREL_FOR_SPREADSHEETS_5_HOME=") + VANTREL_CLIENT_TEST_HOME});
    const Reply created = server.call({RequestKind::Create});
    const auto object = static_cast<std::uint32_t>(std::get<std::int32_t>(created.value));
    static const std::string residues = "ACDEFGHIKLMNPQRSTVWY";
    std::vector<Request> requests;
    for (int index = 0; index < 10000; ++index) {
        std::string peptide = "H-";
        for (int i = 0, rest = index; i < 10; ++i, rest /= 20) {
            peptide += residues[static_cast<std::size_t>(rest % 20)];
        }
        requests.push_back({RequestKind::Invoke, object, 0xD1, {peptide + "-OH"}});
    }
    server.call(requests.front());  // loads the core library
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(server.call(requests[next++ % requests.size()]));
    }
}
BENCHMARK(PeptideFormulas)->UseRealTime();

// Minor page faults of a process so far: the eighth field after the command in /proc/PID/stat.
double minor_faults(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 0; i < 7 && fields >> field; ++i) {
    }
    double faults = 0;
    fields >> faults;
    return faults;
}

std::vector<std::string> different_peptides(int count) {
    const std::string pattern = "ACDEFGHIKLMNPQRSTVWY";
    std::vector<std::string> peptides;
    for (int k = 0; k < count; ++k) {
        std::string text = "H-";
        for (int i = 0; i < 30; ++i) {
            text += (i + k / 20) % 7 == 3 ? "{d}" : "";
            text += pattern[static_cast<std::size_t>(i + k) % pattern.size()];
        }
        peptides.push_back(text + "-OH");
    }
    return peptides;
}

void FreshServerInChIKeys(benchmark::State& state) {
    const char* other = std::getenv("VANTREL_BENCH_SERVER");
    const std::string program = other != nullptr ? other : VANTREL_COM_SERVER;
    const std::vector<std::string> peptides = different_peptides(300);
    double faults = 0;
    double calls = 0;
    for (auto _ : state) {
        ServerClient server(
            program, {},
            {std::string("VANTREL_FOR_SPREADSHEETS_5_HOME=") + VANTREL_CLIENT_TEST_HOME});
        const Reply created = server.call({RequestKind::Create});
        const auto object = static_cast<std::uint32_t>(std::get<std::int32_t>(created.value));
        server.call({RequestKind::Invoke, object, 0xEC, {"H2 O1"}});  // loads the core library
        const double faults_before = minor_faults(server.process_id());
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& peptide : peptides) {
            benchmark::DoNotOptimize(server.call({RequestKind::Invoke, object, 0xE2, {peptide}}));
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
            static_cast<double>(peptides.size()));
        faults += minor_faults(server.process_id()) - faults_before;
        calls += static_cast<double>(peptides.size());
    }
    state.counters["faults a call"] = faults / calls;
}
// Times are per call.
BENCHMARK(FreshServerInChIKeys)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// What the functions server's protocol costs a spreadsheet call, apart from the core
// library's own work (target: under 50 us a call).
//   InProcess: encode the request, decode it, dispatch through the method table to core calls
//   that answer at once, encode the reply and decode it.
//   ServerProcess: the same call through a real VantrelComServer over pipes, asking for an
//   object's error text, which no core call serves.
#include <benchmark/benchmark.h>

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

}  // namespace

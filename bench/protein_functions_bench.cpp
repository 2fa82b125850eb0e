// The protein functions through the exported C interface, as clients call them: HVK text of 30,
// 300 and 3000 residues (every residue kind, a D form every seventh) parsed on every call and
// answered by code. 1007 (formula) and 2002 (monoisotopic mass) build the condensed
// structure, 1013 (molfile) the all-atom structure with its layout, 1016 (normalised
// sequence) only reads the chains, 1022 (InChIKey) builds the all-atom structure and hands it
// to the InChI library. 1022 stops at 300 residues: at 3000 the InChI library alone takes
// minutes a call.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/peptide_texts.h"
#include "core/api/vantrel_desktop.h"

namespace {

using bench::peptide;

void unary(benchmark::State& state, int code) {
    const std::string text = peptide(static_cast<int>(state.range(0)));
    const char* result = nullptr;
    int length = 0;
    for (auto _ : state) {
        if (VntlDsk_unary_protein_func(text.c_str(), code, nullptr, &result, &length) != 0) {
            state.SkipWithError(VntlDsk_latest_error_message());
            break;
        }
        benchmark::DoNotOptimize(result);
    }
}

void BM_Formula1007(benchmark::State& state) {
    unary(state, 1007);
}
void BM_Molfile1013(benchmark::State& state) {
    unary(state, 1013);
}
void BM_NormalisedSequence1016(benchmark::State& state) {
    unary(state, 1016);
}
void BM_InChIKey1022(benchmark::State& state) {
    unary(state, 1022);
}

void BM_MonoisotopicMass2002(benchmark::State& state) {
    const std::string text = peptide(static_cast<int>(state.range(0)));
    double mass = 0;
    for (auto _ : state) {
        if (VntlDsk_protein_mw(text.c_str(), 2002, &mass) != 0) {
            state.SkipWithError(VntlDsk_latest_error_message());
            break;
        }
        benchmark::DoNotOptimize(mass);
    }
}

// The boundary alone: a formula function on a short text.
void BM_BoundaryFormulaMass4001(benchmark::State& state) {
    double mass = 0;
    for (auto _ : state) {
        VntlDsk_unary_formula_func("C2H6O", 4001, &mass);
        benchmark::DoNotOptimize(mass);
    }
}

}  // namespace

BENCHMARK(BM_Formula1007)->Arg(30)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonoisotopicMass2002)->Arg(30)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Molfile1013)->Arg(30)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalisedSequence1016)->Arg(30)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InChIKey1022)->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundaryFormulaMass4001)->Unit(benchmark::kMicrosecond);

// The protein functions through the exported C interface, as clients call them: HVK text of 30,
// 300 and 3000 residues (every residue kind, a D form every seventh) parsed on every call and
// answered by code. 1007 (formula) and 2002 (monoisotopic mass) build the condensed
// structure, 1013 (molfile) the all-atom structure with its layout, 1016 (normalised
// sequence) only reads the chains, 1022 (InChIKey) builds the all-atom structure and hands it
// to the InChI library. 1022 stops at 300 residues: at 3000 the InChI library alone takes
// minutes a call. The molfile must grow linearly up to 30000 residues, warm and on a fresh
// process's first call.
//
// BM_PlainFormulaAndMasses: the formula (1007) and both masses (2001, 2002) of a plain protein,
// three calls, on a repeating and on a random-like sequence (a repeating one hides look-up
// costs behind the branch predictor). bench/peer_ratios.py sets the same calls beside
// BioPython's ProteinAnalysis, as ratios measured in one process.
#include <benchmark/benchmark.h>

#include <random>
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
    state.SetComplexityN(state.range(0));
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

// A fresh process's first call: the process must run this benchmark alone, e.g.
//   protein_functions_bench --benchmark_filter='FirstCall/30000/'
// (one size per process; later sizes in the same process are no longer first calls).
void BM_Molfile1013FirstCall(benchmark::State& state) {
    unary(state, 1013);
}

const std::string kPlainPattern = "ACDEFGHIKLMNPQRSTVWY";

std::string plain_protein(int length, bool random_like) {
    std::mt19937 random(39);
    std::string text = "H-";
    for (int i = 0; i < length; ++i) {
        const std::size_t at = random_like ? random() % kPlainPattern.size()
                                           : static_cast<std::size_t>(i) % kPlainPattern.size();
        text += kPlainPattern[at];
    }
    return text + "-OH";
}

void plain_formula_and_masses(benchmark::State& state, bool random_like) {
    const std::string text = plain_protein(static_cast<int>(state.range(0)), random_like);
    const char* formula = nullptr;
    int length = 0;
    double average = 0;
    double monoisotopic = 0;
    for (auto _ : state) {
        if (VntlDsk_unary_protein_func(text.c_str(), 1007, nullptr, &formula, &length) != 0 ||
            VntlDsk_protein_mw(text.c_str(), 2001, &average) != 0 ||
            VntlDsk_protein_mw(text.c_str(), 2002, &monoisotopic) != 0) {
            state.SkipWithError(VntlDsk_latest_error_message());
            break;
        }
        benchmark::DoNotOptimize(formula);
        benchmark::DoNotOptimize(average);
        benchmark::DoNotOptimize(monoisotopic);
    }
    state.SetComplexityN(state.range(0));
}

void BM_PlainFormulaAndMasses(benchmark::State& state) {
    plain_formula_and_masses(state, false);
}

void BM_PlainFormulaAndMassesRandomLike(benchmark::State& state) {
    plain_formula_and_masses(state, true);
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
// 30 to 30000 residues, linear.
#define UP_TO_30000 Arg(30)->Arg(300)->Arg(3000)->Arg(30000)->Complexity(benchmark::oN)
BENCHMARK(BM_Molfile1013)->UP_TO_30000->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Molfile1013FirstCall)
    ->Arg(3000)
    ->Arg(30000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFormulaAndMasses)->UP_TO_30000->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainFormulaAndMassesRandomLike)->UP_TO_30000->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NormalisedSequence1016)->Arg(30)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InChIKey1022)->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundaryFormulaMass4001)->Unit(benchmark::kMicrosecond);

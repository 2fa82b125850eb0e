// Function 1013 (the molfile of the all-atom structure: built, laid out, clashes cleared)
// through the exported interface, and the layout's last step (clearing clashes) alone, run
// again on a drawing it has cleared, so that it times the looking (the first clearing is part
// of 1013's time), for 300, 3,000 and 30,000 residues: time, and what a call of 1013 costs in
// memory:
//   peak_heap_MB  the most heap the call held at once above what was held before it (every
//                 operator new of the program is counted; SQLite's own memory is not)
//   held_MB       the heap held before the call: the text, the last call's result, the
//                 library's tables and the memory the layout keeps for the next call
//   first_call_ms the call made before the timed ones; the process's first call when one
//                 size runs alone
//   page_faults   minor page faults per call: memory the call took fresh from the system
//   max_rss_MB    the process's peak resident size so far; run one size alone to read it,
//                 e.g. --benchmark_filter='Molfile1013Peptide/30000$'
// Three proteins: the benchmarks' peptide (every residue kind, a D form every seventh), whose
// drawing has nothing to clear, C(1)YKC(1) over and over, whose every bridge crosses the
// backbone, so that the last step clears a clash for every four residues, and the peptide with
// 50 nested bridges (residues 10 k and n - 1 - 10 k bridged), drawn as brackets above each other;
// of 1,000 residues it should take at most 10 times the plain peptide of 1,000:
//   build/bench/bench/layout_memory_bench --benchmark_filter='Molfile1013.*/1000$'
// A cyclic peptide of 300 and 1,000 residues folded into two rows with parallel bridges between
// them (residue 10 k + 5 and the one half the ring further on).
// The same two with wrapped rows (20 and 7 residues a row), whose bridges between rows pass
// over residues and are led through gaps opened in the rows.
// The calls of 1013
// that are timed follow one made before in the same process, as a spreadsheet's calls follow
// each other: from 3,000 to 30,000 residues they should grow at most 12 times (an exponent of
// 1.08 in bench/growth.py), and peak_heap_MB stay at or under 90 at 30,000 residues.
//   build/bench/bench/layout_memory_bench --benchmark_filter=Molfile1013
//     --benchmark_out=l.json --benchmark_out_format=json    (one command)
//   /usr/bin/python3 bench/growth.py l.json --cpu
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>

#include "bench/peptide_texts.h"
#include "core/api/vantrel_desktop.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/model/protein.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/layout/clash_removal.h"

namespace {

std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> peak_bytes{0};

void* counted(void* block) {
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    const std::size_t now =
        live_bytes.fetch_add(malloc_usable_size(block), std::memory_order_relaxed) +
        malloc_usable_size(block);
    std::size_t peak = peak_bytes.load(std::memory_order_relaxed);
    while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
    }
    return block;
}

void uncounted(void* block) {
    if (block != nullptr) {
        live_bytes.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
        std::free(block);
    }
}

void* aligned(std::size_t size, std::align_val_t alignment) {
    const auto align = static_cast<std::size_t>(alignment);
    return counted(std::aligned_alloc(align, (size + align - 1) / align * align));
}

}  // namespace

void* operator new(std::size_t size) {
    return counted(std::malloc(size == 0 ? 1 : size));
}
void* operator new[](std::size_t size) {
    return counted(std::malloc(size == 0 ? 1 : size));
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return aligned(size, alignment);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return counted(std::malloc(size == 0 ? 1 : size));
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept {
    return operator new(size, nothrow);
}
void operator delete(void* block) noexcept {
    uncounted(block);
}
void operator delete[](void* block) noexcept {
    uncounted(block);
}
void operator delete(void* block, std::size_t) noexcept {
    uncounted(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    uncounted(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    uncounted(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    uncounted(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    uncounted(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    uncounted(block);
}

namespace {

std::string crossing_bridges(int length) {
    std::string text = "H-";
    for (int n = 1; n <= length / 4; ++n) {
        const std::string label = "(" + std::to_string(n) + ")";
        text += "C" + label + "YKC" + label;
    }
    return text + "-OH";
}

std::string nested_bridges(int length) {
    constexpr int kBridges = 50;
    constexpr int kSpacing = 10;
    std::string text = bench::peptide(length);
    std::string nested = "H-";
    // The peptide's letters without its D forms' marks, by position.
    std::string letters;
    for (std::size_t i = 2; i + 3 < text.size(); ++i) {
        if (text[i] == '{') {
            i += 2;
            continue;
        }
        letters += text[i];
    }
    for (int i = 0; i < length; ++i) {
        const int from_end = length - 1 - i;
        const bool left = i % kSpacing == 0 && i / kSpacing < kBridges;
        const bool right = from_end % kSpacing == 0 && from_end / kSpacing < kBridges;
        if (left || right) {
            nested += "C(" + std::to_string((left ? i : from_end) / kSpacing + 1) + ")";
        } else {
            nested += letters[static_cast<std::size_t>(i)];
        }
    }
    return nested + "-OH";
}

void molfile(benchmark::State& state, const std::string& protein, const char* options = nullptr) {
    const char* result = nullptr;
    int length = 0;
    // One call before the timing: the library, its tables and the first call's memory.
    const auto first_start = std::chrono::steady_clock::now();
    VntlDsk_unary_protein_func(protein.c_str(), 1013, options, &result, &length);
    const std::chrono::duration<double, std::milli> first_call =
        std::chrono::steady_clock::now() - first_start;
    std::size_t peak_above = 0;
    std::size_t held_most = 0;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    for (auto _ : state) {
        const std::size_t held = live_bytes.load();
        held_most = std::max(held_most, held);
        peak_bytes.store(held);
        if (VntlDsk_unary_protein_func(protein.c_str(), 1013, options, &result, &length) != 0) {
            state.SkipWithError(VntlDsk_latest_error_message());
            break;
        }
        benchmark::DoNotOptimize(result);
        peak_above = std::max(peak_above, peak_bytes.load() - held);
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    constexpr double kMegabyte = 1 << 20;
    state.counters["peak_heap_MB"] = static_cast<double>(peak_above) / kMegabyte;
    state.counters["held_MB"] = static_cast<double>(held_most) / kMegabyte;
    state.counters["first_call_ms"] = first_call.count();
    state.counters["page_faults"] =
        benchmark::Counter(static_cast<double>(after.ru_minflt - before.ru_minflt),
                           benchmark::Counter::kAvgIterations);
    state.counters["max_rss_MB"] = static_cast<double>(after.ru_maxrss) * 1024 / kMegabyte;
    state.counters["molfile_MB"] = static_cast<double>(length) / kMegabyte;
}

void BM_Molfile1013Peptide(benchmark::State& state) {
    molfile(state, bench::peptide(static_cast<int>(state.range(0))));
}

void BM_Molfile1013CrossingBridges(benchmark::State& state) {
    molfile(state, crossing_bridges(static_cast<int>(state.range(0))));
}

void BM_Molfile1013NestedBridges(benchmark::State& state) {
    molfile(state, nested_bridges(static_cast<int>(state.range(0))));
}

// Wrapped rows: bridges between rows that pass over residues, led through gaps in the rows.
// A cyclic peptide folded into two rows, residue 10 k + 5 bridged to the one half the ring
// further on: parallel bridges between the rows, settled at the end as far as they lie on
// something.
std::string ring_chords(int length) {
    std::string text = "(cyclo)-";
    const int half = length / 2;
    for (int i = 0; i < length; ++i) {
        const int k = i < half ? i : i - half;
        text += k % 10 == 5 ? "C(" + std::to_string(k / 10 + 1) + ")" : "A";
    }
    return text + "-(cyclo)";
}

void BM_Molfile1013RingChords(benchmark::State& state) {
    molfile(state, ring_chords(static_cast<int>(state.range(0))));
}

void BM_Molfile1013NestedBridgesWrapped(benchmark::State& state) {
    molfile(state, nested_bridges(static_cast<int>(state.range(0))), "residues-per-line=20");
}

void BM_Molfile1013CrossingBridgesWrapped(benchmark::State& state) {
    molfile(state, crossing_bridges(static_cast<int>(state.range(0))), "residues-per-line=7");
}

// The layout's last step alone, on a drawing laid out already: the grid of every atom and
// bond made, and the clashes looked for (and, for the crossing bridges, those left tried
// again).
void clash_step(benchmark::State& state, const std::string& text) {
    quorvane::Protein protein;
    std::istringstream in(text);
    quorvane::HvkReader().read(in, protein);
    quorvane::MoleculeBuilder builder(protein, quorvane::ExpansionMode::kAll);
    builder.layout();
    for (auto _ : state) {
        quorvane::remove_clashes(builder);
    }
}

void BM_ClashStepPeptide(benchmark::State& state) {
    clash_step(state, bench::peptide(static_cast<int>(state.range(0))));
}

void BM_ClashStepCrossingBridges(benchmark::State& state) {
    clash_step(state, crossing_bridges(static_cast<int>(state.range(0))));
}

}  // namespace

BENCHMARK(BM_ClashStepPeptide)->Arg(300)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClashStepCrossingBridges)
    ->Arg(300)
    ->Arg(3000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Molfile1013Peptide)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Molfile1013NestedBridges)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Molfile1013NestedBridgesWrapped)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Molfile1013RingChords)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Molfile1013CrossingBridgesWrapped)
    ->Arg(300)
    ->Arg(3000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Molfile1013CrossingBridges)
    ->Arg(300)
    ->Arg(3000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond);

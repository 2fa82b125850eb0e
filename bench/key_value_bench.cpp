// Option strings are read on every protein function call.
#include <benchmark/benchmark.h>

#include "core/base/key_value_reader.h"

// Times reading an option string of four key=value pairs, with a fresh reader each round that
// counts what next() yields until it returns false.
static void read_options(benchmark::State& state) {
    const char* text = "expansion-mode=all label-name=on h-mode=2 inline-mods=remove-unused";
    for (auto _ : state) {
        quorvane::KeyValueReader reader(text);
        int pairs = 0;
        while (reader.next()) {
            ++pairs;
        }
        // Consuming the count keeps the compiler from dropping the reading loop as dead work.
        benchmark::DoNotOptimize(pairs);
    }
}
BENCHMARK(read_options);

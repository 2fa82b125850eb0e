// The SD reader of the programs (functions server, clipboard import) on one record with many
// data items, as large as the reader takes (its data part is limited to 10,000,000
// characters, some 500,000 items): each item costs the same whatever the number before it.
//   DistinctItems: n items of different names.
//   ItemsRemovedAgain: n items, then each named again with an empty value, which removes it.
//   SameNameInOtherCases: n items of one name in changing letter cases, each replacing the last.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "clients/shared/sd_file_reader.h"

namespace {

using quorvane::client::TSDFileReader;

const std::string kMolfile =
    "bench\n  handmade\n\n  0  0  0  0  0  0  0  0  0  0999 V2000\nM  END\n";

std::string item(const std::string& name, const std::string& value) {
    return "> <" + name + ">\n" + value + "\n\n";
}

std::string item_name(std::size_t i) {
    return "item" + std::to_string(i);
}

// The name in the letter cases of the bits of i: "name", "Name", "nAme", "NAme", ...
std::string name_in_case(std::size_t i) {
    std::string name = "name";
    for (std::size_t k = 0; k < name.size(); ++k) {
        if ((i >> k) & 1) {
            name[k] = static_cast<char>(name[k] - 'a' + 'A');
        }
    }
    return name;
}

std::string record(std::size_t items, bool removed_again, bool one_name) {
    std::string text = kMolfile;
    for (std::size_t i = 0; i < items; ++i) {
        text += item(one_name ? name_in_case(i) : item_name(i), "v" + std::to_string(i));
    }
    for (std::size_t i = 0; removed_again && i < items; ++i) {
        text += "> <" + item_name(i) + ">\n\n";
    }
    return text + "$$$$\n";
}

void read_record(benchmark::State& state, bool removed_again, bool one_name) {
    const auto items = static_cast<std::size_t>(state.range(0));
    const std::string text = record(items, removed_again, one_name);
    for (auto _ : state) {
        TSDFileReader reader;
        reader.OpenText(text, "bench");
        benchmark::DoNotOptimize(reader.NextRecord());
        if (reader.Fields().size() != (removed_again ? 0 : one_name ? 1 : items)) {
            state.SkipWithError("the record read other items");
        }
    }
    state.SetComplexityN(state.range(0));
}

void DistinctItems(benchmark::State& state) {
    read_record(state, false, false);
}
void ItemsRemovedAgain(benchmark::State& state) {
    read_record(state, true, false);
}
void SameNameInOtherCases(benchmark::State& state) {
    read_record(state, false, true);
}

// Sizes 4 times apart up to the largest record the reader takes: 256,000 distinct items are
// 7.6 MB of data items, 128,000 items removed again 5.6 MB.
void sizes_up_to(benchmark::internal::Benchmark* benchmark, std::int64_t largest) {
    for (std::int64_t items = largest / 64; items <= largest; items *= 4) {
        benchmark->Arg(items);
    }
    benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(DistinctItems)->Apply([](auto* b) { sizes_up_to(b, 256000); });
BENCHMARK(ItemsRemovedAgain)->Apply([](auto* b) { sizes_up_to(b, 128000); });
BENCHMARK(SameNameInOtherCases)->Apply([](auto* b) { sizes_up_to(b, 256000); });

}  // namespace

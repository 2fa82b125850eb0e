// The Kivrel difference and its expression must stay under 100 ms for two 3000-residue chains
// with a few edits and for low-complexity chains (A^2000 against A^1000 K A^1000), linear and
// cyclic; its alignment takes time proportional to the product of the chain lengths.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "core/formats/kivrel/kivrel_diff.h"
#include "core/formats/kivrel/kivrel_reader.h"
#include "core/protein/model/protein.h"
#include "core/protein/residues/residue_definitions.h"
#include "testlib/protein_generator.h"

namespace {

using namespace quorvane;

void build(const std::string& sequence, bool cyclic, Protein& protein) {
    protein.clear();
    protein.name = "Ref";
    Chain* chain = protein.add_chain("A", sequence.size());
    for (const char letter : sequence) {
        chain->add_residue_letter(letter);
    }
    if (cyclic) {
        protein.add_lactam_cycle(chain->residues().front().get(), chain->residues().back().get(),
                                 ChainTerminal::kN, ChainTerminal::kC, LactamCycle::kLactam);
    }
}

// A random 3000-residue sequence, and the same with a substitution, a deletion, an insertion
// and residues before and after it.
std::pair<std::string, std::string> few_edits() {
    test::SeededRandom random(3000);
    std::string reference;
    for (int i = 0; i < 3000; ++i) {
        reference += residue_alphabet[static_cast<std::size_t>(random.below(20))];
    }
    std::string query = reference;
    query[700] = query[700] == 'W' ? 'Y' : 'W';
    query.erase(1500, 3);
    query.insert(2200, "GGS");
    query = "MK" + query + "LE";
    return {query, reference};
}

void difference(benchmark::State& state, const std::string& query_sequence,
                const std::string& reference_sequence, bool cyclic) {
    Protein query;
    Protein reference;
    build(query_sequence, cyclic, query);
    build(reference_sequence, cyclic, reference);
    std::size_t length = 0;
    for (auto _ : state) {
        KivrelDiff diff;
        diff.compute(query, reference);
        const std::string expression = diff.write();
        length = expression.size();
        benchmark::DoNotOptimize(expression);
    }
    state.counters["expression_length"] = static_cast<double>(length);
}

void BM_FewEdits(benchmark::State& state) {
    const auto [query, reference] = few_edits();
    difference(state, query, reference, state.range(0) != 0);
}
BENCHMARK(BM_FewEdits)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LowComplexity(benchmark::State& state) {
    const std::string query(2000, 'A');
    const std::string reference = std::string(1000, 'A') + "K" + std::string(1000, 'A');
    difference(state, query, reference, state.range(0) != 0);
}
BENCHMARK(BM_LowComplexity)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Applying the expression: the reader's time grows with the text and the chain.
void BM_ApplyFewEdits(benchmark::State& state) {
    const auto [query_sequence, reference_sequence] = few_edits();
    Protein query;
    Protein reference;
    build(query_sequence, false, query);
    build(reference_sequence, false, reference);
    KivrelDiff diff;
    diff.compute(query, reference);
    const std::string expression = diff.write();
    for (auto _ : state) {
        state.PauseTiming();
        Protein applied;
        build(reference_sequence, false, applied);
        state.ResumeTiming();
        std::istringstream in(expression);
        KivrelReader().read(in, applied);
    }
}
BENCHMARK(BM_ApplyFewEdits)->Unit(benchmark::kMillisecond);

}  // namespace

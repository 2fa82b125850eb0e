// Reading and writing HVK must grow linearly with the length of the text: 30, 300, 3000 and
// 30000 residues, every tenth a modified one, with bridges, lactam cycles, D forms and
// inline definitions throughout.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/hvk/hvk_writer.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/known_modifications.h"
#include "testlib/test_modifications.h"

namespace {

using namespace quorvane;

// Chains of up to 2000 residues made of the motif C A K E G D S C L T: the two cysteines
// bridged, K and D joined by a lactam bond, S in the D form, every other K acetylated (a
// known modification) and every T an inline one.
void build(int residues, Protein& protein) {
    test::register_known_modifications();
    protein.clear();
    ModificationTranslator& own = protein.make_inline_translator();
    const ResidueModificationPtr inline_thr =
        own.register_modification("O-acetyl-Thr", "", "", 'T', test::acetylated(17, 6), "", "");
    own.register_terminal_modification("Formyl", ChainTerminal::kN,
                                       test::terminal_group({"C"}, true), "");
    const ResidueModificationPtr acetyl_lysine = default_translator().name2modification("AcK");
    const std::string motif = "CAKEGDSCLT";
    Chain* chain = nullptr;
    for (int i = 0; i < residues; ++i) {
        if (i % 2000 == 0) {
            chain = protein.add_chain(std::string(1, static_cast<char>('A' + i / 2000)), 2000);
        }
        Residue* residue = chain->add_residue_letter(motif[static_cast<std::size_t>(i % 10)]);
        const int at = i % 10;
        if (at == 2 && (i / 10) % 2 == 0) {
            residue->set_modification(acetyl_lysine);
        } else if (at == 9) {
            residue->set_modification(inline_thr);
        } else if (at == 6) {
            residue->set_dform(true);
        }
        if (at == 7 && i >= 7 && chain->residues().size() >= 8) {
            const auto& list = chain->residues();
            protein.add_disulfide_bridge(list[list.size() - 8].get(), residue, "");
        }
        if (at == 5 && chain->residues().size() >= 4) {
            const auto& list = chain->residues();
            protein.add_lactam_cycle(list[list.size() - 4].get(), residue, LactamCycle::kSideChain,
                                     LactamCycle::kSideChain, LactamCycle::kLactam);
        }
    }
    protein.normalize_crosslinks();
    protein.name = "benchmark protein";
}

std::string text_of(int residues, bool three_letter) {
    Protein protein;
    build(residues, protein);
    return hvk_string({three_letter}, protein);
}

void BM_ReadHvk(benchmark::State& state, bool three_letter) {
    const int residues = static_cast<int>(state.range(0));
    const std::string text = text_of(residues, three_letter);
    HvkReader reader;
    Protein protein;
    for (auto _ : state) {
        std::istringstream in(text);
        read_hvk(reader, in, protein);
        benchmark::DoNotOptimize(protein.chains().size());
    }
    state.SetComplexityN(residues);
    state.SetItemsProcessed(state.iterations() * residues);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_WriteHvk(benchmark::State& state, bool three_letter) {
    const int residues = static_cast<int>(state.range(0));
    Protein protein;
    build(residues, protein);
    for (auto _ : state) {
        benchmark::DoNotOptimize(hvk_string({three_letter}, protein));
    }
    state.SetComplexityN(residues);
    state.SetItemsProcessed(state.iterations() * residues);
}

// 30 to 30,000 residues; the time should grow linearly.
void sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(30)->Arg(300)->Arg(3000)->Arg(30000);
    benchmark->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(BM_ReadHvk, one_letter, false)->Apply(sizes);
BENCHMARK_CAPTURE(BM_ReadHvk, three_letter, true)->Apply(sizes);
BENCHMARK_CAPTURE(BM_WriteHvk, one_letter, false)->Apply(sizes);
BENCHMARK_CAPTURE(BM_WriteHvk, three_letter, true)->Apply(sizes);

}  // namespace

// The canonical forms and the fingerprint must grow about linearly with the protein: 30, 300,
// 3000 and 30000 residues in chains of up to 2000, half of them rings of one repeated motif
// (the hardest case for choosing where a ring starts), with bridges, lactam cycles and D forms
// throughout.
#include <benchmark/benchmark.h>

#include <string>

#include "core/protein/canonical/canonical_form.h"
#include "core/protein/fingerprint/protein_fingerprint.h"
#include "core/protein/model/protein.h"

namespace {

using namespace quorvane;

// The motif C A K E G D S C L T: the cysteines bridged, K and D joined by a lactam bond, S in
// the D form. The residues go into an even number of chains of equal length, at most 2000
// each, and every other chain is closed into a ring, so that half of the residues lie in rings
// at every size and the sizes compare like with like.
void build(int residues, Protein& protein) {
    protein.clear();
    const std::string motif = "CAKEGDSCLT";
    const int chains = 2 * ((residues + 3999) / 4000);
    const int length = (residues + chains - 1) / chains;
    for (int c = 0; c < chains; ++c) {
        Chain* chain = protein.add_chain(std::string(1, static_cast<char>('A' + c)), length);
        for (int i = 0; i < length; ++i) {
            Residue* residue = chain->add_residue_letter(motif[static_cast<std::size_t>(i % 10)]);
            const int at = i % 10;
            if (at == 6) {
                residue->set_dform(true);
            }
            const auto& list = chain->residues();
            if (at == 7 && list.size() >= 8) {
                protein.add_disulfide_bridge(list[list.size() - 8].get(), residue, "");
            }
            if (at == 5 && list.size() >= 4) {
                protein.add_lactam_cycle(list[list.size() - 4].get(), residue,
                                         LactamCycle::kSideChain, LactamCycle::kSideChain,
                                         LactamCycle::kLactam);
            }
        }
        if (c % 2 == 1) {
            protein.add_lactam_cycle(chain->residues().front().get(),
                                     chain->residues().back().get(), ChainTerminal::kN,
                                     ChainTerminal::kC, LactamCycle::kLactam);
        }
    }
    protein.normalize_crosslinks();
}

void BM_Canonicalize(benchmark::State& state) {
    Protein protein;
    build(static_cast<int>(state.range(0)), protein);
    for (auto _ : state) {
        canonicalize(protein);
        benchmark::DoNotOptimize(protein.chains().size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Canonicalize)->Arg(30)->Arg(300)->Arg(3000)->Arg(30000)->Complexity();

void BM_CanonicalKey(benchmark::State& state) {
    Protein protein;
    build(static_cast<int>(state.range(0)), protein);
    for (auto _ : state) {
        benchmark::DoNotOptimize(canonical_key(protein));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CanonicalKey)->Arg(30)->Arg(300)->Arg(3000)->Arg(30000)->Complexity();

void BM_Fingerprint(benchmark::State& state) {
    Protein protein;
    build(static_cast<int>(state.range(0)), protein);
    for (auto _ : state) {
        ProteinFingerprint fingerprint;
        protein_fingerprint(protein, fingerprint);
        benchmark::DoNotOptimize(fingerprint_similarity(fingerprint, fingerprint));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Fingerprint)->Arg(30)->Arg(300)->Arg(3000)->Arg(30000)->Complexity();

}  // namespace

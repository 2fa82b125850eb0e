// The way back: all-atom peptides of 30, 300 and 3000 residues (D forms, bridged cysteines, a
// registered modification every 25 residues, an N-terminal acetyl) mapped onto proteins by the
// fragment finder, from the read molecule and from the molfile text. The time should grow
// linearly with the residue count; most of it is the InChI library naming each residue.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

#include "core/molecule/mdl/mdl_reader.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/fragments/fragment_finder.h"
#include "testlib/structure_mapping.h"
#include "testlib/test_modifications.h"

namespace {

using namespace quorvane;

// Every residue but pyrrolysine and the unknown one, with cysteines to bridge.
const std::string kPattern = "ACDEFGHIKLMNPQRSTVWYCU";

void register_modifications() {
    static const bool done = [] {
        default_translator().clear();
        test::register_keyed_modification("AcK", 'K', test::acetyl_lysine());
        test::register_keyed_terminal_modification("Acetyl", ChainTerminal::kN,
                                                   test::acetyl_terminal());
        return true;
    }();
    (void)done;
}

void make_peptide(Protein& protein, int length) {
    Chain* chain = protein.add_chain("A", static_cast<std::size_t>(length));
    chain->terminal(ChainTerminal::kN)
        ->set_modification(default_translator().name2terminal_modification("Acetyl", 0));
    Residue* open = nullptr;
    for (int i = 0; i < length; ++i) {
        const char letter = kPattern[static_cast<std::size_t>(i) % kPattern.size()];
        Residue* residue = chain->add_residue_letter(letter);
        if (letter == 'K' && i % 25 < 22) {
            residue->set_modification(default_translator().name2modification("AcK"));
        }
        residue->set_dform(i % 7 == 3);
        if (letter == 'C') {
            if (open != nullptr) {
                protein.add_disulfide_bridge(open, residue, "");
                open = nullptr;
            } else {
                open = residue;
            }
        }
    }
}

std::string peptide_molfile(int length) {
    register_modifications();
    Protein protein;
    make_peptide(protein, length);
    return test::built_molfile(protein);
}

void BM_MapMolecule(benchmark::State& state) {
    const std::string molfile = peptide_molfile(static_cast<int>(state.range(0)));
    const std::unique_ptr<Molecule> source = test::molecule_from_molfile(molfile);
    for (auto _ : state) {
        Protein protein;
        FragmentFinder finder(*source, protein);
        structure_to_protein(finder);
        benchmark::DoNotOptimize(protein.chains().size());
    }
    state.SetComplexityN(state.range(0));
    state.counters["atoms"] = static_cast<double>(source->atoms.size());
}
BENCHMARK(BM_MapMolecule)
    ->Arg(30)
    ->Arg(300)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_MapMolfile(benchmark::State& state) {
    const std::string molfile = peptide_molfile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Protein protein;
        test::map_molfile(molfile, protein);
        benchmark::DoNotOptimize(protein.chains().size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MapMolfile)->Arg(30)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

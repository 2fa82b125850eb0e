// The main road of the protein functions: protein text to all-atom molecule, then the
// laid-out molfile, the formula and monoisotopic mass, or the InChIKey; for 30, 300 and 3000
// residues. The growth from 300 to 3000 residues should be linear, also for the layout of a
// peptide whose every disulfide bridge first runs across the backbone; chains with bridges
// across most of the drawing have benchmarks of their own. The last benchmark times
// the InChI library on its own from the molfile of the same molecule, the yardstick of our
// InChIKey.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/molecule/formula/formula.h"
#include "core/molecule/inchi/inchi.h"
#include "core/molecule/inchi/inchi_input.h"
#include "core/molecule/mdl/mdl_writer.h"
#include "core/protein/model/protein.h"
#include "core/structure/builder/molecule_builder.h"

namespace {

using quorvane::ExpansionMode;
using quorvane::MoleculeBuilder;
using quorvane::Protein;

// Every residue but pyrrolysine and the unknown one, with cysteines to bridge.
const std::string kPattern = "ACDEFGHIKLMNPQRSTVWYCU";

std::string sequence(int length) {
    std::string text;
    while (static_cast<int>(text.size()) < length) {
        text += kPattern;
    }
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// The protein of a sequence, with neighbouring cysteines bridged in pairs.
void read_sequence(Protein& protein, const std::string& text) {
    protein.clear();
    quorvane::Chain* chain = protein.add_chain("A", text.size());
    quorvane::Residue* open = nullptr;
    for (char letter : text) {
        quorvane::Residue* residue = chain->add_residue_letter(letter);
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

void BM_LaidOutMolfile(benchmark::State& state) {
    const std::string text = sequence(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        Protein protein;
        read_sequence(protein, text);
        MoleculeBuilder builder(protein, ExpansionMode::kAll);
        builder.layout();
        std::ostringstream out;
        quorvane::MdlWriter::instance().write(builder.molecule(), out);
        bytes = out.str().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["molfile_bytes"] = static_cast<double>(bytes);
    state.SetComplexityN(state.range(0));
}

// Layout alone, of C(1)YKC(1) over and over with every atom: each bridge joins a cysteine
// drawn above the backbone to one drawn below, so that the layout's last step has a clash
// to clear for every four residues.
void BM_LayoutOfCrossingBridges(benchmark::State& state) {
    std::string text;
    while (static_cast<int>(text.size()) < state.range(0)) {
        text += "CYKC";
    }
    for (auto _ : state) {
        state.PauseTiming();
        Protein protein;
        read_sequence(protein, text);
        MoleculeBuilder builder(protein, ExpansionMode::kAll);
        builder.build();
        state.ResumeTiming();
        builder.layout();
        benchmark::DoNotOptimize(builder.molecule().atoms.front()->y);
    }
    state.SetComplexityN(state.range(0));
}

// Chains whose bridges join cysteines far apart, so that each bridge bond runs across much of
// the drawing, built with every atom, laid out and written as a molfile. kNested bridges
// C1...C50 at the start of an alanine chain to C50...C1 at its end; kPlain is the same chain
// without the bridges, its yardstick (the aim: at most 20 times as long). kRandom bridges 25
// pairs of cysteines at 50 random places (the same every run) of a chain of every other kind
// of residue (the aim: growing no faster than n^1.3 from 1,000 to 3,000 residues).
enum LongBridges { kPlain, kNested, kRandom };

// The places of the bridged cysteines, in pairs.
std::vector<std::pair<int, int>> long_bridges(LongBridges kind, int length) {
    std::vector<std::pair<int, int>> bridges;
    if (kind != kRandom) {
        for (int k = 0; k < 50; ++k) {
            bridges.emplace_back(k, length - 1 - k);
        }
        return bridges;
    }
    std::mt19937 random(59);
    std::vector<int> places(static_cast<std::size_t>(length));
    for (int k = 0; k < length; ++k) {
        places[static_cast<std::size_t>(k)] = k;
    }
    // The first 50 of a shuffle (Fisher-Yates on the generator's own numbers, the same on every
    // platform), paired in the order drawn.
    for (int k = 0; k < 50; ++k) {
        const auto pick = k + static_cast<int>(random() % static_cast<unsigned>(length - k));
        std::swap(places[static_cast<std::size_t>(k)], places[static_cast<std::size_t>(pick)]);
    }
    for (int k = 0; k < 50; k += 2) {
        const int a = places[static_cast<std::size_t>(k)];
        const int b = places[static_cast<std::size_t>(k + 1)];
        bridges.emplace_back(std::min(a, b), std::max(a, b));
    }
    return bridges;
}

void read_long_bridges(Protein& protein, LongBridges kind, int length) {
    const std::string filler = kind == kRandom ? "ADEFGHIKLMNPQRSTVWY" : "A";
    std::string text;
    while (static_cast<int>(text.size()) < length) {
        text += filler;
    }
    text.resize(static_cast<std::size_t>(length));
    const std::vector<std::pair<int, int>> bridges = long_bridges(kind, length);
    for (const auto& [from, to] : bridges) {
        text[static_cast<std::size_t>(from)] = 'C';
        text[static_cast<std::size_t>(to)] = 'C';
    }
    protein.clear();
    quorvane::Chain* chain = protein.add_chain("A", text.size());
    std::vector<quorvane::Residue*> residues;
    for (const char letter : text) {
        residues.push_back(chain->add_residue_letter(letter));
    }
    if (kind != kPlain) {
        for (const auto& [from, to] : bridges) {
            protein.add_disulfide_bridge(residues[static_cast<std::size_t>(from)],
                                         residues[static_cast<std::size_t>(to)], "");
        }
    }
}

// Arguments: the kind of chain and its length in residues.
void BM_MolfileOfLongBridges(benchmark::State& state) {
    const auto kind = static_cast<LongBridges>(state.range(0));
    const int length = static_cast<int>(state.range(1));
    for (auto _ : state) {
        Protein protein;
        read_long_bridges(protein, kind, length);
        MoleculeBuilder builder(protein, ExpansionMode::kAll);
        builder.layout();
        std::ostringstream out;
        quorvane::MdlWriter::instance().write(builder.molecule(), out);
        benchmark::DoNotOptimize(out.str().size());
    }
    state.SetLabel(kind == kPlain ? "plain" : kind == kNested ? "nested" : "random");
}

void BM_FormulaAndMass(benchmark::State& state) {
    const std::string text = sequence(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Protein protein;
        read_sequence(protein, text);
        MoleculeBuilder builder(protein, ExpansionMode::kCondensed);
        builder.build();
        quorvane::Formula formula(builder.molecule());
        formula.expand_residue_atoms();
        benchmark::DoNotOptimize(formula.text());
        benchmark::DoNotOptimize(formula.monoisotopic_mass());
    }
    state.SetComplexityN(state.range(0));
}

void BM_InChIKey(benchmark::State& state) {
    const std::string text = sequence(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Protein protein;
        read_sequence(protein, text);
        MoleculeBuilder builder(protein, ExpansionMode::kAll);
        builder.build();
        benchmark::DoNotOptimize(quorvane::inchi_key(builder.molecule()));
    }
    state.SetComplexityN(state.range(0));
}

// The InChI library's molfile entry, bound by hand: the yardstick, not part of the product.
struct InChIOutput {
    char* inchi;
    char* aux_info;
    char* message;
    char* log;
};
using MakeFromMolfile = int (*)(const char*, const char*, InChIOutput*);
using FreeOutput = void (*)(InChIOutput*);
using KeyFromInChI = int (*)(const char*, int, int, char*, char*, char*);

void BM_InChILibraryFromMolfile(benchmark::State& state) {
    void* library = dlopen("libinchi.so.1.07", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        state.SkipWithError("libinchi.so.1.07 not found");
        return;
    }
    auto make = reinterpret_cast<MakeFromMolfile>(dlsym(library, "MakeINCHIFromMolfileText"));
    auto release = reinterpret_cast<FreeOutput>(dlsym(library, "FreeINCHI"));
    auto key_of = reinterpret_cast<KeyFromInChI>(dlsym(library, "GetINCHIKeyFromINCHI"));
    Protein protein;
    read_sequence(protein, sequence(static_cast<int>(state.range(0))));
    MoleculeBuilder builder(protein, ExpansionMode::kAll);
    builder.build();
    std::ostringstream out;
    quorvane::MdlWriter::instance().write(builder.molecule(), out);
    const std::string molfile = out.str();
    // Its standard options; large molecules need their own mode, which costs time.
    const bool large = builder.molecule().atoms.size() > quorvane::kStandardInChIAtomLimit;
    const std::string options =
        std::string("-WarnOnEmptyStructure -ChiralFlagON") + (large ? " -LargeMolecules" : "");
    for (auto _ : state) {
        InChIOutput output{};
        make(molfile.c_str(), options.c_str(), &output);
        char key[32];
        char extra1[80];
        char extra2[80];
        key_of(output.inchi, 0, 0, key, extra1, extra2);
        benchmark::DoNotOptimize(key);
        release(&output);
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_LaidOutMolfile)->Arg(30)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutOfCrossingBridges)
    ->Arg(32)
    ->Arg(300)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_MolfileOfLongBridges)
    ->Args({kPlain, 1000})
    ->Args({kNested, 1000})
    ->Args({kRandom, 1000})
    ->Args({kRandom, 3000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormulaAndMass)->Arg(30)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InChIKey)->Arg(30)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InChILibraryFromMolfile)->Arg(30)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace

// Every modification name a reader meets is looked up in the registry, first in the protein's
// inline registry (usually a miss) and then in the default one.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/registry/modification_translator.h"

namespace {

using quorvane::ModificationTranslator;

// 2000 modifications on Lys sharing one structure, each with an alternative name.
ModificationTranslator* make_registry() {
    // Owned by the unique_ptr in filled_registry once returned.
    auto* translator = new ModificationTranslator;
    // One two-atom structure, N bonded to C with attachment point 1 on N and 2 on C, shared by all
    // 2000 registrations through the shared_ptr.
    auto structure = std::make_shared<quorvane::Molecule>("", quorvane::default_periodic_table());
    quorvane::Atom* n = structure->add_atom("N", 0, 0);
    quorvane::Atom* c = structure->add_atom("C", 1, 0);
    structure->add_bond(n, c, 1);
    structure->set_attachment_point(1, n);
    structure->set_attachment_point(2, c);
    for (int i = 0; i < 2000; ++i) {
        const std::string name = "Modification" + std::to_string(i);
        translator->register_modification(name, "", "", 'K', structure, "", "");
        // Each alternative name "alt-ModificationN" points back to its primary name.
        translator->register_alt_name("alt-" + name, name, ModificationTranslator::kNoTransform);
    }
    return translator;
}

const ModificationTranslator& filled_registry() {
    // Built on first use and shared by the four benchmarks, so building the registry is never
    // timed.
    static const std::unique_ptr<ModificationTranslator> registry(make_registry());
    return *registry;
}

void look_up(benchmark::State& state, const std::string& name) {
    const ModificationTranslator& registry = filled_registry();
    // Stays empty, so each lookup misses it before reaching the filled registry.
    ModificationTranslator inline_registry;
    for (auto _ : state) {
        char transform = 0;
        benchmark::DoNotOptimize(
            registry.try_any_name2modification(name, transform, &inline_registry));
    }
}

void exact_name(benchmark::State& state) {
    look_up(state, "Modification1234");
}
void other_case(benchmark::State& state) {
    look_up(state, "MODIFICATION1234");
}
void alternative_name(benchmark::State& state) {
    // Differs from the stored "alt-Modification1234" in the case of both parts.
    look_up(state, "ALT-modification1234");
}
// Matches no primary or alternative name.
void unknown_name(benchmark::State& state) {
    look_up(state, "Unknown1234");
}

BENCHMARK(exact_name);
BENCHMARK(other_case);
BENCHMARK(alternative_name);
BENCHMARK(unknown_name);

}  // namespace

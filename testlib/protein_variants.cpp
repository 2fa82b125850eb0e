/*
 * Builds test variants of a protein in place. rearrange_protein writes the same molecule another
 * way by rotating cyclic chains and shuffling the chain order. mutate_protein hands the mutation
 * kind to one of three helpers, each of which edits one detail and returns whether anything
 * changed. Each public call builds its own SeededRandom from the seed, and the helpers draw from
 * it in the order the code runs. The helpers gather non-owning residue pointers from every chain
 * through all_residues.
 */
#include "testlib/protein_variants.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "core/protein/errors.h"
#include "core/protein/model/protein.h"
#include "testlib/protein_generator.h"

namespace quorvane::test {
namespace {

// Shuffles from the last element down to index 1, swapping each with the element at random.below(i
// + 1); the loop does not run for zero or one element.
template <class T>
void shuffle(std::vector<T>& items, SeededRandom& random) {
    for (int i = static_cast<int>(items.size()) - 1; i > 0; --i) {
        std::swap(items[static_cast<std::size_t>(i)],
                  items[static_cast<std::size_t>(random.below(i + 1))]);
    }
}

// Non-owning pointers to every residue, chain by chain, in each chain's residue order.
std::vector<Residue*> all_residues(const Protein& protein) {
    std::vector<Residue*> residues;
    for (const auto& chain : protein.chains()) {
        for (const auto& residue : chain->residues()) {
            residues.push_back(residue.get());
        }
    }
    return residues;
}

// Tries the residues in shuffled order. A D residue becomes L at once. Otherwise the D form is
// set, and the residue counts only if dform() then reads true.
bool flip_stereo_centre(SeededRandom& random, Protein& protein) {
    std::vector<Residue*> residues = all_residues(protein);
    shuffle(residues, random);
    for (Residue* residue : residues) {
        if (residue->dform()) {
            residue->set_dform(false);
            return true;
        }
        residue->set_dform(true);
        if (residue->dform()) {
            return true;
        }
    }
    return false;
}

// Only modified chain ends and modified residues are candidates, each drawn with equal weight.
bool drop_modification(SeededRandom& random, Protein& protein) {
    std::vector<Residue*> residues = all_residues(protein);
    std::vector<ChainTerminal*> ends;
    for (const auto& chain : protein.chains()) {
        // Terminals 0 and 1 of each chain are checked, so a chain adds zero, one or two ends.
        for (int terminal = 0; terminal < 2; ++terminal) {
            if (chain->terminal(terminal)->modification()) {
                ends.push_back(chain->terminal(terminal));
            }
        }
    }
    std::erase_if(residues, [](const Residue* residue) { return !residue->modification(); });
    const int total = static_cast<int>(residues.size() + ends.size());
    if (total == 0) {
        return false;
    }
    const int pick = random.below(total);
    // Draws index the ends first, then the residues: with 2 modified ends and 3 modified residues,
    // total is 5 and pick 3 selects residues[1].
    if (pick < static_cast<int>(ends.size())) {
        ends[static_cast<std::size_t>(pick)]->set_modification(nullptr);
        return true;
    }
    Residue* residue = residues[static_cast<std::size_t>(pick) - ends.size()];
    // The plain residue keeps the D form where it has one.
    residue->chain()->replace_residue(residue->index(), residue->residue_number(), nullptr,
                                      residue->dform());
    return true;
}

bool add_lactam(SeededRandom& random, Protein& protein) {
    std::vector<Residue*> residues = all_residues(protein);
    if (residues.size() < 2) {
        return false;
    }
    // Gives up after 200 draws, so a protein whose side chains are all in cycles returns false.
    for (int attempt = 0; attempt < 200; ++attempt) {
        Residue* one = random.pick(residues);
        Residue* two = random.pick(residues);
        if (one == two) {
            continue;
        }
        // Orders the pair so the first argument precedes the second.
        if (two->precedes(*one)) {
            std::swap(one, two);
        }
        try {
            protein.add_lactam_cycle(one, two, LactamCycle::kSideChain, LactamCycle::kSideChain,
                                     LactamCycle::kLactam);
            // Runs only after a successful add, before reporting success.
            protein.normalize_crosslinks();
            return true;
        } catch (const ProteinError&) {
            // A side chain already in a cycle: draw again.
        }
    }
    return false;
}

}  // namespace

void rearrange_protein(std::uint64_t seed, Protein& protein) {
    SeededRandom random(seed);
    for (const auto& chain : protein.chains()) {
        if (chain->cyclic()) {
            // Rotation draws come before the chain shuffle, so reordering these loops changes the
            // result for a given seed.
            chain->rotate_residues(random.below(static_cast<int>(chain->residues().size())));
        }
    }
    std::vector<int> order(protein.chains().size());
    std::iota(order.begin(), order.end(), 0);
    shuffle(order, random);
    protein.reorder_chains(order);
}

bool mutate_protein(ProteinMutation mutation, std::uint64_t seed, Protein& protein) {
    SeededRandom random(seed);
    switch (mutation) {
        case ProteinMutation::kStereoCentre:
            return flip_stereo_centre(random, protein);
        case ProteinMutation::kModificationSite:
            return drop_modification(random, protein);
        case ProteinMutation::kCrosslink:
            return add_lactam(random, protein);
    }
    // Reached only for a value outside the three enumerators; nothing is changed.
    return false;
}

std::string mutation_name(ProteinMutation mutation) {
    switch (mutation) {
        case ProteinMutation::kStereoCentre:
            return "stereo centre";
        case ProteinMutation::kModificationSite:
            return "modification site";
        case ProteinMutation::kCrosslink:
            return "crosslink";
    }
    return "?";
}

}  // namespace quorvane::test

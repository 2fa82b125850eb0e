#pragma once
// Test helper: another writing of the same protein, and proteins that differ from a given one
// in exactly one chemical detail, for the tests of canonical forms and protein keys.

#include <cstdint>
#include <string>

namespace quorvane {
class Protein;
}

namespace quorvane::test {

// The same molecule written otherwise: every cyclic chain opened at a random residue and the
// chains in a random order.
void rearrange_protein(std::uint64_t seed, Protein& protein);

enum class ProteinMutation {
    // One residue changes between its L and D form.
    kStereoCentre,
    // One residue or chain end loses its modification.
    kModificationSite,
    // One lactam bond is added between two free side chains.
    kCrosslink,
};

// Changes one detail of the given kind, chosen by the seed; false (and nothing changed) when
// the protein has nothing of that kind to change. Each mutation changes a count (D forms,
// modifications, crosslinks), so the result is never the same molecule.
bool mutate_protein(ProteinMutation mutation, std::uint64_t seed, Protein& protein);

std::string mutation_name(ProteinMutation mutation);

}  // namespace quorvane::test

#pragma once
// Test helper: structural comparison of two proteins, for round trips through texts.

#include <string>

namespace quorvane {
class Protein;
}

namespace quorvane::test {

// What the comparison looks at besides chains, residues, residue numbers, D forms,
// modifications, terminal modifications, cyclic flags and crosslinks, which it always
// compares. Two modification records are equal when they are the same record, or when both
// belong to the default registry or both do not, and their kind, name, base residue and
// structure key agree.
struct ProteinComparison {
    bool name_and_id = true;
    bool comments = true;
    bool chain_names = true;
    bool unexpressed_sequences = true;
    bool bridge_names = true;
    // The inline registries hold equal records under the same names; a missing registry
    // equals an empty one.
    bool inline_registries = true;
};

// Empty when the proteins are equal, else the first difference found, for example
// "chain B residue 3: modification 'Foo' differs from 'Bar'".
std::string protein_difference(const Protein& a, const Protein& b,
                               const ProteinComparison& comparison = {});

}  // namespace quorvane::test

#pragma once
// Test helper: random proteins from a seed, for property tests of readers, writers and
// protein functions. The same seed and options give the same protein on every platform and
// run. Proteins are built through the model's own operations and end with
// normalize_crosslinks, as every reader leaves them.

#include <cstdint>
#include <string>
#include <vector>

namespace quorvane {
class ModificationTranslator;
class Protein;
}  // namespace quorvane

namespace quorvane::test {

// SplitMix64: small, fast and fixed, unlike the distributions of <random>.
class SeededRandom {
  public:
    explicit SeededRandom(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next();
    // 0..n-1; 0 for n <= 0.
    int below(int n);
    // lower..upper, both included.
    int between(int lower, int upper);
    bool percent(int chance);

    template <class T>
    const T& pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))];
    }

  private:
    std::uint64_t state_;
};

struct ProteinGeneratorOptions {
    int min_chains = 1;
    int max_chains = 4;  // at most 26
    int min_residues = 1;
    int max_residues = 12;  // per chain
    // Chances in percent per residue or chain end.
    int modified_residue_percent = 15;
    int modified_terminal_percent = 15;
    int dform_percent = 15;
    int cyclic_chain_percent = 15;
    // Share of cysteines and selenocysteines among the plain residues, so bridges find ends.
    int bridgeable_percent = 12;
    int max_bridges = 3;
    // Lactam and thioether cycles between side chains and chain ends.
    int max_cycles = 3;
    int thioether_percent = 40;
    bool inter_chain_crosslinks = true;
    // Residue and terminal modifications defined in the protein's own inline registry, with
    // names that test every escape of the texts (commas, brackets, label look-alikes); some
    // are registered without being used.
    int max_inline_modifications = 3;
    // A registry whose records the protein may use besides its inline ones (usually the
    // default registry); null for none. Inline names never collide with its names.
    const ModificationTranslator* known = nullptr;
    // Protein name (with blanks, quotes, tabs, line breaks and NUL when awkward) and ID.
    bool name_and_id = true;
    bool awkward_protein_names = true;
    // Parts that HVK does not carry: comments, chain names other than the locant,
    // unexpressed leading and trailing sequences.
    bool comments = false;
    bool chain_names = false;
    bool unexpressed_sequences = false;
};

class ProteinGenerator {
  public:
    explicit ProteinGenerator(ProteinGeneratorOptions options = {}) : options_(options) {}

    // Clears the protein and fills it.
    void generate(std::uint64_t seed, Protein& protein) const;

    const ProteinGeneratorOptions& options() const { return options_; }

  private:
    ProteinGeneratorOptions options_;
};

// Names that pass the modification name rules but stress every text that carries them.
const std::vector<std::string>& awkward_modification_names();

}  // namespace quorvane::test

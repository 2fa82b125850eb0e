/*
 * Handles the protein's own data outside its crosslinks: checking the id, keeping comment lines,
 * making the inline registry on first request, appending chains, looking chains up by locant, and
 * keeping chain indexes equal to list positions.
 */
#include "core/protein/model/protein.h"

#include <utility>

#include "core/base/text_utils.h"
#include "core/protein/errors.h"
#include "core/protein/registry/modification_translator.h"

namespace quorvane {
namespace {

bool is_id_character(char c) {
    // Lowercase letters are refused.
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

Protein::Protein() : name("Untitled") {}

Protein::~Protein() = default;

void Protein::set_id(const std::string& id) {
    // Every character is checked before the id is stored, so a refused id leaves the old one in
    // place.
    for (const char c : id) {
        if (!is_id_character(c)) {
            throw ProteinError("Invalid character '" + char_for_message(c) + "' in ID value '" +
                               id + "'. Only uppercase alphanumerics and underscore allowed.");
        }
    }
    id_ = id;
}

void Protein::add_comment(std::string line) {
    comments_.push_back(std::move(line));
}

ModificationTranslator& Protein::make_inline_translator() {
    // Only the first call makes the registry; later calls return the same one until clear().
    if (!inline_translator_) {
        inline_translator_ = std::make_unique<ModificationTranslator>();
    }
    return *inline_translator_;
}

void Protein::clear() {
    name.clear();
    id_.clear();
    comments_.clear();
    // Crosslinks first: they point into the chains.
    lactam_cycles_.clear();
    disulfide_bridges_.clear();
    chains_.clear();
    // After the reset, inline_translator() returns null again.
    inline_translator_.reset();
}

Chain* Protein::add_chain(const std::string& chain_name, std::size_t capacity) {
    // The limit keeps every locant within 'A'..'Z'.
    if (chains_.size() >= kMaxChains) {
        throw ProteinError("Cannot add new chain. Only chains 'A'..'Z' are currently supported.");
    }
    // The new chain's index is the current count: with two chains it becomes chain 2, locant 'C'.
    const int index = static_cast<int>(chains_.size());
    chains_.push_back(std::unique_ptr<Chain>(new Chain(this, index, chain_name, capacity)));
    return chains_.back().get();
}

Chain* Protein::chain_by_locant(char letter) const {
    // Lowercase locants give an index of 32 or more and characters before 'A' a negative one, so
    // both are refused.
    const int index = letter - 'A';
    if (index < 0 || index >= static_cast<int>(chains_.size())) {
        throw ProteinError("Chain locant '" + char_for_message(letter) +
                           "' out of range - protein has " + to_string(chains_.size()) +
                           " chains.");
    }
    return chains_[static_cast<std::size_t>(index)].get();
}

void Protein::renumber_chains() {
    for (std::size_t i = 0; i < chains_.size(); ++i) {
        chains_[i]->index_ = static_cast<int>(i);
    }
}

}  // namespace quorvane

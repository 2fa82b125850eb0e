#pragma once
// Reuse of the InChI library's answers within one task that names many small structures, most
// of them drawn alike (a protein's residues: twenty kinds and a few modifications, repeated
// along the chain). An input whose exact description (InChIInput::reuse_key) was seen before
// gets the text the library gave then; the library runs only for the others.

#include <cstddef>
#include <string>
#include <unordered_map>

namespace quorvane {

class InChIInput;

class InChICache {
  public:
    // The InChI text of the input, from the library or from an earlier input with the same
    // description. Failures are not remembered: the library is asked again.
    std::string inchi_text(InChIInput& input);

    // The InChIKey of an InChI text, computed once per text.
    std::string key_from_inchi(const std::string& inchi);

    // How many inputs were not found and went on to the library.
    std::size_t library_runs() const { return library_runs_; }

  private:
    std::unordered_map<std::string, std::string> texts_;
    std::unordered_map<std::string, std::string> keys_;
    std::size_t library_runs_ = 0;
};

}  // namespace quorvane

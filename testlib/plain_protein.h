#pragma once
// Test helper: the text of a protein of that many residues, the twenty common ones in turn,
// "H-ACDEF...-OH", as tests of large proteins use it.

#include <cstddef>
#include <string>

namespace quorvane::test {

inline std::string plain_protein(int residues) {
    static const std::string kAlphabet = "ACDEFGHIKLMNPQRSTVWY";
    std::string text = "H-";
    for (int i = 0; i < residues; ++i) {
        text += kAlphabet[static_cast<std::size_t>(i) % kAlphabet.size()];
    }
    return text + "-OH";
}

}  // namespace quorvane::test

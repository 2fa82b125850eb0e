#pragma once
// HVK text of a peptide of any length: every residue kind in turn, a D form every seventh.

#include <cstddef>
#include <string>

namespace bench {

inline std::string peptide(int length) {
    static const std::string kPattern = "ACDEFGHIKLMNPQRSTVWY";
    std::string text = "H-";
    for (int i = 0; i < length; ++i) {
        if (i % 7 == 3) {
            text += "{d}";
        }
        text += kPattern[static_cast<std::size_t>(i) % kPattern.size()];
    }
    return text + "-OH";
}

}  // namespace bench

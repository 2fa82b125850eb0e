#pragma once
// Proteins written as plain HVK: "H-", one-letter codes, "-OH" and nothing more (a pasted
// text's leading blanks and byte-order mark aside). Their formula and masses need no protein
// model, only the count of each residue kind, so the formula and mass functions answer them in
// one pass over the text, as fast as the letters can be counted.

#include <optional>
#include <string_view>

#include "core/molecule/formula/formula.h"

namespace quorvane {

// The formula of such a text, residue atoms expanded: the formula of the protein it reads as.
// Nothing for any other text, which the readers take as before.
std::optional<Formula> plain_hvk_formula(std::string_view text);

}  // namespace quorvane

#include "core/api/result_limit.h"

#include <algorithm>
#include <string>

#include "core/api/errors.h"
#include "core/api/protein_input.h"

namespace quorvane {
namespace {

// The functions that write every residue at least once: sequences, the notations, sequence
// render info, the normalised texts, the InChI (each residue's atoms), the protein key and the
// listing.
constexpr int kOnePerResidue[] = {1003, 1006, 1008, 1009, 1010, 1011, 1012,
                                  1014, 1016, 1018, 1021, 1023, 1025};
// Also at least an atom line per residue, unless options choose proxies or shortened chains.
constexpr int kOnePerResidueWithoutOptions[] = {1013, 1015};

bool writes_every_residue(int code, const char* options) {
    if (std::find(std::begin(kOnePerResidue), std::end(kOnePerResidue), code) !=
        std::end(kOnePerResidue)) {
        return true;
    }
    const bool no_options = options == nullptr || *options == '\0';
    return no_options && std::find(std::begin(kOnePerResidueWithoutOptions),
                                   std::end(kOnePerResidueWithoutOptions),
                                   code) != std::end(kOnePerResidueWithoutOptions);
}

std::size_t residue_count(const Protein& protein) {
    std::size_t count = 0;
    for (const auto& chain : protein.chains()) {
        count += chain->residues().size();
    }
    return count;
}

}  // namespace

void check_result_limit(const ProteinInput& input, int code, const char* options,
                        std::size_t limit) {
    if (limit == 0 || input.is_molfile || !writes_every_residue(code, options)) {
        return;
    }
    const std::size_t fewest = residue_count(input.protein);
    if (fewest > limit) {
        throw ResultTooLargeError("The result would be at least " + std::to_string(fewest) +
                                  " characters long, more than the " + std::to_string(limit) +
                                  " asked for.");
    }
}

}  // namespace quorvane

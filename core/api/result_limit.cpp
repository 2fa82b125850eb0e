#include "core/api/result_limit.h"

#include <algorithm>
#include <string>

#include "core/api/errors.h"
#include "core/api/protein_input.h"
#include "core/api/vantrel_desktop.h"

namespace quorvane {
namespace {

// The functions that write every residue at least once: sequences, the notations, sequence
// render info, the normalised texts, the InChI (each residue's atoms), the protein key and the
// listing.
constexpr int kOnePerResidue[] = {VNTLDSK_FULL_SEQUENCE,
                                  VNTLDSK_SEQUENCE,
                                  VNTLDSK_AS_HVK,
                                  VNTLDSK_AS_FASTA,
                                  VNTLDSK_AS_UNIPROT,
                                  VNTLDSK_AS_GPMAW,
                                  VNTLDSK_AS_HELM,
                                  VNTLDSK_SEQUENCE_RENDER_INFO,
                                  VNTLDSK_NORMALIZED_SEQUENCE,
                                  VNTLDSK_CANONICAL_HVK,
                                  VNTLDSK_INCHI,
                                  VNTLDSK_PROTEIN_KEY,
                                  VNTLDSK_RESIDUE_LISTING};
// Also at least an atom line per residue, unless options choose proxies or shortened chains.
constexpr int kOnePerResidueWithoutOptions[] = {VNTLDSK_AS_MOLFILE, VNTLDSK_MOLECULE_RENDER_INFO};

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

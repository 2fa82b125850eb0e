// The fragment finder names residues and chain ends through one InChI cache per mapping. Over
// generated proteins of every feature, built and laid out, every fragment must get from a
// cache shared by all of them the same InChI text and key as from the library alone, and the
// cache must spare most library runs.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/molecule/inchi/inchi.h"
#include "core/molecule/inchi/inchi_cache.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/errors.h"
#include "core/structure/fragments/fragment_finder.h"
#include "testlib/known_modifications.h"
#include "testlib/protein_generator.h"
#include "testlib/structure_mapping.h"

namespace quorvane {
namespace {

// The known records bring residue and terminal modifications, chiral and flat; the cut does
// not need their keys.
class InChIReuseTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { test::register_known_modifications(); }
    static void TearDownTestSuite() { test::clear_known_modifications(); }
};

// The protein's all-atom molfile, drawn in one row or laid out (rows wrapped, rings folded).
std::string molfile_of(const Protein& protein, bool laid_out) {
    MoleculeBuilder builder(protein, ExpansionMode::kAll);
    if (laid_out) {
        builder.layout(7);
    } else {
        builder.build();
    }
    return test::molfile_of(builder.molecule());
}

struct Tally {
    std::size_t fragments = 0;
};

void expect_same_names(const std::vector<Atom*>& atoms, const std::vector<Bond*>& bonds,
                       const std::vector<Atom*>& points, const Atom* rgroup, InChICache& cache,
                       Tally& tally) {
    ++tally.fragments;
    const std::string alone = rgroup != nullptr
                                  ? fragment_inchi_string_with_rgroup(atoms, bonds, rgroup)
                                  : fragment_inchi_string(atoms, bonds, points);
    const std::string reused = rgroup != nullptr
                                   ? fragment_inchi_string_with_rgroup(atoms, bonds, rgroup, &cache)
                                   : fragment_inchi_string(atoms, bonds, points, &cache);
    ASSERT_EQ(reused, alone);
    EXPECT_EQ(cache.key_from_inchi(reused), inchi_key_from_inchi(alone));
}

// Cuts the molecule as the finder does and names every residue and chain end both ways.
void check_fragments(const Molecule& source, InChICache& cache, Tally& tally) {
    MappingState state(source);
    find_backbone_motifs(state, source);
    assemble_chains(state);
    collect_fragments(state);
    for (const auto& chain : state.chains) {
        for (const BackboneMotif* motif : chain->motifs) {
            expect_same_names(motif->atoms, motif->bonds, {motif->n, motif->c}, nullptr, cache,
                              tally);
        }
        for (const TerminalFragment* end : {&chain->n_terminal, &chain->c_terminal}) {
            if (!end->atoms.empty()) {
                expect_same_names(end->atoms, end->bonds, {}, end->terminal_atom, cache, tally);
            }
        }
    }
}

TEST_F(InChIReuseTest, GeneratedProteinsGetTheLibrarysNamesFromTheCache) {
    test::ProteinGeneratorOptions options;
    options.known = &default_translator();
    options.min_residues = 2;
    options.max_residues = 16;
    const test::ProteinGenerator generator(options);
    InChICache cache;
    Tally tally;
    for (std::uint64_t seed = 1; seed <= 80; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Protein protein;
        generator.generate(seed, protein);
        for (const bool laid_out : {false, true}) {
            SCOPED_TRACE(laid_out ? "laid out" : "in a row");
            std::string molfile;
            try {
                molfile = molfile_of(protein, laid_out);
            } catch (const MoleculeBuilderError&) {
                continue;  // chemistry the builder refuses has no structure to cut
            }
            try {
                check_fragments(*test::molecule_from_molfile(molfile), cache, tally);
            } catch (const FragmentFinderError&) {
                // Cutting refused; the fragments named before still count.
            }
        }
    }
    EXPECT_GT(tally.fragments, 500u);
    // Twenty-odd residues in a few drawings, a few modifications and chain ends.
    EXPECT_LT(cache.library_runs(), tally.fragments / 3);
}

}  // namespace
}  // namespace quorvane

// Arbitrary molecules through the fragment finder: every molfile under the test data, and
// peptides edited at random (seeded) by deleting atoms, adding bonds, changing elements, bond
// orders, wedges, charges and isotopes. Each ends in a consistent protein that builds, or in a
// clear error of the library; never in a crash, a sanitizer finding or a foreign error.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/errors.h"
#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/errors.h"
#include "core/molecule/mdl/mdl_reader.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/errors.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/errors.h"
#include "core/structure/fragments/fragment_finder.h"
#include "testlib/atom_conservation.h"
#include "testlib/protein_consistency.h"
#include "testlib/protein_generator.h"
#include "testlib/structure_mapping.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> molfiles_under(const std::vector<std::string>& folders) {
    std::vector<fs::path> files;
    for (const std::string& folder : folders) {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file() && entry.path().extension() == ".mol") {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::unique_ptr<Molecule> read_molfile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    auto molecule = std::make_unique<Molecule>();
    MdlReader::instance().read(in, *molecule);
    return molecule;
}

// The outcome of mapping: "protein", or the failure as the exported interface reports it.
// Fails the test for an error that is not one of the library's own.
std::string map_outcome(const Molecule& source) {
    Protein protein;
    FragmentFinder finder(source, protein);
    try {
        structure_to_protein(finder);
    } catch (const FragmentFinderError&) {
        return "FragmentFinderError";
    } catch (const ProteinError&) {
        return "ProteinError";
    } catch (const InChIGeneratorError&) {
        return "InChIGeneratorError";
    } catch (const ValenceError&) {
        // An invented modification whose structure breaks the valence rules.
        return "ValenceError";
    } catch (const FormulaError&) {
        return "FormulaError";
    } catch (const std::exception& error) {
        ADD_FAILURE() << "unexpected " << describe_exception(error);
        return "unexpected";
    }
    test::expect_consistent(protein);
    // A mapped protein builds, or the builder refuses it with its own error; what builds holds
    // every atom of the source.
    try {
        MoleculeBuilder builder(protein, ExpansionMode::kAll);
        builder.build();
        EXPECT_EQ(test::atom_conservation_failure(source, builder.molecule()), "")
            << test::mapped_summary(protein);
    } catch (const MoleculeBuilderError&) {
    } catch (const MoleculeMapperError&) {
    }
    return "protein";
}

TEST(HostileMappingTest, EveryMolfileOfTheTestDataMapsOrFailsCleanly) {
    std::set<std::string> outcomes;
    int read = 0;
    for (const fs::path& path :
         molfiles_under({"../molecule/testdata", "../protein/residues", "testdata"})) {
        SCOPED_TRACE(path.string());
        std::unique_ptr<Molecule> molecule;
        try {
            molecule = read_molfile(path);
        } catch (const MdlReaderError&) {
            continue;
        }
        ++read;
        outcomes.insert(map_outcome(*molecule));
    }
    EXPECT_GT(read, 50);
    EXPECT_TRUE(outcomes.contains("protein"));
    EXPECT_TRUE(outcomes.contains("FragmentFinderError"));
}

// One random edit of a molecule.
void edit(Molecule& molecule, test::SeededRandom& random) {
    static const std::vector<std::string> elements = {"C", "N", "O", "S", "Se", "H", "X", "Cl"};
    const int atom_count = static_cast<int>(molecule.atoms.size());
    const int bond_count = static_cast<int>(molecule.bonds.size());
    if (atom_count < 2) {
        return;
    }
    Atom* atom = molecule.atoms[static_cast<std::size_t>(random.below(atom_count))];
    switch (random.below(8)) {
        case 0:
            molecule.remove_atom(atom);
            break;
        case 1: {
            Atom* other = molecule.atoms[static_cast<std::size_t>(random.below(atom_count))];
            if (other != atom) {
                molecule.add_bond(atom, other, random.between(1, 3));
            }
            break;
        }
        case 2:
            atom->element = molecule.periodic_table->atomic_number(random.pick(elements));
            break;
        case 3:
            if (bond_count > 0) {
                molecule.bonds[static_cast<std::size_t>(random.below(bond_count))]->order =
                    random.between(1, 3);
            }
            break;
        case 4:
            if (bond_count > 0) {
                molecule.bonds[static_cast<std::size_t>(random.below(bond_count))]->stereo =
                    random.between(-1, 1);
            }
            break;
        case 5:
            atom->charge = random.between(-2, 2);
            break;
        case 6:
            atom->isotope = random.percent(50) ? 0 : random.between(1, 20);
            break;
        default: {
            Atom* added = molecule.add_atom(random.pick(elements), atom->x + 0.5, atom->y + 0.5);
            molecule.add_bond(atom, added, random.between(1, 2));
            break;
        }
    }
}

TEST(HostileMappingTest, RandomlyEditedPeptidesMapOrFailCleanly) {
    default_translator().clear();
    const std::vector<fs::path> peptides = molfiles_under({"testdata/mapping"});
    ASSERT_FALSE(peptides.empty());
    std::set<std::string> outcomes;
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        test::SeededRandom random(seed);
        const fs::path& path = random.pick(peptides);
        SCOPED_TRACE(path.string());
        std::unique_ptr<Molecule> molecule = read_molfile(path);
        for (int edits = random.between(1, 6); edits > 0; --edits) {
            edit(*molecule, random);
        }
        // Through a molfile when the writer takes the edited molecule, as callers get it.
        std::unique_ptr<Molecule> source;
        try {
            source = test::molecule_from_molfile(test::molfile_of(*molecule));
        } catch (const std::exception&) {
            source = std::move(molecule);
        }
        outcomes.insert(map_outcome(*source));
    }
    EXPECT_TRUE(outcomes.contains("protein"));
    EXPECT_TRUE(outcomes.contains("FragmentFinderError"));
}

}  // namespace
}  // namespace quorvane

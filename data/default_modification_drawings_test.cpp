// Drawings of peptides with the shipped modifications, looked at as a reader does: no atom
// may lie on a bond it is not part of (a bond through a label, a residue circle or another
// bond's corner), and clearing such clashes must leave every stereo centre and double bond as
// it was (the InChIKey of the drawing before layout and after).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/database/modification_database.h"
#include "core/database/modification_loading.h"
#include "core/molecule/inchi/inchi.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/builder/placed_structures.h"
#include "core/structure/modification_tools/modification_tools.h"
#include "testlib/atoms_on_bonds.h"
#include "testlib/mdl_text.h"
#include "testlib/modification_database_files.h"

namespace quorvane {
namespace {

// The primary name and type ("K-residue", "N-terminal") of every record of the shipped set.
std::vector<std::pair<std::string, std::string>> shipped_modifications() {
    std::ifstream in("modifications/default_modifications.sdf", std::ios::binary);
    std::vector<std::pair<std::string, std::string>> records;
    std::string line;
    std::string name;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line == ">  <primary_name>") {
            std::getline(in, name);
            name.erase(name.find_last_not_of('\r') + 1);
        } else if (line == ">  <type>") {
            std::string type;
            std::getline(in, type);
            type.erase(type.find_last_not_of('\r') + 1);
            records.emplace_back(name, type);
        }
    }
    return records;
}

// The molfile's lines after its header (whose second line holds the time it was written).
std::string molfile_table(const Molecule& molecule) {
    const std::string text = mdl_test::write_text(molecule);
    return text.substr(text.find('\n', text.find('\n', text.find('\n') + 1) + 1));
}

// A short peptide with the modification in the place its kind takes.
std::string peptide_with(const std::string& name, const std::string& type) {
    if (type == "N-terminal") {
        return "[" + name + "]-AG-OH";
    }
    if (type == "C-terminal") {
        return "H-AG-[" + name + "]";
    }
    return "H-A[" + name + "]G-OH";
}

class ModificationDrawingsTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new test::TempFolder;
        const std::string file = folder_->file("vantrel_desktop_mod_db.database");
        std::filesystem::copy_file(VANTREL_DEFAULT_DATABASE, file);
        close_modification_database();
        modification_database().file_name = file;
        modification_database().monitored = false;
        default_translator().clear();
        std::vector<std::string> names;
        for (const auto& [name, type] : shipped_modifications()) {
            names.push_back(name);
        }
        load_modifications_by_names(names);
    }

    static void TearDownTestSuite() {
        default_translator().clear();
        close_modification_database();
        delete folder_;
        folder_ = nullptr;
    }

    Protein& protein(const std::string& text) {
        proteins_.push_back(std::make_unique<Protein>());
        HvkReader reader;
        std::istringstream in(text);
        read_hvk(reader, in, *proteins_.back());
        return *proteins_.back();
    }

    // The laid-out molecule's clashes; and, laid out with every atom, the same InChIKey as
    // the molecule that was only built.
    std::vector<std::string> drawn(const std::string& text, ExpansionMode mode, bool labels_only) {
        Protein& made = protein(text);
        MoleculeBuilder builder(made, mode);
        builder.layout();
        if (mode == ExpansionMode::kAll) {
            MoleculeBuilder unarranged(made, mode);
            unarranged.build();
            EXPECT_EQ(inchi_key(builder.molecule()), inchi_key(unarranged.molecule()))
                << "layout changed the chemistry";
        }
        return test::atoms_on_bonds(builder.molecule(), labels_only);
    }

    static test::TempFolder* folder_;
    std::vector<std::unique_ptr<Protein>> proteins_;
};

test::TempFolder* ModificationDrawingsTest::folder_ = nullptr;

TEST_F(ModificationDrawingsTest, EveryShippedModificationInAShortPeptideIsDrawnWithoutClashes) {
    const auto records = shipped_modifications();
    ASSERT_EQ(records.size(), 105u);
    for (const auto& [name, type] : records) {
        const std::string text = peptide_with(name, type);
        for (const ExpansionMode mode : {ExpansionMode::kMinimal, ExpansionMode::kAll}) {
            SCOPED_TRACE(text + (mode == ExpansionMode::kAll ? " all atoms" : " minimal"));
            EXPECT_EQ(drawn(text, mode, false), std::vector<std::string>{});
        }
    }
}

// The builder turns a residue record's structure as the modification editor turns one it stores;
// every shipped record is stored so already, and peptides using them are drawn as they were.
TEST_F(ModificationDrawingsTest, EveryShippedResidueRecordIsStoredTheWayTheBuilderTurnsIt) {
    int residues = 0;
    for (const auto& [name, type] : shipped_modifications()) {
        if (type.ends_with("-terminal")) {
            continue;
        }
        SCOPED_TRACE(name);
        ++residues;
        const Molecule& stored = *default_translator().name2modification(name)->structure;
        const auto turned = mdl_test::read_text(mdl_test::write_text(stored));
        orient_residue_modification(*turned);
        EXPECT_EQ(molfile_table(*turned), molfile_table(stored));
    }
    EXPECT_EQ(residues, 80);
}

// Every atom where the record has it, to the last bit: what the builder places is then what it
// placed before it turned and scaled copies, and the drawings are byte for byte as they were.
std::vector<std::string> moved_atoms(const Molecule& placed, const Molecule& stored) {
    std::vector<std::string> moved;
    for (std::size_t i = 0; i < stored.atoms.size(); ++i) {
        if (placed.atoms[i]->x != stored.atoms[i]->x || placed.atoms[i]->y != stored.atoms[i]->y) {
            moved.push_back(stored.atoms[i]->symbol() + std::to_string(i + 1));
        }
    }
    return moved;
}

TEST_F(ModificationDrawingsTest, EveryShippedRecordIsPlacedAsItIsStored) {
    int records = 0;
    for (const auto& [name, type] : shipped_modifications()) {
        SCOPED_TRACE(name);
        ++records;
        if (type == "N-terminal" || type == "C-terminal") {
            const int end = type == "N-terminal" ? 0 : 1;
            const auto record = default_translator().name2terminal_modification(name, end);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(moved_atoms(placed_terminal_structure(*record, end), *record->structure),
                      std::vector<std::string>{});
        } else {
            const auto record = default_translator().name2modification(name);
            EXPECT_EQ(moved_atoms(placed_residue_structure(*record), *record->structure),
                      std::vector<std::string>{});
        }
    }
    EXPECT_EQ(records, 105);
}

// Crosslinks and long protecting groups, in the forms the cell pictures ask for (MOL0 and
// MOL0H1 draw the minimal expansion, MOL1F every atom).
TEST_F(ModificationDrawingsTest, CrosslinkedAndProtectedPeptidesHaveNoBondThroughALabel) {
    struct Case {
        const char* text;
        ExpansionMode mode;
    };
    const Case cases[] = {
        {"[Ac]-C(1)YK{d}C(1)-[NH2]", ExpansionMode::kMinimal},
        {"[Ac]-C(1)YK{d}C(1)-[NH2]", ExpansionMode::kAll},
        {"H-A[Asp(OtBu)]G[Asp(OBzl)]K-OH", ExpansionMode::kMinimal},
        {"H-A[Asp(OtBu)]G[Asp(OBzl)]K-OH", ExpansionMode::kAll},
        {"(cyclo)-RGD{d}FK-(cyclo)", ExpansionMode::kMinimal},
        {"(cyclo)-RGD{d}FK-(cyclo)", ExpansionMode::kAll},
        {"H-AE(lactam1)AAAK(lactam1)A-OH", ExpansionMode::kMinimal},
        // Octreotide with its threoninol end as threonine.
        {"H-{d}FC(1)F{d}WKTC(1)T-OH", ExpansionMode::kMinimal},
        {"H-{d}FC(1)F{d}WKTC(1)T-OH", ExpansionMode::kAll},
        // Oxytocin.
        {"H-C(1)YIQNC(1)PLG-[NH2]", ExpansionMode::kMinimal},
        {"H-C(1)YIQNC(1)PLG-[NH2]", ExpansionMode::kAll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.mode == ExpansionMode::kAll ? " all" : " minimal"));
        EXPECT_EQ(drawn(c.text, c.mode, true), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace quorvane

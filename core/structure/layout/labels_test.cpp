// The drawing's box and the name and number labels added to molecule render-info text.

#include "core/structure/layout/labels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/molecule/render/molecule_render_info.h"
#include "core/protein/index_maps/residue_index_map.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/errors.h"
#include "testlib/expect_error.h"
#include "testlib/protein_text.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

// The label records of a text, each as "x,y,placement,text".
std::vector<std::string> labels_of(const std::string& text) {
    std::vector<std::string> labels;
    for (std::size_t at = text.find(":LB"); at != std::string::npos;
         at = text.find(":LB", at + 3)) {
        const std::size_t end = text.find(':', at + 3);
        labels.push_back(text.substr(at + 3, end - at - 3));
    }
    return labels;
}

// Only the placement letter and the text of each label.
std::vector<std::string> label_texts(const std::string& text) {
    std::vector<std::string> texts;
    for (const std::string& label : labels_of(text)) {
        const std::size_t comma = label.find(',', label.find(',') + 1);
        texts.push_back(label.substr(comma + 1));
    }
    return texts;
}

class LabelsTest : public testing::Test {
  protected:
    LabelsTest() {
        // Drawn leftwards from its attachment, as N-terminal groups are, so that it does not
        // lie over the chain (which the layout would clear by turning it).
        auto acetyl = test::acetyl_terminal();
        acetyl->flip_atoms_x(0, 0, -1);
        registry_.register_terminal_modification("Ac", ChainTerminal::kN, acetyl, "");
        registry_.register_terminal_modification("Me,ester:x", ChainTerminal::kC,
                                                 test::terminal_group({"O", "C"}, false), "");
        registry_.register_modification("AcK", "", "", 'K', test::acetyl_lysine(), "", "");
    }

    MoleculeBuilder& laid_out(const std::string& text, ExpansionMode mode) {
        proteins_.push_back(std::make_unique<Protein>());
        test::read_protein_text(*proteins_.back(), text, registry_);
        builders_.push_back(std::make_unique<MoleculeBuilder>(*proteins_.back(), mode));
        builders_.back()->layout();
        return *builders_.back();
    }

    // The render-info text of the builder's molecule in its box.
    std::string render_info(const MoleculeBuilder& builder, Bounds& box, bool numbering) {
        builder.bounding_box(box, true, numbering);
        MoleculeRenderInfoWriter writer;
        return writer.render_info_in_bounds(builder.molecule(), box);
    }

    ModificationTranslator registry_;
    std::vector<std::unique_ptr<Protein>> proteins_;
    std::vector<std::unique_ptr<MoleculeBuilder>> builders_;
};

TEST_F(LabelsTest, BoundingBoxLeavesMarginsForLabelsAndNumbers) {
    MoleculeBuilder& plain = laid_out("A:GAG", ExpansionMode::kMinimal);
    Bounds box;
    plain.bounding_box(box, false, false);
    EXPECT_DOUBLE_EQ(box.min_x, -1.7);
    EXPECT_DOUBLE_EQ(box.max_x, 3.7);
    EXPECT_DOUBLE_EQ(box.min_y, -1.2);
    EXPECT_DOUBLE_EQ(box.max_y, 1.2);
    plain.bounding_box(box, false, true);
    EXPECT_DOUBLE_EQ(box.min_y, -1.6);
    EXPECT_DOUBLE_EQ(box.max_y, 1.6);

    // The N-terminal name "Ac" reaches 2/7 left of its point 1.4 left of the chain.
    MoleculeBuilder& modified = laid_out("A:{Ac}GAG", ExpansionMode::kMinimal);
    Point point;
    char placement = 0;
    ASSERT_TRUE(terminal_label_position(modified.molecule(), *modified.chain_layouts()[0], 0, point,
                                        placement));
    EXPECT_EQ(placement, 'r');
    EXPECT_DOUBLE_EQ(point.x, -1.4);
    EXPECT_DOUBLE_EQ(point.y, 0);
    EXPECT_FALSE(terminal_label_position(modified.molecule(), *modified.chain_layouts()[0], 1,
                                         point, placement));
    modified.bounding_box(box, true, false);
    EXPECT_NEAR(box.min_x, -1.4 - 2 / 7.0 - 0.7, 1e-12);
    EXPECT_DOUBLE_EQ(box.max_x, 3.7);
    EXPECT_DOUBLE_EQ(box.min_y, -1.2);
    EXPECT_NEAR(box.max_y, 0.82 + 0.7, 1e-12);
}

TEST_F(LabelsTest, TerminalLabelMovesPastTheGroupsAtoms) {
    // A C-terminal group bent up or down by `rise`: R, then a carbon 0.82 right, then one
    // 0.82 further and `rise` up. Hung on the last pseudo-atom at (1, 0), the second carbon
    // sits at x 2.64, within reach of the label point 1.4 right of the chain end. A branch at
    // the first carbon, on the side of the bend, keeps the bend as drawn: a chain end turns a
    // group level along its unbranched run only.
    auto bent = [](double rise) {
        auto molecule = std::make_shared<Molecule>();
        Atom* r = molecule->add_atom("R#", 0, 0);
        molecule->add_rgroup_atom(1, r, false);
        Atom* c1 = molecule->add_atom("C", 0.82, 0);
        molecule->add_bond(r, c1, 1);
        molecule->add_bond(c1, molecule->add_atom("C", 1.64, rise), 1);
        if (rise != 0) {
            molecule->add_bond(c1, molecule->add_atom("C", 0.82, rise > 0 ? 0.82 : -0.82), 1);
        }
        return molecule;
    };
    struct Case {
        double rise;
        double label_y;
    } cases[] = {{0.5, -1.4 / 3}, {-0.5, 1.4 / 3}, {0, 0}};
    for (const Case& c : cases) {
        Protein protein;
        test::read_protein_text(protein, "A:GA");
        protein.chains()[0]->terminal(1)->set_modification(
            std::make_shared<TerminalModification>(nullptr, "Bent", bent(c.rise)));
        MoleculeBuilder builder(protein, ExpansionMode::kMinimal);
        builder.build();
        Point point;
        char placement = 0;
        ASSERT_TRUE(terminal_label_position(builder.molecule(), *builder.chain_layouts()[0], 1,
                                            point, placement));
        EXPECT_EQ(placement, 'l');
        EXPECT_DOUBLE_EQ(point.x, 2.4);
        EXPECT_NEAR(point.y, c.label_y, 1e-12) << c.rise;
    }
}

TEST_F(LabelsTest, NameLabelsForExpandedResiduesAndTerminalModifications) {
    MoleculeBuilder& made = laid_out("A:{Ac}GdA[AcK]KG{Me,ester:x}", ExpansionMode::kCondensed);
    Bounds box;
    std::string text = render_info(made, box, false);
    add_name_labels(made, text, box);
    EXPECT_TRUE(text.ends_with(":ED"));
    EXPECT_EQ(label_texts(text), (std::vector<std::string>{"c,Gly", "c,{d}-Ala", "c,AcK", "c,Gly",
                                                           "r,Ac", "l,Me%2Cester%3Ax"}));
    // Gly at index 0 is upright: its label 0.35 below the middle of its backbone.
    const ResidueLayout& gly = made.chain_layouts()[0]->residue_layouts[0];
    const double x = (gly.amino_atom->x + gly.acid_atom->x) / 2;
    const double y = (gly.amino_atom->y + gly.acid_atom->y) / 2 - 0.35;
    EXPECT_EQ(labels_of(text)[0], std::to_string(std::lround((x - box.min_x) * 100)) + "," +
                                      std::to_string(std::lround((box.max_y - y) * 100)) +
                                      ",c,Gly");
    // Corner residues take their corner mark as placement.
    MoleculeBuilder& ring = laid_out("A:GAVLIF | cyclo A", ExpansionMode::kCondensed);
    std::string ring_text = render_info(ring, box, false);
    add_name_labels(ring, ring_text, box);
    EXPECT_EQ(label_texts(ring_text), (std::vector<std::string>{"c,Gly", "l,Phe"}));
}

TEST_F(LabelsTest, NumberLabelsEveryNth) {
    struct Case {
        bool absolute;
        int n;
        int leading;
        std::vector<std::string> labels;
    } cases[] = {
        {false, 5, 0, {"A1", "A5", "A10"}},
        {false, 1, 0, {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "A10", "A11", "A12"}},
        {true, 5, 7, {"8", "10", "15"}},
        {true, 5, 0, {"1", "5", "10"}},
        {true, 1000, 3, {"4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + " leading " + std::to_string(c.leading));
        MoleculeBuilder& made = laid_out("A:" + std::string(12, 'G'), ExpansionMode::kMinimal);
        proteins_.back()->chains()[0]->leading_sequence = std::string(c.leading, 'M');
        Bounds box;
        std::string text = render_info(made, box, true);
        add_number_labels(made, c.absolute, c.n, text, box, UniprotIndexMap(*proteins_.back()));
        std::vector<std::string> texts;
        for (const std::string& label : label_texts(text)) {
            texts.push_back(label.substr(2));
        }
        EXPECT_EQ(texts, c.labels);
    }
}

TEST_F(LabelsTest, NumberLabelPlaces) {
    // A single pseudo-atom is labelled 0.7 above, a cysteine 0.7 below (its sulfur is above),
    // a drawn residue a third of a bond above its amino atom, below it when flipped.
    MoleculeBuilder& made = laid_out("A:GC B:KK", ExpansionMode::kMinimal);
    MoleculeBuilder& drawn = laid_out("A:GC", ExpansionMode::kAll);
    for (MoleculeBuilder* builder : {&made, &drawn}) {
        Bounds box;
        std::string text = render_info(*builder, box, true);
        add_number_labels(*builder, false, 1, text, box, UniprotIndexMap(builder->protein()));
        std::vector<std::string> labels = labels_of(text);
        std::size_t k = 0;
        for (const auto& chain : builder->chain_layouts()) {
            for (const ResidueLayout& layout : chain->residue_layouts) {
                double dy = layout.first_atom == layout.last_atom ? 0.7 : -0.7;
                if (layout.expanded) {
                    dy = layout.flipped ? -1.4 / 3 : 1.4 / 3;
                }
                const double x = layout.amino_atom->x;
                const double y = layout.amino_atom->y + dy;
                ASSERT_LT(k, labels.size());
                EXPECT_EQ(labels[k++], std::to_string(std::lround((x - box.min_x) * 100)) + "," +
                                           std::to_string(std::lround((box.max_y - y) * 100)) +
                                           ",c," + chain->chain->locant() +
                                           std::to_string(layout.residue->index() + 1));
            }
        }
        EXPECT_EQ(k, labels.size());
    }
}

TEST_F(LabelsTest, RefusedTextsAndArguments) {
    Protein protein;
    test::read_protein_text(protein, "A:GG", registry_);
    MoleculeBuilder unbuilt(protein, ExpansionMode::kMinimal);
    const UniprotIndexMap map(protein);
    const Bounds box;
    std::string text = ":QVN_MOL_RNDR_INFO_V2:BB100,1,1:ED";
    EXPECT_ERROR(add_name_labels(unbuilt, text, box), MoleculeBuilderError,
                 "Molecule not built yet.");
    EXPECT_ERROR(add_number_labels(unbuilt, false, 1, text, box, map), MoleculeBuilderError,
                 "Molecule not built yet.");
    unbuilt.build();
    for (std::string bad : {std::string(":QVN_MOL_RNDR_INFO_V2"), std::string(":ED"),
                            std::string(":QVN_MOL_RNDR_INFO_V2:BB100,1,1"),
                            std::string(":QVN_SEQ_RNDR_INFO_V1:BB10,5,20,1,4:ED")}) {
        SCOPED_TRACE(bad);
        const std::string kept = bad;
        EXPECT_ERROR(add_name_labels(unbuilt, bad, box), MoleculeBuilderError,
                     "add_name_labels: Invalid molecule render info.");
        EXPECT_ERROR(add_number_labels(unbuilt, false, 1, bad, box, map), MoleculeBuilderError,
                     "add_number_labels: Invalid molecule render info.");
        EXPECT_EQ(bad, kept);
    }
    EXPECT_ERROR(add_number_labels(unbuilt, false, 0, text, box, map), MoleculeBuilderError,
                 "number_every_n out of range (0). Must be 1..1000.");
    EXPECT_ERROR(add_number_labels(unbuilt, true, 1001, text, box, map), MoleculeBuilderError,
                 "number_every_n out of range (1001). Must be 1..1000.");
    Protein other;
    test::read_protein_text(other, "A:GG");
    EXPECT_ERROR(add_number_labels(unbuilt, true, 1, text, box, UniprotIndexMap(other)),
                 MoleculeBuilderError,
                 "add_number_labels: The residue index map belongs to another protein.");
    // An accepted text keeps its records and gains the labels before the end.
    add_number_labels(unbuilt, false, 1, text, box, map);
    EXPECT_TRUE(text.starts_with(":QVN_MOL_RNDR_INFO_V2:BB100,1,1:LB"));
    EXPECT_TRUE(text.ends_with(",c,A2:ED"));
}

}  // namespace
}  // namespace quorvane

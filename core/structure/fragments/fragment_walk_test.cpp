// The first half of the fragment finder on built peptides and on hand-edited structures:
// backbone motifs, chains, residue and chain-end fragments, bridges and crosslinks, and the
// structures it refuses.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/molecule/model/molecule.h"
#include "core/molecule/model/repeating_group.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/errors.h"
#include "core/structure/fragments/fragment_finder.h"
#include "testlib/expect_error.h"
#include "testlib/protein_text.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

// A peptide from the compact protein text, built with every atom drawn; the molecule may be
// edited before it is cut.
class BuiltPeptide {
  public:
    // Reads the compact text into protein_ through the given registry, then builds every atom,
    // hydrogens included, with ExpansionMode::kAll. Tests then pick out explicit hydrogens as
    // bonded atoms of element 1 and remove or edit them.
    explicit BuiltPeptide(const std::string& text,
                          const ModificationTranslator& registry = default_translator()) {
        test::read_protein_text(protein_, text, registry);
        builder_ = std::make_unique<MoleculeBuilder>(protein_, ExpansionMode::kAll);
        builder_->build();
    }

    // The molecule the builder owns. Tests edit it in place before wrapping it in a Cut, so the
    // cut sees the edited structure, not the one the text describes.
    Molecule& molecule() { return builder_->molecule(); }
    // Both lookups go through at(), so a wrong chain or residue index throws std::out_of_range
    // instead of reading past the layouts.
    const ResidueLayout& layout(int chain, int residue) const {
        return builder_->chain_layouts()
            .at(static_cast<std::size_t>(chain))
            ->residue_layouts.at(static_cast<std::size_t>(residue));
    }

  private:
    // Declared before builder_, so it is destroyed after the builder.
    Protein protein_;
    std::unique_ptr<MoleculeBuilder> builder_;
};

// Runs the three stages in the order they depend on: motifs, then chains from them, then fragments
// over state.chains. A FragmentFinderError from any stage leaves the constructor, which is how
// EXPECT_ERROR(Cut{...}) checks refusals.
struct Cut {
    explicit Cut(const Molecule& molecule) : state(molecule) {
        find_backbone_motifs(state, molecule);
        assemble_chains(state);
        collect_fragments(state);
    }
    MappingState state;
};

// Concatenates symbols in list order, so expected strings also pin the walk order. For Ala,
// "NCCOC" is the backbone N, CA, C, O that reset_backbone puts first, then the beta carbon the
// walk finds.
std::string symbols(const std::vector<Atom*>& atoms) {
    std::string text;
    for (const Atom* atom : atoms) {
        text += atom->symbol();
    }
    return text;
}

// For membership checks where the order of the fragment list does not matter.
std::set<const Atom*> atom_set(const std::vector<Atom*>& atoms) {
    return {atoms.begin(), atoms.end()};
}

// Atoms added to a built molecule by element symbol.
Atom* add(Molecule& molecule, const std::string& symbol, Atom* to, int order = 1, int stereo = 0) {
    // The new atom sits half a unit off `to`. It is returned, so calls nest: add(m, "O", add(m,
    // "C", n)) builds N-C-O.
    Atom* atom = molecule.add_atom(symbol, to->x + 0.5, to->y - 0.5);
    molecule.add_bond(to, atom, order, stereo);
    return atom;
}

// A registry holding N-methyl-alanine ("MeA"), based on Ala.
class MethylRegistry {
  public:
    // Attachment point 0 of the residue copy is taken as the nitrogen and gets the methyl carbon.
    // The terminal modification is registered at index 0, the index collect_terminal_fragment
    // treats as the N end.
    MethylRegistry() {
        auto structure = test::residue_copy(1);
        Atom* n = structure->attachment_points.at(0);
        Atom* methyl = structure->add_atom("C", n->x, n->y - 0.8);
        structure->add_bond(n, methyl, 1);
        registry.register_modification("MeA", "", "", 'A', structure, "", "");
        registry.register_terminal_modification("Acetyl", 0, test::acetyl_terminal(), "");
    }
    ModificationTranslator registry;
};

// One motif is marked lone and forms no chain, so collect_fragments walks nothing.
// check_no_other_components then returns early on an empty chain list, so the free amino acid is
// not refused here.
TEST(FragmentWalkTest, OneAminoAcidIsNoChain) {
    BuiltPeptide alanine("A:A");
    Cut cut(alanine.molecule());
    ASSERT_EQ(cut.state.motifs.size(), 1u);
    EXPECT_TRUE(cut.state.motifs[0]->lone);
    EXPECT_TRUE(cut.state.chains.empty());
    // Released: its atoms have no roles and belong to no motif.
    for (const Atom* atom : alanine.molecule().atoms) {
        EXPECT_EQ(cut.state.roles[static_cast<std::size_t>(atom->index)], kRoleNone);
        EXPECT_EQ(cut.state.atom_motifs[static_cast<std::size_t>(atom->index)], nullptr);
    }
}

// Ala is backbone plus its beta carbon with 4 bonds; Gly is the bare backbone; Ser adds CB and OG.
// The C-terminal list starts with its terminal atom, the last carbonyl carbon, which is already in
// the Ser fragment. That is why the count subtracts one: 5 + 4 + 6 + 1 = 16 heavy atoms.
TEST(FragmentWalkTest, LinearPeptideGivesOneChainWithItsFragments) {
    BuiltPeptide peptide("A:AGS");
    Cut cut(peptide.molecule());
    ASSERT_EQ(cut.state.chains.size(), 1u);
    const ChainTrace& chain = *cut.state.chains[0];
    EXPECT_FALSE(chain.cyclic);
    ASSERT_EQ(chain.motifs.size(), 3u);
    EXPECT_EQ(symbols(chain.motifs[0]->atoms), "NCCOC");
    EXPECT_EQ(chain.motifs[0]->bonds.size(), 4u);
    EXPECT_EQ(symbols(chain.motifs[1]->atoms), "NCCO");
    EXPECT_EQ(symbols(chain.motifs[2]->atoms), "NCCOCO");
    // A free amine leaves nothing at the N-terminal; the acid's hydroxyl is the C-terminal.
    EXPECT_TRUE(chain.n_terminal.atoms.empty());
    EXPECT_EQ(symbols(chain.c_terminal.atoms), "CO");
    EXPECT_EQ(chain.c_terminal.terminal_atom, chain.motifs[2]->c);
    EXPECT_EQ(chain.c_terminal.terminal_index, 1);
    EXPECT_TRUE(cut.state.links.empty());
    // Every heavy atom is in exactly one residue fragment or the C-terminal group.
    std::size_t covered = chain.c_terminal.atoms.size() - 1;
    for (const BackboneMotif* motif : chain.motifs) {
        covered += motif->atoms.size();
    }
    std::size_t heavy = 0;
    for (const Atom* atom : peptide.molecule().atoms) {
        heavy += atom->element != 1;
    }
    EXPECT_EQ(covered, heavy);
}

// A cyclic chain skips collect_terminal_fragment, so both end lists stay empty. Leu's fragment is
// the backbone plus CB, CG and the two delta carbons.
TEST(FragmentWalkTest, HeadToTailCycleStartsAtTheFirstMotif) {
    BuiltPeptide cycle("A:GAVL | cyclo A");
    Cut cut(cycle.molecule());
    ASSERT_EQ(cut.state.chains.size(), 1u);
    const ChainTrace& chain = *cut.state.chains[0];
    EXPECT_TRUE(chain.cyclic);
    ASSERT_EQ(chain.motifs.size(), 4u);
    EXPECT_EQ(chain.motifs[0], cut.state.motifs[0].get());
    EXPECT_EQ(symbols(chain.motifs[3]->atoms), "NCCOCCCC");
    EXPECT_TRUE(chain.n_terminal.atoms.empty());
    EXPECT_TRUE(chain.c_terminal.atoms.empty());
}

// Inside the chain, the nitrogen has a carbonyl neighbour, so walk_nitrogen_substituents takes
// every further substituent and the methyl lands after CB.
TEST(FragmentWalkTest, NitrogenSubstituentsJoinTheResidueExceptAtTheChainStart) {
    MethylRegistry methyl;
    // Inside the chain the N-methyl group belongs to its residue.
    BuiltPeptide inside("A:G[MeA]G", methyl.registry);
    Cut cut_inside(inside.molecule());
    EXPECT_EQ(symbols(cut_inside.state.chains[0]->motifs[1]->atoms), "NCCOCC");
    // At the chain's start a methyl joins the residue too, an acetyl stays with the end.
    BuiltPeptide start("A:[MeA]G", methyl.registry);
    Cut cut_start(start.molecule());
    EXPECT_EQ(symbols(cut_start.state.chains[0]->motifs[0]->atoms), "NCCOCC");
    EXPECT_TRUE(cut_start.state.chains[0]->n_terminal.atoms.empty());
    // The acetyl carbon carries an oxygen, so is_methyl rejects it. It becomes the single
    // N-terminal substituent, walked after the terminal nitrogen.
    BuiltPeptide acetyl("A:{Acetyl}AG", methyl.registry);
    Cut cut_acetyl(acetyl.molecule());
    const ChainTrace& chain = *cut_acetyl.state.chains[0];
    EXPECT_EQ(symbols(chain.motifs[0]->atoms), "NCCOC");
    EXPECT_EQ(symbols(chain.n_terminal.atoms), "NCOC");
    EXPECT_EQ(chain.n_terminal.terminal_atom, chain.motifs[0]->n);
}

TEST(FragmentWalkTest, ChainStartKeepsABondForItsTerminalGroup) {
    MethylRegistry methyl;
    // N,N-dimethyl: one methyl joins the residue, the other is the N-terminal group.
    BuiltPeptide dimethyl("A:[MeA]G", methyl.registry);
    Molecule& molecule = dimethyl.molecule();
    Atom* n = dimethyl.layout(0, 0).amino_atom;
    for (const Bond* bond : n->bonds) {
        if (bond->other_atom(n)->element == 1) {
            molecule.remove_atom(bond->other_atom(n));
            break;
        }
    }
    add(molecule, "C", n);
    Cut cut(molecule);
    EXPECT_EQ(symbols(cut.state.chains[0]->motifs[0]->atoms), "NCCOCC");
    EXPECT_EQ(symbols(cut.state.chains[0]->n_terminal.atoms), "NC");

    // A deuterium on the chain's first nitrogen is its group; a plain hydrogen is dropped.
    BuiltPeptide labelled("A:GA");
    Atom* first_n = labelled.layout(0, 0).amino_atom;
    add(labelled.molecule(), "H", first_n)->isotope = 2;
    Cut cut_labelled(labelled.molecule());
    EXPECT_EQ(symbols(cut_labelled.state.chains[0]->n_terminal.atoms), "NH");
    EXPECT_EQ(cut_labelled.state.chains[0]->n_terminal.atoms[1]->isotope, 2);
}

// Cys1's walk passes through the bridge into Cys4 and stops at a backbone atom, recording a link.
// walk_residue then finds the one single S-S bond, marks both sulfurs kRoleCut, and rewalks both
// partners. Each new walk ends at its own sulfur, which is why both fragments end in S.
TEST(FragmentWalkTest, DisulfideBridgeIsCutAtTheSulfurs) {
    BuiltPeptide peptide("A:CAAC | SS A1-A4");
    Cut cut(peptide.molecule());
    ASSERT_EQ(cut.state.links.size(), 1u);
    const ResidueLink& link = cut.state.links[0];
    EXPECT_EQ(link.kind, ResidueLink::kDisulfide);
    const ChainTrace& chain = *cut.state.chains[0];
    EXPECT_EQ(link.first, chain.motifs[0]);
    EXPECT_EQ(link.second, chain.motifs[3]);
    EXPECT_EQ(symbols(chain.motifs[0]->atoms), "NCCOCS");
    EXPECT_EQ(symbols(chain.motifs[3]->atoms), "NCCOCS");
    for (const BackboneMotif* motif : {chain.motifs[0], chain.motifs[3]}) {
        const Atom* sulfur = motif->atoms.back();
        EXPECT_EQ(cut.state.roles[static_cast<std::size_t>(sulfur->index)], kRoleCut);
    }
    EXPECT_EQ(symbols(chain.motifs[1]->atoms), "NCCOC");
}

// The walk from Lys reaches Glu's backbone with no S-S bond on the way, so the link becomes a
// binary crosslink. merge_crosslinked_residues then copies the merged lists into both motifs,
// which is why the lists compare equal.
TEST(FragmentWalkTest, LactamBetweenSideChainsMakesOneUnitOfBothResidues) {
    BuiltPeptide peptide("A:KAAE | XL A1-A4");
    Cut cut(peptide.molecule());
    ASSERT_EQ(cut.state.links.size(), 1u);
    const ResidueLink& link = cut.state.links[0];
    EXPECT_EQ(link.kind, ResidueLink::kBinaryCrosslink);
    EXPECT_EQ(link.first->atoms, link.second->atoms);
    EXPECT_EQ(link.first->bonds, link.second->bonds);
    // Lys (9 heavy atoms, 8 bonds) and Glu less its lost hydroxyl (8 atoms, 7 bonds), and the
    // lactam bond.
    EXPECT_EQ(link.first->atoms.size(), 17u);
    EXPECT_EQ(link.first->bonds.size(), 16u);
    const std::set<const Atom*> unit = atom_set(link.first->atoms);
    for (const Atom* atom : {link.second->n, link.second->ca, link.second->c, link.second->o}) {
        EXPECT_TRUE(unit.contains(atom));
    }
}

TEST(FragmentWalkTest, ChainEndsWithoutHeavySubstituents) {
    // An aldehyde-like end: the C-terminal hydroxyl is gone.
    BuiltPeptide peptide("A:GA");
    Molecule& molecule = peptide.molecule();
    const Atom* carbonyl = peptide.layout(0, 1).acid_atom;
    for (const Bond* bond : carbonyl->bonds) {
        Atom* other = bond->other_atom(carbonyl);
        if (other->element == 8 && bond->order == 1) {
            molecule.remove_atom(other);
            break;
        }
    }
    Cut cut(molecule);
    const ChainTrace& chain = *cut.state.chains[0];
    ASSERT_EQ(chain.c_terminal.atoms.size(), 1u);
    EXPECT_EQ(chain.c_terminal.atoms[0], chain.motifs[1]->c);
    EXPECT_TRUE(chain.n_terminal.atoms.empty());
}

TEST(FragmentWalkTest, ChainEndWithoutRoomForAGroupIsMarkedClosed) {
    // Serine's hydroxyl closes a four-membered lactone onto its own carbonyl carbon.
    BuiltPeptide peptide("A:GS");
    Molecule& molecule = peptide.molecule();
    Atom* carbonyl = peptide.layout(0, 1).acid_atom;
    for (const Bond* bond : carbonyl->bonds) {
        Atom* other = bond->other_atom(carbonyl);
        if (other->element == 8 && bond->order == 1) {
            molecule.remove_atom(other);
            break;
        }
    }
    molecule.add_bond(peptide.layout(0, 1).last_atom, carbonyl, 1);
    Cut cut(molecule);
    const ChainTrace& chain = *cut.state.chains[0];
    EXPECT_TRUE(chain.c_terminal.closed);
    EXPECT_FALSE(chain.n_terminal.closed);
    EXPECT_EQ(symbols(chain.motifs[1]->atoms), "NCCOCO");
}

TEST(FragmentWalkTest, StructuresThatCannotBeCut) {
    {
        // Every hydrogen bond on the first nitrogen gets a wedge, so the terminal scan throws on
        // the first hydrogen it meets.
        SCOPED_TRACE("wedged hydrogen at the chain start");
        BuiltPeptide peptide("A:GA");
        Atom* n = peptide.layout(0, 0).amino_atom;
        for (Bond* bond : n->bonds) {
            if (bond->other_atom(n)->element == 1) {
                bond->stereo = kStereoUp;
            }
        }
        EXPECT_ERROR(Cut{peptide.molecule()}, FragmentFinderError,
                     "The structure mapping algorithm cannot currently handle explicit hydrogens "
                     "that define stereo chemistry for a terminal residue's attachment point.");
    }
    {
        // Neither C-O group is a methyl, so neither joins the residue. The terminal scan meets the
        // second one after already holding a substituent.
        SCOPED_TRACE("two groups on the chain's first nitrogen");
        BuiltPeptide peptide("A:GA");
        Atom* n = peptide.layout(0, 0).amino_atom;
        add(peptide.molecule(), "O", add(peptide.molecule(), "C", n));
        add(peptide.molecule(), "O", add(peptide.molecule(), "C", n));
        EXPECT_ERROR(Cut{peptide.molecule()}, FragmentFinderError,
                     "The structure mapping algorithm does not currently handle terminal "
                     "fragments with multiple bonds to the terminal residue.");
    }
    {
        // The group's walk runs under RoleRule::kRefuse and reaches chain B's first nitrogen,
        // which has a role, so it throws with the terminal refusal message.
        SCOPED_TRACE("N-terminal group bonded to another chain's nitrogen");
        BuiltPeptide peptide("A:GA B:GA");
        Atom* linker = add(peptide.molecule(), "C", peptide.layout(0, 0).amino_atom);
        Atom* beta = add(peptide.molecule(), "C", linker);
        peptide.molecule().add_bond(beta, peptide.layout(1, 0).amino_atom, 1);
        EXPECT_ERROR(Cut{peptide.molecule()}, FragmentFinderError,
                     "Terminal is linked to another backbone indicating that it is either an "
                     "exotic modified residue or a terminal-terminal chain linker. Neither of "
                     "these can yet be mapped by this algorithm.");
    }
    {
        // The backbone oxygen is already visited, so the walk only takes the bond to it. That bond
        // has an end outside the group's members, which triggers the ring refusal. This happens
        // before check_carbonyls would see the oxygen's second bond.
        SCOPED_TRACE("N-terminal group closing a ring onto its own residue");
        // The residue's walk never leaves the backbone oxygen, so only the group reaches it.
        BuiltPeptide peptide("A:AG");
        Atom* n = peptide.layout(0, 0).amino_atom;
        Atom* carbon = add(peptide.molecule(), "C", n);
        Atom* oxygen = peptide.molecule().atoms[static_cast<std::size_t>(n->index + 3)];
        ASSERT_EQ(oxygen->element, 8);
        peptide.molecule().add_bond(carbon, oxygen, 1);
        EXPECT_ERROR(Cut{peptide.molecule()}, FragmentFinderError,
                     "A terminal group that is also bonded to its residue (a ring through the "
                     "chain end) cannot be mapped by this algorithm.");
    }
    {
        // The first sulfur now has two S-S single bonds, one to Cys4 and one to the new sulfur.
        // The scan in walk_residue throws on the second.
        SCOPED_TRACE("a second S-S bond in a crosslinked pair");
        BuiltPeptide peptide("A:CAAC | SS A1-A4");
        Molecule& molecule = peptide.molecule();
        // Cys1 - S - S(new) - S(new) - ... : a second disulfide-type bond on the path.
        Atom* first_s = peptide.layout(0, 0).last_atom;
        ASSERT_EQ(first_s->element, 16);
        Atom* s1 = add(molecule, "S", first_s);
        Atom* s2 = add(molecule, "S", s1);
        (void)s2;
        EXPECT_ERROR(Cut{molecule}, FragmentFinderError,
                     "Crosslinked fragments have too many potential disulfide bond sites; "
                     "giving up.");
    }
    {
        // After the sulfurs are cut, rewalking Cys1 still reaches Cys4 through the carbon bridge
        // between the beta carbons. walk_side_chain then returns a link for a split fragment.
        SCOPED_TRACE("a bridged pair joined a second time");
        BuiltPeptide peptide("A:CAAC | SS A1-A4");
        Molecule& molecule = peptide.molecule();
        // The beta carbons of the two cysteines: the residues' atoms before their sulfurs.
        Atom* cb1 =
            molecule.atoms[static_cast<std::size_t>(peptide.layout(0, 0).last_atom->index - 1)];
        Atom* cb4 =
            molecule.atoms[static_cast<std::size_t>(peptide.layout(0, 3).last_atom->index - 1)];
        ASSERT_EQ(cb1->element, 6);
        Atom* linker = add(molecule, "C", cb1);
        molecule.add_bond(linker, cb4, 1);
        EXPECT_ERROR(Cut{molecule}, FragmentFinderError,
                     "Crosslink detected within a fragment that was already split by a "
                     "crosslink. This indicates tertiary (or even more complex) crosslinks that "
                     "cannot yet be resolved by this algorithm.");
    }
}

// Scans in bond-list order and returns the first match on both element number and bond order, or
// null. Callers that rely on a match assert it is not null.
Atom* first_neighbour(const Atom* atom, int element, int order = 1) {
    for (Bond* bond : atom->bonds) {
        Atom* other = bond->other_atom(atom);
        if (other->element == element && bond->order == order) {
            return other;
        }
    }
    return nullptr;
}

// Structures whose atoms no fragment would hold, or whose hydrogens no key or residue would
// give back: each mapped without refusal lost atoms.
TEST(FragmentWalkTest, StructuresThatWouldLoseAtoms) {
    // Both carbonyl cases reach check_carbonyls. Walks start at the alpha atom and the nitrogen
    // and never pass the carbonyl, so the added atom would be in no fragment.
    const std::string carbonyl =
        "A residue's carbonyl group carries a bond beyond its backbone and the chain end, which "
        "this algorithm cannot map.";
    {
        SCOPED_TRACE("a chlorine on a carbonyl carbon inside the chain");
        BuiltPeptide peptide("A:AGA");
        add(peptide.molecule(), "Cl", peptide.layout(0, 0).acid_atom);
        EXPECT_ERROR(Cut{peptide.molecule()}, FragmentFinderError, carbonyl);
    }
    {
        SCOPED_TRACE("a group on the oxygen of the last carbonyl");
        BuiltPeptide peptide("A:AG");
        Atom* oxygen = first_neighbour(peptide.layout(0, 1).acid_atom, 8, 2);
        ASSERT_NE(oxygen, nullptr);
        // The carbonyl oxygen may have only one bond, even on the last motif, where the C-terminal
        // group takes the carbon's other bonds.
        add(peptide.molecule(), "Se", oxygen);
        EXPECT_ERROR(Cut{peptide.molecule()}, FragmentFinderError, carbonyl);
    }
    {
        SCOPED_TRACE("a hydrogen of mass 4, which keys read as protium");
        BuiltPeptide peptide("A:GA");
        // Isotope 4 is above kTritium, so check_every_atom_placed refuses it as it reaches the
        // atom.
        add(peptide.molecule(), "H", peptide.layout(0, 1).last_atom)->isotope = 4;
        EXPECT_ERROR(Cut{peptide.molecule()}, FragmentFinderError,
                     "A hydrogen isotope other than protium, deuterium or tritium has no place in "
                     "a structure key; the structure cannot be mapped.");
    }
    {
        SCOPED_TRACE("a second bond between the same two atoms");
        BuiltPeptide peptide("A:GAG");
        Atom* beta = peptide.layout(0, 1).last_atom;
        // A second single bond between the beta carbon and its alpha carbon gives two bonds to one
        // neighbour, which check_bonds_and_hydrogens finds.
        peptide.molecule().add_bond(beta, first_neighbour(beta, 6), 1);
        EXPECT_ERROR(Cut{peptide.molecule()}, FragmentFinderError,
                     "Two bonds join the same pair of atoms; the structure cannot be mapped.");
    }
    {
        SCOPED_TRACE("a first nitrogen with three hydrogens and no charge (valence five)");
        BuiltPeptide peptide("A:GA");
        Atom* n = peptide.layout(0, 0).amino_atom;
        // Adds plain hydrogens until the nitrogen has four bonds, which puts its valence above the
        // lowest one for a neutral nitrogen.
        while (n->bonds.size() < 4) {
            add(peptide.molecule(), "H", n);
        }
        EXPECT_ERROR(Cut{peptide.molecule()}, FragmentFinderError,
                     "A nitrogen carries hydrogens above its lowest valence, which structure keys "
                     "and the residues built do not reproduce; the structure cannot be mapped.");
    }
    {
        SCOPED_TRACE("an attachment point on a side chain");
        BuiltPeptide peptide("A:GAG");
        // The side chain is reached from the chain, so an attachment point there is refused after
        // the other-components check.
        peptide.molecule().set_attachment_point(1, peptide.layout(0, 1).last_atom);
        EXPECT_ERROR(Cut{peptide.molecule()}, FragmentFinderError,
                     "An attachment point (an open bond) lies on atoms bonded to a residue chain; "
                     "a structure with open bonds cannot be mapped.");
    }
    {
        SCOPED_TRACE("a repeating group on a side chain");
        BuiltPeptide peptide("A:GAG");
        Molecule& molecule = peptide.molecule();
        // Only groups whose repeat count is not 1 are checked; a count of 3 on a reached atom is
        // refused.
        auto group = std::make_unique<RepeatingGroup>(molecule);
        group->atoms.push_back(peptide.layout(0, 1).last_atom);
        group->set_repeat_count(3);
        molecule.add_repeating_group(std::move(group));
        EXPECT_ERROR(Cut{molecule}, FragmentFinderError,
                     "A repeating group holds atoms bonded to a residue chain; its repeats cannot "
                     "be mapped.");
    }
}

// Backbone motifs drawn by hand: N - CA - C(=O) per motif.
struct HandDrawn {
    // Each motif adds N, CA, C, O in that order with no hydrogens, so atoms[1] is the first
    // motif's alpha carbon.
    Molecule molecule;
    std::vector<Atom*> n;
    std::vector<Atom*> c;

    void motif(double x, double y) {
        Atom* nitrogen = molecule.add_atom("N", x, y);
        Atom* alpha = molecule.add_atom("C", x + 1, y);
        Atom* carbon = molecule.add_atom("C", x + 2, y);
        Atom* oxygen = molecule.add_atom("O", x + 2, y + 1);
        molecule.add_bond(nitrogen, alpha, 1);
        molecule.add_bond(alpha, carbon, 1);
        molecule.add_bond(carbon, oxygen, 2);
        n.push_back(nitrogen);
        c.push_back(carbon);
    }
};

// These call the stages one by one, so each refusal is tied to the stage named in the call.
TEST(FragmentWalkTest, MotifsThatCannotFormChains) {
    {
        SCOPED_TRACE("two nitrogens on one alpha carbon");
        HandDrawn drawn;
        drawn.motif(0, 0);
        Atom* second_n = drawn.molecule.add_atom("N", 1, -1);
        drawn.molecule.add_bond(second_n, drawn.molecule.atoms[1], 1);
        MappingState state(drawn.molecule);
        EXPECT_ERROR(find_backbone_motifs(state, drawn.molecule), FragmentFinderError,
                     "Overlapping backbone motifs detected.");
    }
    {
        SCOPED_TRACE("two carbonyls on one nitrogen");
        HandDrawn drawn;
        drawn.motif(0, 0);
        drawn.motif(0, 3);
        drawn.motif(4, 1);
        drawn.molecule.add_bond(drawn.c[0], drawn.n[2], 1);
        drawn.molecule.add_bond(drawn.c[1], drawn.n[2], 1);
        MappingState state(drawn.molecule);
        find_backbone_motifs(state, drawn.molecule);
        EXPECT_ERROR(assemble_chains(state), FragmentFinderError,
                     "A backbone was found that maps into multiple chains or multiple times into "
                     "the same chain. This could be due to a cyclic imide bond or an internal "
                     "logic error in the algorithm.");
    }
    {
        SCOPED_TRACE("a ring of motifs with a tail");
        // 0 -> 1 -> 2 -> 0 closes a ring; 3 hangs on... 1's carbonyl is taken, so 3 starts
        // its own chain through 2's nitrogen: 3 -> 2 meets a motif of another chain.
        HandDrawn drawn;
        // Motifs are spaced 4 units apart so their drawn positions do not overlap; only the bonds
        // added below join them.
        for (int k = 0; k < 4; ++k) {
            drawn.motif(4.0 * k, 0);
        }
        drawn.molecule.add_bond(drawn.c[0], drawn.n[1], 1);
        drawn.molecule.add_bond(drawn.c[1], drawn.n[2], 1);
        drawn.molecule.add_bond(drawn.c[2], drawn.n[0], 1);
        drawn.molecule.add_bond(drawn.c[3], drawn.n[2], 1);
        MappingState state(drawn.molecule);
        find_backbone_motifs(state, drawn.molecule);
        EXPECT_THROW(assemble_chains(state), FragmentFinderError);
    }
}

TEST(FragmentWalkTest, ChainsStartAtTheLastCandidate) {
    // Two separate dipeptides: both first motifs are candidates, the later one starts the
    // first chain.
    HandDrawn drawn;
    for (int k = 0; k < 4; ++k) {
        drawn.motif(4.0 * k, 0);
    }
    drawn.molecule.add_bond(drawn.c[0], drawn.n[1], 1);
    drawn.molecule.add_bond(drawn.c[2], drawn.n[3], 1);
    MappingState state(drawn.molecule);
    find_backbone_motifs(state, drawn.molecule);
    assemble_chains(state);
    ASSERT_EQ(state.chains.size(), 2u);
    EXPECT_EQ(state.chains[0]->motifs.front()->n, drawn.n[2]);
    EXPECT_EQ(state.chains[1]->motifs.front()->n, drawn.n[0]);
}

}  // namespace
}  // namespace quorvane

#pragma once
// The all-atom builder: turns a Protein into one Molecule with 2D coordinates. Every residue
// becomes either its full structure (expanded) or one residue pseudo-atom (condensed),
// neighbours are joined by peptide bonds, the terminal groups and terminal modifications are
// attached, and disulfide bridges, lactam and thioether cycles and cyclic chains are closed
// as bonds. Each chain is first drawn as one row (chains 5.0 apart); MoleculeBuilder::layout
// (layout/) arranges the drawing afterwards.
//
// Coordinates: x to the right, y up; a peptide bond between two placed residues is 1.0 long.
// Only the protein's chains are built; unexpressed leading and trailing sequences are not.
//
// The builder owns its molecule and its layouts; the protein, the residue table's structures
// and the modification records' structures are only copied from and must outlive the build.
// Layout records refer to atoms and bonds by pointer, so they stay right when atoms are
// removed and the molecule renumbers.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/molecule/model/bounds.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/model/residue_record.h"

namespace quorvane {

class Chain;
class Protein;
class Residue;
class ResidueModification;

// How many residues are drawn with all their atoms.
enum class ExpansionMode : std::int32_t {
    // Only residues that must be: D forms, modified residues, crosslink endpoints.
    kMinimal = 0,
    // As minimal, and the ends of cyclic chains and of chains with terminal modifications,
    // the neighbours of expanded residues (expansion context) and short chains (threshold).
    kCondensed = 1,
    // Every residue.
    kAll = 2,
};

// One residue of the molecule: its contiguous atom and bond ranges and where it joins its
// neighbours.
class ResidueLayout {
  public:
    explicit ResidueLayout(const Residue* residue) : residue(residue) {}

    const Residue* residue;
    // Drawn from a structure with all atoms; else one pseudo-atom.
    bool expanded = false;
    // Drawn mirrored vertically, side chain pointing down.
    bool flipped = false;
    // 'r' or 'l' for the two corner residues of a folded cyclic chain, else 0.
    char corner_mark = 0;
    Atom* first_atom = nullptr;
    Atom* last_atom = nullptr;
    // Null for a condensed residue, and when crosslinks removed every bond of the range.
    Bond* first_bond = nullptr;
    Bond* last_bond = nullptr;
    // Bonds to the previous residue (first attachment point) and to the next (last one).
    Atom* amino_atom = nullptr;
    Atom* acid_atom = nullptr;
    Bounds bounds;

    // Appends a copy of the structure with its first attachment point on `position`,
    // mirrored vertically about position.y when `flip` is set; the D form of the residue
    // comes from negated wedges. Grows `bounds` by the new atoms, sets the ranges and the
    // amino and acid atoms, advances `position` from the amino to the acid atom and clears
    // the target's attachment points. MoleculeBuilderError for a structure without two
    // attachment points on distinct atoms.
    void place(const Molecule& structure, bool flip, Point& position, Bounds& bounds,
               Molecule& target);

    // The sulfur or selenium that a disulfide bridge bonds to: the one with the most free
    // valences at its highest valence. MoleculeBuilderError when there is none or a tie.
    Atom* bridge_site() const;

    // Removes an atom of the range with its bonds, keeping the atom and bond ranges on
    // what is left. MoleculeBuilderError when the range would become empty.
    void remove_atom(Atom* atom, Molecule& molecule);

    // Moves the atoms of the range and the bounds.
    void translate(double dx, double dy);

    // Index range of the atoms; both -1 when the residue was not placed.
    int first_atom_index() const { return first_atom == nullptr ? -1 : first_atom->index; }
    int last_atom_index() const { return last_atom == nullptr ? -1 : last_atom->index; }
};

// One chain of the molecule with its residue layouts and terminal groups.
class ChainLayout {
  public:
    static constexpr int kN = 0;
    static constexpr int kC = 1;

    explicit ChainLayout(const Chain* chain);

    const Chain* chain;
    // One per residue in chain order; never resized after construction.
    std::vector<ResidueLayout> residue_layouts;
    ResidueLayout* first_residue_layout = nullptr;
    ResidueLayout* last_residue_layout = nullptr;
    // Atom range of the group placed at each end (kN, kC); null where none was placed.
    std::array<Atom*, 2> terminal_first_atom{};
    std::array<Atom*, 2> terminal_last_atom{};
    std::array<Bounds, 2> terminal_bounds;
    // The end is closed by a ring (cyclic chain, or a cycle naming the terminal); no group
    // is placed there.
    std::array<bool, 2> terminal_in_cycle{};
    // Every residue expanded (condensed-chain threshold).
    bool expand_all = false;
    Bounds bounds;

    // Places the plain terminal (an H or O atom) or the terminal modification at one end;
    // `bounds` becomes the extent of what was placed. MoleculeBuilderError for a terminal
    // index other than kN or kC and for a modification structure that cannot be attached.
    void place_terminal(int terminal_index, Bounds& bounds, Molecule& target);

    // Moves every residue, both terminal groups and the bounds.
    void translate(double dx, double dy);
};

// One end of a lactam or thioether cycle as placed: the residue layout it sits on (the chain
// end's residue for a terminal) and its terminal index (-1 for a side chain).
struct CycleEndpoint {
    ResidueLayout* layout = nullptr;
    int terminal = -1;

    bool is_terminal() const { return terminal != -1; }
    int first() const { return layout->first_atom_index(); }
    int last() const { return layout->last_atom_index(); }
};

// Moves the atoms and bounds of the group at one end; nothing when none was placed there.
// MoleculeBuilderError for a terminal index other than kN or kC.
void translate_terminal(ChainLayout& layout, int terminal_index, double dx, double dy);

class MoleculeBuilder {
  public:
    // The layout parameters' "no limit".
    static constexpr int kNoLimit = 2147483647;

    // The protein must outlive the builder and stay unchanged while it is used.
    MoleculeBuilder(const Protein& protein, ExpansionMode mode);
    ~MoleculeBuilder();
    MoleculeBuilder(const MoleculeBuilder&) = delete;
    MoleculeBuilder& operator=(const MoleculeBuilder&) = delete;

    // Condensed mode only, set before building: the neighbours on each side of an expanded
    // residue that are expanded too, and the residue count up to which a chain is expanded
    // whole; 0 switches either off.
    std::int32_t expansion_context = 0;
    std::int32_t condensed_chain_threshold = 0;
    // Set before building when only the molecule's formula is wanted. A residue modification
    // whose joins are numbered the wrong way round (stored so by an older program) builds
    // another molecule of the same formula: refused, naming the record (check_residue_record),
    // unless this is set.
    bool formula_only = false;

    const Protein& protein() const { return *protein_; }
    ExpansionMode expansion_mode() const { return mode_; }
    bool built() const { return built_; }
    bool laid_out() const { return laid_out_; }
    Molecule& molecule() { return molecule_; }
    const Molecule& molecule() const { return molecule_; }
    // By chain index; empty before building.
    const std::vector<std::unique_ptr<ChainLayout>>& chain_layouts() const {
        return chain_layouts_;
    }
    std::vector<std::unique_ptr<ChainLayout>>& chain_layouts() { return chain_layouts_; }

    // Builds the molecule once; callers build only while built() is false. A protein
    // without chains leaves the molecule empty (named after the protein) and unbuilt.
    void build();

    // The layout of the residue (the residue must belong to the built protein).
    ResidueLayout& residue_layout(const Residue& residue);

    // Arrangement and decoration (layout/).

    // Wraps rows (residues per line, maximum x in hundredths of a drawing unit; kNoLimit
    // for none), folds cyclic chains, turns condensed cysteines toward bridge partners in
    // later chains, stacks the chains and last turns or mirrors side chains and residues
    // that clash (layout/clash_removal.h). Builds first when needed; runs once.
    void layout(int residues_per_line = kNoLimit, int max_x_coordinate = kNoLimit);
    // Adds explicit hydrogens by a mask: per chain '+'/'-' for the N-terminal, 'X'/'i' per
    // residue, '+'/'-' for the C-terminal, '.' between chains. Builds first when needed.
    void add_explicit_hydrogens(const std::string& mask);
    // The drawing's box with room for terminal labels and number labels.
    void bounding_box(Bounds& box, bool with_terminal_labels, bool with_numbering) const;
    // Mirrors the residue vertically when its flipped flag differs from `flipped`, then
    // turns it a quarter clockwise about its amino atom.
    void turn_residue(ResidueLayout& layout, bool flipped);
    // Folds a cyclic chain's row into a top row, a bottom row and two corner residues.
    void fold_cyclic_chain(ChainLayout& layout);

  private:
    void create_layouts();
    void mark_expanded_residues();
    void place_chains();
    void place_residue(ResidueLayout& layout, Point& position);
    void build_disulfide_bridges();
    void build_cycles();
    void build_lactam_cycle(const CycleEndpoint& a, const CycleEndpoint& b);
    void build_thioether_cycle(const CycleEndpoint& a, const CycleEndpoint& b);
    void close_cyclic_chains();
    void place_terminals();
    void wrap_rows(int residues_per_line, int max_x_coordinate);
    void turn_bridged_cysteines();
    // The steps of the layout after the rows are wrapped: crosslinks separated, chains stacked,
    // clashes cleared and the rows opened again for the crosslinks.
    void arrange_rows_and_crosslinks();
    // Clashes cleared, the rows opened again for the crosslinks and what still lies on the bonds
    // moved off, from the chains as stacked.
    void clear_and_settle_crosslinks();
    // Nested and crossing crosslinks within a chain drawn apart, and those between wrapped rows
    // led through gaps in the rows they pass (layout/crosslink_levels.cpp), as
    // `link_drawing_` asks.
    void separate_crosslinks();
    // The gaps opened again where the last turns of side chains put an atom on such a bond, and
    // the column's links set aside, with the bridge sites between chains that those turns
    // turned away from their bridges turned back, and a row of two bridges between chains left
    // along each other moved along first, where that leaves less on the bonds.
    void reopen_crosslink_rows();
    // The gaps opened again, as above, with the sites as they are.
    void reopen_rows_for_crosslinks();
    // The crosslinks between lines of chains drawn as a column, one residue a line, each taken
    // out to a lane of its own beside the column (layout/crosslink_column_lanes.cpp).
    void set_column_links_aside();
    // Columns whose crosslinks all run to columns, put back where they were before the gaps
    // (`before_gaps`: every atom's place, none where no chain is a column) with their links set
    // aside again, where that leaves fewer atoms on the bonds (layout/crosslink_column_gaps.cpp).
    void close_column_gaps(const std::vector<Point>& before_gaps);
    // The peptide bonds between the lines of all-atom chains drawn as a column cleared of the
    // C=O and side chains on them (layout/column_peptide_bonds.cpp).
    void clear_column_peptide_bonds();
    // The residues drawn with their atoms among residue circles down a column, as a proline's
    // ring, turned off the bonds to the lines above and below (layout/column_ring_residues.cpp).
    void turn_column_ring_residues();
    void stack_chains();

    const Protein* protein_;
    ExpansionMode mode_;
    bool built_ = false;
    bool laid_out_ = false;
    // Other ways to draw the crosslinks of a linear chain, tried where the first leaves them along
    // each other or over atoms: the sites of a link between two rows a level further out for
    // each link between the same rows that it spans; those sites spread further apart along
    // their rows; a link within a row on the side where fewer links between rows leave the
    // residues it spans; the site of a link between rows on a residue circle turned about the
    // circle, after the clearing of clashes, where fewer atoms then lie on the link.
    struct LinkDrawing {
        bool stagger = false;
        bool spread = false;
        bool brackets_off_row_links = false;
        bool aim_row_link_sites = false;
    };
    LinkDrawing link_drawing_;
    Molecule molecule_;
    // Destroyed before the molecule: the layouts refer to its atoms.
    std::vector<std::unique_ptr<ChainLayout>> chain_layouts_;
};

}  // namespace quorvane

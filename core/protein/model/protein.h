#pragma once
// The protein model: chains of residues with their two terminal groups, residue and terminal
// modifications, D forms, head-to-tail cyclic chains and the crosslinks between residues and
// terminals (disulfide bridges, lactam and thioether bonds). Every reader fills a Protein,
// every writer and protein function reads one.
//
// A Protein owns its chains, each chain its residues and its two terminals, and the protein
// its crosslinks, comment lines and inline modification registry; crosslinks and back
// references are plain pointers. Modification records are shared with the registries
// (std::shared_ptr). Indexes always equal list positions: every operation that adds, inserts
// or removes renumbers. The model checks the crosslink rules when a crosslink is added, and
// its removals take the crosslinks of what they remove with them, so a crosslink never refers
// to a residue or terminal that is gone. Every check runs before anything changes. Failures
// are ProteinError, std::out_of_range for an index outside a list, and the residue table's
// and registry's errors passing through.

#include <array>
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "core/base/block_store.h"
#include "core/base/errors.h"
#include "core/protein/errors.h"
#include "core/protein/registry/modification.h"
#include "core/protein/residues/residue_definitions.h"

namespace quorvane {

class Chain;
class ModificationTranslator;
class Protein;

class Residue {
  public:
    // Bits of `markup` while the derivatisation reader edits a protein.
    static constexpr int kMarkSubstituted = 1;
    static constexpr int kMarkDeleted = 2;

    Residue(const Residue&) = delete;
    Residue& operator=(const Residue&) = delete;

    Chain* chain() const { return chain_; }
    // Position in the chain, 0-based.
    int index() const { return index_; }
    // 1..23; while a modification is set, its base residue number.
    int residue_number() const { return residue_number_; }
    // Empty for a residue without modification.
    const ResidueModificationPtr& modification() const { return modification_; }
    // Only ever true where a distinct mirror image exists.
    bool dform() const { return dform_; }
    // Crosslink label code while a text is written; edit marks while the derivatisation
    // reader works (kMarkSubstituted, kMarkDeleted).
    int markup = 0;

    // The one-letter code of the residue number.
    char letter() const {
        check_residue_number(residue_number_);
        return residue_alphabet[static_cast<std::size_t>(residue_number_ - 1)];
    }

    // An empty handle clears the modification and leaves number and D form alone. Otherwise
    // the residue takes the modification's base residue number and loses its D form when
    // the modification is not chiral.
    void set_modification(ResidueModificationPtr modification);
    // True takes effect only where a distinct mirror image exists: a chiral modification, or
    // a residue whose L and D keys differ (never glycine).
    void set_dform(bool dform);

    // Position order: by chain index, then by index in the chain.
    bool precedes(const Residue& other) const;

  private:
    friend class Chain;
    friend class Protein;
    friend class BlockStore<Residue>;
    Residue(Chain* chain, int index, int residue_number)
        : chain_(chain), index_(index), residue_number_(residue_number) {}

    Chain* chain_;
    int index_;
    int residue_number_;
    ResidueModificationPtr modification_;
    bool dform_ = false;
    // Kept by the protein so that adding a crosslink need not search all others.
    bool in_bridge_ = false;
    bool side_chain_in_cycle_ = false;
};

// A chain's residues are made in its block store: deleting one destroys it and leaves its
// room to the store, which frees all rooms with the chain.
struct ResidueDeleter {
    void operator()(Residue* residue) const { std::destroy_at(residue); }
};
using ResiduePtr = std::unique_ptr<Residue, ResidueDeleter>;

class ChainTerminal {
  public:
    static constexpr int kN = 0;
    static constexpr int kC = 1;

    ChainTerminal(const ChainTerminal&) = delete;
    ChainTerminal& operator=(const ChainTerminal&) = delete;

    Chain* chain() const { return chain_; }
    // kN or kC.
    int terminal_index() const { return terminal_index_; }
    // Empty for the plain terminal (hydrogen at the N-terminal, hydroxyl at the C-terminal).
    const TerminalModificationPtr& modification() const { return modification_; }
    // Crosslink label code while a text is written.
    int markup = 0;

    // An empty handle clears the modification. A terminal that then carries one takes no
    // crosslink: the protein drops the crosslinks that became invalid.
    void set_modification(TerminalModificationPtr modification);

    // The residue at this end: the chain's first residue for the N-terminal, its last for
    // the C-terminal; null in a chain without residues.
    Residue* residue() const;

    // This end in HVK: "[" name "]" with a modification, else "(" label ")" while `markup`
    // holds a crosslink label code, else "H" or "OH". (Defined with the HVK writer.)
    void write(std::ostream& out) const;

  private:
    friend class Chain;
    friend class Protein;
    ChainTerminal(Chain* chain, int terminal_index);

    Chain* chain_;
    int terminal_index_;
    TerminalModificationPtr modification_;
    bool in_cycle_ = false;  // kept by the protein, as Residue::in_bridge_
};

class Chain {
  public:
    ~Chain();
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

    Protein* protein() const { return protein_; }
    // Position in the protein.
    int index() const { return index_; }
    // 'A' + index.
    char locant() const { return static_cast<char>('A' + index_); }
    const std::vector<ResiduePtr>& residues() const { return residues_; }
    // std::out_of_range outside 0..residue count - 1.
    Residue* residue(int index) const;
    // kN or kC; std::out_of_range otherwise.
    ChainTerminal* terminal(int terminal_index) const;
    // Head-to-tail cyclised: set only by Protein::add_lactam_cycle, cleared when a terminal
    // gets a modification.
    bool cyclic() const { return cyclic_; }

    std::string name;
    // One-letter codes of unexpressed parts before the first and after the last residue.
    std::string leading_sequence;
    std::string trailing_sequence;
    // Scratch value of crosslink labelling and of the derivatisation reader.
    int mark = 0;

    // Appends an L residue without modification. Residue number checked 1..23.
    Residue* add_residue(int residue_number);
    // ResidueTableError for a letter outside the alphabet.
    Residue* add_residue_letter(char letter);
    // Changes the residue in place (same object, crosslinks kept): number, then
    // modification, then D form, so a modification overrides the number.
    void replace_residue(int index, int residue_number, ResidueModificationPtr modification,
                         bool dform);
    // Inserts a new residue before the residue at index (0..count - 1; appending is
    // add_residue) and renumbers the residues behind it.
    Residue* insert_residue(int index, int residue_number, ResidueModificationPtr modification,
                            bool dform);
    // Cyclic chains only: the residue at `first` (0..count - 1) comes first, the ring order
    // kept; the residues are renumbered and the protein's crosslinks normalised. ProteinError
    // for a linear chain, std::out_of_range for an index outside the chain; nothing changes
    // then.
    void rotate_residues(int first);

  private:
    friend class Protein;
    Chain(Protein* protein, int index, std::string name, std::size_t capacity);
    void renumber_residues();

    Protein* protein_;
    int index_;
    bool cyclic_ = false;
    // Declared before the list, so that every residue is destroyed before its room goes.
    BlockStore<Residue> residue_store_;
    std::vector<ResiduePtr> residues_;
    std::array<std::unique_ptr<ChainTerminal>, 2> terminals_;
};

// Defined here so that readers appending long sequences inline it.
inline Residue* Chain::add_residue(int residue_number) {
    check_range<ProteinError>(residue_number, 1, kResidueCount, "Residue number");
    const int index = static_cast<int>(residues_.size());
    residues_.push_back(ResiduePtr(residue_store_.make(this, index, residue_number)));
    return residues_.back().get();
}

// Both residues are Cys or Sec, `from` before `to` in position order, and each residue is in
// at most one bridge.
class DisulfideBridge {
  public:
    Residue* from() const { return from_; }
    Residue* to() const { return to_; }
    std::string name;

  private:
    friend class Protein;
    DisulfideBridge(Residue* from, Residue* to, std::string name);

    Residue* from_;
    Residue* to_;
};

// A lactam (amide) or thioether bond between two endpoints, each either the side chain of a
// residue or a chain terminal; each endpoint is in at most one cycle. A cycle between the N-
// and the C-terminal of one chain is never stored: it is the chain's cyclic flag.
class LactamCycle {
  public:
    static constexpr int kLactam = 0;
    static constexpr int kThioether = 1;
    // The terminal index of a side-chain endpoint.
    static constexpr int kSideChain = -1;

    // kLactam; any other value is a thioether bond.
    int kind() const { return kind_; }
    bool is_thioether() const { return kind_ != kLactam; }
    Protein* protein() const { return protein_; }
    // For endpoint 0 or 1: the residue of a side-chain endpoint (null for a terminal one),
    // the terminal of a terminal endpoint (null for a side-chain one).
    Residue* residue_endpoint(int endpoint) const { return endpoints_.at(endpoint).residue; }
    ChainTerminal* terminal_endpoint(int endpoint) const {
        return endpoints_.at(endpoint).terminal;
    }
    // kSideChain, ChainTerminal::kN or ChainTerminal::kC.
    int endpoint_terminal_index(int endpoint) const;
    // The residue the endpoint sits on: the side-chain residue, or the first (N) or last (C)
    // residue of the terminal's chain.
    Residue* endpoint_residue(int endpoint) const;

  private:
    friend class Protein;
    struct Endpoint {
        Residue* residue = nullptr;
        ChainTerminal* terminal = nullptr;
        bool operator==(const Endpoint&) const = default;
    };
    LactamCycle(int kind, Protein* protein, Endpoint one, Endpoint two);

    int kind_;
    Protein* protein_;
    std::array<Endpoint, 2> endpoints_;
};

class Protein {
  public:
    static constexpr std::size_t kMaxChains = 26;

    // Empty, named "Untitled", without inline registry.
    Protein();
    ~Protein();
    // Its parts point back at it, so it stays where it was made.
    Protein(const Protein&) = delete;
    Protein& operator=(const Protein&) = delete;

    std::string name;
    const std::string& id() const { return id_; }
    // Only 'A'..'Z', digits and '_'; an empty id is accepted.
    void set_id(const std::string& id);
    const std::vector<std::string>& comments() const { return comments_; }
    void add_comment(std::string line);

    const std::vector<std::unique_ptr<Chain>>& chains() const { return chains_; }
    const std::vector<std::unique_ptr<DisulfideBridge>>& disulfide_bridges() const {
        return disulfide_bridges_;
    }
    const std::vector<std::unique_ptr<LactamCycle>>& lactam_cycles() const {
        return lactam_cycles_;
    }

    // The registry of the modifications defined in the protein's own text; null until made.
    ModificationTranslator* inline_translator() const { return inline_translator_.get(); }
    // Makes the inline registry when there is none yet.
    ModificationTranslator& make_inline_translator();

    // Back to empty with an empty name and id, so that one object can be read into again.
    void clear();

    // Appends a linear chain without residues; at most 26 chains ('A'..'Z').
    Chain* add_chain(const std::string& name, std::size_t capacity);
    Chain* chain_by_locant(char letter) const;

    DisulfideBridge* add_disulfide_bridge(Residue* from, Residue* to, const std::string& name);
    // Terminal indexes kSideChain, ChainTerminal::kN or kC; a terminal endpoint's residue
    // must sit at that end of its chain. Joining the N- and C-terminal of one chain makes it
    // cyclic and returns null. A terminal that carries a modification takes no crosslink.
    LactamCycle* add_lactam_cycle(Residue* from, Residue* to, int from_terminal, int to_terminal,
                                  int kind);
    // The same with residues given by chain locant and index (std::out_of_range for an
    // index outside the chain).
    LactamCycle* add_lactam_cycle(char from_locant, int from_index, char to_locant, int to_index,
                                  int from_terminal, int to_terminal, int kind);

    // After modifications changed: drops bridges that no longer join two Cys or Sec, cycles
    // at terminals that now carry a modification, and the cyclic flag of such chains.
    void drop_invalid_crosslinks();
    // Removes residues marked Residue::kMarkDeleted with the crosslinks that touch them,
    // and every chain left without unmarked residues (also one that had none) with the
    // cycles at its terminals; then renumbers residues and chains.
    void remove_deleted_residues();
    // Renumbers the chains, puts each crosslink's endpoints in position order and sorts the
    // bridges and cycles by position; running it again changes nothing.
    void normalize_crosslinks();
    // The chain at order[k] becomes chain k; then the crosslinks are normalised. ProteinError,
    // before anything changes, unless `order` is a permutation of the chain indexes.
    void reorder_chains(const std::vector<int>& order);

  private:
    void check_own_residue(const Residue* residue, const char* operation) const;
    void renumber_chains();
    // The use marks of the crosslink's ends, set when it is added and cleared when it goes.
    static void mark_bridge(const DisulfideBridge& bridge, bool used);
    static void mark_cycle(const LactamCycle& cycle, bool used);

    std::string id_;
    std::vector<std::string> comments_;
    std::vector<std::unique_ptr<Chain>> chains_;
    std::vector<std::unique_ptr<DisulfideBridge>> disulfide_bridges_;
    std::vector<std::unique_ptr<LactamCycle>> lactam_cycles_;
    std::unique_ptr<ModificationTranslator> inline_translator_;
};

}  // namespace quorvane

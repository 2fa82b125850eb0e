#pragma once
// Residue index maps: the single running residue numbering of a file format over the whole
// protein, translated to the model's residues, which are numbered per chain. Positions are
// 0-based; formats that count from 1 subtract 1 before asking.
//
// GPMAW numbering: the chains follow each other with one free position between two chains.
// UniProt numbering: runs over each chain's full sequence, so the unexpressed leading and
// trailing parts of a chain take positions too.
//
// A map refers to the protein it was made from; the protein must outlive it and keep its
// chains and residues unchanged while the map is used.

#include <string>
#include <vector>

namespace quorvane {

class Protein;
class Residue;

class ResidueIndexMap {
  public:
    virtual ~ResidueIndexMap() = default;
    ResidueIndexMap(const ResidueIndexMap&) = delete;
    ResidueIndexMap& operator=(const ResidueIndexMap&) = delete;

    // The residue at a position; ProteinError when the protein has no residues, the position
    // is outside the numbering, or it names no expressed residue.
    virtual Residue* residue_at(int position) const = 0;

    const Protein& protein() const { return *protein_; }
    // Every chain's leading part, residues and trailing part.
    int full_length() const { return full_length_; }
    // Every chain's residues.
    int expressed_length() const { return expressed_length_; }
    // By chain index: the positions of the chain's first and last residue (last = first - 1
    // for a chain without residues).
    const std::vector<int>& first_positions() const { return first_positions_; }
    const std::vector<int>& last_positions() const { return last_positions_; }

    // The first position of the residue's chain plus the residue's index.
    int position_of(const Residue& residue) const;

  protected:
    // gap: free positions between the last residue of one chain and the first of the next,
    // besides the unexpressed parts; with_unexpressed: whether leading and trailing parts
    // take positions.
    ResidueIndexMap(const Protein& protein, int gap, bool with_unexpressed);

    // Finds the residue; `format` names the numbering in messages, `last_valid` is the
    // largest position the numbering has.
    Residue* find_residue(int position, const std::string& format, int last_valid) const;

  private:
    const Protein* protein_;
    int full_length_ = 0;
    int expressed_length_ = 0;
    std::vector<int> first_positions_;
    std::vector<int> last_positions_;
};

class GpmawIndexMap : public ResidueIndexMap {
  public:
    explicit GpmawIndexMap(const Protein& protein);
    Residue* residue_at(int position) const override;
};

class UniprotIndexMap : public ResidueIndexMap {
  public:
    explicit UniprotIndexMap(const Protein& protein);
    Residue* residue_at(int position) const override;
};

}  // namespace quorvane

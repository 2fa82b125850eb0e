#pragma once
// Crosslink labels: the numbers and words by which a protein text names the two ends of a
// disulfide bridge or of a lactam or thioether cycle. While a text is written each residue's
// and chain end's `markup` holds a label code: 0 no crosslink, n > 0 the n-th bridge, a
// negative code a cycle (odd codes thioether, even codes lactam; codes from -L to -2 within
// one chain, codes below -L between chains, L = kCrosslinkLabelLimit).

#include <string>
#include <unordered_map>

namespace quorvane {

class Protein;
class Residue;

inline constexpr int kCrosslinkLabelLimit = 1073741822;

// Sets every chain's mark and every markup to 0, then numbers the bridges 1, 2, ... in list
// order and gives each cycle's endpoints the cycle's code: lactam cycles within a chain and
// all thioether cycles draw from one counter ("cyclo" n, "thio" n), lactam cycles between
// chains from another ("lactam" n), so no two cycles share a label. A side chain that ends
// both a bridge and a cycle keeps the cycle's code; CrosslinkLabels knows its bridge.
// ProteinError when there are too many cycles for the codes.
void assign_crosslink_labels(Protein& protein);

// The label text of a non-zero code: "7", "cyclo2", "lactam1", "thio3".
std::string crosslink_label(int code);

// The labels of one text being written: assigns the codes, and remembers the bridge number
// of every side chain whose markup the code of a cycle took.
class CrosslinkLabels {
  public:
    explicit CrosslinkLabels(Protein& protein);

    // The number of the bridge at the residue's side chain; 0 when it is in none.
    int bridge_number(const Residue& residue) const;
    // The code of the cycle at the residue's side chain; 0 when it is in none.
    static int cycle_code(const Residue& residue);

  private:
    std::unordered_map<const Residue*, int> bridges_under_cycles_;
};

}  // namespace quorvane

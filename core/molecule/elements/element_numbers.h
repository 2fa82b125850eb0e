#pragma once
// Element numbers that structure code tests atoms against.

namespace quorvane {

constexpr int kHydrogen = 1;
constexpr int kCarbon = 6;
constexpr int kNitrogen = 7;
constexpr int kOxygen = 8;
constexpr int kSulfur = 16;
constexpr int kSelenium = 34;

// Pseudo-atoms that stand for whole residues.
constexpr int kFirstResiduePseudoAtom = 171;
constexpr int kLastResiduePseudoAtom = 193;
constexpr int kCysteinePseudoAtom = 175;

constexpr bool is_residue_pseudo_atom(int element) {
    return element >= kFirstResiduePseudoAtom && element <= kLastResiduePseudoAtom;
}

}  // namespace quorvane

#pragma once
// The atom map of the conversion of a mapped structure into a modification: which atom of the
// structure to convert (the target) corresponds to an atom of the residue structure (the
// query). A substructure search outside the library writes one mapping per line; each mapping
// is a run of "query,target" pairs of decimal atom indexes, every pair followed by a space or a
// line feed.

#include <cstddef>
#include <string>

namespace quorvane {

// The target atom index paired with `query_index` in one mapping text. std::runtime_error when
// the query index is not listed or its pair is not closed by a space or line feed;
// BadConversion when the target is no plain integer.
int map_query_atom(int query_index, const std::string& mapping);

// Why a mapping text cannot be taken for a query of `query_atoms` atoms and a target of
// `target_atoms`: its first pair whose numbers are no atom indexes, that names an atom either
// has not, as "Query atom 40 maps to atom 6, but the residue structure has atoms 0 to 3
// only.", or that maps a query atom mapped before; empty when every pair names atoms that
// exist, each query atom once. Pairs without a comma are left to map_query_atom.
std::string missing_atom_of_pairs(const std::string& mapping, std::size_t query_atoms,
                                  std::size_t target_atoms);

}  // namespace quorvane

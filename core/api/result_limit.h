#pragma once
// The caller's limit on text results, checked before the work: a protein read from a megabyte
// of text would otherwise be built into a molfile of gigabytes only to be refused after.

#include <cstddef>

namespace quorvane {

struct ProteinInput;

// ResultTooLargeError when unary function `code` would write more than `limit` bytes (0: no
// limit) for the protein read from a sequence text: every function that writes each residue
// at least once, and the molfile and the molecule render info when no options can shorten
// them. Nothing is known before a molfile argument is mapped, so those are not checked.
void check_result_limit(const ProteinInput& input, int code, const char* options,
                        std::size_t limit);

}  // namespace quorvane

#pragma once
// The residue number of a one-letter code by a table made once, for readers that look up every
// letter of long sequences; letters outside the alphabet fail as in the residue table.

namespace quorvane {

// 1..23; ResidueTableError "Unknown residue symbol '...'." for any other byte.
int residue_number_of(char letter);

}  // namespace quorvane

#include "core/formats/common/residue_letters.h"

#include "core/protein/residues/residue_table.h"

namespace quorvane::residue_letters {

// Out of line: the residue table gives the refusal its message.
int number_from_residue_table(char letter) {
    return letter2residue_number(letter);
}

}  // namespace quorvane::residue_letters

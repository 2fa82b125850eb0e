#pragma once
// Test helper: a few modifications registered in the process-wide default registry, as the
// database would register them, for the tests of readers and writers that resolve names.

#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/test_modifications.h"

namespace quorvane::test {

// Empties the default registry, then registers
//   "AcK"    acetyl-lysine, chiral, with the alternative name "dAcK" for its D form;
//   "AcC"    S-acetyl-cysteine, chiral, so a modified residue that still bridges;
//   "FlatA"  alanine drawn without wedges: no D form;
//   "Acetyl" N-terminal acetyl, and "Amide" C-terminal amide.
// Call clear_known_modifications() when done: the registry outlives the test.
inline void register_known_modifications() {
    ModificationTranslator& known = default_translator();
    known.clear();
    known.register_modification("AcK", "", "", 'K', acetyl_lysine(), "", "");
    known.register_alt_name("dAcK", "AcK", ModificationTranslator::kDForm);
    known.register_modification("AcC", "", "", 'C', acetyl_cysteine(), "", "");
    known.register_modification("FlatA", "", "", 'A', flat_alanine(), "", "");
    known.register_terminal_modification("Acetyl", ChainTerminal::kN, acetyl_terminal(), "");
    known.register_terminal_modification("Amide", ChainTerminal::kC, amide_terminal(), "");
}

inline void clear_known_modifications() {
    default_translator().clear();
}

}  // namespace quorvane::test

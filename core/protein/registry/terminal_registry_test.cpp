// Terminal modifications and terminal complexes: look-ups per chain end, refused calls and
// the UniProt names of modified chain ends.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/protein/errors.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/expect_error.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

using test::failure_of;

// Each expected failure is the exception's class name followed by its message, as failure_of
// reports it. The ParameterError prefix marks argument checks. The other prefix marks failed
// look-ups and unknown names.
const std::string kTranslatorError = "class quorvane::ModificationTranslatorError: ";
const std::string kParameterError = "class quorvane::ModificationTranslatorParameterError: ";
// These are terminal indices. Every terminal operation accepts only 0 (N) and 1 (C), as
// TerminalIndexIsCheckedEverywhere checks at 2 and -1.
constexpr int kN = 0;
constexpr int kC = 1;

// Acetyl at the N-terminal with the alternative name "N-acetyl" and the GPMAW name "Ac";
// Amide at the C-terminal with the GPMAW name "NH2"; a residue modification AcSer for the
// complexes.
class TerminalRegistryTest : public ::testing::Test {
  protected:
    // Acetyl exists only at the N-terminal and Amide only at the C-terminal, which the per-end
    // cases rely on. RefusedCallsChangeNothing expects exactly one registration per end after
    // this. AcSer is the residue modification that the complex tests need.
    void SetUp() override {
        acetyl = translator.register_terminal_modification("Acetyl", kN, test::acetyl_terminal(),
                                                           "KEY-AC");
        amide = translator.register_terminal_modification("Amide", kC, test::amide_terminal(),
                                                          "KEY-AM");
        // An alternative name is tied to a primary name on the same end; registering one against
        // Acetyl at kC is refused.
        translator.register_alt_terminal_name("N-acetyl", "Acetyl", kN);
        translator.register_gpmaw_terminal_name("Ac", "Acetyl", kN);
        translator.register_gpmaw_terminal_name("NH2", "Amide", kC);
        translator.register_modification("AcSer", "", "", 'S', test::acetylated(16, 5), "", "");
    }

    // gtest builds a new fixture for each test, so each test starts from a fresh translator with
    // only these registrations.
    ModificationTranslator translator;
    // These hold the registration results, which later look-ups are compared with by pointer.
    TerminalModificationPtr acetyl;
    TerminalModificationPtr amide;
};

// Folds three outcomes into one comparable string: the record's name, "(null)" for an empty
// result, or the failure text when the call throws. For example, "N-acetyl" at kN through
// name2terminal_modification gives the kTranslatorError message.
std::string found(const std::function<TerminalModificationPtr()>& look_up) {
    std::string result;
    const std::string failure = failure_of([&] {
        const TerminalModificationPtr record = look_up();
        result = record ? record->name : "(null)";
    });
    // failure_of yields "(no exception)" when the call returns normally, and then the name
    // collected above is used.
    return failure == "(no exception)" ? result : failure;
}

// Primary names match case-insensitively, while alternative names are found only by the any_
// look-ups. Each name is bound to the end it was registered for.
TEST_F(TerminalRegistryTest, ByPrimaryAndAlternativeNamePerEnd) {
    struct Case {
        std::string query;
        int terminal;
        std::string by_primary;  // name2terminal_modification
        std::string by_any;      // any_name2terminal_modification
    } cases[] = {
        {"Acetyl", kN, "Acetyl", "Acetyl"},
        {"ACETYL", kN, "Acetyl", "Acetyl"},
        {"N-acetyl", kN,
         kTranslatorError + "No N-terminal modification named 'N-acetyl' registered.", "Acetyl"},
        {"n-ACETYL", kN,
         kTranslatorError + "No N-terminal modification named 'n-ACETYL' registered.", "Acetyl"},
        // Each end has its own maps.
        {"Acetyl", kC, kTranslatorError + "No C-terminal modification named 'Acetyl' registered.",
         kTranslatorError + "No C-terminal modification named 'Acetyl' registered."},
        {"N-acetyl", kC,
         kTranslatorError + "No C-terminal modification named 'N-acetyl' registered.",
         kTranslatorError + "No C-terminal modification named 'N-acetyl' registered."},
        {"amide", kC, "Amide", "Amide"},
        {"Amide", kN, kTranslatorError + "No N-terminal modification named 'Amide' registered.",
         kTranslatorError + "No N-terminal modification named 'Amide' registered."},
    };
    for (const Case& c : cases) {
        // Labels any failure with the query and the end, e.g. "N-acetyl at 0".
        SCOPED_TRACE(c.query + " at " + std::to_string(c.terminal));
        EXPECT_EQ(found([&] { return translator.name2terminal_modification(c.query, c.terminal); }),
                  c.by_primary);
        EXPECT_EQ(
            found([&] { return translator.any_name2terminal_modification(c.query, c.terminal); }),
            c.by_any);
        // Where the throwing look-up fails, its try_ form returns null instead. So "N-acetyl" at
        // kN through try_name2terminal_modification gives "(null)".
        const auto or_null = [](const std::string& text) {
            return text.starts_with("class") ? std::string("(null)") : text;
        };
        EXPECT_EQ(
            found([&] { return translator.try_name2terminal_modification(c.query, c.terminal); }),
            or_null(c.by_primary));
        EXPECT_EQ(found([&] {
                      return translator.try_any_name2terminal_modification(c.query, c.terminal);
                  }),
                  or_null(c.by_any));
    }
}

// GPMAW names match case-insensitively ("aC", "nh2"), but only at the end they were registered
// for.
TEST_F(TerminalRegistryTest, ByGpmawNamePerEnd) {
    struct Case {
        std::string gpmaw_name;
        int terminal;
        std::string expected;
    } cases[] = {
        {"Ac", kN, "Acetyl"},
        {"aC", kN, "Acetyl"},
        {"nh2", kC, "Amide"},
        {"Ac", kC, kTranslatorError + "No GPMAW translation for C-terminal name 'Ac' registered."},
        {"NH2", kN,
         kTranslatorError + "No GPMAW translation for N-terminal name 'NH2' registered."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gpmaw_name);
        EXPECT_EQ(found([&] {
                      return translator.gpmaw_name2terminal_modification(c.gpmaw_name, c.terminal);
                  }),
                  c.expected);
    }
}

// Keys match case-sensitively, unlike names ("key-am" finds nothing), and a miss yields an empty
// weak reference rather than an error.
TEST_F(TerminalRegistryTest, ByStructureKeyPerEnd) {
    EXPECT_EQ(translator.key2terminal_modification("KEY-AC", kN).lock(), acetyl);
    // The right key at the wrong end gives an empty result, not a failure.
    EXPECT_EQ(translator.key2terminal_modification("KEY-AC", kC).lock(), nullptr);
    EXPECT_EQ(translator.key2terminal_modification("KEY-AM", kC).lock(), amide);
    EXPECT_EQ(translator.key2terminal_modification("key-am", kC).lock(), nullptr);
}

// A name the second translator knows comes from it: "Acetyl" matches its "acetyl". "N-acetyl"
// falls through to this translator's alternative names. A name neither knows gives
// null_terminal_modification().
TEST_F(TerminalRegistryTest, SecondTranslatorIsAskedFirst) {
    ModificationTranslator inline_translator;
    auto own =
        inline_translator.register_terminal_modification("acetyl", kN, test::acetyl_terminal(), "");
    EXPECT_EQ(translator.try_any_name2terminal_modification("Acetyl", kN, &inline_translator), own);
    EXPECT_EQ(translator.try_any_name2terminal_modification("N-acetyl", kN, &inline_translator),
              acetyl);
    EXPECT_EQ(translator.try_any_name2terminal_modification("Amide", kN, &inline_translator),
              null_terminal_modification());
}

// In each listed call the index check comes before the name checks, so 2 and -1 are refused even
// where the name would also fail. The try_ variants report under the throwing variant's operation
// name.
TEST_F(TerminalRegistryTest, TerminalIndexIsCheckedEverywhere) {
    const auto index_error = [](const std::string& operation, int index) {
        return kParameterError + operation + ": terminal index out of range (" +
               std::to_string(index) + "). Must be 0..1.";
    };
    struct Case {
        std::string operation;
        std::function<void(int)> call;
    } cases[] = {
        {"register_terminal_modification",
         [&](int t) {
             // Each call takes the index as an argument, so the same call can be tried at 2 and at
             // -1.
             translator.register_terminal_modification("X", t, test::amide_terminal(), "");
         }},
        {"delete_terminal_modification",
         [&](int t) { translator.delete_terminal_modification("X", t); }},
        {"register_alt_terminal_name",
         [&](int t) { translator.register_alt_terminal_name("X", "Acetyl", t); }},
        {"register_gpmaw_terminal_name",
         [&](int t) { translator.register_gpmaw_terminal_name("X", "Acetyl", t); }},
        {"name2terminal_modification",
         [&](int t) { translator.name2terminal_modification("Acetyl", t); }},
        {"name2terminal_modification",
         [&](int t) { translator.try_name2terminal_modification("Acetyl", t); }},
        {"any_name2terminal_modification",
         [&](int t) { translator.any_name2terminal_modification("Acetyl", t); }},
        {"any_name2terminal_modification",
         [&](int t) { translator.try_any_name2terminal_modification("Acetyl", t); }},
        {"gpmaw_name2terminal_modification",
         [&](int t) { translator.gpmaw_name2terminal_modification("Ac", t); }},
        {"key2terminal_modification",
         [&](int t) { translator.key2terminal_modification("KEY-AC", t); }},
        {"register_terminal_mod_complex",
         [&](int t) { translator.register_terminal_mod_complex("X", "Acetyl", t, 1, "", false); }},
        {"name2terminal_mod_complex", [&](int t) { translator.name2terminal_mod_complex("X", t); }},
        {"terminal_complex_uniprot_name",
         [&](int t) { translator.terminal_complex_uniprot_name(t, "Acetyl", 1, "", false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        EXPECT_EQ(failure_of([&] { c.call(2); }), index_error(c.operation, 2));
        EXPECT_EQ(failure_of([&] { c.call(-1); }), index_error(c.operation, -1));
    }
}

// Each case pairs a refused call with its exact failure text. The alternative-name check names the
// end ("C-terminal modification"), while the GPMAW check does not.
TEST_F(TerminalRegistryTest, RefusedCallsChangeNothing) {
    // Only amide stays held by the fixture. The case "deleting one in use" expects Amide to be
    // refused, and the closing delete of Acetyl expects success after this release.
    acetyl.reset();
    struct Case {
        std::string what;
        std::function<void()> call;
        std::string failure;
    } cases[] = {
        {"empty name",
         [&] { translator.register_terminal_modification("", kN, test::acetyl_terminal(), ""); },
         kParameterError + "register_terminal_modification: name cannot be empty."},
        {"two R-group atoms",
         [&] {
             // Adds a second R-group atom bonded to atoms[2], so the structure has two where
             // exactly one is allowed.
             auto structure = test::acetyl_terminal();
             Atom* second = structure->add_atom("R#", 0, 1);
             structure->add_bond(structure->atoms[2], second, 1);
             structure->add_rgroup_atom(2, second, false);
             // A structure with no R-group atom, such as residue_copy(1) in the next case, is
             // refused with the same message.
             translator.register_terminal_modification("X", kN, structure, "");
         },
         kParameterError + "register_terminal_modification: Invalid terminal structure. It must "
                           "have exactly one R-group atom."},
        {"no R-group atom",
         [&] { translator.register_terminal_modification("X", kC, test::residue_copy(1), ""); },
         kParameterError + "register_terminal_modification: Invalid terminal structure. It must "
                           "have exactly one R-group atom."},
        {"deleting an unknown terminal modification",
         [&] { translator.delete_terminal_modification("Acetyl", kC); },
         kParameterError + "Cannot delete C-terminal modification 'Acetyl'. It is not registered."},
        {"deleting one in use", [&] { translator.delete_terminal_modification("Amide", kC); },
         kParameterError + "Cannot delete C-terminal modification 'Amide'. It is in use."},
        {"empty alternative name", [&] { translator.register_alt_terminal_name("", "Acetyl", kN); },
         kParameterError + "register_alt_terminal_name: alt_name cannot be empty."},
        {"empty primary of an alternative name",
         [&] { translator.register_alt_terminal_name("X", "", kN); },
         kParameterError + "register_alt_terminal_name: primary_term_name cannot be empty."},
        {"alternative name at the other end",
         [&] { translator.register_alt_terminal_name("X", "Acetyl", kC); },
         kTranslatorError + "The name 'Acetyl' is not a registered C-terminal modification."},
        {"empty GPMAW name", [&] { translator.register_gpmaw_terminal_name("", "Acetyl", kN); },
         kParameterError + "register_gpmaw_terminal_name: gpmaw_term_name cannot be empty."},
        {"empty primary of a GPMAW name",
         [&] { translator.register_gpmaw_terminal_name("X", "", kN); },
         kParameterError + "register_gpmaw_terminal_name: primary_term_name cannot be empty."},
        {"GPMAW name at the other end",
         [&] { translator.register_gpmaw_terminal_name("X", "Amide", kN); },
         kTranslatorError + "The name 'Amide' is not a registered terminal modification."},
    };
    // After each refused call, both ends still hold one modification and no "X" was registered
    // under any name, so a refusal leaves the registry unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failure_of(c.call), c.failure);
        EXPECT_EQ(translator.terminal_modifications(kN).size(), 1u);
        EXPECT_EQ(translator.terminal_modifications(kC).size(), 1u);
        EXPECT_EQ(translator.try_any_name2terminal_modification("X", kN), nullptr);
        EXPECT_EQ(translator.try_any_name2terminal_modification("X", kC), nullptr);
    }
    // Deleting an unused one works and takes its key entry along.
    translator.delete_terminal_modification("Acetyl", kN);
    // The delete also removed the key entry, so the KEY-AC look-up comes back empty.
    EXPECT_EQ(translator.try_name2terminal_modification("Acetyl", kN), nullptr);
    EXPECT_EQ(translator.key2terminal_modification("KEY-AC", kN).lock(), nullptr);
}

// Complex names match case-insensitively and are bound to their end. The terminal modification is
// stored under its registered spelling, so "acetyl" comes back as "Acetyl".
TEST_F(TerminalRegistryTest, ComplexesNameCompositions) {
    translator.register_terminal_mod_complex("N-acetylalanine", "acetyl", kN, 1, "", false);
    translator.register_terminal_mod_complex("N-acetyl-D-alanine", "Acetyl", kN, 1, "", true);
    // Residue number 0 together with AcSer is the valid form of a residue-modification complex.
    // RefusedComplexes rejects 0 without one and a nonzero number with one.
    translator.register_terminal_mod_complex("N-acetyl-O-acetylserine", "Acetyl", kN, 0, "AcSer",
                                             false);
    // The same composition under a second name keeps the first.
    translator.register_terminal_mod_complex("Second name", "Acetyl", kN, 1, "", false);

    EXPECT_EQ(translator.name2terminal_mod_complex("n-acetylalanine", kN),
              (TerminalComplex{"Acetyl", 1, "", false}));
    EXPECT_EQ(translator.name2terminal_mod_complex("N-acetyl-D-alanine", kN),
              (TerminalComplex{"Acetyl", 1, "", true}));
    EXPECT_EQ(translator.name2terminal_mod_complex("N-ACETYL-O-ACETYLSERINE", kN),
              (TerminalComplex{"Acetyl", 0, "AcSer", false}));
    // The later name is not kept as an alias either; it is not found at all.
    EXPECT_EQ(failure_of([&] { translator.name2terminal_mod_complex("Second name", kN); }),
              kTranslatorError + "No terminal complex named 'Second name' registered.");
    EXPECT_EQ(failure_of([&] { translator.name2terminal_mod_complex("N-acetylalanine", kC); }),
              kTranslatorError + "No terminal complex named 'N-acetylalanine' registered.");

    // This is the reverse look-up from composition to name. A miss shows the composition as
    // modification|residue_no|residue modification|D-form as 0 or 1, e.g. 'Acetyl|5||0'.
    EXPECT_EQ(translator.terminal_complex_uniprot_name(kN, "Acetyl", 1, "", false),
              "N-acetylalanine");
    EXPECT_EQ(translator.terminal_complex_uniprot_name(kN, "Acetyl", 1, "", true),
              "N-acetyl-D-alanine");
    EXPECT_EQ(translator.terminal_complex_uniprot_name(kN, "Acetyl", 0, "AcSer", false),
              "N-acetyl-O-acetylserine");
    EXPECT_EQ(
        failure_of([&] { translator.terminal_complex_uniprot_name(kN, "Acetyl", 5, "", false); }),
        kTranslatorError + "No terminal complex matching 'Acetyl|5||0' registered.");
    // Compositions are per end too: the N-terminal composition is not found at kC.
    EXPECT_EQ(
        failure_of([&] { translator.terminal_complex_uniprot_name(kC, "Acetyl", 1, "", false); }),
        kTranslatorError + "No terminal complex matching 'Acetyl|1||0' registered.");
}

// The terminal modification must exist at the given end (Amide is not at kN). residue_no must be 0
// with a residue modification and 1..23 without one. Residue modification names match
// case-sensitively: "acser" is refused although AcSer exists.
TEST_F(TerminalRegistryTest, RefusedComplexes) {
    struct Case {
        std::string what;
        std::function<void()> call;
        std::string failure;
    } cases[] = {
        {"unknown terminal modification",
         [&] { translator.register_terminal_mod_complex("X", "Amide", kN, 1, "", false); },
         kTranslatorError + "No N-terminal modification named 'Amide' registered."},
        {"residue number with a residue modification",
         [&] { translator.register_terminal_mod_complex("X", "Acetyl", kN, 5, "AcSer", false); },
         kParameterError + "register_terminal_mod_complex: If you specify a residue modification "
                           "name, residue_no must be 0."},
        {"unknown residue modification",
         [&] { translator.register_terminal_mod_complex("X", "Acetyl", kN, 0, "acser", false); },
         kTranslatorError + "register_terminal_mod_complex: The residue modification name 'acser' "
                            "is not registered."},
        {"no residue at all",
         [&] { translator.register_terminal_mod_complex("X", "Acetyl", kN, 0, "", false); },
         kParameterError + "register_terminal_mod_complex: residue_no out of range (0). Must be "
                           "1..23."},
        {"residue number 24",
         [&] { translator.register_terminal_mod_complex("X", "Acetyl", kN, 24, "", false); },
         kParameterError + "register_terminal_mod_complex: residue_no out of range (24). Must be "
                           "1..23."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No refused registration leaves an "X" complex behind.
        EXPECT_EQ(failure_of(c.call), c.failure);
        EXPECT_EQ(failure_of([&] { translator.name2terminal_mod_complex("X", kN); }),
                  kTranslatorError + "No terminal complex named 'X' registered.");
    }
}

}  // namespace
}  // namespace quorvane

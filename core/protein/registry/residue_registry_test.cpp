// Registering and looking up residue modifications: one table per kind of look-up, the
// refused registrations, and the rules of alternative and UniProt names.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/protein/errors.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/expect_error.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

using test::failure_of;

// Expected failure texts are built as this prefix plus the error's message, matching what
// failure_of returns when a ModificationTranslatorError is thrown; a check that throws a different
// class fails its case on the prefix alone.
const std::string kTranslatorError = "class quorvane::ModificationTranslatorError: ";
// The parameter error has its own prefix, so each refused case below also pins down which of the
// two classes the translator throws, not just the message.
const std::string kParameterError = "class quorvane::ModificationTranslatorParameterError: ";

// Acetyl on Lys with UniProt names for both forms, an alternative name and the GPMAW name
// Ac; AcSer on Ser with the same GPMAW name; keys are plain labels here.
class ResidueRegistryTest : public ::testing::Test {
  protected:
    // Runs before every TEST_F, so each test starts from a fresh translator with exactly these two
    // records, and deletions or replacements in one test never reach another.
    void SetUp() override {
        // The two UniProt strings are the L-form and D-form names (the second one resolves with
        // transform 'd'); "KEY-ACK" is the structure key and "KEY-ACK-MIRROR" the mirrored key,
        // and both resolve to this record.
        acetyl =
            translator.register_modification("Acetyl", "N6-acetyllysine", "N6-acetyl-D-lysine", 'K',
                                             test::acetyl_lysine(), "KEY-ACK", "KEY-ACK-MIRROR");
        // Empty UniProt names are accepted, so this record has none and can only be reached by its
        // primary, alternative or GPMAW names.
        ac_ser = translator.register_modification("AcSer", "", "", 'S', test::acetylated(16, 5),
                                                  "KEY-ACS", "KEY-ACS-MIRROR");
        // A lookup through "AcK" reports the transform as '\0', the same as a lookup by the
        // primary name.
        translator.register_alt_name("AcK", "Acetyl", ModificationTranslator::kNoTransform);
        // A lookup through "D-AcK" reports 'd', so the same record is returned with a D-form
        // transform.
        translator.register_alt_name("D-AcK", "Acetyl", ModificationTranslator::kDForm);
        // One GPMAW name may serve several records because GPMAW lookups also take the residue
        // letter: "Ac" on 'K' gives Acetyl and on 'S' gives AcSer.
        translator.register_gpmaw_name("Ac", "Acetyl");
        translator.register_gpmaw_name("Ac", "AcSer");
    }

    // Rebuilt for each test along with the fixture.
    ModificationTranslator translator;
    // The fixture's own shared pointers count as uses of the records, which is why deleting
    // "Acetyl" is refused as in use and why some tests reset these before deleting or replacing.
    ResidueModificationPtr acetyl;
    ResidueModificationPtr ac_ser;
};

// What a look-up gives: the record's name, or the failure as the exported interface reports it.
std::string found(const std::function<ResidueModificationPtr()>& look_up) {
    // Set only when the look-up returns; a null record is shown as "(null)", so try_ look-ups and
    // expired keys can be compared as strings too.
    std::string result;
    const std::string failure = failure_of([&] {
        const ResidueModificationPtr record = look_up();
        result = record ? record->name : "(null)";
    });
    // "(no exception)" is what failure_of returns when the call completed; otherwise its text is
    // the failure itself, so success and failure compare against one expected string.
    return failure == "(no exception)" ? result : failure;
}

// Primary-name look-ups try the exact case before any case variant, and they know nothing of
// alternative or UniProt names; a trailing space is not trimmed and makes the name unknown.
TEST_F(ResidueRegistryTest, ByPrimaryNameExactCaseFirst) {
    // A second record whose name differs only in case: exact matches win.
    translator.register_modification("acetyl", "", "", 'K', test::acetyl_lysine(), "", "");
    struct Case {
        std::string query;
        std::string expected;
    } cases[] = {
        {"Acetyl", "Acetyl"},
        {"acetyl", "acetyl"},
        {"ACETYL", "Acetyl"},  // the first registered of the case variants
        {"aCeTyL", "Acetyl"},
        {"acser", "AcSer"},
        {"Acetyl ", kTranslatorError + "No modification named 'Acetyl ' registered."},
        {"AcK", kTranslatorError + "No modification named 'AcK' registered."},
        {"N6-acetyllysine",
         kTranslatorError + "No modification named 'N6-acetyllysine' registered."},
        {"", kTranslatorError + "No modification named '' registered."},
    };
    // Each case is checked through both the throwing and the try_ form of the same look-up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(found([&] { return translator.name2modification(c.query); }), c.expected);
        // Expected failures all start with "class", and the try_ form answers those with a null
        // record instead of throwing.
        const std::string try_expected = c.expected.starts_with("class") ? "(null)" : c.expected;
        EXPECT_EQ(found([&] { return translator.try_name2modification(c.query); }), try_expected);
    }
}

// any_name2modification tries primary names and then alternative and UniProt names, reporting the
// transform; a GPMAW name such as "Ac" is none of these and fails.
TEST_F(ResidueRegistryTest, ByAlternativeNameWithTransform) {
    struct Case {
        std::string query;
        std::string expected;
        // '\0' means no transform, 'd' the D form, and 'x' that the throwing form left the
        // out-parameter as it was.
        char transform;
    } cases[] = {
        {"Acetyl", "Acetyl", '\0'},
        {"acetyl", "Acetyl", '\0'},
        {"AcK", "Acetyl", '\0'},
        {"ACK", "Acetyl", '\0'},
        {"D-AcK", "Acetyl", 'd'},
        {"d-ack", "Acetyl", 'd'},
        {"Ac", kTranslatorError + "'Ac' cannot be mapped to a residue modification.", 'x'},
        {"Nope", kTranslatorError + "'Nope' cannot be mapped to a residue modification.", 'x'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // Preset to 'x' so that a failing look-up which never writes the transform is visible: the
        // throwing form leaves it 'x'.
        char transform = 'x';
        EXPECT_EQ(found([&] { return translator.any_name2modification(c.query, transform); }),
                  c.expected);
        EXPECT_EQ(transform, c.transform);
        char try_transform = 'x';
        // Known cases are those whose expected text is a record name rather than a failure.
        const bool known = !c.expected.starts_with("class");
        EXPECT_EQ(
            found([&] { return translator.try_any_name2modification(c.query, try_transform); }),
            known ? c.expected : "(null)");
        // Unlike the throwing form, the try_ form writes kNotFound on failure;
        // SecondTranslatorIsAskedFirst shows that value is a space.
        EXPECT_EQ(try_transform, known ? c.transform : ModificationTranslator::kNotFound);
    }
}

// Both UniProt names resolve case-insensitively, and the D-form name reports transform 'd'.
TEST_F(ResidueRegistryTest, ByUniprotNameOfEachForm) {
    struct Case {
        std::string query;
        std::string expected;
        char transform;
    } cases[] = {
        {"N6-acetyllysine", "Acetyl", '\0'},
        {"n6-ACETYLLYSINE", "Acetyl", '\0'},
        {"N6-acetyl-D-lysine", "Acetyl", 'd'},
        {"N6-ACETYL-D-LYSINE", "Acetyl", 'd'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        char transform = 'x';
        EXPECT_EQ(found([&] { return translator.any_name2modification(c.query, transform); }),
                  c.expected);
        EXPECT_EQ(transform, c.transform);
    }
}

// GPMAW look-ups need the name and a residue letter; the name matches in any case and the letter
// 'k' matches like 'K', while a primary name is not a GPMAW name.
TEST_F(ResidueRegistryTest, ByGpmawNameOnItsResidue) {
    struct Case {
        std::string gpmaw_name;
        char letter;
        std::string expected;
    } cases[] = {
        {"Ac", 'K', "Acetyl"},
        {"ac", 'K', "Acetyl"},
        {"AC", 'k', "Acetyl"},
        {"Ac", 'S', "AcSer"},
        {"Ac", 'T',
         kTranslatorError +
             "No GPMAW translation for modification name 'Ac' on residue 'T' registered."},
        {"Acetyl", 'K',
         kTranslatorError + "No GPMAW translation for modification name 'Acetyl' on "
                            "residue 'K' registered."},
    };
    for (const Case& c : cases) {
        // The trace joins name and letter, e.g. "Ac" and 'K' give "AcK".
        SCOPED_TRACE(c.gpmaw_name + c.letter);
        EXPECT_EQ(found([&] { return translator.gpmaw_name2modification(c.gpmaw_name, c.letter); }),
                  c.expected);
    }
}

// Keys are looked up exactly; both the structure key and the mirrored key of a record lead to it,
// and an unknown or empty key yields an empty pointer rather than a failure.
TEST_F(ResidueRegistryTest, ByStructureKeyAndMirroredKey) {
    struct Case {
        std::string key;
        std::string expected;
    } cases[] = {
        {"KEY-ACK", "Acetyl"},
        {"KEY-ACK-MIRROR", "Acetyl"},  // the D form's key
        {"KEY-ACS-MIRROR", "AcSer"},
        {"key-ack", "(null)"},  // keys match exactly
        {"", "(null)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // key2modification gives a weak pointer; lock() turns an absent key into null, which found
        // shows as "(null)".
        EXPECT_EQ(found([&] { return translator.key2modification(c.key).lock(); }), c.expected);
    }
}

// The second translator is consulted first, and its record wins whenever it finds one.
TEST_F(ResidueRegistryTest, SecondTranslatorIsAskedFirst) {
    ModificationTranslator inline_translator;
    auto own = inline_translator.register_modification("Acetyl", "", "", 'K', test::acetyl_lysine(),
                                                       "", "");
    char transform = 'x';
    // "ACETYL" matches the inline translator's "Acetyl" in any case, so its own record comes back,
    // not the fixture's.
    EXPECT_EQ(translator.try_any_name2modification("ACETYL", transform, &inline_translator), own);
    EXPECT_EQ(transform, '\0');
    // Not known there: this translator's answer, with its transform.
    EXPECT_EQ(translator.try_any_name2modification("D-AcK", transform, &inline_translator), acetyl);
    EXPECT_EQ(transform, 'd');
    EXPECT_EQ(translator.try_any_name2modification("Nope", transform, &inline_translator),
              null_residue_modification());
    // Unknown in both: the transform is set to the space that marks not found.
    EXPECT_EQ(transform, ' ');
}

// Each refused call must throw the given failure and leave the registry exactly as SetUp built it;
// the loop checks that state after every case.
TEST_F(ResidueRegistryTest, RefusedRegistrationsChangeNothing) {
    auto lysine = test::acetyl_lysine();
    struct Case {
        std::string what;
        std::function<void()> call;
        std::string failure;
    } cases[] = {
        {"empty name", [&] { translator.register_modification("", "", "", 'K', lysine, "", ""); },
         kTranslatorError + "register_modification: name cannot be empty."},
        {"same UniProt name for both forms",
         [&] { translator.register_modification("X", "U", "U", 'K', lysine, "", ""); },
         kTranslatorError +
             "register_modification: Uniprot names cannot be identical for the L- and D-form of "
             "a residue."},
        {"unknown residue letter",
         [&] { translator.register_modification("X", "", "", 'B', lysine, "", ""); },
         "class quorvane::ResidueTableError: Unknown residue symbol 'B'."},
        {"one attachment point",
         [&] {
             // The structure check is about the attachment points, and all the refused shapes
             // below, including a missing structure, get this one message.
             translator.register_modification("X", "", "", 'K', test::with_attachment_points({1}),
                                              "", "");
         },
         kTranslatorError + "register_modification: The residue structure is invalid. It must "
                            "have exactly two attachment points."},
        {"three attachment points",
         [&] {
             translator.register_modification("X", "", "", 'K',
                                              test::with_attachment_points({1, 2, 3}), "", "");
         },
         kTranslatorError + "register_modification: The residue structure is invalid. It must "
                            "have exactly two attachment points."},
        {"points 1 and 3",
         [&] {
             // Two points are given here, yet the call is refused with the same message, so the
             // count alone does not pass the check.
             translator.register_modification("X", "", "", 'K',
                                              test::with_attachment_points({1, 3}), "", "");
         },
         kTranslatorError + "register_modification: The residue structure is invalid. It must "
                            "have exactly two attachment points."},
        {"point 2 alone in two slots",
         [&] {
             translator.register_modification("X", "", "", 'K', test::with_attachment_points({2}),
                                              "", "");
         },
         kTranslatorError + "register_modification: The residue structure is invalid. It must "
                            "have exactly two attachment points."},
        {"no structure",
         [&] { translator.register_modification("X", "", "", 'K', nullptr, "", ""); },
         kTranslatorError + "register_modification: The residue structure is invalid. It must "
                            "have exactly two attachment points."},
        {"empty alternative name", [&] { translator.register_alt_name("", "Acetyl", '\0'); },
         kParameterError + "register_alt_name: alt_name cannot be empty."},
        {"empty primary of an alternative name",
         [&] { translator.register_alt_name("X", "", '\0'); },
         kParameterError + "register_alt_name: primary_mod_name cannot be empty."},
        {"unknown transform", [&] { translator.register_alt_name("X", "Acetyl", 'D'); },
         kParameterError + "register_alt_name: Unsupported mod. transform. Only 'd' (D-form) or "
                           "empty transform allowed."},
        {"alternative name of an unknown primary",
         [&] { translator.register_alt_name("X", "acetyl", '\0'); },
         kTranslatorError + "The name 'acetyl' is not a registered modification."},
        {"empty GPMAW name", [&] { translator.register_gpmaw_name("", "Acetyl"); },
         kParameterError + "register_gpmaw_name: gpmaw_name cannot be empty."},
        {"empty primary of a GPMAW name", [&] { translator.register_gpmaw_name("X", ""); },
         kParameterError + "register_gpmaw_name: primary_mod_name cannot be empty."},
        {"GPMAW name of an unknown primary", [&] { translator.register_gpmaw_name("X", "Nope"); },
         kTranslatorError + "The name 'Nope' is not a registered modification."},
        {"deleting an unknown modification",
         [&] { translator.delete_residue_modification("acetyl"); },
         kParameterError + "Cannot delete residue modification 'acetyl'. It is not registered."},
        {"deleting a modification in use",
         [&] { translator.delete_residue_modification("Acetyl"); },
         kParameterError + "Cannot delete residue modification 'Acetyl'. It is in use."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failure_of(c.call), c.failure);
        // Still the two records from SetUp.
        EXPECT_EQ(translator.residue_modifications().size(), 2u);
        // No record named "X" was left behind by a refused registration.
        EXPECT_EQ(translator.try_name2modification("X"), nullptr);
        EXPECT_EQ(translator.name2modification("Acetyl"), acetyl);
        // Keys survive the refusals too.
        EXPECT_EQ(translator.key2modification("KEY-ACK").lock(), acetyl);
    }
}

// Registering an existing primary name again replaces the record; ac_ser is reset first so that
// only the registry holds the old one.
TEST_F(ResidueRegistryTest, EmptyUniprotNamesAndReplacingAnUnusedRecord) {
    std::weak_ptr<ResidueModification> old = ac_ser;
    ac_ser.reset();
    auto replacement = translator.register_modification("AcSer", "", "", 'S',
                                                        test::acetylated(16, 5), "KEY-NEW", "");
    // The weak pointer expires once the registry drops the old record.
    EXPECT_TRUE(old.expired());  // nobody used it, so nothing expired lives on
    EXPECT_EQ(translator.name2modification("acser"), replacement);
    // The old record's structure key and mirrored key are both removed on replacement, not carried
    // over to the new record.
    EXPECT_EQ(translator.key2modification("KEY-ACS").lock(), nullptr);
    EXPECT_EQ(translator.key2modification("KEY-ACS-MIRROR").lock(), nullptr);
    EXPECT_EQ(translator.key2modification("KEY-NEW").lock(), replacement);
    // No mirrored key given: nothing is filed under the empty key.
    EXPECT_EQ(translator.key2modification("").lock(), nullptr);
    // GPMAW names point at the name, so they serve the new record.
    EXPECT_EQ(translator.gpmaw_name2modification("Ac", 'S'), replacement);
}

// A UniProt name is tied to one form of one modification and cannot be rebound as an alternative
// name.
TEST_F(ResidueRegistryTest, UniprotNamesCannotServeTheOtherFormOrAnotherModification) {
    // The L-form UniProt name may not be registered with the D-form transform.
    EXPECT_EQ(failure_of([&] { translator.register_alt_name("N6-acetyllysine", "Acetyl", 'd'); }),
              kTranslatorError +
                  "'N6-acetyllysine' alternative name with transform 'd' conflicts "
                  "with Uniprot name configuration for 'Acetyl'.");
    // The D-form UniProt name may not be registered without a transform; '\0' appears as '' in the
    // message.
    EXPECT_EQ(
        failure_of([&] { translator.register_alt_name("N6-acetyl-D-lysine", "Acetyl", '\0'); }),
        kTranslatorError +
            "'N6-acetyl-D-lysine' alternative name with transform '' "
            "conflicts with Uniprot name configuration for 'Acetyl'.");
    // A UniProt name of Acetyl cannot become an alternative name of another modification.
    EXPECT_EQ(failure_of([&] { translator.register_alt_name("N6-acetyllysine", "AcSer", '\0'); }),
              kTranslatorError +
                  "You cannot register 'N6-acetyllysine' as an alternative name for "
                  "'AcSer'. It is already registered as a Uniprot name for 'Acetyl'.");
    // After the three refusals the UniProt name still leads to Acetyl with no transform.
    char transform = 'x';
    EXPECT_EQ(translator.any_name2modification("N6-acetyllysine", transform), acetyl);
    EXPECT_EQ(transform, '\0');

    // A registration whose UniProt name belongs to another modification keeps its record.
    EXPECT_EQ(failure_of([&] {
                  // The UniProt name is refused, but the message speaks of it as an alternative
                  // name.
                  translator.register_modification("Other", "N6-acetyl-D-lysine", "", 'K',
                                                   test::acetyl_lysine(), "", "");
              }),
              kTranslatorError +
                  "You cannot register 'N6-acetyl-D-lysine' as an alternative name "
                  "for 'Other'. It is already registered as a Uniprot name for "
                  "'Acetyl'.");
    // The record "Other" is filed even though the call threw, so the UniProt check runs after the
    // record is stored.
    EXPECT_EQ(translator.name2modification("Other")->name, "Other");
    // The refused UniProt name still belongs to Acetyl.
    EXPECT_EQ(translator.any_name2modification("N6-acetyl-D-lysine", transform), acetyl);
}

// Registering a plain alternative name again overwrites both its primary and its transform.
TEST_F(ResidueRegistryTest, PlainAlternativeNamesMoveAndChangeTransform) {
    char transform = 'x';
    // "AcK" moves from Acetyl to AcSer and now carries the D-form transform.
    translator.register_alt_name("AcK", "AcSer", 'd');
    EXPECT_EQ(translator.any_name2modification("ack", transform), ac_ser);
    EXPECT_EQ(transform, 'd');
    // The same name registered again without a transform clears the 'd'.
    translator.register_alt_name("AcK", "AcSer", '\0');
    EXPECT_EQ(translator.any_name2modification("AcK", transform), ac_ser);
    EXPECT_EQ(transform, '\0');
}

// Deleting a modification leaves its alternative names in place, pointing at the gone primary.
TEST_F(ResidueRegistryTest, AlternativeNameOfADeletedModificationCanBeRegisteredAgain) {
    // Reset so that the deletion is not refused as in use.
    ac_ser.reset();
    translator.register_alt_name("Serine acetate", "AcSer", '\0');
    translator.delete_residue_modification("AcSer");
    // The name still points at the deleted modification.
    char transform = 'x';
    // The throwing form fails on the primary, so the message names "AcSer", not the alternative
    // name.
    EXPECT_EQ(failure_of([&] { translator.any_name2modification("Serine acetate", transform); }),
              kTranslatorError + "No modification named 'AcSer' registered.");
    // The try_ form turns the dangling alternative name into a null record.
    EXPECT_EQ(translator.try_any_name2modification("Serine acetate", transform), nullptr);
    // A dangling alternative name can be pointed at a live primary again.
    translator.register_alt_name("Serine acetate", "Acetyl", '\0');
    EXPECT_EQ(translator.any_name2modification("Serine acetate", transform), acetyl);
}

// Two primaries that differ only in case must both stay reachable once one of them is deleted.
TEST_F(ResidueRegistryTest, NamesDifferingOnlyInCaseStayReachable) {
    translator.register_modification("ACETYL", "", "", 'K', test::acetyl_lysine(), "", "");
    translator.register_alt_name("ack", "ACETYL", '\0');
    // Reset so that deleting "Acetyl" is not refused as in use.
    acetyl.reset();
    translator.delete_residue_modification("Acetyl");
    // With the exact match gone, the case-insensitive look-up falls back to the remaining variant
    // "ACETYL".
    EXPECT_EQ(translator.name2modification("acetyl")->name, "ACETYL");
    // "AcK" still pointed at the deleted "Acetyl" from SetUp; here it is pointed at the survivor.
    translator.register_alt_name("AcK", "ACETYL", '\0');
    char transform = 'x';
    EXPECT_EQ(translator.any_name2modification("ACK", transform)->name, "ACETYL");
    // Replacing the survivor works: its index entry is in sync.
    translator.register_modification("ACETYL", "", "", 'K', test::acetyl_lysine(), "", "");
    // Any-case look-ups reach the replacement, so the case-folded index was updated along with the
    // exact one.
    EXPECT_EQ(translator.name2modification("Acetyl")->name, "ACETYL");
}

}  // namespace
}  // namespace quorvane

// The option texts of the molfile (1013) and molecule render-info (1015) functions.

#include "core/api/structure_options.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/errors.h"
#include "testlib/expect_error.h"

namespace quorvane {
namespace {

// Compares every RenderOptions field one by one; a field added to the struct must be added here
// too, or the letter/pair cases below cannot tell it apart.
bool same(const RenderOptions& a, const RenderOptions& b) {
    return a.expansion_mode == b.expansion_mode && a.hydrogen_mode == b.hydrogen_mode &&
           a.residues_per_line == b.residues_per_line && a.max_x_coordinate == b.max_x_coordinate &&
           a.label_name == b.label_name && a.label_structures == b.label_structures &&
           a.number_every == b.number_every && a.absolute_numbering == b.absolute_numbering;
}

// Null and empty texts both give the struct defaults; the no-limit value is the int maximum.
TEST(MolfileOptions, DefaultsAndValues) {
    const MolfileOptions defaults = read_molfile_options(nullptr);
    EXPECT_EQ(defaults.expansion_mode, ExpansionMode::kAll);
    EXPECT_EQ(defaults.residues_per_line, 2147483647);
    EXPECT_EQ(defaults.max_x_coordinate, 2147483647);
    EXPECT_FALSE(defaults.residue_proxy_element);
    EXPECT_FALSE(defaults.repeating_group_max_count);
    EXPECT_EQ(read_molfile_options("").expansion_mode, ExpansionMode::kAll);

    // The text repeats expansion-mode, with and without spaces around '=', and repeats the
    // hydrogen mask, to cover overwriting, appending and spacing in one read.
    const MolfileOptions chosen = read_molfile_options(
        "expansion-mode=minimal expansion-mode = condensed residues-per-line=10 "
        "max-x-coordinate=2147483647 residue-proxy-atom=Si proxy-atom-chain-maxlen=2 "
        "explicit-hydrogen-mask=+XX explicit-hydrogen-mask=i- x-proxy-atom=Cl "
        "repeating-groups-max-enum-count=0 expansion-context=1 condensed-chain-threshold=5");
    EXPECT_EQ(chosen.expansion_mode, ExpansionMode::kCondensed);  // the last pair wins
    EXPECT_EQ(chosen.residues_per_line, 10);
    // Element symbols come back as atomic numbers: silicon 14, chlorine 17.
    EXPECT_EQ(chosen.residue_proxy_element, 14);
    EXPECT_EQ(chosen.proxy_chain_max_length, 2);
    EXPECT_EQ(chosen.explicit_hydrogen_mask, "+XXi-");  // repeated masks append
    EXPECT_EQ(chosen.x_proxy_element, 17);
    // A count of 0 is accepted and kept as set, not treated as absent.
    EXPECT_EQ(chosen.repeating_group_max_count, 0);
    EXPECT_EQ(chosen.expansion_context, 1);
    EXPECT_EQ(chosen.condensed_chain_threshold, 5);
}

// Each bad key or value must throw std::runtime_error with exactly this text, covering each key's
// range check, integer parsing and unknown-key refusal.
TEST(MolfileOptions, Refusals) {
    struct Case {
        const char* options;
        const char* message;
    };
    const Case cases[] = {
        {"expansion-mode=full", "Invalid as_molfile expansion mode value 'full'."},
        {"residues-per-line=0",
         "Number of residues per residue line in generated structure must be >= 1."},
        {"residues-per-line=2O",
         "Invalid 'residues-per-line' parameter value '2O'. Expected an integer."},
        {"max-x-coordinate=99999999999",
         "Invalid 'max-x-coordinate' parameter value '99999999999'. Expected an integer."},
        {"max-x-coordinate=-1",
         "Max. X coordinate per residue line in generated structure must be >= 1."},
        {"residue-proxy-atom=Xx", "Invalid residue proxy atom symbol 'Xx'."},
        {"proxy-atom-chain-maxlen=1", "Proxy atom chain max. length must be >= 2."},
        {"x-proxy-atom=cl", "Invalid 'X' proxy atom symbol 'cl'."},
        {"repeating-groups-max-enum-count=-1",
         "Repeating group max. enumeration count must be >= 0."},
        {"expansion-context=-2", "Expansion context must be >= 0."},
        {"condensed-chain-threshold=-2", "Condensed chain threshold must be >= 0."},
        {"Expansion-mode=all", "Invalid as_molfile parameter 'Expansion-mode'."},
    };
    for (const Case& c : cases) {
        EXPECT_ERROR(read_molfile_options(c.options), std::runtime_error, c.message);
    }
    // A key with no '=' is refused by the reader itself with a different error type, before any
    // key is looked at.
    EXPECT_ERROR(read_molfile_options("residues-per-line"), KeyValueReaderError,
                 "Expected an equal sign and a value after key 'residues-per-line'.");
}

// Each letter string must give the same options as its pair text; "" has no '=' and goes through
// the letter grammar, matching a pair that sets only a default.
TEST(RenderOptions, LettersAndPairsMeanTheSame) {
    struct Case {
        const char* letters;
        const char* pairs;
    };
    const Case cases[] = {
        {"", "residues-per-line=2147483647"},
        {"b10 l", "residues-per-line=10 label-structures=on"},
        {"Fx500H2n", "expansion-mode=all max-x-coordinate=500 implicit-hydrogens=2 label-name=yes"},
        {"C a5", "expansion-mode=minimal numbering-absolute=5"},
        {"a5r3", "numbering-absolute=5 numbering-relative=3"},
        {"FC", "expansion-mode=condensed expansion-mode=minimal"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(same(read_render_options(c.letters), read_render_options(c.pairs)))
            << c.letters << " / " << c.pairs;
    }
    const RenderOptions defaults = read_render_options(nullptr);
    EXPECT_EQ(defaults.expansion_mode, ExpansionMode::kMinimal);
    EXPECT_EQ(defaults.hydrogen_mode, 0);
    EXPECT_EQ(defaults.number_every, 0);
    EXPECT_FALSE(defaults.label_name);

    const RenderOptions condensed = read_render_options("expansion-mode=condensed");
    EXPECT_EQ(condensed.expansion_mode, ExpansionMode::kCondensed);
    // The relative letter sets the same interval field as the absolute one, with the absolute flag
    // off.
    const RenderOptions relative = read_render_options("r7");
    EXPECT_EQ(relative.number_every, 7);
    EXPECT_FALSE(relative.absolute_numbering);
    // Label switches are read, not merely named.
    EXPECT_FALSE(read_render_options("label-name=on label-name=off").label_name);
    // A single "no" is read as false too, not only an "off" that follows an "on".
    EXPECT_FALSE(read_render_options("label-structures=no").label_structures);
}

// The letter and pair grammars each have their own wording for bad hydrogen values, but share the
// range messages for lines, X coordinates and numbering.
TEST(RenderOptions, Refusals) {
    struct Case {
        const char* options;
        const char* message;
    };
    const Case cases[] = {
        {"H5",
         "Invalid molecule render info parameter: Implicit hydrogen display control ('H5') "
         "- expected H0..H3."},
        {"b10 H",
         "Invalid molecule render info parameter: Implicit hydrogen display control "
         "('H') - expected H0..H3."},
        {"implicit-hydrogens=5",
         "Invalid 'implicit-hydrogens' parameter value '5'. Expected 0..3."},
        {"implicit-hydrogens=22",
         "Invalid 'implicit-hydrogens' parameter value '22'. Expected 0..3."},
        {"label-name=1",
         "Invalid 'label-name' parameter value '1'. Expected 'on'/'yes' or "
         "'off'/'no'."},
        {"b0", "Number of residues per residue line in generated structure must be >= 1."},
        {"b", "Invalid molecule render info parameter: 'b' must be followed by an integer ('b')."},
        {"b2O", "Invalid molecule render info parameter 'O'."},
        {"x99999999999",
         "Invalid molecule render info parameter: 'x' must be followed by an "
         "integer ('x99999999999')."},
        {"x-5", "Max. X coordinate per residue line in generated structure must be >= 1."},
        {"a0", "Invalid molecule render info parameter: 'number_every_n' must be >= 1."},
        {"numbering-relative=0",
         "Invalid molecule render info parameter: 'number_every_n' must be >= 1."},
        {"residues-per-line=2O",
         "Invalid 'residues-per-line' parameter value '2O'. Expected an integer."},
        {"expansion-mode=full", "Invalid mol render info expansion mode value 'full'."},
        {"label-everything=on", "Invalid molecule render info parameter 'label-everything'."},
        {"nlq", "Invalid molecule render info parameter 'q'."},
        {"n\tl", "Invalid molecule render info parameter '\tl'."},
    };
    // Every case is one whole option text; the first bad item decides the message.
    for (const Case& c : cases) {
        EXPECT_ERROR(read_render_options(c.options), std::runtime_error, c.message);
    }
    // A key with '=' but only blank space after it is refused by the reader before the label
    // switch is read.
    EXPECT_ERROR(read_render_options("label-name= "), KeyValueReaderError,
                 "Expected a value after key 'label-name'.");
}

}  // namespace
}  // namespace quorvane

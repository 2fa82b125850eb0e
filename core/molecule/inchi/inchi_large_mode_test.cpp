// The InChI library's large-molecule mode is asked for only above its standard atom limit: it
// costs a fresh half megabyte a call. Below the limit both modes must name every molecule
// alike, or the structure keys stored in modification databases would stop matching.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/molecule/inchi/inchi.h"
#include "core/molecule/inchi/inchi_input.h"
#include "core/molecule/mdl/mdl_reader.h"
#include "core/molecule/model/molecule.h"
#include "testlib/file_text.h"
#include "testlib/modification_file_sets.h"
#include "testlib/test_drawing.h"

namespace quorvane {
namespace {

using test::AtomRow;
using test::BondRow;

struct Drawing {
    std::string name;
    std::string molfile;
};

// Every record of an SD file, named by its first line (or its position).
std::vector<Drawing> sd_records(const std::string& path) {
    std::vector<Drawing> records;
    const std::string text = test::file_text(path);
    std::size_t start = 0;
    for (std::size_t end = text.find("$$$$", start); end != std::string::npos;
         end = text.find("$$$$", start)) {
        const std::string record = text.substr(start, end - start);
        const std::string first_line = record.substr(0, record.find('\n'));
        records.push_back(
            {path + " #" + std::to_string(records.size() + 1) + " " + first_line, record});
        start = text.find('\n', end);
        start = start == std::string::npos ? text.size() : start + 1;
    }
    return records;
}

std::unique_ptr<Molecule> read_molfile(const std::string& text) {
    auto molecule = std::make_unique<Molecule>();
    std::istringstream in(text);
    MdlReader::instance().read(in, *molecule);
    return molecule;
}

// The default modifications (with their attachment points and R-group atoms as markers) and
// peptides drawn by the builder, up to insulin's 51 residues.
std::vector<Drawing> drawings() {
    std::vector<Drawing> all = sd_records("../../data/modifications/default_modifications.sdf");
    for (const char* peptide :
         {"oxytocin", "insulin", "twenty_standard", "d_residues", "cyclic_with_bridge",
          "lactam_between_chains", "thioether_cys_ser", "acetyl_n_methyl", "diselenide"}) {
        const std::string path = std::string("../structure/testdata/mapping/") + peptide + ".mol";
        all.push_back({path, test::file_text(path)});
    }
    all.push_back({"30-residue peptide", test::file_text("../../bench/data/peptide_30.mol")});
    return all;
}

TEST(InChILargeModeTest, SameTextBelowTheStandardLimit) {
    const std::vector<Drawing> cases = drawings();
    ASSERT_GT(cases.size(), 100u);
    for (const Drawing& drawing : cases) {
        SCOPED_TRACE(drawing.name);
        const std::unique_ptr<Molecule> molecule = read_molfile(drawing.molfile);
        ASSERT_LE(molecule->atoms.size(), kStandardInChIAtomLimit);
        if (!molecule->repeating_groups.empty()) {
            continue;  // named by parts, each below the limit as well
        }
        const std::string text = inchi_string(*molecule);
        EXPECT_EQ(text.rfind("InChI=1", 0), 0u) << text;
        EXPECT_EQ(inchi_string_in_large_mode(*molecule), text);
    }
}

// An alkane of `count` carbons in a zigzag.
std::unique_ptr<Molecule> alkane(int count) {
    std::vector<AtomRow> atoms;
    std::vector<BondRow> bonds;
    for (int i = 0; i < count; ++i) {
        atoms.push_back({"C", i * 0.866, (i % 2) * 0.5});
        if (i > 0) {
            bonds.push_back({i - 1, i, 1});
        }
    }
    return test::molecule_of(atoms, bonds);
}

// The standard mode refuses an input of 1024 atoms ("no InChI has been created"); from there
// on the large mode is asked for, which names molecules above 1024 atoms with "InChI=1B".
TEST(InChILargeModeTest, ModeSwitchesOnJustAboveTheLimit) {
    ASSERT_EQ(kStandardInChIAtomLimit, 1023u);
    struct Case {
        int atoms;
        const char* prefix;
    };
    for (const Case& c : {Case{1022, "InChI=1S/C1022H2046/"}, Case{1023, "InChI=1S/C1023H2048/"},
                          Case{1024, "InChI=1S/C1024H2050/"}, Case{1025, "InChI=1B/C1025H2052/"}}) {
        SCOPED_TRACE(c.atoms);
        const std::unique_ptr<Molecule> molecule = alkane(c.atoms);
        EXPECT_EQ(inchi_string(*molecule).rfind(c.prefix, 0), 0u);
    }
    // Markers count as atoms of the input: an attachment point adds two.
    const std::unique_ptr<Molecule> marked = alkane(1022);
    marked->set_attachment_point(1, marked->atoms.front());
    EXPECT_EQ(inchi_string(*marked).rfind("InChI=1S/C1022H2045FI/", 0), 0u)
        << inchi_string(*marked);
}

}  // namespace
}  // namespace quorvane

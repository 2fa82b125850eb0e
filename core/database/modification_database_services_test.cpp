// The look-up interface of the lower layers, answered by a real modification database.

#include "core/database/modification_database_services.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/inline/inline_modifications.h"
#include "core/protein/inline/inline_options.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/modification_database_fixture.h"
#include "testlib/modification_rows.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

class DatabaseModificationServicesTest : public test::ModificationDatabaseFixture {
  protected:
    // The translator is cleared before rows are added, so only the two database rows, M1 "AcetylK"
    // on K and M2 "Phospho" on S, can answer a look-up.
    void SetUp() override {
        test::ModificationDatabaseFixture::SetUp();
        default_translator().clear();
        test::insert_modification(database_file(), {"M1", "AcetylK", "K", test::acetyl_lysine()});
        test::insert_modification(database_file(), {"M2", "Phospho", "S", test::residue_copy(16)});
    }
    // Cleared again, so modifications loaded here are not seen by the next test.
    void TearDown() override {
        default_translator().clear();
        test::ModificationDatabaseFixture::TearDown();
    }
};

TEST_F(DatabaseModificationServicesTest, InlineModificationsResolveAgainstTheDatabase) {
    Protein protein;
    ModificationTranslator& own = protein.make_inline_translator();
    own.register_modification("MyAcK", "", "", 'K', test::acetyl_lysine(), "", "");
    own.register_modification("phospho", "", "", 'S', test::acetylated(16, 5), "", "");
    // The sequence text and the inline definitions written after it are read back into the
    // protein, so its first chain's residues 0 and 1 carry the two inline modifications.
    std::ostringstream text;
    text << "H-[MyAcK][phospho]-OH";
    write_inline_mods(protein, text, ' ');
    HvkReader reader;
    std::istringstream in(text.str());
    read_hvk(reader, in, protein);

    // MyAcK has AcetylK's structure, so residue 0 is switched to the database's modification.
    // "phospho" has a structure unlike M2's, so residue 1 keeps its own modification.
    resolve_inline_mods_to_known(protein, database_modification_services());
    const Chain& chain = *protein.chains()[0];
    EXPECT_EQ(chain.residue(0)->modification(), default_translator().name2modification("AcetylK"));
    // Another structure under a name the database uses: renamed, still inline.
    EXPECT_EQ(chain.residue(1)->modification()->name, "._inline_phospho");
    EXPECT_FALSE(chain.residue(1)->modification()->is_default_translator());
}

TEST_F(DatabaseModificationServicesTest, ForwardsEveryLookUp) {
    std::string key;
    structure_keys(*test::acetyl_lysine(), key, nullptr);
    database_modification_services().load_modifications_by_keys({" "}, {key});
    EXPECT_NE(default_translator().try_name2modification("AcetylK"), nullptr);
    default_translator().clear();
    // Answers line up with the inputs. The " " endpoint with the acetyl-lysine key finds AcetylK,
    // while "N" with the same key finds nothing and gives "".
    EXPECT_EQ(database_modification_services().choose_modifications_by_keys({" ", "N"}, {key, key}),
              (std::vector<std::string>{"AcetylK", ""}));
    EXPECT_NE(default_translator().try_name2modification("AcetylK"), nullptr);
    std::set<std::string> known{"left over"};
    // The set is replaced, not added to: "left over" goes. The endpoint-prefixed name " phospho"
    // comes back upper-cased, and "Nphospho" matches no row.
    database_modification_services().find_known_modification_names({" phospho", "Nphospho"}, known);
    EXPECT_EQ(known, std::set<std::string>{" PHOSPHO"});
}

}  // namespace
}  // namespace quorvane

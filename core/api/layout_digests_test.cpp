// The laid-out structures of proteins of every kind, byte for byte as the library drew them
// before the layout's clash grid was rebuilt for speed (testdata/layout_digests.tsv, made by
// tools/make_layout_digests.py): the molfile (1013) and the molecule render info (1015) with
// several option texts, compared by byte count and MD5. Long chains, disulfide bridges drawn
// across the backbone (clashes cleared over several rounds), cycles, several chains, D forms,
// modifications and wrapped rows.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/api/library_test_support.h"
#include "core/api/vantrel_desktop.h"
#include "core/base/md5.h"
#include "testlib/fixture_table.h"

namespace quorvane {
namespace {

struct Digest {
    int code;
    std::string options;
    std::size_t bytes;
    std::string md5;
};

struct DrawnProtein {
    std::string name;
    std::string hvk;
    std::vector<Digest> digests;
};

std::vector<DrawnProtein> read_digests() {
    std::vector<DrawnProtein> proteins;
    for (const std::vector<std::string>& row : test::fixture_rows("testdata/layout_digests.tsv")) {
        if (row.at(0) == "protein") {
            proteins.push_back({row.at(1), row.at(2), {}});
            continue;
        }
        proteins.at(proteins.size() - 1)
            .digests.push_back({std::stoi(row.at(1)), row.at(2),
                                static_cast<std::size_t>(std::stoul(row.at(3))), row.at(4)});
    }
    return proteins;
}

// The molfile with the date and time of its header's second line (columns 11 to 20) blanked.
std::string without_date(std::string molfile) {
    const std::size_t second = molfile.find('\n') + 1;
    if (second > 0 && molfile.size() >= second + 20) {
        molfile.replace(second + 10, 10, 10, ' ');
    }
    return molfile;
}

using LayoutDigestsTest = test::LibraryFixture;

TEST_F(LayoutDigestsTest, MolfilesAndRenderInfoKeepEveryByte) {
    const std::vector<DrawnProtein> proteins = read_digests();
    ASSERT_GE(proteins.size(), 30u);
    std::size_t compared = 0;
    for (const DrawnProtein& protein : proteins) {
        for (const Digest& expected : protein.digests) {
            SCOPED_TRACE(protein.name + " " + std::to_string(expected.code) + " '" +
                         expected.options + "'");
            const char* result = nullptr;
            int length = 0;
            ASSERT_EQ(VntlDsk_unary_protein_func(
                          protein.hvk.c_str(), expected.code,
                          expected.options.empty() ? nullptr : expected.options.c_str(), &result,
                          &length),
                      0)
                << VntlDsk_latest_error_message();
            std::string text(result, static_cast<std::size_t>(length));
            if (expected.code == VNTLDSK_AS_MOLFILE) {
                text = without_date(std::move(text));
            }
            EXPECT_EQ(text.size(), expected.bytes);
            EXPECT_EQ(md5_hex(text), expected.md5);
            ++compared;
        }
    }
    EXPECT_GE(compared, 250u);
}

}  // namespace
}  // namespace quorvane

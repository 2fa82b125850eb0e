// The laid-out structures of proteins of every kind, byte for byte as the library drew them
// before the layout's clash grid was rebuilt for speed (testdata/layout_digests.tsv, made by
// tools/make_layout_digests.py): the molfile (1013) and the molecule render info (1015) with
// several option texts, compared by byte count and MD5. Long chains, disulfide bridges drawn
// across the backbone (clashes cleared over several rounds), cycles, several chains, D forms,
// modifications and wrapped rows.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/api/vantrel_desktop.h"
#include "core/base/md5.h"
#include "testlib/file_text.h"
#include "testlib/modification_database_fixture.h"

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

std::vector<std::string> split_at_tabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    return fields;
}

std::vector<DrawnProtein> read_digests() {
    std::istringstream in(test::file_text("testdata/layout_digests.tsv"));
    std::vector<DrawnProtein> proteins;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::vector<std::string> fields = split_at_tabs(line);
        if (line[0] == '>') {
            proteins.push_back({fields.at(0).substr(1), fields.at(1), {}});
            continue;
        }
        proteins.at(proteins.size() - 1)
            .digests.push_back({std::stoi(fields.at(0)), fields.at(1),
                                static_cast<std::size_t>(std::stoul(fields.at(2))), fields.at(3)});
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

class LayoutDigestsTest : public test::ModificationDatabaseFixture {
  protected:
    void SetUp() override {
        ModificationDatabaseFixture::SetUp();
        VntlDsk_reset();
    }
    void TearDown() override {
        VntlDsk_reset();
        ModificationDatabaseFixture::TearDown();
    }
};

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

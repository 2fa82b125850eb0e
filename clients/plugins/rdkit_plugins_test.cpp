// The RDKit plug-ins as their hosts use them: the PDB reader through the spreadsheet server's
// process on a real PDB file, and the substructure search through its C interface.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The process's own environment, which run_server copies into the child after dropping every
// variable that starts with VANTREL_.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes, with no line-ending changes; a file that cannot be opened gives
// an empty string.
std::string file_text(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// One server run: status stays -1 when the spawn fails or the child does not exit normally, and
// out and err hold what the child wrote to its stdout and stderr.
struct ServerRun {
    int status = -1;
    std::string out;
    std::string err;
};

// The server's command line on one method, with the test home as the spreadsheet home.
ServerRun run_server(const std::vector<std::string>& arguments) {
    // Each run gets its own temporary folder for its two output files, removed again before
    // returning.
    char folder_pattern[] = "/tmp/rdkit_plugins_XXXXXX";
    const fs::path folder = mkdtemp(folder_pattern);
    // The first argument is the server program itself, which posix_spawn also takes as the path to
    // run; argv points into these strings, so texts must outlive the spawn.
    std::vector<std::string> texts = {VANTREL_COM_SERVER};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    // The test home comes first and the loop below skips inherited VANTREL_ variables, so every
    // VANTREL_ setting the child sees comes from this list.
    std::vector<std::string> variables = {std::string("VANTREL_FOR_SPREADSHEETS_5_HOME=") +
                                          VANTREL_CLIENT_TEST_HOME};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::string(*entry).rfind("VANTREL_", 0) != 0) {
            variables.emplace_back(*entry);
        }
    }
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout (descriptor 1) and stderr (descriptor 2) go to fresh files in the folder,
    // truncated if present.
    posix_spawn_file_actions_addopen(&actions, 1, (folder / "out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (folder / "err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    ServerRun run;
    // waitpid blocks until the child ends, so both files are complete before they are read.
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(child, &status, 0);
        // A child ended by a signal has no exit status and reports -1.
        run = {WIFEXITED(status) ? WEXITSTATUS(status) : -1, file_text(folder / "out"),
               file_text(folder / "err")};
    }
    posix_spawn_file_actions_destroy(&actions);
    fs::remove_all(folder);
    return run;
}

// The file's z coordinates negated: the mirror image, whose residues are the D-forms.
std::string mirrored(const std::string& pdb) {
    // In an ATOM record, z fills the eight characters from index 46; "%8.3f" keeps that width, so
    // 1.234 becomes "  -1.234" and the later columns stay in place. Lines of other kinds pass
    // unchanged, and every line, the last included, ends with a newline.
    std::istringstream lines(pdb);
    std::string result;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("ATOM", 0) == 0) {
            // Eight characters and the terminating zero.
            char z[9];
            std::snprintf(z, sizeof z, "%8.3f", -std::stod(line.substr(46, 8)));
            line.replace(46, 8, z);
        }
        result += line + "\n";
    }
    return result;
}

// testdata/ala_ser.pdb: L-alanyl-L-serine in the PDB's ATOM record layout, heavy atoms only and
// without CONECT records, as the PDB gives standard residues.
TEST(PdbPlugin, ServerReadsThePeptideOfAPdbFile) {
    char pattern[] = "/tmp/rdkit_pdb_XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    const std::string pdb = file_text("testdata/ala_ser.pdb");
    ASSERT_NE(pdb.find("ATOM"), std::string::npos);
    std::ofstream(folder / "d.pdb") << mirrored(pdb);
    std::ofstream(folder / "empty.pdb") << "HEADER    NOTHING\nEND\n";
    // Each case gives the expected exit status, the whole stdout and the start of stderr.
    const struct {
        fs::path file;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {"testdata/ala_ser.pdb", 0, "H-AS-OH name=ALANYL-SERINE\n", ""},
        {folder / "d.pdb", 0, "H-{d}A{d}S-OH name=ALANYL-SERINE\n", ""},
        {folder / "empty.pdb", 1, "", "The PDB text holds no atoms."},
    };
    for (const auto& c : cases) {
        // Each file is read by a server process of its own.
        const ServerRun run = run_server({"ReadPDBfileAsHvk", c.file.string()});
        EXPECT_EQ(run.status, c.status) << c.file << run.err;
        EXPECT_EQ(run.out, c.out) << c.file;
        // Only a prefix of stderr is compared, so an empty expectation accepts any stderr.
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << c.file;
    }
    fs::remove_all(folder);
}

// Phosphoserine as the default database holds it (attachment atoms marked by APO lines).
const std::string kPhosphoSerine =
    "\n\n\n 10  9  0  0  1  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.0000 N   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    0.7145    0.4125    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    1.4290    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    1.4209   -0.8208    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    0.7084    1.2417    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    1.4229    1.6542    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    2.1374    1.2417    0.0000 P   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    2.5499    1.9562    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    1.7249    0.5272    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    2.8518    0.8292    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  1  0  0  0  0\n  2  3  1  0  0  0  0\n  3  4  2  0  0  0  0\n"
    "  2  5  1  1  0  0  0\n  5  6  1  0  0  0  0\n  6  7  1  0  0  0  0\n"
    "  7  8  2  0  0  0  0\n  7  9  1  0  0  0  0\n  7 10  1  0  0  0  0\n"
    "M  APO  2   1   1   3   2\nM  END\n";

// P(=O)(O)(O)O.
const std::string kPhosphate =
    "\n\n\n  5  4  0  0  0  0  0  0  0  0999 V2000\n"
    "    1.2990    0.7500    0.0000 P   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    0.0000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    2.5981    1.5000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    2.0490   -0.5490    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    0.5490    2.0490    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  2  0\n  1  3  1  0\n  1  4  1  0\n  1  5  1  0\nM  END\n";

// o-Xylene: a ring with double bonds 1=2, 3=4, 5=6 (or 2=3, 4=5, 6=1) and methyls on atoms 1
// and 2, so that the bond between the methyls is double in one drawing and single in the other.
std::string xylene(bool first_alternation) {
    // Eight atoms and eight bonds: atoms 1 to 6 form the ring, 7 and 8 are the methyls.
    std::string text = "\n\n\n  8  8  0  0  0  0  0  0  0  0999 V2000\n";
    const char* atoms[] = {"    0.0000    1.4000", "    1.2124    0.7000", "    1.2124   -0.7000",
                           "    0.0000   -1.4000", "   -1.2124   -0.7000", "   -1.2124    0.7000",
                           "    0.0000    2.9000", "    2.5114    1.4500"};
    for (const char* atom : atoms) {
        text += std::string(atom) + "    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n";
    }
    for (int bond = 0; bond < 6; ++bond) {
        // Bond index 0 joins atoms 1 and 2; with first_alternation true the even indices 0, 2, 4
        // are double, with false the odd ones 1, 3, 5.
        const bool is_double = (bond % 2 == 0) == first_alternation;
        char line[32];
        // (bond + 1) % 6 + 1 closes the ring: bond 5 joins atom 6 to atom 1.
        std::snprintf(line, sizeof line, "%3d%3d%3d  0\n", bond + 1, (bond + 1) % 6 + 1,
                      is_double ? 2 : 1);
        text += line;
    }
    return text + "  1  7  1  0\n  2  8  1  0\nM  END\n";
}

// Changes the symbol of the first atom line whose symbol stands between a space and three spaces,
// e.g. " P   " to " S   "; without one the molfile comes back unchanged. A symbol of another
// length would shift the later columns.
std::string with_element(std::string molfile, const std::string& from, const std::string& to) {
    const std::size_t at = molfile.find(" " + from + "   ");
    return at == std::string::npos ? molfile : molfile.replace(at + 1, from.size(), to);
}

// Loads the plug-in library for each test and resolves its four exports; SetUp fails if any is
// missing.
class SssPlugin : public ::testing::Test {
  protected:
    void SetUp() override {
        handle_ = dlopen(SSS_RDKIT_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        latest_error_ = reinterpret_cast<const char* (*)()>(
            dlsym(handle_, "VantrelPlugin_latest_error_message"));
        set_query_ =
            reinterpret_cast<int (*)(const char*)>(dlsym(handle_, "VantrelPlugin_sss_set_query"));
        map_target_ = reinterpret_cast<int (*)(const char*, unsigned char, const char**)>(
            dlsym(handle_, "VantrelPlugin_sss_map_target"));
        map_ = reinterpret_cast<int (*)(const char*, const char*, unsigned char, const char**)>(
            dlsym(handle_, "VantrelPlugin_sss_map"));
        ASSERT_TRUE(latest_error_ && set_query_ && map_target_ && map_);
    }
    void TearDown() override {
        if (handle_ != nullptr) {
            dlclose(handle_);
        }
    }
    // The match text, or "error: " and the latest error text.
    std::string map_target(const std::string& target, unsigned char flag = 1) {
        const char* match = nullptr;
        // The match text points into the plug-in's storage, so it is copied into the returned
        // string at once.
        if (map_target_(target.c_str(), flag, &match) != 0) {
            return std::string("error: ") + latest_error_();
        }
        return match;
    }

    void* handle_ = nullptr;
    const char* (*latest_error_)() = nullptr;
    int (*set_query_)(const char*) = nullptr;
    int (*map_target_)(const char*, unsigned char, const char**) = nullptr;
    int (*map_)(const char*, const char*, unsigned char, const char**) = nullptr;
};

TEST_F(SssPlugin, MatchesTheQueryByElementsAndBondOrders) {
    // A null query drops the held one, so the next target cannot be matched.
    ASSERT_EQ(set_query_(nullptr), 0);
    EXPECT_EQ(map_target(kPhosphoSerine), "error: No substructure query has been set.");

    ASSERT_EQ(set_query_(kPhosphate.c_str()), 0) << latest_error_();
    // The phosphate's five atoms in the target, the phosphorus (atom 7) first.
    const std::string first = map_target(kPhosphoSerine);
    // The match lists target atom numbers from 1, so "7," means the phosphorus comes first.
    EXPECT_EQ(first.substr(0, 2), "7,");
    // Four commas separate five atom numbers.
    EXPECT_EQ(std::count(first.begin(), first.end(), ','), 4);
    // Every match: one per choice of the doubly bonded oxygen is one set of atoms.
    EXPECT_EQ(map_target(kPhosphoSerine, 0).find(';'), std::string::npos);
    // With sulfur in place of phosphorus there is no match: an empty text, not an error.
    EXPECT_EQ(map_target(with_element(kPhosphoSerine, "P", "S")), "");
    // The P=O double bond must be there.
    std::string single = kPhosphoSerine;
    // The bond record of atoms 7 and 8 with its order 2 changed to 1.
    single.replace(single.find("  7  8  2"), 9, "  7  8  1");
    EXPECT_EQ(map_target(single), "");

    // The query given with the call finds the same first atom as the held query did.
    const char* match = nullptr;
    ASSERT_EQ(map_(kPhosphate.c_str(), kPhosphoSerine.c_str(), 1, &match), 0);
    EXPECT_EQ(std::string(match).substr(0, 2), "7,");

    // A ring matches whichever alternation of double bonds either side is drawn with.
    ASSERT_EQ(set_query_(xylene(true).c_str()), 0) << latest_error_();
    // The query ring was drawn with the other alternation of double bonds.
    EXPECT_NE(map_target(xylene(false)), "");
    // Phosphoserine holds no ring, so it cannot hold the xylene query.
    EXPECT_EQ(map_target(kPhosphoSerine), "");

    // A non-empty text fails when it is read as a molfile, while an empty one fails before it is
    // read, with a message of its own.
    EXPECT_EQ(map_target("no molfile"), "error: The target molfile holds no molecule.");
    EXPECT_EQ(map_target(""), "error: The target molfile is empty.");
    // A failed query leaves no query held, since the held one is dropped before reading.
    EXPECT_NE(set_query_("no molfile"), 0);
    EXPECT_STRNE(latest_error_(), "");
}

}  // namespace

// The import of alternative names and of UniProt terminal names (the tab files of a
// modification file set) into a database that holds one modification for every ten names:
// 1,000, 10,000 and 100,000 names, each run rolled back so that the next one starts from the
// same database. The time per name must not grow with the count.
//   build/bench/bench/name_import_bench
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <string>

#include "core/database/fileset/modification_import.h"
#include "core/database/modification_database.h"
#include "core/protein/residues/residue_molfiles.h"
#include "testlib/modification_database_files.h"
#include "testlib/modification_file_sets.h"

namespace {

using namespace quorvane;

// The name count is integer-divided by this, e.g. 1,000 names give 100 residue modifications and
// 100 N-terminal ones.
constexpr int kNamesPerModification = 10;

// A database of `modifications` residue modifications "Mod-n" and as many N-terminal ones
// "NMod-n", and the two tab files of `names` names spread over them.
class NameImportSet {
  public:
    explicit NameImportSet(int names) {
        const int modifications = names / kNamesPerModification;
        database_ = folder_.file("names.database");
        test::make_modification_database(database_);
        sqlite3* db = nullptr;
        sqlite3_open(database_.c_str(), &db);
        sqlite3_exec(db, "begin;", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "insert into modifications (id, primary_name, structure, residue_code, "
                           "terminal_endpoint) values (?, ?, ?, ?, ?);",
                           -1, &insert, nullptr);
        const std::string molfile(residue_molfiles()[0]);
        // The first half of the rows are residue modifications on 'A' with endpoint ' ', the
        // second half N-terminal ones with residue ' ' and endpoint "N"; with 100 modifications, n
        // = 100 becomes "NMod-0".
        for (int n = 0; n < 2 * modifications; ++n) {
            const bool terminal = n >= modifications;
            const int number = terminal ? n - modifications : n;
            // Database rows pass 1 to 2m to record_id; the tab rows start at 0x10000000 and
            // 0x20000000, far above 2m even for 100,000 names (2m = 20,000), so the numbers given
            // to record_id never overlap.
            const std::string id = test::record_id(static_cast<unsigned>(n + 1));
            const std::string name = (terminal ? "NMod-" : "Mod-") + std::to_string(number);
            sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, molfile.c_str(), -1, SQLITE_TRANSIENT);
            // SQLITE_STATIC suits these literals, which outlive the statement.
            sqlite3_bind_text(insert, 4, terminal ? " " : "A", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 5, terminal ? "N" : " ", -1, SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);
        sqlite3_close(db);

        std::string alt_names = test::tab_text({test::kAltNameHeader});
        std::string uniterms = test::tab_text({test::kUniTermHeader});
        for (int k = 0; k < names; ++k) {
            // Names go round-robin over the modifications: with 100 of them, names 0, 100, 200 and
            // so on all belong to Mod-0, ten names each.
            const int owner = k % modifications;
            alt_names += test::tab_text(
                {{test::record_id(0x10000000u + static_cast<unsigned>(k)),
                  "Alt-" + std::to_string(k), "Mod-" + std::to_string(owner), "", "", "", "NY"}});
            // Each UniProt terminal name points at the N-terminal modification of the same number,
            // on residue A.
            uniterms += test::tab_text({{test::record_id(0x20000000u + static_cast<unsigned>(k)),
                                         "NTerm-" + std::to_string(k), "N",
                                         "NMod-" + std::to_string(owner), "A", "", "", "", "NY"}});
        }
        alt_names_ = folder_.file("names.altnames.tsv");
        uniterms_ = folder_.file("names.uniterms.tsv");
        test::write_file(alt_names_, alt_names);
        test::write_file(uniterms_, uniterms);
    }

    // Points the library's database at this set's file.
    void use() const {
        // Closes any open database so that a later opening uses this set's file; unlike the
        // loading benchmark, nothing is opened here.
        close_modification_database();
        modification_database().file_name = database_;
        modification_database().monitored = false;
    }

    const std::string& alt_names() const { return alt_names_; }
    const std::string& uniterms() const { return uniterms_; }

  private:
    test::TempFolder folder_;
    std::string database_;
    std::string alt_names_;
    std::string uniterms_;
};

// Each name count's set is built on its first request and kept for the rest of the process, so the
// 100,000-name files are written once.
const NameImportSet& import_set(int names) {
    static std::map<int, std::unique_ptr<NameImportSet>> sets;
    std::unique_ptr<NameImportSet>& set = sets[names];
    if (!set) {
        set = std::make_unique<NameImportSet>(names);
    }
    return *set;
}

void import_names(benchmark::State& state, bool uniprot_terminal_names) {
    const int names = static_cast<int>(state.range(0));
    const NameImportSet& set = import_set(names);
    set.use();
    ModificationImport& import = modification_import();
    for (auto _ : state) {
        import.begin(nullptr, uniprot_terminal_names ? nullptr : set.alt_names().c_str(),
                     uniprot_terminal_names ? set.uniterms().c_str() : nullptr);
        int created = 0;
        std::string refusal;
        // A do loop, so import_record runs at least once before more() is asked; reading stops
        // when more() returns 0.
        do {
            import.import_record();
            if (import.message().empty()) {
                continue;  // the input ended: nothing was read
            }
            // Only action 'I' counts as created; the first other message is kept to explain a
            // failure.
            if (import.action() == 'I') {
                ++created;
            } else if (refusal.empty()) {
                refusal = import.message();
            }
        } while (import.more() != 0);
        import.end(false);
        // A round that created a different number of names than asked stops the benchmark, so a
        // time made of refusals is never reported.
        if (created != names) {
            state.SkipWithError(
                ("not every name was created (" + std::to_string(created) + "): " + refusal)
                    .c_str());
            break;
        }
    }
    // Closed after the last round so the next benchmark, possibly of another size, starts with no
    // database open.
    close_modification_database();
    // Items are names, so the report gives a time per name that can be compared across the three
    // sizes.
    state.SetItemsProcessed(state.iterations() * names);
}

void BM_ImportAlternativeNames(benchmark::State& state) {
    import_names(state, false);
}

void BM_ImportUniprotTerminalNames(benchmark::State& state) {
    import_names(state, true);
}

}  // namespace

BENCHMARK(BM_ImportAlternativeNames)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportUniprotTerminalNames)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

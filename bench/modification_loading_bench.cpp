// Filling the registry from a modification database of 10 000 modifications with 30 000 names
// (and, to show that the cost follows the names asked rather than the database, from one of
// 1 000 modifications): load by 10, 100 and 1000 names, and by 100 structure keys.
//   build/bench/modification_loading_bench

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/database/modification_database.h"
#include "core/database/modification_loading.h"
#include "core/protein/registry/modification_translator.h"
#include "core/protein/residues/residue_definitions.h"
#include "core/protein/residues/residue_molfiles.h"
#include "testlib/modification_database_files.h"

namespace {

using namespace quorvane;

// Formats one int through a printf pattern into a 64-byte buffer, so text past 63 characters would
// be cut; the patterns here stay far shorter, e.g. "%032d" with 42 gives thirty zeros then 42.
std::string numbered(const char* format, int n) {
    char text[64];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

// Modification n: on residue n % 20 (the standard twenty), with its own structure key, a
// D-form key, a UniProt name and two alternative names; every tenth has a GPMAW name.
class BenchDatabase {
  public:
    // Builds the whole file in the constructor: the empty schema from make_modification_database,
    // then every row inside one transaction, so SQLite commits them together at the end rather
    // than statement by statement.
    explicit BenchDatabase(int modification_count) : count_(modification_count) {
        file_ = folder_.file("bench.database");
        test::make_modification_database(file_);
        sqlite3* db = nullptr;
        sqlite3_open(file_.c_str(), &db);
        sqlite3_exec(db, "begin;", nullptr, nullptr, nullptr);
        sqlite3_stmt* mod = nullptr;
        sqlite3_prepare_v2(db,
                           "insert into modifications (id, primary_name, structure, residue_code, "
                           "terminal_endpoint, uniprot_name, gpmaw_name, structure_key, "
                           "structure_key_dform) values (?, ?, ?, ?, ' ', ?, ?, ?, ?);",
                           -1, &mod, nullptr);
        sqlite3_stmt* alt = nullptr;
        sqlite3_prepare_v2(db,
                           "insert into alt_mod_names (id, alternative_name, modification_id) "
                           "values (?, ?, ?);",
                           -1, &alt, nullptr);
        for (int n = 0; n < count_; ++n) {
            const int residue = n % 20;
            // Ids are n zero-padded to 32 digits, so each modification's id is distinct and of one
            // length.
            const std::string id = numbered("%032d", n);
            // Structure and residue letter both take index n % 20, so modification 21 gets the
            // molfile and the letter at index 1.
            const std::string molfile(residue_molfiles()[static_cast<std::size_t>(residue)]);
            const std::string letter(1, residue_alphabet[static_cast<std::size_t>(residue)]);
            // The eight values follow the eight placeholders in order; terminal_endpoint is fixed
            // at ' ' in the statement itself.
            const std::vector<std::string> values{id,
                                                  name(n),
                                                  molfile,
                                                  letter,
                                                  numbered("Uniprot-mod-%d", n),
                                                  n % 10 == 0 ? numbered("G%d", n) : "",
                                                  key(n),
                                                  numbered("DKEY-%08d", n)};
            // Placeholders count from 1; SQLITE_TRANSIENT makes SQLite copy each text, since the
            // strings die with this round.
            for (std::size_t i = 0; i < values.size(); ++i) {
                sqlite3_bind_text(mod, static_cast<int>(i + 1), values[i].c_str(), -1,
                                  SQLITE_TRANSIENT);
            }
            // Binding NULL after the text replaces it, so a modification without a GPMAW name
            // stores NULL rather than an empty string: n = 10 gets "G10", n = 11 gets NULL.
            if (values[5].empty()) {
                sqlite3_bind_null(mod, 6);
            }
            step(db, mod);
            for (int k = 0; k < 2; ++k) {
                // Alternative ids are n padded to 31 digits followed by k, e.g. n = 5, k = 1 gives
                // thirty zeros, 5, 1: 32 characters like the modification ids, and distinct for
                // each pair of n and k.
                const std::string alt_id = numbered("%031d", n) + std::to_string(k);
                const std::string alt_name = numbered(k == 0 ? "Alt-a-%d" : "Alt-b-%d", n);
                sqlite3_bind_text(alt, 1, alt_id.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(alt, 2, alt_name.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(alt, 3, id.c_str(), -1, SQLITE_TRANSIENT);
                step(db, alt);
            }
        }
        sqlite3_finalize(mod);
        sqlite3_finalize(alt);
        sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    // Static so that names() and keys() rebuild exactly what the constructor stored, e.g. key(123)
    // is "KEY-00000123".
    static std::string name(int n) { return numbered("Mod-%d", n); }
    static std::string key(int n) { return numbered("KEY-%08d", n); }

    // `wanted` distinct modifications spread over the database, asked by primary or
    // alternative name in a case of their own.
    std::vector<std::string> names(int wanted) const {
        // The fixed seed gives the same list on every run; i % 3 rotates the form, so n = 7 is
        // asked as "Mod-7", "ALT-A-7" or "alt-b-7", the last two differing in case from the stored
        // "Alt-a-7" and "Alt-b-7".
        std::mt19937 random(42);
        std::uniform_int_distribution<int> pick(0, count_ - 1);
        std::vector<std::string> result;
        for (int i = 0; i < wanted; ++i) {
            const int n = pick(random);
            result.push_back(i % 3 == 0   ? name(n)
                             : i % 3 == 1 ? numbered("ALT-A-%d", n)
                                          : numbered("alt-b-%d", n));
        }
        return result;
    }

    std::vector<std::string> keys(int wanted) const {
        // A different fixed seed; keys are asked in the case they were stored in.
        std::mt19937 random(7);
        std::uniform_int_distribution<int> pick(0, count_ - 1);
        std::vector<std::string> result;
        for (int i = 0; i < wanted; ++i) {
            result.push_back(key(pick(random)));
        }
        return result;
    }

    void use() const {
        // The open database is closed before file_name changes and opened again afterwards, so
        // each benchmark reads the file of its own size.
        close_modification_database();
        ModificationDatabase& database = modification_database();
        database.monitor.reset();
        database.file_name = file_;
        database.monitored = false;
        open_modification_database(true);
    }

  private:
    // Throws with SQLite's message if the statement does not finish; otherwise reset lets the same
    // prepared statement run again with the next round's bindings.
    static void step(sqlite3* db, sqlite3_stmt* statement) {
        if (sqlite3_step(statement) != SQLITE_DONE) {
            throw std::runtime_error(sqlite3_errmsg(db));
        }
        sqlite3_reset(statement);
    }

    int count_;
    test::TempFolder folder_;
    std::string file_;
};

// One database per size, kept in a function-local static map, so each size's file is built on its
// first request and reused by every case of that size.
const BenchDatabase& bench_database(int modification_count) {
    static std::map<int, std::unique_ptr<BenchDatabase>> databases;
    auto& database = databases[modification_count];
    if (!database) {
        database = std::make_unique<BenchDatabase>(modification_count);
    }
    return *database;
}

// Arguments: names asked, modifications in the database.
void BM_LoadByNames(benchmark::State& state) {
    // range(1) picks the database size and range(0) the number of names, matching the {names,
    // modifications} argument pairs.
    const BenchDatabase& database = bench_database(static_cast<int>(state.range(1)));
    database.use();
    const std::vector<std::string> names = database.names(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Clearing the translator is left out of the time, yet each round starts from an empty
        // registry, so no round finds the previous round's modifications already there.
        state.PauseTiming();
        default_translator().clear();
        state.ResumeTiming();
        load_modifications_by_names(names);
    }
    // Counts what the last round left in the registry.
    state.counters["loaded"] =
        static_cast<double>(default_translator().residue_modifications().size());
}
BENCHMARK(BM_LoadByNames)
    ->Args({10, 10000})
    ->Args({100, 10000})
    ->Args({1000, 10000})
    ->Args({100, 1000})
    ->Args({1000, 1000})
    ->Unit(benchmark::kMillisecond);

void BM_LoadByKeys(benchmark::State& state) {
    const BenchDatabase& database = bench_database(static_cast<int>(state.range(1)));
    database.use();
    const std::vector<std::string> keys = database.keys(static_cast<int>(state.range(0)));
    // One endpoint per key, each " ", as in the terminal_endpoint stored for every modification.
    const std::vector<std::string> endpoints(keys.size(), " ");
    for (auto _ : state) {
        state.PauseTiming();
        default_translator().clear();
        state.ResumeTiming();
        load_modifications_by_keys(endpoints, keys);
    }
    state.counters["loaded"] =
        static_cast<double>(default_translator().residue_modifications().size());
}
BENCHMARK(BM_LoadByKeys)->Args({100, 10000})->Args({100, 1000})->Unit(benchmark::kMillisecond);

void BM_FindKnownNames(benchmark::State& state) {
    const BenchDatabase& database = bench_database(static_cast<int>(state.range(1)));
    database.use();
    std::vector<std::string> names;
    for (const std::string& name : database.names(static_cast<int>(state.range(0)))) {
        names.push_back(" " + name);
    }
    // known is never cleared between rounds, so its final size reflects every round's additions to
    // one set.
    std::set<std::string> known;
    for (auto _ : state) {
        find_known_modification_names(names, known);
    }
    state.counters["known"] = static_cast<double>(known.size());
}
BENCHMARK(BM_FindKnownNames)->Args({100, 10000})->Unit(benchmark::kMillisecond);

}  // namespace

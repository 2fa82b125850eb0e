/*
 * Builds a random protein from a seed and options, for round-trip and consistency tests.
 * SeededRandom turns the seed into a repeatable stream of draws; generate clears the target, then
 * in a fixed order sets name, ID and comments, registers inline modifications, gathers records
 * from the known and inline registries, builds each chain with residues, terminal modifications,
 * unexpressed sequences and an optional head-to-tail cycle, and finally adds bridges and cycles
 * across the finished chains. Every choice comes from the one stream in this order, so changing
 * the order of draws changes the protein a given seed yields.
 */
#include "testlib/protein_generator.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <set>
#include <utility>

#include "core/base/text_utils.h"
#include "core/protein/errors.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/protein/residues/residue_definitions.h"
#include "testlib/test_modifications.h"

namespace quorvane::test {
namespace {

const std::vector<std::string>& protein_names() {
    // Names with spaces, control characters, quotes, separators and non-ASCII bytes; the last is
    // built with an explicit length so its NUL byte stays in the string.
    static const std::vector<std::string> names = {"plain",
                                                   "Untitled",
                                                   "two words",
                                                   " leading",
                                                   "trailing ",
                                                   "tab\tinside",
                                                   "line\nbreak",
                                                   "cr\rlf\n",
                                                   "say \"hi\"",
                                                   "\"",
                                                   "\"\"",
                                                   "name=x",
                                                   "**",
                                                   "a'b",
                                                   "caf\xc3\xa9",
                                                   "=",
                                                   ".H-A-OH",
                                                   "(cyclo)",
                                                   "inline-mod=K-residue,[x],C,UVZO",
                                                   std::string("nul\0inside", 10)};
    return names;
}

// A residue modification's structure with its base residue number.
std::pair<std::shared_ptr<Molecule>, int> residue_structure_for(SeededRandom& random) {
    // Eight equally likely cases: seven fixed structure and base pairs, and in the eighth a copy
    // of a uniformly chosen residue with that residue as its base.
    switch (random.below(8)) {
        case 0:
            return {acetyl_lysine(), 12};
        case 1:
            return {acetyl_cysteine(), kCysteine};
        case 2:
            return {acetyl_glycine(), 8};
        case 3:
            return {flat_alanine(), 1};
        case 4:
            return {acetylated(16, 5), 16};  // O-acetyl serine
        case 5:
            return {acetylated(19, 11), 19};  // O-acetyl tyrosine
        case 6:
            return {acetylated(kSelenocysteine, 5), kSelenocysteine};
        default: {
            const int base = random.between(1, kResidueCount);
            return {residue_copy(base), base};
        }
    }
}

std::shared_ptr<Molecule> terminal_structure_for(SeededRandom& random, int terminal) {
    // N-terminal records get one of two structures with even odds, C-terminal ones one of three;
    // terminal_group gets true only for the N end.
    if (terminal == ChainTerminal::kN) {
        return random.percent(50) ? acetyl_terminal() : terminal_group({"C", "C", "C"}, true);
    }
    switch (random.below(3)) {
        case 0:
            return amide_terminal();
        case 1:
            return terminal_group({"N", "C"}, false);
        default:
            return terminal_group({"O", "C"}, false);
    }
}

bool known_anywhere(const ModificationTranslator* known, const std::string& name) {
    if (known == nullptr) {
        return false;
    }
    // transform is only an output of the lookup and is never read.
    char transform = 0;
    // A name counts as known when the known registry has it as a residue modification or as a
    // modification of either terminal.
    return known->try_any_name2modification(name, transform) ||
           known->try_any_name2terminal_modification(name, ChainTerminal::kN) ||
           known->try_any_name2terminal_modification(name, ChainTerminal::kC);
}

std::string unique_name(SeededRandom& random, std::set<std::string>& used,
                        const ModificationTranslator* known) {
    // Attempts 0 to 2 use a bare pick; from attempt 3 the name gets a suffix such as Foo_3, so
    // later attempts try names not drawn before.
    for (int attempt = 0;; ++attempt) {
        std::string name = random.pick(awkward_modification_names());
        if (attempt > 2) {
            name += "_" + std::to_string(attempt);
        }
        // Names are kept unique ignoring case, through their upper-case forms, within one kind
        // only.
        if (!used.contains(to_upper(name)) && !known_anywhere(known, name)) {
            used.insert(to_upper(name));
            return name;
        }
    }
}

// Endpoints of cycles: a residue's side chain or a chain end.
struct Endpoint {
    Residue* residue;
    int terminal;  // LactamCycle::kSideChain, ChainTerminal::kN or kC

    // Orders endpoints along a chain: at residue index i, N is 3i+2, side chain 3i+3 and C 3i+4,
    // so residue 0's C end (4) still precedes residue 1's N end (5) and no two endpoints share a
    // position.
    std::pair<int, int> position() const {
        const int offset = terminal == ChainTerminal::kN   ? 2
                           : terminal == ChainTerminal::kC ? 4
                                                           : 3;
        return {residue->chain()->index(), 3 * residue->index() + offset};
    }
};

void add_inline_modifications(const ProteinGeneratorOptions& options, SeededRandom& random,
                              Protein& protein) {
    const int count = random.between(0, options.max_inline_modifications);
    // With no inline modifications drawn, the protein gets no inline registry at all.
    if (count == 0) {
        return;
    }
    ModificationTranslator& own = protein.make_inline_translator();
    // One name set per kind, 0 residue, 1 N-terminal, 2 C-terminal, so one name may serve both a
    // residue and a terminal modification.
    std::array<std::set<std::string>, 3> used;
    for (int i = 0; i < count; ++i) {
        const int kind = random.below(3);
        const std::string name =
            unique_name(random, used[static_cast<std::size_t>(kind)], options.known);
        if (kind == 0) {
            auto [structure, base] = residue_structure_for(random);
            // The base residue is passed as its letter in residue_alphabet; residue numbers start
            // at 1, hence base - 1.
            own.register_modification(name, "", "",
                                      residue_alphabet[static_cast<std::size_t>(base - 1)],
                                      std::move(structure), "", "");
        } else {
            const int terminal = kind == 1 ? ChainTerminal::kN : ChainTerminal::kC;
            own.register_terminal_modification(name, terminal,
                                               terminal_structure_for(random, terminal), "");
        }
    }
}

template <class Map>
void collect(const Map& entries, std::vector<typename Map::mapped_type>& into) {
    // Appends the records in the map's iteration order; names are dropped.
    for (const auto& [name, record] : entries) {
        into.push_back(record);
    }
}

std::string random_letters(SeededRandom& random, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) {
        text += residue_alphabet[static_cast<std::size_t>(random.below(kResidueCount))];
    }
    return text;
}

void add_bridges(const ProteinGeneratorOptions& options, SeededRandom& random, Protein& protein) {
    // Only Cys and Sec residues are candidates, matching the chemistry rule for bridges.
    std::vector<Residue*> ends;
    for (const auto& chain : protein.chains()) {
        for (const auto& residue : chain->residues()) {
            if (residue->residue_number() == kCysteine ||
                residue->residue_number() == kSelenocysteine) {
                ends.push_back(residue.get());
            }
        }
    }
    const int wanted = random.between(0, options.max_bridges);
    int made = 0;
    // At most four draws per wanted bridge, so few free candidates end the loop with fewer
    // bridges; under two candidates nothing is drawn.
    for (int attempt = 0; attempt < 4 * wanted && made < wanted && ends.size() >= 2; ++attempt) {
        Residue* one = random.pick(ends);
        Residue* two = random.pick(ends);
        if (one == two) {
            continue;
        }
        // The first end is made the one that precedes the other, the order the model keeps for
        // bridges.
        if (two->precedes(*one)) {
            std::swap(one, two);
        }
        if (!options.inter_chain_crosslinks && one->chain() != two->chain()) {
            continue;
        }
        try {
            protein.add_disulfide_bridge(one, two, "");
            ++made;
        } catch (const ProteinError&) {
            // Already bridged: draw again.
        }
    }
}

void add_cycles(const ProteinGeneratorOptions& options, SeededRandom& random, Protein& protein) {
    std::vector<Endpoint> ends;
    for (const auto& chain : protein.chains()) {
        const auto& residues = chain->residues();
        // Chain ends are offered only on linear chains with an unmodified terminal, since cycles
        // may not touch the others.
        if (!chain->cyclic() && !chain->terminal(ChainTerminal::kN)->modification()) {
            ends.push_back({residues.front().get(), ChainTerminal::kN});
        }
        for (const auto& residue : residues) {
            ends.push_back({residue.get(), LactamCycle::kSideChain});
        }
        if (!chain->cyclic() && !chain->terminal(ChainTerminal::kC)->modification()) {
            ends.push_back({residues.back().get(), ChainTerminal::kC});
        }
    }
    const int wanted = random.between(0, options.max_cycles);
    int made = 0;
    for (int attempt = 0; attempt < 4 * wanted && made < wanted && ends.size() >= 2; ++attempt) {
        Endpoint one = random.pick(ends);
        Endpoint two = random.pick(ends);
        if (one.position() == two.position()) {
            continue;
        }
        // Cycles are added with the lower position first.
        if (two.position() < one.position()) {
            std::swap(one, two);
        }
        // Joining two chain ends would close a chain or fail; cyclic chains come separately.
        if (one.terminal != LactamCycle::kSideChain && two.terminal != LactamCycle::kSideChain) {
            continue;
        }
        if (!options.inter_chain_crosslinks && one.residue->chain() != two.residue->chain()) {
            continue;
        }
        // HVK refuses thioether bonds at an N-terminal.
        const bool thioether = random.percent(options.thioether_percent) &&
                               one.terminal != ChainTerminal::kN &&
                               two.terminal != ChainTerminal::kN;
        // The percent draw above runs before the terminal tests, so it is consumed whether or not
        // a thioether is allowed.
        try {
            protein.add_lactam_cycle(one.residue, two.residue, one.terminal, two.terminal,
                                     thioether ? LactamCycle::kThioether : LactamCycle::kLactam);
            ++made;
        } catch (const ProteinError&) {
            // An endpoint already in use: draw again.
        }
    }
}

}  // namespace

std::uint64_t SeededRandom::next() {
    // Each call advances the state by a fixed odd step and mixes the new state with xor-shifts and
    // multiplications, so the same seed always yields the same sequence.
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

int SeededRandom::below(int n) {
    // Returns 0 for n <= 0, else the draw modulo n, in 0..n-1.
    return n <= 0 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(n));
}

int SeededRandom::between(int lower, int upper) {
    // Both bounds are inclusive: between(1, 6) is 1 + below(6), in 1..6; when upper is not above
    // lower the result is lower.
    return upper <= lower ? lower : lower + below(upper - lower + 1);
}

bool SeededRandom::percent(int chance) {
    // below(100) is 0..99, so percent(70) holds for 70 of 100 values, percent(0) never and
    // percent(100) always.
    return below(100) < chance;
}

const std::vector<std::string>& awkward_modification_names() {
    // Modification names mixing commas, brackets, parentheses, digits, signs and quotes.
    static const std::vector<std::string> names = {
        "Foo", "a,b",     "x[1]", "(thio1)", "cyclo1", "lactam2", "thio", "1",
        "12",  "N-term",  "it's", "a+b",     "-",      "_",       "(,)",  "[a,b](c)",
        "A1",  "Ac(2),x", "x.y",  "[]",      "()",     "OH2",     "name", "inline-mod",
        "(1)", "[Foo]",   "a,,b", ",",       "x,(y)",  "cyclo",   "--",   "[(,)]"};
    return names;
}

void ProteinGenerator::generate(std::uint64_t seed, Protein& protein) const {
    const ProteinGeneratorOptions& options = options_;
    SeededRandom random(seed);
    // Clearing first means a reused protein keeps nothing from an earlier seed.
    protein.clear();
    if (options.name_and_id) {
        if (random.percent(70)) {
            protein.name = options.awkward_protein_names ? random.pick(protein_names()) : "P";
        }
        if (random.percent(50)) {
            // IDs are 1 to 6 characters drawn from upper-case letters, digits and underscore.
            static const std::string id_characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
            std::string id;
            for (int i = random.between(1, 6); i > 0; --i) {
                id += id_characters[static_cast<std::size_t>(
                    random.below(static_cast<int>(id_characters.size())))];
            }
            protein.set_id(id);
        }
    }
    if (options.comments) {
        for (int i = random.below(3); i > 0; --i) {
            protein.add_comment("comment " + std::to_string(random.below(100)));
        }
    }
    // Inline modifications are registered before records are gathered, so residues and terminals
    // can draw from them as well as from the known registry.
    add_inline_modifications(options, random, protein);

    std::vector<ResidueModificationPtr> residue_records;
    std::array<std::vector<TerminalModificationPtr>, 2> terminal_records;
    for (const ModificationTranslator* registry :
         {options.known, static_cast<const ModificationTranslator*>(protein.inline_translator())}) {
        if (registry == nullptr) {
            continue;
        }
        collect(registry->residue_modifications(), residue_records);
        for (int terminal = 0; terminal < 2; ++terminal) {
            collect(registry->terminal_modifications(terminal),
                    terminal_records[static_cast<std::size_t>(terminal)]);
        }
    }

    // The drawn count is capped at Protein::kMaxChains; chain c gets the locant letter 'A' + c,
    // used as its name unless chain names are drawn.
    const int chain_count = std::min(random.between(options.min_chains, options.max_chains),
                                     static_cast<int>(Protein::kMaxChains));
    for (int c = 0; c < chain_count; ++c) {
        const std::string locant(1, static_cast<char>('A' + c));
        const int residue_count = random.between(options.min_residues, options.max_residues);
        Chain* chain = protein.add_chain(
            options.chain_names ? "chain " + std::to_string(random.below(1000)) : locant,
            static_cast<std::size_t>(residue_count));
        for (int r = 0; r < residue_count; ++r) {
            Residue* residue = nullptr;
            // A modified residue takes its record's base residue number, so residue number and
            // modification agree.
            if (!residue_records.empty() && random.percent(options.modified_residue_percent)) {
                const ResidueModificationPtr& record = random.pick(residue_records);
                residue = chain->add_residue(record->residue_number);
                residue->set_modification(record);
            } else if (random.percent(options.bridgeable_percent)) {
                // Bridgeable residues are Cys four times in five, otherwise Sec.
                residue = chain->add_residue(random.percent(80) ? kCysteine : kSelenocysteine);
            } else {
                residue = chain->add_residue(random.between(1, kResidueCount));
            }
            if (random.percent(options.dform_percent)) {
                residue->set_dform(true);
            }
        }
        for (int terminal = 0; terminal < 2; ++terminal) {
            const auto& records = terminal_records[static_cast<std::size_t>(terminal)];
            // Terminal 0 draws from N-terminal records and terminal 1 from C-terminal ones.
            if (!records.empty() && random.percent(options.modified_terminal_percent)) {
                chain->terminal(terminal)->set_modification(random.pick(records));
            }
        }
        if (options.unexpressed_sequences) {
            chain->leading_sequence = random_letters(random, random.below(4));
            chain->trailing_sequence = random_letters(random, random.below(4));
        }
        // A head-to-tail cycle is added only when neither terminal is modified, since a cyclic
        // chain may not carry terminal modifications.
        if (random.percent(options.cyclic_chain_percent) &&
            !chain->terminal(ChainTerminal::kN)->modification() &&
            !chain->terminal(ChainTerminal::kC)->modification()) {
            protein.add_lactam_cycle(chain->residues().front().get(),
                                     chain->residues().back().get(), ChainTerminal::kN,
                                     ChainTerminal::kC, LactamCycle::kLactam);
        }
    }
    // Bridges and side-chain cycles come after all chains exist, so with inter_chain_crosslinks
    // set they can join residues of different chains.
    add_bridges(options, random, protein);
    add_cycles(options, random, protein);
    protein.normalize_crosslinks();
}

}  // namespace quorvane::test

/*
 * Computes the canonical order of a protein's chains and, for each cyclic chain, the residue it is
 * opened at. canonical_arrangement first spells each chain through the ChainSpelling. It then
 * narrows each ring's candidate starts with least_rotations, first by residue numbers, then by
 * tokens, then by crosslink shapes built in residue_shapes. Finally it stable-sorts the entries
 * and hands any ties left among chains joined to other chains to TieBreaker. Working vectors live
 * in per-thread ArrangementBuffers borrowed for one call, so every helper fills its buffer before
 * another reads it.
 */
#include "core/protein/canonical/canonical_order.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "core/base/text_utils.h"
#include "core/protein/canonical/canonical_form.h"
#include "core/protein/errors.h"
#include "core/protein/model/protein.h"
#include "core/protein/residues/residue_definitions.h"

namespace quorvane {
namespace {

// Thrown by cyclic_chain_rotations when a cyclic chain has no residues.
const std::string kEmptyCyclicChain =
    "Internal bug: Request for normalization of a cyclic chain with no residues.";

// Turns an int index into a container subscript; every vector access below goes through it.
std::size_t at(int index) {
    return static_cast<std::size_t>(index);
}

// The start of the smallest rotation of a ring of values (two candidates walked in step,
// linear time).
int least_rotation_start(const std::vector<int>& ring) {
    // i and j are the two candidate starts and k the length they agree on. A mismatch at k rules
    // out the larger side's start and the k starts after it, so each pointer only moves forward.
    // Example: ring [3,1,2] has i=0 and j=1, where 3>1 moves i to 1 and bumps j to 2. Then 1<2
    // moves j to 3, so the result is 1.
    const int n = static_cast<int>(ring.size());
    int i = 0;
    int j = 1;
    int k = 0;
    while (i < n && j < n && k < n) {
        const int a = ring[at((i + k) % n)];
        const int b = ring[at((j + k) % n)];
        if (a == b) {
            ++k;
            continue;
        }
        if (a > b) {
            i += k + 1;
        } else {
            j += k + 1;
        }
        // The two pointers must stay apart, or both would compare a start with itself forever.
        if (i == j) {
            ++j;
        }
        k = 0;
    }
    // Whichever pointer did not run past n is the least start. An empty ring gives 0.
    return std::min(i, j);
}

// The smallest p dividing the length such that the ring repeats after p places: the
// smallest rotation recurs every p places and nowhere else.
int ring_period(const std::vector<int>& ring, int start) {
    // Computes the prefix (border) function of the ring read from `start`. The longest proper
    // border of the whole sequence gives its shortest period. Example: [1,2,1,2] has borders
    // [0,0,1,2], so the period is 4-2=2.
    const int n = static_cast<int>(ring.size());
    std::vector<int> border(at(n), 0);
    auto value = [&](int i) { return ring[at((start + i) % n)]; };
    for (int i = 1; i < n; ++i) {
        int length = border[at(i - 1)];
        while (length > 0 && value(i) != value(length)) {
            length = border[at(length - 1)];
        }
        if (value(i) == value(length)) {
            ++length;
        }
        border[at(i)] = length;
    }
    const int period = n - border[at(n - 1)];
    // A period that does not divide n, such as 2 for [1,2,1], does not make the ring repeat. In
    // that case the whole length is the period.
    return n % period == 0 ? period : n;
}

// Joins the tokens with `separator`, read circularly from `start`. With start 0 this is a plain
// join, and an empty list gives an empty text.
std::string join_from(const std::vector<std::string>& tokens, int start,
                      const std::string& separator) {
    std::string text;
    const int n = static_cast<int>(tokens.size());
    // The exact length is reserved up front so that appending never reallocates. max(n-1,0) keeps
    // an empty list from asking for a negative count of separators.
    std::size_t length = separator.size() * static_cast<std::size_t>(std::max(n - 1, 0));
    for (const std::string& token : tokens) {
        length += token.size();
    }
    text.reserve(length);
    for (int k = 0; k < n; ++k) {
        if (k > 0) {
            text += separator;
        }
        text += tokens[at((start + k) % n)];
    }
    return text;
}

// Where a crosslink end sits on its residue: 0 the N-terminal, 1 the side chain, 2 the
// C-terminal (their order along the chain).
int end_type(int terminal_index) {
    // Any terminal index other than kN or kC counts as a side-chain end.
    return terminal_index == ChainTerminal::kN ? 0 : terminal_index == ChainTerminal::kC ? 2 : 1;
}

// One end of a crosslink. type is an end_type value.
struct CrosslinkEnd {
    const Residue* residue;
    int type;
};

// Every crosslink as its kind (0 bridge, 1 lactam, 2 thioether) and its two ends.
struct CrosslinkView {
    int kind;
    CrosslinkEnd one;
    CrosslinkEnd two;
};

// Flattens the protein's disulfide bridges and lactam cycles into views, replacing whatever views
// held. Bridges always join two side chains. A lactam cycle's ends take their positions from its
// endpoint terminals, and its kind is 2 when it is a thioether.
void crosslinks_of(const Protein& protein, std::vector<CrosslinkView>& views) {
    views.clear();
    views.reserve(protein.disulfide_bridges().size() + protein.lactam_cycles().size());
    for (const auto& bridge : protein.disulfide_bridges()) {
        views.push_back({0, {bridge->from(), 1}, {bridge->to(), 1}});
    }
    for (const auto& cycle : protein.lactam_cycles()) {
        views.push_back(
            {cycle->is_thioether() ? 2 : 1,
             {cycle->endpoint_residue(0), end_type(cycle->endpoint_terminal_index(0))},
             {cycle->endpoint_residue(1), end_type(cycle->endpoint_terminal_index(1))}});
    }
}

// One crosslink end seen from its residue: the residue's place in the protein (its chain's
// first residue's place plus its index) and the end's text.
struct ShapeItem {
    int place;
    std::string text;
};

// Working buffers of the arrangement, kept per thread between calls: a large protein's
// canonicalisation makes tens of thousands of small texts, and giving their memory back after
// every call makes the next call fault it all in again. Buffers that grew beyond kKeptBytes
// are given back after the call.
struct ArrangementBuffers {
    // 16 MiB. bytes() counts only the vectors' own capacity, not the characters the strings hold
    // on the heap.
    static constexpr std::size_t kKeptBytes = std::size_t{16} << 20;

    std::vector<std::string> tokens;
    std::vector<CrosslinkView> crosslinks;
    std::vector<ShapeItem> items;
    std::vector<ShapeItem> sorted_items;
    std::vector<int> item_starts;
    std::vector<int> chain_first_place;
    // One text per residue of each chain that a crosslink touches; empty for other chains.
    std::vector<std::vector<std::string>> shapes;

    std::size_t bytes() const {
        std::size_t total = tokens.capacity() * sizeof(std::string) +
                            crosslinks.capacity() * sizeof(CrosslinkView) +
                            (items.capacity() + sorted_items.capacity()) * sizeof(ShapeItem) +
                            (item_starts.capacity() + chain_first_place.capacity()) * sizeof(int) +
                            shapes.capacity() * sizeof(shapes.front());
        for (const auto& shape : shapes) {
            total += shape.capacity() * sizeof(std::string);
        }
        return total;
    }

    // Contents are dropped but capacity is kept for the next call on this thread. item_starts and
    // chain_first_place are not cleared because residue_shapes reassigns them before use. The
    // inner shape lists are emptied, so the next resize gives empty texts.
    void clear() {
        tokens.clear();
        crosslinks.clear();
        items.clear();
        sorted_items.clear();
        for (auto& shape : shapes) {
            shape.clear();
        }
        if (bytes() > kKeptBytes) {
            *this = ArrangementBuffers();
        }
    }
};

// The calling thread's buffers while one arrangement is computed; a nested call (a spelling
// that arranges another protein) gets buffers of its own.
class BorrowedBuffers {
  public:
    // The thread's buffers are taken only when no outer call on this thread holds them. Otherwise
    // own_, a fresh set local to this object, is used.
    BorrowedBuffers() {
        Kept& kept = kept_buffers();
        if (!kept.in_use) {
            kept.in_use = true;
            borrowed_ = &kept;
        }
    }
    // Releases the thread's buffers only if this object took them, clearing them first so the next
    // borrower starts empty.
    ~BorrowedBuffers() {
        if (borrowed_ != nullptr) {
            borrowed_->buffers.clear();
            borrowed_->in_use = false;
        }
    }
    BorrowedBuffers(const BorrowedBuffers&) = delete;
    BorrowedBuffers& operator=(const BorrowedBuffers&) = delete;

    ArrangementBuffers& operator*() { return borrowed_ != nullptr ? borrowed_->buffers : own_; }

  private:
    struct Kept {
        ArrangementBuffers buffers;
        bool in_use = false;
    };
    static Kept& kept_buffers() {
        thread_local Kept kept;
        return kept;
    }

    Kept* borrowed_ = nullptr;
    ArrangementBuffers own_;
};

// The crosslinks at each residue of each chain, told apart by kind, by which part of each
// residue they join and by where the partner is: its distance along the chain (around the
// ring of a cyclic chain) or the rank of its chain's text. Fills buffers.shapes, one list per
// chain, empty for a chain that no crosslink touches.
void residue_shapes(const Protein& protein, const std::vector<CrosslinkView>& crosslinks,
                    const std::vector<int>& chain_text_ranks, ArrangementBuffers& buffers) {
    // first_place[c] is the protein-wide place of chain c's first residue, as a prefix sum of
    // chain lengths. Example: chains of 3 and 5 residues give [0,3,8].
    const auto& chains = protein.chains();
    std::vector<int>& first_place = buffers.chain_first_place;
    first_place.assign(chains.size() + 1, 0);
    for (std::size_t c = 0; c < chains.size(); ++c) {
        first_place[c + 1] = first_place[c] + static_cast<int>(chains[c]->residues().size());
    }
    std::vector<ShapeItem>& items = buffers.items;
    auto add = [&](int kind, const CrosslinkEnd& own, const CrosslinkEnd& other) {
        const Chain& chain = *own.residue->chain();
        // An item is the kind letter, the own end's letter, then the partner, then the partner
        // end's letter. Example: a bridge between residues 1 and 4 of a 6-residue ring gives
        // offset 3 from both sides. On a linear chain the offset may be negative.
        std::string item = std::string(1, "SLT"[kind]) + "nsc"[own.type];
        if (other.residue->chain() == &chain) {
            int offset = other.residue->index() - own.residue->index();
            if (chain.cyclic()) {
                const int n = static_cast<int>(chain.residues().size());
                offset = (offset + n) % n;
            }
            item += to_string(offset);
        } else {
            // A partner on another chain is written by its chain's text rank, not its index, so
            // the item does not depend on the present chain order. The letter x appears in no
            // other part of an item.
            item += "x" + to_string(chain_text_ranks[at(other.residue->chain()->index())]);
        }
        item += "nsc"[other.type];
        items.push_back({first_place[at(chain.index())] + own.residue->index(), std::move(item)});
    };
    for (const CrosslinkView& crosslink : crosslinks) {
        // Both ends get an item, so each residue lists every crosslink it takes part in.
        add(crosslink.kind, crosslink.one, crosslink.two);
        add(crosslink.kind, crosslink.two, crosslink.one);
    }

    // Items grouped by residue (a counting sort over the places), each residue's sorted.
    std::vector<int>& starts = buffers.item_starts;
    // The counts sit two places ahead of their place. After the prefix sums, starts[p+1] is where
    // place p begins. The scatter below bumps it once per item, which leaves starts[p] as place
    // p's begin and starts[p+1] as its end.
    starts.assign(at(first_place.back()) + 2, 0);
    for (const ShapeItem& item : items) {
        ++starts[at(item.place) + 2];
    }
    for (std::size_t k = 2; k < starts.size(); ++k) {
        starts[k] += starts[k - 1];
    }
    std::vector<ShapeItem>& sorted = buffers.sorted_items;
    sorted.resize(items.size());
    for (ShapeItem& item : items) {
        // Items are moved out of `items`, which clear() later empties.
        sorted[at(starts[at(item.place) + 1]++)] = std::move(item);
    }
    auto by_text = [](const ShapeItem& a, const ShapeItem& b) { return a.text < b.text; };

    buffers.shapes.resize(chains.size());
    for (std::size_t c = 0; c < chains.size(); ++c) {
        std::vector<std::string>& shape = buffers.shapes[c];
        const auto begin = sorted.begin() + starts[at(first_place[c])];
        const auto end = sorted.begin() + starts[at(first_place[c + 1])];
        if (begin == end) {
            continue;  // an empty list: no crosslink touches the chain
        }
        shape.resize(chains[c]->residues().size());
        for (int place = first_place[c]; place < first_place[c + 1]; ++place) {
            const auto first = sorted.begin() + starts[at(place)];
            const auto last = sorted.begin() + starts[at(place + 1)];
            // Items within a residue are sorted by text, so the order in which crosslinks were
            // listed does not matter. A residue without items keeps an empty text.
            std::sort(first, last, by_text);
            std::string& text = shape[at(place - first_place[c])];
            for (auto item = first; item != last; ++item) {
                text += item->text;
                text += ',';
            }
        }
    }
}

// Ranks of count texts (text_at(i) the i-th) in byte order, as text_ranks. A protein's
// residues and shapes take few distinct texts, so these are found first and only they sorted.
template <typename TextAt>
std::vector<int> ranks_by_text(std::size_t count, TextAt text_at) {
    // The views point into the texts text_at returns, so those texts must outlive this call.
    // Example: ["b","a","b"] gives first-seen ids [0,1,0], and sorting the distinct texts gives
    // ranks [1,0,1].
    std::unordered_map<std::string_view, int> ids;
    std::vector<std::string_view> distinct;
    std::vector<int> ranks(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view text = text_at(i);
        const auto [id, added] = ids.emplace(text, static_cast<int>(distinct.size()));
        if (added) {
            distinct.push_back(text);
        }
        ranks[i] = id->second;
    }
    std::vector<int> order(distinct.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return distinct[at(a)] < distinct[at(b)]; });
    std::vector<int> rank_of_id(distinct.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        rank_of_id[at(order[k])] = static_cast<int>(k);
    }
    for (int& rank : ranks) {
        rank = rank_of_id[at(rank)];
    }
    return ranks;
}

using CrosslinkPlace = std::array<int, 7>;

// The crosslinks in the positions an arrangement gives them, each with its smaller end first,
// sorted: what the arrangement's texts differ in when the chains' texts are equal.
std::vector<CrosslinkPlace> placed_crosslinks(const std::vector<CrosslinkView>& crosslinks,
                                              const std::vector<int>& chain_position,
                                              const std::vector<int>& first_residue) {
    auto place = [&](const CrosslinkEnd& end) {
        const Chain& chain = *end.residue->chain();
        const int n = static_cast<int>(chain.residues().size());
        // This is the index counted from the arrangement's first residue, modulo the chain length.
        // A linear chain has first residue 0, so its index is unchanged.
        const int index = (end.residue->index() - first_residue[at(chain.index())] + n) % n;
        return std::array<int, 3>{chain_position[at(chain.index())], index, end.type};
    };
    std::vector<CrosslinkPlace> places;
    places.reserve(crosslinks.size());
    for (const CrosslinkView& crosslink : crosslinks) {
        auto one = place(crosslink.one);
        auto two = place(crosslink.two);
        // Ordering the two ends makes a crosslink's place the same whichever end was listed first.
        if (two < one) {
            std::swap(one, two);
        }
        places.push_back({crosslink.kind, one[0], one[1], one[2], two[0], two[1], two[2]});
    }
    std::sort(places.begin(), places.end());
    return places;
}

// Stops multiplying once the product passes the cap, so the result cannot overflow. Example: n=8
// reaches 5040 after k=7, which is not above 5040, so it multiplies by 8 to get 40320 and stops.
long long factorial_capped(std::size_t n, long long cap) {
    long long result = 1;
    for (std::size_t k = 2; k <= n && result <= cap; ++k) {
        result *= static_cast<long long>(k);
    }
    return result;
}

// Tries every way of settling the choices that the sort keys leave open and keeps the one
// whose crosslinks come out smallest.
class TieBreaker {
  public:
    TieBreaker(std::vector<CanonicalChainEntry>& entries,
               const std::vector<CrosslinkView>& crosslinks)
        : entries_(entries), crosslinks_(crosslinks) {}

    void run() {
        collect_choices();
        // total counts the arrangements to try: the permutations of each tied group times the
        // candidate starts of each ring. Past kMaxTiedArrangements the search is skipped, leaving
        // the stable-sorted order and the first candidate starts.
        long long total = 1;
        for (const auto& [first, size] : groups_) {
            total *= factorial_capped(size, kMaxTiedArrangements);
            if (total > kMaxTiedArrangements) {
                return;
            }
        }
        for (const Ring& ring : rings_) {
            total *= ring.rotations.count;
            if (total > kMaxTiedArrangements) {
                return;
            }
        }
        // With at most one arrangement there is nothing to choose.
        if (total <= 1) {
            return;
        }
        search_groups(0);
        // best_entries_ holds the winning order, but its starts are still those of the first
        // candidates. The chosen ring starts are written back by chain, since the entries may have
        // moved.
        entries_ = best_entries_;
        for (std::size_t r = 0; r < rings_.size(); ++r) {
            for (CanonicalChainEntry& entry : entries_) {
                if (entry.chain == rings_[r].chain) {
                    entry.start = entry.chain->residues()[at(start_of(r, best_rings_[r]))].get();
                }
            }
        }
    }

  private:
    struct Ring {
        const Chain* chain;
        RotationCandidates rotations;
        int choice = 0;
    };

    void collect_choices() {
        // entries_ is sorted, so !(entries_[i] < entries_[j]) means equal in every key. Each run
        // of equal entries is one group.
        for (std::size_t i = 0; i < entries_.size();) {
            std::size_t j = i + 1;
            while (j < entries_.size() && !(entries_[i] < entries_[j])) {
                ++j;
            }
            // Equal entries have equal shapes and therefore the same joined flag, so the first
            // entry decides for the whole group.
            if (j - i > 1 && entries_[i].joined_to_other_chains) {
                groups_.emplace_back(i, j - i);
            }
            i = j;
        }
        for (const CanonicalChainEntry& entry : entries_) {
            if (entry.rotations.count > 1 && entry.joined_to_other_chains) {
                rings_.push_back({entry.chain, entry.rotations});
            }
        }
    }

    int start_of(std::size_t ring, int choice) const {
        const RotationCandidates& rotations = rings_[ring].rotations;
        const int n = static_cast<int>(rings_[ring].chain->residues().size());
        // Candidate `choice` is the choice-th start after rotations.start, stepping by
        // rotations.step around the ring.
        return (rotations.start + choice * rotations.step) % n;
    }

    void search_groups(std::size_t group) {
        if (group == groups_.size()) {
            search_rings(0);
            return;
        }
        const auto [first, size] = groups_[group];
        auto begin = entries_.begin() + static_cast<std::ptrdiff_t>(first);
        auto end = begin + static_cast<std::ptrdiff_t>(size);
        auto by_chain = [](const CanonicalChainEntry& a, const CanonicalChainEntry& b) {
            return a.chain->index() < b.chain->index();
        };
        // The chain indices are distinct, so starting from index order, next_permutation visits
        // each order once. It then returns false with the range back in index order.
        std::sort(begin, end, by_chain);
        // Each order of this group is combined with every order of the later groups, and through
        // search_rings with every ring choice.
        do {
            search_groups(group + 1);
        } while (std::next_permutation(begin, end, by_chain));
    }

    void search_rings(std::size_t ring) {
        if (ring == rings_.size()) {
            evaluate();
            return;
        }
        for (int choice = 0; choice < rings_[ring].rotations.count; ++choice) {
            rings_[ring].choice = choice;
            search_rings(ring + 1);
        }
    }

    void evaluate() {
        // Both vectors are indexed by a chain's present index, and there is one entry per chain.
        std::vector<int> chain_position(entries_.size());
        std::vector<int> first_residue(entries_.size(), 0);
        for (std::size_t k = 0; k < entries_.size(); ++k) {
            const CanonicalChainEntry& entry = entries_[k];
            chain_position[at(entry.chain->index())] = static_cast<int>(k);
            if (entry.start != nullptr) {
                first_residue[at(entry.chain->index())] = entry.start->index();
            }
        }
        for (std::size_t r = 0; r < rings_.size(); ++r) {
            // The ring's current choice overrides the start stored in its entry.
            first_residue[at(rings_[r].chain->index())] = start_of(r, rings_[r].choice);
        }
        auto places = placed_crosslinks(crosslinks_, chain_position, first_residue);
        // The comparison is strict, so among arrangements with equal crosslinks the first one
        // visited wins.
        if (!have_best_ || places < best_places_) {
            have_best_ = true;
            best_places_ = std::move(places);
            best_entries_ = entries_;
            best_rings_.clear();
            for (const Ring& ring : rings_) {
                best_rings_.push_back(ring.choice);
            }
        }
    }

    std::vector<CanonicalChainEntry>& entries_;
    const std::vector<CrosslinkView>& crosslinks_;
    // Runs of entries equal in every sort key: (first, size).
    std::vector<std::pair<std::size_t, std::size_t>> groups_;
    // Rings with more than one candidate start.
    std::vector<Ring> rings_;
    bool have_best_ = false;
    std::vector<CrosslinkPlace> best_places_;
    std::vector<CanonicalChainEntry> best_entries_;
    // The winning choice of each ring, in the order of rings_.
    std::vector<int> best_rings_;
};

}  // namespace

RotationCandidates all_rotations(int n) {
    // Every residue is a candidate. An empty ring still reports one candidate so that count never
    // drops to 0.
    return {0, 1, std::max(n, 1)};
}

RotationCandidates least_rotations(const std::vector<int>& ranks, RotationCandidates candidates) {
    const int n = static_cast<int>(ranks.size());
    // A single candidate needs no comparison, and an empty ring has nothing to compare.
    if (candidates.count <= 1 || n == 0) {
        return candidates;
    }
    const int block = candidates.step;
    const int m = candidates.count;
    // All candidates are spaced `block` apart and step*count equals n. A candidate's rotation is
    // therefore m whole blocks, and moving to the next candidate shifts it by one block.
    auto value = [&](int k, int t) { return ranks[at((candidates.start + k * block + t) % n)]; };
    // Each candidate's ring is a sequence of m blocks of `block` values; rank the blocks so
    // that the rings can be compared as sequences of m numbers.
    std::vector<int> block_ranks(at(m));
    if (block == 1) {
        for (int k = 0; k < m; ++k) {
            block_ranks[at(k)] = value(k, 0);
        }
    } else {
        auto compare = [&](int a, int b) {
            for (int t = 0; t < block; ++t) {
                if (value(a, t) != value(b, t)) {
                    return value(a, t) < value(b, t) ? -1 : 1;
                }
            }
            return 0;
        };
        // A ring's blocks are mostly repeats of a few: find the distinct ones (by a hash,
        // checked) and sort only those.
        std::unordered_multimap<std::uint64_t, int> by_hash;
        std::vector<int> distinct;
        for (int k = 0; k < m; ++k) {
            std::uint64_t hash = 14695981039346656037ULL;
            for (int t = 0; t < block; ++t) {
                hash = (hash ^ static_cast<std::uint32_t>(value(k, t))) * 1099511628211ULL;
            }
            const auto [first, last] = by_hash.equal_range(hash);
            auto same = std::find_if(first, last, [&](const auto& entry) {
                return compare(distinct[at(entry.second)], k) == 0;
            });
            if (same == last) {
                same = by_hash.emplace(hash, static_cast<int>(distinct.size()));
                distinct.push_back(k);
            }
            // block_ranks holds first-seen ids for now; they are replaced by sorted ranks below. A
            // hash collision is caught by compare, which leaves the block a new id.
            block_ranks[at(k)] = same->second;
        }
        std::vector<int> order(distinct.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return compare(distinct[at(a)], distinct[at(b)]) < 0; });
        std::vector<int> rank_of_id(distinct.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            rank_of_id[at(order[i])] = static_cast<int>(i);
        }
        for (int& rank : block_ranks) {
            rank = rank_of_id[at(rank)];
        }
    }
    // Worked example: ranks [5,7,5,6] with candidates {0,2,2} give blocks [5,7] and [5,6], ranked
    // [1,0]. The least start is block 1 and the period is 2, so the result is {2,4,1}.
    const int first = least_rotation_start(block_ranks);
    const int period = ring_period(block_ranks, first);
    // The least block start becomes a residue index. Starts recur every period blocks, giving
    // m/period candidates spaced block*period apart.
    return {(candidates.start + first * block) % n, block * period, m / period};
}

std::vector<int> text_ranks(const std::vector<std::string>& texts) {
    return ranks_by_text(texts.size(),
                         [&](std::size_t i) -> const std::string& { return texts[i]; });
}

int residue_character_rank(char c) {
    const auto position = residue_alphabet.find(c);
    if (position != std::string_view::npos) {
        // Alphabet characters rank from 1, in alphabet order. Other characters are ranked by byte
        // value after an offset of kResidueCount+1. The unsigned char cast keeps high bytes from
        // ranking as negative.
        return static_cast<int>(position) + 1;
    }
    return kResidueCount + 1 + static_cast<unsigned char>(c);
}

RotationCandidates cyclic_chain_rotations(const Chain& chain,
                                          const std::vector<std::string>& tokens) {
    const auto& residues = chain.residues();
    if (residues.empty()) {
        // This check comes first because least_rotations returns the candidates unchanged for an
        // empty ring.
        throw_protein_error(kEmptyCyclicChain);
    }
    std::vector<int> numbers;
    numbers.reserve(residues.size());
    for (const auto& residue : residues) {
        numbers.push_back(residue->residue_number());
    }
    RotationCandidates candidates =
        least_rotations(numbers, all_rotations(static_cast<int>(residues.size())));
    // Tokens only break ties left by the residue numbers, because they narrow those candidates
    // rather than all rotations.
    return least_rotations(text_ranks(tokens), candidates);
}

bool operator<(const CanonicalChainEntry& a, const CanonicalChainEntry& b) {
    // Entries compare by text, then markers, then shape. The chain, start, rotations and joined
    // flag take no part, so entries differing only in these are equal.
    return std::tie(a.text, a.markers, a.shape) < std::tie(b.text, b.markers, b.shape);
}

int CanonicalArrangement::new_residue_index(const Residue& residue) const {
    const int chain = residue.chain()->index();
    const int n = static_cast<int>(residue.chain()->residues().size());
    // Counts from the chosen first residue, wrapping around. Example: in a 5-residue ring opened
    // at 3, residue 1 becomes (1-3+5)%5=3. .at throws std::out_of_range for a chain index beyond
    // first_residue.
    return (residue.index() - first_residue.at(at(chain)) + n) % n;
}

CanonicalArrangement canonical_arrangement(const Protein& protein, const ChainSpelling& spelling) {
    const auto& chains = protein.chains();
    BorrowedBuffers borrowed;
    ArrangementBuffers& buffers = *borrowed;
    std::vector<CanonicalChainEntry> entries;
    entries.reserve(chains.size());
    // Markers are computed for every chain, but only linear chains take theirs.
    std::vector<std::string> markers = crosslink_markers_by_chain(protein);
    for (const auto& chain : chains) {
        std::vector<std::string>& tokens = buffers.tokens;
        tokens.clear();
        for (const auto& residue : chain->residues()) {
            tokens.push_back(spelling.residue_token(*residue));
        }
        CanonicalChainEntry entry;
        entry.chain = chain.get();
        if (chain->cyclic()) {
            entry.rotations = cyclic_chain_rotations(*chain, tokens);
            // Until shapes are compared, the ring opens at its first remaining candidate.
            entry.start = chain->residues()[at(entry.rotations.start)].get();
            entry.text = join_from(tokens, entry.rotations.start, spelling.separator);
        } else {
            entry.text = spelling.terminal_text(*chain->terminal(ChainTerminal::kN)) + "-" +
                         join_from(tokens, 0, spelling.separator) + "-" +
                         spelling.terminal_text(*chain->terminal(ChainTerminal::kC));
            // Moved out, since each chain's markers are read only once.
            entry.markers = std::move(markers[at(chain->index())]);
        }
        entries.push_back(std::move(entry));
    }

    const std::vector<CrosslinkView>& crosslinks = buffers.crosslinks;
    crosslinks_of(protein, buffers.crosslinks);
    if (!crosslinks.empty()) {
        // Chain text ranks are taken before any shape exists, because cross-chain items in the
        // shapes name their partner chain by this rank.
        const std::vector<int> chain_text_ranks = ranks_by_text(
            entries.size(), [&](std::size_t i) -> const std::string& { return entries[i].text; });
        residue_shapes(protein, crosslinks, chain_text_ranks, buffers);
        for (CanonicalChainEntry& entry : entries) {
            const auto& shape = buffers.shapes[at(entry.chain->index())];
            if (shape.empty()) {
                continue;
            }
            if (entry.chain->cyclic()) {
                // Shapes only narrow the candidates left by numbers and tokens, so they break ties
                // without overriding the earlier comparisons.
                entry.rotations = least_rotations(text_ranks(shape), entry.rotations);
                entry.start = entry.chain->residues()[at(entry.rotations.start)].get();
            }
            // The shape is read from the chosen start, with residue texts joined by ';'. A linear
            // chain is read from 0.
            entry.shape = join_from(shape, entry.start != nullptr ? entry.start->index() : 0, ";");
            // Only cross-chain items contain the letter x.
            entry.joined_to_other_chains = entry.shape.find('x') != std::string::npos;
        }
    }

    // Equal entries keep chain index order, which is the order kept when TieBreaker gives up over
    // the cap.
    std::stable_sort(entries.begin(), entries.end());
    if (!crosslinks.empty()) {
        TieBreaker(entries, crosslinks).run();
    }

    CanonicalArrangement arrangement;
    // Linear chains keep 0 as their first residue.
    arrangement.first_residue.assign(chains.size(), 0);
    arrangement.new_chain_index.assign(chains.size(), 0);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const CanonicalChainEntry& entry = entries[k];
        arrangement.new_chain_index[at(entry.chain->index())] = static_cast<int>(k);
        if (entry.start != nullptr) {
            arrangement.first_residue[at(entry.chain->index())] = entry.start->index();
        }
    }
    arrangement.entries = std::move(entries);
    return arrangement;
}

}  // namespace quorvane

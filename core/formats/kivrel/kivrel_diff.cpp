/*
 * Computes the difference of a query protein against a reference protein, in chain pairs, for the
 * Kivrel format. KivrelDiff::compute clears its results and hands them to a DiffComputation. Its
 * run() turns both proteins' chains into token sequences through one shared ResidueTokens, so that
 * equal residues of either protein compare equal. It then scores and greedily pairs chains,
 * rotates each cyclic query to line up with its reference, and aligns every pair by longest common
 * runs, recording terminal extensions, substitutions, insertions and deletions. Last, it checks
 * that the crosslinks carry over and that the names read back; only then are ok and reference set.
 */
#include "core/formats/kivrel/kivrel_diff.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <new>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/base/errors.h"
#include "core/formats/kivrel/kivrel_alignment.h"
#include "core/formats/kivrel/kivrel_errors.h"
#include "core/formats/kivrel/kivrel_names.h"
#include "core/protein/model/protein.h"
#include "core/protein/model/residue_record.h"
#include "core/protein/registry/modification.h"
#include "core/protein/residues/residue_definitions.h"

namespace quorvane {
namespace {

// Thrown by pair_chains when some pass finds no free chain pair that shares at least one residue.
const std::string kNoSimilarity = "No similarity - not all chains could be paired.";

// Residues as tokens: equal tokens exactly where the residues are equal. A modified residue
// stands for the structure it carries, its modification's or, in D form, the mirror image's.
class ResidueTokens {
  public:
    // Unmodified residues take two tokens per residue number, L then D; modified residues take one
    // token per distinct record key. Query and reference go through the same instance, so a key
    // seen in both proteins yields one token.
    int token(const Residue& residue) {
        if (!residue.modification()) {
            // For example, residue number 3 gives 6, and 7 in D form.
            return 2 * residue.residue_number() + (residue.dform() ? 1 : 0);
        }
        const std::string& key = residue_record_key(residue);
        // The map size is read before insertion, so the first key gets kFirstKeyToken and the next
        // new key one more. A key already present keeps its earlier token, because emplace does
        // not overwrite it.
        const auto [entry, added] =
            keys_.emplace(key, kFirstKeyToken + static_cast<int>(keys_.size()));
        return entry->second;
    }

  private:
    // Lies above every token that an unmodified residue numbered up to kResidueCount can take, so
    // key tokens never collide with them.
    static constexpr int kFirstKeyToken = 2 * kResidueCount + 2;
    std::map<std::string, int> keys_;
};

// Plain terminals are equal to each other but never to modified ones. Modified terminals are equal
// by shared pointer or else by structure key; the pointer test spares a key computation.
bool terminals_equal(const ChainTerminal& a, const ChainTerminal& b) {
    const TerminalModificationPtr& one = a.modification();
    const TerminalModificationPtr& two = b.modification();
    if (!one || !two) {
        return !one && !two;
    }
    return one == two || one->structure_key() == two->structure_key();
}

// A chain's residues in order, twice over for a cyclic chain.
struct Sequence {
    // Parallel to tokens: entry k of each describes the same residue.
    std::vector<const Residue*> residues;
    std::vector<int> tokens;

    int size() const { return static_cast<int>(residues.size()); }
};

// A cyclic chain is listed twice, so that a run crossing its seam appears as one straight run in
// the doubled sequence.
Sequence sequence_of(const Chain& chain, ResidueTokens& tokens) {
    Sequence sequence;
    const int rounds = chain.cyclic() ? 2 : 1;
    for (int round = 0; round < rounds; ++round) {
        for (const auto& residue : chain.residues()) {
            sequence.residues.push_back(residue.get());
            sequence.tokens.push_back(tokens.token(*residue));
        }
    }
    return sequence;
}

// An empty chain gives an empty range (0 to -1), which finds no run.
CommonRun whole_run(const Sequence& query, const Sequence& reference) {
    return longest_common_run(query.tokens, 0, query.size() - 1, reference.tokens, 0,
                              reference.size() - 1);
}

// The ring of n residues from `start` on (reduced modulo n), taken from its doubled sequence.
void reduce_cyclic_sequence(int start, int n, Sequence& doubled) {
    // Folds any start, negatives included, into 0..n-1; for example, -1 with n = 5 gives 4. The
    // doubled sequence holds 2n entries, so start + n never passes its end.
    start = ((start % n) + n) % n;
    Sequence ring;
    ring.residues.assign(doubled.residues.begin() + start, doubled.residues.begin() + start + n);
    ring.tokens.assign(doubled.tokens.begin() + start, doubled.tokens.begin() + start + n);
    doubled = std::move(ring);
}

// A crosslink end in query terms: chain index, residue index (-1 for a terminal) and terminal
// index (-1 for a side chain).
using End = std::tuple<int, int, int>;
// Kind (0 bridge, 1 lactam, 2 thioether) and its two ends, ordered.
using Link = std::tuple<int, End, End>;

// Ordering the ends makes a link equal whichever end it is read from, so that sorted lists of
// links can be compared whole.
Link make_link(int kind, End one, End two) {
    if (two < one) {
        std::swap(one, two);
    }
    return {kind, one, two};
}

// Uses the residue's own chain and index; callers pass query residues, so ends come out in query
// terms.
End residue_end(const Residue& residue) {
    return {residue.chain()->index(), residue.index(), -1};
}

int cycle_kind(const LactamCycle& cycle) {
    return cycle.is_thioether() ? 2 : 1;
}

// Used for one run(), whose results go straight into the KivrelDiff it was given.
class DiffComputation {
  public:
    DiffComputation(KivrelDiff& diff, const Protein& query, const Protein& reference)
        : diff_(diff), query_(query), reference_(reference) {}

    void run();

  private:
    void score_chain_pairs();
    void pair_chains();
    void align_cyclic_pair(KivrelChainPair& pair, Sequence& query, Sequence& reference);
    int cyclic_rotation_start(const KivrelChainPair& pair, const Sequence& query,
                              const Sequence& reference, int nq, int nr) const;
    void diff_chain_pair(const KivrelChainPair& pair, const Sequence& query,
                         const Sequence& reference);
    void align_segments(const Sequence& query, const Sequence& reference, int qs, int qe, int rs,
                        int re);
    void diff_segment(const Sequence& query, const Sequence& reference, int qs, int qe, int rs,
                      int re);
    void match(const Residue* reference_residue, const Residue* query_residue, bool substituted);
    bool crosslinks_carry_over() const;
    std::string name_problem() const;

    KivrelDiff& diff_;
    const Protein& query_;
    const Protein& reference_;
    ResidueTokens tokens_;
    // Indexed by chain index. Cyclic entries stay doubled until align_cyclic_pair cuts them down
    // to one ring.
    std::vector<Sequence> query_sequences_;
    std::vector<Sequence> reference_sequences_;
    // [reference chain][query chain]
    std::vector<std::vector<KivrelChainPair>> candidates_;
    // Per reference chain.
    std::vector<KivrelChainPair> pairs_;
    // Names the chain in extension terms; run() sets it to 'A' plus the reference chain index
    // before each pair is diffed.
    char letter_ = 'A';
    // Per reference chain and residue: the query residue in its place (matched or
    // substituted), null for a deleted one; and whether it was substituted.
    std::vector<std::vector<const Residue*>> counterparts_;
    // Sized from the reference chains' residue counts. counterparts_ starts all null, so a residue
    // that no step matches counts as deleted.
    std::vector<std::vector<bool>> substituted_;
};

// Empty or oversized queries are writer errors, while a differing chain count only reports no
// match. The order of steps matters: candidates need the sequences, cyclic rotation must precede
// diffing, and the crosslink check needs the counterparts that diffing fills.
void DiffComputation::run() {
    if (query_.chains().empty()) {
        throw_kivrel_writer_error("Empty query protein.");
    }
    if (query_.chains().size() > Protein::kMaxChains) {
        throw_kivrel_writer_error("Too many chains: Only chains A..Z can be named.");
    }
    if (query_.chains().size() != reference_.chains().size()) {
        diff_.error_text = "Differing number of chains.";
        return;
    }
    for (const auto& chain : query_.chains()) {
        query_sequences_.push_back(sequence_of(*chain, tokens_));
    }
    for (const auto& chain : reference_.chains()) {
        reference_sequences_.push_back(sequence_of(*chain, tokens_));
        counterparts_.emplace_back(chain->residues().size(), nullptr);
        substituted_.emplace_back(chain->residues().size(), false);
    }
    score_chain_pairs();
    pair_chains();
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
        KivrelChainPair& pair = pairs_[i];
        // The query sequence is taken by reference, so its rotation is stored back for the diff
        // loop below.
        Sequence& query = query_sequences_[static_cast<std::size_t>(pair.query->index())];
        Sequence& reference = reference_sequences_[i];
        if (pair.reference->cyclic()) {
            align_cyclic_pair(pair, query, reference);
        }
    }
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
        const KivrelChainPair& pair = pairs_[i];
        letter_ = static_cast<char>('A' + i);
        diff_chain_pair(pair, query_sequences_[static_cast<std::size_t>(pair.query->index())],
                        reference_sequences_[i]);
    }
    if (!crosslinks_carry_over()) {
        diff_.error_text = "Crosslinks differ.";
        return;
    }
    if (std::string problem = name_problem(); !problem.empty()) {
        diff_.error_text = std::move(problem);
        return;
    }
    diff_.ok = true;
    diff_.reference = &reference_;
}

// Builds a full reference-by-query matrix. A pair whose cyclic flags differ keeps length and score
// 0 and is never chosen. Otherwise, the score is the longest run, plus one for each equal terminal
// of linear chains that share a run; for example, a run of 5 with both terminals equal scores 7.
void DiffComputation::score_chain_pairs() {
    const auto& references = reference_.chains();
    const auto& queries = query_.chains();
    candidates_.assign(references.size(), std::vector<KivrelChainPair>(queries.size()));
    for (std::size_t i = 0; i < references.size(); ++i) {
        for (std::size_t j = 0; j < queries.size(); ++j) {
            KivrelChainPair& pair = candidates_[i][j];
            pair.reference = references[i].get();
            pair.query = queries[j].get();
            if (pair.reference->cyclic() != pair.query->cyclic()) {
                continue;
            }
            const CommonRun run = whole_run(query_sequences_[j], reference_sequences_[i]);
            pair.length = run.length;
            pair.query_position = run.query_position;
            pair.reference_position = run.reference_position;
            pair.score = run.length;
            if (run.length > 0 && !pair.reference->cyclic()) {
                for (int terminal = 0; terminal < 2; ++terminal) {
                    if (terminals_equal(*pair.query->terminal(terminal),
                                        *pair.reference->terminal(terminal))) {
                        ++pair.score;
                    }
                }
            }
        }
    }
}

// Greedy pairing: each pass takes the highest-scoring pair of a still free reference row and query
// column. On an equal score and length, it prefers the pair whose row and column sums are both no
// larger, and one smaller. For example, against a best with sums (10, 8), a candidate with (9, 8)
// wins; one with (9, 9) does not. run() has already made the matrix square.
void DiffComputation::pair_chains() {
    const std::size_t n = candidates_.size();
    std::vector<long long> column_sums(n, 0);
    std::vector<long long> row_sums(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            row_sums[i] += candidates_[i][j].score;
            column_sums[j] += candidates_[i][j].score;
        }
    }
    std::vector<bool> row_free(n, true);
    std::vector<bool> column_free(n, true);
    // Indexed by reference chain: entry i holds the query chain paired with reference chain i.
    pairs_.assign(n, KivrelChainPair{});
    for (std::size_t pass = 0; pass < n; ++pass) {
        KivrelChainPair best;
        best.length = 0;
        std::size_t best_row = n;
        std::size_t best_column = n;
        long long best_column_sum = 0;
        long long best_row_sum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < n && row_free[i]; ++j) {
                if (!column_free[j]) {
                    continue;
                }
                const KivrelChainPair& candidate = candidates_[i][j];
                bool take = candidate.score > best.score;
                if (!take && candidate.score == best.score && candidate.length == best.length) {
                    // Of equal candidates the one whose chains score less elsewhere.
                    const long long d = column_sums[j];
                    const long long t = row_sums[i];
                    take = d <= best_column_sum && t <= best_row_sum &&
                           (d < best_column_sum || t < best_row_sum);
                }
                if (take) {
                    best = candidate;
                    best_row = i;
                    best_column = j;
                    best_column_sum = column_sums[j];
                    best_row_sum = row_sums[i];
                }
            }
        }
        // No free candidate was taken, or the best shares no residue; some reference chain would
        // stay unpaired.
        if (best_row == n || best.length <= 0) {
            throw_kivrel_writer_error(kNoSimilarity);
        }
        pairs_[best_row] = best;
        row_free[best_row] = false;
        column_free[best_column] = false;
    }
}

// The run was found on doubled sequences. Its length is clipped to both rings and its positions
// are folded into the first round. The query is then rotated so the run lines up with the
// reference, which keeps its own start. The reference is cut to one round, so that later ranges
// index residues directly.
void DiffComputation::align_cyclic_pair(KivrelChainPair& pair, Sequence& query,
                                        Sequence& reference) {
    const int nq = query.size() / 2;
    const int nr = reference.size() / 2;
    int length = std::min({pair.length, nq, nr});
    int qp = pair.query_position;
    int rp = pair.reference_position;
    if (qp >= nq) {
        qp -= nq;
    }
    if (rp >= nr) {
        rp -= nr;
    }
    pair.length = length;
    pair.query_position = qp;
    pair.reference_position = rp;
    // For example, with nr = 6, rp = 4 and length 4, over is 2: the run covers reference 4, 5, 0
    // and 1.
    const int over = length + rp - nr;  // how far the run passes the reference's end
    if (over > 0) {
        // Query and reference both start where the run crosses the reference's end; the run's
        // part before it becomes the matched tail of both.
        reduce_cyclic_sequence(length + qp - over, nq, query);
        pair.query_position = 0;
        pair.reference_position = 0;
        pair.matched_tail = length - over;
        pair.length = over;
    } else if (rp == 0) {
        // The run starts the reference, so the query is rotated to start with the run.
        reduce_cyclic_sequence(qp, nq, query);
        pair.query_position = 0;
    } else if (rp + length == nr) {
        // The run ends the reference, so the query is rotated to start just after the run, which
        // leaves the run at its end.
        reduce_cyclic_sequence(length + qp, nq, query);
        pair.query_position = nq - length;
    } else {
        // The run lies inside the reference; the start is chosen from the matches around it.
        const int start = cyclic_rotation_start(pair, query, reference, nq, nr);
        int moved = ((qp - start) % nq + nq) % nq;
        if (moved + length > nq) {
            // Never expected: a start that cut the run would misalign everything after it.
            reduce_cyclic_sequence(qp, nq, query);
            moved = 0;
        } else {
            reduce_cyclic_sequence(start, nq, query);
        }
        pair.query_position = moved;
    }
    reference.residues.resize(static_cast<std::size_t>(nr));
    reference.tokens.resize(static_cast<std::size_t>(nr));
}

// The left anchor (lq, lr) and the right anchor (rq, rr) bound the matched region, which covers
// `covered` query positions; initially covered equals the run's length. The left and right
// searches look at the same query gap, rq + 1 to lq - 1, against the reference before lr and after
// rr. The longer run, with ties going left, moves its anchor outward.
int DiffComputation::cyclic_rotation_start(const KivrelChainPair& pair, const Sequence& query,
                                           const Sequence& reference, int nq, int nr) const {
    const int qp = pair.query_position;
    const int rp = pair.reference_position;
    const int length = pair.length;
    // Anchors on the doubled query: the left one a ring's length on when the run stays
    // within the first round, so that the region from left to right anchor never wraps.
    int lq = qp + (qp + length <= nq ? nq : 0);
    int lr = rp;
    int rq = qp + length - 1;
    int rr = rp + length - 1;
    if (rq >= nq) {
        rq -= nq;
    }
    int covered = 0;
    for (;;) {
        // Each accepted run lies inside the gap, so covered grows by at least that run's length.
        // The loop ends once the gap is empty or neither side finds a run.
        covered = rq - lq + 1 + nq;
        CommonRun left;
        CommonRun right;
        if (covered < nq) {
            left = longest_common_run(query.tokens, lq - (nq - covered), lq - 1, reference.tokens,
                                      0, lr - 1);
            right = longest_common_run(query.tokens, rq + 1, rq + nq - covered, reference.tokens,
                                       rr + 1, nr - 1);
        }
        if (left.length > 0 && left.length >= right.length) {
            lq = left.query_position;
            lr = left.reference_position;
        } else if (right.length > 0) {
            rq = right.query_position + right.length - 1;
            rr = right.reference_position + right.length - 1;
        } else {
            break;
        }
    }
    // Returns the query position that lines up with reference 0 when the lr residues before the
    // left anchor fit into the gap; otherwise, it returns the left anchor. For example, with nq =
    // 10 and covered = 6, lr = 3 gives lq - 3, and lr = 5 gives lq.
    return lr < nq - covered ? lq - lr : lq;
}

// Keyed by the reference residue's own chain and index, so each reference residue has at most one
// counterpart; a later call overwrites an earlier one.
void DiffComputation::match(const Residue* reference_residue, const Residue* query_residue,
                            bool substituted) {
    const auto chain = static_cast<std::size_t>(reference_residue->chain()->index());
    const auto index = static_cast<std::size_t>(reference_residue->index());
    counterparts_[chain][index] = query_residue;
    substituted_[chain][index] = substituted;
}

// The main run and any wrapped tail are matched first. The stretches before and after them are
// then aligned, with a differing query terminal at each end becoming an extension term.
void DiffComputation::diff_chain_pair(const KivrelChainPair& pair, const Sequence& query,
                                      const Sequence& reference) {
    const int nq = query.size();
    const int nr = reference.size();
    const int qp = pair.query_position;
    const int rp = pair.reference_position;
    const int length = pair.length;
    const int tail = pair.matched_tail;
    if (!terminals_equal(*pair.query->terminal(ChainTerminal::kN),
                         *pair.reference->terminal(ChainTerminal::kN))) {
        diff_.prepend_terms.push_back({letter_, pair.query->terminal(ChainTerminal::kN), nullptr});
    }
    for (int k = 0; k < length; ++k) {
        match(reference.residues[static_cast<std::size_t>(rp + k)],
              query.residues[static_cast<std::size_t>(qp + k)], false);
    }
    for (int k = 1; k <= tail; ++k) {
        match(reference.residues[static_cast<std::size_t>(nr - k)],
              query.residues[static_cast<std::size_t>(nq - k)], false);
    }
    // Something precedes the run on either side. If only the reference has residues there, they
    // become deletions; if only the query does, they become N-terminal extension terms (see
    // diff_segment).
    if (rp > 0 || qp > 0) {
        align_segments(query, reference, 0, qp - 1, 0, rp - 1);
    }
    // Same test as in align_segments: reference left after the run, or the reference used up while
    // query residues remain.
    if (rp + length < nr - tail || (rp + length == nr - tail && qp + length < nq - tail)) {
        align_segments(query, reference, qp + length, nq - tail - 1, rp + length, nr - tail - 1);
    }
    if (!terminals_equal(*pair.query->terminal(ChainTerminal::kC),
                         *pair.reference->terminal(ChainTerminal::kC))) {
        diff_.append_terms.push_back({letter_, pair.query->terminal(ChainTerminal::kC), nullptr});
    }
}

// A stack instead of recursion. The right part is pushed before the left, so the left part is
// handled first, and edits are appended in chain order.
void DiffComputation::align_segments(const Sequence& query, const Sequence& reference, int qs,
                                     int qe, int rs, int re) {
    // Divide and conquer on the longest common run, left part before right part; a stack
    // instead of recursion, since low-complexity chains split one residue at a time.
    struct Segment {
        int qs, qe, rs, re;
    };
    std::vector<Segment> pending{{qs, qe, rs, re}};
    while (!pending.empty()) {
        const Segment s = pending.back();
        pending.pop_back();
        // An empty query side has no common run to find; its reference residues are all deletions.
        if (s.qe < s.qs) {
            diff_segment(query, reference, s.qs, s.qe, s.rs, s.re);
            continue;
        }
        const CommonRun run =
            longest_common_run(query.tokens, s.qs, s.qe, reference.tokens, s.rs, s.re);
        if (run.length == 0) {
            diff_segment(query, reference, s.qs, s.qe, s.rs, s.re);
            continue;
        }
        const int qx = run.query_position;
        const int ry = run.reference_position;
        const int l = run.length;
        for (int k = 0; k < l; ++k) {
            match(reference.residues[static_cast<std::size_t>(ry + k)],
                  query.residues[static_cast<std::size_t>(qx + k)], false);
        }
        // Reference residues remain after the run, or the reference side is used up while query
        // residues remain.
        if (ry + l - 1 < s.re || (ry + l == s.re + 1 && qx + l - 1 < s.qe)) {
            pending.push_back({qx + l, s.qe, ry + l, s.re});
        }
        if (ry > s.rs || qx > s.qs) {
            pending.push_back({s.qs, qx - 1, s.rs, ry - 1});
        }
    }
}

// Handles a stretch with no common run, pairing residues by position; any substitution therefore
// pairs differing tokens. When the query is longer: at the chain start, the extras become
// N-terminal terms; inside the chain, they are inserted after the last substituted reference
// residue; at the chain end, they become C-terminal terms. Otherwise, the reference residues
// beyond the query's count are deleted. For example, qs = 0, nq = 3 and nr = 1 give two N-terminal
// terms, and query 2 substitutes reference rs.
void DiffComputation::diff_segment(const Sequence& query, const Sequence& reference, int qs, int qe,
                                   int rs, int re) {
    const int nq = std::max(qe - qs + 1, 0);
    const int nr = std::max(re - rs + 1, 0);
    auto query_at = [&](int k) { return query.residues[static_cast<std::size_t>(k)]; };
    auto reference_at = [&](int k) { return reference.residues[static_cast<std::size_t>(k)]; };
    auto substitute = [&](int q, int r) {
        diff_.edits.push_back({KivrelEdit::kSubstitution, query_at(q), reference_at(r)});
        match(reference_at(r), query_at(q), true);
    };
    if (nr < nq) {
        const int extra = nq - nr;
        if (qs == 0) {
            for (int k = 0; k < extra; ++k) {
                diff_.prepend_terms.push_back({letter_, nullptr, query_at(qs + k)});
            }
            for (int k = 0; k < nr; ++k) {
                substitute(qs + extra + k, rs + k);
            }
        } else if (qe + 1 != query.size()) {
            for (int k = 0; k < nr; ++k) {
                substitute(qs + k, rs + k);
            }
            // With nothing substituted, the insertions follow the residue just before the segment.
            const Residue* after = reference_at(nr > 0 ? rs + nr - 1 : rs - 1);
            for (int k = nr; k < nq; ++k) {
                diff_.edits.push_back({KivrelEdit::kInsertion, query_at(qs + k), after});
            }
        } else {
            for (int k = 0; k < nr; ++k) {
                substitute(qs + k, rs + k);
            }
            for (int k = nr; k < nq; ++k) {
                diff_.append_terms.push_back({letter_, nullptr, query_at(qs + k)});
            }
        }
        return;
    }
    for (int k = nq; k < nr; ++k) {
        diff_.edits.push_back({KivrelEdit::kDeletion, nullptr, reference_at(rs + k)});
    }
    for (int k = 0; k < nq; ++k) {
        substitute(qs + k, rs + k);
    }
}

// The reader keeps the reference's crosslinks but for those at deleted residues, bridges at
// residues substituted by ones that cannot bridge, and cycles at terminals that take a
// modification. The query must have exactly those, seen through the alignment.
bool DiffComputation::crosslinks_carry_over() const {
    // Yields null for a deleted reference residue.
    auto counterpart = [this](const Residue& reference_residue) {
        return counterparts_[static_cast<std::size_t>(reference_residue.chain()->index())]
                            [static_cast<std::size_t>(reference_residue.index())];
    };
    // Judges the residue that ends up in place: the substituting query residue, or else the
    // reference residue itself.
    auto bridgeable = [this, &counterpart](const Residue& reference_residue) {
        const bool substituted =
            substituted_[static_cast<std::size_t>(reference_residue.chain()->index())]
                        [static_cast<std::size_t>(reference_residue.index())];
        const int number = substituted ? counterpart(reference_residue)->residue_number()
                                       : reference_residue.residue_number();
        return number == kCysteine || number == kSelenocysteine;
    };
    std::vector<Link> carried;
    // A bridge carries over only when both ends survive and both remain cysteine or
    // selenocysteine; its ends are restated in query terms.
    for (const auto& bridge : reference_.disulfide_bridges()) {
        const Residue* one = counterpart(*bridge->from());
        const Residue* two = counterpart(*bridge->to());
        if (one != nullptr && two != nullptr && bridgeable(*bridge->from()) &&
            bridgeable(*bridge->to())) {
            carried.push_back(make_link(0, residue_end(*one), residue_end(*two)));
        }
    }
    for (const auto& cycle : reference_.lactam_cycles()) {
        End ends[2];
        bool kept = true;
        for (int e = 0; e < 2 && kept; ++e) {
            // A residue end needs a counterpart. A terminal end maps through pairs_ to the same
            // terminal of the paired query chain.
            if (const Residue* residue = cycle->residue_endpoint(e)) {
                const Residue* query_residue = counterpart(*residue);
                kept = query_residue != nullptr;
                if (kept) {
                    ends[e] = residue_end(*query_residue);
                }
            } else {
                const ChainTerminal* terminal = cycle->terminal_endpoint(e);
                const Chain* query_chain =
                    pairs_[static_cast<std::size_t>(terminal->chain()->index())].query;
                const int index = terminal->terminal_index();
                // The chain end takes the query's terminal, which then must be plain.
                kept = !query_chain->terminal(index)->modification();
                ends[e] = {query_chain->index(), -1, index};
            }
        }
        if (kept) {
            carried.push_back(make_link(cycle_kind(*cycle), ends[0], ends[1]));
        }
    }
    // The query's own crosslinks, in the same form as the carried ones.
    std::vector<Link> wanted;
    for (const auto& bridge : query_.disulfide_bridges()) {
        wanted.push_back(make_link(0, residue_end(*bridge->from()), residue_end(*bridge->to())));
    }
    for (const auto& cycle : query_.lactam_cycles()) {
        End ends[2];
        for (int e = 0; e < 2; ++e) {
            const Residue* residue = cycle->residue_endpoint(e);
            ends[e] = residue != nullptr ? residue_end(*residue)
                                         : End{cycle->terminal_endpoint(e)->chain()->index(), -1,
                                               cycle->terminal_endpoint(e)->terminal_index()};
        }
        wanted.push_back(make_link(cycle_kind(*cycle), ends[0], ends[1]));
    }
    // Sorting makes listing order irrelevant, while vector equality still requires the same count
    // of each link.
    std::sort(carried.begin(), carried.end());
    std::sort(wanted.begin(), wanted.end());
    if (carried != wanted) {
        return false;
    }
    // A cyclic chain stays cyclic unless an end takes a modification.
    for (const KivrelChainPair& pair : pairs_) {
        // For example, a cyclic reference whose query chain gains an N-terminal modification must
        // be paired with a linear query chain.
        const bool stays_cyclic = pair.reference->cyclic() &&
                                  !pair.query->terminal(ChainTerminal::kN)->modification() &&
                                  !pair.query->terminal(ChainTerminal::kC)->modification();
        if (stays_cyclic != pair.query->cyclic()) {
            return false;
        }
    }
    return true;
}

// Returns the first problem found: that of the definitions, then of the extension terms
// (prepended, then appended), then of the edits' query residues. An empty text means every name
// reads back.
std::string DiffComputation::name_problem() const {
    const KivrelNameResolution names(reference_, kivrel_inline_definitions(diff_));
    if (!names.definition_problem().empty()) {
        return names.definition_problem();
    }
    auto unreadable = [](const std::string& name) {
        return "The modification name '" + name + "' would not read back as the same modification.";
    };
    auto check_residue = [&](const Residue* residue) -> std::string {
        if (residue != nullptr && residue->modification() &&
            !names.residue_reads_back(*residue->modification(), true)) {
            return unreadable(residue->modification()->name);
        }
        return "";
    };
    auto check_term = [&](const KivrelExtensionTerm& term) -> std::string {
        if (term.terminal != nullptr && term.terminal->modification() &&
            !names.terminal_reads_back(*term.terminal->modification(),
                                       term.terminal->terminal_index())) {
            return unreadable(term.terminal->modification()->name);
        }
        return check_residue(term.residue);
    };
    for (const auto* terms : {&diff_.prepend_terms, &diff_.append_terms}) {
        for (const KivrelExtensionTerm& term : *terms) {
            if (std::string problem = check_term(term); !problem.empty()) {
                return problem;
            }
        }
    }
    for (const KivrelEdit& edit : diff_.edits) {
        if (std::string problem = check_residue(edit.query_residue); !problem.empty()) {
            return problem;
        }
    }
    return "";
}

}  // namespace

// Clears every result first, so a failed or mismatched computation leaves nothing from a previous
// call. Writer errors and allocation failures pass through unchanged; any other standard exception
// is turned into a writer error that carries its description.
void KivrelDiff::compute(const Protein& query, const Protein& reference_protein) {
    prepend_terms.clear();
    edits.clear();
    append_terms.clear();
    ok = false;
    error_text.clear();
    reference = nullptr;
    try {
        DiffComputation(*this, query, reference_protein).run();
    } catch (const KivrelWriterError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        // Structure keys come from the InChI library, which may refuse a structure.
        throw_kivrel_writer_error(describe_exception(error));
    }
}

}  // namespace quorvane

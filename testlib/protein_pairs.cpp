/*
 * Builds pairs of related proteins for difference tests. copy_protein rebuilds a protein residue
 * by residue into another, with an inline registry of its own, a chosen chain order and rotated
 * rings, then re-adds the crosslinks through a table from original to copied residues.
 * edit_protein_copy draws the order and rotations from a seeded stream, copies, and hands the copy
 * to Editor, which keeps drawing from the same SeededRandom. Every choice therefore depends on the
 * seed alone, and the order of the draws must stay fixed for a seed to keep giving the same pair.
 * register_alias_modifications puts into the default registry the records that swap_for_alias
 * looks up by name.
 */
#include "testlib/protein_pairs.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/base/text_utils.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/errors.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/protein/residues/residue_definitions.h"
#include "testlib/protein_generator.h"
#include "testlib/test_modifications.h"

namespace quorvane::test {
namespace {

// Negates the stereo value of every bond of the given molecule in place and returns that same
// molecule; a bond with stereo 0 keeps 0.
std::shared_ptr<Molecule> mirror_image(std::shared_ptr<Molecule> molecule) {
    for (Bond* bond : molecule->bonds) {
        bond->stereo = -bond->stereo;
    }
    return molecule;
}

// Position of a cycle endpoint along the protein, as the model orders them.
std::pair<int, int> endpoint_position(const Residue& residue, int terminal) {
    // Three slots per residue keep an N end before the side chain, and the side chain before the C
    // end, of the same residue, all before the next residue. For example, residue index 2 gives 8
    // (N), 9 (side chain) and 10 (C), and index 3 starts at 11. The pair compares the chain index
    // first.
    const int offset = terminal == ChainTerminal::kN ? 2 : terminal == ChainTerminal::kC ? 4 : 3;
    return {residue.chain()->index(), 3 * residue.index() + offset};
}

// Structures for the query's own modifications: other than those of the generator, so that
// a name taken over means another modification.
std::pair<std::shared_ptr<Molecule>, int> fresh_residue_structure(SeededRandom& random) {
    switch (random.below(4)) {
        case 0:
            return {acetylated(1, 1), 1};  // acetyl on alanine's alpha carbon
        case 1:
            return {acetylated(13, 5), 13};  // on methionine
        case 2:
            return {acetylated(kCysteine, 5), kCysteine};
        default:
            return {acetylated(7, 4), 7};  // on glutamine
    }
}

std::shared_ptr<Molecule> fresh_terminal_structure(SeededRandom& random, int terminal) {
    if (terminal == ChainTerminal::kN) {
        return random.percent(50) ? terminal_group({"C", "C", "C", "C"}, true)
                                  : terminal_group({"C", "O"}, true);
    }
    return random.percent(50) ? terminal_group({"N", "C", "C"}, false)
                              : terminal_group({"S"}, false);
}

// A residue to put into a chain: its residue number, an optional modification and its D form. With
// a modification, number is that record's residue_number.
struct Spec {
    int number = 1;
    ResidueModificationPtr modification;
    bool dform = false;
};

class Editor {
  public:
    // Keeps references only, so the random stream, options and protein must outlive the editor.
    // The stream goes on from the draws edit_protein_copy already made.
    Editor(SeededRandom& random, const ProteinEditOptions& options, Protein& protein)
        : random_(random), options_(options), protein_(protein) {}

    void run() {
        // A few pairs stay unedited but for their layout.
        const int edits = random_.percent(8) ? 0 : random_.between(1, options_.max_edits);
        for (int e = 0; e < edits; ++e) {
            one_edit();
        }
        protein_.normalize_crosslinks();
    }

  private:
    std::vector<ResidueModificationPtr> residue_records() const {
        std::vector<ResidueModificationPtr> records;
        // The default registry comes before the inline one, so the list order, and with it what
        // pick returns, is the same on every run. A protein without an inline registry yields the
        // null pointer, which is skipped.
        for (const ModificationTranslator* registry :
             {static_cast<const ModificationTranslator*>(&default_translator()),
              static_cast<const ModificationTranslator*>(protein_.inline_translator())}) {
            if (registry != nullptr) {
                for (const auto& [name, record] : registry->residue_modifications()) {
                    records.push_back(record);
                }
            }
        }
        return records;
    }

    std::vector<TerminalModificationPtr> terminal_records(int terminal) const {
        std::vector<TerminalModificationPtr> records;
        // Same order as residue_records, for one chain end.
        for (const ModificationTranslator* registry :
             {static_cast<const ModificationTranslator*>(&default_translator()),
              static_cast<const ModificationTranslator*>(protein_.inline_translator())}) {
            if (registry != nullptr) {
                for (const auto& [name, record] : registry->terminal_modifications(terminal)) {
                    records.push_back(record);
                }
            }
        }
        return records;
    }

    Spec random_spec() {
        Spec spec;
        const auto records = residue_records();
        // A known or inline record is used with 30 percent chance when any exists, and its residue
        // number keeps the residue matching the record.
        if (!records.empty() && random_.percent(30)) {
            spec.modification = random_.pick(records);
            spec.number = spec.modification->residue_number;
            spec.dform = random_.percent(35);
        } else {
            // Cysteine gets an extra 12 percent share so that later bridges find ends.
            spec.number = random_.percent(12) ? kCysteine : random_.between(1, kResidueCount);
            spec.dform = random_.percent(20);
        }
        return spec;
    }

    // Needs a protein with at least one chain.
    Chain& random_chain() {
        return *protein_.chains()[static_cast<std::size_t>(
            random_.below(static_cast<int>(protein_.chains().size())))];
    }

    static int residue_count(const Chain& chain) {
        return static_cast<int>(chain.residues().size());
    }

    void put(Chain& chain, int index, const Spec& spec) {
        // An index equal to the residue count appends. With 3 residues, index 3 goes through
        // add_residue and the setters, while 0 to 2 insert before that position.
        if (index >= residue_count(chain)) {
            Residue* added = chain.add_residue(spec.number);
            added->set_modification(spec.modification);
            added->set_dform(spec.dform);
        } else {
            chain.insert_residue(index, spec.number, spec.modification, spec.dform);
        }
    }

    void one_edit() {
        Chain& chain = random_chain();
        const int n = residue_count(chain);
        // The kinds are tried in this order, each with its own chance, and the first that hits
        // ends the edit. Only when none hits does the ten-way switch below run.
        if (random_.percent(options_.new_inline_percent)) {
            new_inline_modification(chain);
            return;
        }
        if (random_.percent(options_.terminal_percent)) {
            const int terminal = random_.below(2);
            // Mostly leave rings closed: a modified end opens them.
            if (chain.cyclic() && random_.percent(80)) {
                return;
            }
            const auto records = terminal_records(terminal);
            chain.terminal(terminal)->set_modification(
                records.empty() || random_.percent(25) ? nullptr : random_.pick(records));
            return;
        }
        if (random_.percent(options_.crosslink_percent)) {
            add_crosslink();
            return;
        }
        // Of ten draws, three substitute, two delete, three insert, one flips the D form and one
        // swaps a modification for an alias.
        switch (random_.below(10)) {
            case 0:
            case 1:
            case 2: {
                const Spec spec = random_spec();
                chain.replace_residue(random_.below(n), spec.number, spec.modification, spec.dform);
                // The substituted residue may no longer carry a crosslink it had, so crosslinks
                // are checked again right after.
                protein_.drop_invalid_crosslinks();
                break;
            }
            case 3:
            case 4:
                // A one-residue chain is never emptied. The residue is marked and then removed
                // through the protein, which also handles what refers to it.
                if (n > 1) {
                    chain.residues()[static_cast<std::size_t>(random_.below(n))]->markup =
                        Residue::kMarkDeleted;
                    protein_.remove_deleted_residues();
                }
                break;
            case 5:
            case 6:
            case 7:
                // Before the first residue, after the last one or anywhere between.
                put(chain, random_.between(0, n), random_spec());
                break;
            case 8: {
                Residue& residue = *chain.residues()[static_cast<std::size_t>(random_.below(n))];
                residue.set_dform(!residue.dform());
                break;
            }
            default:
                // A modified residue under another name of the same structure.
                swap_for_alias(chain);
                break;
        }
    }

    void swap_for_alias(Chain& chain) {
        // Each lookup may be null when the alias records were not registered.
        const ResidueModificationPtr ack = default_translator().try_name2modification("AcK");
        const ResidueModificationPtr alias = default_translator().try_name2modification("AcKalias");
        const ResidueModificationPtr mirror = default_translator().try_name2modification("mirAcK");
        for (const auto& residue : chain.residues()) {
            const ResidueModificationPtr& own = residue->modification();
            // Only the first residue carrying AcK or AcKalias is changed, and only when mirAcK
            // exists.
            if (own && (own == ack || own == alias) && mirror) {
                residue->set_modification(random_.percent(50) && alias ? alias : mirror);
                // A switch to the mirror image flips the D form, so the residue keeps the same
                // structure: {d}[mirAcK] equals [AcK].
                if (residue->modification() == mirror) {
                    residue->set_dform(!residue->dform());
                }
                return;
            }
        }
        // With no such residue in the chain, a random residue becomes AcK or mirAcK (mirAcK may be
        // null, leaving a plain residue) with a random D form.
        if (ack) {
            const int n = residue_count(chain);
            chain.replace_residue(random_.below(n), ack->residue_number,
                                  random_.percent(50) ? ack : mirror, random_.percent(50));
        }
    }

    void add_crosslink() {
        std::vector<Residue*> bridgeable;
        std::vector<Residue*> all;
        for (const auto& chain : protein_.chains()) {
            for (const auto& residue : chain->residues()) {
                all.push_back(residue.get());
                if (residue->residue_number() == kCysteine ||
                    residue->residue_number() == kSelenocysteine) {
                    bridgeable.push_back(residue.get());
                }
            }
        }
        try {
            // A disulfide bridge is tried with 60 percent chance when two or more cysteines or
            // selenocysteines exist. Otherwise a side-chain lactam or thioether between any two
            // residues is tried.
            if (random_.percent(60) && bridgeable.size() >= 2) {
                Residue* one = random_.pick(bridgeable);
                Residue* two = random_.pick(bridgeable);
                // Both picks may hit the same residue, which adds nothing. Otherwise the endpoints
                // are ordered so that the one earlier in the protein comes first.
                if (two->precedes(*one)) {
                    std::swap(one, two);
                }
                if (one != two) {
                    protein_.add_disulfide_bridge(one, two, "");
                }
            } else if (all.size() >= 2) {
                Residue* one = random_.pick(all);
                Residue* two = random_.pick(all);
                if (two->precedes(*one)) {
                    std::swap(one, two);
                }
                if (one != two) {
                    protein_.add_lactam_cycle(
                        one, two, LactamCycle::kSideChain, LactamCycle::kSideChain,
                        random_.percent(30) ? LactamCycle::kThioether : LactamCycle::kLactam);
                }
            }
        } catch (const ProteinError&) {
            // An end already in use: no crosslink this time.
        }
    }

    // A modification of the query's own, under the name of an unused inline modification of
    // the original (which the reader must then rename) or under a new name, put on a residue.
    void new_inline_modification(Chain& chain) {
        // kind 0 is a residue modification, and kind - 1 is used as the terminal index for the
        // other two kinds.
        ModificationTranslator& own = protein_.make_inline_translator();
        const int kind = random_.below(3);  // residue, N-terminal, C-terminal
        std::vector<std::string> unused;
        if (kind == 0) {
            for (const auto& [name, record] : own.residue_modifications()) {
                // A use count of 1 means only the registry holds the record, so no residue or
                // chain end uses it.
                if (record.use_count() == 1) {
                    unused.push_back(name);
                }
            }
        } else {
            for (const auto& [name, record] : own.terminal_modifications(kind - 1)) {
                if (record.use_count() == 1) {
                    unused.push_back(name);
                }
            }
        }
        std::string name;
        // Reusing an unused name deletes its record here, and the record registered below under
        // that name has a new structure.
        if (!unused.empty() && random_.percent(70)) {
            name = random_.pick(unused);
            if (kind == 0) {
                own.delete_residue_modification(name);
            } else {
                own.delete_terminal_modification(name, kind - 1);
            }
        } else {
            for (int attempt = 0;; ++attempt) {
                // A new awkward name is drawn on each attempt, with the attempt number appended
                // ("_q0", "_q1", ...). The loop stops at the first name that neither the default
                // registry nor the inline registry knows as a residue or a terminal modification.
                name = random_.pick(awkward_modification_names()) + "_q" + to_string(attempt);
                char form = 0;
                if (!default_translator().try_any_name2modification(name, form, &own) &&
                    !default_translator().try_any_name2terminal_modification(name, 0, &own) &&
                    !default_translator().try_any_name2terminal_modification(name, 1, &own)) {
                    break;
                }
            }
        }
        if (kind == 0) {
            auto [structure, base] = fresh_residue_structure(random_);
            const ResidueModificationPtr record = own.register_modification(
                name, "", "", residue_alphabet[static_cast<std::size_t>(base - 1)],
                std::move(structure), "", "");
            // Both positions are drawn within the chain's length before the first use, so the
            // second use never lands after the residue just appended.
            const int n = residue_count(chain);
            for (int uses = random_.between(1, 2); uses > 0; --uses) {
                put(chain, random_.between(0, n),
                    {record->residue_number, record, random_.percent(30)});
            }
        } else if (!chain.cyclic()) {
            // Only linear chains get the new terminal record.
            const int terminal = kind - 1;
            chain.terminal(terminal)->set_modification(own.register_terminal_modification(
                name, terminal, fresh_terminal_structure(random_, terminal), ""));
        }
    }

    SeededRandom& random_;
    const ProteinEditOptions& options_;
    Protein& protein_;
};

}  // namespace

void register_alias_modifications() {
    ModificationTranslator& known = default_translator();
    // Both new residue records use the letter K, like AcK.
    known.register_modification("AcKalias", "", "", 'K', acetyl_lysine(), "", "");
    known.register_modification("mirAcK", "", "", 'K', mirror_image(acetyl_lysine()), "", "");
    known.register_terminal_modification("AcetylAlias", ChainTerminal::kN, acetyl_terminal(), "");
}

void copy_protein(const Protein& from, Protein& to, const std::vector<int>& chain_order,
                  const std::vector<int>& rotations) {
    // Clearing first lets the same target be filled again.
    to.clear();
    to.name = from.name;
    to.set_id(from.id());
    for (const std::string& line : from.comments()) {
        to.add_comment(line);
    }
    std::map<const ResidueModification*, ResidueModificationPtr> residue_records;
    std::map<const TerminalModification*, TerminalModificationPtr> terminal_records;
    if (const ModificationTranslator* source = from.inline_translator()) {
        ModificationTranslator& own = to.make_inline_translator();
        for (const auto& [name, record] : source->residue_modifications()) {
            residue_records[record.get()] = own.register_modification(
                name, "", "",
                residue_alphabet[static_cast<std::size_t>(record->residue_number - 1)],
                record->structure, "", "");
        }
        for (int terminal = 0; terminal < 2; ++terminal) {
            for (const auto& [name, record] : source->terminal_modifications(terminal)) {
                terminal_records[record.get()] =
                    own.register_terminal_modification(name, terminal, record->structure, "");
            }
        }
    }
    // Inline records map to the copy's own records. Any other record, and null, is returned
    // unchanged, so default-registry records stay shared.
    auto residue_record = [&](const ResidueModificationPtr& record) {
        auto found = residue_records.find(record.get());
        return found == residue_records.end() ? record : found->second;
    };
    auto terminal_record = [&](const TerminalModificationPtr& record) {
        auto found = terminal_records.find(record.get());
        return found == terminal_records.end() ? record : found->second;
    };

    std::vector<int> order = chain_order;
    if (order.empty()) {
        for (int i = 0; i < static_cast<int>(from.chains().size()); ++i) {
            order.push_back(i);
        }
    }
    std::map<const Residue*, Residue*> residues;
    for (const int index : order) {
        const Chain& source = *from.chains()[static_cast<std::size_t>(index)];
        const int n = static_cast<int>(source.residues().size());
        Chain* chain = to.add_chain(source.name, source.residues().size());
        chain->leading_sequence = source.leading_sequence;
        chain->trailing_sequence = source.trailing_sequence;
        // Normalised into 0..n-1 whatever the sign. With n = 5, -2 gives 3 and 7 gives 2. The
        // rotation is looked up by the chain's index in from, not by its place in the copy.
        const int rotation = source.cyclic() && n > 0 && index < static_cast<int>(rotations.size())
                                 ? ((rotations[static_cast<std::size_t>(index)] % n) + n) % n
                                 : 0;
        // Copied residue k is source residue (rotation + k) % n. With rotation 2 and n = 5, the
        // copy holds source residues 2, 3, 4, 0, 1.
        for (int k = 0; k < n; ++k) {
            const Residue& residue =
                *source.residues()[static_cast<std::size_t>((rotation + k) % n)];
            Residue* copy = chain->add_residue(residue.residue_number());
            copy->set_modification(residue_record(residue.modification()));
            copy->set_dform(residue.dform());
            residues[&residue] = copy;
        }
        for (int terminal = 0; terminal < 2; ++terminal) {
            chain->terminal(terminal)->set_modification(
                terminal_record(source.terminal(terminal)->modification()));
        }
        if (source.cyclic()) {
            // The ring is closed again between the copy's first and last residues, so a rotated
            // ring is opened at another residue.
            to.add_lactam_cycle(chain->residues().front().get(), chain->residues().back().get(),
                                ChainTerminal::kN, ChainTerminal::kC, LactamCycle::kLactam);
        }
    }
    // Reordered chains and rotations can change which endpoint comes first, so each bridge is
    // re-added with the endpoint earlier in the copy first.
    for (const auto& bridge : from.disulfide_bridges()) {
        Residue* one = residues.at(bridge->from());
        Residue* two = residues.at(bridge->to());
        if (two->precedes(*one)) {
            std::swap(one, two);
        }
        to.add_disulfide_bridge(one, two, bridge->name);
    }
    for (const auto& cycle : from.lactam_cycles()) {
        Residue* one = residues.at(cycle->endpoint_residue(0));
        Residue* two = residues.at(cycle->endpoint_residue(1));
        int one_terminal = cycle->endpoint_terminal_index(0);
        int two_terminal = cycle->endpoint_terminal_index(1);
        // Lactam and thioether endpoints are ordered by chain and endpoint_position, and their
        // terminal indexes are swapped along with the residues.
        if (endpoint_position(*two, two_terminal) < endpoint_position(*one, one_terminal)) {
            std::swap(one, two);
            std::swap(one_terminal, two_terminal);
        }
        to.add_lactam_cycle(one, two, one_terminal, two_terminal, cycle->kind());
    }
    to.normalize_crosslinks();
}

void edit_protein_copy(std::uint64_t seed, const Protein& original, Protein& edited,
                       const ProteinEditOptions& options) {
    // The edit stream is seeded from the pair seed mixed with a fixed constant, so the same seed
    // always gives the same pair.
    SeededRandom random(seed ^ 0x6b6976726576ULL);
    const int n = static_cast<int>(original.chains().size());
    std::vector<int> order;
    for (int i = 0; i < n; ++i) {
        order.push_back(i);
    }
    if (random.percent(options.reorder_percent)) {
        // Fisher–Yates shuffle of the chain indexes, done only when the reorder chance hits.
        for (int i = n - 1; i > 0; --i) {
            std::swap(order[static_cast<std::size_t>(i)],
                      order[static_cast<std::size_t>(random.below(i + 1))]);
        }
    }
    std::vector<int> rotations;
    for (const auto& chain : original.chains()) {
        // One entry per chain in the original's order, 0 for linear chains or when the rotate
        // chance misses.
        rotations.push_back(chain->cyclic() && random.percent(options.rotate_percent)
                                ? random.below(static_cast<int>(chain->residues().size()))
                                : 0);
    }
    copy_protein(original, edited, order, rotations);
    Editor(random, options, edited).run();
}

}  // namespace quorvane::test

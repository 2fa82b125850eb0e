// The Kivrel expression of a difference: prepends, insertions, deletions, substitutions, the
// reference's name, appends and the inline definitions of the query's own modifications.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/text_utils.h"
#include "core/formats/kivrel/kivrel_diff.h"
#include "core/formats/kivrel/kivrel_names.h"
#include "core/protein/inline/inline_modifications.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification.h"

namespace quorvane {
namespace {

// Writes residues and terminals and keeps the modifications that need an inline definition,
// those not of the default registry, each once in order of first use.
class KivrelItemWriter {
  public:
    explicit KivrelItemWriter(std::ostream& out) : out_(out) {}

    // Without a modification, the N terminal is written as "H" and the C terminal as "OH". A named
    // one goes in brackets. If it is not from the default translator, it is recorded on the side
    // of its terminal, so that its definition can follow the expression.
    void output_terminal(const ChainTerminal& terminal) {
        const TerminalModificationPtr& modification = terminal.modification();
        if (!modification) {
            out_ << (terminal.terminal_index() == ChainTerminal::kN ? "H" : "OH");
            return;
        }
        out_ << '[' << modification->name << ']';
        if (!modification->is_default_translator()) {
            add_once(
                terminal.terminal_index() == ChainTerminal::kN ? first_terminals_ : last_terminals_,
                modification.get());
        }
    }

    // `define` false for the reference residues listed in deletions.
    void output_residue(const Residue& residue, bool define = true) {
        // The D marker comes before any modification name, as in "{d}[AcK]".
        if (residue.dform()) {
            out_ << "{d}";
        }
        const ResidueModificationPtr& modification = residue.modification();
        if (!modification) {
            out_ << residue.letter();
            return;
        }
        out_ << '[' << modification->name << ']';
        // Deleted residues come from the reference, so their modifications are never recorded for
        // an inline definition.
        if (define && !modification->is_default_translator()) {
            add_once(residues_, modification.get());
        }
    }

    // Definitions come out as N terminals, then residues, then C terminals, each in order of first
    // use, each preceded by a space.
    void write_definitions() {
        for (const TerminalModification* modification : first_terminals_) {
            write_inline_terminal_mod(ChainTerminal::kN, *modification, out_, ' ');
        }
        for (const ResidueModification* modification : residues_) {
            write_inline_residue_mod(*modification, out_, ' ');
        }
        for (const TerminalModification* modification : last_terminals_) {
            write_inline_terminal_mod(ChainTerminal::kC, *modification, out_, ' ');
        }
    }

  private:
    template <class Record>
    void add_once(std::vector<const Record*>& list, const Record* record) {
        // Duplicates are found by pointer identity, not by name, so two records with equal names
        // would both be defined.
        if (std::find(list.begin(), list.end(), record) == list.end()) {
            list.push_back(record);
        }
    }

    std::ostream& out_;
    std::vector<const TerminalModification*> first_terminals_;
    std::vector<const ResidueModification*> residues_;
    std::vector<const TerminalModification*> last_terminals_;
};

// quote_reference_name rejects empty names first, so front() and back() always have a character
// here. A leading or trailing '-' reads as a prepend or append, a closing ')' reads as a locant,
// and the prefixes read as sections.
bool needs_quotes(const std::string& name) {
    if (name.front() == '-' || name.back() == '-' || name.back() == ')' ||
        name.starts_with("endo-") || name.starts_with("des-")) {
        return true;
    }
    return std::any_of(name.begin(), name.end(), [](char c) { return c == '"' || is_c_space(c); });
}

// Groups of consecutive items that share a key, in list order.
template <class Item, class SameGroup, class WriteGroup>
void for_each_group(const std::vector<const Item*>& items, SameGroup same_group,
                    WriteGroup write_group) {
    std::size_t begin = 0;
    // The loop runs one step past the last item so that the final group is flushed. With keys A,
    // A, B, write_group gets (0, 2) and then (2, 3). An empty list never calls write_group.
    for (std::size_t i = 1; i <= items.size(); ++i) {
        if (i == items.size() || !same_group(*items[i - 1], *items[i])) {
            write_group(begin, i);
            begin = i;
        }
    }
}

}  // namespace

std::string quote_reference_name(const std::string& name) {
    // The reader drops line breaks even between quotes: such a name cannot be written, and
    // "*" stands for any reference.
    if (name.empty() || name.find_first_of("\r\n") != std::string::npos) {
        return "*";
    }
    if (!needs_quotes(name)) {
        return name;
    }
    std::string quoted = "\"";
    // Each quote inside the name is doubled: say "hi" becomes "say ""hi""" within the outer
    // quotes.
    for (const char c : name) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + '"';
}

namespace {

// The expression's sections in their order, each written by its own member.
class KivrelExpressionWriter {
  public:
    // Chain letters are forced once the reference has two or more chains, because a bare number
    // would not say which chain. residues_ is built on out_, which is declared earlier and so
    // already exists.
    KivrelExpressionWriter(const KivrelDiff& diff, const KivrelWriterOptions& options)
        : diff_(diff),
          options_(options),
          letters_(options.chain_letters || diff.reference->chains().size() >= 2),
          residues_(out_) {}

    // Every section before the name ends with its own space. Appends start with one, and each
    // definition brings its own leading space. The rvalue str() moves the buffer out of out_, so a
    // writer produces one expression.
    std::string write() {
        write_prepends();
        write_insertions();
        write_deletions();
        write_substitutions();
        out_ << (options_.star_name ? std::string("*")
                                    : quote_reference_name(diff_.reference->name));
        write_appends();
        residues_.write_definitions();
        return std::move(out_).str();
    }

  private:
    void chain_locant(char letter) {
        if (letters_) {
            out_ << '(' << letter << ')';
        }
    }

    // Indices are zero-based and locants one-based. Indices 2 to 4 on chain A give "(A3-5)" with
    // letters and "(3-5)" without. A single residue is detected by identity and gives "(3)".
    void locant(const Residue& first, const Residue& last) {
        out_ << '(';
        if (letters_) {
            out_ << first.chain()->locant();
        }
        out_ << first.index() + 1;
        if (&first != &last) {
            out_ << '-' << last.index() + 1;
        }
        out_ << ')';
    }

    // Edits keep their order in diff_.edits. The grouping below only joins neighbours in that
    // order.
    std::vector<const KivrelEdit*> of_kind(int kind) const {
        std::vector<const KivrelEdit*> selected;
        for (const KivrelEdit& edit : diff_.edits) {
            if (edit.kind == kind) {
                selected.push_back(&edit);
            }
        }
        return selected;
    }

    // The terms become pointers so that they can go through for_each_group, which takes a pointer
    // list.
    static std::vector<const KivrelExtensionTerm*> pointers(
        const std::vector<KivrelExtensionTerm>& terms) {
        std::vector<const KivrelExtensionTerm*> list;
        for (const KivrelExtensionTerm& term : terms) {
            list.push_back(&term);
        }
        return list;
    }

    static bool same_chain_term(const KivrelExtensionTerm& a, const KivrelExtensionTerm& b) {
        return a.chain_letter == b.chain_letter;
    }

    // Deleted indices 2 and 4 are not consecutive, so they give two groups, "(A3)(A5)".
    static bool consecutive(const KivrelEdit& a, const KivrelEdit& b) {
        return a.reference_residue->chain() == b.reference_residue->chain() &&
               a.reference_residue->index() + 1 == b.reference_residue->index();
    }

    // "[Ac]-GG-(B)": terminal, residues, chain letter; groups separated by commas.
    void write_prepends() {
        const auto prepends = pointers(diff_.prepend_terms);
        if (prepends.empty()) {
            return;
        }
        for_each_group(prepends, same_chain_term, [&](std::size_t begin, std::size_t end) {
            if (begin > 0) {
                out_ << ',';
            }
            // Only the first term of a chain's group supplies the terminal. With no residues, the
            // group is just the terminal and one dash, as in "H-(A)".
            if (prepends[begin]->terminal != nullptr) {
                residues_.output_terminal(*prepends[begin]->terminal);
            }
            out_ << '-';
            bool residues = false;
            for (std::size_t i = begin; i < end; ++i) {
                if (prepends[i]->residue != nullptr) {
                    residues_.output_residue(*prepends[i]->residue);
                    residues = true;
                }
            }
            if (residues) {
                out_ << '-';
            }
            chain_locant(prepends[begin]->chain_letter);
        });
        out_ << ' ';
    }

    // "endo-GA(3)": the inserted residues, then the reference residue they follow.
    void write_insertions() {
        const auto insertions = of_kind(KivrelEdit::kInsertion);
        if (insertions.empty()) {
            return;
        }
        out_ << "endo-";
        // Insertions after the same reference residue share one locant and keep their order, as in
        // "endo-W(1)Y(2)".
        for_each_group(
            insertions,
            [](const KivrelEdit& a, const KivrelEdit& b) {
                return a.reference_residue == b.reference_residue;
            },
            [&](std::size_t begin, std::size_t end) {
                for (std::size_t i = begin; i < end; ++i) {
                    residues_.output_residue(*insertions[i]->query_residue);
                }
                locant(*insertions[begin]->reference_residue,
                       *insertions[begin]->reference_residue);
            });
        out_ << ' ';
    }

    // "des-(4-6)", or "des-KLM(4-6)" with the deleted residues listed.
    void write_deletions() {
        const auto deletions = of_kind(KivrelEdit::kDeletion);
        if (deletions.empty()) {
            return;
        }
        // A listed residue is looked up by its name: list a group only where every name
        // leads back to the residue's own modification.
        std::optional<KivrelNameResolution> names;
        auto listable = [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                const Residue& residue = *deletions[i]->reference_residue;
                if (!residue.modification()) {
                    continue;
                }
                // The name resolution is built only when a modified residue has to be checked, and
                // then at most once for all groups.
                if (!names) {
                    names.emplace(*diff_.reference, kivrel_inline_definitions(diff_));
                }
                // One residue whose name would lead to another modification drops the listing for
                // its whole group. The locant is still written, as in "des-(3-4)".
                if (!names->residue_reads_back(*residue.modification(), false)) {
                    return false;
                }
            }
            return true;
        };
        out_ << "des-";
        for_each_group(deletions, consecutive, [&](std::size_t begin, std::size_t end) {
            // Without list_deleted, groups are always written as locants only.
            if (options_.list_deleted && listable(begin, end)) {
                for (std::size_t i = begin; i < end; ++i) {
                    residues_.output_residue(*deletions[i]->reference_residue, false);
                }
            }
            locant(*deletions[begin]->reference_residue, *deletions[end - 1]->reference_residue);
        });
        out_ << ' ';
    }

    // "KL(4-5)": the new residues over the reference residues they replace.
    void write_substitutions() {
        const auto substitutions = of_kind(KivrelEdit::kSubstitution);
        if (substitutions.empty()) {
            return;
        }
        // Consecutive substituted residues share one range, as in "WWY(2-4)".
        for_each_group(substitutions, consecutive, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                residues_.output_residue(*substitutions[i]->query_residue);
            }
            locant(*substitutions[begin]->reference_residue,
                   *substitutions[end - 1]->reference_residue);
        });
        out_ << ' ';
    }

    // " -GG-[NH2](B)": residues, then a terminal, after the reference's name.
    void write_appends() {
        const auto appends = pointers(diff_.append_terms);
        if (appends.empty()) {
            return;
        }
        // Appends follow the name, so their space comes first and no space follows them.
        out_ << ' ';
        for_each_group(appends, same_chain_term, [&](std::size_t begin, std::size_t end) {
            if (begin > 0) {
                out_ << ',';
            }
            out_ << '-';
            bool residues = false;
            bool terminal = false;
            for (std::size_t i = begin; i < end; ++i) {
                if (appends[i]->residue != nullptr) {
                    residues_.output_residue(*appends[i]->residue);
                    residues = true;
                } else if (appends[i]->terminal != nullptr) {
                    if (residues) {
                        out_ << '-';
                    }
                    residues_.output_terminal(*appends[i]->terminal);
                    terminal = true;
                }
            }
            // Without a terminal, a closing dash ends the residues, as in "-GG-(A)".
            if (!terminal) {
                out_ << '-';
            }
            chain_locant(appends[begin]->chain_letter);
        });
    }

    // diff_ and options_ are held by reference, so the writer must not outlive them.
    // KivrelDiff::write uses it as a temporary.
    const KivrelDiff& diff_;
    const KivrelWriterOptions& options_;
    const bool letters_;
    std::ostringstream out_;
    KivrelItemWriter residues_;
};

}  // namespace

std::string KivrelDiff::write(const KivrelWriterOptions& options) const {
    // A failed diff gives its error text behind the marker instead of an expression.
    if (!ok) {
        return ":: ERROR - " + error_text;
    }
    return KivrelExpressionWriter(*this, options).write();
}

}  // namespace quorvane

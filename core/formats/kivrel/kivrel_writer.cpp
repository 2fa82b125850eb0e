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
class KivrelWriter_Helper {
  public:
    explicit KivrelWriter_Helper(std::ostream& out) : out_(out) {}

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
        if (residue.dform()) {
            out_ << "{d}";
        }
        const ResidueModificationPtr& modification = residue.modification();
        if (!modification) {
            out_ << residue.letter();
            return;
        }
        out_ << '[' << modification->name << ']';
        if (define && !modification->is_default_translator()) {
            add_once(residues_, modification.get());
        }
    }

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
        if (std::find(list.begin(), list.end(), record) == list.end()) {
            list.push_back(record);
        }
    }

    std::ostream& out_;
    std::vector<const TerminalModification*> first_terminals_;
    std::vector<const ResidueModification*> residues_;
    std::vector<const TerminalModification*> last_terminals_;
};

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
    for (const char c : name) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + '"';
}

std::string KivrelDiff::write(const KivrelWriterOptions& options) const {
    if (!ok) {
        return ":: ERROR - " + error_text;
    }
    const bool letters = options.chain_letters || reference->chains().size() >= 2;
    std::ostringstream out;
    KivrelWriter_Helper helper(out);
    auto chain_locant = [&](char letter) {
        if (letters) {
            out << '(' << letter << ')';
        }
    };
    auto locant = [&](const Residue& first, const Residue& last) {
        out << '(';
        if (letters) {
            out << first.chain()->locant();
        }
        out << first.index() + 1;
        if (&first != &last) {
            out << '-' << last.index() + 1;
        }
        out << ')';
    };
    auto of_kind = [this](int kind) {
        std::vector<const KivrelEdit*> selected;
        for (const KivrelEdit& edit : edits) {
            if (edit.kind == kind) {
                selected.push_back(&edit);
            }
        }
        return selected;
    };
    auto same_chain_term = [](const KivrelExtensionTerm& a, const KivrelExtensionTerm& b) {
        return a.chain_letter == b.chain_letter;
    };
    auto consecutive = [](const KivrelEdit& a, const KivrelEdit& b) {
        return a.reference_residue->chain() == b.reference_residue->chain() &&
               a.reference_residue->index() + 1 == b.reference_residue->index();
    };

    std::vector<const KivrelExtensionTerm*> prepends;
    for (const KivrelExtensionTerm& term : prepend_terms) {
        prepends.push_back(&term);
    }
    if (!prepends.empty()) {
        for_each_group(prepends, same_chain_term, [&](std::size_t begin, std::size_t end) {
            if (begin > 0) {
                out << ',';
            }
            if (prepends[begin]->terminal != nullptr) {
                helper.output_terminal(*prepends[begin]->terminal);
            }
            out << '-';
            bool residues = false;
            for (std::size_t i = begin; i < end; ++i) {
                if (prepends[i]->residue != nullptr) {
                    helper.output_residue(*prepends[i]->residue);
                    residues = true;
                }
            }
            if (residues) {
                out << '-';
            }
            chain_locant(prepends[begin]->chain_letter);
        });
        out << ' ';
    }

    const auto insertions = of_kind(KivrelEdit::kInsertion);
    if (!insertions.empty()) {
        out << "endo-";
        for_each_group(
            insertions,
            [](const KivrelEdit& a, const KivrelEdit& b) {
                return a.reference_residue == b.reference_residue;
            },
            [&](std::size_t begin, std::size_t end) {
                for (std::size_t i = begin; i < end; ++i) {
                    helper.output_residue(*insertions[i]->query_residue);
                }
                locant(*insertions[begin]->reference_residue,
                       *insertions[begin]->reference_residue);
            });
        out << ' ';
    }

    const auto deletions = of_kind(KivrelEdit::kDeletion);
    if (!deletions.empty()) {
        // A listed residue is looked up by its name: list a group only where every name
        // leads back to the residue's own modification.
        std::optional<KivrelNameResolution> names;
        auto listable = [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                const Residue& residue = *deletions[i]->reference_residue;
                if (!residue.modification()) {
                    continue;
                }
                if (!names) {
                    names.emplace(*reference, kivrel_inline_definitions(*this));
                }
                if (!names->residue_reads_back(*residue.modification(), false)) {
                    return false;
                }
            }
            return true;
        };
        out << "des-";
        for_each_group(deletions, consecutive, [&](std::size_t begin, std::size_t end) {
            if (options.list_deleted && listable(begin, end)) {
                for (std::size_t i = begin; i < end; ++i) {
                    helper.output_residue(*deletions[i]->reference_residue, false);
                }
            }
            locant(*deletions[begin]->reference_residue, *deletions[end - 1]->reference_residue);
        });
        out << ' ';
    }

    const auto substitutions = of_kind(KivrelEdit::kSubstitution);
    if (!substitutions.empty()) {
        for_each_group(substitutions, consecutive, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                helper.output_residue(*substitutions[i]->query_residue);
            }
            locant(*substitutions[begin]->reference_residue,
                   *substitutions[end - 1]->reference_residue);
        });
        out << ' ';
    }

    out << (options.star_name ? std::string("*") : quote_reference_name(reference->name));

    std::vector<const KivrelExtensionTerm*> appends;
    for (const KivrelExtensionTerm& term : append_terms) {
        appends.push_back(&term);
    }
    if (!appends.empty()) {
        out << ' ';
        for_each_group(appends, same_chain_term, [&](std::size_t begin, std::size_t end) {
            if (begin > 0) {
                out << ',';
            }
            out << '-';
            bool residues = false;
            bool terminal = false;
            for (std::size_t i = begin; i < end; ++i) {
                if (appends[i]->residue != nullptr) {
                    helper.output_residue(*appends[i]->residue);
                    residues = true;
                } else if (appends[i]->terminal != nullptr) {
                    if (residues) {
                        out << '-';
                    }
                    helper.output_terminal(*appends[i]->terminal);
                    terminal = true;
                }
            }
            if (!terminal) {
                out << '-';
            }
            chain_locant(appends[begin]->chain_letter);
        });
    }
    helper.write_definitions();
    return out.str();
}

}  // namespace quorvane

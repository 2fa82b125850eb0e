/*
 * Decides whether the modification names in a difference can be written so that the Kivrel reader,
 * applying the expression to the reference, resolves each one to the same modification.
 * kivrel_reference_names gathers the names the reference already knows, and kivrel_inline_name
 * gives any inline definition that collides with one of them a free name.
 * kivrel_inline_definitions collects the modifications a diff uses, in the order the writer meets
 * them. KivrelNameResolution registers these in that order, and its reads_back methods replay the
 * reader's look-up to check each name.
 */
#include "core/formats/kivrel/kivrel_names.h"

#include <exception>
#include <utility>

#include "core/base/text_utils.h"
#include "core/formats/kivrel/kivrel_diff.h"
#include "core/protein/checks/modification_checks.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"

namespace quorvane {
namespace {

// Indexes into registered_; letter_of_kind gives the matching key letters ' ', 'N' and 'C' that
// kivrel_reference_names uses, so the two key sets agree.
constexpr int kResidueKind = 0;
constexpr int kFirstTerminalKind = 1;
constexpr int kLastTerminalKind = 2;

char letter_of_kind(int kind) {
    return kind == kResidueKind ? ' ' : kind == kFirstTerminalKind ? 'N' : 'C';
}

// Skips null records and those for which is_default_translator() holds. Duplicates are found by
// address, so the list keeps the order in which records were first seen.
template <class Record>
void add_once(std::vector<const Record*>& list, const Record* record) {
    if (record == nullptr || record->is_default_translator()) {
        return;
    }
    for (const Record* listed : list) {
        if (listed == record) {
            return;
        }
    }
    list.push_back(record);
}

}  // namespace

// Each name is keyed by prefix_char with its kind letter, so a residue modification and a terminal
// modification of the same name stay distinct.
std::set<std::string> kivrel_reference_names(const Protein& reference) {
    std::set<std::string> names;
    if (const ModificationTranslator* own = reference.inline_translator()) {
        for (const auto& [name, record] : own->residue_modifications()) {
            names.insert(prefix_char(' ', name));
        }
        for (const auto& [name, record] : own->terminal_modifications(ChainTerminal::kN)) {
            names.insert(prefix_char('N', name));
        }
        for (const auto& [name, record] : own->terminal_modifications(ChainTerminal::kC)) {
            names.insert(prefix_char('C', name));
        }
    }
    // Names in use on the chains count as well, even when the inline registry does not hold them.
    for (const auto& chain : reference.chains()) {
        for (const auto& residue : chain->residues()) {
            if (residue->modification()) {
                names.insert(prefix_char(' ', residue->modification()->name));
            }
        }
        if (const auto& first = chain->terminal(ChainTerminal::kN)->modification()) {
            names.insert(prefix_char('N', first->name));
        }
        if (const auto& last = chain->terminal(ChainTerminal::kC)->modification()) {
            names.insert(prefix_char('C', last->name));
        }
    }
    return names;
}

// A name that is free is kept. Otherwise the result is "._inline_" + name, then "._inline_(2)_" +
// name, "(3)" and so on, whichever comes first unused. For example, if " AcK" and " ._inline_AcK"
// are both taken, the result is "._inline_(2)_AcK". Clashes between the chosen names themselves
// are caught in the constructor.
std::string kivrel_inline_name(const std::set<std::string>& reference_names, char kind_letter,
                               const std::string& name) {
    if (!reference_names.contains(prefix_char(kind_letter, name))) {
        return name;
    }
    std::string candidate = "._inline_" + name;
    for (int number = 2; reference_names.contains(prefix_char(kind_letter, candidate)); ++number) {
        candidate = "._inline_(" + to_string(number) + ")_" + name;
    }
    return candidate;
}

// Only prepends give first terminals and only appends give last terminals.
KivrelInlineDefinitions kivrel_inline_definitions(const KivrelDiff& diff) {
    // In the order the writer meets them: prepends, insertions, substitutions, appends.
    KivrelInlineDefinitions definitions;
    auto add_residue = [&](const Residue* residue) {
        if (residue != nullptr) {
            add_once(definitions.residues, residue->modification().get());
        }
    };
    for (const KivrelExtensionTerm& term : diff.prepend_terms) {
        if (term.terminal != nullptr) {
            add_once(definitions.first_terminals, term.terminal->modification().get());
        }
        add_residue(term.residue);
    }
    // Two passes over the edits: all insertions, then all substitutions, however they interleave
    // along the chains. Deletions carry no query residue and are never visited.
    for (const int kind : {KivrelEdit::kInsertion, KivrelEdit::kSubstitution}) {
        for (const KivrelEdit& edit : diff.edits) {
            if (edit.kind == kind) {
                add_residue(edit.query_residue);
            }
        }
    }
    for (const KivrelExtensionTerm& term : diff.append_terms) {
        add_residue(term.residue);
        if (term.terminal != nullptr) {
            add_once(definitions.last_terminals, term.terminal->modification().get());
        }
    }
    return definitions;
}

// The name must contain no quote, line break or space, and its brackets must nest and match. open
// starts with '[' for the bracket the name is written in, so exactly that one must be left at the
// end. For example, "A[b]" passes, "A]" closes the outer bracket, "A(b]" mismatches and "A["
// leaves two open.
bool kivrel_readable_name(const std::string& name) {
    std::string open(1, '[');
    for (const char c : name) {
        if (c == '"' || c == '\r' || c == '\n' || is_c_space(c)) {
            return false;
        }
        if (c == '[' || c == '(') {
            open += c;
        } else if (c == ']' || c == ')') {
            // The innermost open bracket must be closed by its own kind: '[' by ']' and '(' by
            // ')'.
            if ((open.back() == '[') != (c == ']')) {
                return false;
            }
            open.pop_back();
            // The outer bracket closed inside the name: the name would end there.
            if (open.empty()) {
                return false;
            }
        }
    }
    return open.size() == 1;
}

KivrelNameResolution::KivrelNameResolution(const Protein& reference,
                                           const KivrelInlineDefinitions& definitions)
    : reference_(reference), reference_names_(kivrel_reference_names(reference)) {
    // Only the first problem is kept; once one is set, later records are not looked at.
    auto add = [this](int kind, const Modification* record) {
        if (!problem_.empty()) {
            return;
        }
        try {
            // A name that check_modification_name throws on is turned into problem_, carrying that
            // error's message.
            check_modification_name(record->name);
        } catch (const std::exception& error) {
            problem_ =
                "The inline modification '" + record->name + "' cannot be defined: " + error.what();
            return;
        }
        std::string name = kivrel_inline_name(reference_names_, letter_of_kind(kind), record->name);
        // Clashes are checked by final name within one kind, so two records that end up under the
        // same written name are refused.
        for (const Registered& other : registered_[kind]) {
            if (other.name == name) {
                problem_ = "Two inline modifications would be defined as '" + record->name + "'.";
                return;
            }
        }
        // Keeps the record, the name as written on the chains, and the name it is defined under.
        registered_[kind].push_back({record, record->name, std::move(name)});
    };
    // The reader registers them in the order the writer puts them.
    for (const TerminalModification* record : definitions.first_terminals) {
        add(kFirstTerminalKind, record);
    }
    for (const ResidueModification* record : definitions.residues) {
        add(kResidueKind, record);
    }
    for (const TerminalModification* record : definitions.last_terminals) {
        add(kLastTerminalKind, record);
    }
}

// Maps a written name to the name it is defined under, when the two differ; the first match wins
// and anything else is returned unchanged.
std::string KivrelNameResolution::renamed(int kind, const std::string& written) const {
    for (const Registered& definition : registered_[kind]) {
        if (definition.written == written && definition.name != written) {
            return definition.name;
        }
    }
    return written;
}

// Matches either exactly or after to_upper on both sides; the folded copy is made even for an
// exact search.
const Modification* KivrelNameResolution::find_definition(int kind, const std::string& name,
                                                          bool exact) const {
    const std::string folded = to_upper(name);
    for (const Registered& definition : registered_[kind]) {
        if (exact ? definition.name == name : to_upper(definition.name) == folded) {
            return definition.record;
        }
    }
    return nullptr;
}

// Without renames, only the very same record counts as reading back. With renames, the written
// name goes through renamed, and a record with an equal structure key also counts.
bool KivrelNameResolution::residue_reads_back(const ResidueModification& modification,
                                              bool renames) const {
    if (!kivrel_readable_name(modification.name)) {
        return false;
    }
    const std::string name = renames ? renamed(kResidueKind, modification.name) : modification.name;
    const ModificationTranslator* own = reference_.inline_translator();
    // The order of the reader's look-up: the inline registry by primary name (exact, then in
    // any case, the reference's own names registered first), by alternative name, then the
    // default registry.
    const Modification* found = find_definition(kResidueKind, name, true);
    char form = ModificationTranslator::kNoTransform;
    if (found == nullptr && own != nullptr) {
        found = own->try_name2modification(name).get();
    }
    if (found == nullptr) {
        found = find_definition(kResidueKind, name, false);
    }
    if (found == nullptr && own != nullptr) {
        found = own->try_any_name2modification(name, form).get();
    }
    if (found == nullptr) {
        found = default_translator().try_any_name2modification(name, form).get();
    }
    // A hit found through an any-name look-up that sets form to kDForm is refused.
    if (found == nullptr || form == ModificationTranslator::kDForm) {
        return false;
    }
    if (found == &modification) {
        return true;
    }
    return renames && static_cast<const ResidueModification*>(found)->structure_key() ==
                          modification.structure_key();
}

bool KivrelNameResolution::terminal_reads_back(const TerminalModification& modification,
                                               int terminal) const {
    if (!kivrel_readable_name(modification.name)) {
        return false;
    }
    // Terminals always go through renamed and accept an equal structure key. Unlike residues, they
    // have no D-form check.
    const int kind = terminal == ChainTerminal::kN ? kFirstTerminalKind : kLastTerminalKind;
    const std::string name = renamed(kind, modification.name);
    const ModificationTranslator* own = reference_.inline_translator();
    const Modification* found = find_definition(kind, name, true);
    if (found == nullptr && own != nullptr) {
        found = own->try_name2terminal_modification(name, terminal).get();
    }
    if (found == nullptr) {
        found = find_definition(kind, name, false);
    }
    if (found == nullptr && own != nullptr) {
        found = own->try_any_name2terminal_modification(name, terminal).get();
    }
    if (found == nullptr) {
        found = default_translator().try_any_name2terminal_modification(name, terminal).get();
    }
    if (found == nullptr) {
        return false;
    }
    return found == &modification ||
           static_cast<const TerminalModification*>(found)->structure_key() ==
               modification.structure_key();
}

}  // namespace quorvane

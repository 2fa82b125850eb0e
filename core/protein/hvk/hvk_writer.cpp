/*
 * Writes a protein as HVK text for the reader to take back. write_hvk first runs
 * check_expressible, which throws ProteinError for cases the reader would refuse: a chain with no
 * residues, a bracketed name that is empty, unbalanced or holds a line break or NUL, a thioether
 * bond at an N-terminal, or an inline record failing the modification name and structure checks.
 * Only then does it write each chain's ends and residues, with crosslink labels from
 * CrosslinkLabels, then the name and id properties and the inline definitions. hvk_string collects
 * the same output in a string.
 */
#include "core/protein/hvk/hvk_writer.h"

#include <sstream>
#include <stdexcept>

#include "core/base/text_utils.h"
#include "core/protein/checks/modification_checks.h"
#include "core/protein/errors.h"
#include "core/protein/inline/inline_modifications.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/protein/residues/residue_definitions.h"
#include "core/protein/texts/crosslink_labels.h"

namespace quorvane {
namespace {

// The reader takes a bracketed name up to the bracket that balances the opening one, skips
// line breaks and stops at a NUL.
bool reads_back_in_brackets(const std::string& name) {
    // Tracks open brackets on a stack. "a(b)c" passes. "a(b]" fails at ']' because the top is '('.
    // "a)" fails with nothing open. "a(" fails at the end with '(' still open.
    std::string open;
    for (const char c : name) {
        if (c == '\r' || c == '\n' || c == '\0') {
            return false;
        }
        if (c == '(' || c == '[') {
            open.push_back(c);
        } else if (c == ')' || c == ']') {
            if (open.empty() || open.back() != (c == ')' ? '(' : '[')) {
                return false;
            }
            open.pop_back();
        }
    }
    return open.empty();
}

void check_bracketed_name(const std::string& name) {
    // An empty name is refused too, since the reader refuses "[]" as an empty specification.
    if (name.empty() || !reads_back_in_brackets(name)) {
        throw ProteinError("The modification name '" + name +
                           "' cannot be written in HVK: its brackets must balance and it may "
                           "hold no line break or NUL.");
    }
}

// The reader takes an inline definition only when its name and structure pass the checks
// of modifications from outside.
void check_inline_record(const Modification& record, bool residue) {
    // A std::runtime_error from either check is rethrown as ProteinError naming the record.
    try {
        check_modification_name(record.name);
        validate_modification_structure(*record.structure, residue);
    } catch (const std::runtime_error& error) {
        throw ProteinError("The inline modification '" + record.name +
                           "' cannot be written in HVK: " + error.what());
    }
}

// Refuses, before anything is written, what the reader would not take back.
void check_expressible(const Protein& protein) {
    // Each check throws at the first problem, and write_hvk calls this before writing any
    // character, so a refused protein leaves the stream untouched.
    for (const auto& chain : protein.chains()) {
        if (chain->residues().empty()) {
            throw ProteinError(std::string("Chain ") + chain->locant() +
                               " has no residues, which HVK cannot express.");
        }
        for (int terminal = ChainTerminal::kN; terminal <= ChainTerminal::kC; ++terminal) {
            if (const auto& modification = chain->terminal(terminal)->modification()) {
                check_bracketed_name(modification->name);
            }
        }
        for (const auto& residue : chain->residues()) {
            if (residue->modification()) {
                check_bracketed_name(residue->modification()->name);
            }
        }
    }
    for (const auto& cycle : protein.lactam_cycles()) {
        for (int endpoint = 0; endpoint < 2; ++endpoint) {
            // A thioether endpoint at an N-terminal is refused, as the reader refuses it;
            // C-terminal endpoints pass.
            if (cycle->is_thioether() &&
                cycle->endpoint_terminal_index(endpoint) == ChainTerminal::kN) {
                throw ProteinError(std::string("Thioether bonds may not be formed to an "
                                               "N-terminal (chain ") +
                                   cycle->endpoint_residue(endpoint)->chain()->locant() + ").");
            }
        }
    }
    // Every record in the inline registry is checked, whether or not a residue or terminal uses
    // it.
    if (const ModificationTranslator* own = protein.inline_translator()) {
        for (int terminal = ChainTerminal::kN; terminal <= ChainTerminal::kC; ++terminal) {
            for (const auto& [name, record] : own->terminal_modifications(terminal)) {
                check_inline_record(*record, false);
            }
        }
        for (const auto& [name, record] : own->residue_modifications()) {
            check_inline_record(*record, true);
        }
    }
}

// The reader ends an unquoted value at white space and refuses an unquoted '"', so either one
// forces quotes. A NUL forces them as well.
bool needs_quotes(const std::string& value) {
    for (const char c : value) {
        if (is_c_space(c) || c == '"' || c == '\0') {
            return true;
        }
    }
    return false;
}

void write_residue(const Residue& residue, const CrosslinkLabels& labels, bool three_letter,
                   std::ostream& out) {
    // A modified residue is written by its bracketed name, with "{d}" before it for a D form, in
    // both code styles.
    if (residue.modification()) {
        if (residue.dform()) {
            out << "{d}";
        }
        out << '[' << residue.modification()->name << ']';
    } else if (three_letter) {
        if (residue.dform()) {
            out << 'd';
        }
        out << residue_definition(residue.residue_number()).three_letter_code;
    } else {
        if (residue.dform()) {
            out << "{d}";
        }
        out << residue.letter();
    }
    // A side chain in a bridge and a cycle carries both labels, the bridge's first.
    if (const int bridge = labels.bridge_number(residue)) {
        out << '(' << crosslink_label(bridge) << ')';
    }
    if (const int cycle = CrosslinkLabels::cycle_code(residue)) {
        out << '(' << crosslink_label(cycle) << ')';
    }
    // In three-letter mode each residue ends with '-' after its labels, giving
    // "H-Cys(1)-Ala-Cys(1)-OH"; the last residue's hyphen also stands before the C end.
    if (three_letter) {
        out << '-';
    }
}

}  // namespace

void ChainTerminal::write(std::ostream& out) const {
    // A terminal modification is written in place of a crosslink label, and a label in place of
    // the plain H or OH.
    if (modification_) {
        out << '[' << modification_->name << ']';
    } else if (markup != 0) {
        out << '(' << crosslink_label(markup) << ')';
    } else {
        out << (terminal_index_ == kN ? "H" : "OH");
    }
}

void write_hvk(const HvkWriterOptions& options, Protein& protein, std::ostream& out) {
    // A protein with no chains writes nothing, not even its properties, and skips the checks.
    if (protein.chains().empty()) {
        return;
    }
    check_expressible(protein);
    const CrosslinkLabels labels(protein);
    for (const auto& chain : protein.chains()) {
        // '.' separates chains, so none comes before the first.
        if (chain->index() > 0) {
            out << '.';
        }
        if (chain->cyclic()) {
            out << "(cyclo)";
        } else {
            chain->terminal(ChainTerminal::kN)->write(out);
        }
        // The hyphen after the N end is written in both styles. The hyphen before the C end is
        // written here only in one-letter mode, because three-letter residues bring their own.
        out << '-';
        for (const auto& residue : chain->residues()) {
            write_residue(*residue, labels, options.three_letter_codes, out);
        }
        if (!options.three_letter_codes) {
            out << '-';
        }
        if (chain->cyclic()) {
            out << "(cyclo)";
        } else {
            chain->terminal(ChainTerminal::kC)->write(out);
        }
    }
    // An empty name or id is left out, since the reader refuses an empty property value.
    if (!protein.name.empty()) {
        write_hvk_property("name", protein.name, out);
    }
    if (!protein.id().empty()) {
        write_hvk_property("id", protein.id(), out);
    }
    write_inline_mods(protein, out, ' ');
}

std::string hvk_string(const HvkWriterOptions& options, Protein& protein) {
    std::ostringstream out;
    write_hvk(options, protein, out);
    return out.str();
}

// The leading space separates the property from the chain text or from the property before it. In
// quoted values each inner quote is doubled, so a"b is written as "a""b", which the reader takes
// back as a"b.
void write_hvk_property(const std::string& key, const std::string& value, std::ostream& out) {
    out << ' ' << key << '=';
    if (!needs_quotes(value)) {
        out << value;
        return;
    }
    out << '"';
    for (const char c : value) {
        if (c == '"') {
            out << '"';
        }
        out << c;
    }
    out << '"';
}

}  // namespace quorvane

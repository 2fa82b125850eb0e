/*
 * Writes a protein as GPMAW text: GpmawWriter::write checks every residue record, builds the whole
 * text in one Writing object, and only then puts it on the stream. Writing::text calls its steps
 * in a fixed order, because they share state: write_bridges fills bridged_, find_cycle_ends fills
 * cycle_ends_ for write_residues, and write_residues collects sequence_ for write_sequence. The
 * three steps that write \NT and \CT tags count them in terminal_entries_, and write_annotations
 * needs those counts for its warnings. Positions are 1-based and count the chain separators of the
 * sequence text.
 */
#include "core/formats/gpmaw/gpmaw_writer.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "core/base/text_utils.h"
#include "core/formats/common/cycle_end_sites.h"
#include "core/formats/common/format_text.h"
#include "core/molecule/errors.h"
#include "core/molecule/formula/formula.h"
#include "core/protein/index_maps/residue_index_map.h"
#include "core/protein/inline/inline_modifications.h"
#include "core/protein/model/protein.h"
#include "core/protein/model/residue_record.h"
#include "core/protein/residues/residue_definitions.h"

namespace quorvane {
namespace {

const std::string kStreamNotOpen = "Output Gpmaw stream is not open";
// Written in place of an empty formula field, so that the name stays the fourth field of the tag.
const std::string kEmptyFormula = "H0";
// Every annotation line starts with this prefix; the reader's comments are what follows it.
const std::string kAnnotationPrefix = "\\ ";
constexpr std::size_t kAnnotationWidth = 78;
// Names longer than kMaxNameLength are cut to the prefix length that utf8_prefix_length gives for
// this many bytes, and "..." is added.
constexpr std::size_t kCutNameLength = 56;

// What a side-chain end of a cycle reacts with.
struct CycleEnd {
    const LactamCycle* cycle = nullptr;
    int number = 0;
    CycleEndSites sites;
};

// For example, a thioether that is the third cycle is tagged "{thio3}".
std::string cycle_tag(const LactamCycle& cycle, int number) {
    return (cycle.is_thioether() ? "{thio" : "{cyclo") + to_string(number) + "}";
}

// Holds the state of one write and is used for one call of text().
class Writing {
  public:
    explicit Writing(const Protein& protein) : protein_(protein), map_(protein) {}

    std::string text() {
        check_writable();
        write_name_line();
        write_bridges();
        // Must run before write_residues, whose MR tags take their cycle tag and formula change
        // from cycle_ends_.
        find_cycle_ends();
        write_residues();
        write_cyclic_chains();
        write_cycles();
        write_terminal_modifications();
        // Comes after every step that writes \NT or \CT tags, since its warnings depend on the
        // counts in terminal_entries_.
        write_annotations();
        if (!protein_.id().empty()) {
            out_ << "\\ID " << protein_.id() << '\n';
        }
        // Last, because write_residues is what fills sequence_.
        write_sequence();
        return std::move(out_).str();
    }

  private:
    // The index map gives a 0-based position that counts chain separators; in AC-AC the second C
    // is at position 5.
    int position(const Residue& residue) const { return map_.position_of(residue) + 1; }

    // Refuses empty chains and thioether ends at an N-terminal before any text is made, since
    // neither can be written as a GPMAW line.
    void check_writable() const {
        for (const auto& chain : protein_.chains()) {
            throw_unless<GpmawWriterError>(!chain->residues().empty(), [&] {
                return std::string("Chain ") + chain->locant() +
                       " has no residues; a GPMAW file cannot hold an empty chain.";
            });
        }
        for (const auto& cycle : protein_.lactam_cycles()) {
            for (int e = 0; e < 2; ++e) {
                throw_unless<GpmawWriterError>(
                    !cycle->is_thioether() ||
                        cycle->endpoint_terminal_index(e) != ChainTerminal::kN,
                    [&] {
                        return std::string("A thioether bond at the N-terminal of chain ") +
                               cycle->endpoint_residue(e)->chain()->locant() +
                               " cannot be written: GPMAW has no tag for it.";
                    });
            }
        }
    }

    void write_name_line() {
        std::string name = one_line(protein_.name);
        if (name.size() > GpmawWriter::kMaxNameLength) {
            name = name.substr(0, utf8_prefix_length(name, kCutNameLength)) + "...";
        }
        out_ << name << "$\n";
    }

    // The smaller position is written first, because the reader refuses a 'from' position greater
    // than 'to'. bridged_ marks the cysteines that need no explicit hydrogen tag in
    // write_residues.
    void write_bridges() {
        for (const auto& bridge : protein_.disulfide_bridges()) {
            const int one = position(*bridge->from());
            const int two = position(*bridge->to());
            out_ << "\\SS " << std::min(one, two) << ' ' << std::max(one, two) << '\n';
            bridged_.insert(bridge->from());
            bridged_.insert(bridge->to());
        }
    }

    // "residue 5", and the record of a modified residue, whose structure decides what it
    // offers: "residue 5 ('Hyl')".
    std::string residue_text(const Residue& residue) const {
        std::string text = "residue " + to_string(position(residue));
        if (residue.modification()) {
            text += " ('" + residue.modification()->name + "')";
        }
        return text;
    }

    std::string cycle_text(const LactamCycle& cycle) const {
        return "Cycle from " + residue_text(*cycle.endpoint_residue(0)) + " to " +
               residue_text(*cycle.endpoint_residue(1)) + ".";
    }

    // number goes up for every cycle, so it matches the numbering in write_cycles. Only endpoints
    // for which residue_endpoint gives a residue enter the map; terminal ends are tagged later by
    // write_cycles.
    void find_cycle_ends() {
        int number = 0;
        for (const auto& cycle : protein_.lactam_cycles()) {
            ++number;
            for (int e = 0; e < 2; ++e) {
                if (const Residue* residue = cycle->residue_endpoint(e)) {
                    cycle_ends_[residue] = reactive_sites(*residue, *cycle, number);
                }
            }
        }
    }

    // The sites of the residue's own structure: its modification's, else the residue's.
    CycleEnd reactive_sites(const Residue& residue, const LactamCycle& cycle, int number) const {
        CycleEndSites sites;
        try {
            sites = cycle_end_sites(residue.residue_number(), residue.modification().get(),
                                    cycle.is_thioether());
        } catch (const MoleculeMapperError& error) {
            throw GpmawWriterError("Invalid cyclization attempt on " + residue_text(residue) +
                                   ": " + error.what());
        }
        throw_unless<GpmawWriterError>(sites.count() > 0, [&] {
            return "Invalid cyclization - residue has no reactive sites: " + cycle_text(cycle);
        });
        throw_unless<GpmawWriterError>(sites.count() == 1, [&] {
            return std::string("Invalid cyclization - residue has both ") +
                   (cycle.is_thioether() ? "sulfur and OH" : "amino and acid") +
                   " site: " + cycle_text(cycle);
        });
        return {&cycle, number, sites};
    }

    // All fields stay within kMaxFieldLength.
    static void check_field(const std::string& formula, const std::string& name) {
        throw_unless<GpmawWriterError>(formula.size() <= GpmawWriter::kMaxFieldLength, [&] {
            return "The formula '" + formula + "' is too long (max. " +
                   to_string(GpmawWriter::kMaxFieldLength) + " characters).";
        });
        throw_unless<GpmawWriterError>(name.size() <= GpmawWriter::kMaxFieldLength, [&] {
            return "The resulting modification name '" + name + "' is too long (max. " +
                   to_string(GpmawWriter::kMaxFieldLength) + " characters).";
        });
        // The reader ends the name field at a blank and would map only the first word.
        throw_unless<GpmawWriterError>(name.find(' ') == std::string::npos, [&] {
            return "The modification name '" + name +
                   "' holds a blank, which would end its field in a GPMAW file.";
        });
    }

    // Writes one tag line with single blanks between its fields, after replacing an empty formula
    // with H0 and checking both fields.
    void write_tag(const char* tag, int at, std::string formula, const std::string& name) {
        if (formula.empty()) {
            formula = kEmptyFormula;
        }
        check_field(formula, name);
        out_ << tag << ' ' << at << ' ' << formula << ' ' << name << '\n';
    }

    // Appends each residue's letter to sequence_ and writes at most one MR line for it: a full tag
    // for a modified residue or cycle end, the explicit hydrogen tag for an unbridged cysteine, or
    // a bare {d}.
    void write_residues() {
        for (const auto& chain : protein_.chains()) {
            for (const auto& residue_ptr : chain->residues()) {
                const Residue& residue = *residue_ptr;
                sequence_ += residue.letter();
                const int at = position(residue);
                const auto& modification = residue.modification();
                const auto end = cycle_ends_.find(&residue);
                // The name is followed by the cycle tag and then {d}, giving names such as
                // "AcK{cyclo1}{d}", the order the reader takes.
                if (modification || end != cycle_ends_.end()) {
                    std::string name = modification ? modification->name : "";
                    std::string formula = modification ? modification->gpmaw_formula : "";
                    if (end != cycle_ends_.end()) {
                        // What the bond takes away: OH of an acid or hydroxyl, H of an amine or
                        // thiol.
                        static const Formula hydroxyl("-O1H1");
                        static const Formula hydrogen("-H1");
                        Formula sum(formula);
                        // For example, AcK with C2H2O1 ending a lactam at its amino site gives
                        // "C2H1O1"; a plain lysine with an empty formula gives "-H1".
                        sum.add(end->second.sites.acid || end->second.sites.oh ? hydroxyl
                                                                               : hydrogen);
                        formula = sum.gpmaw_text();
                        name += cycle_tag(*end->second.cycle, end->second.number);
                    }
                    if (residue.dform()) {
                        name += "{d}";
                    }
                    write_tag("\\MR", at, formula, name);
                } else if (residue.residue_number() == kCysteine && !bridged_.contains(&residue)) {
                    out_ << "\\MR " << at << " H1 Hydrogen" << (residue.dform() ? "{d}" : "")
                         << '\n';
                } else if (residue.dform()) {
                    out_ << "\\MR " << at << " {d}\n";
                }
            }
            // A separator follows every chain, and write_sequence removes the last one.
            sequence_ += '-';
        }
    }

    // Head-to-tail chains are numbered after all lactam cycles so that the tags stay distinct:
    // with two cycles and chain index 0 the tag is {cyclo3}. Each chain gets an \SS line between
    // its first and last residue plus matching \NT and \CT tags with H0.
    void write_cyclic_chains() {
        const int cycles = static_cast<int>(protein_.lactam_cycles().size());
        for (const auto& chain : protein_.chains()) {
            if (!chain->cyclic()) {
                continue;
            }
            const std::string tag = "{cyclo" + to_string(cycles + 1 + chain->index()) + "}";
            const int first = position(*chain->residues().front());
            const int last = position(*chain->residues().back());
            out_ << "\\SS " << first << ' ' << last << '\n';
            write_tag("\\NT", first, "", tag);
            write_tag("\\CT", last, "", tag);
            ++terminal_entries_[ChainTerminal::kN];
            ++terminal_entries_[ChainTerminal::kC];
        }
    }

    // Writes the \SS line of every cycle, and \NT or \CT tags for its terminal ends; its
    // side-chain ends were already tagged by write_residues.
    void write_cycles() {
        int number = 0;
        for (const auto& cycle : protein_.lactam_cycles()) {
            ++number;
            const int one = position(*cycle->endpoint_residue(0));
            const int two = position(*cycle->endpoint_residue(1));
            out_ << "\\SS " << std::min(one, two) << ' ' << std::max(one, two) << '\n';
            for (int e = 0; e < 2; ++e) {
                const int terminal = cycle->endpoint_terminal_index(e);
                if (terminal != LactamCycle::kSideChain) {
                    write_tag(terminal == ChainTerminal::kN ? "\\NT" : "\\CT",
                              position(*cycle->endpoint_residue(e)), "", cycle_tag(*cycle, number));
                    ++terminal_entries_[terminal];
                }
            }
        }
    }

    // Writes the modified ends of every chain and counts each in terminal_entries_.
    void write_terminal_modifications() {
        for (const auto& chain : protein_.chains()) {
            for (const int terminal : {ChainTerminal::kN, ChainTerminal::kC}) {
                const ChainTerminal* end = chain->terminal(terminal);
                if (!end->modification()) {
                    continue;
                }
                write_tag(terminal == ChainTerminal::kN ? "\\NT" : "\\CT",
                          position(*end->residue()), end->modification()->gpmaw_formula,
                          end->modification()->name);
                ++terminal_entries_[terminal];
            }
        }
    }

    // An empty comment is written as a bare prefix line, which reads back as an empty comment.
    // Each wrapped line is checked after its two-character prefix, so that no comment can open an
    // inline modification block when read.
    void write_annotation(const std::string& text) {
        if (text.empty()) {
            out_ << kAnnotationPrefix << '\n';
            return;
        }
        std::ostringstream lines;
        write_wrapped_utf8(text, lines, kAnnotationPrefix, kAnnotationWidth);
        std::istringstream check(lines.str());
        for (std::string line; std::getline(check, line);) {
            throw_unless<GpmawWriterError>(trim(line.substr(2)) != kInlineModBegin, [&] {
                return "The comment line '" + line.substr(2) +
                       "' would read back as the start of the inline modification data.";
            });
        }
        out_ << lines.str();
    }

    // A warning is added when more than one tag of a terminal kind was written across all chains.
    // The block is left out when there are no warnings, comments or inline definitions; otherwise
    // the warnings come first, then the comments, then the inline block between its markers.
    void write_annotations() {
        std::vector<std::string> warnings;
        for (const int terminal : {ChainTerminal::kN, ChainTerminal::kC}) {
            if (terminal_entries_[terminal] > 1) {
                warnings.push_back(std::string("WARNING: Multiple ") +
                                   (terminal == ChainTerminal::kN ? "N" : "C") +
                                   "-terminal modifications present.");
            }
        }
        const bool inline_mods = protein_.inline_translator() != nullptr;
        if (warnings.empty() && protein_.comments().empty() && !inline_mods) {
            return;
        }
        out_ << "\\AN\n";
        for (const std::string& warning : warnings) {
            write_wrapped_utf8(warning, out_, kAnnotationPrefix, kAnnotationWidth);
        }
        for (const std::string& comment : protein_.comments()) {
            write_annotation(one_line(comment));
        }
        if (inline_mods) {
            write_wrapped_utf8(kInlineModBegin, out_, kAnnotationPrefix, kAnnotationWidth);
            std::ostringstream definitions;
            write_inline_mods(protein_, definitions, '|');
            const std::string text = definitions.str();
            if (!text.empty()) {
                // substr(1) drops the separator that write_inline_mods puts before the first
                // definition.
                write_wrapped_utf8(std::string_view(text).substr(1), out_, kAnnotationPrefix,
                                   kAnnotationWidth);
            }
            write_wrapped_utf8(kInlineModEnd, out_, kAnnotationPrefix, kAnnotationWidth);
        }
        out_ << "\\END\n";
    }

    // Replaces the last chain separator with '*' and cuts the text into lines of
    // kSequenceLineLength; a protein with no chains gives "*" alone.
    void write_sequence() {
        if (!sequence_.empty()) {
            sequence_.pop_back();
        }
        sequence_ += '*';
        for (std::size_t start = 0; start < sequence_.size();
             start += GpmawWriter::kSequenceLineLength) {
            out_ << sequence_.substr(start, GpmawWriter::kSequenceLineLength) << '\n';
        }
    }

    const Protein& protein_;
    GpmawIndexMap map_;
    std::ostringstream out_;
    std::set<const Residue*> bridged_;
    std::map<const Residue*, CycleEnd> cycle_ends_;
    std::string sequence_;
    // Counts the \NT and \CT tags written so far, indexed by ChainTerminal::kN and kC.
    int terminal_entries_[2] = {0, 0};
};

}  // namespace

GpmawWriter::GpmawWriter() : StreamWriter<GpmawWriterError>(kStreamNotOpen) {}

GpmawWriter& GpmawWriter::instance() {
    // A function-local static, made on first use and shared by every caller.
    static GpmawWriter writer;
    return writer;
}

void GpmawWriter::write(const Protein& protein, std::ostream& out) {
    // A record's formula counts two joins only where the record can take them; refused, it is
    // named as every build of the protein names it.
    for (const auto& chain : protein.chains()) {
        for (const auto& residue : chain->residues()) {
            check_residue_record(*residue, RecordUse::kFormulaOnly);
        }
    }
    begin_write(out);
    // Made whole before anything reaches the stream, so that a refusal leaves nothing.
    const std::string text = run_guarded([&] { return Writing(protein).text(); });
    // The finished text is put on the stream in one step.
    out << text;
}

}  // namespace quorvane

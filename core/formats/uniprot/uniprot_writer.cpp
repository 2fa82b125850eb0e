/*
 * Builds one UniProt flat-file entry for a protein in memory and writes it to the stream only once
 * the whole text exists. `UniprotWriter::write` runs a fresh `Writing`, whose `text()` emits the
 * sections in a fixed order: ID, DE, CC lines, then CHAIN, DISULFID and CROSSLNK features, then
 * per-residue MOD_RES and NON_STD features, then SQ and the sequence. `write_residues` fills
 * `sequence_` as it goes, so the SQ line and the sequence block must come after it. Anything the
 * reader would read back differently throws a `UniprotWriterError`, and nothing reaches the
 * stream.
 */
#include "core/formats/uniprot/uniprot_writer.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/text_utils.h"
#include "core/formats/common/format_text.h"
#include "core/protein/errors.h"
#include "core/protein/index_maps/residue_index_map.h"
#include "core/protein/inline/inline_modifications.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/protein/residues/residue_definitions.h"
#include "core/protein/residues/residue_table.h"
#include "core/protein/texts/protein_texts.h"

namespace quorvane {
namespace {

const std::string kStreamNotOpen = "Output uniprot stream is not open";
const std::string kCommentPrefix = "CC   ";
constexpr std::size_t kCommentWidth = 75;
constexpr std::size_t kEntryNameLength = 12;
constexpr std::size_t kSequenceLineLength = 60;
constexpr std::size_t kSequenceGroupLength = 10;
constexpr int kPyrrolysine = 22;
// Two letters plus 31 blanks make 33 columns. A continuation piece starts with the blank it was
// cut at, so its text begins in column 34, the same column as the first piece. That column is "FT
// " (5) + key (8) + blank + from (6) + blank + to (6) + seven blanks = 34.
const std::string kContinuation = "FT" + std::string(31, ' ');

std::string with_period(const std::string& text) {
    return text.empty() ? text : text + ".";
}

// A byte of the form 10xxxxxx continues a multi-byte UTF-8 character. Skipping such bytes turns
// each non-ASCII character into a single '_'.
bool is_utf8_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The id, kept whole (its characters are those of entry names), else the first twelve
// characters of the name with letters upper-cased and every other character but digits
// made '_'.
std::string entry_name(const Protein& protein) {
    if (!protein.id().empty()) {
        return protein.id();
    }
    // The loop stops at twelve output characters, not twelve input bytes. For example,
    // "caf\xc3\xa9 au lait" gives C,A,F; the lead byte becomes '_'; \xa9 is skipped; the blank
    // becomes '_'. The result is "CAF__AU_LAIT". An id is returned whole with no length limit.
    const std::string source = protein.name.empty() ? "Untitled" : protein.name;
    std::string name;
    for (std::size_t i = 0; i < source.size() && name.size() < kEntryNameLength; ++i) {
        const char c = source[i];
        if (is_utf8_continuation(c)) {
            continue;
        }
        if (is_ascii_letter(c)) {
            // Only reached for ASCII letters, so subtracting 'a' is correct for the lower-case
            // ones.
            name += static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
        } else if (is_ascii_digit(c)) {
            name += c;
        } else {
            name += '_';
        }
    }
    return name;
}

// The pieces of a description: the first for the feature line, the others, each beginning
// with the blank it was cut at, for continuation lines. Cut only between words, so that a
// word never breaks: a piece holds at most 40 characters unless one word is longer.
std::vector<std::string> description_pieces(const std::string& description) {
    const std::size_t width = UniprotWriter::kDescriptionWidth;
    std::vector<std::string> pieces;
    std::string rest = description;
    bool first = true;
    // A rest of exactly 40 characters stays whole. So a 39-character name plus its period still
    // fits on the feature line.
    while (rest.size() > width) {
        // Takes the last blank at index 39 or earlier, so the piece before it holds at most 39
        // characters. For a continuation piece, index 0 is the blank that piece already starts
        // with, so cutting there would make no progress.
        std::size_t cut = rest.rfind(' ', width - 1);
        if (cut == std::string::npos || (!first && cut == 0)) {
            // No usable blank within the width: cut at the first blank after it, so a long word
            // stays whole. For example, 45 'w's then " and a tail." gives a first piece of 45
            // characters.
            cut = rest.find(' ', width);
        }
        if (cut == std::string::npos) {
            // No blank left at all: the rest, however long, becomes the last piece.
            break;
        }
        pieces.push_back(rest.substr(0, cut));
        // Erasing up to the blank, not past it, keeps the blank at the front of the next piece.
        // That is how the reader can rejoin the pieces with their original spacing.
        rest.erase(0, cut);
        first = false;
    }
    pieces.push_back(rest);
    return pieces;
}

std::string capitalised(std::string_view name) {
    std::string text(name);
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    return text;
}

// Holds the per-entry state for one write: the output text and the sequence built by
// `write_residues`. Both accumulate, so a `Writing` serves a single `text()` call.
class Writing {
  public:
    explicit Writing(const Protein& protein) : protein_(protein), map_(protein) {}

    std::string text() {
        // Runs before any output. An empty chain would otherwise reach `front()` and `back()` on
        // an empty residue list in the CHAIN loop.
        check_writable();
        // The declared length comes from the index map, while the SQ length is `sequence_.size()`
        // after `write_residues`. The two are separate counts of the same entry.
        out_ << "ID   " << entry_name(protein_) << "  Unreviewed;  " << map_.full_length()
             << " AA.\n";
        if (!protein_.name.empty()) {
            out_ << "DE   " << one_line(protein_.name) << '\n';
        }
        write_comments();
        for (const auto& chain : protein_.chains()) {
            // Positions are 1-based over the whole entry, including leading and trailing
            // sequences. A chain after 24 leading residues therefore starts at 25.
            feature("CHAIN", position(*chain->residues().front()),
                    position(*chain->residues().back()), with_period(one_line(chain->name)));
        }
        for (const auto& bridge : protein_.disulfide_bridges()) {
            const int one = position(*bridge->from());
            const int two = position(*bridge->to());
            // Sorted so a bridge stated in either direction always has from ≤ to. `with_period`
            // always appends a dot, even to a name that already ends with one.
            feature("DISULFID", std::min(one, two), std::max(one, two),
                    with_period(one_line(bridge->name)));
        }
        write_cyclic_chains();
        write_cycles();
        write_residues();
        out_ << "SQ   SEQUENCE   " << sequence_.size() << " AA;  "
             << std::llround(sequence_mass(protein_)) << " MW;\n";
        write_sequence();
        out_ << "//\n";
        return std::move(out_).str();
    }

  private:
    // The map is 0-based; feature lines count from 1.
    int position(const Residue& residue) const { return map_.position_of(residue) + 1; }

    void check_writable() const {
        for (const auto& chain : protein_.chains()) {
            throw_unless<UniprotWriterError>(!chain->residues().empty(), [&] {
                return std::string("Chain ") + chain->locant() +
                       " has no residues; a CHAIN feature cannot state an empty chain.";
            });
            for (const std::string* part : {&chain->leading_sequence, &chain->trailing_sequence}) {
                for (const char c : *part) {
                    // Called only for the exception it raises on a letter that names no residue.
                    // Leading and trailing text is otherwise copied into the sequence unchecked.
                    letter2residue_number(c);
                }
            }
        }
    }

    void feature(const std::string& key, int from, int to, const std::string& description) {
        for (const int at : {from, to}) {
            // `setw(6)` only sets a minimum width. A seven-digit position such as 1000000 would
            // push the columns out of place, so it is refused instead.
            throw_unless<UniprotWriterError>(at <= UniprotWriter::kMaxPosition, [&] {
                return "Position " + to_string(at) +
                       " does not fit the six columns of a feature line.";
            });
        }
        // Key padded left to eight columns, positions right-aligned in six. A feature without a
        // description ends right after the second position.
        out_ << "FT   " << std::left << std::setw(8) << key << std::right << ' ' << std::setw(6)
             << from << ' ' << std::setw(6) << to;
        if (!description.empty()) {
            const std::vector<std::string> pieces = description_pieces(description);
            out_ << "       " << pieces[0];
            for (std::size_t i = 1; i < pieces.size(); ++i) {
                out_ << '\n' << kContinuation << pieces[i];
            }
        }
        out_ << '\n';
    }

    // An empty comment still yields a bare "CC   " line, so it is not lost.
    void comment_lines(const std::string& text) {
        if (text.empty()) {
            out_ << kCommentPrefix << '\n';
            return;
        }
        std::ostringstream lines;
        // Wrapped into a scratch stream first so every resulting line can be checked before
        // anything is added to the entry.
        write_wrapped_utf8(text, lines, kCommentPrefix, kCommentWidth);
        std::istringstream check(lines.str());
        for (std::string line; std::getline(check, line);) {
            // Drops "CC" and trims, as the reader presumably compares. A comment such as " **
            // …begin **", with a leading blank, would otherwise read as a marker.
            const std::string content = trim(line.substr(2));
            throw_unless<UniprotWriterError>(
                content != kInlineModBegin && content != kInlineModEnd, [&] {
                    return "The comment line '" + line.substr(kCommentPrefix.size()) +
                           "' would read back as a marker of the inline modification data.";
                });
        }
        out_ << lines.str();
    }

    void write_comments() {
        for (const std::string& comment : protein_.comments()) {
            comment_lines(one_line(comment));
        }
        // The marker block is written only when the protein has an inline translator.
        if (protein_.inline_translator() == nullptr) {
            return;
        }
        write_wrapped_utf8(kInlineModBegin, out_, kCommentPrefix, kCommentWidth);
        std::ostringstream definitions;
        write_inline_mods(protein_, definitions, '|');
        const std::string text = definitions.str();
        if (!text.empty()) {
            // The first character of the definitions text is not written.
            write_wrapped_utf8(std::string_view(text).substr(1), out_, kCommentPrefix,
                               kCommentWidth);
        }
        write_wrapped_utf8(kInlineModEnd, out_, kCommentPrefix, kCommentWidth);
    }

    // "/EndpointOne=Terminal"; on a one-residue chain, whose one residue carries both ends,
    // the end is named.
    static std::string endpoint_qualifier(const char* endpoint, const ChainTerminal& end) {
        std::string value = "Terminal";
        // Only a one-residue chain has both ends on the same residue, so only there does
        // "Terminal" leave the end unclear.
        if (end.chain()->residues().size() == 1) {
            value = end.terminal_index() == ChainTerminal::kN ? "N-terminal" : "C-terminal";
        }
        return std::string(" /Endpoint") + endpoint + "=" + value;
    }

    void write_cyclic_chains() {
        for (const auto& chain : protein_.chains()) {
            // A cyclic chain is stated as a crosslink from its first to its last residue, with
            // both endpoints marked terminal.
            if (chain->cyclic()) {
                feature("CROSSLNK", position(*chain->residues().front()),
                        position(*chain->residues().back()),
                        "Cyclization." +
                            endpoint_qualifier("One", *chain->terminal(ChainTerminal::kN)) +
                            endpoint_qualifier("Two", *chain->terminal(ChainTerminal::kC)));
            }
        }
    }

    void write_cycles() {
        for (const auto& cycle : protein_.lactam_cycles()) {
            int first = 0;
            int second = 1;
            // Orders the endpoints by position so from ≤ to. The "One" and "Two" qualifiers follow
            // that order. For example, "H-G-(thio1).H-C(thio1)-OH" puts the C-terminal end of G at
            // 1 and marks it EndpointOne.
            if (position(*cycle->endpoint_residue(1)) < position(*cycle->endpoint_residue(0))) {
                std::swap(first, second);
            }
            std::string description = cycle->is_thioether() ? "Thioether." : "Cyclization.";
            if (const ChainTerminal* end = cycle->terminal_endpoint(first)) {
                description += endpoint_qualifier("One", *end);
            }
            if (const ChainTerminal* end = cycle->terminal_endpoint(second)) {
                description += endpoint_qualifier("Two", *end);
            }
            feature("CROSSLNK", position(*cycle->endpoint_residue(first)),
                    position(*cycle->endpoint_residue(second)), description);
        }
    }

    // The residue's modification and D form as a MOD_RES description reads them: a name of
    // the modification (its UniProt name where it has one) with "/D-form" where the name does
    // not say it, or "D-" + the residue's name for an unmodified D form.
    struct ResidueText {
        std::string name;
        std::string qualifiers;  // "" or " /D-form"
    };

    static ResidueText residue_text(const Residue& residue) {
        const auto& modification = residue.modification();
        // Callers reach here only for modified or D-form residues, so an unmodified residue here
        // is a D form. For example, "D-alanine".
        if (!modification) {
            return {"D-" + std::string(residue_definition(residue.residue_number()).name), ""};
        }
        // A D-specific UniProt name already says D, so no qualifier is added. For example, D PhosS
        // gives "D-phosphoserine", while D PhosT has no such name and gives "Phosphothreonine.
        // /D-form".
        if (residue.dform() && !modification->uniprot_name_dform.empty()) {
            return {modification->uniprot_name_dform, ""};
        }
        const std::string& name =
            modification->uniprot_name.empty() ? modification->name : modification->uniprot_name;
        return {name, residue.dform() ? " /D-form" : ""};
    }

    // The UniProt terminal name of the end with its residue, when the reader will take it
    // back as just that; "" otherwise.
    std::string terminal_complex_name(const ChainTerminal& end, const Residue& residue) const {
        const auto& terminal = end.modification();
        const auto& modification = residue.modification();
        // The reader takes the records of a terminal name from the default registry.
        if (!terminal->is_default_translator() ||
            (modification && !modification->is_default_translator())) {
            return "";
        }
        const ModificationTranslator& registry = default_translator();
        std::string name;
        try {
            name = registry.terminal_complex_uniprot_name(
                end.terminal_index(), terminal->name, modification ? 0 : residue.residue_number(),
                modification ? modification->name : "", residue.dform());
        } catch (const ModificationTranslatorError&) {
            return "";
        }
        // The reader tries a name as a residue modification and a D form first, and on a
        // one-residue chain as an N-terminal name before a C-terminal one.
        char transform = ModificationTranslator::kNotFound;
        // A name that reads back as a residue modification, or as "D-" plus a residue name, would
        // lose the terminal modification. Such a name is refused.
        if (registry.try_any_name2modification(name, transform, protein_.inline_translator()) ||
            (name.starts_with("D-") &&
             residue_table().name_map.contains(std::string_view(name).substr(2)))) {
            return "";
        }
        // A C end at index 0 is a one-residue chain. There the reader tries the N-terminal reading
        // first, so a name that parses that way is refused for the C end.
        if (end.terminal_index() == ChainTerminal::kC && residue.index() == 0) {
            try {
                registry.name2terminal_mod_complex(name, ChainTerminal::kN);
                return "";
            } catch (const ModificationTranslatorError&) {
            }
        }
        return name;
    }

    void write_terminal_residue(const Residue& residue, int at) {
        Chain* chain = residue.chain();
        const bool plain = !residue.modification() && !residue.dform();
        bool residue_stated = false;
        // N is handled before C, so on a one-residue chain the N end gets the first chance to
        // state the residue through a terminal name.
        for (const int terminal : {ChainTerminal::kN, ChainTerminal::kC}) {
            const ChainTerminal& end = *chain->terminal(terminal);
            if (!end.modification() || end.residue() != &residue) {
                continue;
            }
            // A terminal name states the residue too, which may be stated once only.
            const std::string complex = terminal_complex_name(end, residue);
            // A terminal name is used if the residue has not been stated yet, or if it is plain (a
            // plain residue adds nothing to state twice). For example, "[Acetyl]-A-[Amide]" gives
            // two terminal names, while "[Acetyl]-{d}A-[Amide]" gives "N-acetyl-D-alanine" and
            // then "/C-terminal=Amide".
            if (!complex.empty() && (!residue_stated || plain)) {
                feature("MOD_RES", at, at, complex + ".");
                residue_stated = true;
                continue;
            }
            std::string description;
            // The first qualifier line of a modified or D residue carries its name as well, such
            // as "AcK. /N-terminal=Acetyl". A later line carries only the qualifier.
            if (!plain && !residue_stated) {
                const ResidueText text = residue_text(residue);
                description = text.name + "." + text.qualifiers + " ";
                residue_stated = true;
            }
            description += (terminal == ChainTerminal::kN ? "/N-terminal=" : "/C-terminal=") +
                           end.modification()->name;
            feature("MOD_RES", at, at, description);
        }
    }

    void write_residues() {
        for (const auto& chain : protein_.chains()) {
            sequence_ += chain->leading_sequence;
            for (const auto& residue_ptr : chain->residues()) {
                const Residue& residue = *residue_ptr;
                sequence_ += residue.letter();
                const int at = position(residue);
                // The last residue is found by address, so a one-residue chain counts as modified
                // at either end.
                const bool terminal_modified =
                    (residue.index() == 0 && chain->terminal(ChainTerminal::kN)->modification()) ||
                    (&residue == chain->residues().back().get() &&
                     chain->terminal(ChainTerminal::kC)->modification());
                if (terminal_modified) {
                    write_terminal_residue(residue, at);
                } else if (!residue.modification() && !residue.dform() &&
                           (residue.residue_number() == kSelenocysteine ||
                            residue.residue_number() == kPyrrolysine)) {
                    feature("NON_STD", at, at,
                            capitalised(residue_definition(residue.residue_number()).name) + ".");
                } else if (residue.modification() || residue.dform()) {
                    const ResidueText text = residue_text(residue);
                    feature("MOD_RES", at, at, text.name + "." + text.qualifiers);
                }
            }
            sequence_ += chain->trailing_sequence;
        }
    }

    void write_sequence() {
        std::size_t start = 0;
        // `do`/`while` ensures an empty sequence still gives one line of four blanks. Each group
        // adds its own leading blank, so a line starts in column six. For example, 110 residues
        // give lines of 60 and 50.
        do {
            out_ << "    ";
            const std::size_t end = std::min(start + kSequenceLineLength, sequence_.size());
            for (std::size_t group = start; group < end; group += kSequenceGroupLength) {
                out_ << ' ' << sequence_.substr(group, std::min(kSequenceGroupLength, end - group));
            }
            out_ << '\n';
            start = end;
        } while (start < sequence_.size());
    }

    const Protein& protein_;
    UniprotIndexMap map_;
    std::ostringstream out_;
    std::string sequence_;
};

}  // namespace

// The message passed here is what a stream that is not open reports, as the failbit test shows.
UniprotWriter::UniprotWriter() : StreamWriter<UniprotWriterError>(kStreamNotOpen) {}

UniprotWriter& UniprotWriter::instance() {
    static UniprotWriter writer;
    return writer;
}

void UniprotWriter::write(const Protein& protein, std::ostream& out) {
    // Checked before the entry is built, so an unusable stream fails without work. Failures from
    // the run, including residue-table errors, surface as `UniprotWriterError` with a "Writing to"
    // prefix, as the tests show.
    begin_write(out);
    // Made whole before anything reaches the stream, so that a refusal leaves nothing.
    const std::string text = run_guarded([&] { return Writing(protein).text(); });
    out << text;
}

}  // namespace quorvane

/*
 * Reads one UniProt-style flat-file entry into a Protein through a Parse object that holds all
 * state for one read. The ID line gives the id. Header lines up to 'SQ' give the name (DE),
 * comments and inline modification definitions (CC) and the kept features (FT). Every letter up to
 * '//' forms the sequence. Chains are cut from CHAIN or PEPTIDE features and an index map is built
 * over them; only then are disulfide, MOD_RES and CROSSLNK features applied in file order. Names
 * that map to nothing are noted as reading goes on, and throw_if_unmapped runs once all features
 * are read.
 */
#include "core/formats/uniprot/uniprot_reader.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/text_utils.h"
#include "core/formats/common/format_text.h"
#include "core/protein/checks/modification_checks.h"
#include "core/protein/errors.h"
#include "core/protein/index_maps/residue_index_map.h"
#include "core/protein/inline/inline_modifications.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/protein/residues/residue_definitions.h"
#include "core/protein/residues/residue_table.h"

namespace quorvane {
namespace {

// Passed to the base reader by the constructor at the end of the file.
const std::string kStreamNotOpen = "Input uniprot stream is not open";

// Keys are eight characters wide, the width of columns 6-13, with trailing blanks;
// read_feature_line pads the key it reads to the same width, so a line that ends early still
// compares equal.
const std::string kKeyChain = "CHAIN   ";
const std::string kKeyPeptide = "PEPTIDE ";
const std::string kKeyDisulfide = "DISULFID";
const std::string kKeyModifiedResidue = "MOD_RES ";
const std::string kKeyCrosslink = "CROSSLNK";

// Qualifier words as split_qualifiers returns them, after a final period is dropped: '/D-form'
// flips the D form of a MOD_RES residue, and the two prefixes name a terminal modification.
const std::string kDFormQualifier = "/D-form";
const std::string kNTerminalQualifier = "/N-terminal=";
const std::string kCTerminalQualifier = "/C-terminal=";
// Crosslink endpoint prefixes. Both are thirteen characters long, so read_crosslink cuts either
// one with kEndpointOne.size().
const std::string kEndpointOne = "/EndpointOne=";
const std::string kEndpointTwo = "/EndpointTwo=";
// The endpoint values read_crosslink accepts. 'Terminal' leaves the end to be chosen from the
// residue's place in its chain.
const std::string kTerminal = "Terminal";
const std::string kNTerminal = "N-terminal";
const std::string kCTerminal = "C-terminal";

// Evidence tags ("{ECO:0000269|PubMed:10364224}"), which entries carry since 2014 after a
// feature's description, a name or a comment, at times running on over the next line. They are
// no part of the text: each goes with the blanks before it and, where the text before it had
// ended its sentence, with the period after it; a comment's field "Evidence={...};" goes whole.
// One object follows one text over its lines. A line that the text's previous line ends in
// (given as `previous`) takes the punctuation after a tag that began this line.
class EvidenceTags {
  public:
    // Returns the text with each tag removed, carrying state from one call to the next. A period
    // after a tag is dropped only when the text before the tag ended a sentence: 'Binds zinc.
    // {ECO:...}.' gives 'Binds zinc.', while 'Phosphoserine {ECO:...}.' gives 'Phosphoserine.'.
    std::string without_tags(std::string_view text, std::string* previous = nullptr) {
        std::string kept;
        std::size_t i = 0;
        while (i < text.size()) {
            if (inside_) {
                const std::size_t close = text.find('}', i);
                if (close == std::string_view::npos) {
                    // The tag runs on past this line: the rest is dropped, and inside_ stays set
                    // so the next call skips up to the '}'.
                    break;
                }
                inside_ = false;
                i = close + 1;
                // '\0' means nothing has been kept yet, as for a tag at the very start; that
                // counts as an ended sentence.
                const bool sentence_ended = last_kept_ == '.' || last_kept_ == '\0';
                if (i < text.size() &&
                    ((field_ && text[i] == ';') || (!field_ && text[i] == '.' && sentence_ended))) {
                    ++i;
                } else if (i < text.size() && previous != nullptr && is_blank(kept) &&
                           !is_blank(*previous) &&
                           std::string_view(".;,").find(text[i]) != std::string_view::npos) {
                    drop_trailing_blanks(*previous);
                    *previous += text[i];
                    // find_first_not_of gives npos when only blanks follow; the min turns that
                    // into the end of the text.
                    i = std::min(text.find_first_not_of(' ', i + 1), text.size());
                }
                // Each tag decides its own field flag, so a later tag cannot inherit it.
                field_ = false;
                continue;
            }
            const std::size_t open = text.find(kOpen, i);
            kept.append(text.substr(i, open == std::string_view::npos ? open : open - i));
            if (open == std::string_view::npos) {
                break;
            }
            // Blanks before the tag go with it. An all-blank kept part has no last non-blank to
            // cut after, so a line's indentation stays.
            drop_trailing_blanks(kept);
            // For 'Evidence={ECO:...};' the field name is removed here, and the ';' after the
            // closing brace is removed when the tag closes.
            field_ = kept.ends_with(kField);
            if (field_) {
                kept.resize(kept.size() - kField.size());
                drop_trailing_blanks(kept);
            }
            // Recorded before the tag, so that when it closes, sentence_ended looks at the text
            // that came before it.
            note_kept(kept);
            inside_ = true;
            i = open + kOpen.size();
        }
        note_kept(kept);
        return kept;
    }

  private:
    static constexpr std::string_view kOpen = "{ECO:";
    static constexpr std::string_view kField = "Evidence=";

    static bool is_blank(std::string_view text) {
        return text.find_first_not_of(' ') == std::string_view::npos;
    }
    // Blanks that stand between text and a tag; a line's indentation stays.
    static void drop_trailing_blanks(std::string& text) {
        const std::size_t last = text.find_last_not_of(' ');
        if (last != std::string::npos) {
            text.erase(last + 1);
        }
    }
    void note_kept(std::string_view kept) {
        // Only non-blank characters count; a kept part that is all blanks leaves last_kept_ as the
        // earlier text left it.
        const std::size_t last = kept.find_last_not_of(' ');
        if (last != std::string_view::npos) {
            last_kept_ = kept[last];
        }
    }

    // True between '{ECO:' and its '}', which may lie on a later line.
    bool inside_ = false;
    bool field_ = false;     // the open tag is the value of an "Evidence=" field
    char last_kept_ = '\0';  // the last character kept, over all lines so far
};

// An endpoint qualifier "Terminal" names the chain end at its residue; a one-residue chain
// needs the end named.
constexpr int kSomeTerminal = -2;

// Whether the line is of the kind: its first two characters are the code, followed by a
// blank or the line's end.
bool is_code(std::string_view line, const char (&code)[3]) {
    // 'SQ   SEQUENCE' and a bare '//' match; 'SQX' does not, because a third character must be a
    // blank.
    return line.size() >= 2 && line[0] == code[0] && line[1] == code[1] &&
           (line.size() == 2 || line[2] == ' ');
}

// Columns first..last (1-based) as far as the line reaches. Views into the line: most lines
// are only looked at, and copying each would cost more than reading it.
std::string_view columns(std::string_view line, std::size_t first, std::size_t last) {
    // A first column past the end gives an empty view, and the last column is clamped: on a
    // 20-character line, columns 15-27 give the six characters of columns 15-20. first must be at
    // least 1.
    if (first > line.size()) {
        return {};
    }
    return line.substr(first - 1, std::min(last, line.size()) - (first - 1));
}

// Everything from column first on, or an empty view when the line is shorter.
std::string_view from_column(std::string_view line, std::size_t first) {
    return first > line.size() ? std::string_view() : line.substr(first - 1);
}

bool blank_columns(std::string_view line, std::size_t first, std::size_t last) {
    // Columns beyond the line's end count as blank.
    return columns(line, first, last).find_first_not_of(' ') == std::string_view::npos;
}

// The text without its leading and trailing blanks, as trim() but without a copy.
std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    // An all-blank text gives an empty view instead of a substr starting at npos.
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Columns 6-29 blank: the line goes on with the description of the feature before it.
bool is_continuation(std::string_view line) {
    // The key field (6-13) and the position fields (15-27) are empty, as on a description carried
    // over from the line before. A line of five characters or fewer is never a continuation.
    return line.size() > 5 && blank_columns(line, 6, 29);
}

// The layout of today's entries: keys padded to column 21, a location from column 22, and
// qualifier lines with '/' in column 22.
bool is_current_layout(std::string_view line) {
    // Older entries put the start position in columns 15-20, so at least one of columns 14-21 is
    // non-blank there. In the newer layout those columns are blank and column 22 begins the
    // location.
    return line.size() > 21 && line[21] != ' ' && blank_columns(line, 14, 21);
}

std::string without_final_period(std::string text) {
    // Only one final period is removed.
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

std::string trim_end(std::string text) {
    // An all-blank text becomes empty: find_last_not_of gives npos, and npos + 1 wraps to 0.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Blanks and a final '.' removed, and a trailing evidence note: older entries append one after
// a blank, which keeps it apart from names such as "X(Probable)".
std::string cleaned(const std::string& description) {
    // Trimmed and stripped of its final period first, so a note that ended the sentence still ends
    // the text. Only the first note in kUniprotEvidenceNotes that matches is removed.
    std::string text = without_final_period(trim(description));
    for (const std::string_view note : kUniprotEvidenceNotes) {
        if (text.ends_with(note)) {
            return trim(text.substr(0, text.size() - note.size()));
        }
    }
    return text;
}

// UniProt qualifies a modification name after a semicolon ("Phosphoserine; by CK2",
// "N6-acetyllysine; alternate"): the name is the text before it. No name holds one, so the
// cut never shortens a name that the writer wrote.
std::string without_uniprot_note(const std::string& description) {
    return description.substr(0, description.find(';'));
}

// The notes after the name: each text after a ';', without blanks and evidence note.
std::vector<std::string> uniprot_notes(const std::string& description) {
    std::vector<std::string> notes;
    // With no ';' the list is empty; 'N6-acetyllysine; alternate' gives ['alternate']. For the
    // last piece next is npos, and substr clamps the count to the end of the text.
    for (std::size_t semicolon = description.find(';'); semicolon != std::string::npos;) {
        const std::size_t next = description.find(';', semicolon + 1);
        notes.push_back(cleaned(description.substr(semicolon + 1, next - semicolon - 1)));
        semicolon = next;
    }
    return notes;
}

// How the notes limit a modification: one of several alternatives at its position, or one
// that holds only in a variant of the sequence ("in variant Raleigh").
struct ModificationScope {
    bool alternate = false;
    bool variant_only = false;
};

ModificationScope modification_scope(const std::string& description) {
    ModificationScope scope;
    for (const std::string& note : uniprot_notes(description)) {
        // A single note is enough to set either flag, and the order of the notes does not matter.
        scope.alternate = scope.alternate || note == "alternate";
        scope.variant_only = scope.variant_only || note.starts_with("in variant ");
    }
    return scope;
}

// A description split into its text and its qualifiers: the qualifiers begin at the first
// '/' that begins a word; a '/' inside a word belongs to the text.
struct SplitDescription {
    std::string text;
    std::vector<std::string> qualifiers;
};

SplitDescription split_qualifiers(const std::string& description) {
    // The first '/' at the start or after a blank begins the qualifiers: 'Phosphoserine /D-form'
    // splits into 'Phosphoserine' and ['/D-form'], while a '/' inside a word stays in the text.
    // With no such '/', slash stays npos and the whole description is the text.
    std::size_t slash = 0;
    for (slash = description.find('/'); slash != std::string::npos;
         slash = description.find('/', slash + 1)) {
        if (slash == 0 || description[slash - 1] == ' ') {
            break;
        }
    }
    SplitDescription split;
    // The text loses its trailing blanks and one final period.
    split.text = without_final_period(trim_end(description.substr(0, slash)));
    if (slash == std::string::npos) {
        return split;
    }
    const std::string rest = description.substr(slash);
    std::size_t start = 0;
    // Qualifiers are split at single blanks; the empty pieces between two blanks are skipped.
    while (start < rest.size()) {
        const std::size_t end = std::min(rest.find(' ', start), rest.size());
        if (end > start) {
            split.qualifiers.push_back(rest.substr(start, end - start));
        }
        start = end + 1;
    }
    return split;
}

struct Feature {
    // The reader's line count at the feature's line. It is set again before the feature is used,
    // so errors point at that line.
    std::uint32_t line;
    std::string key;
    std::string positions;    // columns 15-27 of the feature line: from, a blank, to
    std::string description;  // from column 35, continuation lines joined with a blank
};

struct ChainSpan {
    std::uint32_t line;
    // 1-based, inclusive positions in the entry's sequence.
    int from;
    int to;
    std::string description;
};

std::string end_name(int terminal) {
    // Any value other than ChainTerminal::kN names the C-terminal.
    return terminal == ChainTerminal::kN ? kNTerminal : kCTerminal;
}

// "K-12": the residue's letter and its place in its chain.
std::string residue_place(const Residue& residue) {
    // index() is 0-based, so index 0 shows as place 1.
    return std::string(1, residue.letter()) + "-" + to_string(residue.index() + 1);
}

}  // namespace

// Created afresh for each read, so no parse state lasts beyond one entry. It takes lines and line
// counts from the reader and fills the protein in place.
class UniprotReader::Parse {
  public:
    Parse(UniprotReader& reader, std::istream& in, Protein& protein)
        : reader_(reader), in_(in), protein_(protein) {}

    void run() {
        // The protein may hold an earlier entry, so it is emptied before anything is read.
        protein_.clear();
        read_id_line();
        read_header();
        read_sequence();
        // Chains must exist before the index map, and the map before any feature is applied,
        // because features address residues by their position in the whole sequence.
        make_chains();
        map_ = std::make_unique<UniprotIndexMap>(protein_);
        for (const Feature& feature : features_) {
            if (feature.key == kKeyDisulfide || feature.key == kKeyModifiedResidue ||
                feature.key == kKeyCrosslink) {
                // Errors raised while applying the feature then point at its own line, not at the
                // end of the sequence.
                reader_.set_line_count(feature.line);
                int from = 0;
                int to = 0;
                read_positions(feature, map_->full_length(), from, to);
                if (feature.key == kKeyDisulfide) {
                    read_disulfide(feature, from, to);
                } else if (feature.key == kKeyModifiedResidue) {
                    read_modified_residue(feature, from, to);
                } else {
                    read_crosslink(feature, from, to);
                }
            }
        }
        // Reached only after every feature has been applied, so note_unmapped has seen every name
        // that failed to map.
        reader_.throw_if_unmapped();
        protein_.normalize_crosslinks();
    }

  private:
    // The line last read, as the reader keeps it.
    const std::string& line() const { return reader_.current_line(); }
    void next_line() { reader_.next_line(in_); }

    void read_id_line() {
        next_line();
        throw_unless<UniprotReaderError>(is_code(line(), "ID"),
                                         "Uniprot files must start with an ID line");
        // The id is the first word after the code: 'ID   P1   Reviewed;' gives 'P1'.
        const std::string rest = trim(from_column(line(), 3));
        protein_.set_id(rest.substr(0, rest.find(' ')));
    }

    void read_header() {
        next_line();
        // Lines with other codes are passed over. The loop ends on 'SQ', and a '//' before it is
        // an error.
        while (!is_code(line(), "SQ")) {
            throw_unless<UniprotReaderError>(
                !is_code(line(), "//"), "The entry ends without a sequence: it has no 'SQ' line.");
            if (is_code(line(), "DE")) {
                // DE lines are read from column 6 and joined with nothing between them. name_tags_
                // follows a tag that runs from one DE line onto the next.
                protein_.name += name_tags_.without_tags(from_column(line(), 6));
            } else if (is_code(line(), "CC")) {
                read_comment_line();
            } else if (is_code(line(), "FT")) {
                read_feature_line();
            }
            next_line();
        }
        // A block opened by a CC line must be closed by one before 'SQ'.
        throw_unless<UniprotReaderError>(
            !in_inline_block_,
            "Inline modification data block not closed with an 'end' tag before the sequence.");
        // The last comment line has no following line that could still change it, so it is added
        // now.
        add_pending_comment();
        // Tags are stripped only now that continuation lines are joined, so a tag split over two
        // lines is removed whole. Each feature gets a fresh EvidenceTags, so no state passes from
        // one description to the next.
        for (Feature& feature : features_) {
            feature.description = EvidenceTags().without_tags(feature.description);
        }
    }

    void read_comment_line() {
        // Block markers are compared from column 3 with blanks trimmed.
        const std::string_view text = trimmed(from_column(line(), 3));
        if (text == kInlineModBegin) {
            throw_unless<UniprotReaderError>(
                !in_inline_block_,
                "Inline modification data block is inconsistent: A 'begin' tag was encountered "
                "while reading an inline mod data block - the previous block should be closed "
                "with an 'end' tag first.");
            in_inline_block_ = true;
            // Text left over from an earlier, unfinished definition is discarded at 'begin'.
            definition_.clear();
        } else if (text == kInlineModEnd) {
            throw_unless<UniprotReaderError>(
                in_inline_block_,
                "Inline modification data block is inconsistent: An 'end' tag was encountered "
                "but the inline mod data block was never opened with a 'begin' tag.");
            in_inline_block_ = false;
            // An empty definition, such as the one after a final '|', is not read.
            if (!definition_.empty()) {
                read_inline_mod_block(definition_, protein_);
            }
            definition_.clear();
        } else if (in_inline_block_) {
            // Inside a block each '|' ends a definition: the text before it, added to what earlier
            // lines left in definition_, is read at once. For 'a|b', the definition ending in 'a'
            // is read and 'b' waits for the next line or for 'end'. Lines are joined with nothing
            // between them.
            std::size_t start = 0;
            for (std::size_t bar = text.find('|'); bar != std::string::npos;
                 bar = text.find('|', start)) {
                definition_ += text.substr(start, bar - start);
                if (!definition_.empty()) {
                    read_inline_mod_block(definition_, protein_);
                }
                definition_.clear();
                start = bar + 1;
            }
            definition_ += text.substr(start);
        } else {
            // Ordinary comments are read from column 6. The pending comment is passed as the
            // previous line, so a tag that opens this line can move its punctuation onto it; that
            // is why each line waits one step before it is added.
            const std::string_view written = from_column(line(), 6);
            std::string comment = comment_tags_.without_tags(written, &pending_comment_);
            // A line that held evidence and nothing else is no comment line.
            if (comment.size() == written.size() || !trimmed(comment).empty()) {
                add_pending_comment();
                pending_comment_ = std::move(comment);
                comment_pending_ = true;
            }
        }
    }

    // A comment line is added once the next one could no longer change it.
    void add_pending_comment() {
        if (comment_pending_) {
            protein_.add_comment(std::move(pending_comment_));
        }
        // Cleared after the move so the string is known to be empty.
        pending_comment_.clear();
        comment_pending_ = false;
    }

    void read_feature_line() {
        // Checked on every FT line, so an entry in the newer layout fails at the first FT line
        // that matches.
        throw_unless<UniprotReaderError>(
            !is_current_layout(line()),
            "Unsupported feature-table layout: feature locations from column 22 (such as "
            "'1..246') and '/note=' lines are not read; features need the layout with "
            "positions in columns 15-20 and 22-27.");
        // A continuation line joins the last kept feature after one blank. After an ignored
        // feature it is skipped; only a continuation before any feature line is an error.
        if (is_continuation(line())) {
            throw_unless<UniprotReaderError>(
                feature_seen_,
                "feature continuation line without previous feature line to continue.");
            if (continues_kept_feature_) {
                features_.back().description.append(" ").append(from_column(line(), 35));
            }
            return;
        }
        feature_seen_ = true;
        std::string key(columns(line(), 6, 13));
        // Padded to eight so that a line ending inside the key field still compares equal to the
        // padded constants.
        key.resize(8, ' ');
        // Features of other keys are ignored whole, their positions included.
        continues_kept_feature_ = key == kKeyChain || key == kKeyPeptide || key == kKeyDisulfide ||
                                  key == kKeyModifiedResidue || key == kKeyCrosslink;
        if (continues_kept_feature_) {
            // Positions come from columns 15-27 and the description from column 35; the line count
            // is kept for error messages.
            features_.push_back({reader_.line_count(), key, std::string(columns(line(), 15, 27)),
                                 std::string(from_column(line(), 35))});
        }
    }

    void read_sequence() {
        // The 'SQ' line itself is skipped, so the counts on it are never read as letters.
        next_line();
        while (!is_code(line(), "//")) {
            const std::string& text = line();
            // Every non-blank character up to '//' is a residue letter; blanks and line breaks
            // carry no meaning.
            for (std::size_t at = 0; at < text.size(); ++at) {
                if (text[at] != ' ') {
                    // Checked here, so that a bad letter is reported at its line.
                    numbers_.push_back(letter2residue_number(text, at));
                    sequence_ += text[at];
                }
            }
            // Input that ends before a '//' line is an error.
            if (in_.fail()) {
                reader_.throw_read_error("Premature end of input");
            }
            next_line();
        }
    }

    int position(const Feature& feature, std::string_view field, const char* what) const {
        // A blank field is reported as missing, and any '?' is refused, because such a position is
        // not known for certain.
        throw_unless<UniprotReaderError>(
            !trimmed(field).empty(), [&] { return std::string("The ") + what + " is missing."; });
        // UniProt writes "?" for a position it does not know, "?5" for one it doubts.
        throw_unless<UniprotReaderError>(field.find('?') == std::string_view::npos, [&] {
            return "Unknown positions are not supported: the " + std::string(trimmed(feature.key)) +
                   " feature gives '" + std::string(trimmed(field)) + "' as its " + what + ".";
        });
        // A conversion error whose message holds '<' or '>' is reported as a fuzzy chain; any
        // other error is rethrown as it was.
        try {
            return str2int(field);
        } catch (const BadConversion& error) {
            const std::string message = error.what();
            if (message.find_first_of("<>") != std::string::npos) {
                throw UniprotReaderError("Fuzzy chains are not supported (" + message + ").");
            }
            throw;
        }
    }

    void read_positions(const Feature& feature, int upper, int& from, int& to) const {
        // positions holds line columns 15-27, so its columns 1-6 and 8-13 are line columns 15-20
        // and 22-27. Both values must lie in 1..upper, and from may equal to, as it does for a
        // single residue.
        from = position(feature, columns(feature.positions, 1, 6), "feature start position");
        to = position(feature, columns(feature.positions, 8, 13), "feature stop position");
        check_range<UniprotReaderError>(from, 1, upper, "feature start position");
        check_range<UniprotReaderError>(to, 1, upper, "feature stop position");
        throw_unless<UniprotReaderError>(
            to >= from, "feature start position cannot be greater than feature stop position.");
    }

    void make_chains() {
        const int length = static_cast<int>(sequence_.size());
        std::vector<ChainSpan> spans;
        // CHAIN features are used when there are any, and PEPTIDE features only when there are
        // none; the two kinds are never mixed.
        for (const std::string& key : {kKeyChain, kKeyPeptide}) {
            for (const Feature& feature : features_) {
                if (feature.key == key) {
                    reader_.set_line_count(feature.line);
                    // The chain's name is the feature's description without its final period.
                    ChainSpan span{feature.line, 0, 0, without_final_period(feature.description)};
                    read_positions(feature, length, span.from, span.to);
                    spans.push_back(span);
                }
            }
            if (!spans.empty()) {
                break;
            }
        }
        if (spans.empty()) {
            // An entry without chain features is one chain over its whole sequence.
            if (length > 0) {
                spans.push_back({reader_.line_count(), 1, length, ""});
            }
        }
        // Sorted by start, keeping file order for equal starts, so each chain can be checked
        // against the one before it.
        std::stable_sort(spans.begin(), spans.end(),
                         [](const ChainSpan& a, const ChainSpan& b) { return a.from < b.from; });
        for (std::size_t i = 1; i < spans.size(); ++i) {
            // A start at or before the previous end is an overlap: 1..10 followed by 10..20 fails,
            // while 1..10 followed by 11..20 passes.
            if (spans[i].from <= spans[i - 1].to) {
                reader_.set_line_count(spans[i].line);
                throw ProteinError("Chain (" + to_string(spans[i].from) + ".." +
                                   to_string(spans[i].to) + ") overlaps previous chain (" +
                                   to_string(spans[i - 1].from) + ".." +
                                   to_string(spans[i - 1].to) + ").");
            }
        }
        // Letters that no chain covers are kept as text. With 30 letters and chains 5..10 and
        // 15..25, the first chain gets leading letters 1-4, the second gets 11-14, and the last
        // chain's trailing sequence is 26-30.
        int next_free = 1;
        for (const ChainSpan& span : spans) {
            reader_.set_line_count(span.line);
            Chain* chain = protein_.add_chain(span.description,
                                              static_cast<std::size_t>(span.to - span.from + 1));
            for (int p = span.from; p <= span.to; ++p) {
                // numbers_ holds the residue number of each letter, already checked when the
                // sequence was read.
                chain->add_residue(numbers_[static_cast<std::size_t>(p - 1)]);
            }
            if (next_free < span.from) {
                chain->leading_sequence =
                    sequence_.substr(static_cast<std::size_t>(next_free - 1),
                                     static_cast<std::size_t>(span.from - next_free));
            }
            next_free = span.to + 1;
        }
        // Only when there is a chain to carry the trailing letters.
        if (!protein_.chains().empty() && next_free <= length) {
            protein_.chains().back()->trailing_sequence =
                sequence_.substr(static_cast<std::size_t>(next_free - 1));
        }
    }

    // Feature positions are 1-based, while the map is 0-based.
    Residue* residue_at(int position) const { return map_->residue_at(position - 1); }

    // A chain end that is a crosslink endpoint takes no terminal modification: the model
    // would drop the crosslink.
    bool is_crosslinked(const ChainTerminal& end) const {
        // Both ends of a cyclic chain count as crosslinked.
        if (end.chain()->cyclic()) {
            return true;
        }
        // Otherwise the end must be a terminal endpoint of one of the lactam cycles.
        for (const auto& cycle : protein_.lactam_cycles()) {
            if (cycle->terminal_endpoint(0) == &end || cycle->terminal_endpoint(1) == &end) {
                return true;
            }
        }
        return false;
    }

    void check_free_end(const ChainTerminal& end) const {
        // Used by both MOD_RES paths that set a terminal modification.
        throw_unless<UniprotReaderError>(!is_crosslinked(end), [&] {
            return "The " + end_name(end.terminal_index()) + " of chain " + end.chain()->locant() +
                   " is a crosslink endpoint and cannot carry a terminal modification.";
        });
    }

    void read_disulfide(const Feature& feature, int from, int to) {
        // An interchain bridge to a protein outside the entry ("Interchain.") names its one
        // cysteine as both ends.
        throw_unless<UniprotReaderError>(from != to, [&] {
            return "A disulfide bond to another protein is not supported: the DISULFID feature "
                   "names one cysteine (position " +
                   to_string(from) + ") as both ends.";
        });
        // The feature's text, less its final period, is stored with the bridge.
        protein_.add_disulfide_bridge(residue_at(from), residue_at(to),
                                      without_final_period(feature.description));
    }

    void read_modified_residue(const Feature& feature, int from, int to) {
        // A MOD_RES names a single residue, so from and to must agree.
        throw_unless<UniprotReaderError>(
            from == to, "MODRES feature start position cannot differ from stop position");
        // Variant-only features and later alternatives are skipped before any check on the
        // residue.
        if (!applies_to_entry(feature, from, to)) {
            return;
        }
        Residue* residue = residue_at(from);
        // Removed in this order: the final period, then everything after the first ';', then
        // blanks and an evidence note. What remains is the name and any '/' qualifiers.
        const SplitDescription description = split_qualifiers(
            cleaned(without_uniprot_note(without_final_period(feature.description))));
        const std::string& name = description.text;
        // A description made only of qualifiers is allowed; for example, '/N-terminal=...' alone
        // sets a terminal modification.
        throw_unless<UniprotReaderError>(!name.empty() || !description.qualifiers.empty(),
                                         "Empty MOD_RES line.");
        // The D form is set after the modification: a chiral modification of glycine has
        // one, glycine alone has none.
        bool dform = residue->dform();
        ResidueModificationPtr modification;
        // A name is tried in this order: as a residue modification from the shared translator or
        // the protein's own; as the D form of a plain residue; as a terminal complex when no
        // qualifiers follow. Failing all of these, it is noted as unmapped, and the qualifiers are
        // still read.
        if (!name.empty()) {
            char transform = ModificationTranslator::kNotFound;
            modification = default_translator().try_any_name2modification(
                name, transform, protein_.inline_translator());
            if (modification) {
                // A kDForm transform flips the current flag, so a D-form modification on a residue
                // already in D form leaves it in L form.
                if (transform == ModificationTranslator::kDForm) {
                    dform = !dform;
                } else if (transform != ModificationTranslator::kNoTransform) {
                    throw UniprotReaderError("'" + name +
                                             "' mapping has unsupported mod. transform '" +
                                             char_for_message(transform) + "'.");
                }
                throw_unless<UniprotReaderError>(
                    modification->residue_number == residue->residue_number(), [&] {
                        return "MOD_RES at position " + to_string(residue->index() + 1) +
                               " with name '" + name + "' maps to a '" +
                               residue_letter(modification->residue_number) +
                               "' residue, but the sequence contains a '" + residue->letter() +
                               "'.";
                    });
                // A second modification at one position fails here, unless applies_to_entry
                // skipped it as a later alternative.
                throw_unless<UniprotReaderError>(!residue->modification(), [&] {
                    return "Residue '" + residue_place(*residue) + "' is already modified.";
                });
            } else if (const int number = dform_name2residue_number(name); number > 0) {
                throw_unless<UniprotReaderError>(number == residue->residue_number(), [&] {
                    return "'" + name + "' does not match the referenced residue (" +
                           std::string(residue_definition(residue->residue_number()).name) + ").";
                });
                throw_unless<UniprotReaderError>(!residue->dform(), [&] {
                    return "'" + name +
                           "' imposes D-form transformation on residue that is already marked "
                           "as D-form.";
                });
                dform = true;
            } else if (description.qualifiers.empty() && read_terminal_complex(name, *residue)) {
                // read_terminal_complex has set the residue's D form itself; it is read back so
                // the assignment at the end keeps it.
                dform = residue->dform();
            } else {
                reader_.note_unmapped(name, "Unable to map '" + name +
                                                "' to a residue modification or a terminal "
                                                "complex.");
            }
        }
        // Qualifiers are read after the name. '/D-form' flips the current flag, so together with a
        // D-form name it gives the L form.
        for (std::string word : description.qualifiers) {
            throw_unless<UniprotReaderError>(
                word[0] == '/',
                "Invalid MODRES tag markup. All markups are expected to be prefixed with a '/'.");
            word = without_final_period(word);
            if (word == kDFormQualifier) {
                dform = !dform;
            } else if (word.starts_with(kNTerminalQualifier)) {
                read_terminal_qualifier(word.substr(kNTerminalQualifier.size()), ChainTerminal::kN,
                                        *residue);
            } else if (word.starts_with(kCTerminalQualifier)) {
                read_terminal_qualifier(word.substr(kCTerminalQualifier.size()), ChainTerminal::kC,
                                        *residue);
            }
        }
        if (modification) {
            residue->set_modification(modification);
        }
        residue->set_dform(dform);
    }

    // Whether a MOD_RES or CROSSLNK feature is about the entry's own sequence: not one that
    // holds only in a variant, and not a further alternative at a position whose first
    // alternative was taken. UniProt lists a lysine's isopeptide bond to ubiquitin among the
    // alternatives of its modifications.
    bool applies_to_entry(const Feature& feature, int from, int to) {
        // With position 12 read first as 'N6-acetyllysine; alternate' and then as
        // 'N6-succinyllysine; alternate', the first is applied and records 12, and the second is
        // skipped. A crosslink records both of its positions; features that are not alternatives
        // are never recorded.
        const ModificationScope scope =
            modification_scope(without_final_period(feature.description));
        if (scope.variant_only) {
            return false;
        }
        if (!scope.alternate) {
            return true;
        }
        if (alternate_positions_.contains(from) || alternate_positions_.contains(to)) {
            return false;
        }
        alternate_positions_.insert({from, to});
        return true;
    }

    // A UniProt terminal name at a chain end; false when the name is none at this residue.
    bool read_terminal_complex(const std::string& name, Residue& residue) {
        Chain* chain = residue.chain();
        // Each end whose residue is this one is tried, N first; on a one-residue chain both ends
        // are tried. A name the translator rejects for one end is still tried at the other.
        for (const int terminal : {ChainTerminal::kN, ChainTerminal::kC}) {
            ChainTerminal* end = chain->terminal(terminal);
            if (end->residue() != &residue) {
                continue;
            }
            TerminalComplex complex;
            try {
                complex = default_translator().name2terminal_mod_complex(name, terminal);
            } catch (const ModificationTranslatorError&) {
                continue;
            }
            ResidueModificationPtr modification;
            int number = complex.residue_number;
            // A residue number of 0 means the complex names its residue part as a modification,
            // and that modification's residue number is what gets checked.
            if (number == 0) {
                modification =
                    default_translator().name2modification(complex.residue_modification_name);
                number = modification->residue_number;
            }
            throw_unless<UniprotReaderError>(number == residue.residue_number(), [&] {
                return "'" + name + "' maps to a '" + residue_letter(number) +
                       "' residue, but the sequence contains a '" + residue.letter() + "'.";
            });
            // The end must be unmodified and not a crosslink endpoint, and the residue must be
            // unmodified and in L form, before anything is set.
            throw_unless<UniprotReaderError>(!end->modification(), [&] {
                return std::string(1, terminal == ChainTerminal::kN ? 'N' : 'C') +
                       "-terminal is already modified.";
            });
            check_free_end(*end);
            throw_unless<UniprotReaderError>(!residue.modification(), [&] {
                return "Residue '" + residue_place(residue) + "' is already modified.";
            });
            throw_unless<UniprotReaderError>(!residue.dform(), [&] {
                return "Residue '" + residue_place(residue) + "' is already D-form transformed.";
            });
            if (modification) {
                residue.set_modification(modification);
            }
            // The complex decides the D form, which is why the caller reads it back.
            residue.set_dform(complex.d_form);
            end->set_modification(default_translator().name2terminal_modification(
                complex.terminal_modification_name, terminal));
            return true;
        }
        return false;
    }

    void read_terminal_qualifier(const std::string& name, int terminal, Residue& residue) {
        const std::string& qualifier =
            terminal == ChainTerminal::kN ? kNTerminalQualifier : kCTerminalQualifier;
        throw_unless<UniprotReaderError>(
            !name.empty(), [&] { return "Missing modification name after '" + qualifier + "'."; });
        TerminalModificationPtr modification =
            default_translator().try_any_name2terminal_modification(name, terminal,
                                                                    protein_.inline_translator());
        // An unknown name is noted and skipped, and the rest of the feature is still read.
        if (!modification) {
            reader_.note_unmapped(name, "Unable to map '" + name + "' to " +
                                            (terminal == ChainTerminal::kN ? "an " : "a ") +
                                            end_name(terminal) + " modification.");
            return;
        }
        Chain* chain = residue.chain();
        ChainTerminal* n_end = chain->terminal(ChainTerminal::kN);
        ChainTerminal* c_end = chain->terminal(ChainTerminal::kC);
        // The residue must end its chain on the named side. The two checks give separate messages
        // for a residue inside the chain and for one at the other end; on a one-residue chain both
        // pass.
        throw_unless<UniprotReaderError>(
            n_end->residue() == &residue || c_end->residue() == &residue,
            "Terminal tag is attempted associated with a non-terminal residue.");
        ChainTerminal* end = chain->terminal(terminal);
        throw_unless<UniprotReaderError>(
            end->residue() == &residue,
            terminal == ChainTerminal::kN
                ? "N-terminal tag is attempted associated with a C-terminal residue."
                : "C-terminal tag is attempted associated with an N-terminal residue.");
        throw_unless<UniprotReaderError>(!end->modification(), "Terminal is already modified.");
        check_free_end(*end);
        end->set_modification(modification);
    }

    void read_crosslink(const Feature& feature, int from, int to) {
        if (!applies_to_entry(feature, from, to)) {
            return;
        }
        Residue* residues[2] = {residue_at(from), residue_at(to)};
        const SplitDescription description = split_qualifiers(
            cleaned(without_uniprot_note(without_final_period(feature.description))));
        // Endpoints without a qualifier stay on side chains.
        int terminals[2] = {LactamCycle::kSideChain, LactamCycle::kSideChain};
        for (std::string word : description.qualifiers) {
            throw_unless<UniprotReaderError>(
                word[0] == '/',
                "Invalid CROSSLNK tag markup. All markups are expected to be prefixed with a "
                "'/'.");
            word = without_final_period(word);
            // Only '/EndpointOne=' and '/EndpointTwo=' are accepted, with the value 'Terminal',
            // 'N-terminal' or 'C-terminal'; any other word fails. Both prefixes have the same
            // length, so one size cuts either.
            const int endpoint = word.starts_with(kEndpointOne)   ? 0
                                 : word.starts_with(kEndpointTwo) ? 1
                                                                  : -1;
            const std::string value = endpoint < 0 ? "" : word.substr(kEndpointOne.size());
            int terminal = LactamCycle::kSideChain;
            if (value == kTerminal) {
                terminal = kSomeTerminal;
            } else if (value == kNTerminal) {
                terminal = ChainTerminal::kN;
            } else if (value == kCTerminal) {
                terminal = ChainTerminal::kC;
            }
            throw_unless<UniprotReaderError>(endpoint >= 0 && terminal != LactamCycle::kSideChain,
                                             [&] {
                                                 return "Invalid crosslink markup '" + word +
                                                        "'. Only cyclo endpoint flags are "
                                                        "supported.";
                                             });
            terminals[endpoint] = terminal;
        }
        const std::string& type = description.text;
        // 'Thioether' gives a thioether bridge and 'Cyclization' a lactam; any other type fails.
        int kind = LactamCycle::kLactam;
        if (type == "Thioether") {
            kind = LactamCycle::kThioether;
        } else {
            throw_unless<UniprotReaderError>(type == "Cyclization", [&] {
                return "Unsupported crosslink type '" + type + "'.";
            });
        }
        for (int e = 0; e < 2; ++e) {
            Residue& residue = *residues[e];
            Chain* chain = residue.chain();
            // 'Terminal' becomes N at index 0 and C everywhere else, so on a one-residue chain it
            // names the N end. The check below then requires the residue to sit at that end: in a
            // chain of five, index 4 gives C and passes, while index 2 gives C and fails.
            if (terminals[e] == kSomeTerminal) {
                terminals[e] = residue.index() == 0 ? ChainTerminal::kN : ChainTerminal::kC;
            }
            if (terminals[e] == LactamCycle::kSideChain) {
                continue;
            }
            const ChainTerminal* end = chain->terminal(terminals[e]);
            throw_unless<UniprotReaderError>(end->residue() == &residue, [&] {
                return std::string("Crosslink endpoint ") + (e == 0 ? "one" : "two") +
                       " names the " + end_name(terminals[e]) + " of chain " + chain->locant() +
                       ", which is not at residue '" + residue_place(residue) + "'.";
            });
            // The reverse of check_free_end. Features are applied in file order, so whichever of
            // the terminal modification and the crosslink comes second is refused.
            throw_unless<UniprotReaderError>(!end->modification(), [&] {
                return "The " + end_name(terminals[e]) + " of chain " + chain->locant() +
                       " carries a terminal modification and cannot be a crosslink endpoint.";
            });
        }
        protein_.add_lactam_cycle(residues[0], residues[1], terminals[0], terminals[1], kind);
    }

    UniprotReader& reader_;
    std::istream& in_;
    Protein& protein_;
    // Kept features in file order; run applies them in that order.
    std::vector<Feature> features_;
    // Set by any feature line, whether the feature is kept or not.
    bool feature_seen_ = false;
    // Whether continuation lines belong to a kept feature.
    bool continues_kept_feature_ = false;
    std::string sequence_;
    std::vector<int> numbers_;  // the residue numbers of sequence_
    bool in_inline_block_ = false;
    // An inline definition whose closing '|' has not been read yet; it may span several CC lines.
    std::string definition_;
    // Built once the chains exist; residue_at reads through it.
    std::unique_ptr<UniprotIndexMap> map_;
    std::set<int> alternate_positions_;  // positions whose first alternative was taken
    EvidenceTags name_tags_;             // over the "DE" lines
    EvidenceTags comment_tags_;          // over the "CC" lines
    // The latest comment line, held until the next CC line or the end of the header.
    std::string pending_comment_;
    bool comment_pending_ = false;
};

// Gives the base reader its stream-not-open message.
UniprotReader::UniprotReader() : SequenceFileReader<UniprotReaderError>(kStreamNotOpen) {}

UniprotReader& UniprotReader::instance() {
    // One reader shared by all callers; each read creates its own Parse.
    static UniprotReader reader;
    return reader;
}

void UniprotReader::read(std::istream& in, Protein& protein) {
    // A fresh Parse for each call, run inside run_guarded after begin_sequence_read has been
    // called on the stream.
    begin_sequence_read(in);
    run_guarded([&] { Parse(*this, in, protein).run(); });
}

}  // namespace quorvane

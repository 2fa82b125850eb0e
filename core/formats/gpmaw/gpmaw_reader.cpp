/*
 * Reads a GPMAW sequence file into a Protein: a name line ending in '$', header lines starting
 * with a backslash, an optional annotation block, then sequence text ended by '*' with '-' between
 * chains. GpmawReader::read runs one Parse object per call, and that object holds all the state of
 * the read. The \SS, \MR, \NT and \CT lines are only stored while the header is read; they are
 * interpreted once read_sequence has built the chains, because their positions count characters of
 * the sequence text. Cycle ends named by cyclo/thio tags collect in CycloSite records keyed by
 * identifier. make_crosslinks checks those records, pairs each one with an \SS line of the same
 * two positions, and turns every \SS line left over into a disulfide bridge.
 */
#include "core/formats/gpmaw/gpmaw_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/text_utils.h"
#include "core/formats/common/cycle_end_sites.h"
#include "core/formats/common/format_text.h"
#include "core/molecule/errors.h"
#include "core/molecule/formula/formula.h"
#include "core/protein/errors.h"
#include "core/protein/index_maps/residue_index_map.h"
#include "core/protein/inline/inline_modifications.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/protein/residues/residue_definitions.h"
#include "core/protein/residues/residue_table.h"

namespace quorvane {
namespace {

// Handed to the SequenceFileReader base when the reader is constructed.
const std::string kStreamNotOpen = "Input GPMAW stream is not open";
// The name line must end with '$'; the sequence runs over lines until one ends with '*', and '-'
// separates the chains inside it.
constexpr char kNameEnd = '$';
constexpr char kChainSeparator = '-';
constexpr char kSequenceEnd = '*';

// Tags are matched by prefix only. The fields of the \ID, \SS, \MR, \NT and \CT lines start at
// index 4, after the three tag characters and one blank.
constexpr std::string_view kTagId = "\\ID";
constexpr std::string_view kTagSs = "\\SS";
constexpr std::string_view kTagMr = "\\MR";
constexpr std::string_view kTagNt = "\\NT";
constexpr std::string_view kTagCt = "\\CT";
constexpr std::string_view kTagAnnotations = "\\AN";
constexpr std::string_view kTagEnd = "\\END";
// An annotation line starts with a backslash and a blank; its text is what follows those two
// characters.
constexpr std::string_view kAnnotationPrefix = "\\ ";

// "{d}" on its own as the formula, with no name, marks the residue as D only. As a suffix of a
// longer name, it sets the D form along with the modification.
const std::string kDFormTag = "{d}";
const std::string kCycloTag = "{cyclo";
const std::string kThioTag = "{thio";
// What a cycle end's formula leaves after the modification's own formula is taken away. The plain
// residual marks an amino or sulfur site; the one with oxygen marks an acid or OH site.
const std::string kCycloResidual = "-H1";
const std::string kCycloResidualWithOxygen = "-H1O1";

// The warnings the writer puts first into the annotation block.
const std::string kMultipleTerminals = "WARNING: Multiple ";
// add_comments rebuilds these warnings from the count of \NT and \CT lines, so that it can
// recognise them in the annotations.
const std::string kMultipleTerminalsEnd = "-terminal modifications present.";

bool begins_with(std::string_view text, std::string_view prefix) {
    // substr clamps at the end of the text, so a text shorter than the prefix simply compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The text from `position` on; empty for a shorter text.
std::string text_from(const std::string& text, std::size_t position) {
    // For example, text_from on a bare "\ID" line at position 4 gives an empty id instead of
    // throwing.
    return position < text.size() ? text.substr(position) : std::string();
}

// Formula texts compare by what they count, not by how they are written.
bool same_formula(const std::string& one, const std::string& two) {
    return Formula(one).gpmaw_text() == Formula(two).gpmaw_text();
}

// A stored header line with its input line number, so that errors raised after the sequence is
// read can point back to that line through set_line_count.
struct TagLine {
    std::uint32_t line;
    std::string text;
};

// One \SS line, with from <= to (read_ss enforces this). used is set when a cyclization claims the
// pair, so that it is not also made into a disulfide bridge.
struct SsPair {
    std::uint32_t line;
    int from;
    int to;
    bool used = false;
};

// Which reactive site a cycle end claims; kNone only occurs where no site applies.
enum class SiteFlag { kNone, kAmino, kAcid, kSulfur, kOh };

// One cyclization identifier with the two places that name it.
struct CycloSite {
    std::string identifier;
    std::uint32_t line;
    int kind;  // LactamCycle::kLactam or kThioether
    int first_position;
    int first_terminal;  // LactamCycle::kSideChain, ChainTerminal::kN or kC
    int second_position = -1;
    int second_terminal = LactamCycle::kSideChain;
    std::uint32_t second_line = 0;
    // The site that each end names.
    SiteFlag first_flag = SiteFlag::kNone;
    SiteFlag second_flag = SiteFlag::kNone;
    // Set as ends register, one per site kind. register_site uses them to refuse a second end of
    // the same kind, and make_crosslinks uses them to check that both kinds needed are present.
    bool amino = false;
    bool acid = false;
    bool sulfur = false;
    bool oh = false;
};

// The fields of a tag line: position, difference formula and name, separated by single
// blanks after the tag and its blank; missing fields are empty, further fields ignored.
struct TagFields {
    std::string position;
    std::string formula;
    std::string name;
    bool has_formula = false;
};

}  // namespace

// Holds the state of one read; it is built and run once for each call to GpmawReader::read.
class GpmawReader::Parse {
  public:
    Parse(GpmawReader& reader, std::istream& in, Protein& protein)
        : reader_(reader), in_(in), protein_(protein) {}

    void run() {
        // Any earlier content of the protein is discarded first, so a failed read leaves only what
        // this parse built.
        protein_.clear();
        read_name_line();
        read_header();
        read_sequence();
        map_ = std::make_unique<GpmawIndexMap>(protein_);
        // This equals the length of the sequence text with separators: for "ABC-DEFG", 2 chains +
        // 7 residues - 1 = 8.
        last_position_ = static_cast<int>(protein_.chains().size()) + residue_count_ - 1;
        for (const TagLine& tag : tags_) {
            // Errors raised while a tag is interpreted report the tag's own line, not the line
            // where the reading stopped.
            reader_.set_line_count(tag.line);
            if (begins_with(tag.text, kTagSs)) {
                read_ss(tag);
            } else if (begins_with(tag.text, kTagMr)) {
                read_modified_residue(tag.text);
            } else {
                // tags_ holds only \SS, \MR, \NT and \CT lines, so whatever reaches this branch is
                // \NT or \CT.
                read_modified_terminal(tag.text, begins_with(tag.text, kTagNt) ? ChainTerminal::kN
                                                                               : ChainTerminal::kC);
            }
        }
        // Before the crosslinks: a cycle at a residue whose modification is still unknown
        // would fail there for the wrong reason, and the caller must learn the names to
        // load them.
        reader_.throw_if_unmapped();
        make_crosslinks();
        add_comments();
        protein_.normalize_crosslinks();
    }

  private:
    const std::string& line() const { return reader_.current_line(); }
    void next_line() { reader_.next_line(in_); }

    void read_name_line() {
        next_line();
        // A name line of just "$" is accepted and gives an empty name.
        throw_unless<GpmawReaderError>(!line().empty() && line().back() == kNameEnd, [&] {
            return std::string(
                       "The first line of a GPMAW file specifies the protein name. It must end "
                       "with a '") +
                   kNameEnd + "'.";
        });
        protein_.name = line().substr(0, line().size() - 1);
    }

    void read_header() {
        next_line();
        // The header continues while lines start with a backslash. The first line that does not,
        // or an empty line, is left in place for read_sequence.
        while (!line().empty() && line()[0] == '\\') {
            if (begins_with(line(), kTagId)) {
                protein_.set_id(text_from(line(), 4));
            } else if (begins_with(line(), kTagSs) || begins_with(line(), kTagMr) ||
                       begins_with(line(), kTagNt) || begins_with(line(), kTagCt)) {
                // Kept as text for now: positions cannot be resolved before the chains exist.
                tags_.push_back({reader_.line_count(), line()});
            } else if (begins_with(line(), kTagAnnotations)) {
                read_annotations();
            } else {
                // Only the first three characters are quoted, which is the width of every tag but
                // \END.
                throw GpmawReaderError("Unknown tag at beginning of line: '" + line().substr(0, 3) +
                                       "'.");
            }
            next_line();
        }
    }

    void read_annotations() {
        next_line();
        while (begins_with(line(), kAnnotationPrefix)) {
            // A line whose trimmed text is the inline-begin marker switches to modification
            // definitions up to the end marker; it does not become a comment.
            if (trim(line().substr(2)) == kInlineModBegin) {
                read_inline_definitions();
            } else {
                comments_.push_back({reader_.line_count(), line().substr(2)});
            }
            next_line();
        }
        // The annotation loop stops at the first line without the prefix, and that line must be
        // \END. read_header's next_line then moves past it.
        throw_unless<GpmawReaderError>(begins_with(line(), kTagEnd), [&] {
            return "GPMAW annotations are expected to be followed by a line signalling annotation "
                   "end: '" +
                   std::string(kTagEnd) + "'.";
        });
    }

    // Definitions separated by '|', running over as many lines as they need.
    void read_inline_definitions() {
        // A definition may span lines and is cut only at '|'. For example, the lines "ab|cd",
        // "ef|" and then the end marker give the definitions "ab" and "cdef", and nothing is left
        // over at the end.
        std::string definition;
        for (;;) {
            next_line();
            // Every line until the end marker must keep the annotation prefix; otherwise the block
            // counts as unclosed.
            throw_unless<GpmawReaderError>(
                begins_with(line(), kAnnotationPrefix),
                "Inline modification data block not closed with an 'end' tag.");
            const std::string text = trim(line().substr(2));
            if (text == kInlineModEnd) {
                if (!definition.empty()) {
                    read_inline_mod_block(definition, protein_);
                }
                return;
            }
            std::size_t start = 0;
            for (std::size_t bar = text.find('|'); bar != std::string::npos;
                 bar = text.find('|', start)) {
                definition += text.substr(start, bar - start);
                if (!definition.empty()) {
                    read_inline_mod_block(definition, protein_);
                }
                definition.clear();
                start = bar + 1;
            }
            // Text after the last '|' carries over and is joined directly to the next line, with
            // no blank between them.
            definition += text.substr(start);
        }
    }

    void read_sequence() {
        // read_sequence starts on the line where read_header stopped, so a blank line right after
        // the header is refused here.
        throw_unless<GpmawReaderError>(!line().empty(), "Blank line");
        std::string sequence = line();
        // The lines are joined with nothing between them; back() is safe because each line added
        // is checked to be non-empty.
        while (sequence.back() != kSequenceEnd) {
            // If the stream has already failed, no further line can end the sequence, so the read
            // stops before asking for another line.
            if (in_.fail()) {
                reader_.throw_read_error("Premature end of input");
            }
            next_line();
            throw_unless<GpmawReaderError>(!line().empty(), "Blank line");
            sequence += line();
        }
        // The '*' is dropped. A sequence of just "*" leaves the protein with no chains.
        sequence.pop_back();
        if (sequence.empty()) {
            return;
        }
        std::size_t start = 0;
        for (;;) {
            // end is the next '-' or the end of the text, so the last chain needs no separator.
            const std::size_t end =
                std::min(sequence.find(kChainSeparator, start), sequence.size());
            // This refuses a leading or trailing '-' and two '-' in a row.
            throw_unless<GpmawReaderError>(end > start, "Empty chain.");
            throw_unless<GpmawReaderError>(
                protein_.chains().size() < Protein::kMaxChains,
                "Too many chains - currently only chains 'A'..'Z' are supported.");
            // Chains are named 'A', 'B', ... in order of appearance; the kMaxChains check above
            // bounds the letter.
            const std::string name(1, static_cast<char>('A' + protein_.chains().size()));
            Chain* chain = protein_.add_chain(name, end - start);
            for (std::size_t i = start; i < end; ++i) {
                chain->add_residue(letter2residue_number(sequence, i));
            }
            // The total residue count feeds last_position_ once the sequence is complete.
            residue_count_ += static_cast<int>(end - start);
            if (end == sequence.size()) {
                return;
            }
            start = end + 1;
        }
    }

    // For example, "\MR 5 H1 Hydrogen" gives position "5", formula "H1" and name "Hydrogen". "\MR
    // 5" stops after the position, because start then passes the end of the text, so has_formula
    // stays false. "\MR 5 " gives an empty formula with has_formula true.
    TagFields fields_of(const std::string& tag_line) const {
        const std::string tag = tag_line.substr(0, 3);
        throw_unless<GpmawReaderError>(tag_line.size() > 3 && tag_line[3] == ' ', [&] {
            return "The '" + tag + "' tag must be followed by a blank and its fields.";
        });
        TagFields fields;
        std::string* targets[] = {&fields.position, &fields.formula, &fields.name};
        std::size_t start = 4;
        for (int i = 0; i < 3 && start <= tag_line.size(); ++i) {
            const std::size_t blank = std::min(tag_line.find(' ', start), tag_line.size());
            *targets[i] = tag_line.substr(start, blank - start);
            // has_formula means the second field was reached, even if it is empty;
            // read_modified_residue relies on this to tell a missing formula from an empty one.
            fields.has_formula = fields.has_formula || i == 1;
            start = blank + 1;
        }
        return fields;
    }

    // A position of the sequence text, 1 .. chains + residues - 1.
    int position_of(const std::string& field, const std::string& what) const {
        throw_unless<GpmawReaderError>(!field.empty(), [&] { return what + " is missing."; });
        const int position = str2int(field);
        // Positions past last_position_ are refused here, so residue_at only receives positions
        // inside the sequence text.
        check_range<GpmawReaderError>(position, 1, last_position_, what);
        return position;
    }

    // File positions are 1-based; the index map is asked with 0-based indexes.
    Residue* residue_at(int position) const { return map_->residue_at(position - 1); }

    void read_ss(const TagLine& tag) {
        const std::string text = text_from(tag.text, 4);
        throw_unless<GpmawReaderError>(
            tag.text.size() > 3 && tag.text[3] == ' ',
            "The '\\SS' tag must be followed by a blank and its fields.");
        // Only the first two fields count; any text after the second blank is ignored.
        const std::size_t blank = text.find(' ');
        throw_unless<GpmawReaderError>(blank != std::string::npos,
                                       "SS crosslink 'to' position is missing.");
        const std::size_t end = std::min(text.find(' ', blank + 1), text.size());
        const int from = position_of(text.substr(0, blank), "SS crosslink 'from' position");
        const int to =
            position_of(text.substr(blank + 1, end - blank - 1), "SS crosslink 'to' position");
        throw_unless<GpmawReaderError>(
            from <= to, "SS crosslink 'from' position cannot be greater than 'to' position.");
        // Not turned into a bridge yet: a cyclization may claim this pair in make_crosslinks.
        ss_pairs_.push_back({tag.line, from, to});
    }

    // The residue modification of a name: the protein's own definitions first, then the
    // default registry by any name, then by GPMAW name for the residue. Null when unknown;
    // the name is then noted as unmapped.
    ResidueModificationPtr map_residue_modification(const std::string& name, char letter,
                                                    char& transform) {
        // The protein's inline definitions are passed along here, and this lookup may report a
        // transform, such as the D form, through transform.
        ResidueModificationPtr modification = default_translator().try_any_name2modification(
            name, transform, protein_.inline_translator());
        if (modification) {
            return modification;
        }
        // The fallback GPMAW lookup reports no transform, so a value left by the first attempt is
        // cleared.
        transform = ModificationTranslator::kNoTransform;
        try {
            return default_translator().gpmaw_name2modification(name, letter);
        } catch (const ModificationTranslatorError&) {
            // Returning null instead of throwing lets the remaining tags still be read. run()
            // raises all unmapped names together through throw_if_unmapped, after the tag loop.
            reader_.note_unmapped(name, "Unable to map '" + name + "' to a residue modification.");
            return nullptr;
        }
    }

    // The modification of an "\MR" name on this residue, its D-form transform applied to
    // `dform`; false when the name is unknown (noted, the line skipped).
    bool map_named_modification(const std::string& name, const Residue& residue,
                                ResidueModificationPtr& modification, bool& dform) {
        char transform = ModificationTranslator::kNoTransform;
        modification = map_residue_modification(name, residue.letter(), transform);
        if (!modification) {
            return false;
        }
        if (transform == ModificationTranslator::kDForm) {
            // A D-form transform flips the flag. A residue already marked D, by an earlier "{d}"
            // line or a "{d}" suffix, therefore ends up L.
            dform = !dform;
        } else if (transform != ModificationTranslator::kNoTransform) {
            throw GpmawReaderError("'" + name + "' mapping has unsupported mod. transform '" +
                                   char_for_message(transform) + "'.");
        }
        // The mapped modification must belong to the residue letter that the sequence has at this
        // position.
        throw_unless<GpmawReaderError>(
            modification->residue_number == residue.residue_number(), [&] {
                return "MR tag with name '" + name + "' maps to a '" +
                       residue_letter(modification->residue_number) +
                       "' residue, while the sequence indicates a '" + residue.letter() + "'.";
            });
        return true;
    }

    void read_modified_residue(const std::string& tag_line) {
        TagFields fields = fields_of(tag_line);
        const int position = position_of(fields.position, "MR position");
        Residue* residue = residue_at(position);
        throw_unless<GpmawReaderError>(fields.has_formula, [&] {
            return "MR tag at position " + to_string(position) + " has no difference formula.";
        });
        const std::string& formula = fields.formula;
        std::string name = fields.name;
        // "{d}" as the formula with no name only sets the D form and changes nothing else.
        if (formula == kDFormTag && name.empty()) {
            residue->set_dform(true);
            return;
        }
        throw_unless<GpmawReaderError>(!name.empty(), [&] {
            return "MR tag at position " + to_string(position) + " has no modification name.";
        });
        // The D form is set after the modification: a chiral modification of glycine has
        // one, glycine alone has none.
        bool dform = residue->dform();
        // A name that is exactly "{d}" is not stripped; it goes on to be looked up as a name.
        if (name.size() > kDFormTag.size() && ends_with(name, kDFormTag)) {
            name.erase(name.size() - kDFormTag.size());
            dform = true;
        }
        const std::string explicit_hydrogen = formula + " " + name;
        // The explicit-hydrogen markup adds no modification to a cysteine; only the D form found
        // so far is applied.
        if (explicit_hydrogen == "H1 Hydrogen" || explicit_hydrogen == "H1 H") {
            throw_unless<GpmawReaderError>(residue->residue_number() == kCysteine, [&] {
                return "The '" + explicit_hydrogen +
                       "' explicit hydrogen markup may only be applied to cysteines.";
            });
            residue->set_dform(dform);
            return;
        }

        // A cyclization tag ends the name; what is left names the modification, if any.
        std::string identifier;
        bool thio = false;
        const std::size_t tag = cyclization_tag_start(name);
        // For example, "Amidated{cyclo1}" gives the identifier "1" and leaves the name "Amidated".
        // "{thio7}" alone leaves an empty name, so that end has no modification.
        if (tag != std::string::npos) {
            const std::size_t close = name.find('}', tag);
            throw_unless<GpmawReaderError>(close != std::string::npos,
                                           "Invalid cyclo/thio tag - must end with a curly brace.");
            thio = begins_with(std::string_view(name).substr(tag), kThioTag);
            const std::size_t identifier_start = tag + (thio ? kThioTag : kCycloTag).size();
            identifier = name.substr(identifier_start, close - identifier_start);
            name.erase(tag, close - tag + 1);
        }
        ResidueModificationPtr modification;
        // An unknown name ends the line here, so a cycle end tagged on the same line is not
        // registered either.
        if (!name.empty() && !map_named_modification(name, *residue, modification, dform)) {
            return;
        }
        if (tag != std::string::npos) {
            // For a cycle end, the formula is checked through the residual left after the
            // modification, not against the modification's formula.
            register_side_chain_site(identifier, thio, position, formula, modification.get());
        } else {
            // Without a tag the name was checked to be non-empty and was not shortened, so the
            // lookup above succeeded and modification is not null here.
            throw_unless<GpmawReaderError>(same_formula(formula, modification->gpmaw_formula), [&] {
                return "MR tag with difference formula '" + formula + "' tries to map to a '" +
                       modification->name + "' modification with a difference formula of '" +
                       modification->gpmaw_formula + "'.";
            });
        }
        if (modification) {
            residue->set_modification(modification);
        }
        // This runs after set_modification, as the comment above requires.
        residue->set_dform(dform);
    }

    // One side-chain end of a cycle: what the formula takes away beyond the modification tells
    // the site.
    void register_side_chain_site(const std::string& identifier, bool thio, int position,
                                  const std::string& formula,
                                  const ResidueModification* modification) {
        Formula residual(formula);
        if (modification) {
            residual.subtract(Formula(modification->gpmaw_formula));
        }
        const std::string residual_text = residual.gpmaw_text();
        throw_unless<GpmawReaderError>(
            residual_text == kCycloResidual || residual_text == kCycloResidualWithOxygen, [&] {
                return "Residual cyclization formula difference '" + residual_text +
                       "' does not match any supported cyclization/thioether reaction.";
            });
        const bool oxygen = residual_text == kCycloResidualWithOxygen;
        // With a thio tag, the oxygen residual means OH and the plain one sulfur; with a cyclo
        // tag, the oxygen residual means acid and the plain one amino.
        const SiteFlag flag = thio ? (oxygen ? SiteFlag::kOh : SiteFlag::kSulfur)
                                   : (oxygen ? SiteFlag::kAcid : SiteFlag::kAmino);
        register_site(identifier, position, thio ? LactamCycle::kThioether : LactamCycle::kLactam,
                      LactamCycle::kSideChain, flag);
    }

    // A side-chain end must name the one site of the cycle's kind that the residue's structure,
    // with the modification it ends up with, offers: a file may not make a sulfur react as a
    // hydroxyl, or a lysine as an acid. Placed at the end's own line.
    void check_side_chain_end(const CycloSite& site, int position, int terminal, SiteFlag flag,
                              std::uint32_t line) const {
        // Terminal ends are not checked here; their site follows from which terminal the line
        // names.
        if (terminal != LactamCycle::kSideChain) {
            return;
        }
        // Errors point to the line of the end being checked; the two ends of one cycle may lie on
        // different lines.
        reader_.set_line_count(line);
        const Residue& residue = *residue_at(position);
        const ResidueModification* modification = residue.modification().get();
        const bool thio = site.kind == LactamCycle::kThioether;
        const std::string cycle = std::string(thio ? "thio" : "cyclo") + site.identifier;
        const std::string at =
            "the residue at position " + to_string(position) + " (" +
            (modification ? modification->name : std::string(1, residue.letter())) + ")";
        CycleEndSites sites;
        try {
            // The check uses the modification the residue holds once all tags are read, so it runs
            // from make_crosslinks, not while the line is read.
            sites = cycle_end_sites(residue.residue_number(), modification, thio);
        } catch (const MoleculeMapperError& error) {
            throw GpmawReaderError("Invalid cyclization attempt on residue " + to_string(position) +
                                   ": " + error.what());
        }
        // A residue that offers both sites of the cycle's kind cannot show which of them the cycle
        // uses.
        throw_unless<GpmawReaderError>(sites.count() < 2, [&] {
            return "Cyclization '" + cycle + "': " + at + " has both " +
                   (thio ? "a sulfur and an OH" : "an amino and an acid") +
                   " site, so its end of the cycle is ambiguous.";
        });
        const bool has = flag == SiteFlag::kAmino    ? sites.amino
                         : flag == SiteFlag::kAcid   ? sites.acid
                         : flag == SiteFlag::kSulfur ? sites.sulfur
                                                     : sites.oh;
        throw_unless<GpmawReaderError>(has, [&] {
            return "Cyclization '" + cycle + "': " + at + " has no " + site_name(flag) + " site.";
        });
    }

    static std::string site_name(SiteFlag flag) {
        switch (flag) {
            case SiteFlag::kAmino:
                return "amino";
            case SiteFlag::kAcid:
                return "acid";
            case SiteFlag::kSulfur:
                return "sulfur";
            case SiteFlag::kOh:
                return "OH";
            case SiteFlag::kNone:
                break;
        }
        // kNone has no site name, so "reactive" is used.
        return "reactive";
    }

    // Where "{cyclo" or "{thio" begins in a name that ends with '}'; npos when nowhere.
    static std::size_t cyclization_tag_start(const std::string& name) {
        // For example, in "X{a}{thio2}" the first '{' does not start a tag and the search moves on
        // to the second one, which does.
        if (name.empty() || name.back() != '}') {
            return std::string::npos;
        }
        for (std::size_t at = name.find('{'); at != std::string::npos;
             at = name.find('{', at + 1)) {
            const std::string_view rest = std::string_view(name).substr(at);
            if (begins_with(rest, kCycloTag) || begins_with(rest, kThioTag)) {
                return at;
            }
        }
        return std::string::npos;
    }

    void read_modified_terminal(const std::string& tag_line, int terminal) {
        const char letter = terminal == ChainTerminal::kN ? 'N' : 'C';
        const std::string kind = std::string(1, letter) + "-terminal";
        const TagFields fields = fields_of(tag_line);
        const int position = position_of(fields.position, "Modified terminal residue position");
        Residue* residue = residue_at(position);
        Chain* chain = residue->chain();
        // The line's kind names the end, so that a one-residue chain takes both.
        ChainTerminal* end = chain->terminal(terminal);
        // The position must be the residue at the end this line names. If it is the residue at the
        // other end of its chain, a separate error says so.
        if (end->residue() != residue) {
            ChainTerminal* other = chain->terminal(1 - terminal);
            throw_unless<GpmawReaderError>(other->residue() == residue, [&] {
                return kind + " residue position (" + to_string(position) +
                       ") does not match the endpoint of any chain.";
            });
            throw GpmawReaderError(kind + " residue position (" + to_string(position) +
                                   ") is the other end of its chain.");
        }
        // Each chain end takes at most one modification, so a second \NT or \CT line on the same
        // chain end is refused.
        throw_unless<GpmawReaderError>(!end->modification(), [&] {
            return kind + " residue position (" + to_string(position) +
                   ") references a terminal that is already modified.";
        });
        const std::string& name = fields.name;
        throw_unless<GpmawReaderError>(!name.empty(), [&] {
            return kind + " tag at position " + to_string(position) + " has no modification name.";
        });
        // The whole name must be the tag; for example, "{cyclo3}" gives the identifier "3". The
        // formula field is not checked for terminal cycle ends.
        if (name.back() == '}' && begins_with(name, kCycloTag)) {
            register_site(name.substr(kCycloTag.size(), name.size() - kCycloTag.size() - 1),
                          position, LactamCycle::kLactam, terminal,
                          terminal == ChainTerminal::kN ? SiteFlag::kAmino : SiteFlag::kAcid);
            return;
        }
        if (name.back() == '}' && begins_with(name, kThioTag)) {
            register_site(name.substr(kThioTag.size(), name.size() - kThioTag.size() - 1), position,
                          LactamCycle::kThioether, terminal,
                          terminal == ChainTerminal::kN ? SiteFlag::kNone : SiteFlag::kOh);
            return;
        }
        // Same lookup order as for residues: the inline translator first, then the GPMAW names of
        // the default registry.
        TerminalModificationPtr modification =
            default_translator().try_any_name2terminal_modification(name, terminal,
                                                                    protein_.inline_translator());
        if (!modification) {
            try {
                modification =
                    default_translator().gpmaw_name2terminal_modification(name, terminal);
            } catch (const ModificationTranslatorError&) {
                reader_.note_unmapped(
                    name, "Unable to map '" + name + "' to a " + kind + " modification.");
                // Like residue names, an unknown terminal name is noted and the line is skipped;
                // run() raises these names later.
                return;
            }
        }
        throw_unless<GpmawReaderError>(
            same_formula(fields.formula, modification->gpmaw_formula), [&] {
                return "Sum formula mismatch for '" + name + "' modification: Input contains " +
                       fields.formula + " while " + modification->gpmaw_formula + " was expected.";
            });
        end->set_modification(modification);
    }

    void register_site(const std::string& identifier, int position, int kind, int terminal,
                       SiteFlag flag) {
        CycloSite* site = nullptr;
        // The first reference to an identifier creates its record and the second completes it.
        // site is taken only after any push_back, so the pointer stays valid for the rest of this
        // call.
        const auto [known, added] = site_indexes_.try_emplace(identifier, sites_.size());
        if (added) {
            // The line of the first end is kept for the completeness and \SS checks that
            // make_crosslinks reports.
            sites_.push_back({identifier, reader_.line_count(), kind, position, terminal});
            site = &sites_.back();
            site->first_flag = flag;
        } else {
            site = &sites_[known->second];
            throw_unless<GpmawReaderError>(site->second_position < 0, [&] {
                return "More than two references to 'cyclo/thio" + identifier + "' tag.";
            });
            throw_unless<GpmawReaderError>(site->kind == kind, [&] {
                return "Crosslink ID " + identifier +
                       " is referenced by mixed 'cyclo' and 'thio' tags.";
            });
            site->second_position = position;
            site->second_terminal = terminal;
            site->second_line = reader_.line_count();
            site->second_flag = flag;
        }
        bool* target = nullptr;
        std::string refusal;
        switch (flag) {
            case SiteFlag::kAmino:
                target = &site->amino;
                refusal = "Cyclization not allowed between two amino sites.";
                break;
            case SiteFlag::kAcid:
                target = &site->acid;
                refusal = "Cyclization not allowed between two acid sites.";
                break;
            case SiteFlag::kSulfur:
                target = &site->sulfur;
                refusal = "Thioether bridge not allowed between two sulfur sites.";
                break;
            case SiteFlag::kOh:
                target = &site->oh;
                refusal = "Thioether bridge not allowed between two OH sites.";
                break;
            case SiteFlag::kNone:
                throw GpmawReaderError(
                    "Internal bug: Trying to register a cyclo-/thio-tag that is neither amino, "
                    "acid, "
                    "sulfur, nor OH- site.");
        }
        // Each site kind may be named only once per identifier; for example, two amino ends for
        // "cyclo1" are refused here.
        throw_unless<GpmawReaderError>(!*target, refusal);
        *target = true;
    }

    void make_crosslinks() {
        // Each (from, to) key lists the indexes of its \SS lines in file order. Two identical \SS
        // lines can therefore back two cycles, or one cycle and one bridge.
        std::map<std::pair<int, int>, std::deque<std::size_t>> unused_pairs;
        for (std::size_t i = 0; i < ss_pairs_.size(); ++i) {
            unused_pairs[{ss_pairs_[i].from, ss_pairs_[i].to}].push_back(i);
        }
        for (CycloSite& site : sites_) {
            check_side_chain_end(site, site.first_position, site.first_terminal, site.first_flag,
                                 site.line);
            if (site.second_position >= 0) {
                check_side_chain_end(site, site.second_position, site.second_terminal,
                                     site.second_flag, site.second_line);
            }
            reader_.set_line_count(site.line);
            // A lactam needs an amino and an acid end, and a thioether a sulfur and an OH end. An
            // identifier named only once fails here, so both positions are known from here on.
            const bool complete = site.kind == LactamCycle::kLactam ? site.amino && site.acid
                                                                    : site.sulfur && site.oh;
            throw_unless<GpmawReaderError>(complete, [&] {
                return "Cyclization 'cyclo/thio" + site.identifier +
                       "' is incompletely defined (only one endpoint defined).";
            });
            // Putting the lower position first matches the from <= to order that read_ss keeps, so
            // the key lookup below finds the pair.
            if (site.second_position < site.first_position) {
                std::swap(site.first_position, site.second_position);
                std::swap(site.first_terminal, site.second_terminal);
            }
            // The first unused pair of these positions, in file order.
            auto& candidates = unused_pairs[{site.first_position, site.second_position}];
            throw_unless<GpmawReaderError>(!candidates.empty(), [&] {
                return "Cyclization 'cyclo" + site.identifier +
                       "' does not have a corresponding crosslink ('\\SS' tag).";
            });
            // A pair claimed by a cycle is marked used, so it is not also added as a disulfide
            // bridge in the loop below.
            ss_pairs_[candidates.front()].used = true;
            candidates.pop_front();
            protein_.add_lactam_cycle(residue_at(site.first_position),
                                      residue_at(site.second_position), site.first_terminal,
                                      site.second_terminal, site.kind);
        }
        // Each \SS pair that no cyclization claimed becomes a disulfide bridge, with an empty
        // string as its third argument.
        for (const SsPair& pair : ss_pairs_) {
            if (!pair.used) {
                reader_.set_line_count(pair.line);
                protein_.add_disulfide_bridge(residue_at(pair.from), residue_at(pair.to), "");
            }
        }
    }

    // The annotation lines, less the warnings that the writer put first: they are not the
    // protein's comments, and would otherwise grow the text on every round trip.
    void add_comments() {
        std::vector<std::string> warnings;
        int n_terminals = 0;
        int c_terminals = 0;
        for (const TagLine& tag : tags_) {
            // Each bool counts as 0 or 1, so these are the numbers of \NT and \CT lines.
            n_terminals += begins_with(tag.text, kTagNt);
            c_terminals += begins_with(tag.text, kTagCt);
        }
        if (n_terminals > 1) {
            warnings.push_back(kMultipleTerminals + "N" + kMultipleTerminalsEnd);
        }
        if (c_terminals > 1) {
            warnings.push_back(kMultipleTerminals + "C" + kMultipleTerminalsEnd);
        }
        std::size_t first = 0;
        // The leading comments are dropped only if all expected warnings match them in order; if
        // any one differs, every comment is kept. For example, two \NT lines expect exactly one
        // warning, the N-terminal one, as the first comment.
        if (comments_.size() >= warnings.size()) {
            first = warnings.size();
            for (std::size_t i = 0; i < warnings.size(); ++i) {
                if (comments_[i].text != warnings[i]) {
                    first = 0;
                }
            }
        }
        for (std::size_t i = first; i < comments_.size(); ++i) {
            protein_.add_comment(comments_[i].text);
        }
    }

    // An annotation line with its line number; only the text reaches the protein.
    struct CommentLine {
        std::uint32_t line;
        std::string text;
    };

    GpmawReader& reader_;
    std::istream& in_;
    Protein& protein_;
    std::vector<TagLine> tags_;
    std::vector<CommentLine> comments_;
    std::vector<SsPair> ss_pairs_;
    std::vector<CycloSite> sites_;
    std::map<std::string, std::size_t> site_indexes_;
    // Built only after read_sequence, since the index map is made from the finished chains.
    std::unique_ptr<GpmawIndexMap> map_;
    int residue_count_ = 0;
    int last_position_ = 0;
};

GpmawReader::GpmawReader() : SequenceFileReader<GpmawReaderError>(kStreamNotOpen) {}

GpmawReader& GpmawReader::instance() {
    static GpmawReader reader;
    return reader;
}

void GpmawReader::read(std::istream& in, Protein& protein) {
    // Prepares the stream for the read; run_guarded then wraps the whole parse.
    begin_sequence_read(in);
    run_guarded([&] { Parse(*this, in, protein).run(); });
}

}  // namespace quorvane

/*
 * Reads a Kivrel expression from a stream and applies it in place to the reference protein. The
 * leading tokens are section tokens, classified by their shape, up to the reference name. After
 * the name come an optional appends token and inline definitions, which are registered in the
 * protein's inline translator, renamed where the reference already uses the name. The saved
 * section tokens are then reparsed with a cursor in a fixed order: deletions, substitutions and
 * insertions, then removal of invalid crosslinks and deleted residues, then prepends and appends,
 * then crosslink normalization. Names that cannot be mapped do not stop the reading; the first one
 * is raised as an error only after every section is applied.
 */
#include "core/formats/kivrel/kivrel_reader.h"

#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "core/base/errors.h"
#include "core/base/text_utils.h"
#include "core/formats/kivrel/kivrel_errors.h"
#include "core/formats/kivrel/kivrel_names.h"
#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/errors.h"
#include "core/protein/inline/inline_modifications.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/protein/residues/residue_definitions.h"
#include "core/protein/residues/residue_table.h"

namespace quorvane {
namespace {

// This end marker cannot collide with a real byte, because take returns bytes as values from 0 to
// 255.
constexpr int kEnd = -1;
constexpr std::string_view kInlinePrefix = "inline-mod=";
constexpr std::string_view kInsertionsPrefix = "endo-";
constexpr std::string_view kDeletionsPrefix = "des-";

bool is_upper(char c) {
    return c >= 'A' && c <= 'Z';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Prepends end in '-' ("[Ac]-"), or in a chain locant after '-' ("[Ac]-(A),H-(B)").
bool is_prepends_token(const std::string& token) {
    if (!token.empty() && token.back() == '-') {
        return true;
    }
    const std::size_t n = token.size();
    return n > 3 && token[n - 4] == '-' && token[n - 3] == '(' && token[n - 1] == ')' &&
           (token[0] == 'H' || token[0] == '[' || token[0] == '-');
}

}  // namespace

// Once the end is reached, take never touches the stream again. The counter taken_ is the byte
// count that stream errors report as their position, and an exception from the buffer becomes a
// reader error.
int KivrelReader::take() {
    if (ended_) {
        return kEnd;
    }
    std::char_traits<char>::int_type got = std::char_traits<char>::eof();
    try {
        got = input_->rdbuf()->sbumpc();
    } catch (const std::exception&) {
        ended_ = true;
        fail_at_stream("input stream failure");
    }
    if (got == std::char_traits<char>::eof()) {
        ended_ = true;
        return kEnd;
    }
    ++taken_;
    // Going through unsigned char keeps bytes above 127 positive, so they cannot read as the end
    // marker.
    return static_cast<unsigned char>(std::char_traits<char>::to_char_type(got));
}

// Only peeks at the next byte, so the properties still start at that byte. fail_at_stream always
// throws, which is why the catch branch has no return.
bool KivrelReader::at_end() {
    if (ended_) {
        return true;
    }
    try {
        return input_->rdbuf()->sgetc() == std::char_traits<char>::eof();
    } catch (const std::exception&) {
        ended_ = true;
        fail_at_stream("input stream failure");
    }
}

void KivrelReader::fail_at_stream(const std::string& message) const {
    throw KivrelReaderError(message, taken_);
}

// Leaves the token empty when the input ends. The token position equals the number of bytes taken
// up to and including the token's first byte, and token errors add the cursor to it.
void KivrelReader::next_token() {
    token_.clear();
    quoted_ = false;
    int c = take();
    while (c != kEnd && (c == '\r' || c == '\n' || is_c_space(static_cast<char>(c)))) {
        c = take();
    }
    if (c == kEnd) {
        return;
    }
    token_position_ = taken_;
    // This flag is set only right after a closing quote, so a following quote reopens the quotes
    // and adds one literal quote; for example "a""b" reads as a"b. A quote anywhere else outside
    // quotes fails.
    bool in_quotes = false;
    bool just_closed = false;
    if (c == '"') {
        quoted_ = true;
        in_quotes = true;
    } else {
        token_ += static_cast<char>(c);
    }
    for (c = take(); c != kEnd; c = take()) {
        // Line breaks never end a token, so a token may go on on the next line.
        if (c == '\r' || c == '\n') {
            continue;
        }
        const char ch = static_cast<char>(c);
        if (in_quotes) {
            if (ch == '"') {
                in_quotes = false;
                just_closed = true;
            } else {
                token_ += ch;
            }
            continue;
        }
        // White space ends the token only outside quotes; inside quotes it is kept as part of the
        // name.
        if (is_c_space(ch)) {
            return;
        }
        if (ch == '"') {
            if (!just_closed) {
                fail_at_stream("Names containing '\"' should be quoted.");
            }
            // "" within quotes stands for one quote.
            token_ += '"';
            in_quotes = true;
            just_closed = false;
            continue;
        }
        just_closed = false;
        token_ += ch;
    }
    if (in_quotes) {
        fail_at_stream("Unterminated quoted name.");
    }
}

// Every field is reset so that one reader can read again. Chain marks and residue markups are
// zeroed because mark_residue_edit treats 0 as unmarked.
void KivrelReader::read(std::istream& in, Protein& protein) {
    input_ = &in;
    protein_ = &protein;
    taken_ = 0;
    ended_ = false;
    token_.clear();
    token_position_ = 0;
    quoted_ = false;
    cursor_ = 0;
    sections_ = KivrelSections{};
    reference_names_.clear();
    names_collected_ = false;
    first_unmapped_position_ = -2;
    first_unmapped_kind_.clear();
    first_unmapped_name_.clear();
    for (const auto& chain : protein.chains()) {
        chain->mark = 0;
        for (const auto& residue : chain->residues()) {
            residue->markup = 0;
        }
    }
    try {
        if (in.fail() || in.rdbuf() == nullptr) {
            ended_ = true;
            fail_at_stream("input stream failure");
        }
        std::string name;
        bool named = false;
        // The order of the tests matters: "[Ac]-(A)" ends in ')' and would otherwise read as
        // substitutions. Any quoted token, or an unquoted one not ending in ')', is taken as the
        // reference name. Because the token is not empty here, back() is valid.
        for (;;) {
            next_token();
            if (token_.empty()) {
                break;
            }
            if (quoted_) {
                name = token_;
                named = true;
                break;
            }
            KivrelSections::Section* section = nullptr;
            const char* what = nullptr;
            if (is_prepends_token(token_)) {
                section = &sections_.prepends;
                what = "<prepends>";
            } else if (token_.starts_with(kInsertionsPrefix)) {
                section = &sections_.insertions;
                what = "<insertions>";
            } else if (token_.starts_with(kDeletionsPrefix)) {
                section = &sections_.deletions;
                what = "<deletions>";
            } else if (token_.back() != ')') {
                name = token_;
                named = true;
                break;
            } else {
                section = &sections_.substitutions;
                what = "<substitutions>";
            }
            if (!section->token.empty()) {
                fail_at_stream(std::string(what) + " token may only occur once.");
            }
            section->token = token_;
            section->position = token_position_;
        }
        // An input that is empty, or holds only section tokens, has no name.
        if (!named) {
            fail_at_stream("Missing reference name.");
        }
        // The name "*" matches a reference of any name.
        if (name != protein.name && name != "*") {
            fail_at_stream("Referenced name '" + name +
                           "' does not match the name of the protein reference entry '" +
                           protein.name + "'.");
        }
        if (!at_end()) {
            read_properties();
        }

        // The deletion, substitution and insertion edits all run before invalid crosslinks and
        // deleted residues are removed. Prepends and appends run after that removal.
        apply_section(sections_.deletions, "<deletions>: ", &KivrelReader::apply_deletions);
        apply_section(sections_.substitutions,
                      "<substitutions>: ", &KivrelReader::apply_substitutions);
        apply_section(sections_.insertions, "<insertions>: ", &KivrelReader::apply_insertions);
        protein.drop_invalid_crosslinks();
        protein.remove_deleted_residues();
        apply_section(sections_.prepends, "<prepends>: ", &KivrelReader::apply_prepends);
        apply_section(sections_.appends, "<appends>: ", &KivrelReader::apply_appends);
        renumber_protein();

        // The value -2 means no name went unmapped. Setting taken_ makes the wrapping catch below
        // report the position of the first unmapped name, while unmapped_modification_names()
        // already holds every such name.
        if (first_unmapped_position_ != -2) {
            taken_ = first_unmapped_position_;
            throw ModificationTranslatorError("'" + first_unmapped_name_ +
                                                  "' cannot be mapped to a " +
                                                  first_unmapped_kind_ + " modification.",
                                              first_unmapped_name_);
        }
    } catch (const KivrelReaderError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        throw KivrelReaderError(describe_exception(error), taken_);
    }
}

// The first property token that is not an inline definition is the appends token; any later one
// fails, quoting its first four characters. An empty token, meaning the end of input or a quoted
// "", ends the loop.
void KivrelReader::read_properties() {
    bool first = true;
    for (;;) {
        next_token();
        if (token_.empty()) {
            break;
        }
        if (token_.starts_with(kInlinePrefix)) {
            read_inline_definition();
        } else if (first) {
            sections_.appends.token = token_;
            sections_.appends.position = token_position_;
        } else {
            fail_at_stream("Invalid property definition '" + token_.substr(0, 4) +
                           "...' - expected an inline modification definition.");
        }
        first = false;
    }
    // Only an empty quoted token ends the properties before the input's end.
    for (int c = take(); c != kEnd; c = take()) {
        if (c != '\r' && c != '\n' && !is_c_space(static_cast<char>(c))) {
            fail_at_stream("Trailing non-blanks after appends.");
        }
    }
}

// Names are collected once, before the first inline definition is registered. Later definitions in
// the same expression are therefore renamed against the reference's names only, and not against
// each other.
void KivrelReader::collect_modification_names() {
    reference_names_ = kivrel_reference_names(*protein_);
    names_collected_ = true;
}

void KivrelReader::read_inline_definition() {
    if (!names_collected_) {
        collect_modification_names();
    }
    const std::string definition = token_.substr(kInlinePrefix.size());
    auto structure = std::make_shared<Molecule>("", default_periodic_table());
    std::string name;
    std::string kind;
    char letter = 0;
    std::int64_t offset = 0;
    std::string error;
    if (!parse_inline_mod(definition, name, kind, letter, *structure, offset, error)) {
        throw KivrelReaderError(error, token_position_);
    }
    // Residue definitions are keyed by ' ' and terminal ones by their letter, the same keys
    // kivrel_reference_names uses. Only renamed definitions enter the rename map, and the section
    // lookups use that map to translate the written name.
    const bool residue_kind = kind.ends_with("-residue");
    const char key_letter = residue_kind ? ' ' : letter;
    const std::string registered = kivrel_inline_name(reference_names_, key_letter, name);
    if (registered != name) {
        sections_.inline_renames[prefix_char(key_letter, name)] = registered;
    }
    ModificationTranslator& translator = protein_->make_inline_translator();
    if (residue_kind) {
        translator.register_modification(registered, "", "", letter, std::move(structure), "", "");
    } else {
        translator.register_terminal_modification(registered, terminal_symbol2index(letter),
                                                  std::move(structure), "");
    }
}

// Elements of section tokens.

char KivrelReader::current(const char* activity) const {
    if (cursor_ >= token_.size()) {
        fail_in_token("Premature end of token '" + token_ + "', while " + activity + ".");
    }
    return token_[cursor_];
}

// The cursor is never moved onto or past the token's end, so after this call token_[cursor_] is
// valid. The readers below rely on that to index the token directly.
void KivrelReader::advance_in_token(const char* activity) {
    if (cursor_ + 1 >= token_.size()) {
        fail_in_token("Premature end of token '" + token_ + "', while " + activity + ".");
    }
    ++cursor_;
}

// The error position is the token's start plus the cursor, so it points into the stream even for
// section tokens that are reparsed later.
void KivrelReader::fail_in_token(const std::string& message) const {
    throw KivrelReaderError(message, token_position_ + static_cast<std::int64_t>(cursor_));
}

Chain* KivrelReader::chain_of(char letter) const {
    return protein_->chain_by_locant(letter);
}

namespace {

// The last valid letter follows from the chain count; for example, 3 chains give the range
// 'A'..'C'.
std::string chain_range_message(char letter, const Protein& protein) {
    const char last = static_cast<char>('A' + static_cast<int>(protein.chains().size()) - 1);
    return "Chain locant '" + char_for_message(letter) +
           "' is out of range (valid range is 'A'..'" + char_for_message(last) + "').";
}

bool is_chain_letter(char c, const Protein& protein) {
    return is_upper(c) && c - 'A' < static_cast<int>(protein.chains().size());
}

}  // namespace

// Expects the cursor on the locant's opening character and leaves it on the closing ')'. The chain
// letter may be left out only when the protein has a single chain. For example, "(B3-5)" gives
// chain 'B', first 3, last 5, and "(4)" gives 4 to 4.
KivrelReader::Locant KivrelReader::read_locant() {
    Locant locant;
    advance_in_token("reading locant");
    char c = token_[cursor_];
    if (is_upper(c)) {
        if (!is_chain_letter(c, *protein_)) {
            fail_in_token(chain_range_message(c, *protein_));
        }
        locant.chain = c;
        advance_in_token("reading locant");
    } else if (protein_->chains().size() >= 2) {
        fail_in_token("Invalid locant. Reference protein has " +
                      to_string(protein_->chains().size()) +
                      " chains so all locants must include chain names.");
    }
    auto read_number = [this](const char* activity) {
        const std::size_t begin = cursor_;
        // If digits run to the token's end, advance_in_token fails instead of indexing past it.
        while (is_digit(token_[cursor_])) {
            advance_in_token(activity);
        }
        return static_cast<std::int64_t>(str2int(token_.substr(begin, cursor_ - begin)));
    };
    locant.first = read_number("reading locant");
    locant.last = locant.first;
    if (token_[cursor_] == '-') {
        advance_in_token("reading locant range");
        locant.last = read_number("reading locant range");
    }
    c = token_[cursor_];
    if (c != ')') {
        fail_in_token("Invalid end of locant. Expected ')' but got '" + char_for_message(c) + "'.");
    }
    return locant;
}

// Expects "(X)" at the cursor with X a valid chain letter, and leaves the cursor on the ')'.
char KivrelReader::read_chain_locant() {
    char c = current("reading chain locant");
    if (c != '(') {
        fail_in_token("Invalid start of chain locant. Expected a '(' but read '" +
                      char_for_message(c) + "'.");
    }
    advance_in_token("reading chain locant");
    const char letter = token_[cursor_];
    if (!is_chain_letter(letter, *protein_)) {
        fail_in_token(chain_range_message(letter, *protein_));
    }
    advance_in_token("reading chain locant");
    c = token_[cursor_];
    if (c != ')') {
        fail_in_token("Invalid end of chain locant. Expected a ')' but read '" +
                      char_for_message(c) + "'.");
    }
    return letter;
}

// Brackets and parentheses are tracked on a stack and must nest. For example, "[a[b]]" returns
// "a[b]" with the cursor on the final ']', while "[a(b]" fails as mismatched.
std::string KivrelReader::read_modification_name() {
    const char c = current("reading modification name");
    if (c != '[') {
        fail_in_token("Invalid character '" + char_for_message(c) +
                      "' - modification names must start with a '['.");
    }
    const std::size_t begin = cursor_ + 1;
    std::string open(1, '[');
    while (!open.empty()) {
        advance_in_token("reading modification name");
        const char d = token_[cursor_];
        if (d == '[' || d == '(') {
            open += d;
        } else if (d == ']' || d == ')') {
            const char opener = open.back();
            if ((opener == '[') != (d == ']')) {
                fail_in_token(std::string("Mismatched parenthesis set '") + opener + "' <> '" + d +
                              "'.");
            }
            open.pop_back();
        }
    }
    return token_.substr(begin, cursor_ - begin);
}

// Reads an optional "{d}" tag, then either a bracketed name, whose lookup is deferred and whose
// residue number is kResidueCount until then, or an uppercase letter. The final advance means a
// residue cannot be the token's last character.
KivrelReader::ListedResidue KivrelReader::read_residue() {
    ListedResidue residue;
    char c = current("reading residue name");
    if (c == '{') {
        advance_in_token("reading D-form tag");
        c = token_[cursor_];
        if (c != 'd') {
            fail_in_token("Invalid D-form tag. Expected 'd' but got '" + char_for_message(c) +
                          "'.");
        }
        advance_in_token("reading D-form tag");
        c = token_[cursor_];
        if (c != '}') {
            fail_in_token("Missing '}' at end of D-form tag. Expected '}' but got '" +
                          char_for_message(c) + "'.");
        }
        advance_in_token("reading D-form tag");
        residue.dform = true;
        c = token_[cursor_];
    }
    if (c == '[') {
        residue.name_offset = cursor_;
        residue.name = read_modification_name();
        residue.named = true;
        residue.residue_number = kResidueCount;
    } else if (is_upper(c)) {
        residue.residue_number = letter2residue_number(c);
    } else {
        fail_in_token("Invalid character '" + text_char_for_message(token_, cursor_) +
                      "' in sequence.");
    }
    advance_in_token("reading residue name");
    return residue;
}

// The written name is translated through the rename map, then looked up in the default and inline
// registries. A D-form match flips the tag, so "{d}" with a D-form name gives the L form. An
// unmapped name is recorded, and reading continues without a modification.
void KivrelReader::lookup_residue_modification(ListedResidue& residue) {
    std::string name = residue.name;
    if (auto renamed = sections_.inline_renames.find(prefix_char(' ', name));
        renamed != sections_.inline_renames.end()) {
        name = renamed->second;
    }
    char form = ModificationTranslator::kNotFound;
    ResidueModificationPtr found =
        default_translator().try_any_name2modification(name, form, protein_->inline_translator());
    if (!found) {
        residue.modification.reset();
        record_unmapped_name(residue.name, "residue", residue.name_offset);
        return;
    }
    if (form == ModificationTranslator::kDForm) {
        residue.dform = !residue.dform;
    }
    residue.residue_number = found->residue_number;
    residue.modification = std::move(found);
}

// Works like the residue lookup, keyed by 'N' or 'C', and returns null when the name is unmapped.
TerminalModificationPtr KivrelReader::lookup_terminal_modification(const std::string& written,
                                                                   int terminal,
                                                                   std::size_t offset) {
    const char letter = terminal == ChainTerminal::kN ? 'N' : 'C';
    std::string name = written;
    if (auto renamed = sections_.inline_renames.find(prefix_char(letter, name));
        renamed != sections_.inline_renames.end()) {
        name = renamed->second;
    }
    TerminalModificationPtr found = default_translator().try_any_name2terminal_modification(
        name, terminal, protein_->inline_translator());
    if (!found) {
        record_unmapped_name(written, terminal == ChainTerminal::kN ? "N-terminal" : "C-terminal",
                             offset);
    }
    return found;
}

// Every unmapped name is appended to the shared list, but only the first is kept for the error
// raised at the end of read. Its position is the token's start plus the offset of the name.
void KivrelReader::record_unmapped_name(const std::string& name, const char* kind,
                                        std::size_t offset) {
    unmapped_modification_names().push_back(name);
    if (first_unmapped_position_ == -2) {
        first_unmapped_position_ = token_position_ + static_cast<std::int64_t>(offset);
        first_unmapped_kind_ = kind;
        first_unmapped_name_ = name;
    }
}

// Marking the same residue twice with the same mark is allowed; a different mark already in place
// fails.
void KivrelReader::mark_residue_edit(Residue& residue, int mark, const std::string& locant) const {
    if (residue.markup != 0 && residue.markup != mark) {
        fail_in_token("Residue " + locant + " is also marked for " +
                      (residue.markup == Residue::kMarkSubstituted ? "substitution" : "deletion") +
                      ".");
    }
    residue.markup = mark;
}

// Restores the saved token and position with the cursor at 0, so that token errors give stream
// positions. Errors are prefixed with the section's name; errors that are not reader errors get
// position -1.
void KivrelReader::apply_section(const KivrelSections::Section& section, const char* prefix,
                                 void (KivrelReader::*apply)()) {
    if (section.token.empty()) {
        return;
    }
    token_ = section.token;
    token_position_ = section.position;
    cursor_ = 0;
    try {
        (this->*apply)();
    } catch (const KivrelReaderError& error) {
        throw KivrelReaderError(prefix + std::string(error.what()), error.position());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        throw KivrelReaderError(prefix + std::string(error.what()), -1);
    }
}

void KivrelReader::renumber_protein() {
    // Indexes follow every insertion and removal already; this orders the crosslinks as
    // every reader leaves them.
    protein_->normalize_crosslinks();
}

}  // namespace quorvane

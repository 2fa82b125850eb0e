/*
 * Reads the HVK protein notation from a stream into a Protein. The notation is chains of one- or
 * three-letter residues separated by '.', each opened by 'H-' or a bracket and closed by '-OH' or
 * a bracket, then optional name, id and inline-mod properties. Characters flow through take_raw
 * and take, which serve pushed-back characters first, skip line breaks and stop at a NUL, while
 * offset gives error positions. Modification names and crosslink labels are only recorded during
 * the scan; after the properties, which may define names inline, resolve_names maps the names and
 * make_crosslinks pairs the labels. Reader failures and other standard exceptions, except
 * bad_alloc, leave as an HvkReaderError.
 */
#include "core/protein/hvk/hvk_reader.h"

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "core/base/errors.h"
#include "core/base/text_utils.h"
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

// Marks end of input; bytes are handed out as 0..255, so -1 can never be a character.
constexpr int kEnd = -1;
constexpr std::size_t kChainCapacity = 50;

const std::string kChainStart = "A chain must start with an 'H-', '(' or '['.";
const std::string kChainEnd = "A chain must end with an '-OH', '(' or '['.";
const std::string kUnexpectedEnd =
    "Unexpected end of input while reading 3-letter residue code or C-terminal.";
const std::string kMalformedLabel =
    "Malformed crosslink identifier. Must be all-numeric (disulfide bridge) or of the form "
    "'cyclo', 'lactam', or 'thio' followed by a unique number (lactam cycle or thioether bond).";
const std::string kMalformedNumber =
    "Malformed crosslink identifier. 'cyclo', 'lactam', or 'thio' must be followed by a unique "
    "number.";

// True only for a non-empty run of ASCII digits, so an empty label is never taken as a disulfide
// number.
bool all_digits(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// kEnd is excluded before the cast, which would otherwise turn -1 into the byte 0xFF.
bool is_space(int c) {
    return c != kEnd && is_c_space(static_cast<char>(c));
}

// Anything but '(' maps to ']'; every caller passes only '(' or '['.
char closing_bracket(char open) {
    return open == '(' ? ')' : ']';
}

const char* kind_word(int kind) {
    switch (kind) {
        case PendingModificationName::kNTerminal:
            return "N-terminal";
        case PendingModificationName::kCTerminal:
            return "C-terminal";
        default:
            return "residue";
    }
}

// Example: a residue name pending at index 2 of chain 'B' gives " (residue B3)", and a C-terminal
// one gives " (C-terminal at chain B)".
std::string unmapped_message(const PendingModificationName& pending) {
    const std::string kind = kind_word(pending.kind);
    std::string context;
    if (pending.kind == PendingModificationName::kResidue) {
        context = std::string(" (residue ") + pending.residue->chain()->locant() +
                  to_string(pending.residue->index() + 1) + ")";
    } else {
        context = " (" + kind + " at chain " + pending.terminal->chain()->locant() + ")";
    }
    return "The name '" + pending.name + "' cannot be mapped to a " + kind + context + ".";
}

}  // namespace

// put_back_ is a stack whose back is the next character, so characters pushed one by one come back
// in reverse order. Once ended_ is set, the stream is not read again. A stream exception ends
// input and becomes a reader error at position -1. taken_ counts every byte taken from the stream,
// line breaks included.
int HvkReader::take_raw() {
    if (!put_back_.empty()) {
        const int c = static_cast<unsigned char>(put_back_.back());
        put_back_.pop_back();
        return c;
    }
    if (ended_) {
        return kEnd;
    }
    std::char_traits<char>::int_type got = std::char_traits<char>::eof();
    try {
        got = stream_->rdbuf()->sbumpc();
    } catch (const std::exception&) {
        ended_ = true;
        fail(-1, "input stream failure");
    }
    if (got == std::char_traits<char>::eof()) {
        ended_ = true;
        return kEnd;
    }
    ++taken_;
    return static_cast<unsigned char>(std::char_traits<char>::to_char_type(got));
}

// Line breaks are dropped here, so a chain may run across lines, yet they still count toward
// positions.
int HvkReader::take() {
    for (;;) {
        const int c = take_raw();
        if (c == '\r' || c == '\n') {
            continue;
        }
        if (c == 0) {
            // Nothing after a NUL is read: text from C strings ends there.
            ended_ = true;
            // Characters already read ahead are dropped as well, so nothing is served after the
            // NUL.
            put_back_.clear();
            return kEnd;
        }
        return c;
    }
}

// kEnd is never stored; a read that hit the end has set ended_, so the next take sees the end
// again.
void HvkReader::put_back(int c) {
    if (c != kEnd) {
        put_back_.push_back(static_cast<char>(c));
    }
}

// Pushed in reverse so the text's first character is the next one taken.
void HvkReader::put_back(const std::string& text) {
    put_back_.append(text.rbegin(), text.rend());
}

// The count of stream bytes taken minus those waiting to be served again. Example: in "H-A[",
// after taking '-' the offset is 2; taking 'A' and '[' and pushing both back gives 4 - 2 = 2
// again. After the end it is -1, so errors found there name no character.
std::int64_t HvkReader::offset() const {
    return ended_ ? -1 : taken_ - static_cast<std::int64_t>(put_back_.size());
}

// Always throws, so each call ends its caller's path.
void HvkReader::fail(std::int64_t position, const std::string& reason) const {
    throw HvkReaderError(position, reason);
}

// All state is reset first, so one reader can read many texts in turn. Chains are read while a '.'
// follows, each named from the count of chains so far ('A', 'B', ...). The kMaxChains check comes
// before that count is turned into a letter. Names are resolved only after the properties, because
// inline-mod definitions there may supply them.
void HvkReader::read(std::istream& in, Protein& protein) {
    protein.clear();
    pending_.clear();
    crosslinks_.clear();
    put_back_.clear();
    n_terminal_text_.clear();
    c_terminal_text_.clear();
    taken_ = 0;
    ended_ = false;
    name_seen_ = false;
    id_seen_ = false;
    position_ = -1;
    stream_ = &in;
    protein_ = &protein;
    try {
        if (in.fail() || in.rdbuf() == nullptr) {
            fail(-1, "input stream failure");
        }
        chain_ = protein.add_chain("A", kChainCapacity);
        for (;;) {
            read_chain();
            // The first character after a chain that is not '.' goes back so read_properties sees
            // it.
            const int c = take();
            if (c != '.') {
                put_back(c);
                break;
            }
            if (protein.chains().size() >= Protein::kMaxChains) {
                fail(offset(),
                     "Cannot read a protein with this many chains - currently only supports "
                     "chains 'A'..'Z'.");
            }
            const char locant = static_cast<char>('A' + protein.chains().size());
            chain_ = protein.add_chain(std::string(1, locant), kChainCapacity);
        }
        // The chains end at the end of input or at the blank before the properties.
        read_properties();
        resolve_names();
        make_crosslinks();
        protein.normalize_crosslinks();
    } catch (const HvkReaderError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        throw HvkReaderError(position_, describe_exception(error));
    }
}

// A chain that closes with no residue, such as "H-OH", reaches its end in read_body and is refused
// here.
void HvkReader::read_chain() {
    read_n_end();
    read_body();
    if (chain_->residues().empty()) {
        fail(offset(), "Empty chain.");
    }
}

// The hyphen after the N end is pushed back so read_body handles it like any other and can spot a
// three-letter residue or an immediate C end after it.
void HvkReader::read_n_end() {
    const int c = take();
    const std::int64_t after_first = offset();
    if (c == 'H') {
        if (take() != '-') {
            fail(after_first, kChainStart);
        }
        put_back('-');
    } else if (c == '(') {
        const std::int64_t at = offset();
        bool thioether = false;
        // An N-terminal label may be numeric or a cycle label, and a bare 'cyclo' or 'lactam'
        // becomes this chain's own label; a thioether label is refused at this end.
        const std::string label = validated_label(read_bracketed('('), true, thioether, at);
        if (thioether) {
            fail(offset(), "Thioether bonds may not be formed to an N-terminal.");
        }
        if (take() != '-') {
            fail(offset(), "N-terminal cyclizations must be followed by a '-'.");
        }
        put_back('-');
        // Residue index 0 with terminal kN ties the label to the chain's first residue, which is
        // still to be read.
        use_label(at, label, 0, ChainTerminal::kN, false);
    } else if (c == '[') {
        const std::int64_t at = offset();
        n_terminal_text_ = read_bracketed('[');
        if (take() != '-') {
            fail(offset(), "N-terminal modifications must be followed by a '-'.");
        }
        put_back('-');
        // Only recorded here; the name is matched after the whole text, inline definitions
        // included, has been read.
        add_pending(at, n_terminal_text_, PendingModificationName::kNTerminal, false, nullptr,
                    chain_->terminal(ChainTerminal::kN));
    } else {
        fail(after_first, kChainStart);
    }
}

// Each loop reads one token. A '-' looks two characters ahead: uppercase then lowercase starts a
// three-letter code (after an optional 'd' for the D form), while 'OH', '(' or '[' may end the
// chain, and anything else is pushed back to be read as one-letter residues. dform holds a '{d}'
// until the next one-letter or bracketed residue takes it.
void HvkReader::read_body() {
    bool dform = false;
    for (;;) {
        const int c = take();
        if (c == kEnd) {
            fail(offset(), kChainEnd);
        }
        if (c == '-') {
            const std::int64_t hyphen = offset();
            const int s1 = take();
            const int s2 = take();
            // Either look-ahead hitting the end means the text stopped inside a token, reported at
            // position -1.
            if (s1 == kEnd || s2 == kEnd) {
                fail(-1, kUnexpectedEnd);
            }
            if (s1 == '-') {
                fail(hyphen + 1, "A hyphen '-' may not be followed directy by another hyphen '-'.");
            }
            const bool d_prefix = s1 == 'd';
            const int first = d_prefix ? s2 : s1;
            const int second = d_prefix ? take() : s2;
            // Example: "-Gly" gives 'G' and 'l'; "-dAla" skips 'd' and gives 'A' and 'l'; "-AK" is
            // no three-letter code, so both letters are pushed back.
            const bool three_letter =
                first >= 'A' && first <= 'Z' && second >= 'a' && second <= 'z';
            if (d_prefix && !three_letter) {
                fail(hyphen + 1, "Expected a 3-letter residue code after 'd'.");
            }
            if (three_letter) {
                std::string code{static_cast<char>(first), static_cast<char>(second)};
                // The third character is not checked here; the whole code goes to
                // symbol2residue_number, and position_ is set to the hyphen for any error it
                // raises.
                const int third = take();
                if (third != kEnd) {
                    code += static_cast<char>(third);
                }
                position_ = hyphen;
                Residue* residue = chain_->add_residue(symbol2residue_number(code));
                if (d_prefix) {
                    residue->set_dform(true);
                }
                const int next = take();
                if (next != '-' && next != '(') {
                    fail(hyphen + (d_prefix ? 4 : 3),
                         "A 3-letter residue must be followed by a hyphen '-' or a parenthesis "
                         "'('.");
                }
                // The hyphen or '(' that must follow is pushed back so the next loop reads it as
                // usual.
                put_back(next);
                continue;
            }
            // A candidate is the chain's end only when followed by the end of input, a blank
            // before the properties or a '.' before the next chain. Example: "-OH.H-A-OH" ends
            // chain A, while in "-OHK" the characters are pushed back and read as residues O, H
            // and K.
            if ((s1 == 'O' && s2 == 'H') || s1 == '(' || s1 == '[') {
                std::string candidate = "OH";
                std::int64_t bracket_at = -1;
                if (s1 != 'O') {
                    // s2 is the first character inside the bracket and goes back so read_bracketed
                    // reads the whole content, nesting included.
                    put_back(s2);
                    bracket_at = offset();
                    const char open = static_cast<char>(s1);
                    candidate = open + read_bracketed(open) + closing_bracket(open);
                }
                const int next = take();
                if (next == kEnd || next == ' ' || next == '.') {
                    put_back(next);
                    read_c_end(candidate, bracket_at);
                    return;
                }
                // Not the chain's end: "-OH" followed by more is the residues O and H, and a
                // bracket is a residue's modification or label.
                put_back(next);
                // Pushed after next so the candidate's characters come out first.
                put_back(candidate);
            } else {
                put_back(s2);
                put_back(s1);
            }
            continue;
        }
        if (c == '[') {
            const std::int64_t at = offset();
            const std::string name = read_bracketed('[');
            // A bracketed name stands in the chain as a residue numbered kResidueCount until
            // resolve_names gives it the named modification.
            Residue* placeholder = chain_->add_residue(kResidueCount);
            add_pending(at, name, PendingModificationName::kResidue, dform, placeholder, nullptr);
            dform = false;
        } else if (c == '(') {
            const std::int64_t at = offset();
            std::string label = read_bracketed('(');
            if (chain_->residues().empty()) {
                fail(at, "A crosslink label '(" + label + ")' must follow a residue.");
            }
            bool thioether = false;
            // A numeric label is a disulfide and is used as written; other labels must carry a
            // number here, since a bare 'cyclo' is accepted only at chain ends.
            if (!all_digits(label)) {
                label = validated_label(label, false, thioether, at);
            }
            // The label attaches to the side chain of the last residue read.
            use_label(at, label, static_cast<int>(chain_->residues().size()) - 1,
                      LactamCycle::kSideChain, thioether);
        } else if (c == '{') {
            const std::int64_t brace = offset();
            if (take() != 'd') {
                fail(brace + 1, "Only D-form transformations '{d}' are supported.");
            }
            if (take() != '}') {
                fail(brace + 2, "Malformed D-form transformation - must end with a curly brace.");
            }
            dform = true;
        } else {
            position_ = offset();
            // The bytes of a character of several are read with it, so that a refusal names
            // the character as typed.
            std::string letter(1, static_cast<char>(c));
            // A byte of 0x80 or above starts a multi-byte character; following bytes of the form
            // 10xxxxxx join it, up to four bytes in all. take_raw is used so that a line break or
            // NUL after it is pushed back for take to handle rather than being swallowed.
            while (c >= 0x80 && letter.size() < 4) {
                const int next = take_raw();
                if (next == kEnd || (next & 0xC0) != 0x80) {
                    put_back(next);
                    break;
                }
                letter += static_cast<char>(next);
            }
            Residue* residue = chain_->add_residue(letter2residue_number(letter, 0));
            if (dform) {
                residue->set_dform(true);
                dform = false;
            }
        }
    }
}

// Both bracket kinds nest, tracked in the string open_brackets rather than by recursion, so very
// deep nesting costs memory and not stack. The result keeps inner brackets and drops only the
// final closer. Example: after '[', the input "a(b)]" returns "a(b)". Empty content such as "()"
// is refused, as is a closer that does not match the innermost opener.
std::string HvkReader::read_bracketed(char open) {
    const std::int64_t at = offset();
    position_ = at;
    std::string open_brackets(1, open);
    std::string text;
    while (!open_brackets.empty()) {
        const int c = take();
        const char top = open_brackets.back();
        if (c == kEnd) {
            fail(at, std::string("Parenthesis '") + top + "' was never closed.");
        }
        if (c == '(' || c == '[') {
            open_brackets.push_back(static_cast<char>(c));
        } else if (c == ')' || c == ']') {
            if (c != closing_bracket(top)) {
                fail(at, std::string("Mismatched parenthesis set '") + top + "' <> '" +
                             static_cast<char>(c) + "'.");
            }
            open_brackets.pop_back();
        }
        text += static_cast<char>(c);
    }
    text.pop_back();
    if (text.empty()) {
        fail(at, "Empty cycle or modification specification.");
    }
    return text;
}

// candidate is "OH" or the whole bracketed end with its brackets. A '(' end joins the last residue
// to its label at terminal kC, and a '[' end records a C-terminal modification name.
void HvkReader::read_c_end(const std::string& candidate, std::int64_t bracket_at) {
    if (candidate == "OH") {
        return;
    }
    const std::string content = candidate.substr(1, candidate.size() - 2);
    if (candidate.front() == '(') {
        bool thioether = false;
        const std::string label = validated_label(content, true, thioether, bracket_at);
        // A chain without residues fails next; its end joins nothing.
        if (!chain_->residues().empty()) {
            use_label(bracket_at, label, static_cast<int>(chain_->residues().size()) - 1,
                      ChainTerminal::kC, thioether);
        }
    } else {
        c_terminal_text_ = content;
        add_pending(bracket_at, content, PendingModificationName::kCTerminal, false, nullptr,
                    chain_->terminal(ChainTerminal::kC));
    }
}

// Splits at the first digit: "lactam12" gives prefix "lactam" and number "12", while "cyclo1a"
// (number "1a") and "ring3" (prefix "ring") are refused. thioether reports a "thio" prefix. A
// label without a number is allowed only with chain_context, at chain ends, where it becomes
// "cyclo_chain_" plus the locant, so the N and C ends of that chain meet under one label.
std::string HvkReader::validated_label(const std::string& label, bool chain_context,
                                       bool& thioether, std::int64_t position) const {
    thioether = false;
    if (label.empty()) {
        fail(position, kMalformedLabel);
    }
    if (all_digits(label)) {
        return label;
    }
    const std::size_t digit = label.find_first_of("0123456789");
    const std::string prefix = label.substr(0, digit);
    const std::string number = digit == std::string::npos ? "" : label.substr(digit);
    if (prefix != "cyclo" && prefix != "lactam" && prefix != "thio") {
        fail(position, kMalformedLabel);
    }
    if (!number.empty() && !all_digits(number)) {
        fail(position, kMalformedNumber);
    }
    thioether = prefix == "thio";
    if (number.empty()) {
        if (!chain_context) {
            fail(position, kMalformedNumber);
        }
        // The label without number at both ends of a chain closes that chain.
        return prefix + "_chain_" + chain_->locant();
    }
    return label;
}

// The first use of a label fixes its type (C for all-digit labels, T for thioether, L otherwise),
// its reported position and its first endpoint. The second use adds the other endpoint, and a
// third is refused. Pairing is by label alone, so the two ends may lie on different chains.
void HvkReader::use_label(std::int64_t position, const std::string& label, int residue_index,
                          int terminal, bool thioether) {
    CrosslinkEndpoints& endpoints = crosslinks_[label];
    if (endpoints.uses == 0) {
        endpoints.type = all_digits(label) ? 'C' : thioether ? 'T' : 'L';
        endpoints.position = position;
        endpoints.first_chain = chain_->locant();
        endpoints.first_residue_index = residue_index;
        endpoints.first_terminal = terminal;
    } else if (endpoints.uses == 1) {
        endpoints.second_chain = chain_->locant();
        endpoints.second_residue_index = residue_index;
        endpoints.second_terminal = terminal;
    } else {
        fail(position, "Crosslink name '" + label + "' is already in use.");
    }
    ++endpoints.uses;
}

// residue is the placeholder residue for residue names; terminal is the chain end for terminal
// names.
void HvkReader::add_pending(std::int64_t position, const std::string& name, int kind, bool dform,
                            Residue* residue, ChainTerminal* terminal) {
    PendingModificationName pending;
    pending.position = position;
    pending.name = name;
    pending.kind = kind;
    pending.dform_request = dform;
    pending.residue = residue;
    pending.terminal = terminal;
    pending_.push_back(std::move(pending));
}

// Properties are name=value pairs separated by white space, read until the end of input or a word
// starting with "**", after which nothing more is read. A value is either quoted, with a doubled
// quote standing for one quote, or bare up to the next blank. name and id may appear once each,
// and inline-mod may repeat.
void HvkReader::read_properties() {
    for (;;) {
        int c = take();
        while (is_space(c)) {
            c = take();
        }
        if (c == kEnd) {
            return;
        }
        const std::int64_t name_at = offset() - 1;
        std::string name(1, static_cast<char>(c));
        for (c = take(); c != kEnd && !is_space(c) && c != '='; c = take()) {
            name += static_cast<char>(c);
        }
        if (name.starts_with("**")) {
            return;
        }
        // Blanks are allowed on both sides of '='.
        while (is_space(c)) {
            c = take();
        }
        if (c == kEnd) {
            fail(name_at, "The '" + name + "' property is missing a value.");
        }
        if (c != '=') {
            fail(name_at, "Expected '=' after property name '" + name + "'.");
        }
        const std::int64_t value_at = offset();
        position_ = value_at;
        c = take();
        while (is_space(c)) {
            c = take();
        }
        std::string value;
        if (c == '"') {
            // Every character up to the closing quote is the value's own, line breaks too, so
            // that any name the writer quotes reads back unchanged.
            for (;;) {
                const int d = take_raw();
                if (d == kEnd) {
                    fail(value_at, "Quoted '" + name +
                                       "' value is either not terminated or has mis-matching "
                                       "quotes.");
                }
                if (d == '"') {
                    // A doubled quote adds one quote to the value; any other character after a
                    // quote is pushed back and ends the value. Example: "a ""b""" in quotes gives
                    // a "b".
                    const int e = take_raw();
                    if (e == '"') {
                        value += '"';
                        continue;
                    }
                    put_back(e);
                    break;
                }
                value += static_cast<char>(d);
            }
        } else {
            for (; c != kEnd && !is_space(c); c = take()) {
                if (c == '"') {
                    // A bare value ends at the first blank, and a quote inside it is refused
                    // because only a quoted value may hold one.
                    fail(offset(), "Property values with '\"' characters should be quoted.");
                }
                value += static_cast<char>(c);
            }
        }
        // Checked after both forms, so an empty quoted value is refused just like a bare '=' at
        // the end.
        if (value.empty()) {
            fail(value_at, "The '" + name + "' property is missing a value.");
        }
        if (name == "name") {
            if (name_seen_) {
                fail(value_at, "'name' property has already been defined.");
            }
            name_seen_ = true;
            protein_->name = value;
        } else if (name == "id") {
            if (id_seen_) {
                fail(value_at, "'id' property has already been defined.");
            }
            id_seen_ = true;
            protein_->set_id(value);
        } else if (name == "inline-mod") {
            read_inline_definition(value, value_at);
        } else {
            fail(name_at, "'" + name + "' is not a valid property name.");
        }
    }
}

// The value is parsed into a name, a kind, a letter and a fresh molecule. When the kind's text
// from its third character on is "residue", the structure is registered for that residue letter in
// the protein's own translator; otherwise it becomes a terminal modification for the terminal the
// letter names. Error messages quote only the first 20 characters of the value.
void HvkReader::read_inline_definition(const std::string& value, std::int64_t value_position) {
    auto structure = std::make_shared<Molecule>("", default_periodic_table());
    std::int64_t position = value_position;
    std::string name;
    std::string kind;
    char letter = 0;
    std::string error;
    if (!parse_inline_mod(value, name, kind, letter, *structure, position, error)) {
        fail(position, with_full_stop("Unable to read inline modification '" + value.substr(0, 20) +
                                      "...': " + error));
    }
    // Set before registering, so an exception from the translator is reported at the value.
    position_ = value_position;
    ModificationTranslator& translator = protein_->make_inline_translator();
    if (kind.substr(2) == "residue") {
        translator.register_modification(name, "", "", letter, std::move(structure), "", "");
    } else {
        translator.register_terminal_modification(name, terminal_symbol2index(letter),
                                                  std::move(structure), "");
    }
}

// Pending names are tried first in the protein's inline translator, then in the default one, so an
// inline definition takes precedence over a default of the same name. The second pass tries only
// names the first did not resolve. Each name still unresolved is added to the shared unmapped
// list, and the first in text order is thrown as a ModificationTranslatorError, which read reports
// as a reader error at that name's position.
void HvkReader::resolve_names() {
    auto resolve_in = [this](const ModificationTranslator& translator) {
        for (PendingModificationName& pending : pending_) {
            if (pending.resolved) {
                continue;
            }
            position_ = pending.position;
            if (pending.kind == PendingModificationName::kResidue) {
                char transform = ModificationTranslator::kNotFound;
                ResidueModificationPtr record =
                    translator.try_any_name2modification(pending.name, transform);
                if (!record) {
                    continue;
                }
                pending.residue->set_modification(std::move(record));
                // "{d}" and a name of the D form each ask for the D form; both cancel out.
                if ((transform == ModificationTranslator::kDForm) != pending.dform_request) {
                    pending.residue->set_dform(true);
                }
            } else {
                const int terminal = pending.kind == PendingModificationName::kNTerminal
                                         ? ChainTerminal::kN
                                         : ChainTerminal::kC;
                TerminalModificationPtr record =
                    translator.try_any_name2terminal_modification(pending.name, terminal);
                if (!record) {
                    continue;
                }
                pending.terminal->set_modification(std::move(record));
            }
            pending.resolved = true;
        }
    };
    if (const ModificationTranslator* own = protein_->inline_translator();
        own != nullptr && !pending_.empty()) {
        resolve_in(*own);
    }
    resolve_in(default_translator());

    const PendingModificationName* first = nullptr;
    for (const PendingModificationName& pending : pending_) {
        if (!pending.resolved) {
            unmapped_modification_names().push_back(pending.name);
            if (first == nullptr) {
                first = &pending;
            }
        }
    }
    if (first != nullptr) {
        position_ = first->position;
        throw ModificationTranslatorError(unmapped_message(*first), first->name);
    }
}

// Labels are handled in sorted text order, so the reported unmatched label and the order of added
// links do not rest on the container's own order; "10" sorts before "2". A label used once is
// refused, naming its first residue. All-digit labels become disulfide bridges between the two
// residues, and the others become lactam or thioether cycles between the recorded residues and
// terminals.
void HvkReader::make_crosslinks() {
    using Entry = std::pair<const std::string, CrosslinkEndpoints>;
    std::vector<const Entry*> by_label;
    by_label.reserve(crosslinks_.size());
    for (const Entry& entry : crosslinks_) {
        by_label.push_back(&entry);
    }
    std::sort(by_label.begin(), by_label.end(),
              [](const Entry* a, const Entry* b) { return a->first < b->first; });
    for (const Entry* entry : by_label) {
        const auto& [label, endpoints] = *entry;
        position_ = endpoints.position;
        if (endpoints.uses < 2) {
            fail(endpoints.position, "Unmatched crosslink '(" + label + ")' going from residue " +
                                         endpoints.first_chain +
                                         to_string(endpoints.first_residue_index + 1) + ".");
        }
        if (endpoints.type == 'C') {
            Residue* from = protein_->chain_by_locant(endpoints.first_chain)
                                ->residue(endpoints.first_residue_index);
            Residue* to = protein_->chain_by_locant(endpoints.second_chain)
                              ->residue(endpoints.second_residue_index);
            protein_->add_disulfide_bridge(from, to, "");
        } else {
            protein_->add_lactam_cycle(
                endpoints.first_chain, endpoints.first_residue_index, endpoints.second_chain,
                endpoints.second_residue_index, endpoints.first_terminal, endpoints.second_terminal,
                endpoints.type == 'T' ? LactamCycle::kThioether : LactamCycle::kLactam);
        }
    }
}

// read resets the reader's state, so one reader may be passed to any number of calls.
void read_hvk(HvkReader& reader, std::istream& in, Protein& protein) {
    reader.read(in, protein);
}

}  // namespace quorvane

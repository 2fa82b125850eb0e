// The five edit sections of a Kivrel expression and how each changes the reference.
// Deletions only mark residues and substitutions change them in place, so the locants of
// deletions, substitutions and insertions all count the reference's own residues; the marked
// residues go after the insertions, before prepends and appends.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/text_utils.h"
#include "core/formats/kivrel/kivrel_reader.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/protein/residues/residue_definitions.h"

namespace quorvane {
namespace {

// The prefixes that tell the two sections apart from the others.
constexpr std::size_t kDeletionsSkip = 4;   // "des-"
// Insertions skip their prefix one character at a time with advance_in_token, so a token shorter
// than the prefix fails while skipping. Deletions instead jump the cursor straight past "des-".
constexpr std::size_t kInsertionsSkip = 5;  // "endo-"

// For example ('A', 7) gives "A7". It is used in messages and as the locant handed to
// mark_residue_edit.
std::string locant_text(char chain, std::int64_t position) {
    return std::string(1, chain) + to_string(position);
}

// A residue that carries a modification is described by its bracketed name, and any other by its
// quoted one-letter code. That gives messages such as "Residue A1 is a 'A', not a [AcK]."
std::string residue_description(const ResidueModification* modification, int residue_number) {
    if (modification != nullptr) {
        return "[" + modification->name + "]";
    }
    std::string text = "'";
    text += residue_letter(residue_number);
    return text + "'";
}

// For example, "des-EFA(5-7)" on a 6-residue chain reaches position 7 and fails with "Residue
// locant 'A7' is out of range (chain is only 6 residues long)."
std::string out_of_chain_message(char chain, std::int64_t position, const Chain& in) {
    return "Residue locant '" + locant_text(chain, position) + "' is out of range (chain is only " +
           to_string(in.residues().size()) + " residues long).";
}

// For example, "des-KA(3)" lists 2 residues for the range 3-3: "Locant range '3-3' does not match
// actual residue count (2)."
std::string range_message(std::int64_t first, std::int64_t last, std::size_t listed) {
    return "Locant range '" + to_string(first) + "-" + to_string(last) +
           "' does not match actual residue count (" + to_string(listed) + ").";
}

std::int64_t residue_count(const Chain& chain) {
    // Signed, so that it compares directly with the 64-bit locant positions.
    return static_cast<std::int64_t>(chain.residues().size());
}

// The residue at a 1-based position (a locant's number, so 0..INT_MAX). Position 0 and
// positions beyond the chain fail with the chain's own range error.
Residue* residue_at(const Chain& chain, std::int64_t position) {
    // Locant 1 is index 0. Locant 0 gives index -1, which the chain rejects with "Residue index
    // (-1) out of range".
    return chain.residue(static_cast<int>(position - 1));
}

// Later chains first, then later positions, then later items, so that every insertion finds
// the reference numbering and items at one position keep their written order.
template <class Item>
bool insertion_order(const Item& a, const Item& b) {
    // Example: items A2 (item 1), A4 (item 2) and A2 (item 3) sort to A4, A2#3, A2#1. Inserting at
    // the later position first leaves the earlier indices valid. At one position, item 1 inserted
    // last at the same index pushes item 3 to its right, so the written order holds.
    if (a.chain != b.chain) {
        return a.chain > b.chain;
    }
    if (a.position != b.position) {
        return a.position > b.position;
    }
    return a.item > b.item;
}

}  // namespace

// Reads "residues(locant)" items until the token ends. Listed residues are optional; when present,
// they are checked one by one against the reference from the locant's first position and must fill
// the range exactly. Every position in the range is then only marked deleted, so the later
// sections still count reference positions.
void KivrelReader::apply_deletions() {
    cursor_ = kDeletionsSkip;
    while (cursor_ < token_.size()) {
        std::vector<ListedResidue> listed;
        // current() fails with a "Premature end of token" message if the token ends before '('.
        while (current("reading residue names") != '(') {
            listed.push_back(read_residue());
        }
        const Locant locant = read_locant();
        // Steps past the ')' that read_locant has checked.
        ++cursor_;
        const Chain& chain = *chain_of(locant.chain);
        if (!listed.empty()) {
            std::int64_t position = locant.first;
            for (ListedResidue& item : listed) {
                const std::string at = locant_text(locant.chain, position);
                // Checked before residue_at so that a listed residue past the chain end gets the
                // locant message rather than the chain's index error.
                if (position > residue_count(chain)) {
                    fail_in_token(out_of_chain_message(locant.chain, position, chain));
                }
                const Residue& reference = *residue_at(chain, position);
                bool matches = true;
                if (item.named) {
                    // The names of deleted residues are the reference's own: no renaming.
                    char form = ModificationTranslator::kNotFound;
                    // Deleted residues are matched against the reference's own modifications, so
                    // the lookup sees the reference's inline translator and not the expression's
                    // renames. form reports whether the name was a D-form alternative name.
                    ResidueModificationPtr found = default_translator().try_any_name2modification(
                        item.name, form, protein_->inline_translator());
                    if (!found) {
                        // The name is recorded and reading goes on; matches is cleared so that the
                        // residue and D-form checks skip this entry. The read fails later.
                        record_unmapped_name(item.name, "residue", item.name_offset);
                        matches = false;
                    } else {
                        if (form == ModificationTranslator::kDForm) {
                            // A D-form name inverts the written D-form, so "{d}[dAcK]" means a
                            // plain AcK.
                            item.dform = !item.dform;
                        }
                        // Compared as the same registered modification object, not by name.
                        if (found != reference.modification()) {
                            fail_in_token("Residue " + at + " is a " +
                                          residue_description(reference.modification().get(),
                                                              reference.residue_number()) +
                                          ", not a " +
                                          residue_description(found.get(), found->residue_number) +
                                          ".");
                        }
                        // Takes the modification's residue number, so the check below compares
                        // like with like.
                        item.residue_number = found->residue_number;
                    }
                }
                // For example, "des-K(1)" on ACKAEF fails with "Residue A1 is 'A', not 'K'."
                if (matches && item.residue_number != reference.residue_number()) {
                    fail_in_token("Residue " + at + " is '" +
                                  residue_letter(reference.residue_number()) + "', not '" +
                                  residue_letter(item.residue_number) + "'.");
                }
                // The position moves on before the D-form check; the message still names the right
                // residue because `at` was built before.
                ++position;
                if (matches && item.dform != reference.dform()) {
                    fail_in_token("Residue " + at + " - mismatching D-form.");
                }
            }
            // After n listed residues, position is first + n and must equal last + 1. For
            // "des-KA(3)": 3 + 2 = 5, not 4.
            if (position != locant.last + 1) {
                fail_in_token(range_message(locant.first, locant.last, listed.size()));
            }
        }
        // Marks every position of the range, including when no residues were listed.
        // "des-(5-2147483647)" marks 5 and 6, then fails at position 7 with the chain's index 6
        // error.
        for (std::int64_t position = locant.first; position <= locant.last; ++position) {
            mark_residue_edit(*residue_at(chain, position), Residue::kMarkDeleted,
                              locant_text(locant.chain, position));
        }
    }
}

// Each item is read twice. The locant follows the residues, so the first pass only finds the chain
// and first position. The second pass rewinds to the item's start and replaces residues in place,
// one after another from that position, so the numbering and later locants stay those of the
// reference.
void KivrelReader::apply_substitutions() {
    while (cursor_ < token_.size()) {
        const std::size_t item_begin = cursor_;
        while (current("reading residue names") != '(') {
            read_residue();
        }
        const Locant locant = read_locant();
        // Just past the ')', where the next item starts.
        const std::size_t item_end = cursor_ + 1;
        Chain& chain = *chain_of(locant.chain);
        cursor_ = item_begin;
        std::int64_t position = locant.first;
        std::size_t listed = 0;
        // No end check is needed here: the first pass proved that a '(' follows.
        while (token_[cursor_] != '(') {
            ListedResidue item = read_residue();
            ++listed;
            // For example, "R(7)" on six residues fails here. "(A5)" lists nothing, so it reaches
            // the range check with a count of 0.
            if (position > residue_count(chain)) {
                fail_in_token(out_of_chain_message(locant.chain, position, chain));
            }
            Residue& reference = *residue_at(chain, position);
            // Marked before the replacement. A residue already marked by the deletions fails here
            // with "also marked for deletion".
            mark_residue_edit(reference, Residue::kMarkSubstituted,
                              locant_text(locant.chain, position));
            if (item.named) {
                lookup_residue_modification(item);
            }
            // Replaced at the reference residue's own index, so the chain keeps its length and
            // positions.
            chain.replace_residue(reference.index(), item.residue_number, item.modification,
                                  item.dform);
            ++position;
        }
        cursor_ = item_end;
        // Checked only after the replacements. "R(A5-6)" replaces residue 5, then fails with a
        // count of 1.
        if (position != locant.last + 1) {
            fail_in_token(range_message(locant.first, locant.last, listed));
        }
    }
}

// First collects and checks every item, keeping only its token span, then applies them in
// insertion_order. Each residue is looked up at the time it is inserted.
void KivrelReader::apply_insertions() {
    for (std::size_t i = 0; i < kInsertionsSkip; ++i) {
        advance_in_token("skipping <insertions> prefix");
    }
    std::vector<Insertion> items;
    while (cursor_ < token_.size()) {
        const std::size_t begin = cursor_;
        while (current("reading residue names") != '(') {
            read_residue();
        }
        // The residues' span ends at the '(' before the locant is read.
        const std::size_t end = cursor_;
        const Locant locant = read_locant();
        if (locant.last != locant.first) {
            fail_in_token("Locant ranges are not allowed in <insertions>.");
        }
        const Chain& chain = *chain_of(locant.chain);
        const std::int64_t count = residue_count(chain);
        // Locant n means after residue n, so the last valid value is count - 1. On six residues,
        // A5 inserts before the sixth, and A6 must be written as an append.
        if (locant.first > count - 1) {
            fail_in_token("Residue locant '" + locant_text(locant.chain, locant.first) +
                          "' is out of range. Insertions after last residue in chain (" +
                          locant.chain + ", " + to_string(count) +
                          " residues) should be specified as appends.");
        }
        // Items are numbered from 1 in written order; insertion_order uses this number to break
        // ties at one position.
        items.push_back(
            {locant.chain, locant.first, static_cast<int>(items.size()) + 1, begin, end});
        // Skips the ')'.
        ++cursor_;
    }
    std::stable_sort(items.begin(), items.end(), insertion_order<Insertion>);
    for (const Insertion& item : items) {
        Chain& chain = *chain_of(item.chain);
        cursor_ = item.begin;
        // Inserting at 0-based index n places the residue right after the n-th residue. Deleted
        // residues are still in the chain and later positions go first, so n still matches the
        // reference numbering.
        int index = static_cast<int>(item.position);
        while (cursor_ < item.end) {
            ListedResidue residue = read_residue();
            if (residue.named) {
                lookup_residue_modification(residue);
            }
            chain.insert_residue(index, residue.residue_number, residue.modification,
                                 residue.dform);
            // The following residues of the same item go after the one just inserted, keeping
            // their written order.
            ++index;
        }
    }
}

// The chain a prepend or append names (the locant may be left out when the protein has one
// chain), marked so that a second edit of the same kind on it fails.
Chain& KivrelReader::claim_end_chain(const char* edit) {
    // Without a locant the chain is 'A'; that is allowed only when the protein has one chain.
    char letter = 'A';
    if (cursor_ < token_.size()) {
        // Any remaining character must start a "(X)" chain locant; ++cursor_ then steps past its
        // ')'.
        letter = read_chain_locant();
        ++cursor_;
    } else if (protein_->chains().size() > 1) {
        fail_in_token("Protein has multiple chains. You must specify chain locants.");
    }
    Chain& chain = *chain_of(letter);
    // The marks are cleared when the section starts; a second prepend, or a second append, to one
    // chain fails here, as "H-(A),H-(A)" does.
    if (chain.mark != 0) {
        fail_in_token("Chain '" + std::string(1, letter) +
                      "' has already been modified by another " + edit + ".");
    }
    chain.mark = 1;
    return chain;
}

// Reads comma-separated items of the form "terminal-residues-(chain)": an N-terminal part, then
// optional residues closed by '-', then an optional chain locant.
void KivrelReader::apply_prepends() {
    // A lone "-" is too short for even the smallest item.
    if (token_.size() < 2) {
        fail_in_token("Prepends token length too small.");
    }
    for (const auto& chain : protein_->chains()) {
        chain->mark = 0;
    }
    for (;;) {
        // The N-terminal: '-' keeps it, 'H' makes it plain, a bracketed name sets it.
        bool change_terminal = false;
        TerminalModificationPtr terminal;
        char c = current("reading <prepends> item");
        // 'H' changes the terminal with a null modification, which gives a plain N-terminal.
        if (c == 'H') {
            change_terminal = true;
            advance_in_token("reading <prepends> item");
        } else if (c != '-') {
            const std::size_t offset = cursor_;
            // read_modification_name fails unless a '[' stands here, so "Ac]-" fails at 'A'. An
            // unmapped name is recorded and reading goes on.
            const std::string name = read_modification_name();
            terminal = lookup_terminal_modification(name, ChainTerminal::kN, offset);
            change_terminal = true;
            // Steps past the ']'.
            advance_in_token("moving after N-terminal modification name");
        }
        c = token_[cursor_];
        if (c != '-') {
            fail_in_token("Invalid character '" + char_for_message(c) +
                          "' after N-terminal modification name.");
        }
        ++cursor_;

        std::size_t residues_begin = cursor_;
        std::size_t residues_end = cursor_;
        // There are residues only when something other than '(' follows the terminal's '-'. They
        // run up to the next '-', as in "H-GG-(A)".
        if (cursor_ < token_.size() && token_[cursor_] != '(') {
            while (current("reading residue names") != '-') {
                read_residue();
            }
            residues_end = cursor_;
            ++cursor_;
        }

        // Claimed after the residues are scanned, when the cursor stands on the chain locant.
        Chain& chain = claim_end_chain("prepend");
        if (change_terminal) {
            chain.terminal(ChainTerminal::kN)->set_modification(terminal);
        }
        if (residues_end > residues_begin) {
            const std::size_t after = cursor_;
            // Second pass over the residues: indices 0, 1, 2… put them in written order ahead of
            // the existing first residue.
            cursor_ = residues_begin;
            int index = 0;
            while (cursor_ < residues_end) {
                ListedResidue residue = read_residue();
                if (residue.named) {
                    lookup_residue_modification(residue);
                }
                chain.insert_residue(index, residue.residue_number, residue.modification,
                                     residue.dform);
                ++index;
            }
            cursor_ = after;
        }
        if (cursor_ >= token_.size()) {
            break;
        }
        c = token_[cursor_];
        if (c != ',') {
            fail_in_token("Invalid preprends delimiter '" + char_for_message(c) +
                          "' - expected ','.");
        }
        ++cursor_;
    }
    protein_->drop_invalid_crosslinks();
}

// Reads comma-separated items that start with '-'. A scan up to the next '-', '(' or ',' collects
// either residues, when another '-' follows with an optional "OH" or bracketed C-terminal, or else
// the C-terminal itself. The terminal is set before the residues are added.
void KivrelReader::apply_appends() {
    if (token_.size() < 2) {
        fail_in_token("Appends token length too small.");
    }
    for (const auto& chain : protein_->chains()) {
        chain->mark = 0;
    }
    for (;;) {
        char c = current("reading <appends> item");
        if (c != '-') {
            fail_in_token("Invalid character '" + char_for_message(c) +
                          "' starting appends. Expected '-'.");
        }
        ++cursor_;
        // Cleared when a '[' appears after other characters, as in "-A[AcK]". Such text can only
        // be residues, so it cannot stand alone as a terminal.
        bool terminal_expected = true;

        // Up to the next '-', '(' or ',': the residues, or else the C-terminal.
        const std::size_t scan_begin = cursor_;
        std::string collected;
        while (cursor_ < token_.size() && token_[cursor_] != '-' && token_[cursor_] != '(' &&
               token_[cursor_] != ',') {
            if (token_[cursor_] == '[') {
                if (cursor_ > scan_begin) {
                    terminal_expected = false;
                }
                // A bracketed name replaces what was collected, so "-[Gone]" collects "Gone"; the
                // ++cursor_ below then steps past its ']'.
                collected = read_modification_name();
            } else {
                collected += token_[cursor_];
            }
            ++cursor_;
        }
        const std::size_t scan_end = cursor_;

        std::size_t residues_begin = scan_begin;
        std::size_t residues_end = scan_begin;
        bool change_terminal = false;
        bool plain_terminal = false;  // "OH"
        std::string terminal_name;
        std::size_t terminal_offset = 0;
        if (cursor_ < token_.size() && token_[cursor_] == '-') {
            // "--" has nothing before the second '-'.
            if (scan_end == scan_begin) {
                fail_in_token("Malformed C-terminal specification ''.");
            }
            residues_end = scan_end;
            ++cursor_;
            if (cursor_ < token_.size() && token_[cursor_] == 'O') {
                const std::size_t begin = cursor_;
                while (cursor_ < token_.size() && token_[cursor_] != '(' &&
                       token_[cursor_] != ',') {
                    ++cursor_;
                }
                const std::string text = token_.substr(begin, cursor_ - begin);
                if (text != "OH") {
                    cursor_ = begin;
                    // The cursor goes back to the 'O' so that the failure points at the start of
                    // the text, as for "-A-OX".
                    fail_in_token("Invalid C-terminal specification '" + text + "'.");
                }
                change_terminal = true;
                plain_terminal = true;
            } else if (cursor_ < token_.size() && token_[cursor_] == '[') {
                terminal_offset = cursor_;
                terminal_name = read_modification_name();
                ++cursor_;
                change_terminal = true;
            }
        } else if (scan_end == scan_begin) {
            fail_in_token("Expected C-terminal specification.");
        } else {
            if (!terminal_expected) {
                fail_in_token("Malformed C-terminal specification '" + collected + "'.");
            }
            // Text of exactly two characters must be "OH", so "-GG(A)" fails; any other length is
            // taken as a terminal name, as "-[Gone]" is.
            if (scan_end - scan_begin == 2) {
                if (collected != "OH") {
                    fail_in_token("Malformed C-terminal specification '" + collected + "'.");
                }
                plain_terminal = true;
            } else {
                terminal_name = collected;
                terminal_offset = scan_begin;
            }
            change_terminal = true;
        }

        Chain& chain = claim_end_chain("append");
        if (change_terminal) {
            TerminalModificationPtr terminal;
            // An empty bracketed name is a name too: it maps to nothing and is reported.
            if (!plain_terminal) {
                terminal =
                    lookup_terminal_modification(terminal_name, ChainTerminal::kC, terminal_offset);
            }
            chain.terminal(ChainTerminal::kC)->set_modification(terminal);
        }
        if (residues_end > residues_begin) {
            // An append needs an existing last residue to follow.
            if (chain.residues().empty()) {
                fail_in_token("Cannot append to a chain without residues.");
            }
            const std::size_t after = cursor_;
            cursor_ = residues_begin;
            while (cursor_ < residues_end) {
                ListedResidue item = read_residue();
                if (item.named) {
                    lookup_residue_modification(item);
                }
                // Added at the end in written order. The terminal was set first, so its unmapped
                // name is recorded before the residues' names.
                Residue* added = chain.add_residue(item.residue_number);
                added->set_modification(item.modification);
                added->set_dform(item.dform);
            }
            cursor_ = after;
        }
        if (cursor_ >= token_.size()) {
            break;
        }
        c = token_[cursor_];
        if (c != ',') {
            fail_in_token("Invalid appends delimiter '" + char_for_message(c) +
                          "' - expected ','.");
        }
        ++cursor_;
    }
    // Called once, after every append item.
    protein_->drop_invalid_crosslinks();
}

}  // namespace quorvane

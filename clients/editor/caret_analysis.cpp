#include "clients/editor/caret_analysis.h"

#include <algorithm>

#include "clients/editor/utf16_offsets.h"

namespace quorvane::editor {
namespace {

// The scan reads 1-based positions; outside the text it sees NUL, which is none of the
// characters it looks for.
char at(std::string_view text, TextPos p) {
    return p >= 1 && p <= static_cast<TextPos>(text.size()) ? text[p - 1] : '\0';
}

bool is_line_break(char c) {
    return c == '\n' || c == '\r';
}

// A line break ends a run as well, so that a run at the end of a line does not take the line
// break into the item (Modify and Revert would replace it) nor read on into the next line.
bool ends_run(char c) {
    return c == ' ' || c == '(' || c == '-' || c == '.' || c == '[' || c == '{' || is_line_break(c);
}

bool is_upper_form(char c) {
    return c < 'a' || c > 'z';
}

// The first position from p on that does not hold a line break. The HVK reader skips line
// breaks, so they belong to no item; a caret on them counts as on the item before them.
TextPos after_line_breaks(std::string_view text, TextPos p) {
    while (is_line_break(at(text, p))) {
        ++p;
    }
    return p;
}

// Residues that a word of a run counts: an upper-case word has one residue per character, a
// word with lower-case letters is one residue name.
TextPos residues_in_word(std::string_view word) {
    if (!std::all_of(word.begin(), word.end(), is_upper_form)) {
        return 1;
    }
    // Characters, not bytes: a continuation byte of UTF-8 starts no character.
    return std::count_if(word.begin(), word.end(),
                         [](char c) { return !IsUtf8ContinuationByte(c); });
}

class CaretScan {
  public:
    CaretScan(std::string_view text, TextPos target)
        : text_(text),
          length_(static_cast<TextPos>(text.size())),
          target_(std::clamp<TextPos>(target, 1, length_ + 1)) {}

    TCaretInfo run() {
        s_ = i_ = after_line_breaks(text_, 1);
        while (i_ <= length_) {
            if (kind_ == 'N') {
                if (take_terminal_group()) {
                    break;
                }
            } else {
                take_inner_item();
            }
            // A caret on the line breaks after an item, or at the end of the text behind
            // them, is on that item.
            const TextPos next = after_line_breaks(text_, i_ + 1);
            if (!braces_ && (target_ < next || next > length_)) {
                break;
            }
            s_ = i_ = next;
        }
        if (kind_ == ' ' && is_chain_end()) {
            kind_ = 'C';
        }
        info_.ScanStartPos = s_;
        info_.ScanEndPos = i_;
        narrow_to_residue();
        if (length_ > 0 && at(text_, s_) == 'd') {
            ++s_;
        }
        info_.StartPos = s_;
        info_.EndPos = i_;
        info_.ChainLetter = chain_;
        info_.TerminalKind = kind_;
        info_.ResidueNumber = residues_;
        info_.InPropertySection = properties_;
        return info_;
    }

  private:
    // The N-terminal group: a bracket group or one character. True when the caret is in it.
    bool take_terminal_group() {
        const char c = at(text_, s_);
        if (c == '(' || c == '[') {
            i_ = SkipBrackets(text_, i_);
        }
        const TextPos next = after_line_breaks(text_, i_ + 1);
        if (target_ < next || next > length_) {
            return true;
        }
        kind_ = ' ';
        residues_ = 0;
        return false;
    }

    void take_inner_item() {
        switch (at(text_, s_)) {
            case ' ':
                properties_ = true;
                break;
            case '-':
                break;
            case '.':
                chain_ = static_cast<char>(static_cast<unsigned char>(chain_) + 1);
                kind_ = 'N';
                braces_ = false;
                break;
            case '[':
                // A bracketed residue counts once, also after the "{d}" that makes it D-form.
                i_ = SkipBrackets(text_, i_);
                ++residues_;
                braces_ = false;
                break;
            case '{':
                i_ = SkipBrackets(text_, i_);
                braces_ = true;
                break;
            default:
                take_run();
        }
    }

    // A run of residue letters or a residue name, with a parenthesised suffix.
    void take_run() {
        do {
            ++i_;
        } while (i_ <= length_ && !ends_run(at(text_, i_)));
        if (i_ <= length_) {
            --i_;
        }
        const TextPos word_end = std::min({i_, target_, length_});
        const std::string_view word =
            word_end >= s_ ? text_.substr(s_ - 1, word_end - s_ + 1) : std::string_view();
        residues_ += word.empty() ? 0 : residues_in_word(word);
        if (word.empty() && braces_) {
            ++residues_;
        }
        braces_ = false;
        if (i_ < length_ && at(text_, i_ + 1) == '(') {
            while (i_ <= length_ && at(text_, i_) != ')') {
                ++i_;
            }
        }
    }

    // The item ends its chain when the text ends after it (line breaks aside) or a blank or a
    // chain separator follows.
    bool is_chain_end() const {
        if (i_ >= length_) {
            return true;
        }
        const TextPos next = after_line_breaks(text_, i_ + 1);
        return next > length_ || at(text_, next) == ' ' || at(text_, next) == '.';
    }

    // In an upper-case run every letter is a residue: the item becomes the letter under the
    // caret (with a parenthesised suffix, the letter before the parenthesis).
    void narrow_to_residue() {
        if (kind_ != ' ' || at(text_, s_) == '[' || i_ <= s_ || !is_upper_form(at(text_, s_)) ||
            !is_upper_form(at(text_, s_ + 1))) {
            return;
        }
        // A caret on the line break after the run is on its last letter.
        const TextPos target = std::min(target_, i_);
        if (at(text_, i_) == ')') {
            TextPos b = i_;
            while (at(text_, b) != '(' && b > s_) {
                --b;
            }
            const char before = at(text_, b - 1);
            if (b > 1 && ((before >= 'A' && before <= 'Z') || (before >= 'a' && before <= 'z'))) {
                --b;
            }
            s_ = std::max(std::min(b, target), s_);
        } else {
            s_ = std::max(s_, target);
        }
        i_ = s_;
    }

    std::string_view text_;
    TextPos length_;
    TextPos target_;
    TextPos s_ = 1;
    TextPos i_ = 1;
    char chain_ = 'A';
    char kind_ = 'N';
    TextPos residues_ = -1;
    bool properties_ = false;
    bool braces_ = false;
    TCaretInfo info_;
};

}  // namespace

TextPos SkipBrackets(std::string_view text, TextPos p) {
    const TextPos length = static_cast<TextPos>(text.size());
    TextPos depth = 1;
    while (p < length && depth > 0) {
        ++p;
        const char c = at(text, p);
        if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            --depth;
        }
    }
    return p;
}

TCaretInfo AnalyseCaretPosition(std::string_view text, TextPos target) {
    return CaretScan(text, target).run();
}

TextRange CaretItemRange(std::string_view text, const TCaretInfo& info) {
    const TextPos length = static_cast<TextPos>(text.size());
    const TextPos begin = std::clamp<TextPos>(info.StartPos - 1, 0, length);
    const TextPos end = std::clamp<TextPos>(info.EndPos, begin, length);
    return {static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)};
}

}  // namespace quorvane::editor

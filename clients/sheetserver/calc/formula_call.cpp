/*
 * Decides whether a formula in the API's notation is exactly one add-in call with known arguments,
 * and reads it into a FormulaCall. A Reader holds the text and a position. formula_call steps it
 * through '=', the prefixed name, '(' and the arguments separated by ';', and gives none as soon
 * as any reader fails. A failing reader may leave the position moved, so a failure ends the whole
 * read rather than letting another reader try again from there.
 */
#include "clients/sheetserver/calc/formula_call.h"

#include <cctype>
#include <charconv>

namespace quorvane::sheetserver {

namespace {

// Compared without regard to case; the function's own name follows it directly.
constexpr std::string_view kPrefix = "ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.";
// Calc's last column and row, from 0.
constexpr int kMaxColumn = 16383;
constexpr int kMaxRow = 1048575;

bool is_upper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
char upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Reads the formula from left to right; each reader moves past what it took, or fails.
class Reader {
  public:
    explicit Reader(std::string_view text, std::size_t at = 0) : text_(text), at_(at) {}
    std::size_t at() const { return at_; }

    bool done() const { return at_ == text_.size(); }
    bool take(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

    std::optional<std::string> function_name() {
        // A rest too short to hold the prefix means no call; the check also keeps the loop below
        // inside the text.
        if (text_.size() - at_ < kPrefix.size()) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < kPrefix.size(); ++i) {
            if (upper(text_[at_ + i]) != kPrefix[i]) {
                return std::nullopt;
            }
        }
        at_ += kPrefix.size();
        std::string name;
        while (at_ < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_')) {
            name += upper(text_[at_++]);
        }
        // A prefix with no name after it, as in a call written with only the prefix and "(", is no
        // call.
        return name.empty() ? std::nullopt : std::optional(name);
    }

    std::optional<FormulaArgument> argument() {
        FormulaArgument argument;
        if (peek() == '"') {
            argument.kind = FormulaArgument::Kind::Text;
            if (!quoted('"', argument.text)) {
                return std::nullopt;
            }
            return argument;
        }
        // A '-' or '.' is taken as the start of a number, so -A1 and .A1 fail in number() rather
        // than being read as references.
        if (is_digit(peek()) || peek() == '-' || peek() == '.') {
            argument.kind = FormulaArgument::Kind::Number;
            return number(argument.number) ? std::optional(argument) : std::nullopt;
        }
        argument.kind = FormulaArgument::Kind::Reference;
        return reference(argument.reference) ? std::optional(argument) : std::nullopt;
    }

  private:
    // A text between quote characters, a doubled one standing for itself.
    bool quoted(char quote, std::string& text) {
        // Skips the opening quote. Running out of text before a closing quote fails, as for "H2O).
        // For example, "a""b;)" gives a"b;) and neither the ';' nor the ')' inside it ends the
        // argument.
        ++at_;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c != quote) {
                text += c;
            } else if (take(quote)) {
                text += quote;
            } else {
                return true;
            }
        }
        return false;
    }

    bool number(double& value) {
        const std::size_t start = at_;
        take('-');
        while (is_digit(peek()) || peek() == '.') {
            ++at_;
        }
        if (peek() == 'E' || peek() == 'e') {
            ++at_;
            if (!take('+')) {
                take('-');
            }
            while (is_digit(peek())) {
                ++at_;
            }
        }
        const char* first = text_.data() + start;
        const char* last = text_.data() + at_;
        // from_chars must use exactly the span scanned: 1.2.3 is scanned whole but converts only
        // as far as 1.2, and a lone - or . converts nothing, so both fail.
        const auto [end, error] = std::from_chars(first, last, value);
        return error == std::errc() && end == last;
    }

  public:
    // [$]SHEET. or [$]'SHEET'. before [$]COLUMN[$]ROW.
    bool reference(CellReference& reference) {
        const std::size_t start = at_;
        take('$');
        if (peek() == '\'') {
            if (!quoted('\'', reference.sheet) || !take('.')) {
                return false;
            }
        } else {
            std::size_t end = at_;
            // An unquoted sheet name holds no operator, separator or space.
            while (end < text_.size() && std::string_view(".;)(:&+-*/^<>=\" %,").find(text_[end]) ==
                                             std::string_view::npos) {
                ++end;
            }
            // The word is a sheet name only when the scan stops at '.'. Otherwise the position
            // goes back to start, before any '$', and that '$' is taken again below.
            if (end < text_.size() && text_[end] == '.') {
                reference.sheet = std::string(text_.substr(at_, end - at_));
                if (reference.sheet.empty()) {
                    return false;
                }
                at_ = end + 1;
            } else {
                at_ = start;
            }
        }
        take('$');
        long column = 0;
        int letters = 0;
        // Only capital letters count, at most four, read in base 26 with A as 1: AB is 1*26+2 =
        // 28, which is column 27 from 0, and XFD is 16384, the last column.
        for (; is_upper(peek()) && letters < 4; ++letters) {
            column = column * 26 + (text_[at_++] - 'A' + 1);
        }
        take('$');
        long row = 0;
        int digits = 0;
        for (; is_digit(peek()) && digits < 8; ++digits) {
            row = row * 10 + (text_[at_++] - '0');
        }
        // Both parts must be present and inside Calc's grid, so XFE (16385), row 1048577 and row 0
        // all fail.
        if (letters == 0 || digits == 0 || column - 1 > kMaxColumn || row < 1 ||
            row - 1 > kMaxRow) {
            return false;
        }
        reference.column = static_cast<int>(column - 1);
        reference.row = static_cast<int>(row - 1);
        return true;
    }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

std::optional<CellReference> read_cell_reference(std::string_view text, std::size_t& at) {
    // The read works on a copy of the position, so `at` moves only when a whole reference was
    // read.
    Reader reader(text, at);
    CellReference reference;
    if (!reader.reference(reference)) {
        return std::nullopt;
    }
    at = reader.at();
    return reference;
}

std::optional<FormulaCall> formula_call(std::string_view formula) {
    Reader reader(formula);
    if (!reader.take('=')) {
        return std::nullopt;
    }
    FormulaCall call;
    auto name = reader.function_name();
    if (!name || !reader.take('(')) {
        return std::nullopt;
    }
    call.function = std::move(*name);
    // An empty list "()" has no arguments. Otherwise each argument must be followed by ';' or ')',
    // so a range fails at its ':' and an empty argument between two ';' fails as a reference.
    if (!reader.take(')')) {
        do {
            auto argument = reader.argument();
            if (!argument) {
                return std::nullopt;
            }
            call.arguments.push_back(std::move(*argument));
        } while (reader.take(';'));
        if (!reader.take(')')) {
            return std::nullopt;
        }
    }
    // Anything after the closing parenthesis, such as &"x", makes the formula more than one call.
    if (!reader.done()) {
        return std::nullopt;
    }
    return call;
}

}  // namespace quorvane::sheetserver

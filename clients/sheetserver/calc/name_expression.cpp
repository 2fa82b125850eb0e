/*
 * Works out named expressions to text, and puts named expressions in their places in a formula.
 * evaluate_name runs a recursive-descent Evaluator, with one method for each level of precedence,
 * over values that are either a number or a text. Any step that cannot be worked out gives none,
 * and that none climbs up to the caller. Cells, functions and the current row and column come from
 * the NameContext. with_names_expanded replaces names as whole words in repeated passes, and
 * number_as_text writes the numbers that as_text and & turn into text.
 */
#include "clients/sheetserver/calc/name_expression.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace quorvane::sheetserver {

namespace {

// How deep named expressions are put in one another's places: a name that uses itself is not
// read on without end.
constexpr int kNameDepth = 8;
// Names put in their places no further once the formula is that long: names that each use
// another many times would grow it without bound, and Calc takes no formula that long.
constexpr std::size_t kLongestExpansion = 1 << 16;

bool identifier_start(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}
bool identifier_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.';
}
std::string upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string as_text(const NameValue& value) {
    const auto* text = std::get_if<std::string>(&value);
    return text != nullptr ? *text : number_as_text(std::get<double>(value));
}

// A text as Calc takes it in arithmetic: a number written plainly, or an empty text as 0.
std::optional<double> as_number(const NameValue& value) {
    const auto* text = std::get_if<std::string>(&value);
    if (text == nullptr) {
        return std::get<double>(value);
    }
    if (text->empty()) {
        return 0.0;
    }
    // The whole text must be the number: "2.5" gives 2.5, while "2x", " 2" and "+2" give none, and
    // so does any arithmetic they take part in.
    double number = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), number);
    if (error != std::errc() || end != text->data() + text->size()) {
        return std::nullopt;
    }
    return number;
}

// Reads and works out the expression from left to right, operators by Calc's precedence:
// comparisons, then &, + and -, * and /, ^, a sign, a percent sign.
class Evaluator {
  public:
    Evaluator(std::string_view text, const NameContext& context) : text_(text), context_(context) {}

    // Trailing spaces are allowed, but any other leftover, such as the ) of 1), fails. The result
    // is text, so 1+1 gives "2".
    std::optional<std::string> whole() {
        auto value = comparison();
        space();
        if (!value || at_ != text_.size()) {
            return std::nullopt;
        }
        return as_text(*value);
    }

  private:
    using Value = std::optional<NameValue>;

    void space() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_])) != 0) {
            ++at_;
        }
    }
    // Spaces before every token are skipped here, so the grammar methods need not skip them. The
    // match is by prefix, so taking "<" would also take the first half of "<>".
    bool take(std::string_view token) {
        space();
        if (text_.substr(at_, token.size()) == token) {
            at_ += token.size();
            return true;
        }
        return false;
    }

    Value comparison() {
        Value left = joined();
        while (left) {
            // Two-character operators are tried first, because taking "<" from 1<>2 would leave
            // >2, which cannot be read.
            const char* operators[] = {"<>", "<=", ">=", "=", "<", ">"};
            std::string_view found;
            for (const char* op : operators) {
                if (take(op)) {
                    found = op;
                    break;
                }
            }
            if (found.empty()) {
                break;
            }
            const Value right = joined();
            if (!right) {
                return std::nullopt;
            }
            left = compare(*left, *right, found);
        }
        return left;
    }

    // Any number sorts before any text, and texts compare without regard to case: "abc"="ABC"
    // gives 1, and so does 2<"1". Because the result is 1 or 0, comparisons chain from the left:
    // 1<2<3 is read as (1<2)<3, that is 1<3.
    static Value compare(const NameValue& a, const NameValue& b, std::string_view op) {
        int order = 0;
        if (a.index() != b.index()) {
            order = std::holds_alternative<double>(a) ? -1 : 1;  // numbers before texts
        } else if (std::holds_alternative<double>(a)) {
            order = std::get<double>(a) < std::get<double>(b)   ? -1
                    : std::get<double>(a) > std::get<double>(b) ? 1
                                                                : 0;
        } else {
            const int c = upper(std::get<std::string>(a)).compare(upper(std::get<std::string>(b)));
            order = c < 0 ? -1 : c > 0 ? 1 : 0;
        }
        const bool result = op == "="    ? order == 0
                            : op == "<>" ? order != 0
                            : op == "<"  ? order < 0
                            : op == ">"  ? order > 0
                            : op == "<=" ? order <= 0
                                         : order >= 0;
        return NameValue(result ? 1.0 : 0.0);
    }

    // Both sides become text: 1&2 gives "12", and 0.5&"x" gives "0.5x".
    Value joined() {
        Value left = sum();
        while (left && take("&")) {
            const Value right = sum();
            if (!right) {
                return std::nullopt;
            }
            left = NameValue(as_text(*left) + as_text(*right));
        }
        return left;
    }

    // Operands joined by either of two operators of one precedence, from the left.
    Value chain(Value (Evaluator::*next)(), char first, char second) {
        // Operands are combined from the left, so 8-2-1 is (8-2)-1 = 5. When the right side fails,
        // arithmetic makes `left` none, and the next turn returns it.
        Value left = (this->*next)();
        for (;;) {
            const bool is_first = take(std::string_view(&first, 1));
            if (!left || (!is_first && !take(std::string_view(&second, 1)))) {
                return left;
            }
            left = arithmetic(left, (this->*next)(), is_first ? first : second);
        }
    }
    Value sum() { return chain(&Evaluator::product, '+', '-'); }
    Value product() { return chain(&Evaluator::power, '*', '/'); }

    Value power() {
        Value left = signed_value();
        // Both operands come from signed_value, so a sign binds tighter than ^: -2^2 is (-2)^2 =
        // 4, and 2^-1 is 0.5. Repeated ^ reads from the left, so 2^3^2 is 64.
        while (left && take("^")) {
            left = arithmetic(left, signed_value(), '^');
        }
        return left;
    }

    // Texts take part as as_number reads them, so "3"*2 is 6 and ""+1 is 1. Division by zero, and
    // any result that is not finite, such as an overflowing ^, give none.
    static Value arithmetic(const Value& left, const Value& right, char op) {
        const auto a = left ? as_number(*left) : std::nullopt;
        const auto b = right ? as_number(*right) : std::nullopt;
        if (!a || !b || (op == '/' && *b == 0)) {
            return std::nullopt;
        }
        const double result = op == '+'   ? *a + *b
                              : op == '-' ? *a - *b
                              : op == '*' ? *a * *b
                              : op == '/' ? *a / *b
                                          : std::pow(*a, *b);
        return std::isfinite(result) ? Value(NameValue(result)) : std::nullopt;
    }

    Value signed_value() {
        if (take("-")) {
            // A minus is read as 0 minus what follows, and what follows is read the same way, so
            // --1 is 1.
            return arithmetic(NameValue(0.0), signed_value(), '-');
        }
        if (take("+")) {
            return signed_value();
        }
        Value value = primary();
        // Each % divides by 100: 50% is 0.5, and 5%% is 0.0005.
        while (value && take("%")) {
            value = arithmetic(value, NameValue(100.0), '/');
        }
        return value;
    }

    Value primary() {
        space();
        if (at_ >= text_.size()) {
            return std::nullopt;
        }
        const char c = text_[at_];
        if (c == '"') {
            return text();
        }
        if (std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '.') {
            return number();
        }
        if (take("(")) {
            Value inner = comparison();
            return inner && take(")") ? inner : std::nullopt;
        }
        std::size_t after = at_;
        const auto reference = read_cell_reference(text_, after);
        // A reference counts only when no letter, digit, '_', '.', '(' or ':' follows it. LOG10(
        // reads as a reference to column LOG, row 10, but is a call. A1:B2 is a range, which
        // call() then refuses because no '(' follows.
        if (reference && (after >= text_.size() || (!identifier_char(text_[after]) &&
                                                    text_[after] != '(' && text_[after] != ':'))) {
            at_ = after;
            return context_.cell(*reference);
        }
        return call();
    }

    // A doubled quote stands for one, so "a""b" gives a"b. A text without its closing quote gives
    // none.
    Value text() {
        std::string value;
        for (++at_; at_ < text_.size(); ++at_) {
            if (text_[at_] == '"') {
                if (at_ + 1 >= text_.size() || text_[at_ + 1] != '"') {
                    ++at_;
                    return NameValue(value);
                }
                ++at_;
            }
            value += text_[at_];
        }
        return std::nullopt;
    }

    // Digits and dots are scanned first, then an optional exponent. from_chars must take exactly
    // that span, so 1.2.3 fails, and the position moves only on success.
    Value number() {
        std::size_t end = at_;
        while (end < text_.size() &&
               (std::isdigit(static_cast<unsigned char>(text_[end])) != 0 || text_[end] == '.')) {
            ++end;
        }
        if (end < text_.size() && (text_[end] == 'E' || text_[end] == 'e')) {
            ++end;
            if (end < text_.size() && (text_[end] == '+' || text_[end] == '-')) {
                ++end;
            }
            while (end < text_.size() && std::isdigit(static_cast<unsigned char>(text_[end]))) {
                ++end;
            }
        }
        double value = 0;
        const auto [last, error] = std::from_chars(text_.data() + at_, text_.data() + end, value);
        if (error != std::errc() || last != text_.data() + end) {
            return std::nullopt;
        }
        at_ = end;
        return NameValue(value);
    }

    // A function call; ROW() and COLUMN() are the cell's own, or those of the cell named.
    Value call() {
        // primary() has already checked that a character is left here. The name may hold dots and
        // is compared in capitals. A word with no '(' after it is no call, so a lower-case
        // reference or a leftover name fails.
        if (!identifier_start(text_[at_])) {
            return std::nullopt;
        }
        const std::size_t start = at_;
        while (at_ < text_.size() && identifier_char(text_[at_])) {
            ++at_;
        }
        const std::string name = upper(std::string(text_.substr(start, at_ - start)));
        if (!take("(")) {
            return std::nullopt;  // a name not put in its place, or a word Calc would refuse
        }
        if (name == "ROW" || name == "COLUMN") {
            return position(name == "ROW");
        }
        // Each argument is a full expression; an empty one, as in F(;1), fails.
        std::vector<NameValue> arguments;
        if (!take(")")) {
            do {
                Value argument = comparison();
                if (!argument) {
                    return std::nullopt;
                }
                arguments.push_back(std::move(*argument));
            } while (take(";"));
            if (!take(")")) {
                return std::nullopt;
            }
        }
        if (name.find('.') != std::string::npos) {
            return std::nullopt;  // an add-in's function, not the office's to work out alone
        }
        return context_.function(name, arguments);
    }

    Value position(bool row) {
        // With no argument, the context's own cell is used. The result counts from 1: ROW() with a
        // context row of 4 gives 5, ROW(B7) gives 7 and COLUMN(C1) gives 3. The argument must be a
        // single reference, so ROW(A1:A2) fails at the ':'.
        int at = row ? context_.row : context_.column;
        space();
        if (!take(")")) {
            const auto reference = read_cell_reference(text_, at_);
            if (!reference || !take(")")) {
                return std::nullopt;
            }
            at = row ? reference->row : reference->column;
        }
        return NameValue(static_cast<double>(at + 1));
    }

    std::string_view text_;
    const NameContext& context_;
    std::size_t at_ = 0;
};

// The formula with each name of `names` in its place once; whether any was.
bool expand_once(std::string& formula, const std::map<std::string, std::string>& names) {
    std::string result;
    bool expanded = false;
    for (std::size_t at = 0; at < formula.size();) {
        const char c = formula[at];
        // Texts in double quotes and quoted sheet names are copied untouched, so a name inside
        // them is not replaced; an unclosed quote copies the rest of the formula.
        if (c == '"' || c == '\'') {
            const std::size_t end = formula.find(c, at + 1);
            const std::size_t stop = end == std::string::npos ? formula.size() : end + 1;
            result.append(formula, at, stop - at);
            at = stop;
            continue;
        }
        // A word starts only where the previous character is neither part of a word nor a '$'. So
        // the E in 1E5 and the A in $A$1 are never looked up.
        if (!identifier_start(c) ||
            (at > 0 && (identifier_char(formula[at - 1]) || formula[at - 1] == '$'))) {
            result += c;
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < formula.size() && identifier_char(formula[end])) {
            ++end;
        }
        // The word is looked up in capitals, so a name matches in any case only if the map's keys
        // are in capitals. Dots are part of a word, so Sheet2.B3 is one word and a name SHEET2
        // does not match it.
        const auto found = names.find(upper(formula.substr(at, end - at)));
        const bool called = end < formula.size() && formula[end] == '(';
        // A word followed by '(' is a function, not a name. A replacement that would bring the
        // result to kLongestExpansion is left out.
        if (found != names.end() && !called &&
            result.size() + found->second.size() < kLongestExpansion) {
            // The parentheses keep the name's own precedence: with X standing for 1+2, X*3 becomes
            // (1+2)*3, which is 9, not 7.
            result += "(" + found->second + ")";
            expanded = true;
        } else {
            result.append(formula, at, end - at);
        }
        at = end;
    }
    formula.swap(result);
    return expanded;
}

}  // namespace

std::optional<std::string> evaluate_name(std::string_view expression, const NameContext& context) {
    return Evaluator(expression, context).whole();
}

std::string with_names_expanded(const std::string& formula,
                                const std::map<std::string, std::string>& names) {
    std::string expanded = formula;
    // Each pass replaces one more level of names. The loop ends at the first pass that changes
    // nothing or after kNameDepth passes, so a name N standing for N+1 still leaves an N after
    // eight passes.
    for (int depth = 0; depth < kNameDepth && !names.empty() && expand_once(expanded, names);
         ++depth) {
    }
    return expanded;
}

std::string number_as_text(double number) {
    // Whole numbers below 1e15 in size are written without decimals or exponent, so 3 becomes "3"
    // and -42 becomes "-42".
    if (std::abs(number) < 1e15 && number == std::floor(number)) {
        char text[32];
        // Negative zero is printed as 0, not -0.
        std::snprintf(text, sizeof text, "%.0f", number == 0 ? 0.0 : number);
        return text;
    }
    char text[40];
    // Other numbers get up to 15 significant digits with trailing zeros dropped: 0.1 gives 0.1,
    // and 1e15 gives 1E+15.
    std::snprintf(text, sizeof text, "%.15G", number);
    std::string result = text;
    // Calc writes the exponent with three digits at least.
    const std::size_t e = result.find('E');
    if (e != std::string::npos) {
        // Zeros are inserted after the exponent's sign until it has three digits, so 1E+15 becomes
        // 1E+015 and 1E-05 becomes 1E-005.
        const std::size_t digits = e + 2;
        while (result.size() - digits < 3) {
            result.insert(digits, "0");
        }
    }
    return result;
}

}  // namespace quorvane::sheetserver

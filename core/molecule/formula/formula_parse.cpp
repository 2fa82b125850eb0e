// Reading formula texts: plain ("C2H5OH"), charged ("C2H6O {+}"), AUX ("AUX:C2H6O+"),
// GPMAW mixed-sign ("-H2O+C2H4") and isotope-labelled ("[13C]H4") forms.

#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

#include "core/base/text_utils.h"
#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/errors.h"
#include "core/molecule/formula/formula.h"
#include "core/molecule/formula/formula_count_checks.h"

namespace quorvane {
namespace {

const std::string kAuxPrefix = "AUX:";
const std::string kDigitsOnlyAux = "Invalid formula: Digits-only AUX: input.";
const std::string kBracesInAux = "Formula charge in '{}' brackets is not allowed in AUX: input.";
const std::string kChargePrematureEnd = "Invalid formula charge: Premature end of input.";
const std::string kChargeNeedsSign =
    "Invalid formula charge: '{' must be followed by either '+' or '-'.";
const std::string kChargeMissingBrace = "Missing '}' at end of formula charge value.";
const std::string kChargeNotLast = "Formula charge value must be the last token in formula string.";
const std::string kPlusOutsideMixed =
    "Plus sign is only allowed in a mixed-sign formula that follows GPMAW convention.";
const std::string kSecondPlus =
    "Plus sign is only allowed once in a mixed-sign formula that follows GPMAW convention.";
const std::string kIsotopeTerminationPrefix = "Invalid termination of isotope '";
const std::string kIsotopeTerminationMiddle = "' with character '";
const std::string kIsotopeTerminationSuffix = "'. Expected an ']'.";
const std::string kNegativeInMixed =
    "Negative counts per-element are not allowed in a mixed-sign formula following GPMAW "
    "convention.";
const std::string kInvalidSymbolPrefix = "Invalid atom symbol '";
const std::string kInvalidCharacterPrefix = "Invalid character '";
const std::string kQuoteEnd = "'.";

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_lower(char c) {
    return c >= 'a' && c <= 'z';
}
bool is_letter(char c) {
    return is_lower(c) || (c >= 'A' && c <= 'Z');
}

bool all_of(std::string_view text, bool (*test)(char)) {
    for (const char c : text) {
        if (!test(c)) {
            return false;
        }
    }
    return true;
}

std::size_t digit_run_length(std::string_view text, std::size_t position) {
    std::size_t end = position;
    while (end < text.size() && is_digit(text[end])) {
        ++end;
    }
    return end - position;
}

// A sign followed directly by digits, as in "{-3}" or the end of an AUX body; the value
// keeps the sign. `sign_position` points at the sign; `digits` receives the digit count.
long long signed_magnitude(std::string_view text, std::size_t sign_position, std::size_t& digits) {
    digits = digit_run_length(text, sign_position + 1);
    if (digits == 0) {
        return 0;
    }
    // "-2147483648" fits an int although its digits alone do not, so the minus sign is read
    // with the digits.
    const std::size_t first = text[sign_position] == '-' ? sign_position : sign_position + 1;
    const char* end = text.data() + sign_position + 1 + digits;
    int value = 0;
    const auto result = std::from_chars(text.data() + first, end, value);
    if (result.ec == std::errc::result_out_of_range) {
        throw_charge_overflow();
    }
    return value;
}

// The count after a symbol: the run of digits and '-' characters, 1 when there is none.
// A well-formed number too large for an int is a count overflow; anything else malformed
// is left to str2int to refuse.
int element_count_value(std::string_view run, const std::string& counted) {
    if (run.empty()) {
        return 1;
    }
    int value = 0;
    const auto result = std::from_chars(run.data(), run.data() + run.size(), value);
    if (result.ec == std::errc::result_out_of_range && result.ptr == run.data() + run.size()) {
        throw_count_overflow(counted);
    }
    return str2int(std::string(run));
}

class FormulaTextParser {
  public:
    FormulaTextParser(Formula& formula, std::string_view text) : formula_(formula), text_(text) {}

    // Reads the whole text into the formula.
    void parse() {
        if (text_.size() >= kAuxPrefix.size() &&
            to_upper(text_.substr(0, kAuxPrefix.size())) == kAuxPrefix) {
            text_ = aux_formula_part(text_.substr(kAuxPrefix.size()));
        }
        skip_space();
        if (position_ < text_.size() && text_[position_] == '-') {
            ++position_;
            mixed_sign_ = true;
            negative_ = true;
        }
        while (skip_space(), position_ < text_.size()) {
            const char c = text_[position_];
            if (c == '{') {
                read_charge();
            } else if (c == '+') {
                read_plus();
            } else if (c == '[') {
                read_isotope();
            } else if (is_letter(c)) {
                add_count(read_symbol(), 0);
            } else {
                throw FormulaError(kInvalidCharacterPrefix +
                                   text_char_for_message(text_, position_) + kQuoteEnd);
            }
        }
    }

  private:
    // Takes the charge from the end of an AUX body and returns the formula before it.
    std::string_view aux_formula_part(std::string_view body) {
        if (all_of(body, is_c_space)) {
            return {};
        }
        if (all_of(body, [](char c) { return is_digit(c) || is_c_space(c); })) {
            throw FormulaError(kDigitsOnlyAux);
        }
        if (body.find_first_of("{}") != std::string_view::npos) {
            throw FormulaError(kBracesInAux);
        }
        std::size_t end = body.size();
        while (end > 0 && (is_digit(body[end - 1]) || is_c_space(body[end - 1]))) {
            --end;
        }
        if (end == 0 || (body[end - 1] != '+' && body[end - 1] != '-')) {
            return body;
        }
        const std::size_t sign = end - 1;
        std::size_t digits = 0;
        const long long value = signed_magnitude(body, sign, digits);
        formula_.charge = value != 0 ? static_cast<int>(value) : (body[sign] == '+' ? 1 : -1);
        return body.substr(0, sign);
    }

    void skip_space() {
        while (position_ < text_.size() && is_c_space(text_[position_])) {
            ++position_;
        }
    }

    bool at_end() const { return position_ >= text_.size(); }

    // "{+}", "{-}", "{+2}", "{-3}", "{+0}": the last token of the text.
    void read_charge() {
        ++position_;
        if (at_end()) {
            throw FormulaError(kChargePrematureEnd);
        }
        const char sign = text_[position_];
        if (sign != '+' && sign != '-') {
            throw FormulaError(kChargeNeedsSign);
        }
        std::size_t digits = 0;
        const long long value = signed_magnitude(text_, position_, digits);
        position_ += 1 + digits;
        if (at_end() || text_[position_] != '}') {
            throw FormulaError(kChargeMissingBrace);
        }
        ++position_;
        skip_space();
        if (!at_end()) {
            throw FormulaError(kChargeNotLast);
        }
        formula_.charge = digits != 0 ? static_cast<int>(value) : (sign == '+' ? 1 : -1);
    }

    void read_plus() {
        if (!mixed_sign_) {
            throw FormulaError(kPlusOutsideMixed);
        }
        if (!negative_) {
            throw FormulaError(kSecondPlus);
        }
        negative_ = false;
        ++position_;
    }

    // "[13C]" followed by its count.
    void read_isotope() {
        ++position_;
        const std::size_t digits = digit_run_length(text_, position_);
        const std::string mass_text(text_.substr(position_, digits));
        const int mass_number = str2int(mass_text);
        position_ += digits;
        const std::string symbol = at_end() || !is_letter(text_[position_]) ? "" : read_symbol();
        if (at_end() || text_[position_] != ']') {
            const std::string found = at_end() ? "" : char_for_message(text_[position_]);
            throw FormulaError(kIsotopeTerminationPrefix + mass_text + symbol +
                               kIsotopeTerminationMiddle + found + kIsotopeTerminationSuffix);
        }
        ++position_;
        add_count(symbol, mass_number);
    }

    // A letter of either case and the lower-case letters directly after it.
    std::string read_symbol() {
        const std::size_t start = position_++;
        while (!at_end() && is_lower(text_[position_])) {
            ++position_;
        }
        return std::string(text_.substr(start, position_ - start));
    }

    std::string_view read_count_run() {
        const std::size_t start = position_;
        while (!at_end() && (is_digit(text_[position_]) || text_[position_] == '-')) {
            ++position_;
        }
        return text_.substr(start, position_ - start);
    }

    // Reads the count after a symbol and adds it; mass number 0 means no isotope.
    void add_count(const std::string& symbol, int mass_number) {
        int count = element_count_value(read_count_run(), counted_item(symbol, mass_number));
        if (mixed_sign_ && count < 0) {
            throw FormulaError(kNegativeInMixed);
        }
        if (negative_) {
            count = -count;
        }
        const int element = formula_.periodic_table->atomic_number(symbol);
        if (element == 0) {
            throw FormulaError(kInvalidSymbolPrefix + symbol + kQuoteEnd);
        }
        if (mass_number == 0) {
            int& target = formula_.counts.at(element - 1);
            target = fit_count(static_cast<long long>(target) + count, *formula_.periodic_table,
                               element);
            return;
        }
        formula_.isotope_seen.at(element - 1) = true;
        int& target = formula_.isotope_counts[element][mass_number];
        target = fit_count(static_cast<long long>(target) + count, *formula_.periodic_table,
                           element, mass_number);
    }

    Formula& formula_;
    std::string_view text_;
    std::size_t position_ = 0;
    bool mixed_sign_ = false;  // the text began with '-'
    bool negative_ = false;    // counts are negated until the '+' of a mixed-sign text
};

}  // namespace

void Formula::parse(const std::string& text) {
    // Parsed into a copy so that a bad token leaves this formula as it was.
    Formula result = *this;
    FormulaTextParser(result, text).parse();
    *this = std::move(result);
}

}  // namespace quorvane

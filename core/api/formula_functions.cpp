/*
 * Reads formula texts into Formula objects and computes a mass, a sum, a difference, a multiple or
 * an element count. Text results are rendered in the format chosen by the options. read_format
 * takes the options either as a single format character or as key-value pairs, and it runs only
 * after the arithmetic has succeeded. run_binary_formula_func checks its format character first,
 * then passes it on to run_binary_formula_func2 as a one-byte options text.
 */
#include "core/api/formula_functions.h"

#include <stdexcept>

#include "core/api/function_options.h"
#include "core/api/vantrel_desktop.h"
#include "core/base/key_value_reader.h"
#include "core/base/text_utils.h"
#include "core/molecule/formula/formula.h"
#include "core/protein/fingerprint/protein_fingerprint.h"

namespace quorvane {
namespace {

// The defaults, normal text with isotopes apart, are what empty options give.
struct FormulaTextFormat {
    bool gpmaw = false;
    bool collapse_isotopes = false;
};

[[noreturn]] void bad_format_character(char c) {
    throw std::runtime_error("Invalid Vantrel formula result format request '" +
                             char_for_message(c) + "'. Expected 'N' or 'G'.");
}

FormulaTextFormat read_format(const char* options) {
    FormulaTextFormat format;
    const std::string text = options == nullptr ? "" : options;
    // Any one-byte text is taken as a format character, so 'n' is refused here rather than read as
    // a key.
    if (text.size() == 1) {
        if (text[0] != 'N' && text[0] != 'G') {
            bad_format_character(text[0]);
        }
        format.gpmaw = text[0] == 'G';
        return format;
    }
    KeyValueReader reader(text.c_str());
    // A key given twice keeps its last value.
    while (reader.next()) {
        const std::string key = reader.key();
        const std::string value = reader.value();
        if (key == "format") {
            if (value != "normal" && value != "gpmaw") {
                throw std::runtime_error("Invalid formula result format request: '" + value + "'.");
            }
            format.gpmaw = value == "gpmaw";
        } else if (key == "collapse-isotopes") {
            format.collapse_isotopes = option_bool_value(key, value);
        } else {
            throw std::runtime_error("Invalid formula result parameter '" + key + "'.");
        }
    }
    return format;
}

}  // namespace

double run_unary_formula_func(const std::string& formula_text, int code) {
    // The formula is read before the code is checked, so a bad formula with a bad code reports the
    // formula.
    const Formula formula(formula_text);
    switch (code) {
        case VNTLDSK_FORMULA_AVERAGE_MASS:
            return formula.average_mass();
        case VNTLDSK_FORMULA_MONOISOTOPIC_MASS:
            return formula.monoisotopic_mass();
        default:
            throw std::runtime_error("Invalid Vantrel unary formula function code (" +
                                     std::to_string(code) + ").");
    }
}

std::string run_binary_formula_func2(const std::string& formula_text, const std::string& operand,
                                     int code, const char* options) {
    const Formula first(formula_text);
    Formula result;
    if (code == VNTLDSK_FORMULA_MULTIPLY) {
        // The operand must be integer text; add_times onto an empty formula makes C H4 times 3
        // give C3 H12, and times 0 give an empty text.
        result.add_times(first, str2int(operand));
    } else {
        // For the other codes the operand is read as a formula before the code is checked.
        const Formula second(operand);
        result = first;
        if (code == VNTLDSK_FORMULA_ADD) {
            result.add(second);
        } else if (code == VNTLDSK_FORMULA_SUBTRACT) {
            result.subtract(second);
        } else {
            throw std::runtime_error("Invalid Vantrel binary formula function code (" +
                                     std::to_string(code) + ").");
        }
    }
    // Options are read last, so a formula or code error is reported before a bad option.
    const FormulaTextFormat format = read_format(options);
    return format.gpmaw ? result.gpmaw_text(format.collapse_isotopes)
                        : result.text(format.collapse_isotopes);
}

std::string run_binary_formula_func(const std::string& formula, const std::string& second, int code,
                                    int format) {
    if (format != 'N' && format != 'G') {
        // The int is narrowed to a char only for the message: 'N' + 256 is refused, yet named as
        // 'N'.
        bad_format_character(static_cast<char>(format));
    }
    return run_binary_formula_func2(formula, second, code, format == 'N' ? "N" : "G");
}

int formula_element_count(const std::string& formula, const std::string& element) {
    return Formula(formula).element_count(element);
}

double fingerprint_text_similarity(const std::string& first, const std::string& second) {
    // One after the other: of two bad texts, the first is named.
    const ProteinFingerprint a = ProteinFingerprint::from_text(first, "the first fingerprint");
    const ProteinFingerprint b = ProteinFingerprint::from_text(second, "the second fingerprint");
    return fingerprint_similarity(a, b);
}

}  // namespace quorvane

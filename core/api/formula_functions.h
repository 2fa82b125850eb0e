#pragma once
// The formula functions (masses 4000 and 4001, arithmetic 5000 to 5002, the count of one
// element) and the similarity of two protein fingerprint texts. Formulas are read on the
// default periodic table.

#include <string>

namespace quorvane {

// 4000 average mass, 4001 monoisotopic mass of the formula.
double run_unary_formula_func(const std::string& formula, int code);

// 5000 sum, 5001 difference of two formulas, 5002 the formula times the integer `operand`.
// The options choose the text: one byte 'N' (Hill order) or 'G' (GPMAW mixed-sign form), or
// "format=normal|gpmaw" and "collapse-isotopes=on|off" pairs (empty: normal, isotopes apart).
// Null options count as empty.
std::string run_binary_formula_func2(const std::string& formula, const std::string& operand,
                                     int code, const char* options);

// The same with the format given as the character 'N' or 'G', checked before any formula is
// read.
std::string run_binary_formula_func(const std::string& formula, const std::string& second, int code,
                                    int format);

// The count of an element ("C"), of one isotope ("13C") or the charge ("+") in the formula.
int formula_element_count(const std::string& formula, const std::string& element);

// The Tanimoto similarity of two fingerprint texts of code 1020.
double fingerprint_text_similarity(const std::string& first, const std::string& second);

}  // namespace quorvane

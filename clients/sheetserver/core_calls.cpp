/*
 * Forwards each CoreCalls method unchanged to the matching CoreLibrary call on the bound library,
 * returning its result as it comes. limit_results is the only method that keeps state: it
 * remembers the last limit passed on so that a repeated value makes no library call. home_dir asks
 * CoreLibrary's static lookup rather than the bound instance.
 */
#include "clients/sheetserver/core_calls.h"

#include "clients/shared/core_library.h"

namespace quorvane::sheetserver {

std::string BoundCoreCalls::version_string() {
    return library_.CoreVersionString();
}

std::string BoundCoreCalls::unary_protein_func(const std::string& input, int code,
                                               const std::string& options) {
    return library_.CoreUnaryProteinFunc(input, code, options);
}

double BoundCoreCalls::protein_mw(const std::string& input, int code) {
    return library_.CoreProteinMw(input, code);
}

std::string BoundCoreCalls::binary_protein_func(const std::string& input,
                                                const std::string& reference, int code,
                                                const std::string& parameter) {
    return library_.CoreBinaryProteinFunc(input, reference, code, parameter);
}

double BoundCoreCalls::fingerprint_distance(const std::string& fingerprint1,
                                            const std::string& fingerprint2) {
    return library_.CoreFingerprintDistance(fingerprint1, fingerprint2);
}

double BoundCoreCalls::unary_formula_func(const std::string& formula, int code) {
    return library_.CoreUnaryFormulaFunc(formula, code);
}

std::string BoundCoreCalls::binary_formula_func2(const std::string& formula,
                                                 const std::string& operand, int code,
                                                 const std::string& options) {
    return library_.CoreBinaryFormulaFunc2(formula, operand, code, options);
}

int BoundCoreCalls::formula_element_count(const std::string& formula, const std::string& element) {
    return library_.CoreFormulaElementCount(formula, element);
}

// result_limit_ starts at 0, so a first call with 0 reaches the library not at all. Calls of 500,
// 500 and then 0 make two library calls: one with 500 and one with 0.
void BoundCoreCalls::limit_results(std::size_t length) {
    if (length != result_limit_) {
        library_.CoreSetResultLimit(static_cast<int>(length));
        result_limit_ = length;
    }
}

// The cached result_limit_ is left as it is here; only the library is told to reset.
void BoundCoreCalls::reset() {
    library_.CoreReset();
}

std::string BoundCoreCalls::latest_error_message() {
    return library_.CoreLatestErrorMessage();
}

// Uses the static GetCoreHomeDir, so the answer does not depend on library_.
std::string BoundCoreCalls::home_dir() {
    return client::CoreLibrary::GetCoreHomeDir();
}

std::string BoundCoreCalls::database_file() {
    return library_.GetCoreDbFilename();
}

}  // namespace quorvane::sheetserver

#pragma once
// Core calls that answer at once with fixed values, for measuring and fuzzing the server
// without the core library's own work.

#include <string>

#include "clients/sheetserver/core_calls.h"

namespace quorvane::sheetserver {

class StandInCoreCalls : public CoreCalls {
  public:
    std::string version_string() override { return "5.0"; }
    std::string unary_protein_func(const std::string& input, int, const std::string&) override {
        return input;
    }
    double protein_mw(const std::string&, int) override { return 1.0; }
    std::string binary_protein_func(const std::string&, const std::string&, int,
                                    const std::string& parameter) override {
        return parameter;
    }
    double fingerprint_distance(const std::string&, const std::string&) override { return 0.5; }
    double unary_formula_func(const std::string&, int) override { return 2.0; }
    std::string binary_formula_func2(const std::string& formula, const std::string&, int,
                                     const std::string&) override {
        return formula;
    }
    int formula_element_count(const std::string&, const std::string&) override { return 1; }
};

}  // namespace quorvane::sheetserver

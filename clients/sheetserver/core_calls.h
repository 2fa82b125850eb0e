#pragma once
// The core-library wrappers that the methods call, behind an interface so that the method
// logic (defaults, limits, error forms) can be tested with a recording stand-in. Programs use
// BoundCoreCalls over the binding.

#include <cstddef>
#include <string>

namespace quorvane::client {
class CoreLibrary;
}

namespace quorvane::sheetserver {

class CoreCalls {
  public:
    virtual ~CoreCalls() = default;
    virtual std::string version_string() = 0;
    virtual std::string unary_protein_func(const std::string& input, int code,
                                           const std::string& options) = 0;
    virtual double protein_mw(const std::string& input, int code) = 0;
    virtual std::string binary_protein_func(const std::string& input, const std::string& reference,
                                            int code, const std::string& parameter) = 0;
    virtual double fingerprint_distance(const std::string& fingerprint1,
                                        const std::string& fingerprint2) = 0;
    virtual double unary_formula_func(const std::string& formula, int code) = 0;
    virtual std::string binary_formula_func2(const std::string& formula, const std::string& operand,
                                             int code, const std::string& options) = 0;
    virtual int formula_element_count(const std::string& formula, const std::string& element) = 0;
    // The longest text the next unary protein functions may make (0: no limit); the core
    // refuses at once what it can tell would be longer. Stand-ins take anything.
    virtual void limit_results(std::size_t /*length*/) {}
    // Restarting the core library and its latest error text; stand-ins have neither.
    virtual void reset() {}
    virtual std::string latest_error_message() { return {}; }
    // The core's home folder with a trailing '/', where outside plug-ins live; empty: none.
    virtual std::string home_dir() { return {}; }
    // The modification database file the library reads; empty: none.
    virtual std::string database_file() { return {}; }
};

class BoundCoreCalls final : public CoreCalls {
  public:
    explicit BoundCoreCalls(client::CoreLibrary& library) : library_(library) {}

    std::string version_string() override;
    std::string unary_protein_func(const std::string& input, int code,
                                   const std::string& options) override;
    double protein_mw(const std::string& input, int code) override;
    std::string binary_protein_func(const std::string& input, const std::string& reference,
                                    int code, const std::string& parameter) override;
    double fingerprint_distance(const std::string& fingerprint1,
                                const std::string& fingerprint2) override;
    double unary_formula_func(const std::string& formula, int code) override;
    std::string binary_formula_func2(const std::string& formula, const std::string& operand,
                                     int code, const std::string& options) override;
    int formula_element_count(const std::string& formula, const std::string& element) override;
    void limit_results(std::size_t length) override;
    void reset() override;
    std::string latest_error_message() override;
    std::string home_dir() override;
    std::string database_file() override;

  private:
    client::CoreLibrary& library_;
    // The limit the library holds, so that a run of cells sets it once.
    std::size_t result_limit_ = 0;
};

}  // namespace quorvane::sheetserver

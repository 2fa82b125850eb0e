#pragma once
// The values of a column that rows hold in another case than upper, for the searches of the
// import that match without regard to case. The usual database holds none (identifiers and
// structure keys are written in upper case), so a search goes through the column's index and
// finds exactly what a search of the whole table would; only a value listed here takes that
// search. The list is read once, at the first question, and read again after forget().

#include <string>
#include <unordered_set>

namespace quorvane {

class OtherCaseValues {
  public:
    // `select` gives the upper-case form of every value that differs from it, e.g.
    // "select upper(id) from t where id <> upper(id); ".
    explicit OtherCaseValues(const char* select) : select_(select) {}

    // Whether some row holds the value, given in upper case, in another case.
    bool has(const std::string& upper_value);
    // Whether any row holds a value in another case.
    bool any();
    // Makes the next question read the list again: after rows were written outside the import.
    void forget();

  private:
    void read();

    const char* select_;
    bool read_ = false;
    std::unordered_set<std::string> values_;
};

}  // namespace quorvane

#pragma once
// The filter of the modification grid: criteria on columns, combined under one root operator
// (AND, OR, AND NOT, OR NOT). A NOT operator negates the whole combination.

#include <QString>
#include <vector>

#include "clients/admin/record_table.h"

namespace quorvane::admin {

enum class RootOperator { kAnd, kOr, kAndNot, kOrNot };
enum class CriterionOperator { kEqual, kNotEqual, kContains };

// "AND", "OR", "AND NOT", "OR NOT".
QString RootOperatorText(RootOperator root);
bool IsNotOperator(RootOperator root);

struct FilterCriterion {
    QString field;    // the record table's field
    QString caption;  // the column as the user sees it
    CriterionOperator op = CriterionOperator::kEqual;
    QString value;    // compared with the field's text
    QString display;  // the value as the filter text shows it
};

class TGridFilter {
  public:
    RootOperator root = RootOperator::kAnd;
    bool active = true;

    const std::vector<FilterCriterion>& Criteria() const { return criteria_; }
    bool InEffect() const { return active && !criteria_.empty(); }
    const FilterCriterion* Find(const QString& field) const;
    FilterCriterion* Find(const QString& field);
    // Adds the criterion, replacing one on the same field.
    void Put(const FilterCriterion& criterion);
    void Remove(const QString& field);
    void Clear() { criteria_.clear(); }

    // The criteria combined under the root operator, on one row of the table. Criteria on the
    // neutral field are left out (another test decides on it); with none left, every row passes.
    bool Accepts(const TRecordTable& table, int row, const QString& neutral_field = {}) const;
    // The filter as one line, such as "NOT ((Name contains Ser) OR (Structure <> SSS))".
    QString Text() const;

  private:
    std::vector<FilterCriterion> criteria_;
};

}  // namespace quorvane::admin

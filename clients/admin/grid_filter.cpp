/*
 * Evaluates and prints the grid filter. Each criterion is tested on one field's text of a row, and
 * the results are combined under the root operator: all must hold for AND and AND NOT, at least
 * one for OR and OR NOT. A NOT root then negates the combined result. Text joins the criteria in
 * the same way for display. Put replaces the first criterion found on the same field, so criteria
 * added only through Put stay one per field.
 */
#include "clients/admin/grid_filter.h"

#include <algorithm>

namespace quorvane::admin {
namespace {

// Equal and not-equal compare case-sensitively, while contains ignores case, so "ser" matches
// "Serine". A value outside the enum falls through to false.
bool holds(const FilterCriterion& criterion, const QString& text) {
    switch (criterion.op) {
        case CriterionOperator::kEqual:
            return text == criterion.value;
        case CriterionOperator::kNotEqual:
            return text != criterion.value;
        case CriterionOperator::kContains:
            return text.contains(criterion.value, Qt::CaseInsensitive);
    }
    return false;
}

QString operator_text(CriterionOperator op) {
    switch (op) {
        case CriterionOperator::kEqual:
            return "=";
        case CriterionOperator::kNotEqual:
            return "<>";
        case CriterionOperator::kContains:
            return "contains";
    }
    return {};
}

}  // namespace

QString RootOperatorText(RootOperator root) {
    switch (root) {
        case RootOperator::kAnd:
            return "AND";
        case RootOperator::kOr:
            return "OR";
        case RootOperator::kAndNot:
            return "AND NOT";
        case RootOperator::kOrNot:
            return "OR NOT";
    }
    return {};
}

bool IsNotOperator(RootOperator root) {
    return root == RootOperator::kAndNot || root == RootOperator::kOrNot;
}

const FilterCriterion* TGridFilter::Find(const QString& field) const {
    const auto found = std::find_if(criteria_.begin(), criteria_.end(),
                                    [&](const FilterCriterion& c) { return c.field == field; });
    return found == criteria_.end() ? nullptr : &*found;
}

FilterCriterion* TGridFilter::Find(const QString& field) {
    // Reuses the const lookup. Casting the result back to non-const is sound because this overload
    // is only reached through a non-const object.
    return const_cast<FilterCriterion*>(std::as_const(*this).Find(field));
}

void TGridFilter::Put(const FilterCriterion& criterion) {
    if (FilterCriterion* existing = Find(criterion.field)) {
        *existing = criterion;
    } else {
        criteria_.push_back(criterion);
    }
}

void TGridFilter::Remove(const QString& field) {
    // Removes every criterion on the field, not just the first one.
    std::erase_if(criteria_, [&](const FilterCriterion& c) { return c.field == field; });
}

bool TGridFilter::Accepts(const TRecordTable& table, int row, const QString& neutral_field) const {
    std::vector<bool> results;
    for (const FilterCriterion& c : criteria_) {
        // An empty neutral field leaves no criterion out.
        if (neutral_field.isEmpty() || c.field != neutral_field) {
            results.push_back(holds(c, table.Text(row, c.field)));
        }
    }
    if (results.empty()) {
        return true;
    }
    // For results {true, false}, AND gives false and AND NOT true, while OR gives true and OR NOT
    // false.
    const bool all = root == RootOperator::kAnd || root == RootOperator::kAndNot;
    const bool combined = all ? std::find(results.begin(), results.end(), false) == results.end()
                              : std::find(results.begin(), results.end(), true) != results.end();
    return IsNotOperator(root) ? !combined : combined;
}

QString TGridFilter::Text() const {
    QStringList parts;
    for (const FilterCriterion& c : criteria_) {
        parts << "(" + c.caption + " " + operator_text(c.op) + " " + c.display + ")";
    }
    const bool all = root == RootOperator::kAnd || root == RootOperator::kAndNot;
    const QString joined = parts.join(all ? " AND " : " OR ");
    // With no criteria the joined text is empty, so a NOT root yields "NOT ()".
    return IsNotOperator(root) ? "NOT (" + joined + ")" : joined;
}

}  // namespace quorvane::admin

/*
 * Serves rows of QVariant values as a flat Qt table model, with column headers taken from the
 * field definitions. Access by field name matches columns case-insensitively and throws
 * ClientError for an unknown field or row. A current-row cursor is kept apart from any view
 * selection and is announced by currentRowChanged. Appends and replacements go through the model's
 * insert and change notifications, so attached views stay in step.
 */
#include "clients/admin/record_table.h"

#include <algorithm>
#include <utility>

#include "clients/shared/client_error.h"

namespace quorvane::admin {

using client::ClientError;

TRecordTable::TRecordTable(const QString& name, std::vector<FieldDef> fields, QObject* parent)
    : QAbstractTableModel(parent), name_(name), fields_(std::move(fields)) {}

int TRecordTable::rowCount(const QModelIndex& parent) const {
    // Flat table: only the root has rows, and child indices report none.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TRecordTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fields_.size());
}

QVariant TRecordTable::data(const QModelIndex& index, int role) const {
    // Only display and edit roles carry values; every other role gets an empty QVariant.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) {
        return {};
    }
    // at() throws on an index beyond the stored row or its values.
    return rows_.at(index.row()).at(index.column());
}

QVariant TRecordTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount()) {
        return {};
    }
    return QString::fromLatin1(fields_[section].name);
}

int TRecordTable::FieldIndex(const QString& field) const {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        // A lookup for "id" finds a field named "ID"; the first match wins.
        if (field.compare(QLatin1String(fields_[i].name), Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    throw ClientError("No field named \"" + field.toStdString() + "\" in " + name_.toStdString() +
                      ".");
}

const QVariantList& TRecordTable::checked_row(int row) const {
    if (row < 0 || row >= rowCount()) {
        // The error names both the row and the table.
        throw ClientError("No record " + std::to_string(row) + " in " + name_.toStdString() + ".");
    }
    return rows_[row];
}

QString TRecordTable::Text(int row, const QString& field) const {
    return checked_row(row).at(FieldIndex(field)).toString();
}

double TRecordTable::Number(int row, const QString& field) const {
    return checked_row(row).at(FieldIndex(field)).toDouble();
}

int TRecordTable::FindRow(const QString& field, const QString& text) const {
    const int column = FieldIndex(field);
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        // Values are compared as text, and the first matching row wins.
        if (rows_[row].at(column).toString() == text) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

void TRecordTable::SetCurrentRow(int row) {
    // With 3 rows, 7 becomes 2 and -4 becomes 0; an empty table gives -1. The signal fires only
    // when the value changes.
    const int wanted = rows_.empty() ? -1 : std::clamp(row, 0, rowCount() - 1);
    if (wanted != current_row_) {
        current_row_ = wanted;
        emit currentRowChanged(current_row_);
    }
}

void TRecordTable::Clear() {
    beginResetModel();
    rows_.clear();
    endResetModel();
    // The table is empty now, so the current row becomes -1 and is announced only if it was set.
    SetCurrentRow(-1);
}

int TRecordTable::Append(QVariantList values) {
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    rows_.push_back(std::move(values));
    endInsertRows();
    return row;
}

void TRecordTable::AppendRows(std::vector<QVariantList> rows) {
    if (rows.empty()) {
        return;
    }
    const int first = rowCount();
    // With 5 rows and 3 new ones, rows 5 to 7 are announced.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.end()));
    endInsertRows();
}

void TRecordTable::Replace(int row, QVariantList values) {
    // Throws for an out-of-range row before anything is overwritten.
    checked_row(row);
    rows_[row] = std::move(values);
    // The whole row, from its first column to its last, is reported as changed.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

}  // namespace quorvane::admin

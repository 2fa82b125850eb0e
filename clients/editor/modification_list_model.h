#pragma once
// The picker's list: one row per modification, in the columns Name, Structure, Residue, MW,
// Alternative names and Comments, and the order the user sorts it in.

#include <QAbstractTableModel>
#include <QLocale>
#include <QSortFilterProxyModel>
#include <vector>

#include "clients/editor/modification_rows.h"

namespace quorvane::editor {

class ModificationListModel : public QAbstractTableModel {
  public:
    enum Column { kName, kStructure, kResidue, kMass, kAlternativeNames, kComments, kColumnCount };
    // The structure column's render-info text (a QByteArray); it shows no text.
    static constexpr int kRenderInfoRole = Qt::UserRole + 1;
    // The MW column's stored mass (a double).
    static constexpr int kMassRole = Qt::UserRole + 2;

    using QAbstractTableModel::QAbstractTableModel;

    // Replaces every row; masses are written in the locale current at this call.
    void SetRows(std::vector<ModificationRow> rows);
    const ModificationRow& Row(int row) const { return rows_[static_cast<size_t>(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    std::vector<ModificationRow> rows_;
    std::vector<QString> mass_texts_;
};

// Sorts by the stored masses in the MW column and by text without regard to case (letters A
// to Z folded, everything else by code) in the others.
class ModificationSortModel : public QSortFilterProxyModel {
  public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

  protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

// <0, 0 or >0; only A to Z and a to z compare equal to each other.
int CompareTextFoldingAscii(const QString& left, const QString& right);

}  // namespace quorvane::editor

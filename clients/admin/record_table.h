#pragma once
// One in-memory table of database rows, as the grids show it: named fields, rows in the order
// they were read, and a current row that the record editors work on. Only the data module
// fills it; the windows read it, as a Qt model or by field name.

#include <QAbstractTableModel>
#include <QString>
#include <QVariant>
#include <vector>

namespace quorvane::admin {

enum class FieldKind { kText, kNumber };

struct FieldDef {
    const char* name;
    FieldKind kind;
};

class TRecordTable : public QAbstractTableModel {
    Q_OBJECT

  public:
    TRecordTable(const QString& name, std::vector<FieldDef> fields, QObject* parent = nullptr);

    const QString& name() const { return name_; }
    const std::vector<FieldDef>& fields() const { return fields_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Field names are matched without regard to case ("id" finds "ID"); an unknown name throws.
    int FieldIndex(const QString& field) const;
    QString Text(int row, const QString& field) const;
    double Number(int row, const QString& field) const;
    // The first row whose field holds the text; -1 when none does.
    int FindRow(const QString& field, const QString& text) const;

    // The row the editors work on; -1 while the table is empty.
    int CurrentRow() const { return current_row_; }
    void SetCurrentRow(int row);
    QString CurrentText(const QString& field) const { return Text(current_row_, field); }

    // Filling, for the data module: values in field order (texts as QString, numbers as double).
    void Clear();
    int Append(QVariantList values);
    // Many rows at once: the views hear of one insertion, not of one per row.
    void AppendRows(std::vector<QVariantList> rows);
    void Replace(int row, QVariantList values);

  signals:
    void currentRowChanged(int row);

  private:
    const QVariantList& checked_row(int row) const;

    QString name_;
    std::vector<FieldDef> fields_;
    std::vector<QVariantList> rows_;
    int current_row_ = -1;
};

}  // namespace quorvane::admin

#pragma once
// The grids of the main window over the data module's tables: each grid column names a field
// with its caption, or, in a banded grid, two fields stacked in one row (a band). The delegate
// draws the bands, the check boxes of "Y"/"N" and "d" fields, and the structure pictures.

#include <QAbstractTableModel>
#include <QHash>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <functional>
#include <string>
#include <vector>

#include "clients/admin/record_table.h"

namespace quorvane::admin {

enum class CellKind { kText, kCheck, kPicture };

struct GridColumn {
    QString caption;
    QString field;
    QString lower_field = {};  // the second row of a band; empty for a plain column
    CellKind kind = CellKind::kText;
    QString checked_value = "Y";  // what a ticked check box stands for
    Qt::Alignment lower_alignment = Qt::AlignLeft;
    bool sortable = true;
    bool lower_is_delta_formula = false;  // stored mixed-sign, shown as the formulas are
};

// The columns of the three grids.
std::vector<GridColumn> ModificationGridColumns();
std::vector<GridColumn> AltNameGridColumns();
std::vector<GridColumn> UniTermGridColumns();

class TGridModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    static constexpr int kLowerRole = Qt::UserRole + 1;       // the lower field's text
    static constexpr int kLowerCheckRole = Qt::UserRole + 2;  // its check state
    static constexpr int kSortRole = Qt::UserRole + 3;        // the upper field's value
    static constexpr int kLowerSortRole = Qt::UserRole + 4;   // the lower field's value

    TGridModel(TRecordTable& table, std::vector<GridColumn> columns, QObject* parent = nullptr);

    const GridColumn& column(int index) const { return columns_.at(index); }
    // Writes a stored delta formula in the convention of the formulas; may throw, and then the
    // stored text is shown.
    void SetDeltaFormulaText(std::function<std::string(const std::string&)> convert);
    // What is wrong with a row's record, empty when nothing is: such a row is marked by a
    // warning icon before its first column, whose tool tip, and that of its pictures, is the
    // text.
    void SetRowWarning(std::function<QString(int row)> warning);
    TRecordTable& table() { return table_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    QVariant shown(int row, const QString& field) const;
    QVariant check_state(int row, const QString& field, const QString& checked) const;

    QVariant delta_formula(const QString& stored) const;
    QVariant tool_tip(int row, const GridColumn& spec, bool first) const;

    TRecordTable& table_;
    std::vector<GridColumn> columns_;
    std::function<std::string(const std::string&)> delta_formula_text_;
    std::function<QString(int row)> row_warning_;
    mutable QHash<QString, QString> delta_formulas_;
};

// Sorting by the upper or the lower field of a column, numbers as numbers; picture columns are
// not sorted. The caption of the field sorted by carries the arrow of the order. An optional row
// filter picks the rows shown, by their row in the source table.
class TGridSortModel : public QSortFilterProxyModel {
    Q_OBJECT

  public:
    using RowFilter = std::function<bool(int source_row)>;

    explicit TGridSortModel(TGridModel& source, QObject* parent = nullptr);
    const TGridModel& grid_model() const { return source_; }
    // Which field of a band the next sort uses; a plain column has only the upper one.
    void SetSortByLowerField(bool lower) { lower_ = lower; }
    bool SortsByLowerField() const { return sorted_column_ >= 0 && sorted_lower_; }
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void SetRowFilter(RowFilter filter) { row_filter_ = std::move(filter); }
    void Refilter() { invalidateFilter(); }

  protected:
    bool filterAcceptsRow(int source_row, const QModelIndex&) const override {
        return !row_filter_ || row_filter_(source_row);
    }

  private:
    TGridModel& source_;
    RowFilter row_filter_;
    bool lower_ = false;
    bool sorted_lower_ = false;
    int sorted_column_ = -1;
    Qt::SortOrder sorted_order_ = Qt::AscendingOrder;
};

// The header of a grid with bands: each band's caption stands in two lines, and a click on the
// lower line sorts by the band's lower field.
class TBandHeaderView : public QHeaderView {
    Q_OBJECT

  public:
    TBandHeaderView(TGridSortModel& sorted, QWidget* parent = nullptr);

  protected:
    void mousePressEvent(QMouseEvent* event) override;

  private:
    TGridSortModel& sorted_;
};

// Draws bands, check boxes and structure pictures. render_info turns a molfile into render
// info and may throw; a failure gives an empty picture.
class TGridDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    using RenderInfoSource = std::function<std::string(const std::string& molfile)>;

    TGridDelegate(TGridModel& model, RenderInfoSource render_info, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  private:
    const std::string& render_info_of(const QString& molfile) const;
    void paint_check(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                     const QVariant& state, const QString& label) const;

    TGridModel& model_;
    RenderInfoSource render_info_;
    mutable QHash<QString, std::string> render_infos_;
};

}  // namespace quorvane::admin

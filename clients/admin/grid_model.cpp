/*
 * Describes the three grids' column bands and shows a record table through them. Each band has an
 * upper field and an optional lower field, stacked in one cell and one header section. TGridModel
 * mirrors the table's reset, insert, remove and change notifications so that the sort proxy and
 * the view stay in step with it. A header click takes this path: TBandHeaderView picks the field
 * by the half of the section that was clicked and calls SetSortByLowerField, then QHeaderView's
 * click reaches TGridSortModel::sort, which picks the sort role and records the column, field and
 * order for the header's arrow. TGridDelegate paints the two-field bands and the structure
 * pictures, caching the core library's render answers.
 */
#include "clients/admin/grid_model.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <exception>

#include "clients/admin/grid_pictures.h"

namespace quorvane::admin {

// Each band's caption holds its captions as "upper / lower", in the same order as its fields. The
// structure band is the only one here that cannot be sorted. Its lower text comes from a formula
// conversion rather than straight from the table.
std::vector<GridColumn> ModificationGridColumns() {
    const Qt::Alignment right = Qt::AlignRight;
    GridColumn structure{"Structure", "STRUCTURE", "", CellKind::kPicture};
    structure.sortable = false;
    GridColumn flags{"Local edit / Enabled", "IS_LOCAL_EDIT", "IS_ENABLED", CellKind::kCheck};
    GridColumn delta{
        "MW delta / Formula delta", "MW_DELTA", "FMLA_DELTA", CellKind::kText, "Y", right};
    delta.lower_is_delta_formula = true;
    return {
        {"Name", "PRIMARY_NAME"},
        structure,
        {"Residue / Terminal", "RESIDUE_CODE", "TERMINAL_ENDPOINT", CellKind::kText, "Y", right},
        {"MW / Formula", "MW", "FMLA", CellKind::kText, "Y", right},
        delta,
        {"UniProt name / UniProt name (D-form)", "UNIPROT_NAME", "UNIPROT_NAME_DFORM"},
        {"GPMAW name / Comments", "GPMAW_NAME", "COMMENTS"},
        flags};
}

std::vector<GridColumn> AltNameGridColumns() {
    return {{"Alternative name", "ALTERNATIVE_NAME"},
            {"Residue -> D-form", "TRANSFORM", "", CellKind::kCheck, "d"},
            {"Comments", "COMMENTS"},
            {"Local edit", "IS_LOCAL_EDIT", "", CellKind::kCheck},
            {"Enabled", "IS_ENABLED", "", CellKind::kCheck}};
}

std::vector<GridColumn> UniTermGridColumns() {
    return {{"Name", "NAME"},
            {"Terminal", "TERMINAL_MOD_NAME"},
            {"Term. endpoint", "TERMINAL_ENDPOINT"},
            {"Residue code", "RESIDUE_CODE"},
            {"Residue modification", "RESIDUE_MOD_NAME"},
            {"Residue -> D-form", "RESIDUE_TRANSFORM", "", CellKind::kCheck, "d"},
            {"Comments", "COMMENTS"},
            {"Local edit", "IS_LOCAL_EDIT", "", CellKind::kCheck},
            {"Enabled", "IS_ENABLED", "", CellKind::kCheck}};
}

TGridModel::TGridModel(TRecordTable& table, std::vector<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), table_(table), columns_(std::move(columns)) {
    // The table is read again as a whole or changed row by row; the grid follows either.
    connect(&table_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&table_, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    connect(&table_, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) { beginInsertRows({}, first, last); });
    connect(&table_, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(&table_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { beginRemoveRows({}, first, last); });
    connect(&table_, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    // Table columns do not map one to one onto grid columns, so a change to any table cell
    // repaints whole grid rows, from the first column to the last.
    connect(&table_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& top_left, const QModelIndex& bottom_right) {
                emit dataChanged(index(top_left.row(), 0),
                                 index(bottom_right.row(), columnCount() - 1));
            });
}

// Resetting the model makes the views ask again. Clearing the cache drops the texts made by the
// previous converter.
void TGridModel::SetDeltaFormulaText(std::function<std::string(const std::string&)> convert) {
    beginResetModel();
    delta_formula_text_ = std::move(convert);
    delta_formulas_.clear();
    endResetModel();
}

// The reset makes the views fetch the tooltips and warning icons again with the new function.
void TGridModel::SetRowWarning(std::function<QString(int row)> warning) {
    beginResetModel();
    row_warning_ = std::move(warning);
    endResetModel();
}

// Row warnings appear only on the first column and on picture cells. Other cells show their upper
// field's text as the tooltip, and check cells show none.
QVariant TGridModel::tool_tip(int row, const GridColumn& spec, bool first) const {
    if ((first || spec.kind == CellKind::kPicture) && row_warning_) {
        const QString warning = row_warning_(row);
        if (!warning.isEmpty()) {
            return warning;
        }
    }
    return spec.kind == CellKind::kCheck ? QVariant() : shown(row, spec.field);
}

QVariant TGridModel::delta_formula(const QString& stored) const {
    // With no converter set, or an empty stored formula, the stored text is shown as is.
    if (!delta_formula_text_ || stored.isEmpty()) {
        return stored;
    }
    // The core library's answer for a formula never changes; the grid asks on every paint.
    auto found = delta_formulas_.find(stored);
    if (found == delta_formulas_.end()) {
        QString shown = stored;
        try {
            shown = QString::fromStdString(delta_formula_text_(stored.toStdString()));
        } catch (const std::exception&) {
            // A failed conversion caches the stored text, so the same formula is not converted
            // again.
            shown = stored;
        }
        found = delta_formulas_.insert(stored, shown);
    }
    return found.value();
}

int TGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_.rowCount();
}

int TGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TGridModel::check_state(int row, const QString& field, const QString& checked) const {
    return table_.Text(row, field) == checked ? Qt::Checked : Qt::Unchecked;
}

QVariant TGridModel::shown(int row, const QString& field) const {
    // Masses with 15 significant digits: what the file holds, without the binary tail.
    const int column = table_.FieldIndex(field);
    // For example, a stored 0.30000000000000004 shows as 0.3.
    if (table_.fields()[column].kind == FieldKind::kNumber) {
        return QString::number(table_.Number(row, field), 'g', 15);
    }
    return table_.Text(row, field);
}

// Check cells return no display text because the delegate draws their boxes. The custom roles
// carry the lower field and the sort values of each band.
QVariant TGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    const GridColumn& spec = columns_.at(index.column());
    const int row = index.row();
    const bool check = spec.kind == CellKind::kCheck;
    switch (role) {
        case Qt::DisplayRole:
            return check ? QVariant() : shown(row, spec.field);
        case Qt::ToolTipRole:
            return tool_tip(row, spec, index.column() == 0);
        case Qt::DecorationRole:
            // The warning icon appears only in the first column, and only when the row's warning
            // text is non-empty.
            if (index.column() == 0 && row_warning_ && !row_warning_(row).isEmpty()) {
                return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
            }
            return {};
        case Qt::CheckStateRole:
            return check ? check_state(row, spec.field, spec.checked_value) : QVariant();
        case kLowerRole:
            if (spec.lower_is_delta_formula) {
                return delta_formula(table_.Text(row, spec.lower_field));
            }
            return spec.lower_field.isEmpty() || check ? QVariant() : shown(row, spec.lower_field);
        case kLowerCheckRole:
            return check && !spec.lower_field.isEmpty()
                       ? check_state(row, spec.lower_field, spec.checked_value)
                       : QVariant();
        // Sorting uses the table's own data rather than the formatted text, so numbers order as
        // numbers.
        case kSortRole:
            return table_.data(table_.index(row, table_.FieldIndex(spec.field)));
        case kLowerSortRole:
            if (spec.lower_is_delta_formula) {  // in the order the user reads them
                return delta_formula(table_.Text(row, spec.lower_field));
            }
            return spec.lower_field.isEmpty()
                       ? QVariant()
                       : table_.data(table_.index(row, table_.FieldIndex(spec.lower_field)));
        default:
            return {};
    }
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < columnCount()) {
        // A band's two captions stand one above the other, as its two fields do.
        QString caption = columns_[section].caption;
        // For example, "MW / Formula" becomes "MW" over "Formula".
        return caption.replace(" / ", "\n");
    }
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole && section >= 0 &&
        section < columnCount() && columns_[section].kind == CellKind::kPicture) {
        return Qt::AlignCenter;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Until a band's lower field is chosen, rows sort by the upper field, ignoring case.
TGridSortModel::TGridSortModel(TGridModel& source, QObject* parent)
    : QSortFilterProxyModel(parent), source_(source) {
    setSourceModel(&source);
    setSortRole(TGridModel::kSortRole);
    setSortCaseSensitivity(Qt::CaseInsensitive);
}

void TGridSortModel::sort(int column, Qt::SortOrder order) {
    // A click on an unsortable column is ignored, so the previous sort and its arrow stay.
    if (column >= 0 && column < source_.columnCount() && !source_.column(column).sortable) {
        return;
    }
    // The lower field is used only when it was chosen and the band has one. Column -1 (no sort)
    // always uses the upper role.
    const bool lower = column >= 0 && lower_ && !source_.column(column).lower_field.isEmpty();
    setSortRole(lower ? TGridModel::kLowerSortRole : TGridModel::kSortRole);
    sorted_column_ = column;
    sorted_lower_ = lower;
    sorted_order_ = order;
    QSortFilterProxyModel::sort(column, order);
    // Every section is refreshed so that the arrow leaves the previously sorted column.
    emit headerDataChanged(Qt::Horizontal, 0, std::max(columnCount() - 1, 0));
}

QVariant TGridSortModel::headerData(int section, Qt::Orientation orientation, int role) const {
    QVariant shown = QSortFilterProxyModel::headerData(section, orientation, role);
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section != sorted_column_) {
        return shown;
    }
    QStringList lines = shown.toString().split('\n');
    // The arrow goes on the caption line of the sorted field: the last line for the lower field
    // and the first line otherwise.
    const int line = sorted_lower_ ? lines.size() - 1 : 0;
    lines[line] += sorted_order_ == Qt::AscendingOrder ? QString(" \u25B2") : QString(" \u25BC");
    return lines.join('\n');
}

TBandHeaderView::TBandHeaderView(TGridSortModel& sorted, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), sorted_(sorted) {
    setSectionsClickable(true);
    setSortIndicatorShown(false);  // the caption of the sorted field carries the arrow
    setDefaultAlignment(Qt::AlignCenter);
}

void TBandHeaderView::mousePressEvent(QMouseEvent* event) {
    const int section = logicalIndexAt(event->position().toPoint());
    if (section >= 0 && section < sorted_.grid_model().columnCount()) {
        // A press below the middle of a band that has a lower field selects that field.
        const bool lower = event->position().y() > height() / 2.0 &&
                           !sorted_.grid_model().column(section).lower_field.isEmpty();
        if (section == sortIndicatorSection() && lower != sorted_.SortsByLowerField()) {
            // Another field of the same band starts in ascending order.
            const QSignalBlocker quiet(this);
            // With signals blocked, the indicator is set to descending, so the base class's click
            // handling toggles it to ascending.
            setSortIndicator(section, Qt::DescendingOrder);
        }
        // This is set before the base class handles the click, so that sort() sees the new field
        // choice.
        sorted_.SetSortByLowerField(lower);
    }
    QHeaderView::mousePressEvent(event);
}

TGridDelegate::TGridDelegate(TGridModel& model, RenderInfoSource render_info, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), render_info_(std::move(render_info)) {}

const std::string& TGridDelegate::render_info_of(const QString& molfile) const {
    // The core library's answer for a molfile never changes; the grid asks on every paint.
    auto found = render_infos_.find(molfile);
    if (found == render_infos_.end()) {
        std::string info;
        try {
            info = render_info_(molfile.toStdString());
        } catch (const std::exception&) {
            // The empty result is cached, so a molfile that fails to render is not tried again.
            info.clear();  // an empty picture
        }
        found = render_infos_.insert(molfile, info);
    }
    return found.value();
}

void TGridDelegate::paint_check(QPainter* painter, const QStyleOptionViewItem& option,
                                const QRect& rect, const QVariant& state,
                                const QString& label) const {
    QStyleOptionButton box;
    box.rect = rect;
    // The box is drawn enabled and checked exactly when the state is Qt::Checked.
    box.state = QStyle::State_Enabled |
                (state.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
    box.text = label;
    box.palette = option.palette;
    QApplication::style()->drawControl(QStyle::CE_CheckBox, &box, painter);
}

void TGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    const auto* sort_model = qobject_cast<const QSortFilterProxyModel*>(index.model());
    // The column spec is looked up through the source index, because the view may pass proxy
    // indexes.
    const QModelIndex source = sort_model != nullptr ? sort_model->mapToSource(index) : index;
    const GridColumn& spec = model_.column(source.column());
    // Single-field cells that are not pictures use the default painting.
    if (spec.lower_field.isEmpty() && spec.kind != CellKind::kPicture) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const bool selected = option.state & QStyle::State_Selected;
    // Selected cells use the highlight colour. Otherwise the item's own background is used if it
    // has one, and the palette's base colour if not.
    const QBrush background = selected ? option.palette.highlight()
                              : option.backgroundBrush.style() != Qt::NoBrush
                                  ? option.backgroundBrush
                                  : option.palette.base();
    if (spec.kind == CellKind::kPicture) {
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        const bool focus = view != nullptr && view->hasFocus();
        const bool current = view != nullptr && view->currentIndex() == index;
        // The cell's display text is the molfile. The picture mode reflects selection, being the
        // current cell, and view focus.
        DrawStructureCell(render_info_of(index.data().toString()),
                          PictureModeOf(selected, current, focus), *painter, option.rect,
                          background);
        return;
    }
    painter->save();
    painter->fillRect(option.rect, background);
    // Each half is inset 3 pixels on each side. For example, a 40-pixel-high cell gets an upper
    // half of 20 pixels and a lower half of 20.
    const QRect upper = option.rect.adjusted(3, 0, -3, -option.rect.height() / 2);
    const QRect lower = option.rect.adjusted(3, option.rect.height() / 2, -3, 0);
    if (spec.kind == CellKind::kCheck) {
        // A band of two check boxes is captioned "upper / lower".
        const QStringList labels = spec.caption.split(" / ");
        paint_check(painter, option, upper, index.data(Qt::CheckStateRole), labels.value(0));
        paint_check(painter, option, lower, index.data(TGridModel::kLowerCheckRole),
                    labels.value(1));
    } else {
        painter->setPen(
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(upper, Qt::AlignVCenter | Qt::AlignLeft, index.data().toString());
        painter->drawText(lower, Qt::AlignVCenter | spec.lower_alignment,
                          index.data(TGridModel::kLowerRole).toString());
    }
    painter->restore();
}

}  // namespace quorvane::admin

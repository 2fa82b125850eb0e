#include "clients/admin/grid_model.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <exception>

#include "clients/admin/grid_pictures.h"

namespace quorvane::admin {

std::vector<GridColumn> ModificationGridColumns() {
    const Qt::Alignment right = Qt::AlignRight;
    GridColumn structure{"Structure", "STRUCTURE", "", CellKind::kPicture};
    structure.sortable = false;
    GridColumn flags{"Local edit / Enabled", "IS_LOCAL_EDIT", "IS_ENABLED", CellKind::kCheck};
    return {
        {"Name", "PRIMARY_NAME"},
        structure,
        {"Residue / Terminal", "RESIDUE_CODE", "TERMINAL_ENDPOINT", CellKind::kText, "Y", right},
        {"MW / Formula", "MW", "FMLA", CellKind::kText, "Y", right},
        {"MW delta / Formula delta", "MW_DELTA", "FMLA_DELTA", CellKind::kText, "Y", right},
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
    connect(&table_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& top_left, const QModelIndex& bottom_right) {
                emit dataChanged(index(top_left.row(), 0),
                                 index(bottom_right.row(), columnCount() - 1));
            });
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
    if (table_.fields()[column].kind == FieldKind::kNumber) {
        return QString::number(table_.Number(row, field), 'g', 15);
    }
    return table_.Text(row, field);
}

QVariant TGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    const GridColumn& spec = columns_.at(index.column());
    const int row = index.row();
    const bool check = spec.kind == CellKind::kCheck;
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return check ? QVariant() : shown(row, spec.field);
        case Qt::CheckStateRole:
            return check ? check_state(row, spec.field, spec.checked_value) : QVariant();
        case kLowerRole:
            return spec.lower_field.isEmpty() || check ? QVariant() : shown(row, spec.lower_field);
        case kLowerCheckRole:
            return check && !spec.lower_field.isEmpty()
                       ? check_state(row, spec.lower_field, spec.checked_value)
                       : QVariant();
        case kSortRole:
            return table_.data(table_.index(row, table_.FieldIndex(spec.field)));
        default:
            return {};
    }
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < columnCount()) {
        return columns_[section].caption;
    }
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole && section >= 0 &&
        section < columnCount() && columns_[section].kind == CellKind::kPicture) {
        return Qt::AlignCenter;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

TGridSortModel::TGridSortModel(TGridModel& source, QObject* parent)
    : QSortFilterProxyModel(parent), source_(source) {
    setSourceModel(&source);
    setSortRole(TGridModel::kSortRole);
    setSortCaseSensitivity(Qt::CaseInsensitive);
}

void TGridSortModel::sort(int column, Qt::SortOrder order) {
    if (column >= 0 && column < source_.columnCount() && !source_.column(column).sortable) {
        return;
    }
    QSortFilterProxyModel::sort(column, order);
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
    box.state = QStyle::State_Enabled |
                (state.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
    box.text = label;
    box.palette = option.palette;
    QApplication::style()->drawControl(QStyle::CE_CheckBox, &box, painter);
}

void TGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    const auto* sort_model = qobject_cast<const QSortFilterProxyModel*>(index.model());
    const QModelIndex source = sort_model != nullptr ? sort_model->mapToSource(index) : index;
    const GridColumn& spec = model_.column(source.column());
    if (spec.lower_field.isEmpty() && spec.kind != CellKind::kPicture) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const bool selected = option.state & QStyle::State_Selected;
    const QBrush background = selected ? option.palette.highlight()
                              : option.backgroundBrush.style() != Qt::NoBrush
                                  ? option.backgroundBrush
                                  : option.palette.base();
    if (spec.kind == CellKind::kPicture) {
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        const bool focus = view != nullptr && view->hasFocus();
        const bool current = view != nullptr && view->currentIndex() == index;
        DrawStructureCell(render_info_of(index.data().toString()),
                          PictureModeOf(selected, current, focus), *painter, option.rect,
                          background);
        return;
    }
    painter->save();
    painter->fillRect(option.rect, background);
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

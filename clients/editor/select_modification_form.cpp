/*
 * Builds and drives the modification picker: a table of modification rows that the core library
 * reads for one terminal kind, shown through a sort proxy, with a delegate that draws each
 * structure from its render info. build_widgets wires the row-height buttons, header clicks,
 * selection and double clicks to the form's state. FillList reloads the rows and reapplies the
 * remembered sort, while ColumnClick and SetSortArrow keep SortColumn_, SortDirection_ and the
 * header's arrow in step. fit_names widens the name column and the window after each fill;
 * otherwise column widths and the window size stay as they are across fills.
 */
#include "clients/editor/select_modification_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "clients/editor/modification_list_model.h"
#include "clients/rendering/screen_fitting.h"
#include "clients/shared/core_library.h"
#include "clients/shared/cursor_guard.h"

namespace quorvane::editor {
namespace {

using Column = ModificationListModel::Column;

// One design width per model column, indexed by column number; column_width can widen these but
// never narrows them.
constexpr int kColumnWidths[ModificationListModel::kColumnCount] = {80, 180, 45, 60, 140, 200};
// The + and - buttons change RowHeight_ by this step; the - button stops at kMinimumRowHeight,
// which is also the view's minimum section size.
constexpr int kRowHeightStep = 20;
constexpr int kMinimumRowHeight = 20;
// The light grey of every second row.
const QColor kOddRowColour(249, 249, 249);

// Draws a structure cell: the picture is drawn on white in a bitmap the cell's size and laid
// over the cell so that the row's own background (grey, selected) shows where it is white.
class StructureDelegate : public QStyledItemDelegate {
  public:
    StructureDelegate(rendering::TMoleculeRenderer& renderer, QObject* parent)
        : QStyledItemDelegate(parent), renderer_(renderer) {}

    // The base paint draws the row's background and any selection first; the structure is then
    // combined over that.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        const QByteArray text = index.data(ModificationListModel::kRenderInfoRole).toByteArray();
        const QSize size = option.rect.size().expandedTo(QSize(0, 0));
        // A margin of 10 pixels right and below; nothing fits in a smaller cell.
        const QRect target(0, 0, size.width() - 10, size.height() - 10);
        // A 60x20 cell renders into 50x10, while a cell of 10 pixels or less in either direction
        // leaves an empty target; a row without render info gets only the background.
        if (text.isEmpty() || target.isEmpty()) {
            return;
        }
        // The bitmap is made at device pixels (a ratio of 2 doubles each side) and tagged with the
        // ratio, so drawing on it still uses logical coordinates.
        const qreal ratio = painter->device()->devicePixelRatioF();
        QImage picture(size * ratio, QImage::Format_RGB32);
        picture.setDevicePixelRatio(ratio);
        // Font points give the same pixels as on the screen.
        const int dots_per_metre = qRound(painter->device()->logicalDpiX() / 0.0254);
        // At 96 logical dpi this is qRound(3779.5…) = 3780 dots per metre, set on both axes.
        picture.setDotsPerMeterX(dots_per_metre);
        picture.setDotsPerMeterY(dots_per_metre);
        picture.fill(Qt::white);
        {
            // The inner scope ends the canvas painter, which finishes the bitmap before it is
            // drawn on the view.
            QPainter canvas(&picture);
            canvas.setFont(option.font);
            renderer_.RenderAsBitmapScaled(
                canvas, target, std::string_view(text.constData(), text.size()), 1.5, 8, true);
        }
        painter->save();
        // With source AND destination, white source pixels (all bits set) leave the row colour as
        // it is and dark lines darken it, so the picture takes the grey, white or selection colour
        // beneath it; save and restore keep the raster op from reaching later cells.
        painter->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        painter->drawImage(option.rect.topLeft(), picture);
        painter->restore();
    }

  private:
    rendering::TMoleculeRenderer& renderer_;
};

// The design width, widened where this system's font would cut the caption or a mass.
int column_width(const QTableView& view, int column) {
    // A caption 40 pixels wide gives 64, and a design width of 80 wins; the column grows only
    // where caption + 24, or for the mass column the sample mass + 12, is larger than the design
    // width.
    const QString caption = view.model()->headerData(column, Qt::Horizontal).toString();
    // Room for the margins and the sort arrow.
    int width = view.horizontalHeader()->fontMetrics().horizontalAdvance(caption) + 24;
    if (column == Column::kMass) {
        width = std::max(width,
                         view.fontMetrics().horizontalAdvance(QStringLiteral("0000.00000")) + 12);
    }
    return std::max(width, kColumnWidths[column]);
}

// "+" and "-" for the row height and their label.
QHBoxLayout* RowHeightStrip(QDialog& dialog, const std::function<void()>& increase,
                            const std::function<void()>& decrease) {
    auto* inc = new QPushButton(QStringLiteral("+"), &dialog);
    inc->setObjectName(QStringLiteral("IncRowHeightButton"));
    auto* dec = new QPushButton(QStringLiteral("-"), &dialog);
    dec->setObjectName(QStringLiteral("DecRowHeightButton"));
    auto* label = new QLabel(QStringLiteral("Row height"), &dialog);
    label->setObjectName(QStringLiteral("RowHeightLabel"));
    // setAutoDefault(false) keeps Enter from pressing these buttons, so Enter reaches OK; a width
    // equal to the hint's height makes each button square.
    for (QPushButton* button : {inc, dec}) {
        button->setAutoDefault(false);
        button->setFixedWidth(button->sizeHint().height());
    }
    // The dialog is the connections' context, so the lambdas are no longer called once it is
    // destroyed.
    QObject::connect(inc, &QPushButton::clicked, &dialog, increase);
    QObject::connect(dec, &QPushButton::clicked, &dialog, decrease);
    auto* strip = new QHBoxLayout;
    strip->addWidget(inc);
    strip->addWidget(dec);
    strip->addWidget(label);
    strip->addStretch();
    return strip;
}

// OK (the default button, off until a row is chosen) and Cancel at the right.
QHBoxLayout* OkCancelRow(QDialog& dialog, QPushButton* ok) {
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    // It stays off until the selection handler in build_widgets enables it; as the default button
    // it is pressed by Enter in the dialog, which accepts.
    ok->setEnabled(false);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), &dialog);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setAutoDefault(false);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    return buttons;
}

QString caption_of_kind(char kind) {
    // Any kind other than a space takes the terminal form: 'C' gives "C-terminal modifications".
    return kind == ' '
               ? QStringLiteral("Residue modifications")
               : QString(QChar::fromLatin1(kind)) + QStringLiteral("-terminal modifications");
}

}  // namespace

// Uses the core library that client::core() returns.
TSelectModificationForm::TSelectModificationForm(QWidget* parent)
    : TSelectModificationForm(client::core(), parent) {}

TSelectModificationForm::TSelectModificationForm(client::CoreLibrary& library, QWidget* parent)
    : QDialog(parent), library_(library) {
    setWindowTitle(QStringLiteral("Select modification"));
    // Its list is made wide and high for the structures; a smaller screen gets it smaller.
    rendering::FitWindowsOnScreen();
    build_widgets();
}

TSelectModificationForm::~TSelectModificationForm() = default;

void TSelectModificationForm::build_widgets() {
    // These lambdas run only on clicks, after ModsListView_ exists; decreasing from 20 stays at
    // 20, since max(0, 20) is 20.
    QHBoxLayout* strip = RowHeightStrip(
        *this, [this] { SetRowHeight(RowHeight_ + kRowHeightStep); },
        [this] { SetRowHeight(std::max(RowHeight_ - kRowHeightStep, kMinimumRowHeight)); });

    model_ = new ModificationListModel(this);
    sort_model_ = new ModificationSortModel(this);
    // The view shows the proxy, so indices from the view and its selection are proxy indices,
    // while FillList puts rows into model_.
    sort_model_->setSourceModel(model_);
    ModsListView_ = new QTableView(this);
    ModsListView_->setObjectName(QStringLiteral("ModsListView"));
    ModsListView_->setModel(sort_model_);
    // The delegate has the view as its parent, so it is deleted with the view; it draws through
    // the form's renderer_.
    ModsListView_->setItemDelegateForColumn(Column::kStructure,
                                            new StructureDelegate(renderer_, ModsListView_));
    ModsListView_->setShowGrid(true);
    ModsListView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ModsListView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    ModsListView_->setSelectionMode(QAbstractItemView::SingleSelection);
    ModsListView_->setAlternatingRowColors(true);
    QPalette palette = ModsListView_->palette();
    palette.setColor(QPalette::AlternateBase, kOddRowColour);
    ModsListView_->setPalette(palette);
    ModsListView_->verticalHeader()->hide();
    // In fixed mode, the default section size that SetRowHeight sets becomes the height of every
    // row.
    ModsListView_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ModsListView_->verticalHeader()->setMinimumSectionSize(kMinimumRowHeight);
    // Must come after the view is created; it sets every row to the remembered height, 120 at
    // first.
    SetRowHeight(RowHeight_);
    QHeaderView* header = ModsListView_->horizontalHeader();
    int columns_width = 0;
    // Each section takes its widened width, and their sum sets the window width below.
    for (int column = 0; column < ModificationListModel::kColumnCount; ++column) {
        header->resizeSection(column, column_width(*ModsListView_, column));
        columns_width += header->sectionSize(column);
    }
    header->setStretchLastSection(true);
    header->setHighlightSections(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Section -1 shows no arrow until the first sort.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    // Sorting happens only in ColumnClick; the view's own sorting is not enabled, so a click alone
    // only moves the arrow.
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int column) { ColumnClick(column); });
    // Connected after setModel, which replaces the view's selection model, so a connection to the
    // earlier one would never fire; OkButton_ is created below and is only used when the selection
    // changes.
    connect(ModsListView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OkButton_->setEnabled(ModsListView_->selectionModel()->hasSelection()); });
    // A double click on an empty area leaves the dialog open; on a row, the press before it has
    // already selected that row.
    connect(ModsListView_, &QAbstractItemView::doubleClicked, this, [this] {
        if (ModsListView_->selectionModel()->hasSelection()) {
            accept();
        }
    });

    OkButton_ = new QPushButton(QStringLiteral("&OK"), this);
    QHBoxLayout* buttons = OkCancelRow(*this, OkButton_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(strip);
    layout->addWidget(ModsListView_);
    layout->addLayout(buttons);
    // Every column in view, beside the scroll bar and the margins.
    resize(columns_width + 60, 560);
}

bool TSelectModificationForm::Execute() {
    FillList();
    return exec() == QDialog::Accepted;
}

void TSelectModificationForm::FillList() {
    // The busy cursor lasts until FillList returns or throws.
    const client::TCursorGuard busy = client::NewCursorGuard();
    OkButton_->setEnabled(false);
    // The list is emptied first, so a read that throws leaves an empty list rather than the
    // previous kind's rows; the reset also drops the selection, which is why OK is switched off.
    model_->SetRows({});
    model_->SetRows(ReadModificationRows(library_, TerminalKind_));
    // Terminal modifications have no residue; the column comes back at its width.
    ModsListView_->setColumnHidden(Column::kResidue, TerminalKind_ != ' ');
    fit_names();
    setWindowTitle(caption_of_kind(TerminalKind_));
    ModsListView_->scrollToTop();
    // The remembered sort (SortDirection_ is then 1 or -1) is applied to the new rows, so the
    // order carries over from kind to kind.
    if (SortColumn_ != -1) {
        sort_model_->sort(SortColumn_,
                          SortDirection_ < 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
}

QString TSelectModificationForm::SelectedName() const {
    // Selection is single-row, so at most one index comes back: the proxy's name cell, read as
    // display text.
    const QModelIndexList rows = ModsListView_->selectionModel()->selectedRows(Column::kName);
    return rows.isEmpty() ? QString() : rows.front().data().toString();
}

void TSelectModificationForm::SetSortArrow(int column, int direction) {
    QHeaderView* header = ModsListView_->horizontalHeader();
    // Direction 0 removes the arrow only if it is on this column, so clearing an old column never
    // removes an arrow that has already moved elsewhere.
    if (direction == 0) {
        if (header->sortIndicatorSection() == column) {
            header->setSortIndicator(-1, Qt::AscendingOrder);
        }
        return;
    }
    header->setSortIndicator(column, direction > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// A first click on a column sorts ascending (0 becomes 1), a second click on the same column flips
// it to -1, and a click on another column starts that column at 1. The old column's arrow is
// cleared, the column is switched and the proxy sorted, then the arrow is set to the remembered
// direction, replacing the one the click put there.
void TSelectModificationForm::ColumnClick(int column) {
    // The structure column never sorts; the remembered state is put back, which before any sort
    // (column -1, direction 0) means no arrow at all.
    if (column == Column::kStructure) {
        // A click moves the header's arrow by itself; put back the one of the last sort.
        ModsListView_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        SetSortArrow(SortColumn_, SortDirection_);
        return;
    }
    SortDirection_ = SortDirection_ != 0 && column == SortColumn_ ? -SortDirection_ : 1;
    SetSortArrow(SortColumn_, 0);
    SortColumn_ = column;
    sort_model_->sort(SortColumn_, SortDirection_ < 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
    SetSortArrow(SortColumn_, SortDirection_);
}

void TSelectModificationForm::fit_names() {
    // The design width cuts long names ("Arg(Me2,asym)"): the column takes the widest name and
    // the window grows by as much, so that every column stays in view.
    QHeaderView* header = ModsListView_->horizontalHeader();
    // The cast calls the public sizeHintForColumn declared on QAbstractItemView, which dispatches
    // to the table's override. With a hint of 196 and a section of 180, missing is 16: the section
    // becomes 196 and the window 16 wider. A hint no wider returns early, so the column and the
    // window only ever grow here.
    const int missing =
        static_cast<const QAbstractItemView*>(ModsListView_)->sizeHintForColumn(Column::kName) -
        header->sectionSize(Column::kName);
    if (missing <= 0) {
        return;
    }
    header->resizeSection(Column::kName, header->sectionSize(Column::kName) + missing);
    resize(width() + missing, height());
}

void TSelectModificationForm::SetRowHeight(int height) {
    // Stored first, so the next + or - step starts from the height just set.
    RowHeight_ = height;
    ModsListView_->verticalHeader()->setDefaultSectionSize(height);
}

}  // namespace quorvane::editor

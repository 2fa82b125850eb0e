/*
 * Keeps one grid column as wide as the room the other columns leave in the grid's view. The
 * constructor and Refit take the column's present width as its least width. An event filter on the
 * view reruns the fitting on each resize. Every fitting passes all column widths, the view's width
 * and that least width to FillingColumnWidth, and gives the result to the column.
 */
#include "clients/admin/filling_column.h"

#include <QEvent>
#include <QTableView>
#include <vector>

#include "clients/admin/start_up.h"

namespace quorvane::admin {

// With the grid as its QObject parent, the object is deleted together with the grid.
TFillingColumn::TFillingColumn(QTableView& grid, int column)
    : QObject(&grid),
      grid_(grid),
      viewport_(grid.viewport()),
      column_(column),
      least_(grid.columnWidth(column)) {
    viewport_->installEventFilter(this);
    fill();
}

void TFillingColumn::Refit() {
    // The width the grid just gave the column becomes the new floor before the column is filled
    // again.
    least_ = grid_.columnWidth(column_);
    fill();
}

bool TFillingColumn::eventFilter(QObject* watched, QEvent* event) {
    // Only the view's resize: other events also come while the grid is being destroyed.
    if (event->type() == QEvent::Resize && watched == viewport_) {
        fill();
    }
    return QObject::eventFilter(watched, event);
}

void TFillingColumn::fill() {
    // A column index outside the model's present columns leaves every width as it is.
    if (column_ < 0 || column_ >= grid_.model()->columnCount()) {
        return;
    }
    std::vector<int> widths;
    for (int column = 0; column < grid_.model()->columnCount(); ++column) {
        // Hidden columns enter the computation with zero width.
        widths.push_back(grid_.isColumnHidden(column) ? 0 : grid_.columnWidth(column));
    }
    grid_.setColumnWidth(column_,
                         FillingColumnWidth(widths, column_, grid_.viewport()->width(), least_));
}

}  // namespace quorvane::admin

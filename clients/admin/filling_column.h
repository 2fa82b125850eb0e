#pragma once
// One column of a grid that takes the width the other columns leave in the grid's view, so
// that no empty room stays at the grid's right while its texts are cut.

#include <QObject>

class QEvent;
class QTableView;
class QWidget;

namespace quorvane::admin {

class TFillingColumn : public QObject {
  public:
    // Follows the grid's view from now on; the column's present width is its least width.
    TFillingColumn(QTableView& grid, int column);

    // After the grid sized its columns anew: the column's present width becomes its least
    // width, and the column fills the view again.
    void Refit();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void fill();

    QTableView& grid_;
    QWidget* viewport_;
    int column_;
    int least_;
};

}  // namespace quorvane::admin

#pragma once
// A row of controls that goes on in a further line where the window is too narrow for it, so
// that every control stays within reach however large the font or the scale.

#include <QLayout>
#include <QList>

namespace quorvane::admin {

// Lays its items out left to right and starts a new line where the next item would pass the
// right edge. Within a line the items share its height, centred, and the items that expand
// sideways share the room left over; an item wider than the whole row is made as wide as it.
class TWrappingRow : public QLayout {
  public:
    explicit TWrappingRow(QWidget* parent = nullptr);
    ~TWrappingRow() override;
    TWrappingRow(const TWrappingRow&) = delete;
    TWrappingRow& operator=(const TWrappingRow&) = delete;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

  private:
    // Places the items within `rect` when `place` is set; the height the lines take.
    int arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> items_;
};

}  // namespace quorvane::admin

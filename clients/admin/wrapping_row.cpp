/*
 * A flow layout that fills lines from left to right and starts a new line when the next item would
 * pass the right edge. One routine does both the measuring and the placing: heightForWidth runs it
 * without placing to learn the height a width needs, and setGeometry runs it to place the items.
 * sizeHint assumes a single line, and minimumSize the widest single item. The layout owns its
 * items and deletes them when it is destroyed.
 */
#include "clients/admin/wrapping_row.h"

#include <QWidget>
#include <algorithm>

namespace quorvane::admin {
namespace {

bool expands_sideways(const QLayoutItem& item) {
    return (item.expandingDirections() & Qt::Horizontal) != 0;
}

}  // namespace

TWrappingRow::TWrappingRow(QWidget* parent) : QLayout(parent) {}

TWrappingRow::~TWrappingRow() {
    // takeAt returns nullptr once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void TWrappingRow::addItem(QLayoutItem* item) {
    items_.append(item);
}

int TWrappingRow::count() const {
    return static_cast<int>(items_.size());
}

QLayoutItem* TWrappingRow::itemAt(int index) const {
    // QList::value yields nullptr for an index out of range, as QLayout expects at the end of the
    // items.
    return items_.value(index);
}

QLayoutItem* TWrappingRow::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations TWrappingRow::expandingDirections() const {
    return Qt::Horizontal;
}

bool TWrappingRow::hasHeightForWidth() const {
    return true;
}

int TWrappingRow::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

// As narrow as the widest single item: every other one can go to a line of its own.
QSize TWrappingRow::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) {
        if (!item->isEmpty()) {
            size = size.expandedTo(item->minimumSize());
        }
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

// All in one line.
QSize TWrappingRow::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        width += (width > 0 ? spacing() : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void TWrappingRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int TWrappingRow::arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    // spacing() can be negative when none is set, so the gap is clamped to zero to keep items from
    // overlapping.
    const int gap = std::max(0, spacing());
    int top = area.top();
    QList<QLayoutItem*> line;
    // Places one line: the room left over goes to the items that expand sideways.
    auto finish_line = [&] {
        if (line.isEmpty()) {
            return;
        }
        // Starting at minus one gap makes n items count n-1 gaps.
        int used = -gap;
        int height = 0;
        int expanding = 0;
        for (const QLayoutItem* item : line) {
            used += gap + std::min(item->sizeHint().width(), area.width());
            height = std::max(height, item->sizeHint().height());
            expanding += expands_sideways(*item) ? 1 : 0;
        }
        const int spare = std::max(0, area.width() - used);
        int x = area.left();
        int shared = 0;
        for (QLayoutItem* item : line) {
            int width = std::min(item->sizeHint().width(), area.width());
            if (expands_sideways(*item)) {
                // Cumulative rounding hands out all of the spare room. With spare 10 and three
                // expanding items, the shares are 3, 3 and 4.
                const int share = spare * (shared + 1) / expanding - spare * shared / expanding;
                width += share;
                ++shared;
            }
            // The line's height is the tallest hint, so each item keeps its own hint height and is
            // centred vertically in the line.
            const int item_height = std::min(item->sizeHint().height(), height);
            if (place) {
                item->setGeometry(QRect(x, top + (height - item_height) / 2, width, item_height));
            }
            x += width + gap;
        }
        top += height + gap;
        line.clear();
    };
    int x = area.left();
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        const int width = std::min(item->sizeHint().width(), area.width());
        // A line never starts empty, so an item wider than the area still gets a line of its own,
        // cut to the area's width.
        if (!line.isEmpty() && x + width > area.left() + area.width()) {
            finish_line();
            x = area.left();
        }
        line.append(item);
        x += width + gap;
    }
    finish_line();
    // Each line added its height plus one gap, so the last gap is removed. With no visible item
    // the lines take no height.
    const int lines_height = top > area.top() ? top - gap - area.top() : 0;
    // The margins are added back, as heightForWidth's caller expects the full height.
    return lines_height + contentsMargins().top() + contentsMargins().bottom();
}

}  // namespace quorvane::admin

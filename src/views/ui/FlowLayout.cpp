/*
 * Wraps items into left-to-right rows. heightForWidth and setGeometry both go through layoutRows,
 * so the height promised for a width is the one the placing uses. The layout owns its items:
 * takeAt hands one over to the caller, and the destructor deletes what is left. Items that report
 * isEmpty, such as hidden widgets, take no room.
 */
#include "views/ui/FlowLayout.h"

#include <QWidget>

#include <algorithm>

TFlowLayout::TFlowLayout(QWidget* Parent) : QLayout(Parent) {}

TFlowLayout::~TFlowLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void TFlowLayout::addItem(QLayoutItem* Item) { items_.append(Item); }

int TFlowLayout::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* TFlowLayout::itemAt(int Index) const { return Index >= 0 && Index < items_.size() ? items_[Index] : nullptr; }

QLayoutItem* TFlowLayout::takeAt(int Index) {
    return Index >= 0 && Index < items_.size() ? items_.takeAt(Index) : nullptr;
}

Qt::Orientations TFlowLayout::expandingDirections() const { return {}; }

bool TFlowLayout::hasHeightForWidth() const { return true; }

// The zero height does no harm, since layoutRows reads only the left, top and right edges.
int TFlowLayout::heightForWidth(int Width) const { return layoutRows(QRect(0, 0, Width, 0), false); }

QSize TFlowLayout::minimumSize() const {
    // The widest item: every row holds at least one.
    QSize size;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty())
            size = size.expandedTo(item->sizeHint());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TFlowLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
        ++shown;
    }
    const QMargins m = contentsMargins();
    return {width + std::max(shown - 1, 0) * spacing() + m.left() + m.right(), height + m.top() + m.bottom()};
}

void TFlowLayout::setGeometry(const QRect& Rect) {
    QLayout::setGeometry(Rect);
    layoutRows(Rect, true);
}

int TFlowLayout::layoutRows(const QRect& Rect, bool Apply) const {
    const QRect area = Rect.marginsRemoved(contentsMargins());
    const int gap = std::max(spacing(), 0);
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // QRect::right() is x + width - 1, hence the + 1. In an area 100 wide with gap 6, items 40
        // wide start at 0 and 46; the third would end at 132 and wraps. The first test keeps an
        // item wider than the area from leaving an empty row above it.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + gap;
            rowHeight = 0;
        }
        if (Apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + gap;
        rowHeight = std::max(rowHeight, hint.height());
    }
    const QMargins m = contentsMargins();
    return y + rowHeight - Rect.y() + m.bottom();
}

/*
 * Collects where the other subwindows stand and lets NewChildGeometry choose the new one's
 * rectangle.
 */
#include "core/ui/ChildWindows.h"

#include "core/ChildPlacement.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

void PlaceNewChild(QMdiArea* Area, QMdiSubWindow* Sub, QSize Least) {
    const QSize wanted = Sub->sizeHint();
    QList<QPoint> taken;
    // Sub is already listed here; its own position must not count as taken.
    for (const QMdiSubWindow* w : Area->subWindowList())
        if (w != Sub)
            taken << w->pos();
    const int step = Sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, Sub);
    Sub->setGeometry(NewChildGeometry(Area->viewport()->size(), wanted, Least.isValid() ? Least : wanted, taken, step));
}

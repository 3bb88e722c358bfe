/*
 * Picks a diagonal cascade position for a new window, starting at the number of open windows and
 * searching on for a free corner, then trims the size to the space left there.
 */
#include "core/ChildPlacement.h"

#include <algorithm>

QRect NewChildGeometry(QSize Area, QSize Wanted, QSize Least, const QList<QPoint>& Taken, int Step) {
    const QSize size = Wanted.boundedTo(Area);
    const QSize least = Least.boundedTo(size);
    Step = std::max(Step, 1);
    // An area of 1000 x 800 with a least size of 400 x 300 and a step of 30 allows min(20, 16) + 1
    // = 17 positions.
    const int positions =
        1 + std::max(0, std::min((Area.width() - least.width()) / Step, (Area.height() - least.height()) / Step));
    const auto corner = [Step](int K) { return QPoint(K * Step, K * Step); };
    int k = static_cast<int>(Taken.size() % positions);
    // Counting the tries ends the search after one full round when every corner is taken.
    for (int tried = 0; tried < positions && Taken.contains(corner(k)); ++tried)
        k = (k + 1) % positions;
    if (Taken.contains(corner(k)))
        k = static_cast<int>(Taken.size() % positions);  // every position taken: the cascade goes round
    const QPoint at = corner(k);
    return {at, size.boundedTo(Area - QSize(at.x(), at.y()))};
}

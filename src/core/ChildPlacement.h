#pragma once
// Where a new child window opens inside the main window's workspace.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// The geometry of a new child window in a workspace of Area whose open children have their top
// left corners at Taken: Wanted, bounded by the area, at a cascade position k * (Step, Step) so
// that windows do not pile exactly on top of one another. The positions run from the corner as
// far as the window keeps at least Least inside the area; k is the number of open windows,
// counted round those positions, or the next position no open window has taken.
QRect NewChildGeometry(QSize Area, QSize Wanted, QSize Least, const QList<QPoint>& Taken, int Step);

#pragma once
// Opening a child window inside the main window's workspace.
#include <QSize>

class QMdiArea;
class QMdiSubWindow;

// Gives Sub, just added to Area and not yet shown, the size its widget asks for (its sizeHint
// with the window's frame), bounded by the workspace, cascaded after the windows already open
// (NewChildGeometry). Least is the smallest window accepted at a cascade position; an invalid
// Least means the whole wanted size.
void PlaceNewChild(QMdiArea* Area, QMdiSubWindow* Sub, QSize Least = {});

#pragma once
// Shows any frame in an OK/Cancel dialog; the frame goes back to its owner afterwards.
#include <QString>
#include <functional>

class QDialog;
class QWidget;

// Caption, height = frame height + 63, width = the larger of frame width + 6 and 230; the
// frame on top. True when closed with OK. The frame is taken off the dialog again (its
// parent restored) even when the run throws. Run replaces the modal run for tests.
bool ShowFrameDialog(QWidget* Frame, const QString& Caption, const std::function<int(QDialog&)>& Run = {});

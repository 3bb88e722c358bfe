#pragma once
// The bird recorder's temperature-and-light window.
#include "live/ui/OnlineWindow.h"

class TOnlWMeasForm : public TOnlineWindowBase {
    Q_OBJECT
public:
    explicit TOnlWMeasForm(QWidget* Parent = nullptr);
};

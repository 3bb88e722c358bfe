#pragma once
// The temperature-and-depth window: every model no other online window or frame serves.
#include "live/ui/OnlineWindow.h"

class TOnlCMeasForm : public TOnlineWindowBase {
    Q_OBJECT
public:
    explicit TOnlCMeasForm(QWidget* Parent = nullptr);
};

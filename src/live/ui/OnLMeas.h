#pragma once
// The temperature and load window, and the 3D recorder's (one label with all four columns).
#include "live/ui/OnlineWindow.h"

class TOnLMeasForm : public TOnlineWindowBase {
    Q_OBJECT
public:
    explicit TOnLMeasForm(QWidget* Parent = nullptr);
};

class TOnLMeas3DForm : public TOnLMeasForm {
    Q_OBJECT
public:
    explicit TOnLMeas3DForm(QWidget* Parent = nullptr);
};

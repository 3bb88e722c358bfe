#pragma once
// The CTD's window: temperature, pressure and the raw conductivity count.
#include "live/ui/OnlineWindow.h"

class TOnlCTDForm : public TOnlineWindowBase {
    Q_OBJECT
public:
    explicit TOnlCTDForm(QWidget* Parent = nullptr);
};

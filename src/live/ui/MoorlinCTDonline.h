#pragma once
// The Moorlin CTD's window: five raw words, polled back to back.
#include "live/ui/OnlineWindow.h"

class TMoorlinCTDonlineForm : public TOnlineWindowBase {
    Q_OBJECT
public:
    explicit TMoorlinCTDonlineForm(QWidget* Parent = nullptr);
};

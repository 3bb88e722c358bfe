#pragma once
// The acoustic transmitter's pulse settings frame. The sequence dialog has its own; the
// program-wide one of GetVriskTxPulseConfigFrame is for the transmitter controller's window.
#include "sequence/DefNMS.h"

#include <QWidget>

class QSpinBox;

class TVriskTxPulseConfigFrame : public QWidget {
    Q_OBJECT
public:
    explicit TVriskTxPulseConfigFrame(QWidget* Parent = nullptr);
    void GetPulseConfig(TVriskTxPulse& Config) const;
    void SetPulseConfig(const TVriskTxPulse& Config);

    QSpinBox* PulseSpn;
    QSpinBox* PulseIntervalSpn;
    QSpinBox* PackageIntervalSpn;
};

// The one program-wide frame, created on the first call; a window that places it becomes its owner.
TVriskTxPulseConfigFrame* GetVriskTxPulseConfigFrame();
// Frees it unless a window took it. For tests.
void ResetVriskTxPulseConfigFrame();

#pragma once
// What the Connection Wizard's "Recorder" page shows after a connect, without widgets.
#include <QString>
#include <QStringList>

#include <cstdint>

struct TRecorderPageInput {
    QString DisplayName;  // the model's display name
    QString RecorderName; // the serial as the recorder names itself
    int BatteryRemainingPercent = 0;
    int MemoryUsedPercent = 0;
    int ModeRegister = 0;   // ID-memory register 45
    int StatusRegister = 0; // ID-memory register 47
    bool PorFault = false;  // the RAM image shows a power-on reset
};

struct TRecorderPageInfo {
    QString TypeText;
    QString SerialText;
    int BatteryBar = 0;
    QString BatteryText;
    int MemoryBar = 0;
    QString MemoryText;
    bool Slumber = false; // the sleep-mode image, else the measuring image
    QString ModeHint;
    bool StatusOk = false; // the OK image, else the error image
    QString StatusHint;    // both images' hint
    QStringList Log;       // the lines of the page's log, in order
};

// The text of status register 47; empty for 7 (nothing to say).
QString RecorderStatusText(int StatusRegister);

TRecorderPageInfo MakeRecorderPageInfo(const TRecorderPageInput& In);

// The page's input from the current recorder and the last estimate; a register beyond the ID
// image reads 0.
TRecorderPageInput RecorderPageInputNow();

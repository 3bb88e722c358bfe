/*
 * Turns the register values and estimate figures of a connected recorder into the texts, bars and
 * flags of a wizard page. RecorderPageInputNow copies them from program-wide state into a plain
 * struct, and MakeRecorderPageInfo formats that struct with the help of RecorderStatusText. The
 * formatting reads only its argument, so it works on made-up values too.
 */
#include "app/RecorderPageInfo.h"

#include "core/CurrentLogger.h"
#include "core/EstimateRecords.h"
#include "recorder/Recorder.h"
#include "sequence/EstimateReport.h"

QString RecorderStatusText(int StatusRegister) {
    switch (StatusRegister) {
    case 0: return QStringLiteral("Initiated without starting");
    case 1: return QStringLiteral("Started but no measurements taken");
    case 2: return QStringLiteral("Eeprom data memory full");
    case 7: return {};
    case 8: return QStringLiteral("Fatal address write error");
    case 9: return QStringLiteral("Initiation fault in SNMS");
    case 10: return QStringLiteral("Restart fault: CLK error");
    case 11: return QStringLiteral("POR before start measuring");
    default: return QStringLiteral("Unknown RID error: ") + QString::number(StatusRegister);
    }
}

TRecorderPageInfo MakeRecorderPageInfo(const TRecorderPageInput& In) {
    TRecorderPageInfo out;
    out.TypeText = QStringLiteral("Type: ") + In.DisplayName;
    out.SerialText = QStringLiteral("Serial: ") + In.RecorderName;
    out.BatteryBar = In.BatteryRemainingPercent;
    out.BatteryText = QStringLiteral("Battery Remaining: ") + QString::number(In.BatteryRemainingPercent) + '%';
    out.MemoryBar = In.MemoryUsedPercent;
    out.MemoryText = QStringLiteral("Memory Used: ") + QString::number(In.MemoryUsedPercent) + '%';

    // Modes 1 to 3 count as sleep; 0, which a too short ID image also gives, shows as measurement
    // mode.
    out.Slumber = In.ModeRegister >= 1 && In.ModeRegister <= 3;
    out.ModeHint = out.Slumber ? QStringLiteral("Recorder was in sleep mode")
                               : QStringLiteral("Recorder was in measurement mode");
    out.Log << out.ModeHint;

    const int s = In.StatusRegister;
    // Independent of the text: 2 (memory full) is OK and still has a hint, while 0 has a hint and
    // is not OK.
    out.StatusOk = s == 1 || s == 2 || s == 7;
    out.StatusHint = RecorderStatusText(s);
    if (!out.StatusHint.isEmpty())
        out.Log << out.StatusHint;
    // Comes last so that it overrides the status: with status 1 the hint becomes "POR Fault", but
    // the log keeps the status line above it.
    if (In.PorFault) {
        out.StatusOk = false;
        out.StatusHint = QStringLiteral("POR Fault");
        out.Log << out.StatusHint;
    }
    return out;
}

TRecorderPageInput RecorderPageInputNow() {
    const TRecorder& recorder = CurrentRecorder();
    // An image of 46 entries gives register 45 but 0 for 47, which then reads as "Initiated
    // without starting".
    const auto reg = [&recorder](std::size_t Index) {
        return recorder.RidImage.size() > Index ? recorder.RidImage[Index] : 0;
    };
    TRecorderPageInput in;
    if (CurrentLogger) {
        in.DisplayName = CurrentLogger->GetDisplayName();
        in.RecorderName = CurrentLogger->RecorderName;
    }
    in.BatteryRemainingPercent = EstimateResults().NmsCalcResult.BatteryNow;
    in.MemoryUsedPercent = EstimateResults().NmsCalcResult.UsedPercent;
    in.ModeRegister = reg(45);
    in.StatusRegister = reg(47);
    in.PorFault = recorder.PorFault;
    return in;
}

/*
 * Rewrites a connected recorder's settings with a new mode byte and then has the user take the
 * recorder off in sleep mode. UpdateSettingsAndSleep packs its arguments into a request and runs
 * TUpdateRun behind the window. The run tests the identity, optionally the clock, edits a copy of
 * the ID image, adds the CRC, writes the block and ends with the power steps. This order decides
 * the state line of a failure: before the write the recorder is unchanged, after it the new
 * settings are already there. The last such line stays in stateLine until the next run or a reset.
 */
#include "operations/ESM.h"

#include "core/Checksums.h"
#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "core/EstimateRecords.h"
#include "core/LoggerType.h"
#include "core/VornMessage.h"
#include "link/Com4.h"
#include "link/Delay.h"
#include "operations/BatteryLife.h"
#include "operations/Connect.h"
#include "operations/RecorderState.h"
#include "operations/SettingsTools.h"
#include "operations/SleepSteps.h"
#include "recorder/Recorder.h"

#include <QString>
#include <cstdint>

using RecorderState::model;
using RecorderState::setImageReg;

namespace {

const QString RetrySleep = QStringLiteral("Please try the Sleep mode operation again");

// Set on each failure exit of Run and cleared at its start, so after a success it is empty.
QString stateLine;

// Holds the request and the window by reference, so both must outlive the run.
class TUpdateRun {
public:
    explicit TUpdateRun(const TSleepRequest& R) : r_(R), w_(ESMWindow()) {}
    bool Run();

private:
    // Returns false in every case, so that a step can end the run with "return fail(...)".
    bool fail(const QString& state);

    const TSleepRequest& r_;
    TStepWindowChannel& w_;
};

// The failure exit: the port released, the state line, the fault box with it.
bool TUpdateRun::fail(const QString& state) {
    SleepSteps::ReleaseAfterFailure(w_);
    SleepSteps::ReportState(w_, state);
    stateLine = state;
    ShowCommError(state);
    return false;
}

bool TUpdateRun::Run() {
    CurrentRecorder().ReadBackCompareFailed = false;
    // An abort left over from an earlier operation must not carry into this run.
    Delay.Reset();
    Delay.SetAborted(false);
    stateLine.clear();
    const TLoggerType m = model();
    const TRec& row = LoggerTypeTable[m];

    bool mismatch = false;
    if (!SleepSteps::ReadAndTestId(w_, mismatch)) {
        // A mismatch only reports its state line: it skips fail, so there is no port release and
        // no fault box from here.
        if (mismatch) {
            stateLine = SleepSteps::NotChanged;
            SleepSteps::ReportState(w_, stateLine);
            return false;
        }
        return fail(SleepSteps::NotChanged);
    }

    if (r_.RunClkTest) {
        // 1 ends the run with nothing written, 0 is a failed test that is reported but does not
        // stop the update, and other values pass.
        const uint8_t clock = TestRecorderClock([this](const QString& t) { w_.AddLine(t); },
                                                [this](const QString& t) { w_.ReplaceLastLine(t); });
        if (clock == 1)
            return fail(SleepSteps::NotChanged);
        if (clock == 0) {
            // Reported, and the update still goes on; the window stays open for its lines.
            CurrentRecorder().ReadBackCompareFailed = true;
            w_.SetStatusBar(QString(), 2);
            VornMessageBox(
                QStringLiteral("The CLK test failed!\rPlease try the \"Start new measurement sequence\" "
                               "operation again"),
                QStringLiteral("CLK Write/Read Error"), MB_OK | MB_ICONSTOP);
        }
    }

    // The copy has to come before the register edits, which it would otherwise overwrite.
    CopyRidImageToSettingsImage();
    setImageReg(CurrentRecorder().SettingsImage, 45, r_.ModeByte);
    setImageReg(CurrentRecorder().SettingsImage, 57, 0);
    setImageReg(CurrentRecorder().SettingsImage, 58, 0);
    setImageReg(CurrentRecorder().SettingsImage, 39, 0);
    if (r_.ResetSeqNr) {
        setImageReg(CurrentRecorder().SettingsImage, 43, 0);
        setImageReg(CurrentRecorder().SettingsImage, 44, 0);
    }
    if (r_.WriteBattery) {
        PutNowInSettingsImage();
        // High byte in 17, low byte in 16: 32767 is stored as 127 and 255.
        setImageReg(CurrentRecorder().SettingsImage, 17, static_cast<uint8_t>(r_.BatteryValue / 256));
        setImageReg(CurrentRecorder().SettingsImage, 16, static_cast<uint8_t>(r_.BatteryValue % 256));
    }
    // Computed after the last register edit, since a later change to the image would no longer
    // match the CRC. Without a CRC from CalcRidCrc, 0 is stored.
    const uint16_t crc = CalcRidCrc(CurrentRecorder().SettingsImage, m).value_or(0);
    static_cast<void>(StoreWordLE(CurrentRecorder().SettingsImage, crc, row.CrcPos));
    w_.AddLine(QStringLiteral("The CRC number is = \t") + QString::number(crc));

    w_.AddLine(QStringLiteral("Update settings in recorder"));
    if (!SleepSteps::WriteSettingsBlock()) {
        w_.ReplaceLastLine(QStringLiteral("Update settings in recorder..\tFault"));
        // Tells a write that broke off after data had gone out from one that left the recorder as
        // it was; the state line and, for most faults, the corruption box depend on it.
        const bool cut = SleepSteps::WriteCutAfterData();
        const QString state = cut ? SleepSteps::SettingsInPart : SleepSteps::NotChanged;
        // This branch avoids fail, which would release the port. It shows the corruption box even
        // when cut is false, while the other faults show it only after a cut.
        if (Form2.LastComError == rceWrongData) {
            // The recorder answered: it stays connected for another try.
            SleepSteps::ReportState(w_, state);
            stateLine = state;
            ShowCommError(state);
            SleepSteps::ShowCorruptionBox(RetrySleep);
            return false;
        }
        fail(state);
        if (cut)
            SleepSteps::ShowCorruptionBox(RetrySleep);
        return false;
    }
    w_.ReplaceLastLine(QStringLiteral("Update settings in recorder..\tOK"));
    if (r_.WriteBattery) {
        // The recorder holds the new value from here on: the status bar shows it at once, the
        // sleep notice included, instead of the figure the connect estimated.
        OnGuiThread([Value = r_.BatteryValue] {
            EstimateResultsBase().NmsCalcResult.BatteryNow = BatteryValuePercent(Value);
            ShellWindow().ShowBatteryRemaining();
        });
    }

    // Done only together with the clock test, for models with both pressure and online in the
    // tables and not for a T variant. The settings are already written here, so a failure reports
    // NotAsleep instead of NotChanged.
    if (r_.RunClkTest && LoggerHasPressure[m] && LoggerHasOnline[m] && !CurrentLogger->IsTVariant()) {
        w_.AddLine(QStringLiteral("IND -> RAM.."));
        const bool ok = (m == KvoBrivoNr && CurrentRecorder().Type2LegacyWrite) ? SendStatusCommand(cmdPrepareRam)
                                                              : SendAckedStatusCommand(cmdPrepareRam);
        if (!ok) {
            w_.ReplaceLastLine(QStringLiteral("IND -> RAM..\tFault"));
            return fail(SleepSteps::NotAsleep);
        }
        w_.ReplaceLastLine(QStringLiteral("IND -> RAM..\tOK"));
    }

    const QString asleep = QStringLiteral("The recorder is now in power saving sleep mode\r");
    // Models with LoggerPowerCycle keep the port as it is and the user disconnects them. For the
    // others the port is powered off before the box asks for the recorder to be removed.
    if (LoggerPowerCycle[m]) {
        VornMessageBox(asleep + QStringLiteral("Please disconnect the recorder\rBefore exiting ") +
                           EditionName(EditionIndex),
                       QStringLiteral("Sleep mode activation"), MB_OK | MB_ICONINFORMATION);
    } else {
        PowerOffPort();
        w_.SetStatusBar(QStringLiteral("PowOff"), 2);
        VornMessageBox(asleep +
                           QStringLiteral("Please remove the recorder from the communication box\rbefore "
                                          "pressing OK"),
                       QStringLiteral("Sleep mode activation"), MB_OK | MB_ICONINFORMATION);
    }
    // Comes after the box, whose text asks for removal before OK: restoring power earlier would
    // supply a recorder that is still in the communication box.
    RestorePortPower();
    return true;
}

} // namespace

TStepWindowChannel& ESMWindow() {
    // Created on first use and shared by every caller, so a window registered once serves all
    // later runs.
    static TStepWindowChannel channel;
    return channel;
}

bool UpdateSettingsAndSleep(bool RunClkTest, bool ResetSeqNr, uint8_t ModeByte, bool WriteBattery,
                            uint16_t BatteryValue) {
    const TSleepRequest request{RunClkTest, ResetSeqNr, ModeByte, WriteBattery, BatteryValue};
    // The request lives on this stack frame and is captured by reference, which works because the
    // worker is joined before Run returns.
    return ESMWindow().Run([&request] { return RunUpdateSettingsAndSleep(request); });
}

bool RunUpdateSettingsAndSleep(const TSleepRequest& Request) {
    // Checked before the port is used; Run dereferences CurrentLogger without a test of its own.
    if (!CurrentLogger)
        throw AppError(QStringLiteral("No recorder model chosen"));
    return TUpdateRun(Request).Run();
}

QString LastSleepStateLine() {
    return stateLine;
}

void ResetESM() {
    stateLine.clear();
    ESMWindow().Reset();
}

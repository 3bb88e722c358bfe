/*
 * Puts the connected recorder to sleep: it rebuilds the ID memory on the PC, writes it, reads it
 * back, and activates the sleep state only when both agree. ActivateSleepMode runs the work behind
 * the step window, and TSleepRun takes the steps in a fixed order in which each failure ends the
 * run. The steps share CurrentRecorder's images and Form2.IoBuffer. Since writes and reads use the
 * same buffer, it must be filled just before a write and emptied right after a read.
 */
#include "operations/SM.h"

#include "core/Checksums.h"
#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "core/EstimateRecords.h"
#include "core/LoggerType.h"
#include "core/SequenceServices.h"
#include "core/VornMessage.h"
#include "link/Com4.h"
#include "link/Delay.h"
#include "operations/Connect.h"
#include "operations/RecorderState.h"
#include "operations/SettingsTools.h"
#include "operations/SleepSteps.h"
#include "recorder/Recorder.h"

#include <QString>
#include <cstdint>

using RecorderState::isModel;
using RecorderState::model;
using RecorderState::modelNr;
using RecorderState::setImageReg;

namespace {

const QString RetrySleep = QStringLiteral("Please try the Sleep mode operation again");

class TSleepRun {
public:
    TSleepRun() : w_(SMWindow()) {}
    bool Run();

private:
    // Ends a run that broke off on the link: the port is closed, and the window and the error box
    // both name the state the recorder was left in. It returns false in every case, so a step can
    // return its result directly.
    bool fail(const QString& state) {
        CloseComPort();
        w_.SetStatusBar(QString(), 2);
        SleepSteps::ReportState(w_, state);
        ShowCommError(state);
        return false;
    }

    TStepWindowChannel& w_;
};

bool TSleepRun::Run() {
    // Cleared at the start so that a failed comparison of an earlier run does not survive into
    // this one.
    CurrentRecorder().ReadBackCompareFailed = false;
    Delay.Reset();
    Delay.SetAborted(false);
    const TLoggerType m = model();
    const TRec& row = LoggerTypeTable[m];
    const uint16_t ridLength = row.RidLength;

    bool mismatch = false;
    // A false result has two meanings. With mismatch set, only the state is reported and the port
    // is not closed here; otherwise it is treated as a link failure and goes through fail().
    if (!SleepSteps::ReadAndTestId(w_, mismatch)) {
        if (mismatch) {
            SleepSteps::ReportState(w_, SleepSteps::NotChanged);
            return false;
        }
        return fail(SleepSteps::NotChanged);
    }

    // The copy must come first because the following calls patch single registers on top of it; a
    // later copy would wipe out the clock, the sleep settings and the cleared counters.
    CopyRidImageToSettingsImage();
    PutNowInSettingsImage();
    PrepareSleepModeSettings();
    ClearSettingsMemoryCounters();
    // The estimate leaves its result in the shared estimate record, so it has to run before
    // registers 16 and 17 are taken from there.
    SequenceServices().EstimateNmsDuration(1);
    setImageReg(CurrentRecorder().SettingsImage, 16, EstimateResultsBase().NmsCalcResult.BatteryRegisterLow);
    setImageReg(CurrentRecorder().SettingsImage, 17, EstimateResultsBase().NmsCalcResult.BatteryRegisterHigh);
    // The checksum is calculated after the other registers have their final values, because any
    // later change to the image would no longer match it. If none can be calculated, 0 is stored
    // and shown.
    const uint16_t crc = CalcRidCrc(CurrentRecorder().SettingsImage, m).value_or(0);
    static_cast<void>(StoreWordLE(CurrentRecorder().SettingsImage, crc, row.CrcPos));
    w_.AddLine(QStringLiteral("The CRC number is = \t") + QString::number(crc));

    w_.AddLine(QStringLiteral("Clearing RAM in recorder"));
    // No settings have been sent at this point, so a failure here is still reported as NotChanged.
    if (!SendStatusCommand(cmdClearRam)) {
        w_.ReplaceLastLine(QStringLiteral("Clearing RAM in recorder..\tFault"));
        return fail(SleepSteps::NotChanged);
    }
    w_.ReplaceLastLine(QStringLiteral("Clearing RAM in recorder..\tOK"));

    w_.AddLine(QStringLiteral("New settings to recorder"));
    CopySettingsImageToIoBuffer();
    if (!WriteEchoed(cmdWriteRid, ridLength, 2, false)) {
        w_.ReplaceLastLine(QStringLiteral("New settings to recorder..\tFault"));
        // Tells a write that stopped after data had gone out from one that left the old settings
        // in place; the reported state and, on the second path, the corruption box depend on it.
        const bool cut = SleepSteps::WriteCutAfterData();
        const QString state = cut ? SleepSteps::SettingsInPart : SleepSteps::NotChanged;
        // For wrong data the port is left open and the corruption box is shown whether or not the
        // write was cut. Other errors close the port through fail() and show the box only after a
        // cut.
        if (Form2.LastComError == rceWrongData) {
            SleepSteps::ReportState(w_, state);
            ShowCommError(state);
            SleepSteps::ShowCorruptionBox(RetrySleep);
            return false;
        }
        fail(state);
        if (cut)
            SleepSteps::ShowCorruptionBox(RetrySleep);
        return false;
    }
    w_.ReplaceLastLine(QStringLiteral("New settings to recorder..\tOK"));

    // The settings are written by now, so link failures from here on report NotAsleep instead of
    // NotChanged.
    PutPcClockInIoBuffer();
    w_.AddLine(QStringLiteral("PC-clock settings to recorder"));
    if (!WriteEchoed(cmdWritePcClock, 6, 1, false)) {
        w_.ReplaceLastLine(QStringLiteral("PC-clock settings to recorder..\tFault"));
        return fail(SleepSteps::NotAsleep);
    }
    w_.ReplaceLastLine(QStringLiteral("PC-clock settings to recorder..\tOK"));

    w_.AddLine(QStringLiteral("Testing recorder settings:"));
    w_.AddLine(QStringLiteral("  Retrieving RID"));
    if (!ReadNoAck(cmdReadRid, ridLength)) {
        w_.ReplaceLastLine(QStringLiteral("  Retrieving RID..\t\tFault"));
        return fail(SleepSteps::NotAsleep);
    }
    w_.ReplaceLastLine(QStringLiteral("  Retrieving RID..\t\tOK"));
    // Takes the reply out of IoBuffer into its own image, leaving SettingsImage as it was sent, so
    // that the two can be compared.
    CopyIoBufferToRidReadImage();

    w_.AddLine(QStringLiteral("  Making a compareson test"));
    if (!CompareSettingsWithReadBack()) {
        // The recorder answered but holds other settings: it stays connected for a retry.
        CurrentRecorder().ReadBackCompareFailed = true;
        w_.ReplaceLastLine(QStringLiteral("  Making a compareson test..\tFault"));
        w_.SetStatusBar(QString(), 2);
        SleepSteps::ReportState(w_, SleepSteps::SettingsInPart);
        VornMessageBox(
            QStringLiteral("The comparison test failed!\rPlease try the sleep mode operation again"),
            QStringLiteral("Comparison Error"), MB_OK | MB_ICONSTOP);
        return false;
    }
    w_.ReplaceLastLine(QStringLiteral("  Making a compareson test..\tOK"));

    w_.AddLine(QStringLiteral("Initiating sleep mode"));
    if (!SendStatusCommand(cmdActivate)) {
        w_.ReplaceLastLine(QStringLiteral("Initiating sleep mode..\tFault"));
        return fail(SleepSteps::NotAsleep);
    }
    w_.ReplaceLastLine(QStringLiteral("Initiating sleep mode..\tOK"));
    VornMessageBox(
        QStringLiteral("The recorder is now in power saving sleep mode\rPlease disconnect the recorder\r"
                       "Before exiting ") +
            EditionName(EditionIndex),
        QStringLiteral("Sleep mode activation"), MB_OK | MB_ICONINFORMATION);
    CloseComPort();
    return true;
}

} // namespace

TStepWindowChannel& SMWindow() {
    static TStepWindowChannel channel;
    return channel;
}

bool ActivateSleepMode() {
    return SMWindow().Run([] { return RunActivateSleepMode(); });
}

bool RunActivateSleepMode() {
    // Checked before the run starts, because its first steps already look up the table row of the
    // current model.
    if (!CurrentLogger)
        throw AppError(QStringLiteral("No recorder model chosen"));
    return TSleepRun().Run();
}

// Changes SettingsImage only and sends nothing; the caller must calculate the CRC afterwards.
void PrepareSleepModeSettings() {
    const TLoggerType m = model();
    setImageReg(CurrentRecorder().SettingsImage, 45, 1);
    setImageReg(CurrentRecorder().SettingsImage, 47, 0);
    setImageReg(CurrentRecorder().SettingsImage, LoggerTypeTable[m].FlagReg, 0);
    setImageReg(CurrentRecorder().SettingsImage, 57, 0);
    setImageReg(CurrentRecorder().SettingsImage, 58, 0);
    setImageReg(CurrentRecorder().SettingsImage, 39, 0);
    // The listed models keep whatever register 56 already holds in the image.
    if (!isModel({23, 24, 25, 26, 27, 29, 31}))
        setImageReg(CurrentRecorder().SettingsImage, 56, 29);
    // The board flag wins over the model number: model 17 with Type2NewBoard gets 60 = 1 and keeps
    // its register 59, while without the flag it also gets 59 = 250.
    if (CurrentRecorder().Type2NewBoard) {
        setImageReg(CurrentRecorder().SettingsImage, 60, 1);
    } else if (isModel({12, 17, 18, 19, 20})) {
        setImageReg(CurrentRecorder().SettingsImage, 59, 250);
        setImageReg(CurrentRecorder().SettingsImage, 60, 1);
    } else {
        setImageReg(CurrentRecorder().SettingsImage, 60, 0);
    }
    // Must stay behind the choice above, since it replaces register 60 once more: a legacy model 0
    // ends with 3.
    if (modelNr() == 0 && CurrentRecorder().LegacyProtocol) {
        setImageReg(CurrentRecorder().SettingsImage, 60, 3);
        setImageReg(CurrentRecorder().SettingsImage, 61, 4);
        setImageReg(CurrentRecorder().SettingsImage, 62, 170);
        setImageReg(CurrentRecorder().SettingsImage, 63, 170);
        setImageReg(CurrentRecorder().SettingsImage, 64, 0);
    }
}

void ResetSM() {
    SMWindow().Reset();
}

/*
 * Carries out the recorder-side steps of a maintenance run, choosing the command form by the
 * current model and sending progress lines through the window channel. The identity reply and the
 * settings block share IoBuffer, so the reply has to be tested before WriteSettingsBlock refills
 * the buffer. After a failed write, LastComError picks the box's caption and outlives the release
 * of the port.
 */
#include "operations/SleepSteps.h"

#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "core/LoggerType.h"
#include "core/VornMessage.h"
#include "link/Com4.h"
#include "operations/Connect.h"
#include "operations/RecorderState.h"
#include "operations/SettingsTools.h"
#include "recorder/Recorder.h"

#include <QString>
#include <cstdint>

namespace SleepSteps {

bool ReadAndTestId(TStepWindowChannel& W, bool& mismatch) {
    mismatch = false;
    const TLoggerType m = RecorderState::model();
    W.AddLine(QStringLiteral("Retrieving recorder ID"));
    const bool read = LoggerAckedIdRead[m] ? ReadAcked(cmdReadEpId, 4) : ReadNoAck(cmdReadEpId, 4);
    if (!read) {
        // mismatch stays false here, which lets the caller tell a failed read from a wrong
        // recorder; this path does not close the port itself.
        W.ReplaceLastLine(QStringLiteral("Retrieving recorder ID..\tFault"));
        return false;
    }
    W.ReplaceLastLine(QStringLiteral("Retrieving recorder ID..\tOK"));
    W.AddLine(QStringLiteral("Testing ID"));
    if (CheckRecorderIdReply()) {
        W.ReplaceLastLine(QStringLiteral("Testing ID..\t\tOK"));
        return true;
    }
    mismatch = true;
    W.ReplaceLastLine(QStringLiteral("Testing ID..\t\tFault"));
    W.SetStatusBar(QString(), 2);
    // IoBuffer still holds the reply, whose register 1 is the type code. A code matching either
    // table means the right type, so the mismatch lies elsewhere in the identity.
    const uint8_t code = RecorderState::imageReg(Form2.IoBuffer, 1);
    if (code != LoggerEpIdCodesA[m] && code != LoggerEpIdCodesB[m]) {
        ReportRecorderTypeError(code); // releases the port itself
    } else {
        VornMessageBox(QStringLiteral("The ID does not match"), QStringLiteral("Recorder ID Error"),
                       MB_OK | MB_ICONSTOP);
        CloseComPort();
    }
    return false;
}

bool WriteSettingsBlock() {
    const TLoggerType m = RecorderState::model();
    const TRec& row = LoggerTypeTable[m];
    CopyWritableSettingsToIoBuffer();
    // The index is optional, so it is tested before it is dereferenced below.
    const auto model23Old = OldRidLayoutIndex(KvoHeartNr);
    const bool heartOld =
        m == KvoHeartNr && model23Old && CurrentRecorder().OldRidLayoutFlags[static_cast<std::size_t>(*model23Old)];
    if (m == KvoBrivoNr && CurrentRecorder().Type2LegacyWrite)
        return WriteEchoed(row.WriteCmd, row.SettingsLength, 2, true);
    // The old layout ends at register 132: 16..132 makes 117 bytes, sent instead of the model's
    // full length.
    if (!FirmwareAtLeast(RecorderState::firmware(), LoggerWordIntervalMinFirmware[m]))
        return WriteAcked(row.WriteCmd, heartOld ? HeartRateWriteLength : row.SettingsLength, 2);
    if (heartOld)
        return WriteAcked(row.WriteCmd, HeartRateWriteLength, 2);
    // Reached only with word-interval firmware and without the old layout.
    return WriteAcked(row.WriteCmd, row.SettingsLength, 1);
}

void ReportState(TStepWindowChannel& W, const QString& Line) {
    W.AddLine(Line);
    EventLog::Write(Line + QStringLiteral(" (") + (CurrentLogger ? CurrentLogger->RecorderName : QString()) +
                    QLatin1Char(')'));
}

bool WriteCutAfterData() {
    return LastWriteDataBytesSent() > 0;
}

void ShowCorruptionBox(const QString& Retry) {
    VornMessageBox(QStringLiteral("The parameters in the recorder can be corrupted\r") + Retry,
                   Form2.LastComError == rceWrongData ? QStringLiteral("Data Echo Error")
                                                : QStringLiteral("Data Write Error"),
                   MB_OK | MB_ICONERROR);
}

void ReleaseAfterFailure(TStepWindowChannel& W) {
    // Saved first because the port calls below may overwrite it.
    const TRecorderComError code = Form2.LastComError;
    if (LoggerPowerCycle[RecorderState::model()]) {
        CloseComPort();
        W.SetStatusBar(QString(), 2);
    } else {
        RestorePortPower();
        W.SetStatusBar(QStringLiteral("PowOn"), 2);
    }
    Form2.LastComError = code;
}

} // namespace SleepSteps

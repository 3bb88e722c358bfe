/*
 * Writes a prepared settings image into a connected recorder and checks it by reading it back, and
 * builds such an image from a text file of calibration constants. Run goes through connect, type
 * and ID checks, the number and battery step, CRC, write and compare; a failure ends it, save an
 * ID mismatch the user accepts. Both halves meet in SettingsImage: InsertNctConstants leaves its
 * merged image there, and Run sends what it finds there. The link steps share IoBuffer, so a reply
 * has to be used before the next command.
 */
#include "operations/NewRBD.h"

#include "core/Checksums.h"
#include "core/CurrentLogger.h"
#include "core/DataFolders.h"
#include "core/ShellWindow.h"
#include "core/VornMessage.h"
#include "link/Com4.h"
#include "link/Delay.h"
#include "operations/Connect.h"
#include "operations/DefSeqNr.h"
#include "recorder/MemoryImages.h"
#include "operations/RecorderState.h"
#include "operations/SettingsTools.h"
#include "operations/SleepSteps.h"
#include "platform/TextFile.h"
#include "recorder/Recorder.h"
#include "platform/DateTime.h"
#include "platform/Extended.h"
#include "core/LoggerType.h"

#include <QFileInfo>
#include <QString>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

using RecorderState::imageReg;
using RecorderState::model;
using RecorderState::modelNr;
using RecorderState::setImageReg;

namespace {

const QString RetryBackup = QStringLiteral("Please try the BACKUP operation again");
// Filled through report. It outlives the TRestoreRun object, so the text can still be asked for
// after the run.
QString stateLine;

class TRestoreRun {
public:
    TRestoreRun() : w_(RbdfWindow()) {}
    bool Run();

private:
    // The port after the run: power-cycle models closed and panel 2 cleared, the others
    // powered with "PowOn"; off-line either way.
    void release() { SleepSteps::ReleaseAfterFailure(w_); }
    // The common end for a link failure. The port is released before the error box, so it is not
    // held while the user reads.
    bool failState(const QString& state) {
        release();
        report(state);
        ShowCommError(state);
        return false;
    }
    void report(const QString& state) {
        stateLine = state;
        SleepSteps::ReportState(w_, state);
    }
    bool writeBackup();
    bool verify();

    TStepWindowChannel& w_;
};

// The order of the tests matters: the two echoed protocols are picked first, then model 23's
// differing length, and only then does the firmware choose the mode.
bool TRestoreRun::writeBackup() {
    const TLoggerType m = model();
    // The connected recorder's own length: an older, shorter ID memory takes no more than it has,
    // and the read-back compares that much.
    const uint16_t ridLength = CurrentLogger->GetRidLength();
    // The write calls are given just command, length and mode, and send what is in IoBuffer, so
    // this copy must come first.
    CopySettingsImageToIoBuffer();
    if (modelNr() == 0 && CurrentRecorder().LegacyProtocol)
        return WriteEchoed(cmdWriteRid, ridLength, 2, false);
    if (m == KvoBrivoNr && CurrentRecorder().Type2LegacyWrite)
        return WriteEchoed(cmdWriteRid, ridLength, 2, true);
    // Model 23's old layout writes in mode 2 whatever its firmware.
    if (m == KvoHeartNr && ridLength != LoggerTypeTable[m].RidLength)
        return WriteAcked(cmdWriteRid, ridLength, 2);
    // Moving this test above the model 23 one could send the old layout in mode 1.
    if (FirmwareAtLeast(RecorderState::firmware(), LoggerWordIntervalMinFirmware[m]))
        return WriteAcked(cmdWriteRid, ridLength, 1);
    return WriteAcked(cmdWriteRid, ridLength, 2);
}

// The ID memory read back as the connect reads it, compared with what was written.
bool TRestoreRun::verify() {
    w_.AddLine(QStringLiteral("Testing recorder settings:"));
    w_.AddLine(QStringLiteral("  Retrieving RID"));
    // Only the legacy model 0 protocol is read without acknowledge; a model 2 board with echoed
    // writes is still read acknowledged.
    const bool read = (modelNr() == 0 && CurrentRecorder().LegacyProtocol)
                          ? ReadNoAck(cmdReadRid, LoggerTypeTable[model()].RidLength)
                          : ReadAcked(cmdReadRid, CurrentLogger->GetRidLength());
    if (!read) {
        w_.ReplaceLastLine(QStringLiteral("  Retrieving RID..\t\tFault"));
        return failState(SleepSteps::BackupNotVerified);
    }
    w_.ReplaceLastLine(QStringLiteral("  Retrieving RID..\t\tOK"));
    CopyIoBufferToRidReadImage();
    w_.AddLine(QStringLiteral("  Making a compareson test"));
    const bool same = CompareSettingsWithReadBack();
    // The CRC is checked only when the images are equal; it then catches an image that arrived
    // intact but carries a CRC that does not fit it.
    if (!same || !CheckRidCrc()) {
        CurrentRecorder().ReadBackCompareFailed = true;
        w_.ReplaceLastLine(QStringLiteral("  Making a compareson test..\tFault"));
        // Unlike failState this shows no communication error: the link worked, the contents
        // differ. The write is already done, so the state can no longer be NotChanged.
        release();
        report(SleepSteps::BackupInPart);
        // A CRC that fails over equal images names the CRC's own register.
        const int position = same ? LoggerTypeTable[model()].CrcPos : CurrentRecorder().CompareErrorPosition;
        VornMessageBox(QStringLiteral("The comparison test failed!\rRegister nr: ") +
                           QString::number(position) + QStringLiteral("\r") + RetryBackup,
                       QStringLiteral("Comparison Error"), MB_OK | MB_ICONSTOP);
        return false;
    }
    w_.ReplaceLastLine(QStringLiteral("  Making a compareson test..\tOK"));
    return true;
}

// The exits before writeBackup report NotChanged; from the write on, the state depends on how far
// it got. True is returned only after verify has passed.
bool TRestoreRun::Run() {
    CurrentRecorder().ReadBackCompareFailed = false;
    Delay.Reset();
    Delay.SetAborted(false);
    stateLine.clear();
    const TLoggerType m = model();
    const TRec& row = LoggerTypeTable[m];

    w_.AddLine(QStringLiteral("Connecting to recorder"));
    // At least one attempt is made, even with ConnectPrompts at 0; with 3 the loop tries up to
    // three times and leaves at the first success.
    for (int attempt = 0; attempt < std::max<int>(1, Form2.Timings.ConnectPrompts); ++attempt)
        if (ReconnectRecorder(m))
            break;
    if (!CurrentRecorder().RecorderOnline) {
        w_.ReplaceLastLine(QStringLiteral("Connecting to recorder..\tFault"));
        return failState(SleepSteps::NotChanged);
    }
    w_.ReplaceLastLine(QStringLiteral("Connecting to recorder..\tOK"));

    if (modelNr() != 0) {
        w_.AddLine(QStringLiteral("Testing for type"));
        if (!ReadAcked(row.ConfirmCmd, 2)) {
            w_.ReplaceLastLine(QStringLiteral("Testing for type..\tFault"));
            return failState(SleepSteps::NotChanged);
        }
        const uint8_t code = imageReg(Form2.IoBuffer, 1);
        // A model may answer with either of two codes; it is refused only when both differ.
        if (code != LoggerEpIdCodesA[m] && code != LoggerEpIdCodesB[m]) {
            w_.ReplaceLastLine(QStringLiteral("Testing for type..\tFault"));
            ReportRecorderTypeError(code); // releases the port
            report(SleepSteps::NotChanged);
            return false;
        }
        w_.ReplaceLastLine(QStringLiteral("Testing for type..\tOK"));
    }

    w_.AddLine(QStringLiteral("Retrieving recorder ID"));
    // The reply's registers 2..4 are read from IoBuffer just below for the firmware and serial, so
    // no other command may come in between.
    const bool idRead = LoggerAckedIdRead[m] ? ReadAcked(cmdReadEpId, 4) : ReadNoAck(cmdReadEpId, 4);
    if (!idRead) {
        w_.ReplaceLastLine(QStringLiteral("Retrieving recorder ID..\tFault"));
        return failState(SleepSteps::NotChanged);
    }
    w_.ReplaceLastLine(QStringLiteral("Retrieving recorder ID..\tOK"));
    // The echoed writes of the old model-2 board: by the recorder's own serial and firmware.
    const int serial = imageReg(Form2.IoBuffer, 3) + 256 * imageReg(Form2.IoBuffer, 4);
    // Registers 3 and 4 holding 231 and 3 give 231 + 768 = 999, still the echoed write; 232 and 3
    // give 1000 and the acknowledged one. It is set anew on each run because writeBackup picks the
    // protocol from it.
    CurrentRecorder().Type2LegacyWrite = m == KvoBrivoNr && serial < 1000 && imageReg(Form2.IoBuffer, 2) < 8;

    w_.AddLine(QStringLiteral("Testing ID"));
    // A mismatch is not final: the user may go on, for model 0 after a second box when
    // DescribeIdGenerations returns false.
    if (!CheckRecorderIdReply()) {
        w_.ReplaceLastLine(QStringLiteral("Testing ID..\t\tFault"));
        if (VornMessageBox(QStringLiteral("ID does not match\rContinue restoring backup?"),
                           QStringLiteral("Recorder ID error"), MB_OKCANCEL | MB_ICONSTOP) != IDOK) {
            release();
            report(SleepSteps::NotChanged);
            return false;
        }
        QString generations;
        if (modelNr() == 0 && !DescribeIdGenerations(generations)) {
            if (VornMessageBox(
                    QStringLiteral("If the ID numbers are correct\rcommunication problems will occure\r") +
                        generations +
                        QStringLiteral("\rThe RBD-ID sets the communication parameters\r"
                                       "Continue restoring backup?"),
                    QStringLiteral("V1 V.S. V2 type errror"), MB_OKCANCEL | MB_ICONSTOP) != IDOK) {
                CloseComPort();
                w_.SetStatusBar(QString(), 2);
                report(SleepSteps::NotChanged);
                return false;
            }
        }
    }
    // Also reached after the user accepted a mismatch, so OK here means that the restore goes on.
    w_.ReplaceLastLine(QStringLiteral("Testing ID..\t\tOK"));

    // Comes before the CRC, so that whatever this step puts into the image is covered by it.
    if (!SetBackupSeqNrAndBattery()) {
        release();
        report(SleepSteps::NotChanged);
        return false;
    }
    w_.AddLine(QStringLiteral("Set new sequence number\tOK"));

    // If no CRC can be calculated, 0 is stored and shown. The word goes in low byte first: 0x1234
    // is stored as 0x34, then 0x12.
    const uint16_t crc = CalcRidCrc(CurrentRecorder().SettingsImage, m).value_or(0);
    static_cast<void>(StoreWordLE(CurrentRecorder().SettingsImage, crc, row.CrcPos));
    w_.AddLine(QStringLiteral("The CRC number is = \t") + QString::number(crc));

    w_.AddLine(QStringLiteral("Backup data to recorder"));
    if (!writeBackup()) {
        w_.ReplaceLastLine(QStringLiteral("Backup data to recorder..\tFault"));
        // Tells a write broken off after data went out, which leaves the backup in part, from one
        // that failed earlier and changed nothing.
        const bool cut = SleepSteps::WriteCutAfterData();
        const QString state = cut ? SleepSteps::BackupInPart : SleepSteps::NotChanged;
        // Wrong data brings the corruption box whatever cut says; other errors bring it only when
        // cut is true.
        if (Form2.LastComError == rceWrongData) {
            report(state);
            ShowCommError(state);
            SleepSteps::ShowCorruptionBox(RetryBackup);
            return false;
        }
        failState(state);
        if (cut)
            SleepSteps::ShowCorruptionBox(RetryBackup);
        return false;
    }
    w_.ReplaceLastLine(QStringLiteral("Backup data to recorder..\tOK"));

    if (!verify())
        return false;
    VornMessageBox(
        QStringLiteral("backup data are in the recorder\rThe recorder is Off-line\rPlease connnect again !"),
        QStringLiteral("Backup operation"), MB_OK | MB_ICONINFORMATION);
    release();
    return true;
}

QString nctError(const QString& path, int line) {
    return QStringLiteral("The NCT file is not valid\r") + path + QStringLiteral("\rLine ") +
           QString::number(line);
}

// Takes a decimal comma or point: "1,5" becomes "1.5". Infinity and NaN are refused even if they
// parse.
bool parseReal(const QString& text, Extended& out) {
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return TryStrToFloat(t, out, u'.') && std::isfinite(out);
}

} // namespace

// One channel for the life of the program, made on the first call; TRestoreRun keeps a reference
// to it, so a reset clears it and does not replace it.
TStepWindowChannel& RbdfWindow() {
    static TStepWindowChannel channel;
    return channel;
}

bool RestoreRecorderBackup() {
    return RbdfWindow().Run([] { return RunRestoreRecorderBackup(); });
}

bool RunRestoreRecorderBackup() {
    // Must come before TRestoreRun, whose steps use CurrentLogger without testing it.
    if (!CurrentLogger)
        throw AppError(QStringLiteral("No recorder model chosen"));
    return TRestoreRun().Run();
}

QString LastRestoreStateLine() {
    return stateLine;
}

// Reads by position and ignores lines after the eighth. It stops at the first bad line and returns
// no values, so a half-read set cannot reach the image. BadLine is 0 after a success.
std::optional<TNctValues> ParseNctLines(const QStringList& Lines, int& BadLine) {
    TNctValues v;
    // n counts from 1. A file of six lines gives A = B = 0, but a seventh line that is there and
    // blank is not a number and is refused.
    auto line = [&](int n) { return n <= Lines.size() ? Lines[n - 1].trimmed() : QStringLiteral("0"); };
    for (int n = 1; n <= 6; ++n) {
        if (!parseReal(line(n), v.Reals[static_cast<std::size_t>(n - 1)])) {
            BadLine = n;
            return std::nullopt;
        }
    }
    for (int n = 7; n <= 8; ++n) {
        bool ok = false;
        const int x = line(n).toInt(&ok);
        if (!ok || x < 0 || x > 4095) {
            BadLine = n;
            return std::nullopt;
        }
        (n == 7 ? v.A : v.B) = static_cast<uint16_t>(x);
    }
    BadLine = 0;
    return v;
}

// Changes SettingsImage in place and leaves its CRC alone; Run calculates that before the write.
void ApplyNctValues(const TNctValues& Values, TDateTime Today) {
    for (std::size_t k = 0; k < 6; ++k) {
        // Real k starts at register 90 + 10k, so the fourth one (k = 3) fills 120..129.
        const auto bytes = EncodeExtended10(Values.Reals[k]);
        for (std::size_t i = 0; i < 10; ++i)
            setImageReg(CurrentRecorder().SettingsImage, static_cast<int>(90 + 10 * k + i), bytes[i]);
    }
    setImageReg(CurrentRecorder().SettingsImage, 85, static_cast<uint8_t>(Values.A % 256));
    setImageReg(CurrentRecorder().SettingsImage, 87, static_cast<uint8_t>(Values.B % 256));
    // The low nibble holds the top four bits of A, the high nibble those of B. A = 1000 and B =
    // 2000 give 232 in register 85, 208 in 87 and 3 + 7 * 16 = 115 here. An A above 4095 would
    // spill into B's nibble.
    setImageReg(CurrentRecorder().SettingsImage, 86, static_cast<uint8_t>((Values.A / 256) | ((Values.B / 256) << 4)));
    setImageReg(CurrentRecorder().SettingsImage, 15, static_cast<uint8_t>(imageReg(CurrentRecorder().SettingsImage, 15) + 1));
    int y = 0, m = 0, d = 0;
    DecodeDate(Today, y, m, d);
    setImageReg(CurrentRecorder().SettingsImage, 12, static_cast<uint8_t>(d));
    setImageReg(CurrentRecorder().SettingsImage, 13, static_cast<uint8_t>(m));
    setImageReg(CurrentRecorder().SettingsImage, 14, static_cast<uint8_t>(y - 2000));
}

// Model, file and lines are checked before SettingsImage is touched, so an early refusal leaves
// the image as it was.
uint8_t InsertNctConstants(QString&, int) {
    const QString caption = QStringLiteral("NCT File Error");
    if (!CurrentLogger || modelNr() != 0) {
        VornMessageBox(QStringLiteral("The NCT file can only be used with a ") +
                           LoggerTypeTable[static_cast<TLoggerType>(0)].DisplayName,
                       caption, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    const QString base = DataFolders().RbdDir() + QLatin1Char('/') + CurrentLogger->RecorderName;
    const QString nct = base + QStringLiteral(".NCT");
    // A file that is absent and one that cannot be read both end as no lines and get the same box.
    const std::optional<QStringList> lines =
        QFileInfo::exists(nct) ? TextReader::readAllLines(nct) : std::nullopt;
    if (!lines) {
        VornMessageBox(
            QStringLiteral("The NCT file is not found\rPlease put the NCT file in the RBD directory"),
            caption, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    int bad = 0;
    const std::optional<TNctValues> values = ParseNctLines(*lines, bad);
    if (!values) {
        VornMessageBox(nctError(nct, bad), caption, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // The merge works in SettingsImage itself. If the .RBN cannot be written the old image goes
    // back, so a later restore does not send constants that were not saved.
    const std::vector<uint8_t> before = CurrentRecorder().SettingsImage;
    // Starts from the recorder's own ID memory, so registers the constants do not cover keep their
    // values.
    CopyRidImageToSettingsImage();
    ApplyNctValues(*values, Now());
    const QString rbn = base + QStringLiteral(".RBN");
    if (!WriteSettingsImageFile(rbn)) {
        CurrentRecorder().SettingsImage = before;
        VornMessageBox(QStringLiteral("The RBN file could not be written\r") + rbn, caption,
                       MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    VornMessageBox(QStringLiteral("New Constants where inserted into ") + rbn + CurrentRecorder().LineBreakChar +
                       QStringLiteral("Note the Backup file(RBN) can be use at a later time"),
                   QStringLiteral("RID + NCT -> RBN"), MB_OK | MB_ICONINFORMATION);
    return 1;
}

uint8_t NewConstantsTypeStep(QString&, int) {
    ShellWindow().ChangeRecorderType(static_cast<TLoggerType>(0), true);
    return 1;
}

// Sends SettingsImage as it stands, so in the wizard it has to follow InsertNctConstants.
uint8_t RestoreBackupStep(QString&, int) {
    return RestoreRecorderBackup() ? 1 : 0;
}

void ResetNewRBD() {
    stateLine.clear();
    RbdfWindow().Reset();
}

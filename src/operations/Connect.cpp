/*
 * Brings a recorder on-line: wakes it, identifies it, reads its ID memory, RAM and clock, and
 * fills the program-wide state and the recorder's files from what was read.
 * ConnectAndGetRecorderId shows the progress window and starts ConnectThreadProc behind it, which
 * repeats ConnectRun::Run for as long as a run asks for a restart. The steps share
 * CurrentRecorder(), CurrentLogger and one transfer buffer, Form2.IoBuffer, so their order
 * matters: a reply has to be used or copied before the next transfer replaces it. The free
 * routines near the end derive layout, variant and protocol flags from model, firmware, serial
 * number and an ID image.
 */
#include "operations/Connect.h"

#include "conversion/CalibrationConstants.h"
#include "conversion/ConversionSettings.h"
#include "conversion/LinearEstimationSettings.h"
#include "conversion/MidDecoder.h"
#include "conversion/OutOfRange.h"
#include "conversion/SingleSpikeCorrection.h"
#include "core/Checksums.h"
#include "core/CurrentFiles.h"
#include "core/CurrentLogger.h"
#include "core/DataFolders.h"
#include "core/EditionNames.h"
#include "core/EventLog.h"
#include "core/GlobalVariables.h"
#include "recorder/IdDecoding.h"
#include "core/SequenceServices.h"
#include "core/ShellWindow.h"
#include "core/VornMessage.h"
#include "core/VornUtils.h"
#include "link/Com4.h"
#include "link/Delay.h"
#include "recorder/CalibRanges.h"
#include "operations/CalibReports.h"
#include "operations/RecorderSettingsFiles.h"
#include "recorder/ClockFiles.h"
#include "recorder/ImageLoad.h"
#include "recorder/MemoryImages.h"
#include "operations/RecorderState.h"
#include "operations/RecorderReport.h"
#include "recorder/RegisterDumps.h"
#include "recorder/families/DecodingRules.h"
#include "operations/SettingsTools.h"
#include "operations/WorkerWindow.h"
#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "platform/DateTime.h"
#include "platform/FileAccess.h"
#include "platform/IniFile.h"
#include "recorder/Recorder.h"
#include "core/ConnectionOptions.h"
#include "core/EstimateRecords.h"
#include "core/ImageBytes.h"
#include "conversion/RidCalibration.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <span>

#include <array>
#include <exception>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

const QChar CR = QChar(13);

// --- The progress window -------------------------------------------------------------------

THeadlessWindow<IF10Window> headlessWindow;
// headlessWindow has to stay declared above: the slot takes it as its constructor argument, and
// objects at namespace scope in one file are constructed in the order of their declarations.
TWindowSlot<IF10Window> windowSlot(headlessWindow);

IF10Window& currentWindow() {
    return windowSlot.Current();
}

// --- Small helpers ---------------------------------------------------------------------------

using RecorderState::firmware;
using RecorderState::imageReg;
using RecorderState::isModel;
using RecorderState::model;
using RecorderState::modelNr;
using RecorderState::setImageReg;

// RidImage gets this recorder's bytes in step 11 of Run; a call before that sees whatever the
// image held earlier.
uint8_t ridReg(int reg) {
    return imageReg(CurrentRecorder().RidImage, reg);
}
// The RAM image lies in IoBuffer from index 1.
uint8_t ramByte(int index) {
    // The meaning of these bytes depends on the last transfer: readClock uses the same access for
    // the clock replies, where index 1 is the first byte of the reply.
    return imageReg(Form2.IoBuffer, index);
}

// Number and display text are set together. Assigning Firmware alone would leave an old version in
// the messages of CheckRecorderVersion and ReportRecorderTypeError, which print FirmwareText.
void setFirmware(uint8_t value) {
    CurrentLogger->Firmware = value;
    CurrentRecorder().FirmwareText = QString::number(value);
}

void addLine(const QString& text) {
    TF10GuiUpdate::AddLine(text);
}
// Overwrites the newest line, whoever added it, so a step calls addLine once before its work and
// adds no other line until its result is shown.
void replaceLast(const QString& text) {
    TF10GuiUpdate::ReplaceLastLine(text);
}
// The step's line ends in ".. OK" or ".. Fault".
void stepResult(const QString& text, bool ok) {
    replaceLast(text + (ok ? QStringLiteral(".. OK") : QStringLiteral(".. Fault")));
}

// A file that could not be written: one event-log line with the step's fault text, the
// path and the reason (the writers' error texts are "path: reason").
void logFileFault(const QString& faultText, const QString& pathAndReason) {
    EventLog::Write(faultText + QLatin1Char(' ') + pathAndReason);
}

// A file step with its progress line; a failure only marks the line and the log.
void fileStep(const QString& text, bool ok, const std::function<QString()>& errorText) {
    // The write has already run as the caller's argument. The error text comes as a function so
    // that it is fetched after that write, and only when the write failed.
    stepResult(text, ok);
    if (!ok)
        logFileFault(text + QStringLiteral(".. Fault"), errorText());
}

using RecorderState::boxPanelText;
using RecorderState::releasePort;

// Byte 1 of the last reply: the type code of an identity or confirm reply.
uint8_t replyTypeCode() {
    // Replies begin at index 1, so a buffer of fewer than two bytes holds no type code and gives
    // 0.
    return Form2.IoBuffer.size() > 1 ? Form2.IoBuffer[1] : 0;
}

// --- How a run ends --------------------------------------------------------------------------

enum class RunEnd { Completed, Failed, Quiet, Restart };

// One pass through the connect, with the data that must outlive a single step. Run returns
// Completed at its end, Failed from the failure exits, Quiet when the user cancelled or has
// already been asked or told about the problem, and Restart when the recorder type was changed. A
// restart builds a new object, so the members do not carry over to the next pass.
class ConnectRun {
public:
    explicit ConnectRun(TConnectParams& params) : params_(params) {}
    RunEnd Run();

private:
    RunEnd failureExit(bool powerStep = true);
    RunEnd imagesNotSavedExit();
    RunEnd wakeAndConnect();
    bool readRid(const QString& text);
    void versionFixUp();
    void writeVersion();
    void dataFolder();
    void fileNames();
    void removeStaleTemporaries();
    void calibration();
    void recorderSettingsFile();
    void eepromCheck();
    void powerDownTest();
    void pendingValues();
    void measurementCount();
    void copyRamState();
    void readClock();
    void clockFiles();
    void reports();
    void stateBoxes();
    void settingsUpdate();
    void closingCommand();

    // Belongs to the caller, who reads Success from it after the run; it must outlive this object.
    TConnectParams& params_;
    // Taken in step 1, before step 3 replaces the shown time; both failure exits write it back, so
    // a failed connect does not look like a recent one.
    QString previousConnectionTime_;
    // Index 1 is the type code, 2 the firmware, 3 and 4 the serial number, low byte first. A copy
    // is needed because the confirm reply of step 4 overwrites IoBuffer, while the type test of
    // step 5 wants this reply again.
    std::array<uint8_t, 5> identity_{}; // the identity reply, index 1..4
    // The ID memory with the fixed version, as the write sends it; empty when none is due.
    std::vector<uint8_t> versionWrite_;
    // Why the data folder could not be created; empty when it stands.
    QString folderFault_;
};

// The end shared by the communication failures. wakeAndConnect passes false, which leaves out
// releasePort when no connection came about; the failures after that point use the default and
// give the port back.
RunEnd ConnectRun::failureExit(bool powerStep) {
    if (powerStep)
        releasePort();
    ShowCommError(QString());
    TF10GuiUpdate::SetStatusBar(boxPanelText(), 2);
    CurrentRecorder().ConnectionTimeText = previousConnectionTime_;
    return RunEnd::Failed;
}

// A recorder whose memory images cannot be kept is not connected: nothing has been written to it
// yet, and it is left as a failed connect leaves it.
RunEnd ConnectRun::imagesNotSavedExit() {
    // The path ends in a slash, as file names are appended to it directly. The slash is cut for
    // the folder test and the messages, but a path that is only "/" stays whole, since cutting it
    // would leave an empty name.
    QString folder = DataFolders().GetDataPath();
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    // Without its folder an image fails only with "no such file": the folder's own fault is the
    // reason, and the event log, which may lie on the same file system, may not keep it.
    const bool folderStands = folderFault_.isEmpty() || QFileInfo(folder).isDir();
    const QString reason = folderStands ? MemoryImagesErrorReason()
                                        : QStringLiteral("The folder could not be created: ") + folderFault_;
    // In a folder that stands, the image itself failed (a full disk, a failed sync): the box
    // names that file, which kept its earlier content.
    const QString file = folderStands ? QFileInfo(MemoryImagesErrorFile()).fileName() : QString();
    const QString fileAndReason = file.isEmpty() ? reason : file + QStringLiteral(": ") + reason;
    folder = QDir::toNativeSeparators(folder);
    EventLog::Write(QStringLiteral("Connection terminated: the memory images could not be saved in ") + folder +
                    QStringLiteral(": ") + reason);
    VornMessageBox(QStringLiteral("The recorder's memory images could not be saved in") + CR + folder + CR +
                       fileAndReason + CR + ComErrorHints[rceFileCreate] + CR +
                       QStringLiteral("Terminating connection!"),
                   ComErrorTitles[rceFileCreate], MB_OK | MB_ICONERROR);
    TF10GuiUpdate::SetStatusBar(boxPanelText(), 2);
    releasePort();
    CurrentRecorder().ConnectionTimeText = previousConnectionTime_;
    return RunEnd::Failed;
}

// Two ways in. Without a port chosen in the wizard, up to ConnectPrompts rounds run, each with one
// to three tries at different baud rates. With a chosen port there are no rounds: one try as the
// current model and, if that fails, one over the other kind of line.
RunEnd ConnectRun::wakeAndConnect() {
    const TLoggerType m = model();
    const TRec& row = LoggerTypeTable[m];
    // The recorder has not answered yet, so firmware() is still the value known before this run,
    // and the fallback rate is chosen by that.
    const uint32_t fallbackBaud = DecodingRulesOf(m, firmware()).ConnectFallbackBaud;
    const QString base = QStringLiteral("Connecting to recorder ");
    // Stays empty on the wizard path, so its progress line carries no attempt number.
    QString attemptText;
    bool connected = false;
    if (!CurrentRecorder().WizardPortChosen) {
        const int attempts = Form2.Timings.ConnectPrompts;
        for (int attempt = 1; attempt <= attempts && !connected; ++attempt) {
            if (Delay.Aborted())
                return RunEnd::Quiet;
            attemptText = QString::number(attempt);
            replaceLast(base + attemptText);
            connected = ReconnectRecorder(m);
            Delay.Wait(Form2.Timings.PromptDelayMs);
            // The second try works from the rate now in Form2.ComBaudRate. If that is row.Baud,
            // the alternative is tried; at any other rate, the fallback rate included, row.Baud
            // is. The loop does not put the rate back between rounds.
            if (!connected && LoggerHasAltBaud[m]) {
                if (Delay.Aborted())
                    return RunEnd::Quiet;
                // The other of the model's two rates than the one just tried.
                Form2.ComBaudRate = static_cast<int32_t>(
                    Form2.ComBaudRate == static_cast<int32_t>(row.Baud) ? LoggerAltBaud[m] : row.Baud);
                connected = ReconnectRecorder(m);
                Delay.Wait(Form2.Timings.PromptDelayMs);
            }
            // A rate of 0 means that the model has no fallback. The last round leaves this try
            // out: with ConnectPrompts at 3 the fallback can be tried in rounds 1 and 2, with 1
            // not at all.
            if (!connected && fallbackBaud != 0 && attempt < attempts) {
                Form2.ComBaudRate = static_cast<int32_t>(fallbackBaud);
                connected = ReconnectRecorder(m);
                Delay.Wait(Form2.Timings.PromptDelayMs);
            }
        }
        // A cancel during the last attempt is still a cancel, not a fault.
        if (!connected && Delay.Aborted())
            return RunEnd::Quiet;
    } else {
        // Reopening the line is not enough here: the recorder must also answer the EP-ID read. The
        // read is not sent when the reconnect fails.
        connected = ReconnectRecorder(m) && ReadAcked(cmdReadEpId, 4, 0, true);
        if (!connected) {
            // The other kind of line: a cable-connected model's for a box recorder, a
            // box-connected model's for the others.
            const bool box = LoggerBoxFamily[m];
            connected =
                ReconnectRecorder(box ? PTFumaroNr : KvoBrivoNr) && ReadAcked(cmdReadEpId, 4, 0, true);
            // Changed only when the second try got an answer: true for a box recorder reached as
            // PTFumaroNr, false for another model reached as KvoBrivoNr. A failed second try
            // leaves the earlier setting.
            if (connected)
                VornComCable = box;
        }
    }
    // An open line without RecorderOnline set counts as no connection too. The cause is set to an
    // echo timeout whichever try came last, before failureExit shows the error.
    if (!CurrentRecorder().RecorderOnline || !connected) {
        Form2.LastComError = rceEchoTimeout;
        replaceLast(base + attemptText + QStringLiteral(" Fault"));
        return failureExit(false);
    }
    replaceLast(base + attemptText + QStringLiteral(" OK"));
    Delay.Reset();
    // The steps after this one do not test Delay.Aborted(), so the cancel button is switched off
    // as soon as the recorder has answered.
    TF10GuiUpdate::EnableCancel(false);
    return RunEnd::Completed;
}

// Leaves the reply in IoBuffer without touching an image; the caller has to copy it before the
// next transfer. A model 0 on the legacy protocol is read without acknowledgement and with the
// length from the type table, the others with the length CurrentLogger gives.
bool ConnectRun::readRid(const QString& text) {
    addLine(text);
    const bool ok = (modelNr() == 0 && CurrentRecorder().LegacyProtocol)
                        ? ReadNoAck(cmdReadRid, LoggerTypeTable[model()].RidLength)
                        : ReadAcked(cmdReadRid, CurrentLogger->GetRidLength());
    stepResult(text, ok);
    return ok;
}

// The images take the recorder's version at once; the recorder itself only once its memory
// images are saved (writeVersion), so that a connect that cannot keep them changes nothing.
void ConnectRun::versionFixUp() {
    // An empty block tells writeVersion that nothing is due, so each early return below also
    // cancels the write.
    versionWrite_.clear();
    const TLoggerType m = model();
    const uint8_t fw = firmware();
    // fw is the version the recorder reported, or 7 for a model 0 on the legacy protocol, which
    // step 6 sets. Register 9 is the version noted in the ID memory; when both agree there is
    // nothing to do.
    if (fw == ridReg(9))
        return;
    // A version written with a fresh CRC would make an ID memory that failed its CRC test
    // pass every later one: then the images are fixed and the recorder is left alone.
    const bool verified = CheckRidCrc();
    // The CRC test above has to come before these two lines: once register 9 is changed, the image
    // no longer matches the CRC stored with it.
    setImageReg(CurrentRecorder().RidImage, 9, fw);
    setImageReg(CurrentRecorder().RidReadImage, 9, fw);
    // With both echo options off the new version stays in the images and no write is prepared.
    if (!DataEchoCheck && !DataEchoReadBack)
        return;
    if (!verified) {
        EventLog::Write(QStringLiteral("New Version to eeprom skipped: CRC test failed"));
        return;
    }
    const TRec& row = LoggerTypeTable[m];
    // The CRC is calculated on SettingsImage, which by now has the new register 9, and is then
    // stored low byte first at CrcPos in all three images, so that they agree with the block to be
    // sent.
    CopyRidReadImageToSettingsImage();
    if (const auto crc = CalcRidCrc(CurrentRecorder().SettingsImage, m)) {
        static_cast<void>(StoreWordLE(CurrentRecorder().SettingsImage, *crc, row.CrcPos));
        static_cast<void>(StoreWordLE(CurrentRecorder().RidImage, *crc, row.CrcPos));
        static_cast<void>(StoreWordLE(CurrentRecorder().RidReadImage, *crc, row.CrcPos));
    }
    CopySettingsImageToIoBuffer();
    // A copy, because the RAM and clock reads that come before writeVersion reuse IoBuffer.
    versionWrite_ = Form2.IoBuffer;
}

// A failed write does not end the run.
void ConnectRun::writeVersion() {
    if (versionWrite_.empty())
        return;
    const TLoggerType m = model();
    const TRec& row = LoggerTypeTable[m];
    // IoBuffer holds the RAM image the later steps read: the block goes in for the write only.
    std::vector<uint8_t> ram = std::move(Form2.IoBuffer);
    Form2.IoBuffer = std::move(versionWrite_);
    // A moved-from vector is valid but its content is unspecified. The clear makes it empty for
    // certain, so a second call would send nothing.
    versionWrite_.clear();
    addLine(QStringLiteral("New Version to eeprom"));
    bool ok = false;
    // The two legacy cases are tested first, as they need an echoed write. Recorders from
    // LoggerWordIntervalMinFirmware on get the command cmdWriteVersion, with one byte read back;
    // the remaining ones get the whole ID block of RidLength bytes.
    if (modelNr() == 0 && CurrentRecorder().LegacyProtocol)
        ok = WriteEchoed(cmdWriteRid, row.RidLength, 2, false);
    else if (m == KvoBrivoNr && CurrentRecorder().Type2LegacyWrite)
        ok = WriteEchoed(cmdWriteRid, row.RidLength, 2, true);
    else if (FirmwareAtLeast(firmware(), LoggerWordIntervalMinFirmware[m]))
        ok = ReadAcked(cmdWriteVersion, 1);
    else
        ok = WriteAcked(cmdWriteRid, row.RidLength, 2);
    // The buffer goes back whether or not the write succeeded; what the transfer left in it is
    // dropped.
    Form2.IoBuffer = std::move(ram);
    replaceLast(ok ? QStringLiteral("New Version to eeprom... OK")
                   : QStringLiteral("New Version to eeprom... Fault"));
}

// Chooses one of three places. For a recorder named N these are TypeDataDir/N without a user
// directory, UserDataDir/N with a user directory and subfolders, and UserDataDir itself when
// subfolders are off, where the recorders then share one folder.
void ConnectRun::dataFolder() {
    folderFault_.clear();
    const QString name = CurrentLogger->RecorderName;
    QString folder;
    if (!CurrentLogger->UserDirectory())
        folder = TypeDataDir + QLatin1Char('/') + name;
    else if (DataFolders().UserSubDir())
        folder = DataFolders().UserDataDir() + QLatin1Char('/') + name;
    else
        folder = DataFolders().UserDataDir();
    // The path is set before it is known whether the folder can be made. fileNames needs it in any
    // case, and a missing folder ends the run later, at the first image that cannot be saved,
    // where folderFault_ supplies the reason.
    DataFolders().SetDataPath(folder);
    // A recorder's folder kept elsewhere through a link is taken as it is; where there is none,
    // anything else at its name (a file, a FIFO, a link to nothing) is the fault.
    if (QFileInfo(folder).isDir())
        return;
    if (MakeFolder(folder, folderFault_)) {
        addLine(QStringLiteral("Created recorder data-directory:"));
        addLine(folder);
        return;
    }
    logFileFault(QStringLiteral("Creating recorder data-directory.. Fault"),
                 folder + QStringLiteral(": ") + folderFault_);
}

void ConnectRun::fileNames() {
    const QString name = CurrentLogger->RecorderName;
    TMainFormFiles& files = CurrentFiles().MainFormFiles();
    files.RecorderName = name;
    // GetDataPath ends in a slash and is joined directly, while RbdDir does not and gets one
    // below. The backup image lies in that other folder, not beside RidBase.
    CurrentRecorder().RidBase = DataFolders().GetDataPath() + name;
    files.RidFileName = CurrentRecorder().RidBase + QStringLiteral(".RID");
    files.RbdFileName = DataFolders().RbdDir() + QLatin1Char('/') + name + QStringLiteral(".RBD");
    // MidBase has to be renewed here, before the MID name is built from it; otherwise the name
    // would still point at the measurement of an earlier recorder.
    MakeMidBaseName();
    files.MidFileName = CurrentRecorder().MidBase + QStringLiteral(".MID");
    TNumberedCopyState& copy = CurrentFiles().NumberedCopyState();
    copy.NumberedCopy = false;
    copy.FileName = files.MidFileName;
    files.SeqNr = CurrentRecorder().MidSequenceNumber;
}

// A connect killed while it saved one of the recorder's own files left that save's temporary
// beside it; nothing else would ever take it away. The measurement's files have the
// conversion's clean-up.
void ConnectRun::removeStaleTemporaries() {
    static const QStringList recorderFiles{
        QStringLiteral("RID"), QStringLiteral("RIT"), QStringLiteral("RCI"), QStringLiteral("CAT"),
        QStringLiteral("CLK"), QStringLiteral("CCT"), QStringLiteral("CCD"), QStringLiteral("RDD"),
        QStringLiteral("RDT"), QStringLiteral("RDR")};
    // Runs after fileNames has set RidBase and before this run saves its first file there, so a
    // temporary found now cannot be one of its own.
    const int removed = RemoveStaleTemporariesOf(CurrentRecorder().RidBase, recorderFiles);
    if (removed > 0)
        EventLog::Write(QStringLiteral("Connect: removed %1 temporary files of an interrupted run beside %2")
                            .arg(removed)
                            .arg(CurrentRecorder().RidBase));
}

// Fills the coefficient slots from RidImage with the loader that fits the decoding rules, TicSets
// before LcSets. It has to follow the version fix-up and the firmware flags, because the rules are
// looked up by model and firmware.
void ConnectRun::calibration() {
    const TDecodingRules rules = DecodingRulesOf(model(), firmware());
    if (rules.TicSets)
        LoadTicCalibration(CurrentRecorder().RidImage, QStringLiteral("RID"), CurrentRecorder().CalibSlots);
    else if (rules.LcSets)
        LoadLcCalibration(CurrentRecorder().RidImage, QStringLiteral("RID"), CurrentRecorder().CalibSlots);
    else
        LoadRidCalibration();
    TSingleSpikeCorrection::SetDefaults();
}

// Two outcomes. A recorder that already has a settings file gets the choices saved for its next
// retrieval; one without gets the defaults at the end. ReadRecorderIni is called in both cases.
void ConnectRun::recorderSettingsFile() {
    const QString iniName = CurrentLogger->GetIniFileName();
    const TLoggerType m = model();
    const int nr = modelNr();
    const bool tilt3D = CurrentLogger->Has3DTilt();
    if (QFileInfo::exists(iniName)) {
        RecorderSettingsFiles().ReadRecorderIni();
        RecorderSettingsFiles().ReadSeqReconNr();
        // The choices made for the next retrieval become the active switches.
        const IniFile ini = [&] {
            // The lock lasts until the lambda returns, so it covers the building of the file
            // object; the values are then taken from that object without it.
            const auto lock = LockIniFile(iniName);
            return IniFile(iniName);
        }();
        // Section and key names must match the file letter for letter, odd spellings included. A
        // respelled name would not be found, and the default 0 would quietly switch that choice
        // off.
        const QString section = QStringLiteral("Measurments");
        auto choice = [&](const char* key) { return ini.ReadInteger(section, QLatin1String(key), 0) != 0; };
        if (LoggerHasPressure[m]) {
            ConversionSettings().PressLinearEstimation.On = choice("OCRLinCalcAtRetrieve");
            ResetPressureDrift();
        }
        // The conductivity drift is not one of the choices taken from the file here: it starts
        // switched off, with a span of one day, as it does for a recorder without a settings file.
        if (nr == 6 || nr == 10) {
            ResetConductivityDrift();
            ConversionSettings().ConductivityDrift.On = false;
            ConversionSettings().ConductivityDrift.SpanDays = 1;
        }
        // From here on a switch is set only for the models named in its condition; for the other
        // models this branch leaves it as it was. The branch without a settings file resets the
        // whole record instead.
        if (nr == 8 || tilt3D)
            CurrentRecorder().RetrieveSwitches.Adjust3D = choice("3DAdjusAtRetrieve");
        if (isModel({11, 12, 14, 18, 19, 20}))
            CurrentRecorder().RetrieveSwitches.Adjust2D = choice("2DAdjusAtRetrieve");
        if (tilt3D)
            CurrentRecorder().RetrieveSwitches.TiltNewOrigin = choice("TiltNewOrigoRetrieve");
        if (isModel({12, 18, 19, 20}))
            CurrentRecorder().RetrieveSwitches.NewOrigin = choice("NOrigoAtRetrieve");
        CurrentRecorder().RetrieveSwitches.LightLinearEstimation = choice("LightOCRLinCalcAtRetrieve");
        ResetTimeLinearAdjust();
        SetDefaultMeasurementTime();
        return;
    }
    // Called before the defaults, so that the assignments below win over whatever it has set.
    RecorderSettingsFiles().ReadRecorderIni();
    ConversionSettings().ConductivityDrift.On = false;
    ConversionSettings().ConductivityDrift.SpanDays = 1;
    CurrentRecorder().RetrieveSwitches = TRetrieveSwitches{};
    ConversionSettings().PressLinearEstimation = TLinearEstimationRecord{};
    CurrentFiles().NumberedCopyState().CopyCount = 0;
    // Has to follow the reset of RetrieveSwitches above, which would otherwise wipe it out.
    CurrentRecorder().RetrieveSwitches.DensityAdjust = true;
    ConversionSettings().UseSeawaterDensity = true;
    ConversionSettings().UserGravity = StdGravity;
    ConversionSettings().UserDepthFactor = StdDepthFactor;
    ConversionSettings().UseUserGravity = false;
}

// Sets the flags for the recorder's memory type from register 11. Models other than 0 are finished
// after the first call; for model 0 the two extension flags are then decided again by firmware
// band, with a line in the window for an unexpected type.
void ConnectRun::eepromCheck() {
    ApplyEepromTypeFlags(CurrentRecorder().RidImage);
    if (modelNr() != 0)
        return;
    CurrentRecorder().EepromExtFlags[EepromExtModel0First] = false;
    CurrentRecorder().EepromExtFlags[EepromExtModel0Second] = false;
    const uint8_t type = ridReg(11);
    // The line only informs; the run goes on. With firmware 13 and register 11 at 15, the first
    // flag is set and the line is added as well, since 7 is the one value that passes without it
    // in that band.
    const QString faultLine = QStringLiteral("Testing eeprom size  fault");
    if (CurrentRecorder().Type0FirmwareBand12) {
        CurrentRecorder().EepromExtFlags[EepromExtModel0First] = type == 15;
        if (type != 7)
            addLine(faultLine);
    } else if (CurrentRecorder().Type0FirmwareBand15) {
        CurrentRecorder().EepromExtFlags[EepromExtModel0First] = type == 23;
        CurrentRecorder().EepromExtFlags[EepromExtModel0Second] = type == 31;
        if (type != 15)
            addLine(faultLine);
    }
}

void ConnectRun::powerDownTest() {
    addLine(QStringLiteral("Testing for power-down"));
    // Register 57 is looked at in the ID memory and in the RAM, and one non-zero value is enough.
    // For box recorders a non-zero register 39 counts too. Models 25 and 31 are left out whatever
    // these registers hold.
    const bool counted = ridReg(57) != 0 || ramByte(57) != 0;
    const bool atConnect = LoggerBoxFamily[model()] && ridReg(39) != 0;
    const bool registered = (counted || atConnect) && !isModel({25, 31});
    CurrentRecorder().PowerDownRegistered = registered;
    if (!registered) {
        replaceLast(QStringLiteral("Testing power-down.. OK"));
        return;
    }
    // The count then takes the data address the ID memory kept.
    for (int i = 48; i <= 50; ++i)
        setImageReg(Form2.IoBuffer, i, ridReg(i));
    // The second text is for a box recorder whose register 57 was zero in both places, so that
    // register 39 alone gave the sign.
    replaceLast(counted ? QStringLiteral("Testing for power-down.. fault")
                        : QStringLiteral("Testing for power-down.. fault <--RAM detec."));
}

void ConnectRun::pendingValues() {
    // A value read at an earlier connection must not pass for this recorder's.
    ClearRamPendingValues();
    // After a power-down the pending values are skipped, except for model 10, which goes on to its
    // reader below.
    if (CurrentRecorder().PowerDownRegistered && modelNr() != 10)
        return;
    // VariantIndex comes from ApplyRidSubType in step 11. The order of the tests decides: a T
    // variant with index 1 or 2 takes the first or second reader, whatever its model. A model 6
    // that is a T variant with another index reads nothing.
    const bool tVariant = CurrentLogger->IsTVariant();
    if (modelNr() == 0 || (tVariant && CurrentRecorder().VariantIndex == 1))
        ReadRamPendingValue1();
    else if (tVariant && CurrentRecorder().VariantIndex == 2)
        ReadRamPendingValue2();
    else if ((modelNr() == 6 && !tVariant) || modelNr() == 10)
        ReadRamPendingValue3();
}

void ConnectRun::measurementCount() {
    // Models other than 3 get 0, so a value left by a model 3 connected earlier does not linger.
    CurrentRecorder().Type3MemoryWrapped = modelNr() == 3 ? ridReg(32) : 0;
    // Chooses the count by model; a model not named here uses the banked one. It has to follow
    // powerDownTest, which may have put registers 48 to 50 of the ID memory into the RAM image in
    // IoBuffer.
    const int m = modelNr();
    if (m == 15)
        CalcMeasCountFlashF();
    else if (m == 25 || m == 31)
        CalcMeasCount32Bit();
    else if (m == 23 || m == 26 || m == 29)
        CalcMeasCountHeartRate();
    else if (m == 32)
        CalcMeasCountFromImage(CurrentRecorder().RidImage);
    else if (m == 33)
        CalcMeasCountVriskTx();
    else
        CalcMeasCountBanked();
}

// Brings the live state into RidImage, because the later steps read registers there and not in the
// RAM. After a power-down nothing is copied and RidImage keeps what the ID memory held.
void ConnectRun::copyRamState() {
    if (CurrentRecorder().PowerDownRegistered)
        return;
    const int m = modelNr();
    // Both ranges run upwards together: copy(27, 29, 87) puts RAM bytes 87, 88 and 89 into
    // registers 27, 28 and 29.
    auto copy = [](int firstReg, int lastReg, int firstRam) {
        for (int r = firstReg; r <= lastReg; ++r)
            setImageReg(CurrentRecorder().RidImage, r, ramByte(firstRam + (r - firstReg)));
    };
    // Models 25, 31 and 32 do not take part in the general copy, and none of the extra ranges
    // below is theirs, so their RidImage stays as it was read.
    if (m != 25 && m != 31 && m != 32)
        CopyRamStateToRid();
    if (m == 7) {
        copy(191, 193, 324);
        copy(161, 164, 231);
    } else if (m == 9 || m == 14) {
        copy(27, 29, 87);
    } else if (m == 10) {
        copy(27, 29, 120);
    }
}

// Makes three reads: the time, the two control bytes and the trim. They share IoBuffer from index
// 1, so the bytes of one reply are taken out before the next command. ReadOk becomes 1 only when
// all three succeeded.
void ConnectRun::readClock() {
    addLine(QStringLiteral("Reading Clk-data     "));
    const bool noAck = modelNr() == 0 && CurrentRecorder().LegacyProtocol;
    auto read = [noAck](uint8_t cmd, uint32_t count) {
        return noAck ? ReadNoAck(cmd, count) : ReadAcked(cmd, count);
    };
    auto byte = [](int i) { return ramByte(i); };
    int good = 0;
    const bool clockOk = read(cmdReadClock, 6);
    // The time fields are taken whatever the read gave.
    CurrentRecorder().CurrentClk.Year = BcdToByte(byte(3));
    // The fields are packed decimal, one digit in each half byte, so 0x12 means 12. The reply runs
    // day, month, year, second, minute, hour.
    CurrentRecorder().CurrentClk.Month = BcdToByte(byte(2));
    CurrentRecorder().CurrentClk.Day = BcdToByte(byte(1));
    CurrentRecorder().CurrentClk.Second = BcdToByte(byte(4));
    CurrentRecorder().CurrentClk.Minute = BcdToByte(byte(5));
    CurrentRecorder().CurrentClk.Hour = BcdToByte(byte(6));
    good += clockOk ? 1 : 0;
    Delay.Wait(ClockCommandDelayMs);
    if (read(cmdReadClockControl, 2)) {
        CurrentRecorder().CurrentClk.Control1 = byte(1);
        CurrentRecorder().CurrentClk.Control2 = byte(2);
        // With bit 0x20 of the second control byte clear, on firmware below LoggerFirmwareMinA,
        // the hour is in 12-hour form. It is converted in place, which works only after the BCD
        // decoding above. If the control read failed, the hour stays as decoded.
        if ((CurrentRecorder().CurrentClk.Control2 & 0x20) == 0 && !FirmwareAtLeast(firmware(), LoggerFirmwareMinA[model()]))
            Hour12ToHour24(CurrentRecorder().CurrentClk.Hour);
        ++good;
    }
    Delay.Wait(ClockCommandDelayMs);
    if (read(cmdReadTrim, 1)) {
        CurrentRecorder().CurrentClk.Trim = byte(1);
        ++good;
    }
    CurrentRecorder().CurrentClk.ReadOk = good == 3 ? 1 : 0;
    replaceLast(good == 3 ? QStringLiteral("Reading Clk-data      OK")
                          : QStringLiteral("Reading Clk-data      Fault"));
    // The PC time is noted after the last read, so it lies behind the recorder's time by the two
    // pauses and the later reads. Anything that compares the two clocks has to allow for that.
    CurrentRecorder().CurrentClk.PcTime = Now();
}

// Writes the clock files beside RidBase and, when the recorder holds data, those of the
// measurement. A file that cannot be written goes to the event log with its own fault text and
// does not end the run.
void ConnectRun::clockFiles() {
    const QString clk = QStringLiteral("Making the CLK file.. Fault");
    const QString cct = QStringLiteral("Making the CCT file.. Fault");
    const QString ccd = QStringLiteral("Making the CCD file.. Fault");
    auto check = [](bool ok, const QString& fault) {
        if (!ok)
            logFileFault(fault, ClockFilesErrorText());
    };
    // A damaged earlier record reads as none.
    CurrentRecorder().PrevRidClkRead = ReadPrevRidClkFile();
    // The earlier record has to be read, as is done above, before this call writes the new one.
    check(WriteClkFile(false), clk);
    check(WriteRidCctFile(), cct);
    CurrentRecorder().PrevMidClkRead = ReadPrevMidClkFile();
    CurrentRecorder().ClockDriftValid = false;
    if (CurrentRecorder().DataInRecorder) {
        // An existing clock record of the measurement is kept: the first connect that finds the
        // data writes it, and later connects leave it alone. The CCT and CCD files below are
        // written each time.
        if (!QFileInfo::exists(CurrentRecorder().MidBase + QStringLiteral(".CLK")))
            check(WriteClkFile(true), clk);
        check(WriteMidCctFile(), cct);
        CalcRecorderClockDrift();
        check(WriteCcdFiles(true), ccd);
    } else if (ridReg(45) != 0 && !CurrentRecorder().PowerDownRegistered) {
        // Without data, the CCD is written only for a recorder that is not measuring (register 45
        // is not 0) and has registered no power-down.
        check(WriteCcdFiles(false), ccd);
    }
}

void ConnectRun::reports() {
    addLine(QStringLiteral("Making the RIT file"));
    fileStep(QStringLiteral("Making the RIT file"), WriteRitFile(CurrentRecorder(), false), RecorderReportErrorText);
    MidDecoder().DecodeMidNmsSettings(3, false);
    addLine(QStringLiteral("Making the RCI file"));
    // The tests and their order are those of calibration(), so the writer finds the slots as the
    // matching loader filled them. Change both places together.
    const TDecodingRules rules = DecodingRulesOf(model(), firmware());
    if (rules.TicSets)
        CurrentRecorder().RciWritten = WritePrecisionRciCatFiles();
    else if (rules.LcSets)
        CurrentRecorder().RciWritten = WriteLoadCellRciCatFiles();
    else
        CurrentRecorder().RciWritten = WriteRciCatFiles();
    fileStep(QStringLiteral("Making the RCI file"), CurrentRecorder().RciWritten, CalibReportsErrorText);
}

void ConnectRun::stateBoxes() {
    const QString br(CurrentRecorder().LineBreakChar);
    // The power-down box comes before the test of Mode, so it appears in each mode.
    if (CurrentRecorder().PowerDownRegistered)
        VornMessageBox(QStringLiteral("A power down was registered by the recorder") + br +
                           QStringLiteral("This can be caused by an expired battery") + br +
                           QStringLiteral("or a circuitry failure in the recorder") + br +
                           QStringLiteral("Connection was OK and the recorder is on-line") + br,
                       QStringLiteral("Power down fault"), MB_OK | MB_ICONWARNING);
    // Mode 0 shows the "Connection OK" box after each successful connect, mode 1 only for a
    // recorder that was measuring, and any other value leaves it out.
    if (params_.Mode != 0 && !(params_.Mode == 1 && CurrentRecorder().RecorderWasMeasuring))
        return;
    QString text = QStringLiteral("The recorder is on-line!") + br;
    int icon = MB_ICONINFORMATION;
    // A state of 0 says that the recorder was set going; register 47 still at 0 then means that
    // the measurement itself has not begun, which gets the warning icon.
    if (CurrentRecorder().RecorderWasMeasuring && ridReg(47) == 0) {
        text += QStringLiteral("The recorder was initiated") + br + QStringLiteral("but NOT STARTED !");
        icon = MB_ICONWARNING;
    } else if (CurrentRecorder().RecorderWasMeasuring) {
        text += QStringLiteral("The recorder was in measurement mode") + br;
        if (CurrentRecorder().DataInRecorder || CurrentRecorder().PendingValid1)
            text += QStringLiteral("Number of measurements taken: ") +
                    EstimateResultsBase().NmsCalcResult.CountText;
        else
            text += QStringLiteral("No measurements had been taken");
    } else {
        text += QStringLiteral("The recorder was in sleep mode");
    }
    VornMessageBox(text, QStringLiteral("Connection OK"), MB_OK | icon);
}

// Acts only on a recorder in state 0. The others, and a model 0 on the legacy protocol, are left
// as they are. It changes the recorder, so it comes after the files have been saved.
void ConnectRun::settingsUpdate() {
    if (ridReg(45) != 0 || (modelNr() == 0 && CurrentRecorder().LegacyProtocol))
        return;
    const TLoggerType m = model();
    const uint8_t fw = firmware();
    addLine(QStringLiteral("Updating settings to recorder"));
    Delay.Wait(1000);
    bool ok = false;
    if (FirmwareAtLeast(fw, LoggerWordIntervalMinFirmware[m])) {
        // This firmware takes the new state as a single byte. The 3 is the same state that the
        // other branch writes together with the settings from RidImage.
        ClearIoBuffer(1);
        Form2.IoBuffer[1] = 3;
        ok = WriteAcked(cmdUpdateSettings, 1, 1);
    } else {
        // Stopped but not retrieved.
        ok = RecorderState::writeSettingsFromRid(3, !LoggerMoorlinLayout[m],
                                                 FirmwareAtLeast(fw, LoggerFirmwareMinA[m]));
    }
    replaceLast(RecorderState::settingsWriteLine(ok));
    if (!ok)
        RecorderState::reportSettingsWriteFault();
}

// Some models want one more command at the end, some of them only from a certain firmware on.
// Model 4 gets it with firmware 17 but not with 16; models 27 and 31 get it with any version. The
// command differs too: models 25 and 31 have their own.
void ConnectRun::closingCommand() {
    const int m = modelNr();
    const uint8_t fw = firmware();
    const bool closes = ((m == 23 || m == 26) && fw >= 8) || (m == 4 && fw >= 17) ||
                        ((m == 24 || m == 25) && fw >= 7) || m == 27 || m == 31;
    if (!closes)
        return;
    // The answer is dropped on purpose: Success is already set by now, and a missing reply does
    // not turn the connect into a failure.
    static_cast<void>(
        SendAckedStatusCommand(m == 25 || m == 31 ? cmdEndSessionMoorlin : cmdWriteSettingsMoorlin));
}

// Success is set in step 34 only, so each return before that leaves the connect unsuccessful.
// State set up to such a return stays, apart from what the exits put back.
RunEnd ConnectRun::Run() {
    // 1. Start.
    CurrentRecorder().RestartConnect = false;
    CurrentRecorder().DataInRecorder = CurrentRecorder().RecorderWasMeasuring = CurrentRecorder().DataAlreadyRetrieved = CurrentRecorder().NoDataToRetrieve = false;
    CurrentRecorder().ReadBackCompareFailed = CurrentRecorder().PowerDownRegistered = CurrentRecorder().CrcFailButReadsEqual = false;
    Form2.LastComError = rceOk;
    previousConnectionTime_ = CurrentRecorder().ConnectionTimeText;
    addLine(QStringLiteral("Connecting to recorder"));
    Delay.Reset();
    TF10GuiUpdate::EnableCancel(true);

    // 2. Wake and connect.
    if (const RunEnd end = wakeAndConnect(); end != RunEnd::Completed)
        return end;

    // 3. Identity.
    CurrentRecorder().ConnectionTimeText = FormatDateTime(u"ddddd tt", Now());
    addLine(QStringLiteral("Retrieving recorder EP-ID"));
    bool ok = true;
    // On the wizard path wakeAndConnect has already read the EP-ID, and its reply is still in
    // IoBuffer, so nothing is asked again and ok stays true.
    if (!CurrentRecorder().WizardPortChosen)
        ok = LoggerAckedIdRead[model()] ? ReadAcked(cmdReadEpId, 4) : ReadNoAck(cmdReadEpId, 4);
    stepResult(QStringLiteral("Retrieving recorder EP-ID"), ok);
    if (!ok)
        return failureExit();
    // A reply shorter than four bytes gives zeros for the missing ones and leaves nothing from an
    // earlier pass.
    for (std::size_t i = 1; i <= 4; ++i)
        identity_[i] = i < Form2.IoBuffer.size() ? Form2.IoBuffer[i] : 0;
    // The low byte comes first: bytes 42 and 1 give serial number 42 + 256 = 298. The name is
    // renewed directly after it and later goes into folder and file names.
    CurrentLogger->SetSerialNumber(static_cast<uint16_t>(identity_[3] + 256 * identity_[4]));
    CurrentLogger->UpdateRecorderName();
    setFirmware(identity_[2]);
    // Needs the serial number and firmware set just above, and decides LegacyProtocol, which the
    // next step tests. It is repeated after the confirm reply, as that may bring another firmware
    // number.
    ApplyOldLayoutFlags();

    // 4. Confirm type and version.
    const TRec& row = LoggerTypeTable[model()];
    if (!(modelNr() == 0 && CurrentRecorder().LegacyProtocol)) {
        const QString text = QStringLiteral("Confirming type & version");
        addLine(text);
        if (!ReadAcked(row.ConfirmCmd, 2)) {
            stepResult(text, false);
            return failureExit();
        }
        const uint8_t code = replyTypeCode();
        setFirmware(Form2.IoBuffer[2]);
        ApplyOldLayoutFlags();
        const bool codeOk = code == LoggerEpIdCodesA[model()] || code == LoggerEpIdCodesB[model()];
        // Each model may answer with either of two codes. A model 0 that is not on the legacy
        // protocol must also report firmware 8 or later. ReportRecorderTypeError shows the reason
        // and releases the port, so the run ends without a further message.
        if (!codeOk || (modelNr() == 0 && firmware() < 8)) {
            stepResult(text, false);
            ReportRecorderTypeError(code);
            return RunEnd::Quiet;
        }
    }

    // 5. Type test, on the type code of the identity reply.
    addLine(QStringLiteral("Testing recorder EP-ID for type"));
    // CheckRecorderType takes the code from IoBuffer, where the confirm reply now stands, so the
    // identity bytes go back in first.
    for (std::size_t i = 1; i <= 4 && i < Form2.IoBuffer.size(); ++i)
        Form2.IoBuffer[i] = identity_[i];
    if (!CheckRecorderType()) {
        stepResult(QStringLiteral("Testing recorder EP-ID for type"), false);
        if (CurrentRecorder().RestartConnect)
            return RunEnd::Restart;
        TF10GuiUpdate::SetStatusBar(QString(), 2);
        releasePort();
        return RunEnd::Quiet;
    }
    stepResult(QStringLiteral("Testing recorder EP-ID for type"), true);
    if (CurrentRecorder().WizardPortChosen && !LoggerAckedIdRead[model()])
        Delay.Wait(100);
    CheckRecorderVersion();
    replaceLast(QStringLiteral("Confirming type & version.. OK"));

    // 6. Firmware flags.
    if (modelNr() == 0) {
        // A legacy recorder counts as firmware 7 whatever it answered. This must come before the
        // flags below, which are worked out from the firmware.
        if (CurrentRecorder().LegacyProtocol)
            setFirmware(7);
        SetEepromVersionFlags();
        CurrentRecorder().Type0Firmware13 = firmware() >= 13;
    } else {
        // The firmware byte of the identity reply is used here, not the one the confirm step
        // stored, which may differ.
        CurrentRecorder().Type2NewBoard = (model() == KvoBrivoNr && identity_[2] >= 9) || model() == KvoBrivoRNr;
        if (DecodingRulesOf(model(), firmware()).BinTempCorrection == TBinTempCorrection::ByRecorder)
            SetBinTempCorrectionFlags();
    }
    UpdateLoggerNoSyncStart(model(), firmware());

    // 7. ID memory.
    if (!readRid(QStringLiteral("Retrieving recorder RID")))
        return failureExit();

    // 8. A model-3 recorder that still says 61 is rewritten as 63, firmware 1, first.
    if (model() == KvoBrivoRNr && Form2.IoBuffer.size() > 2 && Form2.IoBuffer[2] == 61) {
        // The reply is changed in RidReadImage, gets a new CRC there, and goes back to IoBuffer as
        // the block to send.
        CopyIoBufferToRidReadImage();
        setImageReg(CurrentRecorder().RidReadImage, 2, 63);
        setImageReg(CurrentRecorder().RidReadImage, 9, 1);
        if (const auto crc = CalcRidCrc(CurrentRecorder().RidReadImage, model()))
            static_cast<void>(StoreWordInRidReadImage(*crc, row.CrcPos));
        // Index 0 is not part of the block. The loop also stops at the end of the shorter buffer,
        // so a short reply cannot lead to an access beyond it.
        for (std::size_t i = 1; i <= row.RidLength && i < Form2.IoBuffer.size() && i < CurrentRecorder().RidReadImage.size();
             ++i)
            Form2.IoBuffer[i] = CurrentRecorder().RidReadImage[i];
        addLine(QStringLiteral("------- Checking RID  --------"));
        // The result of the write is not looked at; the second read below decides whether the run
        // can go on.
        static_cast<void>(WriteAcked(cmdWriteRid, row.RidLength, 2));
        Delay.Wait(1000);
        // This first read after the write is thrown away. The next one is checked, and its reply
        // is what step 9 copies into the images.
        static_cast<void>(ReadAcked(cmdReadRid, row.RidLength));
        addLine(QStringLiteral("Retrieving recorder X-RID"));
        const bool again = ReadAcked(cmdReadRid, row.RidLength);
        stepResult(QStringLiteral("Retrieving recorder X-RID"), again);
        if (!again)
            return failureExit();
    }

    // 9. The first read in both images.
    CopyIoBufferToRidReadImage();
    // Keeps the first read in SettingsImage. If the CRC fails, the second read goes into
    // RidReadImage alone, so both reads are at hand for the comparison.
    CopyComBufferToSettingsImage();

    // 10. CRC test.
    if (RidCrcTest) {
        // Three ways to pass: the first read has a good CRC, a second read has one, or both fail
        // but hold the same bytes. Only two bad reads that also differ end the run.
        addLine(QStringLiteral("Making CRC test     "));
        if (CheckRidCrc()) {
            replaceLast(QStringLiteral("Making CRC test..      OK"));
        } else {
            replaceLast(QStringLiteral("Making CRC test..      Fault"));
            if (!readRid(QStringLiteral("Retrieving recorder RID 2")))
                return failureExit();
            CopyIoBufferToRidReadImage();
            addLine(QStringLiteral("Making CRC test 2    "));
            if (CheckRidCrc()) {
                replaceLast(QStringLiteral("Making CRC test 2..      OK"));
            } else {
                replaceLast(QStringLiteral("Making CRC test 2..      Fault"));
                addLine(QStringLiteral("Making RID comparison: "));
                // Equal reads show that the line delivered the same bytes twice, so the connect
                // goes on with the flag set. versionFixUp finds the failed CRC again and then does
                // not write to the recorder's ID memory.
                if (CompareRidReads()) {
                    replaceLast(QStringLiteral("Making RID comparison:  OK"));
                    CurrentRecorder().CrcFailButReadsEqual = true;
                } else {
                    replaceLast(QStringLiteral("Making RID comparison:  Fault"));
                    VornMessageBox(QStringLiteral("The CRC test and 2xRID compare failed!") + CR +
                                       QStringLiteral("Please try again"),
                                   QStringLiteral("CRC error"), MB_OK | MB_ICONERROR);
                    TF10GuiUpdate::SetStatusBar(boxPanelText(), 2);
                    releasePort();
                    return RunEnd::Quiet;
                }
            }
        }
    }

    // 11. The last read is the ID memory.
    CopyComBufferToRid();
    if (DecodingRulesOf(model(), firmware()).TiltLimitsInIdMemory)
        LoadFumaroTiltLimits(CurrentRecorder().RidReadImage);
    ApplyRidSubType(CurrentRecorder().RidImage);

    // 12. Version fix-up in the images; the recorder gets it after the images are saved.
    versionFixUp();

    // 13. Identity fields.
    SetSerialNumberFromRid();
    // Follows versionFixUp, so the MED image carries the version the recorder reported.
    CopyRidToMed();
    BuildRidHeaderTexts();

    // 14, 15. Data folder and file names.
    dataFolder();
    fileNames();
    removeStaleTemporaries();

    // 16. MED file, and the dumps of a sequence programmed from this PC.
    addLine(QStringLiteral("Making the MED file"));
    CurrentRecorder().MddFileFound = false;
    const bool medOk = WriteMedFile();
    fileStep(QStringLiteral("Making the MED file"), medOk, MemoryImagesErrorText);
    if (!medOk)
        return imagesNotSavedExit();
    {
        const QString mdd = CurrentRecorder().MidBase + QStringLiteral(".MDD");
        if (QFileInfo::exists(mdd)) {
            CurrentRecorder().MddFileFound = true;
            // The MDR is made once and then kept, while the DMD is made anew at each connect for
            // as long as the MDD exists. Neither result is looked at, so a failure here does not
            // stop the run.
            if (!QFileInfo::exists(CurrentRecorder().MidBase + QStringLiteral(".MDR")))
                static_cast<void>(WriteMdrFile(mdd));
            static_cast<void>(WriteDmdFile(mdd));
        }
    }

    // 17. Backup image.
    CurrentRecorder().RbdLoaded = LoadRbdImage(CurrentFiles().MainFormFiles().RbdFileName);

    // 18. RAM.
    {
        const QString text = QStringLiteral("Retrieving RAM data");
        addLine(text);
        bool ramOk = false;
        if (modelNr() == 0 && CurrentRecorder().LegacyProtocol) {
            ramOk = ReadNoAck(cmdReadRam, row.RamLength);
        } else {
            if (isModel({23, 26, 29}))
                Delay.Wait(1000);
            ramOk = ReadAcked(cmdReadRam, row.RamLength);
        }
        // The RAM image now lies in IoBuffer, and the steps up to the copy of the RAM state work
        // on it there. A further transfer put in between would replace it.
        stepResult(text, ramOk);
        if (!ramOk)
            return failureExit();
    }

    // 19. MRD file.
    addLine(QStringLiteral("Making the MRD file"));
    {
        const bool mrdOk = WriteMrdFile();
        fileStep(QStringLiteral("Making the MRD file"), mrdOk, MemoryImagesErrorText);
        if (!mrdOk)
            return imagesNotSavedExit();
    }

    // 20-22. Calibration, the recorder's settings file, the memory type.
    calibration();
    recorderSettingsFile();
    eepromCheck();

    // 23-26. Power-down, pending values, measurement count, RAM state.
    powerDownTest();
    // This step and the two after it depend on powerDownTest, through PowerDownRegistered or the
    // address bytes it puts into IoBuffer, so it has to stay first.
    pendingValues();
    measurementCount();
    copyRamState();

    // 27. Sequence number; the factory battery value of a new recorder is cleared in the
    // image only.
    CurrentLogger->SetSequenceNumber(ridReg(43) + 256 * ridReg(44));
    // The word is 1000 when register 16 holds 232 and register 17 holds 3 (232 + 3 * 256). A word
    // that cannot be read counts as 0 and is left alone. Setting both bytes to 255 makes it 65535.
    if (ImageWordLE(CurrentRecorder().RidImage, 16).value_or(0) == 1000 && CurrentLogger->SequenceNumber < 2) {
        setImageReg(CurrentRecorder().RidImage, 16, 255);
        setImageReg(CurrentRecorder().RidImage, 17, 255);
    }
    // Follows the changes to RidImage above, so that the MID image starts out with them; step 30
    // decodes it from there.
    CopyRidToMid();
    CurrentLogger->NoRecorder = false;

    // 28. Estimate, from the RAM when it holds the live state.
    if (!CurrentRecorder().PowerDownRegistered && !FirmwareAtLeast(firmware(), LoggerWordIntervalMinFirmware[model()]))
        SequenceServices().EstimateNmsDuration(0);
    else
        SequenceServices().EstimateNmsDuration(1);

    // 29. State flags.
    const uint8_t state = ridReg(45);
    // With data in memory, state 3 leaves something to retrieve and keeps RetrieveUserDefined.
    // State 0 also leaves something to retrieve, but clears that choice. State 2 means already
    // retrieved, so NoDataToRetrieve becomes true. Without data NoDataToRetrieve is true in any
    // state.
    CurrentRecorder().DataInRecorder = CurrentRecorder().MemoryUsedBytes > 0;
    CurrentRecorder().RecorderWasMeasuring = state == 0;
    CurrentRecorder().DataAlreadyRetrieved = CurrentRecorder().DataInRecorder && state == 2;
    if (!CurrentRecorder().DataAlreadyRetrieved && !(CurrentRecorder().DataInRecorder && state == 3))
        CurrentRecorder().RetrieveUserDefined = false;
    CurrentRecorder().NoDataToRetrieve = !(CurrentRecorder().DataInRecorder && (state == 0 || state == 3));

    // 30. The measurement's ID file.
    if (CurrentRecorder().DataInRecorder) {
        DecodeMidSchedule(false);
        MidDecoder().DecodeMidStartTime(false);
        ConversionSettings().UseMidIntervals = true;
        // ApplyMidVersionFlags takes the firmware from this register, so the file has to carry the
        // version of the recorder that made the measurement.
        setImageReg(CurrentRecorder().MidImage, 9, firmware());
        addLine(QStringLiteral("Making the MID file"));
        const bool midOk = WriteMidFile();
        fileStep(QStringLiteral("Making the MID file"), midOk, MemoryImagesErrorText);
        if (!midOk)
            return imagesNotSavedExit();
    }

    // 31-33. Clock, clock files, the ID file, then the reports. With the last image saved
    // the recorder may be changed.
    readClock();
    clockFiles();
    addLine(QStringLiteral("Making the RID file"));
    {
        const bool ridOk = WriteRidFile();
        fileStep(QStringLiteral("Making the RID file"), ridOk, MemoryImagesErrorText);
        if (!ridOk)
            return imagesNotSavedExit();
    }
    writeVersion();
    reports();

    // 34. On-line.
    UpdateConstantSourceFlags();
    TF10GuiUpdate::SetStatusBar(
        QStringLiteral("Meas.seq.no: ") + QString::number(CurrentLogger->SequenceNumber), 1);
    TF10GuiUpdate::SetStatusBar(QStringLiteral("On-line"), 2);
    // From here on the connect counts as done. A fault in the settings update or the closing
    // command, or an exception, no longer changes the result that ConnectThreadProc passes on.
    params_.Success = 1;
    ConversionSettings().CalibSource = CalibSourceMid;

    // 35, 36. Boxes.
    stateBoxes();

    // 37. GPS code format; model 7 converts without a fixed reference temperature.
    if (DecodingRulesOf(model(), firmware()).GpsCodes) {
        LoadGpsCodeFormatFromRid();
        ConversionSettings().FixedTrefOn = false;
        ConversionSettings().TempCorPonly = false;
    }

    // 38-40. Stop a measuring recorder, the closing command, the comparison option.
    settingsUpdate();
    closingCommand();
    RidCompareTest = true;
    return RunEnd::Completed;
}

} // namespace

// --- Window plumbing -----------------------------------------------------------------------------

void SetF10Window(IF10Window* Window) {
    windowSlot.Set(Window);
}
void UnregisterF10Window(IF10Window* Window) {
    windowSlot.Unregister(Window);
}
void ResetF10Window() {
    windowSlot.Reset();
}

// Called from the connect's worker thread. The text is captured by value, so it does not depend on
// the caller's string, and the window is looked up inside the lambda, when the update runs. The
// functions below work the same way.
void TF10GuiUpdate::AddLine(const QString& Text) {
    OnGuiThread([Text] { currentWindow().AddLine(Text); });
}
void TF10GuiUpdate::EnableCancel(bool Enabled) {
    OnGuiThread([Enabled] { currentWindow().EnableCancel(Enabled); });
}
void TF10GuiUpdate::ReplaceLastLine(const QString& Text) {
    OnGuiThread([Text] { currentWindow().ReplaceLastLine(Text); });
}
void TF10GuiUpdate::SetModalResult(int Result) {
    OnGuiThread([Result] { currentWindow().SetModalResult(Result); });
}
// Panel 1 takes the measurement sequence number, panel 2 the connection state.
void TF10GuiUpdate::SetStatusBar(const QString& Text, int Panel) {
    OnGuiThread([Text, Panel] { currentWindow().SetStatusBar(Text, Panel); });
}

// --- Entry and worker -----------------------------------------------------------------------------

bool ConnectAndGetRecorderId(uint8_t Mode) {
    TConnectParams params;
    params.Mode = Mode;
    IF10Window& shown = currentWindow();
    shown.Clear();
    // params lives on this stack and is captured by reference, so this relies on RunBehindWindow
    // returning only after the worker has ended. Success is read directly afterwards.
    RunBehindWindow(shown, [&params] { ConnectThreadProc(params); });
    return params.Success == 1;
}

void ConnectThreadProc(TConnectParams& Params) {
    // Clears a cancel left from earlier; otherwise wakeAndConnect would stop before its first
    // attempt.
    Delay.SetAborted(false);
    GuardUnhandled([&Params] { RunConnectSequence(Params); },
                   [](const QString& text) {
                       // After a cancel an error is taken as its consequence and not shown.
                       if (!Delay.Aborted())
                           ThreadSafeMessageBox(QStringLiteral("Unhandled error occured"), text,
                                                MB_OK | MB_ICONERROR, true);
                   });
    // Cleared again, so that a cancel of this run does not affect the next user of Delay.
    Delay.SetAborted(false);
    Delay.Reset();
    // Reported last, when the worker has nothing more to do. The result is 1 for a finished
    // connect and 3 for any other end, a cancel included.
    TF10GuiUpdate::SetModalResult(Params.Success == 1 ? 1 : 3);
}

void RunConnectSequence(TConnectParams& Params) {
    // The steps use CurrentLogger without testing it, so a missing model has to be stopped here.
    // ConnectThreadProc runs this under GuardUnhandled, which turns the exception into a message.
    if (!CurrentLogger)
        throw AppError(QStringLiteral("No recorder model chosen"));
    // The body is empty on purpose. Each pass makes a new ConnectRun, which starts again at step 1
    // with the model that CheckRecorderType has switched to.
    while (ConnectRun(Params).Run() == RunEnd::Restart) {
    }
}

// --- Flag and check routines -------------------------------------------------------------------

void SetEepromVersionFlags() {
    const uint8_t fw = firmware();
    // At most one of the three flags is set: firmware 12 to 14 sets the first, 15 to 17 the
    // second, 22 and later the third. Versions below 12 and 18 to 21 set none. The bands apply to
    // model 0, and both callers test for that model first.
    CurrentRecorder().Type0FirmwareBand12 = fw >= 12 && fw <= 14;
    CurrentRecorder().Type0FirmwareBand15 = !CurrentRecorder().Type0FirmwareBand12 && fw >= 15 && fw <= 17;
    CurrentRecorder().Type0BurstFirmware = !CurrentRecorder().Type0FirmwareBand12 && !CurrentRecorder().Type0FirmwareBand15 && fw >= 22;
}

// Finds the variant from register 1 of the given image. The firmware comes from CurrentLogger, not
// from the image, so it must be set before the call, as ApplyRidVersionFlags and
// ApplyMidVersionFlags do.
void ApplyRidSubType(std::span<const uint8_t> Image) {
    CurrentLogger->ConnectedTVariant = false;
    CurrentRecorder().VariantIndex = 0;
    const int m = modelNr();
    const uint8_t fw = firmware();
    // A model 4 from firmware 17 on is variant 1 without a look at register 1; with firmware 16 it
    // goes through the tests below.
    if (m == 4 && fw >= 17) {
        CurrentLogger->ConnectedTVariant = true;
        CurrentRecorder().VariantIndex = 1;
        return;
    }
    // These recorders keep index 0 whatever register 1 holds. A model 2 is shut out up to firmware
    // 10 and can be a variant from 11 on.
    if (!LoggerHasTVariant[model()] || m == 3 || m == 24 || m == 27 || (m == 2 && fw <= 10))
        return;
    switch (imageReg(Image, 1)) {
    case 16:
        CurrentRecorder().VariantIndex = 1;
        break;
    case 32:
        CurrentRecorder().VariantIndex = 2;
        break;
    case 64:
        CurrentRecorder().VariantIndex = m == 25 ? 4 : 3;
        break;
    default:
        break;
    }
    // The flag follows the index, so a value of register 1 other than 16, 32 or 64 means no
    // variant.
    CurrentLogger->ConnectedTVariant = CurrentRecorder().VariantIndex != 0;
}

void ApplyEepromTypeFlags(std::span<const uint8_t> Image) {
    const uint8_t type = imageReg(Image, 11);
    const int m = modelNr();
    // Assigned for each model, not only the matching one, so a flag set for an earlier recorder
    // goes off.
    CurrentRecorder().EepromExtFlags[EepromExtModel5] = m == 5 && type == 11;
    CurrentRecorder().EepromExtFlags[EepromExtModel2] = m == 2 && type == 11;
    CurrentRecorder().EepromExtFlags[EepromExtModel25] = m == 25 && type == 2;
    if (m != 0)
        return;
    SetEepromVersionFlags();
    CurrentRecorder().EepromExtFlags[EepromExtModel0First] = false;
    CurrentRecorder().EepromExtFlags[EepromExtModel0Second] = false;
    // The same type byte counts differently by firmware: 15 sets the first flag only in the band
    // 12 to 14, while 23 and 31 count only in 15 to 17 and from 22 on. Firmware 16 with type 31
    // sets the second flag; firmware 13 with type 31 sets none.
    if (CurrentRecorder().Type0FirmwareBand12) {
        CurrentRecorder().EepromExtFlags[EepromExtModel0First] = type == 15;
    } else if (CurrentRecorder().Type0FirmwareBand15 || CurrentRecorder().Type0BurstFirmware) {
        CurrentRecorder().EepromExtFlags[EepromExtModel0First] = type == 23;
        CurrentRecorder().EepromExtFlags[EepromExtModel0Second] = type == 31;
    }
}

bool ApplyOldLayoutFlags() {
    // Works from the model, firmware and serial number already in CurrentLogger, so these have to
    // be set first.
    const int m = modelNr();
    const uint8_t fw = firmware();
    const uint32_t serial = CurrentLogger->SerialNumber;
    // Only the connected model's entry can be set: the others' recorders are not here.
    CurrentRecorder().OldRidLayoutFlags.fill(false);
    if (DecodingRulesOf(m, fw).OldIdLayout)
        if (const auto index = OldRidLayoutIndex(model()))
            CurrentRecorder().OldRidLayoutFlags[static_cast<std::size_t>(*index)] = true;
    // The limits differ in kind: 549 is still on the legacy protocol and 550 is not. A model 2
    // needs both a serial number below 1000 and firmware below 8, so 999 with firmware 7 qualifies
    // and 1000 does not.
    CurrentRecorder().LegacyProtocol = m == 0 && serial <= 549;
    CurrentRecorder().Type2LegacyWrite = m == 2 && serial < 1000 && fw < 8;
    return CurrentRecorder().Type2LegacyWrite;
}

void SetBinTempCorrectionFlags() {
    const uint8_t fw = firmware();
    // Firmware 4 is split by serial number, and for the magnetic part only: 534 gets neither
    // correction, 535 the magnetic one. From firmware 5 on both are set.
    CurrentRecorder().MagBinTempCorrection = fw >= 5 || (fw == 4 && CurrentLogger->SerialNumber >= 535);
    CurrentRecorder().AccBinTempCorrection = fw >= 5;
}

void ApplyRidVersionFlags() {
    // Firmware and serial number come first, because the three calls after them derive their flags
    // from these values.
    setFirmware(imageReg(CurrentRecorder().RidImage, 9));
    SetSerialNumberFromRid();
    ApplyRidSubType(CurrentRecorder().RidImage);
    ApplyEepromTypeFlags(CurrentRecorder().RidImage);
    ApplyOldLayoutFlags();
}

void ApplyMidVersionFlags() {
    // Takes the version from the measurement's image. The serial number is not set here, so
    // ApplyOldLayoutFlags works with the one CurrentLogger already has.
    setFirmware(imageReg(CurrentRecorder().MidImage, 9));
    ApplyRidSubType(CurrentRecorder().MidImage);
    ApplyEepromTypeFlags(CurrentRecorder().MidImage);
    ApplyOldLayoutFlags();
    CurrentRecorder().MidSequenceNumber = static_cast<uint16_t>(imageReg(CurrentRecorder().MidImage, 43) + 256 * imageReg(CurrentRecorder().MidImage, 44));
    CurrentRecorder().MidSequenceText = QString::number(CurrentRecorder().MidSequenceNumber);
    // The sequence number stands directly before the recorder's name: number 12 of recorder N
    // gives the base 12N in the data folder, to which the extensions are added.
    CurrentRecorder().MidBase = DataFolders().GetDataPath() + CurrentRecorder().MidSequenceText + CurrentLogger->RecorderName;
}

void RecorderTypeNameByCode(uint8_t Code, QString& Name) {
    for (int m = 0; m < LoggerTypeCount; ++m) {
        if (LoggerEpIdCodesA[m] == Code || LoggerEpIdCodesB[m] == Code) {
            Name = LoggerTypeTable[m].DisplayName;
            return;
        }
    }
    // ReportRecorderTypeError compares the name with this exact text to decide on its hint, so the
    // two have to be changed together.
    Name = QStringLiteral("Unknown type");
}

// Expects the identity reply in IoBuffer. True lets the run go on, either because the code fits
// the model or because the user accepts an unknown type under the current model. False ends the
// run, and RestartConnect then tells whether the type was changed and a new pass is due.
bool CheckRecorderType() {
    const uint8_t code = replyTypeCode();
    const TLoggerType current = model();
    if (code == LoggerEpIdCodesA[current] || code == LoggerEpIdCodesB[current])
        return true;
    // The search runs through the whole table, so of several models with the same code the last is
    // taken, whereas RecorderTypeNameByCode stops at the first.
    int found = -1;
    for (int m = 0; m < LoggerTypeCount; ++m)
        if (LoggerEpIdCodesA[m] == code || LoggerEpIdCodesB[m] == code)
            found = m;
    const QString caption = QStringLiteral("EP-type error");
    if (found < 0)
        return VornMessageBox(QStringLiteral("The recorder is an unknown type!") + CR +
                                  QStringLiteral("Continue anyway?"),
                              caption, MB_YESNO | MB_ICONERROR) == IDYES;
    const TLoggerType foundModel = ToLoggerType(found);
    if (CurrentLogger->IsAllowedType(foundModel)) {
        const int answer = VornMessageBox(QStringLiteral("The recorder is not of the active type") + CR +
                                              QStringLiteral("Change recorder type to ") +
                                              LoggerTypeTable[foundModel].DisplayName + QStringLiteral("?"),
                                          caption, MB_YESNO | MB_ICONERROR);
        if (answer == IDYES) {
            // The model change closes the port; the restart opens it again as it was.
            const QString port = Form2.ComPortNumber;
            const int32_t baud = Form2.ComBaudRate;
            ShellWindow().ChangeRecorderType(foundModel, true);
            CurrentRecorder().RestartConnect = true;
            Form2.ComPortNumber = port;
            Form2.ComBaudRate = baud;
        }
        return false;
    }
    VornMessageBox(QStringLiteral("The recorder is not supported"), caption, MB_OK | MB_ICONERROR);
    return false;
}

// Only informs: the connect goes on after either box, and both can appear in turn.
void CheckRecorderVersion() {
    const TLoggerType m = model();
    const uint8_t fw = firmware();
    const QString edition = EditionName(EditionIndex);
    if (fw > LoggerMaxKnownFirmware[m])
        VornMessageBox(QStringLiteral("This recorder version ") + CurrentRecorder().FirmwareText +
                           QStringLiteral(" is not recognized by ") + edition + QStringLiteral(".") + CR +
                           QStringLiteral("Some new functions may not be supported by this version of ") +
                           edition,
                       QStringLiteral("Please update ") + edition, MB_OK | MB_ICONINFORMATION);
    // 0 means that no edition is excluded; another value names the one edition that gets the
    // message.
    const uint8_t unrecognisedIn = DecodingRulesOf(m, fw).UnrecognisedInEdition;
    if (unrecognisedIn != 0 && EditionIndex == unrecognisedIn)
        VornMessageBox(QStringLiteral("This recorder version ") + CurrentRecorder().FirmwareText +
                           QStringLiteral(" is not recognized by ") + edition + QStringLiteral("."),
                       QStringLiteral("Please use ") + EditionName(1), MB_OK | MB_ICONINFORMATION);
}

// Shows the version from FirmwareText, so setFirmware has to have run on the same reply. It
// releases the port itself, which leaves the caller nothing to do but return.
void ReportRecorderTypeError(uint8_t Code) {
    QString name;
    RecorderTypeNameByCode(Code, name);
    const QString hint = name == QStringLiteral("Unknown type")
                             ? QStringLiteral("Consider checking for ") + EditionName(EditionIndex) +
                                   QStringLiteral(" updates")
                             : QString();
    VornMessageBox(QStringLiteral("The recorder is a type ") + name + QStringLiteral(" version ") +
                       CurrentRecorder().FirmwareText + CR + hint + CR + QStringLiteral("Terminating connection!"),
                   QStringLiteral("Recorder type error"), MB_OK | MB_ICONERROR);
    TF10GuiUpdate::SetStatusBar(QString(), 2);
    releasePort();
}

// Puts the connect state back to its starting values, including some that Run does not clear in
// step 1, such as WizardPortChosen, RetrieveUserDefined and the retrieval switches. The memory
// images are not touched.
void ResetConnect() {
    CurrentRecorder().FirmwareText.clear();
    CurrentRecorder().ConnectionTimeText.clear();
    CurrentRecorder().RestartConnect = false;
    CurrentRecorder().Type2LegacyWrite = false;
    CurrentRecorder().Type0FirmwareBand12 = CurrentRecorder().Type0FirmwareBand15 = CurrentRecorder().Type0Firmware13 = false;
    CurrentRecorder().Type2NewBoard = false;
    CurrentRecorder().MagBinTempCorrection = CurrentRecorder().AccBinTempCorrection = false;
    CurrentRecorder().CrcFailButReadsEqual = CurrentRecorder().MddFileFound = false;
    CurrentRecorder().DataInRecorder = CurrentRecorder().RecorderWasMeasuring = CurrentRecorder().DataAlreadyRetrieved = CurrentRecorder().NoDataToRetrieve = false;
    CurrentRecorder().RciWritten = CurrentRecorder().ReadBackCompareFailed = CurrentRecorder().RetrieveUserDefined = CurrentRecorder().WizardPortChosen = false;
    CurrentRecorder().LineBreakChar = QChar(13);
    CurrentRecorder().RetrieveSwitches = TRetrieveSwitches{};
    windowSlot.Reset();
    headlessWindow.Clear();
}

#include "operations/Data2PC.h"

#include "conversion/Conv.h"
#include "conversion/ConversionOutputs.h"
#include "conversion/GpsConvert.h"
#include "conversion/ConversionSettings.h"
#include "conversion/LinearEstimationSettings.h"
#include "conversion/MidDecoder.h"
#include "conversion/OffsetSettings.h"
#include "core/BoxesOnThisThread.h"
#include "core/Checksums.h"
#include "core/CurrentFiles.h"
#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "core/EventLog.h"
#include "core/FileGroupListener.h"
#include "core/GroupUtils.h"
#include "recorder/IdDecoding.h"
#include "core/MB.h"
#include "core/Statistics.h"
#include "core/VornMessage.h"
#include "link/Com4.h"
#include "link/Delay.h"
#include "link/RawDataFile.h"
#include "operations/Connect.h"
#include "operations/RecorderSettingsFiles.h"
#include "recorder/MemoryImages.h"
#include "operations/RecorderState.h"
#include "operations/RetrievalReport.h"
#include "operations/SettingsTools.h"
#include "operations/UplDef.h"
#include "operations/WorkerWindow.h"
#include "platform/AppError.h"
#include "platform/FileAccess.h"
#include "platform/FileCommit.h"
#include "recorder/Recorder.h"
#include "core/LoggerType.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <cstdint>

#include <atomic>
#include <cmath>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <system_error>

TConversionStatSettings ConversionStatSettings;

namespace {

const QChar CR = QChar(13);
const QString UnhandledCaption = QStringLiteral("Unhandled error occured");

// --- The conversion service ------------------------------------------------------------------

std::shared_ptr<IConversionService> registeredService;
TStandardConversionService standardService;

// --- The progress window ---------------------------------------------------------------------

// The stand-in has no progress bar or block statistics.
class HeadlessRDWindow final : public THeadlessWindow<IRDWindow> {
public:
    void EnableBlockStats(bool) override {}
    void SetLabel(TRDLabel, const QString&) override {}
    void SetProgressPosition(int) override {}
    void SetProgressMax(int) override {}
};

HeadlessRDWindow headlessWindow;
TWindowSlot<IRDWindow> windowSlot(headlessWindow);
std::atomic<bool> cancelAllowed{true};
// The user stopped this run's download: later errors are not put to the user in a box.
std::atomic<bool> userCancelled{false};
// The last retrieval's conversion wrote its files.
std::atomic<bool> retrievedConverted{false};

IRDWindow& currentWindow() {
    return windowSlot.Current();
}

// --- Small helpers -----------------------------------------------------------------------------

using RecorderState::boxPanelText;
using RecorderState::firmware;
using RecorderState::imageReg;
using RecorderState::isModel;
using RecorderState::model;
using RecorderState::modelNr;
using RecorderState::releasePort;

void addLine(const QString& text) {
    TData2PC_GuiUpdate::AddLine(text);
}
void replaceLast(const QString& text) {
    TData2PC_GuiUpdate::ReplaceLastLine(text);
}

// The port released by family, the status panel, then the communication fault box.
void failureEnd(const QString& faultText) {
    releasePort();
    TData2PC_GuiUpdate::SetStatusBar(boxPanelText(), 2);
    ShowCommError(faultText);
}

// An error the user must hear of: the box with its text (not after a user's cancel) and
// always a log line.
void reportUnhandled(const QString& text) {
    EventLog::Write(UnhandledCaption + QStringLiteral(": ") + text);
    if (!Delay.Aborted() && !userCancelled.load())
        VornMessageBox(text, UnhandledCaption, MB_OK | MB_ICONERROR);
}

int32_t measurementsIn(int32_t bytes) {
    const float perMeasurement = LoggerBytesPerMeasurement[model()];
    if (!(perMeasurement > 0) || bytes <= 0)
        return 0;
    int32_t n = static_cast<int32_t>(std::trunc(static_cast<double>(bytes) / perMeasurement));
    if (LoggerHasTVariant[model()] && CurrentLogger->IsTVariant() && EditionIndex != 3)
        n *= 2;
    return n;
}

void setRetrievedCounts(int32_t measurements) {
    CurrentRecorder().RetrievedBytes = Form2.Download.BytesReceived;
    CurrentRecorder().RetrievedBytesText = QString::number(CurrentRecorder().RetrievedBytes);
    CurrentRecorder().RetrievedMeasurements = measurements;
    CurrentRecorder().RetrievedMeasurementsText = QString::number(CurrentRecorder().RetrievedMeasurements);
}

// The measurement's ID file, written when the sequence has none yet.
void ensureMidFile() {
    if (!QFileInfo::exists(CurrentRecorder().MidBase + QStringLiteral(".MID"))) {
        CopyRidToMid();
        static_cast<void>(WriteMidFile());
    }
}

// The MIT step with its progress line; a failure is logged with its reason.
void mitStep(const QString& text, bool withStatistics) {
    addLine(text);
    const bool ok = WriteMitFile(CurrentRecorder(), withStatistics);
    replaceLast(text + (ok ? QStringLiteral(".. OK") : QStringLiteral(".. Fault")));
    if (!ok)
        EventLog::Write(text + QStringLiteral(".. Fault ") + RetrievalReportErrorText());
}

// Step 15: the sequence's recorder group keeps a copy of the decimal raw values.
void groupHandoffDab() {
    // The group's copy is an extra: a failure is told but the retrieval goes on.
    GuardUnhandled(
        [] {
            ForMemberOfSequence(CurrentRecorder().MidSequenceNumber, static_cast<uint16_t>(CurrentLogger->SerialNumber), model(),
                                [](TGroupMember& Member) { StoreDabInGroup(Member); });
        },
        reportUnhandled);
}

// A download that did not finish left what came in <name>.part: it becomes the raw file (the
// earlier one is already kept under its number). A download that brought nothing leaves no
// raw file: an empty one would only become a numbered copy of nothing at the next retrieval.
void keepPartialDownload(const QString& dadFile) {
    const QString part = dadFile + QStringLiteral(".part");
    const QFileInfo partInfo(part);
    if (!partInfo.exists())
        return;
    if (partInfo.size() == 0) {
        QFile::remove(part);
        return;
    }
    // The earlier raw file went to its number before the download: whatever is at the name now
    // came since, and stays. The reason names the file it is about.
    QString reason;
    if (!RenameFile(part, dadFile, reason, TReplace::Never))
        EventLog::Write(QStringLiteral("Partial data not kept: ") + reason);
}

// A download that came through with nothing (an empty memory) leaves no raw file either, once
// the conversion has told the user it was empty.
void dropEmptyRawFile(const QString& dadFile) {
    // Only an empty raw file of the program's own: anything else at the name stays as it is.
    if (!WhyNotReadable(dadFile).isEmpty() || QFileInfo(dadFile).size() != 0)
        return;
    std::error_code ec;
    if (!std::filesystem::remove(QFile::encodeName(dadFile).toStdString(), ec) && ec)
        EventLog::Write(QStringLiteral("Empty data file not removed: ") + dadFile + QStringLiteral(": ") +
                        QString::fromStdString(ec.message()));
}

// The minima and maxima of the conversion's channels 2..7 for the statistics models.
void takeStatisticsSettings() {
    const TChannelStatisticsSet& stats = ConversionChannelStats();
    for (int i = 0; i < 6; ++i) {
        const TChannelStatistics& c = stats.Channel[static_cast<std::size_t>(i + 2)];
        ConversionStatSettings.Min[i] = c.RawMin;
        ConversionStatSettings.Max[i] = c.RawMax;
    }
    ConversionStatSettings.Set = true;
}

enum class Outcome { Completed, Cancelled, Failed };

// --- The run -------------------------------------------------------------------------------------

class RetrieveRun {
public:
    explicit RetrieveRun(Data2PCThread& worker) : worker_(worker) {}
    void Run();

private:
    bool identity();
    bool backup(const QString& dadFile);
    void download(const QString& dadFile);
    void convert(const QString& midFile);
    void settingsWriteBack();
    void reconnect();

    Data2PCThread& worker_;
    TRetrieveParams& params() { return worker_.Params; }
    bool crcFailed_ = false;
    bool partial_ = false;
    bool cancelled_ = false;
    bool abortedAtOutcome_ = false;
    QString faultText_;
    QString downloadException_;
    Outcome outcome_ = Outcome::Failed;
};

bool RetrieveRun::identity() {
    addLine(QStringLiteral("Retrieving recorder ID"));
    const bool read = LoggerAckedIdRead[model()] ? ReadAcked(cmdReadEpId, 4) : ReadNoAck(cmdReadEpId, 4);
    if (!read) {
        replaceLast(QStringLiteral("Retrieving recorder ID.. Fault"));
        failureEnd(QStringLiteral("Fault retrieving recorder ID"));
        return false;
    }
    replaceLast(QStringLiteral("Retrieving recorder ID.. OK"));

    addLine(QStringLiteral("Testing ID"));
    if (CheckRecorderIdReply()) {
        replaceLast(QStringLiteral("Testing ID..  OK"));
        return true;
    }
    replaceLast(QStringLiteral("Testing ID..  Fault"));
    TData2PC_GuiUpdate::SetStatusBar(QString(), 2);
    const int answer = VornMessageBox(QStringLiteral("The ID does not match!") + CR + QStringLiteral("Continue anyway?"),
                                      QStringLiteral("Recorder ID error"), MB_YESNO | MB_ICONERROR);
    if (answer == IDYES)
        return true;
    releasePort();
    return false;
}

bool RetrieveRun::backup(const QString& dadFile) {
    QString error;
    if (BackupOldDadFile(dadFile, &error))
        return true;
    const QString text = error + CR + QStringLiteral("No data was retrieved");
    EventLog::Write(text);
    VornMessageBox(text, QStringLiteral("File handle error"), MB_OK | MB_ICONERROR);
    return false;
}

void RetrieveRun::download(const QString& dadFile) {
    bool ok = false;
    try {
        if (modelNr() == 0 && CurrentRecorder().LegacyProtocol) {
            TData2PC_GuiUpdate::EnableBlockStats(false);
            worker_.SetElapsedTime(QString());
            worker_.SetTotalTime(QString());
            worker_.SetReceivedPacks(QString());
            worker_.SetResentPacks(QString());
            worker_.SetRequestedPacks(QString());
            worker_.SetReceiveErrors(QString());
            ok = DumpMemoryToFile(CurrentRecorder().RequestedByteCount, dadFile, worker_);
        } else {
            TData2PC_GuiUpdate::EnableBlockStats(true);
            worker_.SetElapsedTime(QStringLiteral("0"));
            worker_.SetTotalTime(QStringLiteral("1"));
            worker_.SetReceivedPacks(QStringLiteral("0"));
            worker_.SetResentPacks(QStringLiteral("0"));
            worker_.SetRequestedPacks(QString());
            worker_.SetReceiveErrors(QStringLiteral("0"));
            ok = RetrieveBlocksToFile(CurrentRecorder().RequestedByteCount, dadFile, modelNr(), worker_, cmdDownload);
        }
    } catch (const AppError& e) {
        downloadException_ = e.text();
    } catch (const std::exception& e) {
        downloadException_ = QString::fromLocal8Bit(e.what());
    }
    // A download broken off by an error is a failed download, never a completed one.
    if (!downloadException_.isEmpty()) {
        ok = false;
        if (Form2.LastComError == rceOk || Form2.LastComError == rceCancelled)
            Form2.LastComError = rceReceiveError;
    }
    outcome_ =
        ok ? Outcome::Completed : (Form2.LastComError == rceCancelled ? Outcome::Cancelled : Outcome::Failed);
}

void RetrieveRun::reconnect() {
    addLine(QStringLiteral("Reconnecting to the recorder"));
    bool connected = false;
    for (int attempt = 1; attempt <= 5 && !connected; ++attempt) {
        connected = ReconnectRecorder(model());
        if (!connected && attempt == 2) {
            CloseComPort();
            Delay.Wait(4000);
        }
    }
    if (!CurrentRecorder().RecorderOnline || !connected) {
        replaceLast(QStringLiteral("Reconnecting to the recorder.. Fault"));
        failureEnd(QString());
        return;
    }
    replaceLast(QStringLiteral("Reconnecting to the recorder.. OK"));
}

void RetrieveRun::settingsWriteBack() {
    const uint8_t mode = imageReg(CurrentRecorder().RidImage, 45);
    if ((modelNr() == 0 && CurrentRecorder().LegacyProtocol) || (mode != 0 && mode != 3))
        return;
    const TLoggerType m = model();
    const uint8_t fw = firmware();
    // A cancel cannot cut the write short: the button is off, and any earlier abort is gone.
    Delay.SetAborted(false);
    Delay.Reset();
    addLine(QStringLiteral("Updating settings to recorder"));
    Delay.Wait(1000);
    const auto model23Old = OldRidLayoutIndex(KvoHeartNr);
    const bool model23OldLayout = model23Old && CurrentRecorder().OldRidLayoutFlags[static_cast<std::size_t>(*model23Old)];
    bool ok = false;
    if (isModel({25, 26, 29, 31, 33}) || (m == KvoHeartNr && !model23OldLayout)) {
        ClearIoBuffer(1);
        Form2.IoBuffer[1] = 2;
        ok = WriteAcked(cmdUpdateSettings, 1, 1);
    } else {
        // Retrieved.
        ok = RecorderState::writeSettingsFromRid(
            2, true, FirmwareAtLeast(fw, LoggerFirmwareMinA[m]) || (m == KvoTiltNr && fw >= 5));
    }
    replaceLast(RecorderState::settingsWriteLine(ok));
    if (!ok)
        RecorderState::reportSettingsWriteFault();
}

void RetrieveRun::convert(const QString& midFile) {
    // 13. Conversion set-up.
    addLine(QStringLiteral("Converting the data"));
    TData2PC_GuiUpdate::ShowWait(QStringLiteral("Converting data(DAD->DAT)"));
    if (modelNr() == 0 && firmware() < 11)
        CloseComPort();
    ConversionSettings().OorDvCorrection = 0;
    ConversionSettings().OorUvCorrection = 0;

    // 14. Conversion.
    TConvertDataArgs args;
    args.MeasurementFileName = midFile;
    args.Reconversion = false;
    args.TempOffsetOn = ConversionSettings().TempOffset.AtRetrieve;
    args.PressOffsetOn = ConversionSettings().PressOffset.AtRetrieve;
    args.TiOffsetOn = ConversionSettings().TiOffset.AtRetrieve;
    args.LightOffsetOn = ConversionSettings().LightOffset.AtRetrieve;
    args.SalOffsetOn = ConversionSettings().SalOffset.AtRetrieve;
    args.TempLinearEstimationOn = ConversionSettings().TempLinearEstimation.AtRetrieve;
    args.TiLinearEstimationOn = ConversionSettings().TiLinearEstimation.AtRetrieve;
    args.WithReport = true;
    TConversionOorRecords oor;
    bool converted = false;
    // The conversion tells why it failed only in its boxes; the log gets their text too, so that
    // the retrieval's line after it does not read as a success.
    QStringList conversionBoxes;
    {
        // The wait window goes whatever the conversion does.
        struct HideWaitGuard {
            ~HideWaitGuard() { TData2PC_GuiUpdate::HideWait(); }
        } hideWait;
        IConversionService& service = ConversionService();
        TBoxesOnThisThread boxes;
        if (model() == KvoGPSNr && firmware() > 9)
            converted = service.ConvertGpsData(CurrentRecorder(), args, oor);
        else
            converted = service.ConvertData(CurrentRecorder(), args, oor);
        conversionBoxes = boxes.Texts();

        // 15. The sequence's recorder group keeps the raw values.
        groupHandoffDab();
    }

    // 16. Conversion outcome.
    retrievedConverted.store(converted);
    if (converted) {
        replaceLast(QStringLiteral("Converting the data.. OK"));
        if (abortedAtOutcome_)
            VornMessageBox(QStringLiteral("Retrieved data converted to DAT-file"),
                           QStringLiteral("Data retrieval canceled"), MB_OK | MB_ICONWARNING);
        else if (crcFailed_ || partial_ || cancelled_)
            VornMessageBox(QStringLiteral("Data converted to DAT-file"), QStringLiteral("Partial Data Retrieved"),
                           MB_OK | MB_ICONWARNING);
        mitStep(QStringLiteral("Making the MIT file"), true);
        if (isModel({11, 12, 14, 17, 18, 19, 20}))
            takeStatisticsSettings();
        RecorderSettingsFiles().WriteConversionStatistics();
    } else {
        replaceLast(QStringLiteral("Converting the data.. Fault"));
        QString failure = QStringLiteral("Converting the retrieved data failed");
        if (!conversionBoxes.isEmpty())
            failure += QStringLiteral(": ") + conversionBoxes.join(CR);
        EventLog::Write(failure);
        // Only a download that came through is called OK; after a failed one its fault line
        // and box stand.
        if (outcome_ == Outcome::Completed) {
            addLine(QStringLiteral("Data Retrieved OK."));
            addLine(QStringLiteral("But an error occured in the data-conversion!"));
        }
    }

    // 17. Conversion report: committed with the converted files, so there is one exactly when
    // they are there. A failed conversion keeps the earlier report and says nothing of a new one.
    if (converted) {
        addLine(QStringLiteral("Making the CIT file"));
        replaceLast(QStringLiteral("Making the CIT file.. OK"));
    }
}

void RetrieveRun::Run() {
    // 1. Start.
    CurrentRecorder().ReadBackCompareFailed = false;
    Delay.Reset();
    TData2PC_GuiUpdate::EnableCancel(true);

    // 2, 3. Identity.
    if (!identity())
        return;

    // 4. Keep the previous raw file and report.
    const QString midFile = CurrentFiles().MidFileName();
    const QString dadFile = QFileInfo(midFile).path() + QLatin1Char('/') + QFileInfo(midFile).completeBaseName() +
                            QStringLiteral(".DAD");
    if (!backup(dadFile))
        return;

    // 5, 6. What to download.
    if (params().QuickRetrieve)
        CurrentRecorder().RequestedByteCount = 200;
    else if (params().UseUserByteCount && CurrentRecorder().RetrieveUserDefined)
        CurrentRecorder().RequestedByteCount = CurrentRecorder().RetrieveUserByteCount;
    else
        CurrentRecorder().RequestedByteCount = CurrentRecorder().MemoryUsedBytes;
    worker_.SetProgressMax(CurrentRecorder().RequestedByteCount);
    worker_.SetProgressPosition(0);
    addLine(QStringLiteral("Retrieving data"));
    worker_.SetReceivedBytes(QStringLiteral("0"));
    worker_.SetRequestedBytes(QString::number(CurrentRecorder().RequestedByteCount));

    // 7. Download.
    download(dadFile);

    // 8. Outcome. From here on a cancel would only cut the conversion or the write-back short.
    abortedAtOutcome_ = Delay.Aborted();
    TData2PC_GuiUpdate::EnableCancel(false);
    if (outcome_ == Outcome::Cancelled || abortedAtOutcome_)
        userCancelled.store(true);
    // What came is converted and reported even after a cancel: the abort has done its work.
    Delay.SetAborted(false);
    Delay.Reset();
    if (outcome_ != Outcome::Completed)
        keepPartialDownload(dadFile);
    switch (outcome_) {
    case Outcome::Completed:
        replaceLast(QStringLiteral("Retrieving data..  OK"));
        break;
    case Outcome::Cancelled:
        replaceLast(QStringLiteral("Retrieving data..  Stopped by user"));
        cancelled_ = true;
        break;
    case Outcome::Failed: {
        replaceLast(QStringLiteral("Retrieving data..  Fault"));
        // The raw file could not take the data: which file and why (a full disk, a folder that
        // cannot be written) go in the window and the fault box.
        const QString fileError = Form2.LastComError == rceFileCreate ? LastDownloadFileError() : QString();
        if (!fileError.isEmpty())
            addLine(fileError);
        setRetrievedCounts(measurementsIn(Form2.Download.BytesReceived));
        if (!params().QuickRetrieve)
            mitStep(QStringLiteral("Making the MIT file"), false);
        faultText_ = QStringLiteral("Number of Data Retrieved: ") + CurrentRecorder().RetrievedMeasurementsText;
        if (!fileError.isEmpty())
            faultText_ = fileError + CR + faultText_;
        if (Form2.LastComError == rceCrcErrors && downloadException_.isEmpty())
            crcFailed_ = true;
        else
            partial_ = true;
        ensureMidFile();
        break;
    }
    }

    // 9. A quick retrieval ends here.
    if (params().QuickRetrieve) {
        if (!downloadException_.isEmpty())
            reportUnhandled(downloadException_);
        return;
    }

    // 10. Until the run has come through, the data does not count as retrieved.
    CurrentRecorder().NoDataToRetrieve = false;
    CurrentRecorder().DataAlreadyRetrieved = false;

    // 11. Counts.
    int32_t measurements = measurementsIn(Form2.Download.BytesReceived);
    if (CurrentRecorder().PendingValid1 || CurrentRecorder().PendingValid2)
        ++measurements;
    setRetrievedCounts(measurements);
    ensureMidFile();

    // 12. First report.
    mitStep(QStringLiteral("Making the 1. MIT file"), false);

    // 13-17. The conversion, unless nothing came: there is no raw file then, and the
    // download's fault is the one the user is told.
    if (outcome_ == Outcome::Completed || Form2.Download.BytesReceived > 0)
        convert(midFile);
    dropEmptyRawFile(dadFile);

    // 18. A download that did not complete ends here.
    if (!downloadException_.isEmpty()) {
        releasePort();
        TData2PC_GuiUpdate::SetStatusBar(boxPanelText(), 2);
        reportUnhandled(downloadException_);
        return;
    }
    if (partial_) {
        failureEnd(faultText_);
        return;
    }
    if (crcFailed_) {
        ShowCommError(faultText_);
        return;
    }
    if (cancelled_)
        return;

    // 19. The download completed and everything before came through: the data is retrieved.
    CurrentRecorder().NoDataToRetrieve = true;
    CurrentRecorder().DataAlreadyRetrieved = true;
    if ((modelNr() == 0 && firmware() < 11) || CurrentRecorder().LegacyProtocol) {
        reconnect();
        if (!CurrentRecorder().RecorderOnline)
            return;
    }

    // 20. Tell the recorder, unless nothing came: a run that ends "failed" must not mark it.
    if (CurrentRecorder().RetrievedBytes > 0)
        settingsWriteBack();

    // 21. The schedule of the retrieved sequence.
    ConversionSettings().UseMidIntervals = true;
    DecodeMidSchedule(false);
    MidDecoder().DecodeMidStartTime(false);
}

} // namespace

bool RetrievalCancelAllowed() {
    return cancelAllowed.load();
}

bool RetrievedDataConverted() {
    return retrievedConverted.load();
}

int32_t RetrievedMeasurementsFor(int32_t Bytes) {
    return CurrentLogger ? measurementsIn(Bytes) : 0;
}

// --- Conversion service ----------------------------------------------------------------------------

bool TStandardConversionService::ConvertData(TRecorder& Recorder, const TConvertDataArgs& Args,
                                             TConversionOorRecords& Oor) {
    return ::ConvertData(Recorder, Args, Oor);
}
bool TStandardConversionService::ConvertGpsData(const TRecorder& Recorder, const TConvertDataArgs& Args,
                                                TConversionOorRecords& Oor) {
    return ::ConvertGpsData(Recorder, Args, Oor);
}

IConversionService& ConversionService() {
    return registeredService ? *registeredService : standardService;
}
void SetConversionService(std::shared_ptr<IConversionService> Service) {
    registeredService = std::move(Service);
}
void ResetConversionService() {
    registeredService.reset();
}

void InstallConversionGroupHandoff() {
    SetConversionGroupHandoff([](const QString& DatFileName) {
        if (!CurrentLogger)
            return;
        // The group's copy is an extra: a failure is told, the conversion stands.
        GuardUnhandled(
            [&DatFileName] {
                ForMemberOfSequence(CurrentRecorder().MidSequenceNumber, static_cast<uint16_t>(CurrentLogger->SerialNumber),
                                    CurrentLogger->GetLoggerType(),
                                    [&DatFileName](TGroupMember& Member) { StoreDatInGroup(Member, DatFileName); });
            },
            reportUnhandled);
    });
}

// --- Window plumbing ---------------------------------------------------------------------------------

void SetRDWindow(IRDWindow* Window) {
    windowSlot.Set(Window);
}
void UnregisterRDWindow(IRDWindow* Window) {
    windowSlot.Unregister(Window);
}
void ResetRDWindow() {
    windowSlot.Reset();
    cancelAllowed.store(true);
    userCancelled.store(false);
}

void TData2PC_GuiUpdate::AddLine(const QString& Text) {
    OnGuiThread([Text] { currentWindow().AddLine(Text); });
}
void TData2PC_GuiUpdate::ReplaceLastLine(const QString& Text) {
    OnGuiThread([Text] { currentWindow().ReplaceLastLine(Text); });
}
void TData2PC_GuiUpdate::EnableBlockStats(bool Enabled) {
    OnGuiThread([Enabled] { currentWindow().EnableBlockStats(Enabled); });
}
void TData2PC_GuiUpdate::EnableCancel(bool Enabled) {
    cancelAllowed.store(Enabled);
    OnGuiThread([Enabled] { currentWindow().EnableCancel(Enabled); });
}
void TData2PC_GuiUpdate::SetModalResult(int Result) {
    OnGuiThread([Result] { currentWindow().SetModalResult(Result); });
}
void TData2PC_GuiUpdate::SetLabel(TRDLabel Label, const QString& Text) {
    OnGuiThread([Label, Text] { currentWindow().SetLabel(Label, Text); });
}
void TData2PC_GuiUpdate::SetProgressPosition(int Value) {
    OnGuiThread([Value] { currentWindow().SetProgressPosition(Value); });
}
void TData2PC_GuiUpdate::SetProgressMax(int Value) {
    OnGuiThread([Value] { currentWindow().SetProgressMax(Value); });
}
void TData2PC_GuiUpdate::SetStatusBar(const QString& Text, int Panel) {
    OnGuiThread([Text, Panel] { currentWindow().SetStatusBar(Text, Panel); });
}
void TData2PC_GuiUpdate::ShowWait(const QString& Text) {
    ShowConverting(Text);
}
void TData2PC_GuiUpdate::HideWait() {
    CloseWait();
}

// --- Worker ----------------------------------------------------------------------------------------

void Data2PCThread::SetRequestedBytes(const QString& Text) {
    TData2PC_GuiUpdate::SetLabel(TRDLabel::TByteTxt, Text);
}
void Data2PCThread::SetReceivedBytes(const QString& Text) {
    TData2PC_GuiUpdate::SetLabel(TRDLabel::RByteTxt, Text);
}
void Data2PCThread::SetRequestedPacks(const QString& Text) {
    TData2PC_GuiUpdate::SetLabel(TRDLabel::TpacksTxt, Text);
}
void Data2PCThread::SetReceiveErrors(const QString& Text) {
    TData2PC_GuiUpdate::SetLabel(TRDLabel::RErrorsTxt, Text);
}
void Data2PCThread::SetResentPacks(const QString& Text) {
    TData2PC_GuiUpdate::SetLabel(TRDLabel::ResentPacksTxt, Text);
}
void Data2PCThread::SetReceivedPacks(const QString& Text) {
    TData2PC_GuiUpdate::SetLabel(TRDLabel::RPacksTxt, Text);
}
void Data2PCThread::SetElapsedTime(const QString& Text) {
    TData2PC_GuiUpdate::SetLabel(TRDLabel::RTimeTxt, Text);
}
void Data2PCThread::SetTotalTime(const QString& Text) {
    TData2PC_GuiUpdate::SetLabel(TRDLabel::TTimetxt, Text);
}
void Data2PCThread::SetProgressMax(int Value) {
    progressMax_ = Value;
    TData2PC_GuiUpdate::SetProgressMax(Value);
}
void Data2PCThread::SetProgressPosition(int Value) {
    LastPosition = Value;
    TData2PC_GuiUpdate::SetProgressPosition(Value);
}

void Data2PCThread::Execute() {
    Delay.SetAborted(false);
    userCancelled.store(false);
    GuardUnhandled([this] { DoWork(); }, reportUnhandled);
    TData2PC_GuiUpdate::HideWait();
    Delay.SetAborted(false);
    Params.BytesRetrieved = GetProgressPosition();
    Params.BytesRequested = GetProgressMax();
    Params.ModalResult = Params.BytesRetrieved > 0 ? 1 : 3;
    TData2PC_GuiUpdate::SetModalResult(Params.ModalResult);
}

void TRetrieveData::DoWork() {
    if (!CurrentLogger)
        throw AppError(QStringLiteral("No recorder model chosen"));
    RetrieveRun(*this).Run();
}

void RetrieveThreadProc(TRetrieveParams& Params) {
    TRetrieveData worker(Params);
    worker.Execute();
}

int32_t RetrieveRecorderData(uint8_t UseUserByteCount, uint8_t QuickRetrieve) {
    TRetrieveParams params;
    params.UseUserByteCount = UseUserByteCount;
    params.QuickRetrieve = QuickRetrieve;
    ResetConversionResults();
    retrievedConverted.store(false);
    IRDWindow& shown = currentWindow();
    shown.Clear();
    RunBehindWindow(shown, [&params] { RetrieveThreadProc(params); });
    if (ConversionResults().Valid)
        ShowOorSummary(ConversionResults().TotalDvOorCount, ConversionResults().TotalUvOorCount);
    Delay.Reset();
    if (params.BytesRetrieved > 0)
        EventLog::Write(QStringLiteral("Recorder data retrieved: ") + QString::number(params.BytesRetrieved) +
                        QStringLiteral(" of ") + QString::number(params.BytesRequested) + QStringLiteral(" bytes"));
    else
        EventLog::Write(QStringLiteral("Failed to retrieve recorder data"));
    return params.BytesRetrieved;
}

// --- Keeping the previous files -----------------------------------------------------------------------

bool BackupOldDadFile(const QString& DadFileName, QString* ErrorText) {
    auto fail = [ErrorText](const QString& text) {
        if (ErrorText)
            *ErrorText = text;
        return false;
    };
    // Only a keeping that was begun says so; a name that stops the retrieval before leads its text.
    auto notKept = [&fail](const QString& text) {
        return fail(QStringLiteral("The previous data file could not be kept:") + CR + text);
    };
    // The two renames are one step: a run killed between them (or in a conversion's commit) left
    // a record beside the files, and what it began is completed or undone before anything else.
    const QString record = CommitRecordPath(DadFileName);
    TCommitError error;
    const TCommitTable table = MeasurementCommitTable();
    switch (RecoverCommit(record, table, error)) {
    case TRecovery::Completed:
        EventLog::Write(QStringLiteral("Retrieval: completed the interrupted commit of the files of ") + DadFileName);
        break;
    case TRecovery::Undone:
        EventLog::Write(QStringLiteral("Retrieval: undid the interrupted commit of the files of ") + DadFileName);
        break;
    case TRecovery::Failed:
        return fail(error.File + QStringLiteral(": ") + error.Reason + CR +
                    QStringLiteral("The interrupted commit of the files of ") + DadFileName +
                    QStringLiteral(" cannot be finished"));
    case TRecovery::Refused:
        return fail(RefusedRecordText(record, error));
    case TRecovery::Stopped:
        return fail(DadFileName + QStringLiteral(": stopped"));
    case TRecovery::None:
        break;
    }
    const QFileInfo dad(DadFileName);
    const QString folder = dad.path() + QLatin1Char('/');
    const QString name = dad.fileName();
    const QString mitName = dad.completeBaseName() + QStringLiteral(".MIT");
    const QString mitFile = folder + mitName;
    // Nothing is moved while a name the retrieval writes holds anything but a regular file (a
    // link to a file elsewhere, a FIFO): the download would go there, or wait for ever. What is
    // there is the user's, so the box says what to do with it.
    for (const QString& file : {DadFileName, mitFile, TRawDataFile::PartFileName(DadFileName)}) {
        if (const QString why = WhyNotReplaceable(file); !why.isEmpty())
            return fail(file + QStringLiteral(": ") + why + CR +
                        QStringLiteral("Remove or rename it and retrieve again"));
    }
    if (NothingAt(DadFileName))
        return true;
    for (int n = 1; n <= LastKeptNumber; ++n) {
        const QString prefix = QString::number(n) + QLatin1Char('#');
        const QString newDad = folder + prefix + name;
        const QString newMit = folder + prefix + mitName;
        if (!NothingAt(newDad) || !NothingAt(newMit))
            continue;
        std::vector<TCommitRename> renames{{DadFileName, newDad}};
        if (!NothingAt(mitFile))
            renames.push_back({mitFile, newMit});
        switch (CommitRenames(record, table, TCommitKind::Rename, renames, error)) {
        case TCommitResult::Done:
            return true;
        case TCommitResult::Stopped:
            return notKept(DadFileName + QStringLiteral(": stopped"));
        case TCommitResult::Failed:
        case TCommitResult::Unfinished:
            break;
        }
        // Both stay under the old names rather than apart.
        if (error.Unrecorded)
            return notKept(record + QStringLiteral(": the record of renaming ") + DadFileName +
                           QStringLiteral(" to ") + newDad + QStringLiteral(" could not be written: ") +
                           error.Reason);
        for (const TCommitRename& r : renames) {
            if (r.Target == error.File)
                return notKept(r.Source + QStringLiteral(": cannot be renamed to ") + r.Target +
                               QStringLiteral(": ") + error.Reason);
        }
        return notKept(error.File + QStringLiteral(": ") + error.Reason);
    }
    return notKept(DadFileName + QStringLiteral(": no free number up to ") + QString::number(LastKeptNumber));
}

void ResetData2PC() {
    CurrentRecorder().RequestedByteCount = 0;
    CurrentRecorder().RetrievedBytes = 0;
    CurrentRecorder().RetrievedBytesText.clear();
    CurrentRecorder().RetrievedMeasurements = 0;
    CurrentRecorder().RetrievedMeasurementsText.clear();
    ConversionStatSettings = {};
    registeredService.reset();
    windowSlot.Reset();
    cancelAllowed.store(true);
    userCancelled.store(false);
    retrievedConverted.store(false);
}

/*
 * Carries out the recorder commands: connect, retrieve, sleep, disconnect and start a sequence.
 * Windows, menus and status texts go through the IRecorderShellView passed in, while the device
 * work goes through a replaceable table of operations and a separately installed sleep object. A
 * connect can run straight on into a retrieval and then a multi-start, and a confirmed start can
 * first run a retrieval. The commands share the flags of CurrentRecorder(), Form2.CommBusy and
 * RidCrcTest. Retrieval, sleep and the confirmed start refuse while RecorderOnline is false, so a
 * connect has to come first.
 */
#include "app/RecorderCommands.h"

#include "app/MainWindowState.h"
#include "conversion/ConversionSettings.h"
#include "conversion/MidDecoder.h"
#include "core/CurrentFiles.h"
#include "core/CurrentLogger.h"
#include "core/DataFolders.h"
#include "core/EventLog.h"
#include "core/FileGroupListener.h"
#include "core/ProductionMode.h"
#include "core/GlobalVariables.h"
#include "core/GroupUtils.h"
#include "recorder/IdDecoding.h"
#include "core/ProgramTitle.h"
#include "recorder/SequenceTexts.h"
#include "core/ShellWindow.h"
#include "core/VornMessage.h"
#include "link/Com4.h"
#include "link/Delay.h"
#include "operations/Connect.h"
#include "operations/Data2PC.h"
#include "operations/EraseFlash.h"
#include "operations/ESM.h"
#include "recorder/ImageLoad.h"
#include "recorder/MemoryImages.h"
#include "recorder/RegisterDumps.h"
#include "operations/SM.h"
#include "operations/UplDef.h"
#include "sequence/NmsDefinition.h"
#include "recorder/Recorder.h"
#include "core/ConnectionOptions.h"
#include "core/ImageBytes.h"
#include "platform/AppError.h"
#include "platform/DateTime.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Fills the table with lambdas that forward to the real functions. A caller can replace a single
// entry through RecorderOperations() and get the whole set back with ResetRecorderOperations().
TRecorderOperations defaultOperations() {
    TRecorderOperations ops;
    ops.ConnectAndGetRecorderId = [](uint8_t Mode) { return ::ConnectAndGetRecorderId(Mode); };
    ops.RetrieveRecorderData = [](uint8_t User, uint8_t Quick) { return ::RetrieveRecorderData(User, Quick); };
    ops.RetrievedDataConverted = [] { return ::RetrievedDataConverted(); };
    ops.EditRetrieveOptions = [] { return ::EditRetrieveOptions(); };
    ops.EraseFlashMemory = [] { return ::EraseFlashMemory(); };
    // Decodes from the stored MID file when it loads, including the NMS settings. Without that
    // file the recorder's own RID image stands in for it, except in multi-start mode, where
    // nothing is decoded.
    ops.DecodeLastMeasurement = [](bool MultiStartMode) {
        if (LoadMidImage(CurrentFiles().MidFileName())) {
            CalcMeasCountFromImage(CurrentRecorder().MidImage);
            DecodeMidSchedule(false);
            MidDecoder().DecodeMidStartTime(false);
            MidDecoder().DecodeMidNmsSettings(2, false);
        } else if (!MultiStartMode) {
            CalcMeasCountFromImage(CurrentRecorder().RidImage);
            // The RID content has to be in the MID's place before the two decoding steps that
            // follow, otherwise they would work on whatever MID was there before.
            CopyRidToMid();
            DecodeMidSchedule(false);
            MidDecoder().DecodeMidStartTime(false);
        }
    };
    // The same RID fallback as in DecodeLastMeasurement, but unconditional and with the result
    // written to the MID file. RetrieveAndConvertData uses it when the recorder holds no data.
    ops.MeasurementFromIdMemory = [] {
        CopyRidToMid();
        DecodeMidSchedule(false);
        MidDecoder().DecodeMidStartTime(false);
        WriteMidFile();
    };
    // SequenceServices() is looked up at each call, not when the table is built, so services
    // exchanged later are still the ones used.
    ops.StartNewMeasurementSequence = [] { return SequenceServices().StartNewMeasurementSequence(); };
    return ops;
}

// Building the table at program start only stores lambdas. None of them runs then, so the order in
// which other globals are initialised does not matter here.
TRecorderOperations operations = defaultOperations();
// Empty until SetSleepOperations is called. The sleep code in this file tests it for null and
// returns false without it.
std::shared_ptr<ISleepOperations> sleepOperations;

QString recorderName() { return CurrentLogger ? CurrentLogger->RecorderName : QString(); }
// -1 without a current logger. Comparisons with a model number then simply fail, but the value
// must be tested for >= 0 before it indexes a per-model table.
int modelNumber() { return CurrentLogger ? static_cast<int>(CurrentLogger->GetLoggerType()) : -1; }

const QString NotOnlineText = QStringLiteral("The recorder is not on-line!\rStart by connecting to the recorder");

// The measurement's companion with Extension: the exact name first, then a file whose
// extension differs only in case.
QString companionFile(const QString& MidFile, const QString& Extension) {
    // completeBaseName drops only the last extension: "D/Run.1.MID" with ".CIT" gives
    // "D/Run.1.CIT", not "D/Run.CIT".
    const QFileInfo mid(MidFile);
    const QString exact = mid.path() + QLatin1Char('/') + mid.completeBaseName() + Extension;
    if (QFileInfo::exists(exact))
        return exact;
    const QDir dir(mid.path());
    // The whole name is compared in upper case, then startsWith demands the base name in its exact
    // case. For "Run" and ".CIT" the file "Run.cit" is accepted, while "run.cit" is not.
    const QString wanted = (mid.completeBaseName() + Extension).toUpper();
    for (const QString& name : dir.entryList(QDir::Files))
        if (name.toUpper() == wanted && name.startsWith(mid.completeBaseName()))
            return dir.filePath(name);
    // Nothing matched: the caller still gets the exact name, so a returned name is no proof that
    // the file exists.
    return exact;
}

void viewCompanion(IRecorderShellView& View, const QString& Base, const QString& Extension) {
    View.ViewTextFile(companionFile(Base, Extension));
}

// After a retrieval that brought bytes: recent list, settings file, archive, reports, data.
// A failing step is shown and the others still run. After a failed conversion its box has said
// why, and the converted files there are an earlier conversion's (or no file of ours): they are
// neither archived nor shown, only the retrieval report is.
void afterRetrieval(IRecorderShellView& View, bool ShowReports) {
    const QString mid = CurrentFiles().MidFileName();
    View.UpdateRecentMenu(QStringLiteral("LM"), mid);
    const QString iniError = View.WriteRecorderIni();
    // WriteRecorderIni and ArchiveConvertedFiles both report success as an empty string and
    // failure as the text to show.
    if (!iniError.isEmpty())
        VornMessageBox(iniError, QStringLiteral("Retrieve Data"), MB_OK | MB_ICONERROR);
    const bool converted = operations.RetrievedDataConverted();
    if (converted) {
        const QString archiveError = View.ArchiveConvertedFiles();
        if (!archiveError.isEmpty())
            VornMessageBox(archiveError, QStringLiteral("Retrieve Data"), MB_OK | MB_ICONERROR);
    }
    if (!ShowReports)
        return;
    viewCompanion(View, mid, QStringLiteral(".MIT"));
    if (!converted)
        return;
    viewCompanion(View, mid, QStringLiteral(".CIT"));
    // Model 7 has two further text files, shown after the conversion report and before the data
    // window.
    if (modelNumber() == 7) {
        viewCompanion(View, mid, QStringLiteral(".GPS"));
        viewCompanion(View, mid, QStringLiteral(".POS"));
    }
    if (View.ViewAfterRetrieval())
        View.ViewDataFile(mid, 1);
}

// Outside production mode nothing is asked and the answer is yes, so the models that can use the
// USB box get it without a question.
bool askUseUsb() {
    if (!ProductionMode)
        return true;
    return VornMessageBox(QStringLiteral("Use USB connection?"), QStringLiteral("Connect to Recorder"),
                          MB_YESNO | MB_ICONINFORMATION) == IDYES;
}

// Release: the recorder goes to sleep by itself once it is off the link.
bool releaseRecorder(IRecorderShellView& View, const QString& Caption, const QString& OffText) {
    TLogger::SetOffline();
    QString reason;
    // Models with a power cycle are only reported as disconnected. For the others the port power
    // is switched off here, followed by a wait of one second before the user is told to remove the
    // recorder.
    if (CurrentLogger && LoggerPowerCycle[CurrentLogger->GetLoggerType()]) {
        reason = QStringLiteral("it is disconnected");
    } else {
        View.SetStatusText(2, OffText);
        reason = QStringLiteral("it is removed from the communication box");
        PowerOffPort();
        Delay.Wait(1000);
    }
    VornMessageBox(QStringLiteral("The recorder is now off-line!\rIt will go into sleep mode when\r") + reason, Caption,
                   MB_OK | MB_ICONINFORMATION);
    View.SetStatusText(2, QStringLiteral("PowOn"));
    // The message box blocks until it is answered, so the port power returns only after the user
    // has been told to take the recorder off. Restoring it earlier could power a recorder that is
    // still in the box.
    RestorePortPower();
    return true;
}

// The recorder counts as off-line afterwards whether or not the update succeeded; only the return
// value tells the difference. CommBusy stays set on leaving and is cleared by
// PutRecorderInSleepMode.
bool updateAndSleep(IRecorderShellView& View, uint8_t ModeByte) {
    if (!sleepOperations)
        return false;
    Form2.CommBusy = true;
    const bool ok = sleepOperations->UpdateSettingsAndSleep(false, false, ModeByte, false, 0);
    TLogger::SetOffline();
    View.SetStatusText(2, QStringLiteral("PowOn"));
    return ok;
}

} // namespace

TRecorderOperations& RecorderOperations() { return operations; }
void ResetRecorderOperations() { operations = defaultOperations(); }

// The leading :: selects the free function. Without it the member would call itself without end.
bool TRecorderSleepOperations::ActivateSleepMode() { return ::ActivateSleepMode(); }
bool TRecorderSleepOperations::UpdateSettingsAndSleep(bool RunClockTest, bool ResetSeqNr, uint8_t ModeByte,
                                                      bool WriteBattery, uint16_t BatteryValue) {
    return ::UpdateSettingsAndSleep(RunClockTest, ResetSeqNr, ModeByte, WriteBattery, BatteryValue);
}

void SetSleepOperations(std::shared_ptr<ISleepOperations> Operations) { sleepOperations = std::move(Operations); }
void ResetSleepOperations() { sleepOperations.reset(); }
bool HasSleepOperations() { return sleepOperations != nullptr; }
// Dereferences the installed object, so HasSleepOperations() must be true before this is called.
ISleepOperations& SleepOperations() { return *sleepOperations; }

// AutoDataRetrieve decides: 0 answers yes and 1 answers no, both without a question, and any other
// value asks the user.
bool AskRetrieveRecorderData(IRecorderShellView& View) {
    switch (AutoDataRetrieve) {
    case 0:
        return true;
    case 1:
        return false;
    default: {
        bool remember = false;
        const bool yes = View.AskRemember(QStringLiteral("Retrieve recorder data?"), remember);
        // A remembered answer becomes the setting itself: yes is stored as 0, no as 1. The next
        // connect then takes one of the first two cases and asks nothing.
        if (remember) {
            AutoDataRetrieve = yes ? 0 : 1;
            View.WriteAppSettings();
        }
        return yes;
    }
    }
}

// The menu's way in. Clearing WizardPortChosen makes the session choose the port again, and option
// 0 with mode 0 turns on the folder and port checks as well as the questions.
bool RecorderConnectAndGetIDExecute(IRecorderShellView& View) {
    CurrentRecorder().WizardPortChosen = false;
    uint8_t option = 0;
    return ConnectRecorderSession(View, option, 0);
}

// A negative Mode suppresses the checks, the "already on-line" question and the multi-start. True
// means that a connection stands, also when the user declined to read the RID again. The model is
// taken before connecting, so steps 1 and 4 go by the recorder known until then.
bool ConnectRecorderSession(IRecorderShellView& View, uint8_t& Option, int Mode) {
    const int model = modelNumber();
    // 1. The port: the USB box for the models that can use it, else the serial port.
    if (!CurrentRecorder().WizardPortChosen) {
        // The USB question comes last in the condition, so it is put only for models 25, 31 and
        // 32. A "no" leads to the serial port like any other model.
        if ((model == 25 || model == 31 || model == 32) && askUseUsb()) {
            Form2.SelectUsbDevice();
            // Leaving the selection without a USB device ends the connect; it does not fall back
            // to the serial port.
            if (!Form2.UsesUsbDevice())
                return false;
        } else {
            Form2.ReleaseUsbDevice();
        }
    }
    // 2. Folders and port, from the menu only.
    if (Mode >= 0 && Option == 0) {
        if (!View.EnsureDirectory(TypeDataDir) || !View.CheckComConnection())
            return false;
    }
    // 3. Already on-line.
    if (CurrentRecorder().RecorderOnline) {
        // Without a user to ask, the existing session is kept and counts as success.
        if (Mode < 0)
            return true;
        if (VornMessageBox(QStringLiteral("The recorder is already on-line!\rWant to retrieve RID again?"),
                           QStringLiteral("Connect to Recorder"), MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
            return true;
        if (Form2.PortPowered) {
            CloseComPort();
            View.SetStatusText(2, QString());
            TLogger::SetOffline();
            Delay.Wait(Form2.Timings.PromptDelayMs);
        }
    }
    // 4. A power cycle before connecting, for the models the link powers.
    if (model >= 0 && LoggerPowerCycle[model] && Form2.PortPowered) {
        // The condition tests model >= 0 first because -1, the value without a logger, would read
        // in front of the LoggerPowerCycle table.
        CloseComPort();
        View.SetStatusText(2, QString());
        Delay.Wait(Form2.Timings.PromptDelayMs);
    }
    // 5. The connect sequence.
    Form2.CommBusy = true;
    // CommBusy was set just before, so every return from here on has to clear it. A failed connect
    // leaves caption, log and menus as they were.
    if (!operations.ConnectAndGetRecorderId(0)) {
        Form2.CommBusy = false;
        return false;
    }
    // 6, 7. Caption and log.
    const QString name = recorderName();
    View.SetCaption(MainCaption(ProgramTitle(), CurrentLogger ? CurrentLogger->GetDisplayName() : QString(),
                                name, DataFolders().GetDataPath()));
    QString line = QStringLiteral("Connected to recorder (") + name + QStringLiteral(") Mode: ") + GetRecorderModeText();
    if (!RidCrcTest)
        line += QStringLiteral(" CRC was disabled");
    EventLog::Write(line);

    // 8. The connected recorder's settings, reports and data.
    if (CurrentRecorder().RecorderOnline) {
        const QString rid = CurrentFiles().MainFormFiles().RidFileName;
        View.UpdateRecentMenu(QStringLiteral("LF"), rid);
        View.WriteAppSettings();
        View.SetRecorderFileItemsEnabled(false);
        if (CurrentLogger)
            CurrentLogger->NoRecorder = false;
        // Back to the whole range, so that a range chosen earlier does not limit the conversion of
        // this recorder's data.
        ConversionSettings().ConvertRange.AllData = true;
        View.ClearRecentMeasurements();
        if (CurrentLogger && QFileInfo::exists(CurrentLogger->GetIniFileName()))
            View.ReadRecorderIni();
        View.RefreshRecentMeasurementsMenu();
        View.ReadRecorderIni();

        // Either flag is enough to decode what is already known. Only NoDataToRetrieve also rules
        // out the offer to retrieve further down; DataAlreadyRetrieved alone does not.
        if (CurrentRecorder().NoDataToRetrieve || CurrentRecorder().DataAlreadyRetrieved)
            operations.DecodeLastMeasurement(View.MultiStartMode());

        viewCompanion(View, rid, QStringLiteral(".RIT"));
        viewCompanion(View, rid, QStringLiteral(".RCI"));
        // Shown only when the CRC test was off and mismatches were counted. The report is named
        // after the measurement's MID file, unlike the two before it, which belong to the RID.
        if (!RidCrcTest && CurrentRecorder().MedMddMismatchCount > 0)
            viewCompanion(View, CurrentFiles().MidFileName(), QStringLiteral(".DMD"));

        // AskRetrieveRecorderData stands last, so its question appears only when the four recorder
        // flags say there is something to fetch.
        if (CurrentRecorder().MeasurementCount > 0 && CurrentRecorder().DataInRecorder && CurrentRecorder().RecorderWasMeasuring && !CurrentRecorder().NoDataToRetrieve &&
            AskRetrieveRecorderData(View)) {
            if (operations.RetrieveRecorderData(0, 0) > 0)
                afterRetrieval(View, true);
            else if (!CurrentRecorder().RecorderOnline)
                View.SetRecorderFileItemsEnabled(true);
        }
    }

    // 9. Multi-start: the same sequence on each recorder connected in turn.
    if (View.MultiStartMode() && Mode >= 0) {
        if (VornMessageBox(View.MultiStartConfirmText(), QStringLiteral("Multi Start Mode"),
                           MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
            // Declining leaves multi-start mode altogether, yet the result is true because the
            // connection itself succeeded.
            View.SetMultiStartMode(false);
            Form2.CommBusy = false;
            return true;
        }
        View.StartRecorderNms();
    }
    Form2.CommBusy = false;
    return true;
}

// ShowReports is only read. True usually means that bytes arrived, but it is also returned when
// the user declines to fetch older data, so a caller that needs the data must check the recorder's
// flags as well.
bool RetrieveAndConvertData(IRecorderShellView& View, uint8_t& ShowReports, int Mode) {
    if (!View.EnsureDirectory(TypeDataDir))
        return false;
    if (!CurrentRecorder().RecorderOnline) {
        VornMessageBox(NotOnlineText, QStringLiteral("Retrieve Data"), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    EventLog::Write(QStringLiteral("Retrieving data from recorder (") + recorderName() + QLatin1Char(')'));

    const QString caption = QStringLiteral("Retrieve Data");
    if (!CurrentRecorder().RetrieveUserDefined && CurrentRecorder().MeasurementCount <= 0) {
        const int answer = VornMessageBox(
            QStringLiteral("There are no measurements to retrieve\rDo you want to retrieve older data?"), caption,
            MB_YESNOCANCEL | MB_ICONQUESTION);
        const QString none = QStringLiteral("No measurements to retrieve");
        // "No" counts as done, since there was nothing to fetch. Cancel, or leaving the options
        // dialog without accepting, returns false.
        if (answer == IDNO) {
            EventLog::Write(none);
            return true;
        }
        // The options dialog opens only after "Yes". Once it is accepted, the retrieval starts
        // without the second confirmation of the branch below.
        if (answer != IDYES || !operations.EditRetrieveOptions()) {
            EventLog::Write(none);
            return false;
        }
    } else if (CurrentRecorder().DataAlreadyRetrieved || CurrentRecorder().NoDataToRetrieve || CurrentRecorder().RetrieveUserDefined) {
        QString first;
        if (CurrentRecorder().DataAlreadyRetrieved || CurrentRecorder().NoDataToRetrieve)
            first = QStringLiteral("Data is already retrieved");
        else if (CurrentRecorder().MemoryUsedBytes != 0)
            first = QStringLiteral("Data retrieval according to user definition");
        else
            first = QStringLiteral("There is no data to load");
        QString count;
        if (CurrentRecorder().RetrieveUserDefined) {
            // A count of zero or less becomes 100. The value is stored before the question is put,
            // so it remains even if the user then cancels.
            if (CurrentRecorder().RetrieveUserByteCount <= 0)
                CurrentRecorder().RetrieveUserByteCount = 100;
            count = QString::number(CurrentRecorder().RetrieveUserByteCount);
        } else {
            count = CurrentRecorder().MeasurementCountText;
        }
        const QString dat = companionFile(CurrentFiles().MidFileName(), QStringLiteral(".DAT"));
        const QString note = QFileInfo::exists(dat)
                                 ? QStringLiteral("Note that previous data-file will be renamed/numbered and saved")
                                 : QString();
        const QString text = first + QStringLiteral("\rDo you want to retrieve data according to\ruser settings, i.e. ") +
                             count + QStringLiteral(" data.\r") + note;
        if (VornMessageBox(text, caption, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
            EventLog::Write(QStringLiteral("Data retrieval canceled by user"));
            return false;
        }
        // With no data in the recorder, the measurement's MID is built from the ID memory and
        // written to file before the retrieval starts.
        if (!CurrentRecorder().DataInRecorder)
            operations.MeasurementFromIdMemory();
    }

    // Measurements that are new, with no user definition in force, arrive here without any
    // question.
    Form2.CommBusy = true;
    const int32_t bytes = operations.RetrieveRecorderData(1, 0);
    bool result = false;
    if (bytes > 0) {
        // Mode -1 shows the reports whatever ShowReports holds; from 0 upwards ShowReports
        // decides; below -1 none appear. The result depends on the bytes alone, so a failed
        // conversion still returns true.
        afterRetrieval(View, Mode == -1 || (Mode >= 0 && ShowReports != 0));
        result = true;
    } else if (!CurrentRecorder().RecorderOnline) {
        View.SetRecorderFileItemsEnabled(true);
    }
    Form2.CommBusy = false;
    return result;
}

// Chooses among three ways: the sleep command of the legacy protocol, a settings update with a
// mode byte, or a plain release of the link. True means that the chosen way succeeded.
bool SleepModeActivation(IRecorderShellView& View) {
    const QString caption = QStringLiteral("Sleep Mode Activation");
    if (!CurrentRecorder().RecorderOnline) {
        VornMessageBox(NotOnlineText, caption, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // Only model 0 on the legacy protocol refuses outright while data is unretrieved. Other
    // recorders may go on once the user confirms.
    const bool legacy = modelNumber() == 0 && CurrentRecorder().LegacyProtocol;
    if (legacy && CurrentRecorder().DataInRecorder && !CurrentRecorder().NoDataToRetrieve) {
        VornMessageBox(QStringLiteral("The data in the recorder has not been retrieved\rRetrieve the data before putting "
                                      "the recorder to sleep"),
                       QStringLiteral("No data-retrieval"), MB_OK | MB_ICONWARNING);
        return false;
    }
    if (legacy) {
        if (!sleepOperations)
            return false;
        Form2.CommBusy = true;
        if (sleepOperations->ActivateSleepMode()) {
            View.SetStatusText(2, QStringLiteral("PowOn"));
            TLogger::SetOffline();
            return true;
        }
        // Wrong data or a failed read-back comparison means the recorder did answer, so it stays
        // on-line. After any other error the link is taken as lost.
        if (Form2.LastComError == rceWrongData || CurrentRecorder().ReadBackCompareFailed) {
            View.SetStatusText(2, QStringLiteral("On-line"));
        } else {
            View.SetStatusText(2, QString());
            TLogger::SetOffline();
        }
        return false;
    }
    // Data counts as retrieved only when both flags are set. With NoDataToRetrieve true but
    // DataAlreadyRetrieved false, for instance, the warning still appears.
    if (CurrentRecorder().DataInRecorder && !(CurrentRecorder().NoDataToRetrieve && CurrentRecorder().DataAlreadyRetrieved)) {
        if (VornMessageBox(QStringLiteral("The data in the recorder has not been retrieved\rWant to continue anyway?"),
                           QStringLiteral("No data-retrieval"), MB_OKCANCEL | MB_ICONWARNING) != IDOK)
            return false;
        // If the RID image yields no byte 45, the value is taken as 0 and the settings update with
        // mode 3 is used instead of the plain release.
        if (ImageByte(CurrentRecorder().RidImage, 45).value_or(0) == 3)
            return releaseRecorder(View, QStringLiteral("No data-retrieval"), QStringLiteral("PowOFF"));
        return updateAndSleep(View, 3);
    }
    if (!CurrentRecorder().DataInRecorder && CurrentRecorder().RecorderWasMeasuring)
        return updateAndSleep(View, 2);
    // Left over are recorders whose data has been fetched and those that hold none and were not
    // measuring. They are released without any settings being written.
    return releaseRecorder(View, caption, QStringLiteral("PowOff"));
}

// Returns true even when the sleep was refused or failed; only the log entry depends on it.
// CommBusy is cleared here for all the ways through SleepModeActivation, and the CRC test is
// switched on again for the next recorder.
bool PutRecorderInSleepMode(IRecorderShellView& View, uint8_t&, int) {
    if (SleepModeActivation(View))
        EventLog::Write(QStringLiteral("Disconnected recorder (") + recorderName() + QLatin1Char(')'));
    Form2.CommBusy = false;
    RidCrcTest = true;
    return true;
}

// Only closes the link and sends no sleep command. The message and the enabled file items follow
// even when there was nothing to close.
void DisconnectRecorder1Click(IRecorderShellView& View) {
    if (CurrentRecorder().RecorderOnline || Form2.PortPowered)
        CloseComPort();
    View.SetStatusText(2, QString());
    VornMessageBox(QStringLiteral("The recorder is off-line!"), QStringLiteral("Off-Line"), MB_OK | MB_ICONINFORMATION);
    View.SetRecorderFileItemsEnabled(true);
}

// A negative Mode drops only the final confirmation; the questions about unretrieved data are
// still put. Option is handed to the retrieval as its ShowReports.
bool ConfirmAndStartRecorder(IRecorderShellView& View, uint8_t& Option, int Mode) {
    const QString caption = QStringLiteral("Start New Measurement Sequence Activation");
    if (!View.EnsureDirectory(DataFolders().GetDataPath()))
        return false;
    if (!CurrentRecorder().RecorderOnline) {
        VornMessageBox(NotOnlineText, caption, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    const bool multi = View.MultiStartMode();
    if (!CurrentRecorder().NoDataToRetrieve && !multi) {
        if (VornMessageBox(QStringLiteral("The data in the recorder has not been retrieved\rDo you wish to retrieve it now?"),
                           QStringLiteral("Data in logger"), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
        // The retrieval's true is not enough, as it also covers a user who declined older data.
        // NoDataToRetrieve is therefore read again before the start may go on.
        if (!RetrieveAndConvertData(View, Option, Mode) || !CurrentRecorder().NoDataToRetrieve)
            return false;
    }
    // In multi-start mode unretrieved data does not force a retrieval; a warning that the user
    // accepts is sufficient.
    if (!CurrentRecorder().NoDataToRetrieve && !CurrentRecorder().DataAlreadyRetrieved && multi) {
        if (VornMessageBox(QStringLiteral("Start a new measurement sequence anyway?"), QStringLiteral("Data is Not Retrieved"),
                           MB_OKCANCEL | MB_ICONWARNING) != IDOK)
            return false;
    }
    if (Mode < 0)
        return View.StartRecorderNms();
    if (VornMessageBox(View.StartConfirmText(), caption, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return false;
    return View.StartRecorderNms();
}

// Builds the text of the start confirmation, with "\r" as line break. Multi gives a shorter form
// without the GPS details. It also works without a logger, when the model is -1 and the general
// layout is used.
QString StartSequenceConfirmText(bool Multi) {
    const int m = modelNumber();
    const bool gps = m == KvoGPSNr;
    const QString cr = QStringLiteral("\r");
    QString t =
        QStringLiteral("The recorder\u00B4s new measurement sequence settings are:   \r\rStart time: ") +
        FormatDateTime(u"ddddd tt", NmsDefinition().NmsStartDate + NmsDefinition().NmsStartTime);
    const bool moorlin = m >= 0 && LoggerMoorlinLayout[static_cast<TLoggerType>(m)];
    if (!NmsDefinition().NmsMultiInterval) {
        t += cr + QStringLiteral("Measurement interval [hms]: ") + MakeNmsIntervalText();
        if (gps && !Multi)
            t += cr + QStringLiteral("GPS def: ") + QString::number(NmsDefinition().NmsSingleInterval.Count) +
                 QStringLiteral("  Filter: ") + QString::number(NmsDefinition().NmsGpsOptions.DigitalFilter);
        return t;
    }
    if (Multi) {
        t += cr + QStringLiteral("  Recorder settings    : [hh:mm:ss] x  number") + cr + QString(45, u'-') + cr;
        // This layout has two interval lines and no sequence codes; the other models list the
        // intervals 1 to 7 and then the codes.
        if (moorlin)
            return t + IntervalLineText(1) + IntervalLineText(2);
        for (uint8_t k = 1; k <= 7; ++k)
            t += SequenceIntervalLineText(k);
        return t + QStringLiteral("\r\rMeasurement interval sequence: ") + SequenceCodesText();
    }
    if (moorlin)
        return t + cr + QStringLiteral(" Recorder settings           : [hh:mm:ss] x  number") + cr + QString(66, u'-') +
               cr + IntervalLineText(1) + IntervalLineText(2);
    // A GPS recorder has one more column, so its rule is lengthened by 7 dashes, from 45 to 52.
    t += cr + QStringLiteral("  Recorder settings     :[hh:mm:ss] x  number") +
         (gps ? QStringLiteral(" x  Secondary") : QString()) + cr + QString(45, u'-') +
         (gps ? QStringLiteral("-------") : QString()) + cr;
    for (uint8_t k = 1; k <= 7; ++k)
        t += SequenceIntervalLineText(k);
    t += QStringLiteral("\r\r  Measurement interval sequence: ") + SequenceCodesText() + cr;
    if (gps)
        t += QStringLiteral("  Digital filter: ") +
             QString::number(NmsDefinition().NmsGpsOptions.DigitalFilter);
    return t;
}

// CurrentLogger must be set, as it is used without a test. No question is asked here and the
// on-line state is not checked; ConfirmAndStartRecorder does both for its callers.
bool RunStartRecorderNms(IRecorderShellView& View) {
    const TLoggerType m = CurrentLogger->GetLoggerType();
    const auto serial = static_cast<uint16_t>(CurrentLogger->SerialNumber);
    // The number before the start; the new sequence is one higher. For the group check it is kept
    // within a byte, so 255 is followed by 0.
    const int sequence = CurrentLogger->SequenceNumber;
    // 1. A radio or transmitter recorder is started as a member of the current group.
    if (CurrentLogger->IsRadioOrTransmitter() && !AddSequenceToCurrentGroup(0, (sequence + 1) % 256, serial, m)) {
        // This return comes before CommBusy is set and before anything is sent, so the recorder
        // stays as it was.
        VornMessageBox(CurrentLogger->GetDisplayName() + QStringLiteral(" must be started in a group"), QString(),
                       MB_OK | MB_ICONERROR);
        return false;
    }

    // 2.
    Form2.CommBusy = true;
    const TStartSequenceResult r = operations.StartNewMeasurementSequence();
    const QString mdt = StartBasePath + QStringLiteral(".MDT");
    // Recorders of the box family show "PowOn" once they are off the link; for the others the
    // panel is emptied.
    const QString boxPanel = LoggerBoxFamily[m] ? QStringLiteral("PowOn") : QString();
    if (r.Ok) {
        // 3. The recorder now runs the sequence just started; the status bar names it.
        View.SetStatusText(1, QStringLiteral("Meas.seq.no: ") + QString::number(NmsDefinition().NewSequenceNumber));
        View.SetStatusText(2, boxPanel);
        TLogger::SetOffline();
        const QFileInfo rid(CurrentFiles().MainFormFiles().RidFileName);
        View.ViewTextFile(rid.path() + QLatin1Char('/') + rid.completeBaseName() + QStringLiteral(".RDT"));
        if (NmsDefinition().LastStartMs > 0)
            View.WriteAppSettings();
        RidCrcTest = true;
        // The group's copy is an extra: a failure is told, the start stands.
        try {
            ForMemberOfSequence(sequence + 1, serial, m, [](TGroupMember& Member) { StoreMddInGroup(Member); });
        } catch (const AppError& e) {
            EventLog::Write(e.text());
            VornMessageBox(e.text(), QString(), MB_OK | MB_ICONERROR);
        }
    } else if (Form2.LastComError == rceWrongData || CurrentRecorder().ReadBackCompareFailed || r.StartTimeInvalid ||
               r.Cancelled) {
        // 4. The recorder answered as it should: it stays connected.
        View.SetStatusText(2, QStringLiteral("On-line"));
        View.ViewTextFile(mdt);
    } else {
        // No sign of an answering recorder: it is treated as off-line, and the .MDT file is shown
        // just as in the case above.
        View.SetStatusText(2, boxPanel);
        TLogger::SetOffline();
        View.ViewTextFile(mdt);
    }
    // 5.
    Form2.CommBusy = false;
    return r.Ok;
}

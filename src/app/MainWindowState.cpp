/*
 * Saves and restores the session, builds the window's texts, and decides what happens at start-up
 * and on closing. The session is spread over the state struct, the global CurrentLogger and the
 * global TypeDataDir, so a save and its restore must cover the same fields. The start-up question
 * acts through a view interface, the close query through message boxes and a callback. In both,
 * the order of the calls is part of the rule.
 */
#include "app/MainWindowState.h"

#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "core/ProductionMode.h"
#include "core/GlobalVariables.h"
#include "core/ImageBytes.h"
#include "core/VornMessage.h"
#include "link/Com4.h"
#include "platform/FileAccess.h"
#include "recorder/Recorder.h"

#include <QFileInfo>

// An empty path stays empty, since a "/" appended to it would name the root folder. "/data"
// becomes "/data/", and "/data/" is kept, so file names can be appended directly.
void SetDataPath(TMainWindowState& State, const QString& Path) {
    State.DataPath = Path.isEmpty() || Path.endsWith(QLatin1Char('/')) ? Path : Path + QLatin1Char('/');
}

// Of State.Files only RidFileName and SeqNr are copied; its other members, ArchiveDir and
// NumberedCopy are not put back by a restore. A field added here needs its line in
// RestoreSessionState too.
TSessionState SaveSessionState(const TMainWindowState& State) {
    TSessionState s;
    s.PrevRecorderName = State.PrevRecorderName;
    // Without a logger the name is saved empty, and a restore that then finds a logger gives it
    // that empty name.
    s.RecorderName = CurrentLogger ? CurrentLogger->RecorderName : QString();
    s.RidFileName = State.Files.RidFileName;
    s.SeqNr = State.Files.SeqNr;
    s.TypeDir = State.TypeDir;
    s.TypeDataDir = TypeDataDir;
    s.DataPath = State.DataPath;
    s.UserDataDir = State.UserDataDir;
    s.RecentMeasurements = State.RecentMeasurements;
    return s;
}

// Puts back values, not objects: CurrentLogger still points to whatever logger is current at this
// moment, and only its name is set.
void RestoreSessionState(const TSessionState& Saved, TMainWindowState& State) {
    State.PrevRecorderName = Saved.PrevRecorderName;
    if (CurrentLogger)
        CurrentLogger->RecorderName = Saved.RecorderName;
    State.Files.RidFileName = Saved.RidFileName;
    State.Files.SeqNr = Saved.SeqNr;
    State.TypeDir = Saved.TypeDir;
    TypeDataDir = Saved.TypeDataDir;
    SetDataPath(State, Saved.DataPath);
    State.UserDataDir = Saved.UserDataDir;
    State.RecentMeasurements = Saved.RecentMeasurements;
}

// The data path part is added even when empty, and the caption then ends in " - ".
QString MainCaption(const QString& Title, const QString& DisplayName, const QString& RecorderName,
                    const QString& DataPath) {
    QString caption = Title + QStringLiteral(" - ") + DisplayName;
    if (!RecorderName.isEmpty())
        caption += QStringLiteral(" - ") + RecorderName;
    return caption + QStringLiteral(" - ") + DataPath;
}

QString PortPanelText(TLoggerType Model, bool ProductionMode, bool PortOpen, const QString& PortNumber) {
    const int m = static_cast<int>(Model);
    // Tested before PortOpen, so these models show "USB" with the port closed as well.
    if ((m == 25 || m == 31 || m == 32) && !ProductionMode)
        return QStringLiteral("USB");
    if (!PortOpen)
        return QStringLiteral("---");
    // A number is rebuilt from its value, so " 03 " shows as "COM3". Text that is no number is
    // taken as a device name: "/dev/ttyUSB0" shows as "ttyUSB0".
    const QString text = PortNumber.trimmed();
    bool isNumber = false;
    const int n = text.toInt(&isNumber);
    if (isNumber)
        return QStringLiteral("COM") + QString::number(n);
    const QString dev = QStringLiteral("/dev/");
    return text.startsWith(dev) ? text.mid(dev.size()) : text;
}

int DefaultRecorderNr(int Edition) { return Edition == 1 ? 7 : Edition == 3 ? 5 : 3; }

QString ImportDataFilePattern(int Edition) {
    if (Edition == 1)
        return QStringLiteral("*.DAT;*.DAB;*.TSD;*.ROC;*.BCD;*.BPD;*.A90;*.TNR;*.ACC;*.MAG");
    if (Edition == 3)
        return QStringLiteral("*.DAT;*.DAB;*.TSD;*.ROC;*.A90");
    return QStringLiteral("*.DAT;*.DAB;*.TSD;*.ROC;*.BPD;*.A90");
}

QString ImportBrowseCaption(int Edition) {
    // Built from the pattern function, so the caption names the same file types as the filter for
    // that edition.
    return QStringLiteral("Browse for Datafile to Import (") + ImportDataFilePattern(Edition) + QLatin1Char(')');
}

std::optional<QString> CreateFolderError(const QString& Folder) {
    // A folder there is taken as it is, one kept elsewhere through a link included; where there
    // is none, what else is at the name (a file, a dangling link, a FIFO) is named.
    if (QFileInfo(Folder).isDir())
        return std::nullopt;
    // Success is the missing value, so a caller tests whether there is a value and not whether the
    // text is empty.
    if (QString reason; !MakeFolder(Folder, reason))
        return QStringLiteral("Cannot create ") + Folder + QStringLiteral(": ") + reason;
    return std::nullopt;
}

QString GetRecorderModeText() {
    // The register may be absent from the image; that reads as "measurement", just as a value of 0
    // or 4 does.
    const auto mode = ImageByte(CurrentRecorder().RidImage, 45);
    return mode && *mode >= 1 && *mode <= 3 ? QStringLiteral("sleep") : QStringLiteral("measurement");
}

void RunStartupQuestion(int StartupValue, IStartupQuestionView& View) {
    switch (StartupValue) {
    case 0: {
        // Without a wizard there is nothing to offer; the question waits until there is one.
        if (!View.HasConnectionWizard())
            return;
        // Starts as false, so a view that leaves it untouched stores nothing.
        bool remember = false;
        if (View.AskRemember(QStringLiteral("Run recorder connection wizard?"), remember)) {
            // Stored before the wizard runs, so the choice holds however the wizard ends.
            if (remember)
                View.WriteStartupValue(2);
            View.RunConnectionWizard();
        } else if (remember) {
            // "No" opens the port only together with the remember box; a plain "No" does nothing,
            // and the question returns at the next start.
            View.WriteStartupValue(1);
            View.OpenRecorderPort();
        }
        return;
    }
    case 1:
        View.OpenRecorderPort();
        return;
    case 2:
        // A stored 2 without a wizard does nothing; it does not fall back to opening the port.
        if (View.HasConnectionWizard())
            View.RunConnectionWizard();
        return;
    default:
        return;
    }
}

// Checks run from strictest to mildest: a refusal without a choice, then the question for a
// powered port, then the plain question.
bool FormCloseQuery(const TCloseQueryInput& In) {
    const QString name = In.EditionName;
    if (In.RecorderOnline && In.LegacyProtocol) {
        VornMessageBox(QStringLiteral("The recorder is on-line!\rPlease put the recorder to sleep or start a new "
                                      "measurement sequence"),
                       QStringLiteral("Sorry!"), MB_OK | MB_ICONWARNING);
        return false;
    }
    if (In.PortPowered) {
        // The model is used as an index here, so it must lie within the LoggerPowerCycle table.
        const bool cable = LoggerPowerCycle[In.Model];
        const QString note = cable ? QStringLiteral("IMPORTANT!\rUnplug cable from recorder before quitting!") : QString();
        const int icon = cable ? MB_ICONWARNING : MB_ICONQUESTION;
        if (VornMessageBox(QStringLiteral("Quit ") + name + QStringLiteral("?\r") + note, QStringLiteral("Exit ") + name,
                           MB_OKCANCEL | icon) != IDOK)
            return false;
        // Runs only after OK, so a cancelled quit leaves the port's users working, and before
        // CloseComPort, so they end while the port is still there. The test is needed because
        // calling an empty std::function throws.
        if (In.BeforePortClose)
            In.BeforePortClose();
        CloseComPort();
        EventLog::Write(QStringLiteral("Closed ") + name);
        return true;
    }
    if (VornMessageBox(QStringLiteral("Quit ") + name + QLatin1Char('?'), QStringLiteral("Exit ") + name,
                       MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return false;
    // The callback runs for an unpowered port too, but this path neither closes the port nor
    // writes the log line.
    if (In.BeforePortClose)
        In.BeforePortClose();
    return true;
}

/*
 * Opens, changes, checks and searches the recorder's serial port, with the outcome told through
 * IPortCommandView: panel 2 gets a text, then ShowPortStatus refreshes the port panel. The port
 * itself is shared state in Form2 (ComPortNumber and PortPowered), so a function that tries
 * another port has to put the old number back when the user does not accept it. CheckComConnection
 * is the way in before a connect and falls through to SearchComPort only after a Yes. The
 * candidate list comes from a replaceable function.
 */
#include "app/PortCommands.h"

#include "core/CurrentLogger.h"
#include "core/LoggerType.h"
#include "core/VornMessage.h"
#include "link/Com4.h"
#include "link/ComSettings.h"
#include "link/Delay.h"
#include "recorder/Recorder.h"

#include <QString>

namespace {

TLoggerType currentModel() { return CurrentLogger ? CurrentLogger->GetLoggerType() : KvoBrivoNr; }

QStringList defaultCandidates() {
    QStringList ports;
    const QString currentDevice = ComPortDeviceName(Form2.ComPortNumber);
    // A port text that names no device counts as listed already, so "0" or an empty text is not
    // appended as a candidate after the loop.
    bool currentListed = currentDevice.isEmpty();
    for (const TSerialPortName& port : ListSerialPorts()) {
        const QString device = ComPortDeviceName(port.PortName);
        if (device.isEmpty())
            continue;
        // The current port is taken without a probe: SearchComPort asks for the list before it
        // closes the port, so this program may still hold it open. It is added as typed, trimmed,
        // not as the system lists it.
        if (device == currentDevice) {
            ports << Form2.ComPortNumber.trimmed();
            currentListed = true;
        } else if (ProbeComPort(device, 9600)) {
            ports << port.PortName;
        }
    }
    if (!currentListed)
        ports << Form2.ComPortNumber.trimmed();
    return ports;
}

TPortCandidates candidates = defaultCandidates;

} // namespace

QStringList SearchPortCandidates() { return candidates(); }
void SetPortCandidates(TPortCandidates Candidates) { candidates = std::move(Candidates); }
void ResetPortCandidates() { candidates = defaultCandidates; }

void OpenRecorderPort(IPortCommandView& View) {
    if (OpenComPort(currentModel())) {
        View.SetStatusText(2, QStringLiteral("PowOn"));
    } else {
        ShowCommError(QStringLiteral("Port disable /Power off!"));
        View.SetStatusText(2, QStringLiteral("-Off-"));
    }
    View.ShowPortStatus();
}

bool RecorderPortChosen() {
    return Form2.UsesUsbDevice() || !ComPortDeviceName().isEmpty();
}

void OpenChosenRecorderPort(IPortCommandView& View) {
    if (RecorderPortChosen())
        OpenRecorderPort(View);
    else
        View.ShowPortStatus();
}

void SettingsCommPortDefinitionExecute(IPortCommandView& View, const TComPortDialog& Dialog) {
    if (CurrentRecorder().RecorderOnline) {
        VornMessageBox(QStringLiteral("The recorder is on-line!\rBefore changing com ports the recorder must be off-line"),
                       QString(), MB_OK | MB_ICONWARNING);
        return;
    }
    // Both old values are kept before the dialog runs, because Cancel restores the number and
    // decides from wasPowered whether the port is opened again.
    const QString old = Form2.ComPortNumber;
    const bool wasPowered = Form2.PortPowered;
    bool powerOn = wasPowered;
    QString port = old;
    if (Dialog && Dialog(powerOn, port)) {
        Form2.ComPortNumber = port;
        View.WriteAppSettings();
        // Compared trimmed, so changing "COM3" to "COM3 " does not blink. The three texts of 100
        // ms each and the blank one after them are the four steps.
        if (port.trimmed() != old.trimmed() && powerOn) {
            const char* const steps[] = {"**   ", "   **", "*****"};
            for (const char* step : steps) {
                View.SetStatusText(2, QString::fromLatin1(step));
                View.Pause(100);
            }
            View.SetStatusText(2, QStringLiteral("     "));
        }
        if (powerOn) {
            OpenRecorderPort(View);
        } else {
            CloseComPort();
            View.SetStatusText(2, QStringLiteral("     "));
        }
    } else {
        Form2.ComPortNumber = old;
        // Reopening goes through OpenRecorderPort, so a port that no longer opens is reported even
        // though the dialog was cancelled.
        if (wasPowered)
            OpenRecorderPort(View);
        else
            Form2.PortPowered = false;
    }
    View.ShowPortStatus();
}

bool SearchComPort(IPortCommandView& View) {
    const TLoggerType model = currentModel();
    const QString question = LoggerBoxFamily[model] ? QStringLiteral("Did the yellow PC-lnk light turn on?")
                                                    : QStringLiteral("Is the VornCom cable connected to this port?");
    const QString remembered = Form2.ComPortNumber;
    const bool wasOpen = Form2.ComPort() != nullptr;
    // The list is taken before the port is closed and before the loop overwrites
    // Form2.ComPortNumber, since defaultCandidates reads the current port from there.
    const QStringList ports = candidates();
    CloseComPort();
    for (const QString& port : ports) {
        // OpenComPort is given only the model, so the candidate must stand in Form2 first. A
        // candidate that does not open is passed over without a box.
        Form2.ComPortNumber = port;
        if (!OpenComPort(model))
            continue;
        const int answer = VornMessageBox(port + QLatin1Char('\r') + question, QStringLiteral("Com Port Wizard"),
                                          MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) {
            // Nobody chose the port being asked about: the program goes back to the port the
            // status bar and the settings name, in the state it was in.
            CloseComPort();
            Form2.ComPortNumber = remembered;
            if (wasOpen)
                OpenRecorderPort(View);
            else
                View.ShowPortStatus();
            return false;
        }
        // Form2.ComPortNumber still holds the accepted candidate here, which is why saving the
        // settings now is enough to keep it.
        if (answer == IDYES) {
            View.SetStatusText(2, QStringLiteral("PowOn"));
            View.ShowPortStatus();
            View.WriteAppSettings();
            return true;
        }
    }
    // Reached when each candidate failed to open or was answered with No, and also when the list
    // was empty.
    Form2.ComPortNumber = remembered;
    CloseComPort();
    View.SetStatusText(2, QStringLiteral("-Off-"));
    View.ShowPortStatus();
    VornMessageBox(QStringLiteral("There are no other ports available, make sure that the cable/box is connected to "
                                  "the computer, turned on and not in use by any other program"),
                   QString(), MB_OK | MB_ICONWARNING);
    return false;
}

bool CheckComConnection(IPortCommandView& View) {
    // An abort left over from an earlier operation is cleared before the port is opened.
    Delay.Reset();
    Delay.SetAborted(false);
    if (OpenComPort(currentModel())) {
        View.SetStatusText(2, CurrentRecorder().RecorderOnline ? QStringLiteral("On-line") : QStringLiteral("PowOn"));
        View.ShowPortStatus();
        return true;
    }
    // The search opens and powers every port it finds: never one the user did not choose
    // without asking first.
    if (CommErrorBox(QString(), SearchOtherPortsQuestion(!ComPortDeviceName().isEmpty()),
                     MB_YESNO | MB_ICONERROR) == IDYES)
        return SearchComPort(View);
    View.SetStatusText(2, QStringLiteral("-Off-"));
    View.ShowPortStatus();
    return false;
}

QString SearchOtherPortsQuestion(bool PortWasChosen) {
    return PortWasChosen ? QStringLiteral("Search the other serial ports?")
                         : QStringLiteral("Search the serial ports?");
}

#pragma once
// The main window's port commands without widgets: opening the recorder's port, the
// "Serial Ports" definition with its blink and Cancel rules, the port search and the check
// in front of a connect. GUI thread only.
#include <QString>
#include <QStringList>
#include <functional>

// What the port commands ask of the main window.
class IPortCommandView {
public:
    virtual ~IPortCommandView() = default;
    virtual void SetStatusText(int Panel, const QString& Text) = 0;
    // Refreshes panel 3 from the port state.
    virtual void ShowPortStatus() = 0;
    // A short pause during which the window keeps painting.
    virtual void Pause(int Ms) = 0;
    virtual void WriteAppSettings() = 0;
};

// Opens the port for the current model: panel 2 "PowOn"; a port that cannot be opened gives
// the communication fault box with "Port disable /Power off!" and the port with the system's
// reason, and panel 2 "-Off-". The port number is kept either way. Then the port panel.
void OpenRecorderPort(IPortCommandView& View);

// True when there is a port to open: a USB box in use, or a port that names a device ("0" and
// an empty text name none).
bool RecorderPortChosen();
// OpenRecorderPort when a port is chosen; with none, only the port panel: nothing was asked for
// that could fail.
void OpenChosenRecorderPort(IPortCommandView& View);

// The "Communication Definition" dialog: in/out the power choice and the port text.
using TComPortDialog = std::function<bool(bool& PowerOn, QString& PortNumber)>;

// Settings > "Co&mmunication" > "Serial Ports". Refused while a recorder is on-line. OK stores
// the port and saves the settings; another port with power on blinks panel 2 in four steps
// before the port is opened; power off closes it. Cancel puts the old port and power back.
void SettingsCommPortDefinitionExecute(IPortCommandView& View, const TComPortDialog& Dialog);

// The ports the search offers: the listed ports the probe can open, then the current port
// when it is not among them (a typed path is never listed).
using TPortCandidates = std::function<QStringList()>;
QStringList SearchPortCandidates();
void SetPortCandidates(TPortCandidates Candidates);
void ResetPortCandidates();

// Offers each candidate that opens with the model's question ("Com Port Wizard",
// Yes/No/Cancel). Yes keeps it (settings saved); No goes on; Cancel stops with the old port
// back, reopened when it was open before (as OpenRecorderPort), else left closed. None
// accepted: the old port back, closed, panel 2 "-Off-" and the "no other ports" warning.
bool SearchComPort(IPortCommandView& View);

// In front of a connect: opens the port ("On-line" or "PowOn"). A port that does not open is
// named with the system's reason in a Yes/No box that asks before any other port is tried; Yes
// searches, No leaves panel 2 "-Off-" and false.
bool CheckComConnection(IPortCommandView& View);
// The box's question after the fault lines; "the other ports" when a port was chosen.
QString SearchOtherPortsQuestion(bool PortWasChosen);

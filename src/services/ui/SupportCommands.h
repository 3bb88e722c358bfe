#pragma once
// The update and ticket commands as the main window reaches them: Settings > "Options",
// Help > "Check for Updates", Help > "Submit Ticket" (and F1), and the windows the update check
// shows.
#include <QByteArray>
#include <functional>

class QWidget;
class Registry;

// The picture of the screen as JPEG bytes (the screen-capture module gives it).
using TScreenshotSource = std::function<QByteArray()>;

// Registers the selection and progress windows over Parent and the screenshot source.
void InstallSupportWindows(QWidget* Parent, Registry& Settings, TScreenshotSource Screenshot);
void RemoveSupportWindows();

// Everything above for the program's main window: the windows, the three menu hooks, F1 and the
// start-up update check (queued until the window is up). Remove before the window goes.
void InstallSupportCommands(QWidget* MainWindow, Registry& Settings);
void RemoveSupportCommands();

void OptionsCommand(QWidget* Parent, Registry& Settings);
void CheckForUpdatesMenuCommand(Registry& Settings);
// The whole ticket: picture, system information, compose, send under the status window, the
// outcome box; the zip kept as "ticket.zip" when sending failed. False when the compose window
// was already showing (a second F1) or was cancelled.
bool SubmitTicket(QWidget* Parent, Registry& Settings);

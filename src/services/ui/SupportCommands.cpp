/*
 * Ties the main window's menu hooks and F1 to the settings dialog, the update check and the ticket
 * flow. InstallSupportCommands sets the hooks and RemoveSupportCommands clears them; the hooks
 * hold the Registry by plain pointer, so it has to outlive them. The screenshot source and the
 * compose form are state of this file that SubmitTicket uses on each run. A ticket goes from
 * picture and system information through the compose form into a TTicketThread, whose result picks
 * the closing message.
 */
#include "services/ui/SupportCommands.h"

#include "core/ViewHooks.h"
#include "core/CurrentLogger.h"
#include "core/VornMessage.h"
#include "platform/AppPaths.h"
#include "platform/Registry.h"
#include "services/MultiDownloader.h"
#include "services/SystemInfo.h"
#include "services/Ticket.h"
#include "services/TicketThread.h"
#include "services/UpdateCheck.h"
#include "services/ui/ComposeTicket.h"
#include "services/ui/MultiDownloaderGUI.h"
#include "services/ui/ScreenCapture.h"
#include "services/ui/SettingsGUI.h"
#include "services/ui/StatusDebug.h"
#include "services/ui/UpdateGUI.h"

#include <QDir>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace {

// May be empty, before installation or after removal; SubmitTicket then goes on with an empty
// picture.
TScreenshotSource screenshotSource;
// Kept from one ticket to the next. The QPointer turns null when the form is destroyed elsewhere,
// so the next ticket builds a new one and the delete below does nothing.
QPointer<TComposeTicketForm> composeForm;

} // namespace

void InstallSupportWindows(QWidget* Parent, Registry&, TScreenshotSource Screenshot) {
    InstallUpdateSelectionWindow(Parent);
    InstallDownloaderWindow(Parent);
    screenshotSource = std::move(Screenshot);
}

void RemoveSupportWindows() {
    SetUpdateSelectionView({});
    tMultiDownloader::SetWindowFactory({});
    screenshotSource = {};
    delete composeForm;
}

void InstallSupportCommands(QWidget* MainWindow, Registry& Settings) {
    InstallSupportWindows(MainWindow, Settings, [] { return SaveScreenshotJpeg(); });
    QPointer<QWidget> window = MainWindow;
    Registry* settings = &Settings;
    SetViewHook(TViewHook::Update1Click, [window, settings] { OptionsCommand(window, *settings); });
    SetViewHook(TViewHook::CheckforUpdates1Click, [settings] { CheckForUpdatesMenuCommand(*settings); });
    SetViewHook(TViewHook::ZipSend1Click, [window, settings] { SubmitTicket(window, *settings); });
    InstallScreenCaptureKeys()->OnF1 = [window, settings] { SubmitTicket(window, *settings); };
    // Runs from the event loop, after the current start-up code has returned. With MainWindow as
    // context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, MainWindow, [settings] { StartUpdateCheck(*settings); });
}

// The hooks go first so that no command can start, then the check ends before the views it may
// call are taken away.
void RemoveSupportCommands() {
    SetViewHook(TViewHook::Update1Click, {});
    SetViewHook(TViewHook::CheckforUpdates1Click, {});
    SetViewHook(TViewHook::ZipSend1Click, {});
    if (TScreenCaptureKeys* keys = InstallScreenCaptureKeys())
        keys->OnF1 = {};
    EndUpdateCheck();
    RemoveSupportWindows();
}

void OptionsCommand(QWidget* Parent, Registry& Settings) {
    TSettingsGUI window(Settings, Parent);
    window.ShowModal();
}

void CheckForUpdatesMenuCommand(Registry& Settings) { CheckForUpdatesCommand(Settings); }

bool SubmitTicket(QWidget* Parent, Registry& Settings) {
    // A second F1 while composing does nothing.
    if (composeForm && composeForm->isVisible())
        return false;
    // Taken before the compose form opens, so the form does not cover the screen in the picture.
    const QByteArray picture = screenshotSource ? screenshotSource() : QByteArray();
    QByteArray info;
    TPrintDebug::WriteSystemInfo(info);
    // With no logger the arguments are true and false; CurrentLogger is tested before each use.
    const uint8_t mask =
        TicketRecorderDataMask(!CurrentLogger || CurrentLogger->NoRecorder, CurrentLogger && CurrentLogger->HasSequenceNumber());
    if (!composeForm)
        composeForm = new TComposeTicketForm(Settings, Parent);
    TTicket ticket;
    if (!composeForm->Execute(ticket, mask))
        return false;

    TTicketThread thread(ticket, info, picture);
    thread.SetSources(TTicketThread::CurrentSources());
    const QString host = Settings.ReadString(QStringLiteral("Support"), QStringLiteral("Host"), QString()).trimmed();
    const int port = Settings.ReadInteger(QStringLiteral("Support"), QStringLiteral("Port"), 9060);
    // The range is tested before the cast, which would turn 70000 into 4464. Here 0 and 70000 both
    // give 9060, while 8080 stays.
    thread.SetServer(host, static_cast<quint16>(port > 0 && port < 65536 ? port : 9060));
    const int result = TStatusDebugForm::ShowStatus(thread, Parent);
    // The thread object lives in this function and the failure branch still reads it, so its run
    // must be over first.
    thread.wait();
    // 1 means sent and anything higher cancelled; 0 or less is a failure, and only then is the zip
    // written.
    if (result == 1) {
        VornMessageBox(QStringLiteral("We have received your ticket request.\rA notification has been sent to your email"),
                       QString(), MB_OK | MB_ICONINFORMATION);
    } else if (result > 1) {
        VornMessageBox(QStringLiteral("Operation canceled"), QString(), MB_OK | MB_ICONINFORMATION);
    } else {
        const QString file = AppPaths::filePath(QStringLiteral("ticket.zip"));
        QString error;
        const QString address = Settings.ReadString(QStringLiteral("Support"), QStringLiteral("Address"), QString());
        if (thread.SaveZip(file, &error))
            VornMessageBox(TicketNotSentMessage(address, QDir::toNativeSeparators(file), thread.ErrorText()), QString(),
                           MB_OK | MB_ICONERROR);
        else
            VornMessageBox(QStringLiteral("Failed to send ticket!\rThe ticket could not be kept as ") +
                               QDir::toNativeSeparators(file) + QStringLiteral(": ") + error,
                           QString(), MB_OK | MB_ICONERROR);
    }
    return result == 1;
}

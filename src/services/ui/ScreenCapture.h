#pragma once
// Screenshots: the screen as the user sees it, saved as JPEG under the program folder's
// "Screenshots" on the PrintScreen key.
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>

// The whole screen; where the platform cannot grab it, the program's own visible top-level
// windows composed at their places. ForegroundOnly: the active window only.
QImage CaptureScreen(bool ForegroundOnly = false);
// The whole-screen capture as JPEG (the encoder's defaults); empty when nothing was captured.
QByteArray SaveScreenshotJpeg();

// The file a typed name is saved as: its file-name part only, with the extension ".JPG";
// empty for an empty (or folder-only) name.
QString ScreenshotFileName(const QString& Typed);
// AppPaths root + "/Screenshots".
QString ScreenshotFolder();

// Capture, ask "Set filename" (caption "Screenshot"), write Screenshots/<name>.JPG, replacing
// an existing file only once the new one is complete. Nothing is written for an empty name or
// a folder that cannot be made. The written file, or empty.
QString SaveScreenshotToFile();
// Tests replace the name question (empty answer: cancelled).
void SetScreenshotNameAsker(std::function<QString()> Asker);

// The application's key filter: PrintScreen released once runs SaveScreenshotToFile, however
// many widgets the key event passes. Installed on the application by the entry function.
class TScreenCaptureKeys : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Tests count the triggers instead of saving.
    std::function<void()> OnPrintScreen;
    // F1 released: the support ticket, once the ticket command is registered.
    std::function<void()> OnF1;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
};
// Installs one filter on the application (again: the same one); removed with the application.
TScreenCaptureKeys* InstallScreenCaptureKeys();

#pragma once
#include "core/LoggerType.h"
// The program's entry: everything main() builds before the message loop, in one place that the
// GUI tests call too. StartApplication runs the edition's start-up, creates the main window and
// the seams' widgets, shows the window and the splash, and queues the start-up question; the
// session's destruction unregisters every seam it registered.
#include "core/LoggerType.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QApplication;
class TMainForm;
class TAboutForm;
class MessageBoxPresenter;
class IFileDialogs;

struct TApplicationOptions {
    // Tests register their own presenter first and keep it.
    bool InstallMessagePresenter = true;
    // Ask the start-up question once the window is shown.
    bool StartupQuestion = true;
    // The recorder models the session allows; none: the edition's (model 2). Tests widen it to
    // drive the conversions of other models through the window.
    std::optional<RArrayOfLoggerType> AllowedModels;
    // The file dialogs the openers use; none: Qt's. Tests script them.
    std::shared_ptr<IFileDialogs> FileDialogs;
};

class TApplicationSession {
public:
    ~TApplicationSession();
    TMainForm& MainForm() { return *mainForm_; }
    TAboutForm* AboutBox() { return about_; }

private:
    friend std::unique_ptr<TApplicationSession> StartApplication(const QStringList&, const TApplicationOptions&, QString*);
    TApplicationSession() = default;
    std::shared_ptr<MessageBoxPresenter> presenter_;
    std::unique_ptr<TMainForm> mainForm_;
    TAboutForm* about_ = nullptr; // child of the main window
};

// Null when the start-up failed (a big-endian machine, a model table the program cannot serve,
// a folder that cannot be created); ErrorText then holds the message, which has been shown.
std::unique_ptr<TApplicationSession> StartApplication(const QStringList& Arguments, const TApplicationOptions& Options = {},
                                                      QString* ErrorText = nullptr);

// StartApplication, then the message loop; 1 when the start failed.
int RunApplication(QApplication& App);

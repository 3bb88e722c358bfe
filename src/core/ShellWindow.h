#pragma once
// What the recorder logic asks the main window to show. The application registers the window at
// start; tests register a fake. Every call may come from a worker thread: the implementation
// brings it to the GUI thread.
#include "core/LoggerType.h"

#include <QString>

class IShellWindow {
public:
    virtual ~IShellWindow() = default;
    // Marks the recorder off-line and enables the connect, new-type and select-recorder items.
    virtual void SetOffline() = 0;
    // Sets one panel of the main window's status bar; panel 3 refreshes the port panel instead.
    virtual void SetStatusText(int Panel, const QString& Text) = 0;
    // Shows the battery panel now as its one-second timer would: the estimate's battery figure
    // while the recorder is on-line, else nothing.
    virtual void ShowBatteryRemaining() = 0;
    // Makes TypeIndex the current model. From a worker this returns only once the change is done.
    virtual void ChangeRecorderType(TLoggerType TypeIndex, bool CloseChildren) = 0;
    // Opens a text file in a child viewer unless Skip; a missing file is reported to the user.
    virtual void ViewTextFile(const QString& FileName, bool Skip) = 0;
    // Enables or disables the "&Recorder" menu (an online frame holds it disabled while it runs).
    virtual void EnableRecorderMenu(bool Enabled) = 0;
};

// The registered window, or one that shows nothing and only clears the on-line flag.
IShellWindow& ShellWindow();
void SetShellWindow(IShellWindow* Window);
void ResetShellWindow();

// Any module marks the recorder off-line through this.
class TLogger {
public:
    static void SetOffline();
};

#pragma once
// What the recorder and conversion logic asks of the main window. The application registers
// its implementation at start; tests register a fake. Every call may come from a worker thread:
// the implementation brings it to the GUI thread.
#include "core/LoggerType.h"
#include <QString>

class IShellServices {
public:
    virtual ~IShellServices() = default;
    // Marks the recorder off-line and enables the connect, new-type and select-recorder items.
    virtual void SetOffline() = 0;
    // Sets one panel of the main window's status bar; panel 3 refreshes the port panel instead.
    virtual void SetStatusText(int Panel, const QString& Text) = 0;
    // Makes TypeIndex the current model. From a worker this returns only once the change is done.
    virtual void ChangeRecorderType(TLoggerType TypeIndex, bool CloseChildren) = 0;
    // Opens a text file in a child viewer unless Skip; a missing file is reported to the user.
    virtual void ViewTextFile(const QString& FileName, bool Skip) = 0;
    // The data path with its trailing "/". Default: the program's writable root.
    virtual QString GetDataPath();
    // The application's title as the text reports head it. Default: the application name.
    virtual QString ApplicationTitle();
};

// The registered implementation, or one that does nothing beyond clearing the on-line flag.
IShellServices& ShellServices();
void SetShellServices(IShellServices* services);
void ResetShellServices();

// Any module marks the recorder off-line through this.
class TLogger {
public:
    static void SetOffline();
};

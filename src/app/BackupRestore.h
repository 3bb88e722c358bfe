#pragma once
// "Recorder Backup": a factory backup (.RBD; for model 0 also the new-constants .RBN) chosen by
// the user is checked by name and size, loaded, fixed and written back into the recorder
// (operations/NewRBD), which then reads it back to check it. GUI thread.
#include <QString>
#include <functional>

class IRecorderShellView;

// The open dialog's title and filter for the current model.
QString BrowseRbdTitle();
QString BrowseRbdFilter();

// Steps after the file choice. SaveSession / RestoreSession keep the window's session around the
// restore (the restore names the recorder after the file). True when the backup was written.
bool RestoreBackupFromFile(IRecorderShellView& View, const QString& FileName,
                           const std::function<void()>& SaveSession,
                           const std::function<void()>& RestoreSession);

#pragma once
// The data folders the user chose, as the main window keeps them: the connect sets the data
// path of the connected recorder, files and reports are written below it. The application
// registers its implementation at start; tests register a fake. Read from workers as well as
// from the GUI thread.
#include <QString>

class IDataFolders {
public:
    virtual ~IDataFolders() = default;
    // The data path with its trailing "/".
    virtual QString GetDataPath() = 0;
    // Sets the data path; a trailing "/" is added when missing.
    virtual void SetDataPath(const QString& Path) = 0;
    // The user-defined data folder (without trailing "/") and the path option that puts each
    // recorder in its own folder below it.
    virtual QString UserDataDir() = 0;
    virtual bool UserSubDir() = 0;
    // Folder of the recorders' backup images, without trailing "/".
    virtual QString RbdDir() = 0;
};

// The registered folders, or defaults until one is: the data path the program's writable root
// (or the one last set), no user folder, the backup images in <root>/RBD.
IDataFolders& DataFolders();
// The defaults themselves (a fake falls back on them).
IDataFolders& DefaultDataFolders();
void SetDataFolders(IDataFolders* Folders);
// Unregisters and forgets the data path the defaults keep.
void ResetDataFolders();

#pragma once
// Where the program writes: the per-user data folder, unless the program's own folder already
// holds recorder data and is writable (an installation that has always kept its files beside the
// program goes on doing so). A build tree thus never gets data that deleting it would lose.
#include <QString>
#include <functional>

class AppPaths {
public:
    static QString root();
    static QString logDir();  // root() + "/log"
    static QString filePath(const QString& relative);  // root() + "/" + relative

    // Whether a folder holds recorder data as the program writes it. The layer that knows the
    // models' folder names registers it at start-up, before the first root(); without it the
    // program's folder is never taken.
    static void setRecorderDataTest(std::function<bool(const QString&)> test);

    // Tests: fix the root, or replace the program's folder or the answer to "is this folder
    // writable".
    static void setRoot(const QString& path);
    static void setProgramFolder(const QString& path);
    static void setWritableProbe(std::function<bool(const QString&)> probe);
    static void reset();

    // The default probe: creates and removes a temporary file in the folder.
    static bool isWritableFolder(const QString& dir);
};

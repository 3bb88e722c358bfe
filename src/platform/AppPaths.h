#pragma once
// Where the program writes: its own folder when that is writable (a portable install,
// the build tree), otherwise the per-user data folder.
#include <QString>
#include <functional>

class AppPaths {
public:
    static QString root();
    static QString logDir();  // root() + "/log"
    static QString filePath(const QString& relative);  // root() + "/" + relative

    // Tests: fix the root, or replace the answer to "is this folder writable".
    static void setRoot(const QString& path);
    static void setWritableProbe(std::function<bool(const QString&)> probe);
    static void reset();

    // The default probe: creates and removes a temporary file in the folder.
    static bool isWritableFolder(const QString& dir);
};

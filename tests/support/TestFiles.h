#pragma once
// Whole files for tests, and a limit on file size that makes writes fail as on a full disk.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <map>
#include <vector>

// The file's bytes; "<missing>" when it cannot be opened, so a missing file never passes for an
// empty one.
QByteArray ReadFileBytes(const QString& path);

// Every name below Root (folders, hidden and system names too), relative to it, with its bytes
// ("<dir>" for a folder): two trees compare equal only when nothing was added, lost or changed.
std::map<QString, QByteArray> FolderTree(const QString& Root);
// Puts the files below Root back as FolderTree had them: every other name goes. A failure fails
// the calling test.
void RestoreFolder(const QString& Root, const std::map<QString, QByteArray>& Tree);

// The data rows of a converted data file: neither header ("#") nor empty.
QStringList DataRows(const QString& FileName);

// Creates or replaces the file; a failure fails the calling test.
void WriteFileBytes(const QString& path, const QByteArray& bytes);
void WriteFileBytes(const QString& path, const std::vector<uint8_t>& bytes);

// For its lifetime every write past `bytes` into any file fails the way a full disk does
// (root ignores permissions, so a read-only folder would not do).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the limit could not be set: the writes it was for would not fail.
    bool Active() const { return active_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
    bool saved_ = false;
    bool active_ = false;
};

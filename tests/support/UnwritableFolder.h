#pragma once
// A folder whose writes fail for real, whoever runs the tests. Read-only: the folder's mode for
// an ordinary user; for root, whom modes do not bind, the folder mounted over itself read-only
// (what it holds stays readable), else a read-only tmpfs over it; where root may not mount, a
// file-size limit of 0 on this process. Full: a tmpfs of the given size mounted over it (root),
// else a file-size limit of that many bytes. The folder must exist; a full one must be empty (the
// mount hides what it held). Everything is put back by the destructor.
//
// Reason() is the system's text a write into the folder fails with, for comparing with the
// program's message; How() names the way taken, for the test's trace.
#include <QString>

#include <sys/resource.h>

class TUnwritableFolder {
public:
    enum class Kind { ReadOnly, Full };

    TUnwritableFolder(QString Folder, Kind How, long long Bytes = 0);
    ~TUnwritableFolder();
    TUnwritableFolder(const TUnwritableFolder&) = delete;
    TUnwritableFolder& operator=(const TUnwritableFolder&) = delete;

    int Errno() const { return errno_; }
    QString Reason() const;
    QString How() const { return how_; }
    // Ends the limit before the destructor (e.g. before the test reads or removes files).
    void Release();

private:
    bool mount(const QString& options);
    bool mountReadOnlyOverItself();
    void limitFileSize(long long bytes);

    QString folder_;
    QString how_;
    int errno_ = 0;
    bool mounted_ = false;
    bool modeChanged_ = false;
    bool limited_ = false;
    rlimit savedLimit_{};
    void (*savedHandler_)(int) = nullptr;
};

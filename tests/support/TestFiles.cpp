/*
 * Reads and writes whole files for tests, takes a folder's contents as a map and puts them back,
 * and makes writes fail at a chosen size. FolderTree and RestoreFolder share one form, relative
 * path to bytes, in which "<dir>" stands for a folder. The writers report through gtest
 * assertions, which end only the function they stand in, so a caller runs on after a failure.
 */
#include "support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

QByteArray ReadFileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

std::map<QString, QByteArray> FolderTree(const QString& Root) {
    std::map<QString, QByteArray> tree;
    QDirIterator it(Root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        tree[QDir(Root).relativeFilePath(info.filePath())] =
            info.isDir() ? QByteArray("<dir>") : ReadFileBytes(info.filePath());
    }
    return tree;
}

void RestoreFolder(const QString& Root, const std::map<QString, QByteArray>& Tree) {
    for (const QString& name : QDir(Root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString p = QDir(Root).filePath(name);
        if (QFileInfo(p).isDir())
            QDir(p).removeRecursively();
        else
            QFile::remove(p);
    }
    // The map is sorted, so a folder comes before what lies in it: "a" before "a/b".
    for (const auto& [name, bytes] : Tree) {
        if (bytes == "<dir>")
            ASSERT_TRUE(QDir().mkpath(QDir(Root).filePath(name)));
        else
            WriteFileBytes(QDir(Root).filePath(name), bytes);
    }
}

QStringList DataRows(const QString& FileName) {
    QStringList rows;
    for (const QString& line : QString::fromLatin1(ReadFileBytes(FileName)).split(QStringLiteral("\r\n")))
        if (!line.isEmpty() && !line.startsWith(u'#'))
            rows << line;
    return rows;
}

void WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
}

void WriteFileBytes(const QString& path, const std::vector<uint8_t>& bytes) {
    WriteFileBytes(
        path, QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    if (getrlimit(RLIMIT_FSIZE, &old_) != 0)
        return;
    // Past the limit the kernel raises SIGXFSZ; ignored, the write fails with EFBIG instead.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    // Set before the limit is tried, so that the handler is put back even when lowering fails.
    saved_ = true;
    rlimit lowered = old_;
    // Only the soft limit changes; the hard one stays, so the old value can be set again without
    // privileges.
    lowered.rlim_cur = bytes;
    active_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
}

FileSizeLimit::~FileSizeLimit() {
    if (!saved_)
        return;
    // The limit is restored first: with the old handler back while it was still low, a long write
    // could end the process.
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
}

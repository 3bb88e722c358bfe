#include "link/RawDataFile.h"

#include "platform/AtomicFile.h"
#include "platform/FileAccess.h"

#include <QDir>

#include <array>
#include <cstring>
#include <utility>

namespace {

// "0\r\n" .. "255\r\n", built once.
struct LineTable {
    std::array<std::array<char, 5>, 256> text{};
    std::array<uint8_t, 256> length{};
    LineTable() {
        for (int v = 0; v < 256; ++v) {
            char digits[3];
            int n = 0;
            int x = v;
            do {
                digits[n++] = static_cast<char>('0' + x % 10);
                x /= 10;
            } while (x > 0);
            int k = 0;
            while (n > 0)
                text[v][k++] = digits[--n];
            text[v][k++] = '\r';
            text[v][k++] = '\n';
            length[v] = static_cast<uint8_t>(k);
        }
    }
};

const LineTable& lineTable() {
    static const LineTable table;
    return table;
}

QString nativePath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

TRawDataFile::TRawDataFile(QString FileName) : fileName_(std::move(FileName)) {}

TRawDataFile::~TRawDataFile() {
    Close();
}

QString TRawDataFile::PartFileName(const QString& FileName) {
    return FileName + QStringLiteral(".part");
}

bool TRawDataFile::fail(const QString& text) {
    failed_ = true;
    error_ = text;
    return false;
}

bool TRawDataFile::Create() {
    Close();
    failed_ = false;
    error_.clear();
    bytesWritten_ = 0;
    fileSize_ = 0;
    // Made new: a .part left by an earlier attempt goes, and anything else at its name (a link,
    // a FIFO) is named, since it is what the user has to take away.
    if (const QString why = WhyNotReplaceable(PartFileName()); !why.isEmpty())
        return fail(QStringLiteral("Cannot create %1: %2").arg(nativePath(PartFileName()), why));
    QString reason;
    // Unbuffered: each Append is one write straight to the file, nothing lingers in a buffer.
    if (!CreateNewFile(file_, PartFileName(), reason, QIODevice::Unbuffered))
        return fail(QStringLiteral("Cannot create %1: %2").arg(nativePath(fileName_), reason));
    return true;
}

bool TRawDataFile::Append(std::span<const uint8_t> Bytes) {
    if (failed_)
        return false;
    if (!file_.isOpen())
        return fail(QStringLiteral("%1 is not open").arg(nativePath(fileName_)));
    if (Bytes.empty())
        return true;
    const LineTable& table = lineTable();
    lines_.resize(static_cast<qsizetype>(Bytes.size() * 5));
    char* out = lines_.data();
    for (uint8_t b : Bytes) {
        std::memcpy(out, table.text[b].data(), table.length[b]);
        out += table.length[b];
    }
    const qint64 size = out - lines_.constData();
    // A write that stops part-way (the disk filled up) reports no error of its own: the next
    // write of the rest is the one that fails with the system's reason.
    qint64 written = 0;
    while (written < size) {
        const qint64 n = file_.write(lines_.constData() + written, size - written);
        if (n <= 0)
            break;
        written += n;
    }
    if (written != size) {
        const QString reason = file_.errorString();
        // Cut a part-written block off, so the file holds whole accepted blocks only.
        if (file_.size() != fileSize_ && !file_.resize(fileSize_))
            return fail(QStringLiteral("Cannot write %1: %2; a partial block may remain")
                            .arg(nativePath(fileName_), reason));
        return fail(QStringLiteral("Cannot write %1: %2").arg(nativePath(fileName_), reason));
    }
    fileSize_ += size;
    bytesWritten_ += static_cast<int64_t>(Bytes.size());
    return true;
}

bool TRawDataFile::Commit() {
    if (failed_)
        return false;
    if (!file_.isOpen())
        return fail(QStringLiteral("%1 is not open").arg(nativePath(fileName_)));
    if (const int error = SyncFile(file_.handle(), fileName_); error != 0) {
        file_.close();
        return fail(QStringLiteral("Cannot write %1: %2")
                        .arg(nativePath(fileName_), QString::fromLocal8Bit(std::strerror(error))));
    }
    file_.close();
    if (file_.error() != QFileDevice::NoError)
        return fail(
            QStringLiteral("Cannot write %1: %2").arg(nativePath(fileName_), file_.errorString()));
    // Only the .part itself, a regular file, goes, and only over nothing or a regular file: the
    // reason begins with the name that is in the way.
    if (QString reason; !RenameFile(PartFileName(), fileName_, reason))
        return fail(QStringLiteral("Cannot replace ") + reason);
    return true;
}

void TRawDataFile::Close() {
    if (file_.isOpen())
        file_.close();
}

#include "platform/AtomicFile.h"

#include <QSaveFile>

bool WriteFileAtomically(const QString& Path, std::span<const uint8_t> Bytes, QString* ErrorText) {
    auto fail = [&](const QString& reason) {
        if (ErrorText)
            *ErrorText = QStringLiteral("%1: %2").arg(Path, reason);
        return false;
    };
    QSaveFile f(Path);
    // Unbuffered, so a short write (full disk, size limit) shows at the write itself; a buffered
    // one can fail in the final flush and still let the commit replace the earlier file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(f.errorString());
    std::size_t done = 0;
    while (done < Bytes.size()) {
        const qint64 n =
            f.write(reinterpret_cast<const char*>(Bytes.data() + done), static_cast<qint64>(Bytes.size() - done));
        if (n <= 0) {
            const QString reason = f.errorString();
            f.cancelWriting();
            return fail(reason);
        }
        done += static_cast<std::size_t>(n);
    }
    if (!f.commit())
        return fail(f.errorString());
    return true;
}

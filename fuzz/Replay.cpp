// The replay program of a fuzz target in the normal build: runs the target once over every file
// of the folders given (their subfolders too; README and .keep files are not inputs). A broken
// invariant aborts, a sanitizer report ends it non-zero. `--make-seeds DIR` writes the target's
// seeds into DIR instead.
#include "FuzzSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc == 3 && QByteArray(argv[1]) == "--make-seeds") {
        const QString dir = QString::fromLocal8Bit(argv[2]);
        QDir().mkpath(dir);
        for (const FuzzSeed& s : MakeFuzzSeeds()) {
            if (!WriteFuzzFile(dir + QLatin1Char('/') + QString::fromStdString(s.Name), s.Bytes)) {
                std::fprintf(stderr, "cannot write %s in %s\n", s.Name.c_str(), argv[2]);
                return 1;
            }
            // Every seed must pass as it is.
            LLVMFuzzerTestOneInput(s.Bytes.data(), s.Bytes.size());
        }
        return 0;
    }
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(arg).isFile()) {
            files << arg;
            continue;
        }
        QDirIterator it(arg, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            const QString name = QFileInfo(f).fileName();
            if (name == QStringLiteral(".keep") || name.startsWith(QStringLiteral("README")))
                continue;
            files << f;
        }
    }
    std::sort(files.begin(), files.end());
    for (const QString& f : files) {
        QFile in(f);
        if (!in.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(f));
            return 1;
        }
        const QByteArray bytes = in.readAll();
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
    }
    std::printf("%lld inputs replayed\n", static_cast<long long>(files.size()));
    return 0;
}

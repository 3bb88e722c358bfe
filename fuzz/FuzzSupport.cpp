#include "FuzzSupport.h"

#include "support/OwnFolders.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

std::span<const uint8_t> FuzzInput::Take(size_t N) {
    N = std::min(N, size_ - pos_);
    const std::span<const uint8_t> s(data_ + pos_, N);
    pos_ += N;
    return s;
}

void FuzzInit() {
    // The connect's progress window and message boxes reach widgets through their seams; an
    // application object keeps Qt's queued calls and file engines in their normal state.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // What a target writes without a folder of its own (the event log) lands in folders of this
    // process's own, not in the user's profile, which the replays ctest runs side by side share.
    QString error;
    if (!OwnFolders::Make(&error)) {
        std::fprintf(stderr, "fuzz: no folders of its own: %s\n", qPrintable(error));
        std::abort();
    }
    static std::unique_ptr<QApplication> app = std::make_unique<QApplication>(argc, argv);
}

namespace {
QTemporaryDir& scratch() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/pantrell-fuzz-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "fuzz: no scratch folder under %s\n", qPrintable(QDir::tempPath()));
        std::abort();
    }
    return dir;
}
} // namespace

QString FuzzDir() {
    return scratch().path();
}

void ClearFuzzDir() {
    QDir dir(FuzzDir());
    // System: FIFOs and links that lead nowhere, which an input may have left, go too.
    for (const QFileInfo& e :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (e.isDir() && !e.isSymLink())
            QDir(e.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(e.absoluteFilePath());
    }
}

bool WriteFuzzFile(const QString& Path, std::span<const uint8_t> Bytes) {
    QFile f(Path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<qint64>(Bytes.size())) ==
           static_cast<qint64>(Bytes.size());
}

std::vector<uint8_t> ReadFuzzFile(const QString& Path) {
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    return std::vector<uint8_t>(b.begin(), b.end());
}

bool FuzzVerbose() {
    static const bool verbose = qEnvironmentVariableIsSet("FUZZ_VERBOSE");
    return verbose;
}

void FuzzFail(const char* File, int Line, const std::string& What) {
    std::fprintf(stderr, "%s:%d: fuzz invariant broken: %s\n", File, Line, What.c_str());
    std::fflush(stderr);
    std::abort();
}

#include "services/UpdateLists.h"

#include "core/ExternalMessages.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// "12.034" → ("12", "034" without trailing zeros); false when it is no decimal number.
bool splitVersion(const QString& Text, QString& Whole, QString& Fraction) {
    static const QRegularExpression re(QStringLiteral("^(\\d+)(?:\\.(\\d+))?$"));
    const QRegularExpressionMatch m = re.match(Text.trimmed());
    if (!m.hasMatch())
        return false;
    Whole = m.captured(1);
    while (Whole.size() > 1 && Whole.startsWith(u'0'))
        Whole.remove(0, 1);
    Fraction = m.captured(2);
    while (Fraction.endsWith(u'0'))
        Fraction.chop(1);
    return true;
}

// Two seconds and a little: packed dates keep even seconds only.
constexpr double DateTolerance = 2.5 / 86400.0;

} // namespace

QString UpdatesFolder() { return AppPaths::filePath(QStringLiteral("updates")); }
QString HelpFolder() { return AppPaths::filePath(QStringLiteral("Hlp")); }

int CompareVersionTexts(const QString& A, const QString& B, bool* Ok) {
    QString aw, af, bw, bf;
    const bool ok = splitVersion(A, aw, af) && splitVersion(B, bw, bf);
    if (Ok)
        *Ok = ok;
    if (!ok)
        return 0;
    if (aw.size() != bw.size())
        return aw.size() < bw.size() ? -1 : 1;
    if (aw != bw)
        return aw < bw ? -1 : 1;
    const qsizetype n = std::max(af.size(), bf.size());
    af = af.leftJustified(n, u'0');
    bf = bf.leftJustified(n, u'0');
    return af == bf ? 0 : (af < bf ? -1 : 1);
}

bool ParseUnzipList(const QStringList&, RArrayOfFile& Files) {
    Files.clear();
    return false;
}

bool ParseProgramList(const QStringList& Lines, RArrayOfFile& Files, const QString& EditionName,
                      const QString& RunningVersion) {
    Files.clear();
    if (Lines.size() < 2)
        return false;
    const QString offered = Lines[1].trimmed();
    bool ok = false;
    const int order = CompareVersionTexts(offered, RunningVersion, &ok);
    if (!ok)
        throw AppError(QStringLiteral("Invalid version in the update list: \"") + offered + u'"');
    if (order <= 0)
        return false;
    tExternalMessages::SendMessage(UpdateGuiListMessage, Lines);
    TFile f;
    // The name is rebuilt from the version read, so the list cannot name another path.
    f.Name = EditionName + u'.' + offered + QStringLiteral(".zip");
    bool sizeOk = false;
    const int size = Lines[0].trimmed().toInt(&sizeOk);
    f.Size = sizeOk ? size : 0;
    Files.push_back(std::move(f));
    return true;
}

bool ParseHelpList(const QStringList& Lines, RArrayOfFile& Files) {
    Files.clear();
    const RArrayOfFile local = ListLocalFiles(HelpFolder(), QStringLiteral("*.pdf"));
    for (const TFile& remote : ParseFileList(Lines)) {
        if (!IsPlainFileName(remote.Name))
            continue;
        bool offer = true;
        for (const TFile& mine : local)
            if (mine.Name == remote.Name) {
                offer = remote.Version > mine.Version + DateTolerance;
                break;
            }
        if (offer)
            Files.push_back(remote);
    }
    return !Files.empty();
}

void InstallDownloadedFile(const QString& Dir, const QByteArray& Data, const QString& FileName, int32_t FileDate) {
    if (!IsPlainFileName(FileName))
        throw AppError(QStringLiteral("Invalid file name: ") + FileName);
    const QString target = QDir(Dir).filePath(FileName);
    // The folder is taken as it is, one kept elsewhere through a link included.
    if (QString reason; !QFileInfo(Dir).isDir() && !MakeFolder(Dir, reason))
        throw AppError(QStringLiteral("Cannot create ") + QDir::toNativeSeparators(Dir) + QStringLiteral(": ") + reason);
    // A temporary of the program's own naming beside the file, which replaces it in one step:
    // the old file stays until then, a kill leaves nothing the next sweep does not take, and
    // anything but a regular file at its name is named, never replaced.
    const auto fail = [&target](const QString& reason) {
        return AppError(QStringLiteral("Cannot write ") + QDir::toNativeSeparators(target) + QStringLiteral(": ") +
                        reason);
    };
    TAtomicFile temp(target);
    if (!temp.open())
        throw fail(temp.errorString());
    if (temp.file().write(Data) != Data.size())
        throw fail(temp.file().errorString());
    const QDateTime when = FileDate == 0 ? QDateTime::currentDateTime() : ToQDateTime(FileDateToDateTime(FileDate));
    temp.file().setFileTime(when, QFileDevice::FileModificationTime);
    // Through the open file: set by name, it would land on whatever a link put there leads to.
    temp.file().setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                               QFileDevice::ReadOther);
    if (!temp.commit())
        throw fail(temp.errorString());
}

QString InstallProgramPackage(const QByteArray& Data, const QString& FileName, int32_t FileDate) {
    InstallDownloadedFile(UpdatesFolder(), Data, FileName, FileDate);
    return QDir(UpdatesFolder()).filePath(FileName);
}

void InstallHelpFile(const QByteArray& Data, const QString& FileName, int32_t FileDate) {
    InstallDownloadedFile(HelpFolder(), Data, FileName, FileDate);
}

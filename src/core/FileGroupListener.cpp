#include "core/FileGroupListener.h"

#include "core/CurrentFiles.h"
#include "core/CurrentLogger.h"
#include "core/GlobalVariables.h"
#include "core/GroupUtils.h"
#include "core/VornMessage.h"
#include "core/VornUtils.h"
#include "platform/AppError.h"
#include "platform/DateTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace {

QString withExtension(const QString& fileName, const QString& ext) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return (dot > fileName.lastIndexOf(u'/') ? fileName.left(dot) : fileName) + ext;
}

void storeMainFormFile(TGroupMember& Member, const QString& Source, const QString& Ext) {
    CopyFileIfExists(Source, Member.MemberFileName(Ext));
}

} // namespace

const std::shared_ptr<IGroupListener> FileGroupListener = std::make_shared<TFileGroupListener>();

void TFileGroupListener::GroupChanged(TLoggerGroup& Group, uint8_t Event) {
    if (Event != geOpened)
        Group.SaveToFile();
}

void TFileGroupListener::MemberChanged(TGroupMember& Member, uint8_t) {
    if (Member.Owner)
        Member.Owner->SaveToFile();
}

void TRFLoggerAddedListener::GroupChanged(TLoggerGroup&, uint8_t) {}

void TRFLoggerAddedListener::MemberChanged(TGroupMember& Member, uint8_t Event) {
    if (Event != meStarted)
        return;
    if (Member.LoggerType == KvoTarvoRFNr || Member.LoggerType == KvoHeartRFnr ||
        Member.LoggerType == KvoVeskRFnr)
        SendGroupToEdition(CurrentGroup.get(), 4);
}

std::shared_ptr<IGroupListener> GetRFLoggerAddedListener() {
    static const std::shared_ptr<IGroupListener> listener = std::make_shared<TRFLoggerAddedListener>();
    return listener;
}

QString MakeSequenceFileName(int SequenceNr, TLoggerType LoggerType, uint16_t Serial) {
    return QString::number(SequenceNr) + TCurrentLogger::MakeRecorderName(LoggerType, Serial);
}

void CopyFileIfExists(const QString& Source, const QString& Dest) {
    const QString source = TQvFile::FindExisting(Source);
    if (source.isEmpty())
        return;
    const QString existing = TQvFile::FindExisting(Dest);
    const QString dest = existing.isEmpty() ? Dest : existing;
    const QString dir = QFileInfo(dest).absolutePath();
    if (!QDir().mkpath(dir))
        throw AppError(QStringLiteral("Cannot create the folder %1").arg(dir));
    // Copied beside the target and renamed over it, so a failed copy keeps the earlier file.
    const QString part = dest + QStringLiteral(".part");
    QFile::remove(part);
    QFile in(source);
    if (!in.copy(part)) {
        const QString reason = in.errorString();
        QFile::remove(part);
        throw AppError(QStringLiteral("Cannot copy %1 to %2: %3").arg(source, dest, reason));
    }
    std::error_code ec;
    std::filesystem::rename(part.toStdString(), dest.toStdString(), ec);
    if (ec) {
        QFile::remove(part);
        throw AppError(QStringLiteral("Cannot copy %1 to %2: %3")
                           .arg(source, dest, QString::fromStdString(ec.message())));
    }
}

void StoreMddInGroup(TGroupMember& Member) {
    Member.StartTime = Now();
    storeMainFormFile(Member, StartBasePath + QStringLiteral(".MDD"), QStringLiteral(".MDD"));
    if (Member.Owner) {
        Member.Owner->NotifyMemberChanged(Member, meStarted);
        Member.Owner->NotifyMemberChanged(Member, meMddStored);
    }
}

void StoreDabInGroup(TGroupMember& Member) {
    Member.RetrieveTime = Now();
    storeMainFormFile(Member, withExtension(CurrentFiles().MidFileName(), QStringLiteral(".DAB")),
                      QStringLiteral(".DAB"));
    if (Member.Owner) {
        Member.Owner->NotifyMemberChanged(Member, meRetrieved);
        Member.Owner->NotifyMemberChanged(Member, meDabStored);
    }
}

void StoreDatInGroup(TGroupMember& Member) {
    StoreDatInGroup(Member, withExtension(CurrentFiles().MidFileName(), QStringLiteral(".DAT")));
}

void StoreDatInGroup(TGroupMember& Member, const QString& DatFileName) {
    const QString dest = Member.MemberFileName(QStringLiteral(".DAT"));
    bool copy = true;
    if (!TQvFile::FindExisting(dest).isEmpty())
        copy = VornMessageBox(QStringLiteral("Use this conversion as this measurement DAT file"),
                              QStringLiteral("Override previous DAT file?"),
                              MB_YESNO | MB_ICONQUESTION) == IDYES;
    if (copy)
        CopyFileIfExists(DatFileName, dest);
    if (Member.Owner)
        Member.Owner->NotifyMemberChanged(Member, meDatStored);
}

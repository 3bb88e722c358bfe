/*
 * Copies a member's files into the group's data folder and keeps the group file in step with each
 * change. The Store routines follow one path: set a time if one belongs to the step, copy through
 * CopyFileIfExists, then call NotifyMemberChanged on the owning group. TFileGroupListener answers
 * such events by saving the group, so the member's fields must be set before the notification. A
 * copy that throws leaves the routine before it notifies.
 */
#include "core/FileGroupListener.h"

#include "core/CurrentFiles.h"
#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "core/GlobalVariables.h"
#include "core/GroupUtils.h"
#include "core/VornMessage.h"
#include "core/VornUtils.h"
#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "platform/DateTime.h"
#include "platform/FileAccess.h"

#include <QFile>
#include <QFileInfo>

namespace {

// A dot counts only when it stands after the last slash: "/a.b/run" with ".DAB" gives
// "/a.b/run.DAB", and "/a/run.x" gives "/a/run.DAB". With neither dot nor slash both searches give
// -1 and the whole name is kept.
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
    // A null CurrentGroup needs no test here, as SendGroupToEdition answers it with sgNoGroup.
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
    // If nothing is found the name stays as given, so that the open below fails and the log can
    // name it.
    const QString found = TQvFile::FindExisting(Source);
    const QString source = found.isEmpty() ? Source : found;
    // Reuses the spelling an earlier copy has on disk; otherwise a name differing only in case
    // could leave two files side by side.
    const QString existing = TQvFile::FindExisting(Dest);
    const QString dest = existing.isEmpty() ? Dest : existing;
    // The step before refused the name or did not write the file: the group keeps its earlier
    // copy, and only the log says why (the step has told the user already).
    {
        // Opened only as a test; the inner block closes the file again before the copy starts.
        QFile in;
        if (QString reason; !OpenForReading(in, source, reason)) {
            EventLog::Write(QStringLiteral("Not copied to %1: %2: %3").arg(dest, source, reason));
            return;
        }
    }
    // Comes after the test of the source, so a missing source leaves no empty folder behind.
    const QString dir = QFileInfo(dest).absolutePath();
    if (QString reason; !MakeFolder(dir, reason))
        throw AppError(QStringLiteral("Cannot create the folder %1: %2").arg(dir, reason));
    if (QString error; !CopyFileAtomically(source, dest, error))
        throw AppError(QStringLiteral("Cannot copy %1 to %2: %3").arg(source, dest, error));
}

void StoreMddInGroup(TGroupMember& Member) {
    Member.StartTime = Now();
    storeMainFormFile(Member, StartBasePath + QStringLiteral(".MDD"), QStringLiteral(".MDD"));
    if (Member.Owner) {
        // The copy is already done here, so a listener that acts on meStarted, such as the radio
        // one, runs with the image copied.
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
    // The question appears only when there is something to lose; a first DAT file is copied
    // without asking.
    if (!TQvFile::FindExisting(dest).isEmpty())
        copy = VornMessageBox(QStringLiteral("Use this conversion as this measurement DAT file"),
                              QStringLiteral("Override previous DAT file?"),
                              MB_YESNO | MB_ICONQUESTION) == IDYES;
    if (copy)
        CopyFileIfExists(DatFileName, dest);
    if (Member.Owner)
        Member.Owner->NotifyMemberChanged(Member, meDatStored);
}

/*
 * Ties recorder sequences to group members, applies the rules for a new group's texts, and hands a
 * group file to another edition over a local socket. A lookup goes from the recorder's settings
 * file to a group and on to the member, while adding works on CurrentGroup alone. The name dialog
 * and the launcher sit behind replaceable objects, which are fetched under a lock and used after
 * it is released. Failed lookups and hand-offs come back as false, null or an sg code.
 */
#include "core/GroupUtils.h"

#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "core/EventLog.h"
#include "core/FileGroupListener.h"
#include "core/OpenVt.h"
#include "core/VornMessage.h"
#include "core/VornUtils.h"
#include "platform/AppError.h"
#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex seamLock;

// Hold seamLock while using the returned reference. The lock covers the pointer, not the work of
// the object it points to.
std::shared_ptr<IGroupNameInput>& nameInput() {
    static std::shared_ptr<IGroupNameInput> input;
    return input;
}

std::shared_ptr<ISiblingLauncher>& launcher() {
    static std::shared_ptr<ISiblingLauncher> l;
    return l;
}

// Runs before FindMember in both callers, so a number out of range ends in the log and not in a
// lookup or a new member: 255 passes, 256 and -1 do not.
bool sequenceFitsMember(int SequenceNr, uint16_t Serial, TLoggerType LoggerType, const QString& what) {
    if (SequenceNr >= 0 && SequenceNr <= 255)
        return true;
    EventLog::Write(
        QStringLiteral("%1: sequence %2 of %3 has no group member (members hold sequences 0 to 255)")
            .arg(what)
            .arg(SequenceNr)
            .arg(TCurrentLogger::MakeRecorderName(LoggerType, Serial)));
    return false;
}

// The group a recorder's settings file names for the sequence, or nullptr.
std::shared_ptr<TLoggerGroup> groupOfSequence(int SequenceNr, uint16_t Serial, TLoggerType LoggerType) {
    const IniFile ini(TCurrentLogger::MakeIniFileName(LoggerType, Serial));
    // Sequence 3 is read from the key Group in section "Sequence3".
    const QString name = ini.ReadString(QStringLiteral("Sequence") + QString::number(SequenceNr),
                                        QStringLiteral("Group"), QString());
    // A sequence that names no group belongs to the current one, which may itself be null; the
    // caller tests for that.
    if (name.isEmpty())
        return CurrentGroup;
    // Uses the group object already in memory. Opening its file again would give a second object
    // for the same file, and a save of one could overwrite changes made in the other.
    if (CurrentGroup && name.compare(CurrentGroup->GetName(), Qt::CaseInsensitive) == 0)
        return CurrentGroup;
    // The name comes from a file: it must stay a plain name inside the groups folder.
    if (name.contains(u'/') || name.contains(u'\\') || name == QStringLiteral("..")) {
        EventLog::Write(QStringLiteral("Group \"%1\" of sequence %2 of %3 is not a valid group name")
                            .arg(name)
                            .arg(SequenceNr)
                            .arg(TCurrentLogger::MakeRecorderName(LoggerType, Serial)));
        return nullptr;
    }
    const QString fileName =
        TQvFile::FindExisting(TLoggerGroup::GroupsFolder() + u'/' + name + QStringLiteral(".GRP"));
    if (fileName.isEmpty()) {
        EventLog::Write(QStringLiteral("Group \"%1\" of sequence %2 of %3 not found")
                            .arg(name)
                            .arg(SequenceNr)
                            .arg(TCurrentLogger::MakeRecorderName(LoggerType, Serial)));
        return nullptr;
    }
    try {
        // The file listener is attached so that member changes reported by the callback's work
        // reach the group file. A file that cannot be opened counts as no group.
        return TLoggerGroup::Open(fileName, {FileGroupListener}, false);
    } catch (const AppError& e) {
        EventLog::Write(QStringLiteral("Group file %1 skipped: %2").arg(fileName, e.text()));
        return nullptr;
    }
}

} // namespace

// --- The member of a sequence ------------------------------------------------------------

bool ForMemberOfSequence(int SequenceNr, uint16_t Serial, TLoggerType LoggerType,
                         const TGroupMemberCallback& Callback) {
    if (!sequenceFitsMember(SequenceNr, Serial, LoggerType, QStringLiteral("Group member lookup")))
        return false;
    // Holds the group for the length of the callback. A group opened just for this lookup may have
    // no other holder, so the callback must not keep the member reference.
    const std::shared_ptr<TLoggerGroup> group = groupOfSequence(SequenceNr, Serial, LoggerType);
    if (!group)
        return false;
    const PGroupMember member = group->FindMember(SequenceNr, Serial, LoggerType);
    if (!member)
        return false;
    // An empty Callback turns the call into a plain test of whether the member exists.
    if (Callback)
        Callback(*member);
    return true;
}

void SetGroupNameInput(std::shared_ptr<IGroupNameInput> Input) {
    std::lock_guard guard(seamLock);
    nameInput() = std::move(Input);
}

void ResetGroupNameInput() {
    SetGroupNameInput(nullptr);
}

std::shared_ptr<IGroupNameInput> GroupNameInput() {
    std::lock_guard guard(seamLock);
    return nameInput();
}

// Returns the member already there, without asking and without applying Flag, or else asks for
// alias and description and adds a new one. Null means no current group, a sequence out of range,
// no name input set, or a dialog that was not confirmed.
PGroupMember AddSequenceToCurrentGroup(uint8_t Flag, int SequenceNr, uint16_t Serial,
                                       TLoggerType LoggerType) {
    // This copy keeps one group through the whole call, even if CurrentGroup is changed while the
    // dialog is open.
    const std::shared_ptr<TLoggerGroup> group = CurrentGroup;
    if (!group)
        return nullptr;
    if (!sequenceFitsMember(SequenceNr, Serial, LoggerType, QStringLiteral("Add sequence to group")))
        return nullptr;
    if (const PGroupMember existing = group->FindMember(SequenceNr, Serial, LoggerType))
        return existing;
    std::shared_ptr<IGroupNameInput> input;
    {
        // Only the pointer is copied under the lock. Holding it during Execute would block
        // SetGroupNameInput, and calling that from the dialog's own thread would deadlock.
        std::lock_guard guard(seamLock);
        input = nameInput();
    }
    QString alias;
    QString description;
    if (!input ||
        !input->Execute(QStringLiteral("Add Sequence To Group"), QStringLiteral("Alias"),
                        MakeSequenceFileName(SequenceNr, LoggerType, Serial), QString(), alias, description))
        return nullptr;
    return group->AddMember(alias, description, LoggerType, Serial, SequenceNr, Flag);
}

// --- The new-group dialog's rules ------------------------------------------------------------

QString InvalidNameCharsText(const QString& LabelText, const QString& Forbidden) {
    // The characters form a set: listed in ascending order, each once.
    std::vector<char16_t> chars(Forbidden.utf16(), Forbidden.utf16() + Forbidden.size());
    std::sort(chars.begin(), chars.end());
    chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
    QString text = QStringLiteral("The ") + LabelText +
                   QStringLiteral(" field cannot contain the following characters: ");
    for (const char16_t c : chars) {
        text += QChar(c);
        text += u' ';
    }
    return text;
}

bool HasForbiddenChar(const QString& Name, const QString& Forbidden) {
    return std::any_of(Name.begin(), Name.end(), [&](QChar c) { return Forbidden.contains(c); });
}

QString JoinDescriptionLines(const QString& Text) {
    QString out;
    out.reserve(Text.size());
    // Makes a run of line breaks count as one: "a", CR, LF, CR, LF, "b" gives "a", character 172,
    // "b", so blank lines vanish.
    bool inBreak = false;
    for (const QChar c : Text) {
        if (c == u'\r' || c == u'\n') {
            if (!inBreak)
                out += QChar(172);
            inBreak = true;
        } else {
            out += c;
            inBreak = false;
        }
    }
    return out;
}

// True means the name is refused: the group file exists and the user answered No. Answering Yes
// only lets the name pass; nothing is deleted here.
bool RejectExistingGroup(const QString& Name) {
    if (TQvFile::FindExisting(TLoggerGroup::GroupsFolder() + u'/' + Name + QStringLiteral(".GRP")).isEmpty())
        return false;
    return VornMessageBox(QStringLiteral("Overwrite existing group?"), QStringLiteral("Group exists"),
                          MB_YESNO | MB_ICONWARNING) == IDNO;
}

// --- Hand-off to a sibling edition -----------------------------------------------------------

bool ISiblingLauncher::FindWindow(const QString& Name) {
    // Connects and drops the connection without sending, so the listening side must accept a
    // connection that carries no message.
    QLocalSocket socket;
    socket.connectToServer(Name);
    const bool found = socket.waitForConnected(SiblingSendTimeoutMs);
    socket.abort();
    return found;
}

bool ISiblingLauncher::SendMessage(const QString& Name, const QByteArray& Message, int TimeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(Name);
    if (!socket.waitForConnected(TimeoutMs))
        return false;
    if (socket.write(Message) != Message.size())
        return false;
    // write only queues the bytes, so they are drained before the disconnect. TimeoutMs limits
    // each wait, not the whole send, and success means the bytes were written, not that the
    // receiver acted on them.
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(TimeoutMs))
            return false;
    socket.disconnectFromServer();
    return true;
}

bool ISiblingLauncher::Open(const QString& Program, const QStringList& Arguments,
                            const QString& WorkingFolder) {
    return QProcess::startDetached(Program, Arguments, WorkingFolder);
}

void ISiblingLauncher::Pause(int Ms) {
    // A negative value would turn into a huge unsigned pause, hence the floor of 0.
    QThread::msleep(static_cast<unsigned long>(std::max(Ms, 0)));
}

std::shared_ptr<ISiblingLauncher> SiblingLauncher() {
    std::lock_guard guard(seamLock);
    // Created on demand, so storing null through ResetSiblingLauncher brings the standard launcher
    // back at the next call.
    if (!launcher())
        launcher() = std::make_shared<ISiblingLauncher>();
    return launcher();
}

void SetSiblingLauncher(std::shared_ptr<ISiblingLauncher> Launcher) {
    std::lock_guard guard(seamLock);
    launcher() = std::move(Launcher);
}

void ResetSiblingLauncher() {
    SetSiblingLauncher(nullptr);
}

// The user id keeps the servers of different users on one machine apart; id 1000 ends the name in
// "MainForm-1000".
QString SiblingServerName(uint8_t Edition, unsigned UserId) {
    return QStringLiteral("T") + EditionName(Edition) + QStringLiteral("MainForm-") + QString::number(UserId);
}

QString SiblingServerName(uint8_t Edition) {
    return SiblingServerName(Edition, static_cast<unsigned>(::getuid()));
}

QByteArray GroupCopyMessage(const QString& GroupFileName) {
    QByteArray message;
    // Writes the id as four bytes, lowest first: 0x01020304 would go out as 04 03 02 01. The file
    // name follows with neither length nor terminator, so it runs to the end of the message.
    for (int shift = 0; shift < 32; shift += 8)
        message.append(static_cast<char>((GroupCopyMessageId >> shift) & 0xFF));
    message.append(Cp1252::fromUnicode(GroupFileName));
    return message;
}

int SendGroupToEdition(const TLoggerGroup* Group, uint8_t Edition) {
    if (!Group)
        return sgNoGroup;
    if (Edition == 5)
        return TOpenVt::OpenFile(Group->GetFileName());
    const QString edition = EditionName(Edition);
    if (edition.isEmpty())
        return sgNotInstalled;
    const std::shared_ptr<ISiblingLauncher> launch = SiblingLauncher();
    ISiblingLauncher& l = *launch;
    const QString server = SiblingServerName(Edition);
    // An edition that is already running gets the message directly; a program is started only when
    // nothing answers.
    bool found = l.FindWindow(server);
    if (!found) {
        // The "Directory" value has to be the path of the program file itself; its working folder
        // is derived from it.
        const QString program = Registry(edition).ReadString(QStringLiteral("Directory"));
        if (program.isEmpty() || !QFileInfo(program).isFile())
            return sgNotInstalled;
        if (!l.Open(program, {}, QFileInfo(program).absolutePath()))
            return sgStartFailed;
        // Gives the new process two chances, each a 100 ms pause and another probe. If both miss,
        // the result is sgNoWindow although the program was started.
        for (int i = 0; i < 2 && !found; ++i) {
            l.Pause(100);
            found = l.FindWindow(server);
        }
    }
    if (!found)
        return sgNoWindow;
    return l.SendMessage(server, GroupCopyMessage(Group->GetFileName()), SiblingSendTimeoutMs) ? sgSent
                                                                                               : sgSendFailed;
}

#pragma once
// Finding the group member of a measurement sequence, adding a sequence to the current group,
// and handing a group to a sibling edition.
//
// Hand-off to a sibling edition: the sibling's main window listens on the local socket named
// "T" + edition name + "MainForm-" + the user's id (the sender's own user). The message is one
// write: 51 as 4 bytes little-endian, then the group file's path in Windows-1252 (no
// terminator), written within 2000 ms.
#include "core/LoggerGroup.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// --- The member of a sequence ------------------------------------------------------------

using TGroupMemberCallback = std::function<void(TGroupMember& Member)>;

// Reads "Group" of section "Sequence<n>" in the recorder's settings file: empty means
// CurrentGroup, the current group's name uses it, any other name opens <Groups>/<name>.GRP with
// FileGroupListener as its only listener for the call. Calls Callback with the member of the
// sequence when there is one; true then. A group file that is missing or unreadable is skipped
// (the latter logged), and so is a sequence number above 255 (logged): the member record holds
// one byte, so sequence n + 256 would land on sequence n's member.
bool ForMemberOfSequence(int SequenceNr, uint16_t Serial, TLoggerType LoggerType,
                         const TGroupMemberCallback& Callback);

// Asks for the name and description of a group or member (the new-group dialog). The widget
// side registers it at start-up; without one nothing is asked and the answer is Cancel.
class IGroupNameInput {
public:
    virtual ~IGroupNameInput() = default;
    // Forbidden: characters the name must not hold. True on OK with the name and description.
    virtual bool Execute(const QString& Caption, const QString& LabelText, const QString& Name,
                         const QString& Forbidden, QString& NameOut, QString& DescriptionOut) = 0;
};
void SetGroupNameInput(std::shared_ptr<IGroupNameInput> Input);
void ResetGroupNameInput();
// The registered dialog; none: nothing is asked.
std::shared_ptr<IGroupNameInput> GroupNameInput();

// Nullptr without CurrentGroup; the existing member; else asks ("Add Sequence To Group",
// "Alias", default MakeSequenceFileName) and adds the member on OK. Sequence numbers above 255
// give nullptr and an event-log line.
PGroupMember AddSequenceToCurrentGroup(uint8_t Flag, int SequenceNr, uint16_t Serial, TLoggerType LoggerType);

// --- The new-group dialog's rules ------------------------------------------------------------

// "The " + label + " field cannot contain the following characters: " and each character of
// the set (ascending, once each) followed by a blank.
QString InvalidNameCharsText(const QString& LabelText, const QString& Forbidden);
// True when Name holds a character of Forbidden.
bool HasForbiddenChar(const QString& Name, const QString& Forbidden);
// Every run of CR and LF characters replaced by one character 172.
QString JoinDescriptionLines(const QString& Text);
// True (keep the dialog open) when <Groups>/<Name>.GRP exists and the user answers No to
// "Overwrite existing group?".
bool RejectExistingGroup(const QString& Name);

// --- Hand-off to a sibling edition -----------------------------------------------------------

inline constexpr uint32_t GroupCopyMessageId = 51;
inline constexpr int SiblingSendTimeoutMs = 2000;

// What the hand-off asks of the system. The default finds a sibling by connecting to its local
// server, writes with a time-out, starts programs detached and really pauses; tests register
// a fake.
class ISiblingLauncher {
public:
    virtual ~ISiblingLauncher() = default;
    // True when a program listens on the local server Name.
    virtual bool FindWindow(const QString& Name);
    // Connects to Name and writes Message within TimeoutMs; false otherwise.
    virtual bool SendMessage(const QString& Name, const QByteArray& Message, int TimeoutMs);
    // Starts Program detached; false when it could not be started.
    virtual bool Open(const QString& Program, const QStringList& Arguments, const QString& WorkingFolder);
    virtual void Pause(int Ms);
};
std::shared_ptr<ISiblingLauncher> SiblingLauncher();
void SetSiblingLauncher(std::shared_ptr<ISiblingLauncher> Launcher);
void ResetSiblingLauncher();

// "T" + EditionNames[Edition] + "MainForm-" + the user's id: each user of the machine has the
// edition's own socket, so one user's running program neither holds another's name nor gets
// another's messages.
QString SiblingServerName(uint8_t Edition, unsigned UserId);
// The same for the user running this program.
QString SiblingServerName(uint8_t Edition);
// 51 as 4 bytes little-endian, then the path in Windows-1252.
QByteArray GroupCopyMessage(const QString& GroupFileName);

inline constexpr int sgSent = 0;
inline constexpr int sgNoGroup = 1;
inline constexpr int sgNotInstalled = 2;
inline constexpr int sgStartFailed = 3;
inline constexpr int sgNoWindow = 4;
inline constexpr int sgSendFailed = 5;

// 0 sent, 1 no group, 2 program not installed, 3 start failed, 4 no window, 5 sending failed.
// Edition 5 opens the group file with the analysis program (OpenVt.h) and gives its result:
// 2 when no program was known and none chosen, 3 when it could not be started, 5 when the
// running one did not take the file.
int SendGroupToEdition(const TLoggerGroup* Group, uint8_t Edition);

#pragma once
// Keeps a group's file and its members' files up to date: the file listener writes the group
// file after every change, the radio listener hands the current group to the radio edition
// when one of its recorders starts, and the Store…InGroup routines copy a member's settings
// image and data files into the group's data folder.
#include "core/LoggerGroup.h"

#include <QString>
#include <memory>

// Writes the group file on every group event but "opened", and on every member event.
class TFileGroupListener : public IGroupListener {
public:
    void GroupChanged(TLoggerGroup& Group, uint8_t Event) override;
    void MemberChanged(TGroupMember& Member, uint8_t Event) override;
};

// Hands CurrentGroup to edition 4 when a member of model 24, 26 or 27 is started.
class TRFLoggerAddedListener : public IGroupListener {
public:
    void GroupChanged(TLoggerGroup& Group, uint8_t Event) override;
    void MemberChanged(TGroupMember& Member, uint8_t Event) override;
};

// The program's file listener.
extern const std::shared_ptr<IGroupListener> FileGroupListener;
// The radio listener, created on first request.
std::shared_ptr<IGroupListener> GetRFLoggerAddedListener();

// Decimal sequence number followed by the recorder name ("3T0123").
QString MakeSequenceFileName(int SequenceNr, TLoggerType LoggerType, uint16_t Serial);

// When Source (in any case) is a regular file (platform/FileAccess), creates the folder of Dest
// and replaces Dest by a complete copy (CopyFileAtomically). Anything else at Source (nothing,
// a link, a FIFO, a folder) copies nothing: Dest stays as it was and the event log names
// Source and why. A folder or copy that fails throws AppError (path and reason) and leaves an
// earlier Dest as it was.
void CopyFileIfExists(const QString& Source, const QString& Dest);

// StartTime := now; copies StartBasePath + ".MDD" into the data folder; MemberChanged 3, 7.
void StoreMddInGroup(TGroupMember& Member);
// RetrieveTime := now; copies the main window's measurement file with ".DAB"; MemberChanged 4, 5.
void StoreDabInGroup(TGroupMember& Member);
// Copies the main window's measurement file with ".DAT" (or DatFileName when given); asks
// "Override previous DAT file?" when the member has one already; MemberChanged 6 either way.
void StoreDatInGroup(TGroupMember& Member);
void StoreDatInGroup(TGroupMember& Member, const QString& DatFileName);

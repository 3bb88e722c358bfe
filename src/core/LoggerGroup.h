#pragma once
// Recorder groups: measurement sequences of several recorders collected in one group file
// (<program folder>/Groups/<name>.GRP, fixed-size member records) with a data folder beside it
// (<program folder>/Groups/<name>/) that holds copies of the members' files.
//
// Group file, little-endian, n = length of the description:
//   0     4    n (signed 32-bit; 0 <= n <= file size - 27 or the file is refused)
//   4     n    description, Windows-1252, no terminator
//   4+n   8    Created (TDateTime)
//   12+n  1    Edition
//   13+n  1    RadioStartSet        (0 in new groups)
//   14+n  8    RadioStart           (TDateTime, 0 in new groups)
//   22+n  1    MinutesIntervalOn    (0 in new groups)
//   23+n  2    RadioCycleMinutes    (1 in new groups)
//   25+n  2    RadioSlotCount       (0 in new groups)
//   27+n  128 per member up to the end of the file; a trailing partial record is ignored.
//
// Member record (128 bytes):
//   0 owner (meaningless in the file; written as 0)   4 Alias (length byte + 20)
//   25 Description (length byte + 50)   76 Flag   77 SequenceNr   78 Serial (16)
//   80 LoggerType (32)   84 Index (16)   86 two bytes carried   88 StartTime   96 RetrieveTime
//   104 SlotStart   112 MinutesShift (16)   114 SecondsShift (16)   116 RfInterval (16)
//   118 ten bytes carried (the start procedure keeps its radio blink flag and two words there).
// Length bytes above 20 / 50 read as 20 / 50.
//
// Every change notifies the group's listeners; the file listener (FileGroupListener.h) writes
// the whole file after each one. No lock: one recorder operation at a time, and the group
// viewer owns CurrentGroup on the GUI thread.
#include "core/LoggerType.h"
#include "platform/DateTime.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TLoggerGroup;

// Group events.
inline constexpr uint8_t geOpened = 0;
inline constexpr uint8_t geCreated = 1;
inline constexpr uint8_t geDescriptionChanged = 2;
inline constexpr uint8_t geClosed = 3;
// Member events.
inline constexpr uint8_t meAdded = 0;
inline constexpr uint8_t meAliasChanged = 1;
inline constexpr uint8_t meDescriptionChanged = 2;
inline constexpr uint8_t meStarted = 3;
inline constexpr uint8_t meRetrieved = 4;
inline constexpr uint8_t meDabStored = 5;
inline constexpr uint8_t meDatStored = 6;
inline constexpr uint8_t meMddStored = 7;

// The text every unreadable group file gives.
inline constexpr const char* InvalidGroupFileText = "Invalid or corrupt data file!";

inline constexpr int GroupHeaderSize = 27; // without the description
inline constexpr int GroupMemberRecordSize = 128;
inline constexpr int GroupAliasMax = 20;
inline constexpr int GroupDescriptionMax = 50;

struct TGroupMember {
    TLoggerGroup* Owner = nullptr;
    QString Alias;       // at most 20 characters
    QString Description; // at most 50 characters
    uint8_t Flag = 0;
    uint8_t SequenceNr = 0;
    uint16_t Serial = 0;
    TLoggerType LoggerType = MoorlinMiniNr;
    uint16_t Index = 0;         // the member count when the member was added
    TDateTime StartTime = 0;    // settings image stored, 0 until then
    TDateTime RetrieveTime = 0; // retrieved data stored, 0 until then
    TDateTime SlotStart = 0;    // the radio slot's start, set by the start procedure
    uint16_t MinutesShift = 0;
    uint16_t SecondsShift = 0;
    uint16_t RfInterval = 0; // radio interval in minutes
    std::array<uint8_t, 2> Carried86{};
    std::array<uint8_t, 10> Carried118{};

    // Cut to 20 characters; MemberChanged 1.
    void SetAlias(const QString& Alias);
    // Without a leading "Description: ", cut to 50; MemberChanged 2.
    void SetDescription(const QString& Text);
    // "OK" when the member's file with that extension lies in the group's data folder, else "N/A".
    QString DatStatus() const;
    QString DabStatus() const;
    QString MddStatus() const;
    // <data folder>/<MakeSequenceFileName><Extension> ("" without an owner).
    QString MemberFileName(const QString& Extension) const;
};
using PGroupMember = TGroupMember*;

// Told about every change of a group. Calls may come from a worker thread.
class IGroupListener {
public:
    virtual ~IGroupListener() = default;
    virtual void GroupChanged(TLoggerGroup& Group, uint8_t Event) = 0;
    virtual void MemberChanged(TGroupMember& Member, uint8_t Event) = 0;
};
using TGroupListeners = std::vector<std::shared_ptr<IGroupListener>>;

class TLoggerGroup {
public:
    // An empty group with the new-group header values; nothing is read or written.
    TLoggerGroup(const QString& FileName, TGroupListeners Listeners);
    TLoggerGroup(const TLoggerGroup&) = delete;
    TLoggerGroup& operator=(const TLoggerGroup&) = delete;

    // <Groups>/<Name>.GRP with Created := now and Capacity 256; with MakeCurrent it becomes
    // CurrentGroup; then GroupChanged 1 (the file listener writes the file).
    static std::shared_ptr<TLoggerGroup> CreateNew(const QString& Name, uint8_t Edition, bool MakeCurrent,
                                                   TGroupListeners Listeners, const QString& Description);
    // Reads the file (a missing file gives an empty group); any fault throws AppError
    // "Invalid or corrupt data file!". With MakeCurrent it becomes CurrentGroup; then GroupChanged 0.
    static std::shared_ptr<TLoggerGroup> Open(const QString& FileName, TGroupListeners Listeners,
                                              bool MakeCurrent);
    // Replaces CurrentGroup (the previous one is let go).
    static void SetCurrent(std::shared_ptr<TLoggerGroup> Group);
    // With a current group: GroupChanged 3, then SetCurrent(nullptr).
    static void CloseCurrent();

    // The folder "Groups" of the program folder.
    static QString GroupsFolder();

    // Throws AppError "Invalid or corrupt data file!" for a file that cannot be read or whose
    // header does not fit; the group then keeps what it had.
    void LoadFromFile();
    // Creates the folder when missing and replaces the whole file atomically; AppError with
    // the path and reason on failure.
    void SaveToFile() const;
    // The file's bytes as SaveToFile writes them.
    std::vector<uint8_t> Serialize() const;

    // Nullptr when none, or for a sequence number outside 0..255 (a one-byte field).
    PGroupMember FindMember(int SequenceNr, uint16_t Serial, TLoggerType LoggerType);
    // Sequence numbers above 255 are refused (nullptr, event-log line): the file holds one byte.
    PGroupMember AddMember(const QString& Alias, const QString& Description, TLoggerType LoggerType,
                           uint16_t Serial, int SequenceNr, uint8_t Flag);
    // Without a leading "Description: "; GroupChanged 2.
    void SetDescription(const QString& Text);

    PGroupMember GetMember(int Index); // nullptr outside 0..Count-1
    int Count() const { return static_cast<int>(members_.size()); }
    int Capacity() const { return capacity_; }
    QString GetName() const; // file name without folder and extension
    QString GetFileName() const { return FileName; }
    QString GetDataFolder() const; // file name without extension

    void AddListener(std::shared_ptr<IGroupListener> Listener);
    const TGroupListeners& Listeners() const { return listeners_; }
    void NotifyGroupChanged(uint8_t Event);
    void NotifyMemberChanged(TGroupMember& Member, uint8_t Event);

    QString FileName;
    QString Description;
    uint8_t Edition = 0;
    TDateTime Created = 0;
    // Header values carried to and from the file (the start procedure's radio start).
    uint8_t RadioStartSet = 0;
    TDateTime RadioStart = 0;
    uint8_t MinutesIntervalOn = 0;
    uint16_t RadioCycleMinutes = 1;
    uint16_t RadioSlotCount = 0;

private:
    void loadBytes(const QByteArray& bytes);

    std::vector<std::unique_ptr<TGroupMember>> members_; // stable addresses for PGroupMember
    int capacity_ = 256;
    TGroupListeners listeners_;
};

// The group open in the group viewer; empty when none.
extern std::shared_ptr<TLoggerGroup> CurrentGroup;

// Strips one leading "Description: ".
QString StripDescriptionPrefix(const QString& Text);

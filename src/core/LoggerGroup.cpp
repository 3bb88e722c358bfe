/*
 * Keeps a recorder group and its members in memory, converts them to and from the little-endian
 * group file, and tells the listeners about changes made through its setters. CreateNew and Open
 * build the group, may make it CurrentGroup and then send their event; the setters and AddMember
 * change the value first and notify afterwards. Of the code here only SaveToFile writes the file,
 * so a change reaches the disk when a listener or caller saves. Members point back to their group
 * through Owner, and the group owns them.
 */
#include "core/LoggerGroup.h"

#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "core/FileGroupListener.h"
#include "core/VornUtils.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Cp1252.h"
#include "platform/FileAccess.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <bit>
#include <cstring>

std::shared_ptr<TLoggerGroup> CurrentGroup;

namespace {

// The blank at the end belongs to the prefix: "Description:abc" is not stripped.
const QString descriptionPrefix = QStringLiteral("Description: ");

// --- Little-endian packing -------------------------------------------------------------------

class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
    void u8(uint8_t v) { out_.push_back(v); }
    void u16(uint16_t v) {
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    // Low half first, so 0x12345678 becomes the bytes 78 56 34 12 on any machine.
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void f64(double v) {
        const auto bits = std::bit_cast<uint64_t>(v);
        u32(static_cast<uint32_t>(bits));
        u32(static_cast<uint32_t>(bits >> 32));
    }
    void bytes(const uint8_t* p, size_t n) { out_.insert(out_.end(), p, p + n); }
    // Length byte and the characters, zero-filled to Max.
    void shortString(const QString& s, int max) {
        // Cut after the conversion, so the limit counts bytes as the file does. The field takes
        // max + 1 bytes whatever the text: "AB" with max 20 gives the length 2, two characters and
        // 18 zeros.
        QByteArray b = Cp1252::fromUnicode(s).left(max);
        u8(static_cast<uint8_t>(b.size()));
        bytes(reinterpret_cast<const uint8_t*>(b.constData()), static_cast<size_t>(b.size()));
        out_.insert(out_.end(), static_cast<size_t>(max - b.size()), 0);
    }

private:
    std::vector<uint8_t>& out_;
};

// Reads from a span whose length the caller has checked.
class Reader {
public:
    explicit Reader(const uint8_t* p) : p_(p) {}
    uint8_t u8(size_t at) const { return p_[at]; }
    uint16_t u16(size_t at) const { return static_cast<uint16_t>(p_[at] | (p_[at + 1] << 8)); }
    // The upper half is widened to unsigned before the shift, which keeps its top bit out of a
    // signed int.
    uint32_t u32(size_t at) const { return u16(at) | (static_cast<uint32_t>(u16(at + 2)) << 16); }
    double f64(size_t at) const {
        return std::bit_cast<double>(static_cast<uint64_t>(u32(at)) |
                                     (static_cast<uint64_t>(u32(at + 4)) << 32));
    }
    // A length byte read from a file is never trusted beyond the field.
    QString shortString(size_t at, int max) const {
        // A length byte of 255 in the alias field still reads 20 characters, so the text cannot
        // run into the next field.
        const int len = std::min<int>(p_[at], max);
        return Cp1252::toUnicode(QByteArrayView(reinterpret_cast<const char*>(p_ + at + 1), len));
    }
    template <size_t N> std::array<uint8_t, N> raw(size_t at) const {
        std::array<uint8_t, N> a{};
        std::memcpy(a.data(), p_ + at, N);
        return a;
    }

private:
    const uint8_t* p_;
};

QString withoutExtension(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A dot counts only after the last slash: "a.b/c" stays whole, "a.b/c.GRP" loses ".GRP". With
    // neither character both searches give -1 and the name is returned unchanged.
    return dot > fileName.lastIndexOf(u'/') ? fileName.left(dot) : fileName;
}

QString status(const TGroupMember& m, const QString& ext) {
    const QString name = m.MemberFileName(ext);
    return !name.isEmpty() && !TQvFile::FindExisting(name).isEmpty() ? QStringLiteral("OK")
                                                                     : QStringLiteral("N/A");
}

} // namespace

QString StripDescriptionPrefix(const QString& Text) {
    return Text.startsWith(descriptionPrefix) ? Text.mid(descriptionPrefix.size()) : Text;
}

// --- TGroupMember ------------------------------------------------------------------------------

void TGroupMember::SetAlias(const QString& NewAlias) {
    // Cut before the notification, so a listener that saves sees the final text. A member without
    // an owner changes silently.
    Alias = NewAlias.left(GroupAliasMax);
    if (Owner)
        Owner->NotifyMemberChanged(*this, meAliasChanged);
}

void TGroupMember::SetDescription(const QString& Text) {
    // The prefix goes first; otherwise its 13 characters would use up part of the 50.
    Description = StripDescriptionPrefix(Text).left(GroupDescriptionMax);
    if (Owner)
        Owner->NotifyMemberChanged(*this, meDescriptionChanged);
}

QString TGroupMember::MemberFileName(const QString& Extension) const {
    if (!Owner)
        return {};
    return Owner->GetDataFolder() + u'/' + MakeSequenceFileName(SequenceNr, LoggerType, Serial) + Extension;
}

QString TGroupMember::DatStatus() const {
    return status(*this, QStringLiteral(".DAT"));
}
QString TGroupMember::DabStatus() const {
    return status(*this, QStringLiteral(".DAB"));
}
QString TGroupMember::MddStatus() const {
    return status(*this, QStringLiteral(".MDD"));
}

// --- TLoggerGroup ------------------------------------------------------------------------------

TLoggerGroup::TLoggerGroup(const QString& FileName_, TGroupListeners Listeners)
    : FileName(FileName_), listeners_(std::move(Listeners)) {}

QString TLoggerGroup::GroupsFolder() {
    return AppPaths::filePath(QStringLiteral("Groups"));
}

std::shared_ptr<TLoggerGroup> TLoggerGroup::CreateNew(const QString& Name, uint8_t Edition, bool MakeCurrent,
                                                      TGroupListeners Listeners, const QString& Description) {
    auto group = std::make_shared<TLoggerGroup>(GroupsFolder() + u'/' + Name + QStringLiteral(".GRP"),
                                                std::move(Listeners));
    // The fields are filled before the event below, because a listener may write the group as soon
    // as it hears of it.
    group->Edition = Edition;
    group->Created = Now();
    group->Description = Description;
    group->capacity_ = 256;
    if (MakeCurrent)
        SetCurrent(group);
    group->NotifyGroupChanged(geCreated);
    return group;
}

std::shared_ptr<TLoggerGroup> TLoggerGroup::Open(const QString& FileName, TGroupListeners Listeners,
                                                 bool MakeCurrent) {
    std::shared_ptr<TLoggerGroup> group;
    try {
        group = std::make_shared<TLoggerGroup>(FileName, std::move(Listeners));
        // Throws out of the try block on a bad file, so neither SetCurrent nor the opened event is
        // reached and CurrentGroup stays as it was.
        group->LoadFromFile();
    } catch (const std::exception&) {
        throw AppError(QString::fromLatin1(InvalidGroupFileText));
    }
    if (MakeCurrent)
        SetCurrent(group);
    group->NotifyGroupChanged(geOpened);
    return group;
}

void TLoggerGroup::SetCurrent(std::shared_ptr<TLoggerGroup> Group) {
    CurrentGroup = std::move(Group);
}

void TLoggerGroup::CloseCurrent() {
    if (!CurrentGroup)
        return;
    const auto group = CurrentGroup; // alive until its listeners have heard of the close
    // Sent while CurrentGroup still holds the group, so a listener can look at it there.
    group->NotifyGroupChanged(geClosed);
    SetCurrent(nullptr);
}

void TLoggerGroup::LoadFromFile() {
    QFile f;
    // A missing file is no fault: the group keeps the values it was constructed with.
    if (NothingAt(FileName))
        return;
    if (QString reason; !OpenForReading(f, FileName, reason))
        throw AppError(QString::fromLatin1(InvalidGroupFileText));
    const QByteArray bytes = f.readAll();
    // Checked after readAll, which returns what it got before an error; a cut-off file would
    // otherwise load as a group with fewer members.
    if (f.error() != QFileDevice::NoError)
        throw AppError(QString::fromLatin1(InvalidGroupFileText));
    loadBytes(bytes);
}

void TLoggerGroup::loadBytes(const QByteArray& bytes) {
    const qint64 size = bytes.size();
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    const Reader r(p);
    // Must come before any use of the reader, which checks no bounds itself.
    if (size < GroupHeaderSize)
        throw AppError(QString::fromLatin1(InvalidGroupFileText));
    // Read as signed, so a length of 0xFFFFFFFF becomes -1 and is refused.
    const auto n = static_cast<int32_t>(r.u32(0));
    if (n < 0 || n > size - GroupHeaderSize)
        throw AppError(QString::fromLatin1(InvalidGroupFileText));
    // Start of the fixed header part behind the description. With n = 5, h is 9 and the first
    // member record lies at 9 + 23 = 32, the same as 27 + 5.
    const auto h = static_cast<size_t>(4 + n);

    const QString description = Cp1252::toUnicode(QByteArrayView(bytes.constData() + 4, n));
    // Whole records only: 300 bytes with n = 5 leave 268, which makes 2 members and 12 ignored
    // bytes.
    const qint64 count = (size - GroupHeaderSize - n) / GroupMemberRecordSize;
    // Members are collected here and not in members_, so a fault in a late record leaves the group
    // untouched.
    std::vector<std::unique_ptr<TGroupMember>> members;
    members.reserve(static_cast<size_t>(count));
    for (qint64 i = 0; i < count; ++i) {
        const size_t at = h + 23 + static_cast<size_t>(i) * GroupMemberRecordSize;
        auto m = std::make_unique<TGroupMember>();
        // The four owner bytes of the record are skipped; the live pointer is set instead.
        m->Owner = this;
        m->Alias = r.shortString(at + 4, GroupAliasMax);
        m->Description = r.shortString(at + 25, GroupDescriptionMax);
        m->Flag = r.u8(at + 76);
        m->SequenceNr = r.u8(at + 77);
        m->Serial = r.u16(at + 78);
        const auto model = static_cast<int32_t>(r.u32(at + 80));
        // LoggerType serves as a table index elsewhere, so a number outside the model range makes
        // the entire file invalid.
        if (model < 0 || model >= LoggerTypeCount)
            throw AppError(QString::fromLatin1(InvalidGroupFileText));
        m->LoggerType = static_cast<TLoggerType>(model);
        m->Index = r.u16(at + 84);
        m->Carried86 = r.raw<2>(at + 86);
        m->StartTime = r.f64(at + 88);
        m->RetrieveTime = r.f64(at + 96);
        m->SlotStart = r.f64(at + 104);
        m->MinutesShift = r.u16(at + 112);
        m->SecondsShift = r.u16(at + 114);
        m->RfInterval = r.u16(at + 116);
        m->Carried118 = r.raw<10>(at + 118);
        members.push_back(std::move(m));
    }

    // The checks all lie above; from here the accepted values replace the old ones. Swapping
    // members_ destroys the previous members, so a PGroupMember fetched before a reload must not
    // be used after it.
    Description = description;
    Created = r.f64(h);
    Edition = r.u8(h + 8);
    RadioStartSet = r.u8(h + 9);
    RadioStart = r.f64(h + 10);
    MinutesIntervalOn = r.u8(h + 18);
    RadioCycleMinutes = r.u16(h + 19);
    RadioSlotCount = r.u16(h + 21);
    members_ = std::move(members);
    capacity_ = std::max(Count(), 256);
}

std::vector<uint8_t> TLoggerGroup::Serialize() const {
    std::vector<uint8_t> out;
    // The length stored in front is that of the converted bytes, so the conversion has to come
    // first.
    const QByteArray desc = Cp1252::fromUnicode(Description);
    out.reserve(static_cast<size_t>(GroupHeaderSize + desc.size()) + members_.size() * GroupMemberRecordSize);
    Writer w(out);
    w.u32(static_cast<uint32_t>(desc.size()));
    w.bytes(reinterpret_cast<const uint8_t*>(desc.constData()), static_cast<size_t>(desc.size()));
    w.f64(Created);
    w.u8(Edition);
    w.u8(RadioStartSet);
    w.f64(RadioStart);
    w.u8(MinutesIntervalOn);
    w.u16(RadioCycleMinutes);
    w.u16(RadioSlotCount);
    for (const auto& m : members_) {
        // Placeholder for the owner. The writes from here on must add up to GroupMemberRecordSize,
        // 4 + 21 + 51 + 52 = 128, and follow the offsets loadBytes reads; one field more or less
        // would shift every later record.
        w.u32(0);
        w.shortString(m->Alias, GroupAliasMax);
        w.shortString(m->Description, GroupDescriptionMax);
        w.u8(m->Flag);
        w.u8(m->SequenceNr);
        w.u16(m->Serial);
        w.u32(static_cast<uint32_t>(m->LoggerType));
        w.u16(m->Index);
        w.bytes(m->Carried86.data(), m->Carried86.size());
        w.f64(m->StartTime);
        w.f64(m->RetrieveTime);
        w.f64(m->SlotStart);
        w.u16(m->MinutesShift);
        w.u16(m->SecondsShift);
        w.u16(m->RfInterval);
        w.bytes(m->Carried118.data(), m->Carried118.size());
    }
    return out;
}

void TLoggerGroup::SaveToFile() const {
    // The folder is taken as it is, one kept elsewhere through a link included; the file itself
    // is written by the file rule.
    const QString dir = QFileInfo(FileName).absolutePath();
    // The folder is created only when it is not there yet; a failure ends the save before anything
    // is written.
    if (QString reason; !QFileInfo(dir).isDir() && !MakeFolder(dir, reason))
        throw AppError(QStringLiteral("Cannot create the folder %1").arg(dir) + QStringLiteral(": ") + reason);
    const std::vector<uint8_t> bytes = Serialize();
    QString error;
    if (!WriteFileAtomically(FileName, bytes, &error))
        throw AppError(error);
}

PGroupMember TLoggerGroup::FindMember(int SequenceNr, uint16_t Serial, TLoggerType LoggerType) {
    if (SequenceNr < 0 || SequenceNr > 255)
        return nullptr;
    // Number, serial and model must all match, since recorders count their sequences
    // independently; the first match wins.
    for (const auto& m : members_)
        if (m->SequenceNr == SequenceNr && m->Serial == Serial && m->LoggerType == LoggerType)
            return m.get();
    return nullptr;
}

PGroupMember TLoggerGroup::AddMember(const QString& Alias, const QString& Description, TLoggerType LoggerType,
                                     uint16_t Serial, int SequenceNr, uint8_t Flag) {
    // Without this test the cast below would turn 256 into 0 and file the sequence under a wrong
    // number.
    if (SequenceNr < 0 || SequenceNr > 255) {
        EventLog::Write(
            QStringLiteral("Group %1: sequence %2 of %3 not added, a group member holds sequences 0 to 255")
                .arg(GetName())
                .arg(SequenceNr)
                .arg(TCurrentLogger::MakeRecorderName(LoggerType, Serial)));
        return nullptr;
    }
    // Only the reported number grows, 256 to 512 and so on; the vector manages its own storage.
    if (Count() >= capacity_)
        capacity_ = std::max(capacity_, 256) * 2;
    auto m = std::make_unique<TGroupMember>();
    m->Owner = this;
    m->Alias = Alias.left(GroupAliasMax);
    m->Description = Description.left(GroupDescriptionMax);
    m->Flag = Flag;
    m->SequenceNr = static_cast<uint8_t>(SequenceNr);
    m->Serial = Serial;
    m->LoggerType = LoggerType;
    // Taken before the push, so the first member gets 0.
    m->Index = static_cast<uint16_t>(Count());
    // Fetched before the move empties m. The record itself stays in place when the vector grows,
    // so the pointer remains valid.
    PGroupMember added = m.get();
    members_.push_back(std::move(m));
    // Sent once the member is in the list, or a listener saving the group would miss it.
    NotifyMemberChanged(*added, meAdded);
    return added;
}

void TLoggerGroup::SetDescription(const QString& Text) {
    // Unlike a member's description this one is not cut; the file stores its full length.
    Description = StripDescriptionPrefix(Text);
    NotifyGroupChanged(geDescriptionChanged);
}

PGroupMember TLoggerGroup::GetMember(int Index) {
    if (Index < 0 || Index >= Count())
        return nullptr;
    return members_[static_cast<size_t>(Index)].get();
}

QString TLoggerGroup::GetName() const {
    // Drops only the last extension, as GetDataFolder does: "a.b.GRP" gives "a.b" in both.
    return QFileInfo(FileName).completeBaseName();
}

QString TLoggerGroup::GetDataFolder() const {
    return withoutExtension(FileName);
}

void TLoggerGroup::AddListener(std::shared_ptr<IGroupListener> Listener) {
    listeners_.push_back(std::move(Listener));
}

void TLoggerGroup::NotifyGroupChanged(uint8_t Event) {
    const TGroupListeners copy = listeners_; // a listener may change the list
    for (const auto& l : copy)
        if (l)
            l->GroupChanged(*this, Event);
}

void TLoggerGroup::NotifyMemberChanged(TGroupMember& Member, uint8_t Event) {
    // Copied for the same reason as above; the copy also keeps each listener alive during its
    // call, and one added meanwhile hears only later events.
    const TGroupListeners copy = listeners_;
    for (const auto& l : copy)
        if (l)
            l->MemberChanged(Member, Event);
}

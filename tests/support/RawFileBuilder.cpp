/*
 * Builds a recorder's memory as one byte stream and writes it as decimal text lines. The
 * constructor takes the bank layout from the simulator, AddRecord appends records and closes full
 * banks on the way, and Write sends the stream through WriteBytes. Offsets and bank ends are noted
 * while the stream grows, so a test can look up where a record went. WriteBytes and WriteLines are
 * static and need no layout.
 */
#include "support/RawFileBuilder.h"

#include "recsim/Memory.h"
#include "recsim/ModelFacts.h"

#include <QFile>
#include <charconv>
#include <stdexcept>
#include <string>

RawFileBuilder::RawFileBuilder(TLoggerType Model, uint8_t Firmware, bool Type0BurstFirmware) {
    const recsim::ModelFacts* facts = recsim::FindModel(Model);
    if (!facts)
        throw std::invalid_argument("the recorder simulator does not play model " + std::to_string(Model));
    // The simulator's own layout: bank ends where its bank-end blocks start, closed by the
    // bytes the recorder leaves there.
    const recsim::BankLayout layout = recsim::BankLayoutFor(*facts, Firmware, Type0BurstFirmware);
    boundaries_ = layout.boundaries;
    firstBankEndBytes_ = layout.firstEndBytes;
    laterBankEndBytes_ = layout.laterEndBytes;
}

// Applies to banks closed from now on; bank-end bytes already in the stream keep their old values.
void RawFileBuilder::SetBankEndValues(uint8_t First, uint8_t Second) {
    firstValue_ = First;
    secondValue_ = Second;
}

// Boundaries are offsets in the whole stream, bank-end bytes included. With a boundary at 1000, 2
// end bytes and 900 bytes in the stream, 98 are left for records. Past the last boundary there is
// no limit.
int64_t RawFileBuilder::recordSpaceLeft() const {
    if (bank_ >= boundaries_.size())
        return INT64_MAX;
    const int endBytes = bank_ == 0 ? firstBankEndBytes_ : laterBankEndBytes_;
    return boundaries_[bank_] - endBytes - static_cast<int64_t>(bytes_.size());
}

void RawFileBuilder::closeBank() {
    const int endBytes = bank_ == 0 ? firstBankEndBytes_ : laterBankEndBytes_;
    // Noted before the end bytes are appended, so the offset is that of the first of them; with
    // none, it is where the next bank starts.
    bankEnds_.push_back({static_cast<int64_t>(bytes_.size()), endBytes});
    for (int i = 0; i < endBytes; ++i)
        bytes_.push_back(i == 0 ? firstValue_ : secondValue_);
    ++bank_;
}

void RawFileBuilder::AddRecord(std::span<const uint8_t> Bytes) {
    // A bank is closed when the next record comes, not when it fills up. After a record that fills
    // a bank exactly, BankEnds() does not list that bank yet and its end bytes are not in the
    // stream.
    if (recordSpaceLeft() == 0)
        closeBank();
    // Thrown before anything of the record is stored, though a bank closed just above stays
    // closed.
    if (static_cast<int64_t>(Bytes.size()) > recordSpaceLeft())
        throw std::logic_error("a record would cross the end of memory bank " + std::to_string(bank_ + 1));
    recordOffsets_.push_back(static_cast<int64_t>(bytes_.size()));
    bytes_.insert(bytes_.end(), Bytes.begin(), Bytes.end());
}

std::vector<recsim::CountPair> RawFileBuilder::AddGeneratedMeasurements(int RecordCount, uint64_t Seed) {
    // The generator is asked for bytes, three per record: 4 records make 12 bytes.
    const recsim::GeneratedMemory g =
        recsim::GenerateMeasurements(static_cast<uint32_t>(RecordCount) * 3u, Seed);
    for (const recsim::CountPair& pair : g.counts) {
        const auto packed = recsim::PackCountPair(pair);
        AddRecord(packed);
    }
    return g.counts;
}

// These bytes have no record offset, but they still use up bank space, since recordSpaceLeft goes
// by the stream's length. Add them after the last record.
void RawFileBuilder::AddTail(std::span<const uint8_t> Bytes) {
    bytes_.insert(bytes_.end(), Bytes.begin(), Bytes.end());
}

bool RawFileBuilder::Write(const QString& Path) const {
    return WriteBytes(Path, bytes_);
}

bool RawFileBuilder::WriteBytes(const QString& Path, std::span<const uint8_t> Bytes) {
    QByteArray text;
    // Five bytes are the longest line: three digits, CR and LF.
    text.reserve(static_cast<qsizetype>(Bytes.size()) * 5);
    char buf[4];
    for (uint8_t b : Bytes) {
        // to_chars writes no closing zero and no padding, so the length comes from the returned
        // pointer: 7 gives "7", 255 gives "255".
        const auto res = std::to_chars(buf, buf + sizeof buf, b);
        text.append(buf, res.ptr - buf);
        text.append("\r\n", 2);
    }
    QFile f(Path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The flush brings out write errors that buffering would otherwise hide until the file is
    // closed.
    return f.write(text) == text.size() && f.flush();
}

bool RawFileBuilder::WriteLines(const QString& Path, const QStringList& Lines, const QByteArray& LineEnd) {
    QByteArray text;
    for (const QString& line : Lines) {
        text += line.toLatin1();
        text += LineEnd;
    }
    QFile f(Path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(text) == text.size() && f.flush();
}

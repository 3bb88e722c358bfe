#include "support/RawFileBuilder.h"

#include "recsim/Blocks.h"
#include "recsim/ModelFacts.h"

#include <QFile>
#include <charconv>
#include <stdexcept>
#include <string>

namespace {

bool IsOneOf(int m, std::initializer_list<int> models) {
    for (int x : models)
        if (x == m)
            return true;
    return false;
}

struct BankEndBytes {
    bool banks = true;      // false: the memory is read as one stream
    int first = 0;          // bytes that close bank 1
    int later = 0;          // bytes that close every later bank
    bool onlyFirst = false; // the reader switches banks only once
};

// What a recorder leaves between the last record of a bank and the next bank, by model and map.
BankEndBytes BankEndBytesFor(int m, int fw, bool burst, bool bank64K) {
    if (IsOneOf(m, {15, 23, 25, 26, 29, 31}))
        return {false};
    if (bank64K) {
        if (m == 2 || m == 5)
            return {true, 2, 0};
        if (IsOneOf(m, {0, 6, 11, 12}))
            return {true, 1, 0};
        if (m == 4)
            return {true, 2, 0, true};
        if (m == 16)
            return {false};
        if (IsOneOf(m, {9, 10, 14}))
            return {true, 2, 2};
        return {true, 0, 1};
    }
    if (IsOneOf(m, {9, 10, 14}))
        return {true, 2, 2};
    if (m == 0)
        return {true, burst ? 0 : 2, 1};
    if (m == 6)
        return {true, fw < 8 ? 0 : 2, 1};
    if (m == 11 || m == 12)
        return {true, 2, 1};
    return {true, 0, 1};
}

} // namespace

RawFileBuilder::RawFileBuilder(TLoggerType Model, uint8_t Firmware, bool Type0BurstFirmware) {
    const recsim::ModelFacts* facts = recsim::FindModel(Model);
    if (!facts)
        throw std::invalid_argument("the recorder simulator does not play model " + std::to_string(Model));
    const recsim::BlockLayout layout = recsim::LayoutFor(*facts, Firmware);
    const bool bankMap = layout.map == recsim::BlockMap::Bank32K || layout.map == recsim::BlockMap::Bank64K;
    const BankEndBytes ends =
        BankEndBytesFor(Model, Firmware, Type0BurstFirmware, layout.map == recsim::BlockMap::Bank64K);
    if (!bankMap || !ends.banks || layout.bankEndFirst <= 0)
        return;
    // Each bank-end block starts where one bank ends and the next begins.
    const int count = ends.onlyFirst ? 1 : layout.bankEndCount;
    for (int k = 0; k < count; ++k)
        boundaries_.push_back(layout.Block(layout.bankEndFirst + k * layout.bankEndSpacing).offset);
    firstBankEndBytes_ = ends.first;
    laterBankEndBytes_ = ends.later;
}

void RawFileBuilder::SetBankEndValues(uint8_t First, uint8_t Second) {
    firstValue_ = First;
    secondValue_ = Second;
}

int64_t RawFileBuilder::recordSpaceLeft() const {
    if (bank_ >= boundaries_.size())
        return INT64_MAX;
    const int endBytes = bank_ == 0 ? firstBankEndBytes_ : laterBankEndBytes_;
    return boundaries_[bank_] - endBytes - static_cast<int64_t>(bytes_.size());
}

void RawFileBuilder::closeBank() {
    const int endBytes = bank_ == 0 ? firstBankEndBytes_ : laterBankEndBytes_;
    bankEnds_.push_back({static_cast<int64_t>(bytes_.size()), endBytes});
    for (int i = 0; i < endBytes; ++i)
        bytes_.push_back(i == 0 ? firstValue_ : secondValue_);
    ++bank_;
}

void RawFileBuilder::AddRecord(std::span<const uint8_t> Bytes) {
    if (recordSpaceLeft() == 0)
        closeBank();
    if (static_cast<int64_t>(Bytes.size()) > recordSpaceLeft())
        throw std::logic_error("a record would cross the end of memory bank " + std::to_string(bank_ + 1));
    recordOffsets_.push_back(static_cast<int64_t>(bytes_.size()));
    bytes_.insert(bytes_.end(), Bytes.begin(), Bytes.end());
}

std::vector<recsim::CountPair> RawFileBuilder::AddGeneratedMeasurements(int RecordCount, uint64_t Seed) {
    const recsim::GeneratedMemory g =
        recsim::GenerateMeasurements(static_cast<uint32_t>(RecordCount) * 3u, Seed);
    for (const recsim::CountPair& pair : g.counts) {
        const auto packed = recsim::PackCountPair(pair);
        AddRecord(packed);
    }
    return g.counts;
}

void RawFileBuilder::AddTail(std::span<const uint8_t> Bytes) {
    bytes_.insert(bytes_.end(), Bytes.begin(), Bytes.end());
}

bool RawFileBuilder::Write(const QString& Path) const {
    return WriteBytes(Path, bytes_);
}

bool RawFileBuilder::WriteBytes(const QString& Path, std::span<const uint8_t> Bytes) {
    QByteArray text;
    text.reserve(static_cast<qsizetype>(Bytes.size()) * 5);
    char buf[4];
    for (uint8_t b : Bytes) {
        const auto res = std::to_chars(buf, buf + sizeof buf, b);
        text.append(buf, res.ptr - buf);
        text.append("\r\n", 2);
    }
    QFile f(Path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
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

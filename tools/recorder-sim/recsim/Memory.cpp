#include "recsim/Memory.h"

#include "recsim/Blocks.h"
#include "recsim/Random.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>

namespace recsim {

namespace {

bool CountsMemoryOtherwise(int m) {
    return m == 15 || m == 23 || m == 25 || m == 26 || m == 29 || m == 31 || m == 32 || m == 33;
}

bool IsOneOf(int m, std::initializer_list<int> models) {
    return std::find(models.begin(), models.end(), m) != models.end();
}

struct EndBytes {
    bool banks = true;      // false: the memory is read as one stream
    int first = 0;          // bytes that close bank 1
    int later = 0;          // bytes that close every later bank
    bool onlyFirst = false; // the reader switches banks only once
    bool byRecords = false; // the reader skips as many as the records leave (first, later: the most)
    int firstBank = 0;      // the reader's count fixes the banks: bank 1 of this many bytes, every
                            // later one of 65535 (0: the banks end at the bank-end blocks)
};

// What a recorder leaves between the last record of a bank and the next bank, by model and
// map: the bytes the conversion's reader skips there. The program's rule is its own (the
// recorder layer's bank ends); a test holds the two equal model by model.
EndBytes EndBytesFor(int m, int fw, bool burst, bool bank64K) {
    // Model 32 downloads its memory through the linear map: no bank ends.
    if (IsOneOf(m, {15, 23, 25, 26, 29, 31, 32}))
        return {false};
    // The GPS recorder above firmware 9 is read by a stream that counts every byte: two after
    // each bank's data. Below, the regular step reads it.
    if (m == 7 && fw > 9)
        return {true, 2, 2};
    if (m >= 17 && m <= 20) {
        // The 3-axis step reads the bytes from its count up to the bank's end (counts F - 2 and
        // F - 1 of a first bank of F bytes) and looks at the count every three bytes: a first
        // bank ends in the F mod 3 bytes after the last such point, the later banks' 65535 bytes
        // end on one. Model 18's four-byte group puts the points where its records do.
        const int f = m == 20 ? 64511 : (m == 19 && fw >= 5) ? 64704 : 64960;
        return {true, f % 3, 0, false, m == 18, f};
    }
    // The sound recorders fill up to a boundary by the count their records reach.
    if (m == 13 || m == 21)
        return {true, 0, 0, false, true};
    // The logic recorders: two, one or none, by where the last group ends.
    if (IsOneOf(m, {9, 10, 14}))
        return {true, 2, 2, false, true};
    if (bank64K) {
        if (m == 2 || m == 5)
            return {true, 2, 0}; // two after bank 1, none later
        if (IsOneOf(m, {0, 6, 11, 12}))
            return {true, 1, 0};
        if (m == 4)
            return {true, 2, 0, true}; // bank 1 only
        // Model 16: no bank ends from firmware 9; at 6 and 8 (64K blocks, 16064 bytes) the
        // reader keeps the 32K steps, whose later bank ends its memory never reaches.
        if (m == 16)
            return fw == 6 || fw == 8 ? EndBytes{true, 0, 1} : EndBytes{false};
        return {true, 0, 1};
    }
    if (m == 0)
        return {true, burst ? 0 : 2, 1};
    if (m == 6)
        return {true, fw < 8 ? 0 : 2, 1};
    if (m == 11 || m == 12)
        return {true, 2, 1};
    return {true, 0, 1}; // bank 1 ends bare, every later bank with one byte
}

// The wandering counts of GenerateMeasurements.
class WanderingCounts {
public:
    explicit WanderingCounts(uint64_t seed) : r_{seed} {
        first_ = 1200 + r_.Below(1600);
        second_ = 400 + r_.Below(2400);
    }
    CountPair Next() {
        first_ = std::clamp(first_ + r_.Below(17) - 8, 1, 4094);
        second_ = std::clamp(second_ + r_.Below(41) - 20, 1, 4094);
        return {static_cast<uint16_t>(first_), static_cast<uint16_t>(second_)};
    }

private:
    Random r_;
    int first_ = 0;
    int second_ = 0;
};

GeneratedMemory Generate(const BankLayout& layout, uint32_t byteCount, uint64_t seed) {
    WanderingCounts counts(seed);
    GeneratedMemory g;
    g.counts.reserve(byteCount / 3 + 1);
    std::size_t whole = 0;
    g.bytes = LayRecords(layout, byteCount, [&] {
        g.counts.push_back(counts.Next());
        return PackCountPair(g.counts.back());
    }, whole);
    g.counts.resize(whole);
    return g;
}

} // namespace

std::array<uint8_t, 3> PackCountPair(CountPair pair) {
    return {static_cast<uint8_t>(pair.first & 0xFF), static_cast<uint8_t>(pair.second & 0xFF),
            static_cast<uint8_t>(((pair.first >> 8) & 0x0F) | (((pair.second >> 8) & 0x0F) << 4))};
}

BankLayout BankLayoutFor(const ModelFacts& facts, int firmware, bool type0Burst) {
    const BlockLayout blocks = LayoutFor(facts, firmware);
    const bool bankMap = blocks.map == BlockMap::Bank32K || blocks.map == BlockMap::Bank64K;
    const EndBytes ends = EndBytesFor(facts.model, firmware, type0Burst, blocks.map == BlockMap::Bank64K);
    BankLayout layout;
    if (!bankMap || !ends.banks || blocks.bankEndFirst <= 0)
        return layout;
    // Each bank-end block starts where one bank ends and the next begins; the last bank ends a
    // whole bank after the last of them, where a completely full memory ends.
    // The 3-axis reader's banks are its count's: F bytes, then 65535 each.
    const int count = ends.onlyFirst ? 1 : blocks.bankEndCount;
    for (int k = 0; k < count; ++k)
        layout.boundaries.push_back(ends.firstBank > 0 ? ends.firstBank + int64_t{k} * 0xffff
                                                       : blocks.Block(blocks.bankEndFirst + k * blocks.bankEndSpacing).offset);
    if (!ends.onlyFirst && !layout.boundaries.empty())
        layout.boundaries.push_back(layout.boundaries.back() +
                                    (ends.firstBank > 0 || blocks.map == BlockMap::Bank64K ? 0xffff : 0x7fff));
    layout.firstEndBytes = ends.first;
    layout.laterEndBytes = ends.later;
    layout.endBytesByRecords = ends.byRecords;
    return layout;
}

bool HoldsWholeRecords(const BankLayout& layout, int recordSize) {
    int64_t start = 0;
    for (std::size_t k = 0; k < layout.boundaries.size(); ++k) {
        if ((layout.boundaries[k] - layout.EndBytes(k) - start) % recordSize != 0)
            return false;
        start = layout.boundaries[k];
    }
    return true;
}

MemoryWriter::MemoryWriter(BankLayout layout, uint8_t bankEndValue)
    : layout_(std::move(layout)), endValue_(bankEndValue) {}

int64_t MemoryWriter::SpaceLeft() const {
    if (bank_ >= layout_.boundaries.size())
        return INT64_MAX;
    return layout_.boundaries[bank_] - layout_.EndBytes(bank_) - static_cast<int64_t>(bytes_.size());
}

void MemoryWriter::CloseBank() {
    bytes_.insert(bytes_.end(), static_cast<std::size_t>(layout_.EndBytes(bank_)), endValue_);
    ++bank_;
}

int64_t MemoryWriter::AddRecord(std::span<const uint8_t> record) {
    if (SpaceLeft() == 0)
        CloseBank();
    if (static_cast<int64_t>(record.size()) > SpaceLeft())
        throw std::logic_error("a record would cross the end of memory bank " + std::to_string(bank_ + 1));
    const auto at = static_cast<int64_t>(bytes_.size());
    bytes_.insert(bytes_.end(), record.begin(), record.end());
    return at;
}

void MemoryWriter::Append(std::span<const uint8_t> bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }

std::vector<uint8_t> LayRecords(const BankLayout& layout, uint32_t byteCount,
                                const std::function<std::array<uint8_t, 3>()>& nextRecord,
                                std::size_t& recordsWhole) {
    MemoryWriter w(layout);
    w.Bytes().reserve(static_cast<std::size_t>(byteCount) + 3u);
    recordsWhole = 0;
    while (w.Bytes().size() < byteCount) {
        if (w.SpaceLeft() == 0) {
            w.CloseBank();
            continue;
        }
        w.AddRecord(nextRecord());
        if (w.Bytes().size() <= byteCount)
            ++recordsWhole;
    }
    w.Bytes().resize(byteCount);
    return std::move(w.Bytes());
}

GeneratedMemory GenerateMeasurements(uint32_t byteCount, uint64_t seed) { return Generate(BankLayout{}, byteCount, seed); }

GeneratedMemory GenerateMeasurements(const ModelFacts& facts, int firmware, uint32_t byteCount, uint64_t seed) {
    const BankLayout layout = BankLayoutFor(facts, firmware);
    return Generate(HoldsWholeRecords(layout, 3) ? layout : BankLayout{}, byteCount, seed);
}

std::optional<std::array<uint8_t, 3>> DataAddressFor(const ModelFacts& facts, int firmware, uint32_t byteCount) {
    if (CountsMemoryOtherwise(facts.model))
        return std::nullopt;
    const int64_t n = byteCount;
    const int64_t b = firmware >= facts.bank64kMinFirmware ? 0xffff : 0x7fff;
    const uint16_t old = OldRidLength(facts.model, firmware);
    const int64_t l = old != 0 ? old : facts.ridLength;
    // Older firmware keeps the ID memory at the start of the first bank.
    const int64_t f = firmware >= facts.wordIntervalMinFirmware ? b : b - l;
    const bool moorlin = facts.moorlinLayout;
    for (int e = 0; e < 32; ++e) {
        // The address within bank e at which the count comes out at n (its inverse, bank by bank).
        int64_t addr = 0;
        switch (e) {
        case 0: addr = n + l; break;
        case 1: addr = n - f + (moorlin ? 2 : 0); break;
        case 2: addr = n - b - f + (moorlin ? 3 : 1); break;
        case 3: addr = n - 2 * b - f + (moorlin ? 4 : 2); break;
        default: addr = n - (e - 1) * b - f + (e - 1); break;
        }
        if (addr < 0 || addr > b - 1)
            continue;
        const int64_t pa = addr + 1; // the count takes 256 P + A - 1
        return std::array<uint8_t, 3>{static_cast<uint8_t>(e), static_cast<uint8_t>(pa >> 8),
                                      static_cast<uint8_t>(pa & 0xFF)};
    }
    return std::nullopt;
}

} // namespace recsim

/*
 * Works out where each download block starts in memory, how long it is and which number byte it
 * carries, then builds its bytes. LayoutFor turns model and firmware into a BlockLayout, with a
 * table row of first-block values for the 32K and 64K bank maps. Block derives a block from that
 * layout by arithmetic alone, so blocks can be asked for in any order. BlockBytes copies the data
 * and appends the number byte and check.
 */
#include "recsim/Blocks.h"

#include <algorithm>

namespace recsim {

namespace {

// The number does two jobs in LayoutFor: it gives block 1 its number byte and fixes the index of
// the first bank end, so changing a row also moves the bank boundaries.
struct FirstBlock {
    int length;
    int number; // before the firmware step
};

bool IsHeartRateModel(int m) { return m == 23 || m == 26 || m == 29 || m == 33; }
bool IsLinearModel(int m) { return m == 25 || m == 31 || m == 32; }

FirstBlock Bank32KRow(int m, int fw, bool oldLayout) {
    switch (m) {
    case 1: return fw == 1 ? FirstBlock{114, 2} : FirstBlock{36, 2};
    case 30: case 35: return {36, 2};
    case 2: case 3: case 4: case 5: case 22: case 24: case 27: return {192, 2};
    case 6: return oldLayout ? FirstBlock{36, 2} : FirstBlock{36, 3};
    case 10: return {36, 3};
    case 7: return {112, 2};
    case 8: return {46, 3};
    case 9: case 14: return {162, 2};
    case 11: case 12: case 17: case 18: return {192, 3};
    case 13: return {192, 4};
    case 15: return {192, 1};
    case 16: return {192, 2};
    case 19: return oldLayout ? FirstBlock{192, 2} : FirstBlock{192, 3};
    case 20: return {256, 4};
    default: return {46, 1};
    }
}

FirstBlock Bank64KRow(int m, bool oldLayout) {
    switch (m) {
    case 1: return {114, 2};
    case 2: case 5: return {192, 1};
    case 3: case 24: case 27: return {192, 2};
    case 4: return {192, 2};
    case 6: case 10: return {36, 2};
    case 7: return {112, 1};
    case 8: return {46, 3};
    case 9: case 14: return {162, 1};
    case 11: case 12: case 17: case 18: return {192, 2};
    case 13: case 21: return {192, 3};
    case 15: return {192, 1};
    case 16: return {192, 2};
    case 19: return oldLayout ? FirstBlock{192, 2} : FirstBlock{192, 3};
    case 20: return {256, 4};
    // Models 25, 31 and 32 also land here once they leave the linear map.
    default: return {46, 0};
    }
}

} // namespace

uint16_t OldRidLength(int model, int firmware) {
    if (model == 6 && firmware < 8)
        return 475;
    if (model == 19 && firmware < 5)
        return 575;
    if (model == 1 && firmware < 2)
        return 397;
    return 0;
}

BlockLayout LayoutFor(const ModelFacts& facts, int firmware) {
    const int m = facts.model;
    const int fw = firmware;
    BlockLayout l;
    // Set before the early returns, so every map gets its trailer type.
    l.crc = fw >= facts.crc16MinFirmware;
    if (m == 15) {
        l.map = BlockMap::Type15;
        l.firstLength = 256;
        l.startNumber = 2;
        return l;
    }
    if (IsHeartRateModel(m)) {
        l.map = BlockMap::HeartRate;
        l.firstLength = 256;
        l.startNumber = 0;
        // bankEndLength keeps its default of 256, so this block only gains the header flag: later
        // offsets do not shift and the numbering runs on.
        l.bankEndFirst = (fw >= facts.bank64kMinFirmware || m == 33) ? 257 : 129;
        l.bankEndCount = 1;
        return l;
    }
    const bool below64K = fw < facts.bank64kMinFirmware && !(m == 16 && (fw == 6 || fw == 8));
    if (below64K && IsLinearModel(m)) {
        l.map = BlockMap::Linear;
        l.firstLength = 256;
        l.startNumber = 0;
        return l;
    }
    const bool oldLayout = OldRidLength(m, fw) != 0;
    const FirstBlock row = below64K ? Bank32KRow(m, fw, oldLayout) : Bank64KRow(m, oldLayout);
    int p = row.number;
    // Without the p > 0 test, a row number of 0 would wrap to number byte 255.
    if (fw >= facts.firmwareMinA && p > 0)
        --p;
    l.map = below64K ? BlockMap::Bank32K : BlockMap::Bank64K;
    l.firstLength = row.length;
    l.startNumber = static_cast<uint8_t>(p);
    // The 32K map counts its bank ends from the number before the firmware step, the 64K map
    // from the one after it.
    l.bankEndFirst = below64K ? 130 - row.number : 257 - p;
    l.bankEndSpacing = below64K ? 128 : 256;
    l.bankEndCount = 31;
    l.bankEndLength = 255;
    l.numberRestarts = true;
    // With row {192, 2} on the 32K map the first bank end is block 128. Before the firmware step,
    // block 127 carries 128 and block 128 restarts at 1; after it they carry 127 and 0.
    l.bankEndNumber = (fw < facts.bank64kMinFirmware && fw < facts.firmwareMinA) ? 1 : 0;
    return l;
}

bool BlockLayout::IsBankEnd(int index) const {
    if (bankEndFirst <= 0 || index < bankEndFirst)
        return false;
    const int k = index - bankEndFirst;
    return k % bankEndSpacing == 0 && k / bankEndSpacing < bankEndCount;
}

BlockInfo BlockLayout::Block(int index) const {
    BlockInfo b;
    if (index <= 1) {
        b.length = firstLength;
        b.number = startNumber;
        b.header = map == BlockMap::HeartRate;
        return b;
    }
    int64_t shortBefore = 0; // bank-end blocks before this one
    // Counts bank ends strictly before index. With the first at 128 and spacing 128, block 128
    // gives 0, blocks 129 to 256 give 1 and block 257 gives 2; each takes one byte off the offset.
    if (bankEndFirst > 0 && index > bankEndFirst)
        shortBefore = std::min<int64_t>(bankEndCount, (index - 1 - bankEndFirst) / bankEndSpacing + 1);
    b.offset = firstLength + int64_t{256} * (index - 2) - shortBefore * (256 - bankEndLength);
    b.bankEnd = IsBankEnd(index);
    b.length = b.bankEnd ? bankEndLength : 256;
    b.header = b.bankEnd && map == BlockMap::HeartRate;
    if (numberRestarts && bankEndFirst > 0 && index >= bankEndFirst) {
        // The cap lets numbering run on modulo 256 after the last bank end instead of restarting
        // again.
        const int k = std::min((index - bankEndFirst) / bankEndSpacing, bankEndCount - 1);
        const int since = index - (bankEndFirst + k * bankEndSpacing);
        b.number = static_cast<uint8_t>((bankEndNumber + since) & 0xFF);
    } else {
        b.number = static_cast<uint8_t>((startNumber + index - 1) & 0xFF);
    }
    return b;
}

// Shifts out eight bits, high bit first: 0x01 reaches 0x80 after seven shifts and the eighth gives
// 0x07.
uint8_t Crc8TableEntry(uint8_t byte) {
    uint8_t c = byte;
    for (int i = 0; i < 8; ++i)
        c = (c & 0x80) ? static_cast<uint8_t>((c << 1) ^ 0x07) : static_cast<uint8_t>(c << 1);
    return c;
}

// Entries are not chained, so reordering the bytes after the first leaves the result unchanged.
// {0x05, 0x01} gives 0x05 ^ 0x07 = 0x02.
uint8_t BlockCheckByte(std::span<const uint8_t> data) {
    if (data.empty())
        return 0;
    uint8_t c = data[0];
    for (std::size_t i = 1; i < data.size(); ++i)
        c ^= Crc8TableEntry(data[i]);
    return c;
}

// The single byte 0x01 gives 0x8005. Starting from 0, leading zero bytes do not change the result.
uint16_t BlockCrc16(std::span<const uint8_t> data) {
    uint16_t crc = 0;
    for (uint8_t d : data) {
        crc = static_cast<uint16_t>(crc ^ (d << 8));
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x8005) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

std::vector<uint8_t> BlockBytes(const BlockLayout& layout, int index, std::span<const uint8_t> memory) {
    const BlockInfo b = layout.Block(index);
    std::vector<uint8_t> out;
    out.reserve(static_cast<std::size_t>(b.length + layout.TrailerLength()));
    for (int i = 0; i < b.length; ++i) {
        const int64_t at = b.offset + i;
        out.push_back(at < static_cast<int64_t>(memory.size()) ? memory[static_cast<std::size_t>(at)] : 0xFF);
    }
    // The span is fixed at the data length before the trailer is appended, so the check covers any
    // 0xFF padding but not the number byte.
    const std::span<const uint8_t> data(out.data(), out.size());
    if (layout.crc) {
        const uint16_t crc = BlockCrc16(data);
        out.push_back(b.number);
        out.push_back(static_cast<uint8_t>(crc >> 8));
        out.push_back(static_cast<uint8_t>(crc & 0xFF));
    } else {
        const uint8_t check = BlockCheckByte(data);
        out.push_back(b.number);
        out.push_back(check);
    }
    return out;
}

} // namespace recsim

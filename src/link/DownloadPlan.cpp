/*
 * Works out how a requested byte count splits into numbered download blocks, and refuses counts
 * that the memory map cannot reach. ComputeDownloadPlan picks a map from model, recorder type and
 * firmware, sets the first block's length, the bank ends and the numbering rules, checks the count
 * against the map's reach and only then counts the blocks. Block and BlockStart derive a single
 * block from those fields on demand, so no list of blocks is kept. The bank ends must stay in
 * ascending order, because they are searched by bisection.
 */
#include "link/DownloadPlan.h"

#include "core/CurrentLogger.h"
#include "platform/AppError.h"
#include "core/RecorderBase.h"
#include "core/LoggerType.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int FullBlock = 256;
constexpr int BankEndBlock = 255;
constexpr int ListedBankEnds = 31;
constexpr int64_t LinearReach = 64LL * 1024 * 1024;

// q becomes the first block's length, p the number of block 1 and a FirstBankEnd. The values of a
// row belong together: for type 2 in the 32K table, q 192 and p 2 put the first bank end at block
// 128, which starts at 192 + 126 x 256 = 32448, the row's a.
struct BankRow {
    int q;
    int p; // before the firmware step
    int a;
};

bool firmwareBelow(uint8_t firmware, uint8_t threshold) {
    return !FirmwareAtLeast(firmware, threshold);
}

// Firmware matters here only for types 1 and 16, the old layout only for 6 and 19. A type without
// a case gets the default row.
BankRow bank32KRow(int t, uint8_t f, bool oldLayout) {
    switch (t) {
    case 1:
        return f == 1 ? BankRow{114, 2, 32370} : BankRow{36, 2, 32292};
    case 30:
    case 35:
        return {36, 2, 32292};
    case 2:
    case 3:
    case 4:
    case 5:
    case 22:
    case 24:
    case 27:
        return {192, 2, 32448};
    case 6:
        return oldLayout ? BankRow{36, 2, 32292} : BankRow{36, 3, 32036};
    case 10:
        return {36, 3, 32036};
    case 7:
        return {112, 2, 32368};
    case 8:
        return {46, 3, 32046};
    case 9:
    case 14:
        return {162, 2, 32418};
    case 11:
    case 12:
    case 17:
    case 18:
        return {192, 3, 32192};
    case 13:
        return {192, 4, 31936};
    case 15:
        return {192, 1, 65217};
    case 16:
        return {192, 2, f < 9 ? 7872 : 65216};
    case 19:
        return oldLayout ? BankRow{192, 2, 32192} : BankRow{192, 3, 31936};
    case 20:
        return {256, 4, 31936};
    default:
        return {46, 1, 32558};
    }
}

BankRow bank64KRow(int t, bool oldLayout) {
    switch (t) {
    case 1:
        return {114, 2, 65426};
    case 2:
    case 5:
        return {192, 1, 65216};
    case 3:
    case 24:
    case 27:
        return {192, 2, 32448};
    case 4:
        return {192, 2, 65216};
    case 6:
    case 10:
        return {36, 2, 64804};
    case 7:
        return {112, 1, 65136};
    case 8:
        return {46, 3, 32046};
    case 9:
    case 14:
        return {162, 1, 65186};
    case 11:
    case 12:
    case 17:
    case 18:
        return {192, 2, 64960};
    case 13:
    case 21:
        return {192, 3, 64704};
    case 15:
        return {192, 1, 65217};
    case 16:
        return {192, 2, 16064};
    case 19:
        return oldLayout ? BankRow{192, 2, 64960} : BankRow{192, 3, 64704};
    case 20:
        return {256, 4, 64511};
    default:
        return {46, 0, 65326};
    }
}

// Blocks 2.. carry 256 bytes except the listed bank-end blocks (255); block 1 carries q.
int64_t blockStart(int q, const std::vector<int>& bankEnds, int i) {
    if (i <= 1)
        return 0;
    // Counts the bank ends before block i, each one byte short. Block i itself is left out, as its
    // own length does not move its start. With q 192 and a bank end at 128, block 129 starts at
    // 192 + 127 x 256 - 1 = 32703.
    const auto shorter = std::lower_bound(bankEnds.begin(), bankEnds.end(), i) - bankEnds.begin();
    return q + int64_t(i - 2) * FullBlock - shorter;
}

// Blocks and last-block length that carry n > 0 stream bytes starting at block `first`, all
// blocks full-sized (the caller makes sure no bank end lies in between).
void fillSegment(TDownloadPlan& plan, int first, int64_t n) {
    // Rounds up: 300 bytes from block 2 on take 2 blocks, so block 3 is the last, with 44 bytes.
    // An exact multiple ends in a full block of 256, not in an empty extra one.
    const int64_t blocks = (n + FullBlock - 1) / FullBlock;
    plan.TotalBlocks = static_cast<int>(first + blocks - 1);
    plan.LastBlockLength = static_cast<int>(n - (blocks - 1) * FullBlock);
}

void countBlocks(TDownloadPlan& plan) {
    const int64_t n = plan.ByteCount;
    const int q = plan.FirstBlockLength;
    // A count of 0 ends here too: the plan still has one block, with 0 bytes taken from it.
    if (n <= q) {
        plan.TotalBlocks = 1;
        plan.LastBlockLength = static_cast<int>(n);
        return;
    }
    // Every block is 256 bytes in the maps whose bank end does not shorten a block.
    const bool shortBankEnds = plan.Map == TDownloadMap::Bank32K || plan.Map == TDownloadMap::Bank64K;
    int first = 2;
    int64_t segmentStart = q;
    if (shortBankEnds) {
        // Stops at the bank end that the stream does not pass. With q 192 and a bank end at 128,
        // 32548 bytes end inside block 128 with 100 taken, while 32713 bytes pass it and leave 10
        // for block 129.
        for (int bankEnd : plan.BankEndBlocks) {
            const int64_t s = blockStart(q, plan.BankEndBlocks, bankEnd);
            if (n <= s)
                break;
            if (n <= s + BankEndBlock) {
                plan.TotalBlocks = bankEnd;
                plan.LastBlockLength = static_cast<int>(n - s);
                return;
            }
            first = bankEnd + 1;
            segmentStart = s + BankEndBlock;
        }
    }
    fillSegment(plan, first, n - segmentStart);
}

QString refusal(int32_t byteCount, int64_t reach) {
    return QStringLiteral("Download refused: %1 bytes requested, this memory map reaches 0 to %2 bytes")
        .arg(byteCount)
        .arg(reach);
}

} // namespace

bool TDownloadPlan::IsBankEnd(int i) const {
    return std::binary_search(BankEndBlocks.begin(), BankEndBlocks.end(), i);
}

int64_t TDownloadPlan::BlockStart(int i) const {
    // A heart-rate map lists a bank end as well, but that block is a full 256 bytes and must not
    // shift the offsets after it.
    const bool shortBankEnds = Map == TDownloadMap::Bank32K || Map == TDownloadMap::Bank64K;
    static const std::vector<int> none;
    return blockStart(FirstBlockLength, shortBankEnds ? BankEndBlocks : none, i);
}

TPlannedBlock TDownloadPlan::Block(int i) const {
    if (i < 1)
        throw AppError(QStringLiteral("Download block %1 does not exist").arg(i));
    TPlannedBlock b;
    b.Index = i;
    const bool bankEnd = IsBankEnd(i);
    if (i == 1)
        b.DataLength = FirstBlockLength;
    else if (bankEnd && (Map == TDownloadMap::Bank32K || Map == TDownloadMap::Bank64K))
        b.DataLength = BankEndBlock;
    else
        b.DataLength = FullBlock;
    b.WireLength = b.DataLength + TrailerLength;

    // The number byte counts up from the last place it restarts.
    int restart = 1;
    int value = StartBlock;
    if (BankEndRestartsNumber) {
        // Finds the latest bank end at or before i. With StartBlock 2, BankEndNumber 1 and a bank
        // end at 128, block 127 carries 128, block 128 carries 1 and block 129 carries 2.
        const auto after = std::upper_bound(BankEndBlocks.begin(), BankEndBlocks.end(), i);
        if (after != BankEndBlocks.begin() && *(after - 1) > 1) {
            restart = *(after - 1);
            value = BankEndNumber;
        }
    }
    if (Type15Numbering && i >= 255) {
        // Restart points are blocks 255, 511 and so on: with StartBlock 2, block 254 carries 255
        // and block 255 carries 0.
        const int at = static_cast<int>(((int64_t(i) + 1) / 256) * 256 - 1);
        if (at > restart) {
            restart = at;
            value = 0;
        }
    }
    if (LinearNumbering && i > 1) {
        // Restart points are blocks 257, 513 and so on: with StartBlock 0, block 256 carries 255
        // and block 257 carries 0.
        const int at = ((i - 1) / 256) * 256 + 1;
        if (at > 1 && at > restart) {
            restart = at;
            value = 0;
        }
    }
    b.Number = static_cast<uint8_t>((value + (i - restart)) % 256);

    b.HasHeader = Map == TDownloadMap::HeartRate && (i == 1 || bankEnd);
    b.WriteFrom = b.HasHeader ? 1 : 0;
    b.Last = i == TotalBlocks;
    // WireLength stays that of a whole block even for the last one; only the count to write is cut
    // down.
    const int taken = b.Last ? LastBlockLength : b.DataLength;
    // In an empty heart-rate download, 0 bytes taken less the header byte would give -1.
    b.WriteCount = std::max(0, taken - b.WriteFrom);
    return b;
}

int64_t TDownloadPlan::FileByteCount() const {
    if (!Accepted)
        return 0;
    // A header byte is subtracted only if the download reaches its block. With the bank end at
    // 257, which starts at byte 65536, both 65536 and 65537 bytes leave 65535 for the file.
    int64_t headers = 0;
    if (Map == TDownloadMap::HeartRate) {
        headers = ByteCount > 0 ? 1 : 0;
        for (int bankEnd : BankEndBlocks)
            if (BlockStart(bankEnd) < ByteCount)
                ++headers;
    }
    return ByteCount - headers;
}

TDownloadPlan ComputeDownloadPlan(TLoggerType Model, uint8_t Firmware, int RecorderType, bool OldRidLayout,
                                  int32_t ByteCount) {
    TDownloadPlan plan;
    plan.ByteCount = ByteCount;
    // Has to come first, as both values index the tables below.
    if (!IsValidLoggerType(Model) || !IsValidLoggerType(RecorderType)) {
        plan.RefusalText = QStringLiteral("Download refused: unknown recorder type %1").arg(RecorderType);
        return plan;
    }
    const int m = Model;
    const int t = RecorderType;
    const uint8_t f = Firmware;

    plan.CrcMode = FirmwareAtLeast(f, LoggerCrc16MinFirmware[m]);
    plan.TrailerLength = plan.CrcMode ? 3 : 2;

    int64_t reach = 0;
    const bool heartRate = m == 23 || m == 26 || m == 29 || m == 33;
    const bool bank64KFirmware = FirmwareAtLeast(f, LoggerBank64KMinFirmware[t]);
    if (m == 15 || heartRate) {
        plan.Map = m == 15 ? TDownloadMap::Type15 : TDownloadMap::HeartRate;
        plan.FirstBlockLength = FullBlock;
        plan.StartBlock = m == 15 ? 2 : 0;
        if (m == 15) {
            plan.Type15Numbering = true;
            reach = LinearReach;
        } else {
            // One bank end, the header block of the second bank.
            const bool wide = bank64KFirmware || m == 33;
            // The reach is two whole banks: 2 x 256 x 256 = 131072 bytes when wide, else 2 x 128 x
            // 256 = 65536.
            const int bankEnd = wide ? 257 : 129;
            plan.BankEndBlocks = {bankEnd};
            plan.BankEndRestartsNumber = wide;
            reach = int64_t(2 * (bankEnd - 1)) * FullBlock;
        }
    } else if (!bank64KFirmware && !(m == 16 && (f == 6 || f == 8)) && (t == 25 || t == 31 || t == 32)) {
        plan.Map = TDownloadMap::Linear;
        plan.FirstBlockLength = FullBlock;
        plan.StartBlock = 0;
        plan.LinearNumbering = true;
        reach = LinearReach;
    } else {
        // Model 16 with firmware 6 or 8 uses the 64K map whatever the threshold says. Types 25, 31
        // and 32 get here only when they do not qualify for the linear map.
        const bool map32K = !bank64KFirmware && !(m == 16 && (f == 6 || f == 8));
        plan.Map = map32K ? TDownloadMap::Bank32K : TDownloadMap::Bank64K;
        const BankRow row = map32K ? bank32KRow(t, f, OldRidLayout) : bank64KRow(t, OldRidLayout);
        int p = row.p;
        if (FirmwareAtLeast(f, LoggerFirmwareMinA[m]) && p > 0)
            p -= 1;
        plan.FirstBlockLength = row.q;
        plan.StartBlock = static_cast<uint8_t>(p);
        plan.FirstBankEnd = row.a;
        // The 32K map takes p before the firmware step, so the step changes the numbers but not
        // the bank ends. The 64K map takes it after the step, so the number byte runs out at the
        // bank end: p 1 gives block 256, and block 255 carries 255.
        const int e = map32K ? 130 - row.p : 257 - p;
        const int spacing = map32K ? 128 : 256;
        // With q 192, a first bank end at 128 and spacing 128, the last one listed is 3968. The
        // reach then ends where block 4096 starts, at 192 + 4094 x 256 - 31 = 1048225 bytes.
        plan.BankEndBlocks.reserve(ListedBankEnds);
        for (int k = 0; k < ListedBankEnds; ++k)
            plan.BankEndBlocks.push_back(e + spacing * k);
        plan.BankEndNumber =
            firmwareBelow(f, LoggerBank64KMinFirmware[m]) && firmwareBelow(f, LoggerFirmwareMinA[m]) ? 1 : 0;
        plan.BankEndRestartsNumber = true;
        // The bank end after the last listed one would arrive as a 255-byte block the reader
        // takes for 256: the stream is framed correctly only up to where that block starts.
        reach = plan.BlockStart(plan.BankEndBlocks.back() + spacing);
    }

    plan.MaxByteCount = static_cast<int32_t>(std::min<int64_t>(reach, INT32_MAX));
    // MaxByteCount is already set, so a refused plan still tells how much would fit. Its blocks
    // are not counted.
    if (ByteCount < 0 || ByteCount > reach) {
        plan.RefusalText = refusal(ByteCount, reach);
        return plan;
    }
    plan.Accepted = true;
    countBlocks(plan);
    return plan;
}

TDownloadPlan DownloadPlanForCurrentLogger(int RecorderType, int32_t ByteCount) {
    if (!CurrentLogger)
        throw AppError(QStringLiteral("No current recorder"));
    bool oldLayout = false;
    // An invalid type skips the layout lookup and is refused by ComputeDownloadPlan. A type
    // without a layout index counts as the new layout.
    if (IsValidLoggerType(RecorderType)) {
        if (const auto index = OldRidLayoutIndex(static_cast<TLoggerType>(RecorderType)))
            oldLayout = RecorderBase().OldRidLayoutFlags.at(static_cast<std::size_t>(*index));
    }
    return ComputeDownloadPlan(CurrentLogger->GetLoggerType(), CurrentLogger->Firmware, RecorderType,
                               oldLayout, ByteCount);
}

int32_t DumpByteCountLimit() {
    int32_t limit = LoggerTypeTable[MoorlinMiniNr].MemoryBytes;
    const int32_t newer = LoggerMemoryBytes64K[MoorlinMiniNr];
    // An entry of 255 is not taken as a size; the limit is then the first table's alone.
    if (newer != 255)
        limit = std::max(limit, newer);
    return limit;
}

bool CheckDumpByteCount(int32_t ByteCount, QString& Error) {
    // Both 0 and the limit itself pass. Error is written only on refusal.
    const int32_t limit = DumpByteCountLimit();
    if (ByteCount >= 0 && ByteCount <= limit)
        return true;
    Error = refusal(ByteCount, limit);
    return false;
}

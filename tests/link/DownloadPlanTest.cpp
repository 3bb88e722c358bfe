#include "core/GlobalVariablesReset.h"
#include "core/LoggerType.h"
#include "link/DownloadPlan.h"

#include "core/CurrentLogger.h"
#include "platform/AppError.h"
#include "recorder/Recorder.h"

#include <QString>
#include <cstdint>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

namespace {

using M = TDownloadMap;

struct MapCase {
    int model;
    int firmware;
    bool oldLayout;
    M map;
    int q;
    int p;
    int firstBankEnd; // block index of the first bank-end block, 0 for none
    int bankEndNumber;
    int trailer;
};

// Firmware thresholds used below (crc / 64K / level A): model 2 16/16/never, 4 11/19/11,
// 6 11/11/never, 16 1/9/3, 19 1/1/never, 23 1/11/1.
// 32K: first bank end e = 130 - p (before the level-A step); 64K: e = 257 - p (after it).
TEST(DownloadPlanTest, MapParametersPerModelAndFirmware) {
    const MapCase cases[] = {
        {2, 14, false, M::Bank32K, 192, 2, 128, 1, 2},
        {2, 16, false, M::Bank64K, 192, 1, 256, 0, 3},
        {0, 17, false, M::Bank32K, 46, 1, 129, 1, 2}, // the "all others" row
        {1, 1, false, M::Bank32K, 114, 2, 128, 1, 2},
        {1, 3, false, M::Bank32K, 36, 2, 128, 1, 2},
        {6, 10, true, M::Bank32K, 36, 2, 128, 1, 2}, // old ID-memory layout
        {6, 10, false, M::Bank32K, 36, 3, 127, 1, 2},
        {6, 11, false, M::Bank64K, 36, 2, 255, 0, 3},
        {19, 0, true, M::Bank32K, 192, 2, 128, 1, 2},
        {19, 0, false, M::Bank32K, 192, 3, 127, 1, 2},
        {19, 1, true, M::Bank64K, 192, 2, 255, 0, 3},
        {19, 1, false, M::Bank64K, 192, 3, 254, 0, 3},
        {13, 0, false, M::Bank32K, 192, 4, 126, 1, 2},
        {20, 0, false, M::Bank32K, 256, 4, 126, 1, 2},
        {16, 2, false, M::Bank32K, 192, 2, 128, 1, 3},
        {16, 7, false, M::Bank32K, 192, 1, 128, 0, 3}, // step: p 2 -> 1, e still 130 - 2
        {16, 6, false, M::Bank64K, 192, 1, 256, 0, 3}, // 6 and 8 take the 64K map below 9
        {16, 8, false, M::Bank64K, 192, 1, 256, 0, 3},
        {4, 11, false, M::Bank32K, 192, 1, 128, 0, 3},
        {4, 19, false, M::Bank64K, 192, 1, 256, 0, 3},
        {25, 1, false, M::Linear, 256, 0, 0, 0, 3},
        {15, 14, false, M::Type15, 256, 2, 0, 0, 3},
        {23, 10, false, M::HeartRate, 256, 0, 129, 0, 3},
        {23, 11, false, M::HeartRate, 256, 0, 257, 0, 3},
        {33, 1, false, M::HeartRate, 256, 0, 257, 0, 3}, // model 33 always the 257th
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "model " << c.model << " fw " << c.firmware << " old " << c.oldLayout);
        const TDownloadPlan plan =
            ComputeDownloadPlan(TLoggerType(c.model), uint8_t(c.firmware), c.model, c.oldLayout, 1000);
        ASSERT_TRUE(plan.Accepted);
        EXPECT_EQ(plan.Map, c.map);
        EXPECT_EQ(plan.FirstBlockLength, c.q);
        EXPECT_EQ(plan.StartBlock, c.p);
        EXPECT_EQ(plan.TrailerLength, c.trailer);
        EXPECT_EQ(plan.Block(1).WireLength, c.q + c.trailer);
        EXPECT_EQ(plan.Block(1).Number, c.p);
        if (c.firstBankEnd == 0) {
            EXPECT_TRUE(plan.BankEndBlocks.empty());
            continue;
        }
        ASSERT_FALSE(plan.BankEndBlocks.empty());
        EXPECT_EQ(plan.BankEndBlocks.front(), c.firstBankEnd);
        if (c.map == M::HeartRate) {
            EXPECT_EQ(plan.BankEndBlocks.size(), 1u);
            continue;
        }
        // 31 bank ends, 128 or 256 blocks apart, each 255 bytes with its restart number.
        const int spacing = c.map == M::Bank32K ? 128 : 256;
        ASSERT_EQ(plan.BankEndBlocks.size(), 31u);
        EXPECT_EQ(plan.BankEndBlocks.back(), c.firstBankEnd + 30 * spacing);
        const TDownloadPlan far = ComputeDownloadPlan(TLoggerType(c.model), uint8_t(c.firmware), c.model,
                                                      c.oldLayout, plan.MaxByteCount);
        for (int bankEnd : {plan.BankEndBlocks[0], plan.BankEndBlocks[17]}) {
            EXPECT_EQ(far.Block(bankEnd).DataLength, 255);
            EXPECT_EQ(far.Block(bankEnd).Number, c.bankEndNumber);
            EXPECT_EQ(far.Block(bankEnd + 1).Number, (c.bankEndNumber + 1) % 256);
            EXPECT_EQ(far.Block(bankEnd - 1).DataLength, 256);
        }
    }
}

struct BlockExpect {
    int index;
    int dataLength;
    int number;
    int writeFrom;
    int writeCount;
};

struct CountCase {
    int model;
    int firmware;
    bool oldLayout;
    int32_t byteCount;
    int totalBlocks;
    int lastLength;
    int64_t fileBytes;
    std::vector<BlockExpect> blocks;
};

TEST(DownloadPlanTest, BlockCountsAndBlocksAtTheEdges) {
    // clang-format off
    const CountCase cases[] = {
        // q, q + 1, nothing at all.
        {2, 14, false, 192, 1, 192, 192, {{1, 192, 2, 0, 192}}},
        {2, 14, false, 193, 2, 1, 193, {{2, 256, 3, 0, 1}}},
        {2, 14, false, 0, 1, 0, 0, {{1, 192, 2, 0, 0}}},
        // 32448 + 255: ends with the bank-end block 128 (255 bytes, numbered 1 on this firmware).
        {2, 14, false, 32703, 128, 255, 32703, {{127, 256, 128, 0, 256}, {128, 255, 1, 0, 255}}},
        {2, 14, false, 32704, 129, 1, 32704, {{129, 256, 2, 0, 1}}},
        // 64K, q 192, bank ends 256, 512, 768: 192 + 254 * 256 = 65216 before block 256,
        // + 255 = 65471, so 65472 needs block 257 for its last byte.
        {2, 16, false, 65472, 257, 1, 65472,
         {{255, 256, 255, 0, 256}, {256, 255, 0, 0, 255}, {257, 256, 1, 0, 1}}},
        // 65471 + 255 * 256 = 130751: exactly a full block 511.
        {2, 16, false, 130751, 511, 256, 130751, {{511, 256, 255, 0, 256}}},
        // 130751 + 255 (512) + 255 * 256 (513..767) + 255 (768) = 196541; 200000 - 196541 =
        // 3459 = 13 * 256 + 131: blocks 769..781 full, block 782 takes 131.
        {2, 16, false, 200000, 782, 131, 200000, {{768, 255, 0, 0, 255}, {782, 256, 14, 0, 131}}},
        // Old layout of model 6: q 36, first bank end 128 at 36 + 126 * 256 = 32292.
        {6, 10, true, 32547, 128, 255, 32547, {{128, 255, 1, 0, 255}}},
        // Newer layout: p 3, bank end 127 at 36 + 125 * 256 = 32036.
        {6, 10, false, 32291, 127, 255, 32291, {{1, 36, 3, 0, 36}, {127, 255, 1, 0, 255}}},
        // Model 16 at fw 6: the row's FirstBankEnd 16064 is no bank end; block 256 is.
        {16, 6, false, 16065, 64, 1, 16065, {{63, 256, 63, 0, 256}, {64, 256, 64, 0, 1}}},
        {16, 6, false, 65471, 256, 255, 65471, {{256, 255, 0, 0, 255}}},
        // Heart rate below the 64K firmware: the header blocks are 1 and 129 (number 128 runs on).
        {23, 10, false, 33024, 129, 256, 33022,
         {{1, 256, 0, 1, 255}, {128, 256, 127, 0, 256}, {129, 256, 128, 1, 255}}},
        {23, 10, false, 32769, 129, 1, 32767, {{129, 256, 128, 1, 0}}},
        // From the 64K firmware: block 129 is plain, block 257 the header block, numbered 0.
        {23, 11, false, 65792, 257, 256, 65790, {{129, 256, 128, 0, 256}, {257, 256, 0, 1, 255}}},
        // Type 15 counts from 2 and wraps to 0 at block 255.
        {15, 14, false, 65537, 257, 1, 65537,
         {{1, 256, 2, 0, 256}, {254, 256, 255, 0, 256}, {255, 256, 0, 0, 256}, {257, 256, 2, 0, 1}}},
        // Linear from 0, wrapping at block 257.
        {25, 1, false, 65792, 257, 256, 65792, {{256, 256, 255, 0, 256}, {257, 256, 0, 0, 256}}},
    };
    // clang-format on
    for (const CountCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "model " << c.model << " fw " << c.firmware << " bytes " << c.byteCount);
        const TDownloadPlan plan =
            ComputeDownloadPlan(TLoggerType(c.model), uint8_t(c.firmware), c.model, c.oldLayout, c.byteCount);
        ASSERT_TRUE(plan.Accepted) << plan.RefusalText.toStdString();
        EXPECT_EQ(plan.TotalBlocks, c.totalBlocks);
        EXPECT_EQ(plan.LastBlockLength, c.lastLength);
        EXPECT_EQ(plan.FileByteCount(), c.fileBytes);
        for (const BlockExpect& e : c.blocks) {
            SCOPED_TRACE(testing::Message() << "block " << e.index);
            const TPlannedBlock b = plan.Block(e.index);
            EXPECT_EQ(b.DataLength, e.dataLength);
            EXPECT_EQ(b.Number, e.number);
            EXPECT_EQ(b.WriteFrom, e.writeFrom);
            EXPECT_EQ(b.WriteCount, e.writeCount);
            EXPECT_EQ(b.HasHeader, e.writeFrom == 1);
            EXPECT_EQ(b.Last, e.index == c.totalBlocks);
        }
    }
}

// The reader's own rule, walked block by block: block 1 carries q, the listed bank-end blocks
// of the bank maps 255, every other block 256. Returns the stream offset at the end of each
// block, index 0 standing for "before block 1".
std::vector<int64_t> walkEnds(const TDownloadPlan& plan) {
    const bool bankMap = plan.Map == M::Bank32K || plan.Map == M::Bank64K;
    const std::set<int> bankEnds(plan.BankEndBlocks.begin(), plan.BankEndBlocks.end());
    std::vector<int64_t> ends{0};
    for (int i = 1; ends.back() < plan.MaxByteCount; ++i) {
        const int length = i == 1 ? plan.FirstBlockLength : (bankMap && bankEnds.count(i) ? 255 : 256);
        ends.push_back(ends.back() + length);
    }
    return ends;
}

struct Config {
    int model;
    int firmware;
    int recorderType;
    bool oldLayout;
};

std::vector<Config> everyRowConfig() {
    std::vector<Config> configs;
    for (int t = 0; t < LoggerTypeCount; ++t) {
        std::set<int> levels{0, 1, 2, 6, 8, 255};
        for (int threshold : {LoggerFirmwareMinA[t], LoggerBank64KMinFirmware[t], LoggerCrc16MinFirmware[t]})
            if (threshold != FirmwareNever)
                levels.insert({threshold - 1 < 0 ? 0 : threshold - 1, threshold});
        for (int f : levels)
            for (bool old : {false, true})
                configs.push_back({t, f, t, old});
        // Model 16 at firmware 6 takes the 64K map with any row.
        configs.push_back({16, 6, t, false});
    }
    return configs;
}

// Counts around the block edges of the first banks and the last, and a spread in between.
std::vector<int32_t> countsFor(const TDownloadPlan& plan) {
    std::set<int32_t> counts;
    auto around = [&](int64_t at, int width) {
        for (int64_t n = at - width; n <= at + width; ++n)
            if (n >= 0 && n <= plan.MaxByteCount)
                counts.insert(static_cast<int32_t>(n));
    };
    around(0, 3);
    around(plan.FirstBlockLength, 3);
    for (std::size_t k = 0; k < plan.BankEndBlocks.size(); ++k)
        if (k < 3 || k + 1 == plan.BankEndBlocks.size()) {
            around(plan.BlockStart(plan.BankEndBlocks[k]), 3);
            around(plan.BlockStart(plan.BankEndBlocks[k] + 1), 3);
        }
    around(plan.MaxByteCount, 3);
    for (int64_t n = 0; n <= plan.MaxByteCount; n += plan.MaxByteCount / 997 + 1)
        counts.insert(static_cast<int32_t>(n));
    return {counts.begin(), counts.end()};
}

TEST(DownloadPlanTest, CountsEqualABlockByBlockWalkForEveryRow) {
    std::set<std::tuple<M, int, int, int32_t>> seen; // configurations that frame alike
    for (const Config& c : everyRowConfig()) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " fw " << c.firmware << " row "
                                        << c.recorderType << " old " << c.oldLayout);
        const TDownloadPlan reach =
            ComputeDownloadPlan(TLoggerType(c.model), uint8_t(c.firmware), c.recorderType, c.oldLayout, 0);
        ASSERT_TRUE(reach.Accepted);
        const int firstBankEnd = reach.BankEndBlocks.empty() ? 0 : reach.BankEndBlocks.front();
        if (!seen.insert({reach.Map, reach.FirstBlockLength, firstBankEnd, reach.MaxByteCount}).second)
            continue;
        const std::vector<int64_t> ends = walkEnds(reach);
        for (int32_t n : countsFor(reach)) {
            const TDownloadPlan plan = ComputeDownloadPlan(TLoggerType(c.model), uint8_t(c.firmware),
                                                           c.recorderType, c.oldLayout, n);
            ASSERT_TRUE(plan.Accepted) << n;
            // The first block whose end reaches n (block 1 for n = 0).
            const auto at = std::lower_bound(ends.begin() + 1, ends.end(), int64_t(n));
            ASSERT_NE(at, ends.end()) << n;
            const int blocks = static_cast<int>(at - ends.begin());
            ASSERT_EQ(plan.TotalBlocks, blocks) << n;
            ASSERT_EQ(plan.LastBlockLength, n - ends[blocks - 1]) << n;
            const TPlannedBlock last = plan.Block(blocks);
            ASSERT_EQ(last.DataLength, ends[blocks] - ends[blocks - 1]) << n;
            ASSERT_TRUE(last.Last);
            ASSERT_LE(last.WriteFrom + last.WriteCount, last.DataLength) << n;
            ASSERT_EQ(plan.BlockStart(blocks), ends[blocks - 1]) << n;
        }
    }
}

// The count as closed formulas over the row's FirstBankEnd a: S_k = a + k * 0x7fff is where
// bank-end block k starts, B_k = e + 128 k its number.
void closedForm32K(int32_t n, int q, int a, int e, int& total, int& last) {
    if (n <= q) {
        total = 1;
        last = n;
        return;
    }
    if (n <= a) {
        const int t = n - q;
        total = t / 256 + 1 + (t % 256 != 0 ? 1 : 0);
        last = t % 256 != 0 ? t % 256 : 256;
        return;
    }
    for (int k = 0;; ++k) {
        const int64_t s = a + int64_t(k) * 0x7fff;
        const int b = e + 128 * k;
        if (n <= s + 255) {
            total = b;
            last = static_cast<int>(n - s);
            return;
        }
        if (n <= s + 0x7fff) {
            const int r = static_cast<int>((n - q - 255 * int64_t(k + 1)) % 256);
            const int more = static_cast<int>((n - s - 255) / 256);
            total = b + more + (r != 0 ? 1 : 0);
            last = r != 0 ? r : 256;
            return;
        }
    }
}

TEST(DownloadPlanTest, Bank32KCountsEqualTheClosedFormWhereTheRowsBankEndAgrees) {
    // Model 0 at firmware 0 reaches every row's 32K map through RecorderType (its own
    // thresholds are all "never"); model 1's first-firmware row needs level 1.
    std::set<int> disagreeing;
    for (int f : {0, 1})
        for (int t = 0; t < LoggerTypeCount; ++t)
            for (bool old : {false, true}) {
                if (t == 25 || t == 31 || t == 32)
                    continue; // linear
                if ((f == 1 && t != 1) || (old && t != 6 && t != 19))
                    continue; // the same row again
                SCOPED_TRACE(testing::Message() << "row " << t << " fw " << f << " old " << old);
                const TDownloadPlan reach = ComputeDownloadPlan(MoorlinMiniNr, uint8_t(f), t, old, 0);
                ASSERT_EQ(reach.Map, M::Bank32K);
                const int e = reach.BankEndBlocks.front();
                if (reach.BlockStart(e) != reach.FirstBankEnd) {
                    disagreeing.insert(t);
                    continue;
                }
                const int32_t upTo = t == 2 ? 200000 : 70000;
                for (int32_t n = 0; n <= upTo; n += (t == 2 ? 1 : 7)) {
                    const TDownloadPlan plan = ComputeDownloadPlan(MoorlinMiniNr, uint8_t(f), t, old, n);
                    int total = 0;
                    int last = 0;
                    closedForm32K(n, reach.FirstBlockLength, reach.FirstBankEnd, e, total, last);
                    ASSERT_EQ(plan.TotalBlocks, total) << n;
                    ASSERT_EQ(plan.LastBlockLength, last) << n;
                }
            }
    // Their FirstBankEnd is not where the first bank-end block starts; the bank-end numbers
    // are what the reader frames by, and the walk above holds for them.
    EXPECT_EQ(disagreeing, (std::set<int>{15, 16, 19, 20}));
}

TEST(DownloadPlanTest, ByteCountsOutsideTheMapsReachAreRefused) {
    struct Reach {
        int model;
        int firmware;
        int32_t max;
    };
    const Reach reaches[] = {
        // 32K, model 2: 32448 + 31 * 0x7fff = 1048225 (the 32nd bank end would start there).
        {2, 14, 1048225},
        // 64K, model 2: 65216 + 31 * 0xffff = 2096801.
        {2, 16, 2096801},
        // Heart rate, two banks of 128 or 256 blocks of 256 bytes.
        {23, 10, 65536},
        {23, 11, 131072},
        {25, 1, 64 * 1024 * 1024},
        {15, 14, 64 * 1024 * 1024},
    };
    for (const Reach& r : reaches) {
        SCOPED_TRACE(testing::Message() << "model " << r.model << " fw " << r.firmware);
        auto plan = [&](int32_t n) {
            return ComputeDownloadPlan(TLoggerType(r.model), uint8_t(r.firmware), r.model, false, n);
        };
        EXPECT_EQ(plan(0).MaxByteCount, r.max);
        EXPECT_TRUE(plan(r.max).Accepted);
        for (int32_t bad : {r.max + 1, -1, INT32_MAX, INT32_MIN}) {
            const TDownloadPlan refused = plan(bad);
            EXPECT_FALSE(refused.Accepted) << bad;
            EXPECT_EQ(refused.TotalBlocks, 0);
            EXPECT_TRUE(refused.RefusalText.contains(QString::number(bad)))
                << refused.RefusalText.toStdString();
        }
    }
    EXPECT_FALSE(ComputeDownloadPlan(KvoBrivoNr, 14, 36, false, 10).Accepted);
    EXPECT_FALSE(ComputeDownloadPlan(KvoBrivoNr, 14, -1, false, 10).Accepted);
    EXPECT_THROW(ComputeDownloadPlan(KvoBrivoNr, 14, 2, false, 10).Block(0), AppError);
}

TEST(DownloadPlanTest, EveryModelsWholeMemoryFitsItsMap) {
    for (int m = 0; m < LoggerTypeCount; ++m) {
        SCOPED_TRACE(testing::Message() << "model " << m);
        const TDownloadPlan older =
            ComputeDownloadPlan(TLoggerType(m), 0, m, false, LoggerTypeTable[m].MemoryBytes);
        EXPECT_TRUE(older.Accepted) << older.RefusalText.toStdString();
        const uint8_t newFirmware = LoggerBank64KMinFirmware[m];
        if (newFirmware == FirmwareNever || LoggerMemoryBytes64K[m] == 255)
            continue;
        const TDownloadPlan newer =
            ComputeDownloadPlan(TLoggerType(m), newFirmware, m, false, LoggerMemoryBytes64K[m]);
        EXPECT_TRUE(newer.Accepted) << newer.RefusalText.toStdString();
    }
}

TEST(DownloadPlanTest, CurrentRecorderSuppliesModelFirmwareAndOldLayoutFlag) {
    CreateCurrentLogger({KvoCTDNr});
    CurrentLogger->SetLoggerType(KvoCTDNr);
    CurrentLogger->Firmware = 10;
    CurrentRecorder().OldRidLayoutFlags[0] = true; // model 6's entry
    const TDownloadPlan old = DownloadPlanForCurrentLogger(KvoCTDNr, 1000);
    CurrentRecorder().OldRidLayoutFlags[0] = false;
    const TDownloadPlan newer = DownloadPlanForCurrentLogger(KvoCTDNr, 1000);
    ResetGlobalVariables();
    ResetCurrentLogger();
    EXPECT_EQ(old.BankEndBlocks.front(), 128);
    EXPECT_EQ(newer.BankEndBlocks.front(), 127);
    EXPECT_EQ(newer.Map, M::Bank32K);
    EXPECT_THROW(DownloadPlanForCurrentLogger(KvoCTDNr, 1000), AppError);
}

TEST(DownloadPlanTest, LegacyDumpReachesModelZerosLargestMemory) {
    // Model 0: 130859 bytes in the older map, 1048351 in the newer.
    EXPECT_EQ(DumpByteCountLimit(), 1048351);
    QString error;
    EXPECT_TRUE(CheckDumpByteCount(0, error));
    EXPECT_TRUE(CheckDumpByteCount(1048351, error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(CheckDumpByteCount(1048352, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(CheckDumpByteCount(-1, error));
}

} // namespace

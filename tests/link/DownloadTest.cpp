// The memory download engines against the simulated recorder on virtual time: the raw data
// file they leave, the bytes the PC sends, the counters and the progress texts.
#include "core/GlobalVariablesReset.h"
#include "core/LoggerType.h"
#include "link/Com4.h"

#include "core/CurrentLogger.h"
#include "link/DataStats.h"
#include "link/DownloadPlan.h"
#include "link/RawDataFile.h"
#include "link/SerialLink.h"
#include "recsim/Memory.h"
#include "recsim/Presets.h"
#include "support/AllModels.h"
#include "support/FakeShell.h"
#include "support/SimLink.h"
#include "support/SimProcess.h"
#include "support/SimRecorder.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"
#include "recorder/Recorder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

using recsim::Fault;
using recsim::FaultKind;
using Bytes = std::vector<uint8_t>;

// Keeps every text the engine reports, and lets a test act on one of them.
class RecordingStats final : public IDataStats {
public:
    void SetRequestedBytes(const QString& t) override { requestedBytes << t; }
    void SetReceivedBytes(const QString& t) override { receivedBytes << t; }
    void SetRequestedPacks(const QString& t) override { requestedPacks << t; }
    void SetReceiveErrors(const QString& t) override { receiveErrors << t; }
    void SetResentPacks(const QString& t) override { resentPacks << t; }
    void SetReceivedPacks(const QString& t) override {
        receivedPacks << t;
        if (onReceivedPacks)
            onReceivedPacks(t);
    }
    void SetElapsedTime(const QString& t) override { elapsed << t; }
    void SetTotalTime(const QString& t) override { total << t; }
    int GetProgressMax() override { return 0; }
    void SetProgressMax(int) override {}
    void SetProgressPosition(int v) override {
        positions.push_back(v);
        if (onPosition)
            onPosition(v);
    }
    int GetProgressPosition() override { return positions.empty() ? 0 : positions.back(); }

    QStringList requestedBytes, receivedBytes, requestedPacks, receiveErrors, resentPacks, receivedPacks, elapsed,
        total;
    std::vector<int> positions;
    std::function<void(const QString&)> onReceivedPacks;
    std::function<void(int)> onPosition;
};

QByteArray Lines(const Bytes& bytes, std::size_t count) {
    QByteArray text;
    for (std::size_t i = 0; i < count && i < bytes.size(); ++i)
        text += QByteArray::number(bytes[i]) + "\r\n";
    return text;
}

int CountOf(const Bytes& bytes, uint8_t b) {
    return static_cast<int>(std::count(bytes.begin(), bytes.end(), b));
}

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCom4ForTests();
        ResetGlobalVariables();
        CreateCurrentLogger(AllModels());
        ASSERT_TRUE(dir.isValid());
        dad = dir.filePath("12T0034.DAD");
    }
    void TearDown() override {
        ResetCom4ForTests(); // the link goes before the engine it talks to
        ResetCurrentLogger();
        ResetGlobalVariables();
    }

    // An awake recorder on an open port; CurrentLogger matches it. Memory: generated for a
    // measuring model-2 recorder, else as given.
    void Start(TLoggerType model, uint8_t firmware, std::optional<uint32_t> generated, Bytes memory = {},
               uint16_t serial = 1234) {
        CurrentLogger->SetLoggerType(model);
        CurrentLogger->Firmware = firmware;
        CurrentLogger->SetSerialNumber(serial);
        CurrentRecorder().LegacyProtocol = model == MoorlinMiniNr && serial <= 549;
        SizeIoBuffer(model);
        recsim::PresetOptions preset;
        preset.model = model;
        preset.firmware = firmware;
        preset.serial = serial;
        preset.memoryBytes = generated;
        engine = std::make_unique<recsim::Engine>(
            recsim::MakeRecorder(generated ? recsim::Preset::Measuring : recsim::Preset::Idle, preset));
        if (!generated)
            engine->State().memory = memory;
        ASSERT_TRUE(OpenPortOnSimRecorder(engine, sim, model));
    }
    const Bytes& Memory() const { return engine->State().memory; }
    bool Download(int32_t count) { return RetrieveBlocksToFile(count, dad, CurrentLogger->GetLoggerType(), stats); }

    VirtualClockScope clock;
    FakeShell shell;
    QTemporaryDir dir;
    QString dad;
    std::unique_ptr<recsim::Engine> engine;
    SimLink* sim = nullptr;
    RecordingStats stats;
};

TEST_F(DownloadTest, WholeMemoryAcrossBankEndsByCheckByteAndCrc) {
    const struct {
        uint8_t firmware;
        uint32_t bytes;
        int blocks; // worked from the block lengths: 192 first, 255 at each bank end, else 256
    } cases[] = {
        {14, 192, 1},     // exactly block 1
        {14, 193, 2},     // one byte into block 2
        {14, 32703, 128}, // 192 + 126 x 256 + 255: ends with the first bank-end block
        {14, 40000, 157}, // 32703 + 28 x 256 + 129
        {16, 65472, 257},  // 192 + 254 x 256 + 255 (bank end, block 256) + 1
        {16, 130751, 511}, // 65471 + 255 x 256: a full last block
        {16, 200000, 782}, // + 255 (512) + 255 x 256 + 255 (768) = 196541; + 13 x 256 + 131
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "fw " << int(c.firmware) << ", " << c.bytes << " bytes");
        TearDown();
        SetUp();
        Start(KvoBrivoNr, c.firmware, c.bytes);
        ASSERT_EQ(Memory().size(), c.bytes);
        ASSERT_TRUE(Download(static_cast<int32_t>(c.bytes))) << int(Form2.LastComError);
        EXPECT_EQ(Form2.Download.TotalBlocks, c.blocks);
        EXPECT_EQ(Form2.Download.LastGoodBlock, c.blocks);
        EXPECT_EQ(Form2.Download.BytesReceived, static_cast<int32_t>(c.bytes));
        EXPECT_EQ(Form2.Download.ResentBlocksTotal, 0u);
        EXPECT_TRUE(ReadFileBytes(dad) == Lines(Memory(), c.bytes));
        EXPECT_FALSE(QFile::exists(TRawDataFile::PartFileName(dad)));
        // Command, "U" to start and after every block but the last, which gets the abort byte.
        const Bytes sent = sim->SentBytes();
        ASSERT_EQ(sent.size(), static_cast<std::size_t>(c.blocks) + 2);
        EXPECT_EQ(sent.front(), cmdDownload);
        EXPECT_EQ(sent.back(), AbortByte);
        EXPECT_EQ(CountOf(sent, AckByte), c.blocks);
        EXPECT_FALSE(engine->InExchange());
    }
}

// One block of a 1000-byte download (blocks of 192, 256, 256, 256, 40) goes wrong.
TEST_F(DownloadTest, FaultsInABlockEndInTheRightFileOrAClearFailure) {
    constexpr int32_t count = 1000;
    const auto blockFault = [](FaultKind kind, int attempt, int byteIndex = 0, int delayMs = 0) {
        Fault f;
        f.kind = kind;
        f.command = cmdDownload;
        f.block = 2;
        f.attempt = attempt;
        f.byteIndex = byteIndex;
        f.delayMs = delayMs;
        return f;
    };
    std::vector<Fault> thirtyBad;
    for (int a = 1; a <= 30; ++a)
        thirtyBad.push_back(blockFault(FaultKind::CorruptCheck, a));
    Fault noEcho;
    noEcho.kind = FaultKind::Silence;
    noEcho.command = cmdDownload;
    Fault wrongEcho = noEcho;
    wrongEcho.kind = FaultKind::WrongEcho;
    Fault gone = blockFault(FaultKind::Disconnect, 1, 50);

    const struct {
        const char* name;
        std::vector<Fault> faults;
        bool ok;
        TRecorderComError error;
        int resends;        // "3"s the PC sent
        uint32_t resentTotal;
        uint32_t blockErrors;
        int32_t received;   // bytes in the file (or the .part)
        bool abortAtEnd;    // the last PC byte is 0xCC
    } cases[] = {
        {"bad check once", {blockFault(FaultKind::CorruptCheck, 1)}, true, rceOk, 1, 1, 0, count, true},
        {"wrong number once", {blockFault(FaultKind::WrongNumber, 1)}, true, rceOk, 1, 1, 0, count, true},
        {"30 bad checks, then good", thirtyBad, true, rceOk, 30, 30, 0, count, true},
        {"31 bad checks", {blockFault(FaultKind::CorruptCheck, 0)}, false, rceCrcErrors, 30, 0, 0, 192, true},
        {"short once", {blockFault(FaultKind::ShortBlock, 1, 100)}, true, rceOk, 1, 1, 1, count, true},
        {"21 short", {blockFault(FaultKind::ShortBlock, 0, 100)}, false, rceReceiveError, 20, 0, 21, 192, true},
        {"third empty", {blockFault(FaultKind::ShortBlock, 0, 0)}, false, rceReceiveError, 2, 0, 3, 192, true},
        {"dropped byte", {blockFault(FaultKind::DropByte, 1, 10)}, true, rceOk, 1, 1, 1, count, true},
        {"stray byte before the block", {blockFault(FaultKind::StrayByte, 1, 0)}, true, rceOk, 1, 1, 0, count, true},
        {"short stall", {blockFault(FaultKind::Delay, 1, 100, 2000)}, true, rceOk, 0, 0, 0, count, true},
        // The PC gives up on the stalled block, waits for the line to go quiet and asks again;
        // the late tail then spoils the second attempt, which is asked for once more.
        {"long stall", {blockFault(FaultKind::Delay, 1, 100, 6000)}, true, rceOk, 2, 2, 1, count, true},
        // One short block, then three empty ones; the abort byte cannot reach a vanished device.
        {"disconnect", {gone}, false, rceReceiveError, -1, 0, 4, 192, false},
        {"no echo", {noEcho}, false, rceEchoTimeout, 0, 0, 0, 0, false},
        {"wrong echo", {wrongEcho}, false, rceWrongEcho, 0, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // A good file of an earlier download must outlive every failure.
        {
            QFile earlier(dad);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("7\r\n");
        }
        Start(KvoBrivoNr, 14, count);
        for (const Fault& f : c.faults)
            engine->AddFault(f);
        EXPECT_EQ(Download(count), c.ok);
        EXPECT_EQ(Form2.LastComError, c.error);
        const Bytes sent = sim->SentBytes();
        if (c.resends >= 0) {
            EXPECT_EQ(CountOf(sent, ResendByte), c.resends);
        }
        if (c.ok) {
            EXPECT_EQ(Form2.Download.ResentBlocksTotal, c.resentTotal);
        }
        EXPECT_EQ(Form2.Download.BlockErrorCount, c.blockErrors);
        EXPECT_EQ(Form2.Download.BytesReceived, c.received);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back() == AbortByte, c.abortAtEnd);
        if (c.ok) {
            EXPECT_TRUE(ReadFileBytes(dad) == Lines(Memory(), count));
        } else {
            EXPECT_EQ(ReadFileBytes(dad), QByteArray("7\r\n"));
            EXPECT_TRUE(ReadFileBytes(TRawDataFile::PartFileName(dad)) ==
                        Lines(Memory(), static_cast<std::size_t>(c.received)));
        }
    }
}

TEST_F(DownloadTest, CancelSendsOnlyTheAbortByte) {
    for (const bool insideABlock : {false, true}) {
        SCOPED_TRACE(insideABlock ? "inside a block" : "between blocks");
        TearDown();
        SetUp();
        Start(KvoBrivoNr, 14, 1000);
        if (insideABlock) {
            Fault f;
            f.kind = FaultKind::ShortBlock;
            f.command = cmdDownload;
            f.block = 2;
            f.byteIndex = 100;
            engine->AddFault(f);
            // Cancel while block 2 comes short: its "3" must never go out.
            stats.onReceivedPacks = [](const QString& i) {
                if (i == "2")
                    Delay.Abort();
            };
        } else {
            stats.onReceivedPacks = [](const QString& i) {
                if (i == "1")
                    Delay.Abort();
            };
        }
        EXPECT_FALSE(Download(1000));
        EXPECT_EQ(Form2.LastComError, rceCancelled);
        const Bytes sent = sim->SentBytes();
        // Inside: block 1 was acknowledged, block 2 came short; no "3" follows the cancel.
        const Bytes expected = insideABlock ? Bytes{cmdDownload, AckByte, AckByte, AbortByte}
                                            : Bytes{cmdDownload, AckByte, AbortByte};
        EXPECT_EQ(sent, expected);
        EXPECT_EQ(Form2.Download.BytesReceived, 192);
        EXPECT_FALSE(QFile::exists(dad));
        EXPECT_TRUE(ReadFileBytes(TRawDataFile::PartFileName(dad)) == Lines(Memory(), 192));
        Delay.ResetForTests();
    }
}

TEST_F(DownloadTest, RefusedBeforeTheCommand) {
    Start(KvoBrivoNr, 14, 1000);
    // A folder that cannot be created, and byte counts the memory map cannot frame.
    EXPECT_FALSE(RetrieveBlocksToFile(1000, dir.filePath("no/such/folder/x.DAD"), KvoBrivoNr, stats));
    EXPECT_EQ(Form2.LastComError, rceFileCreate);
    for (const int32_t count : {-1, 200'000'000}) {
        EXPECT_FALSE(Download(count));
        EXPECT_EQ(Form2.LastComError, rceReceiveError);
    }
    EXPECT_TRUE(sim->SentBytes().empty());
    EXPECT_FALSE(QFile::exists(dad));
}

TEST_F(DownloadTest, ProgressTextsAndCounters) {
    Start(KvoBrivoNr, 14, 1000);
    sim->SetLineTime(true); // 4800 baud: a 258-byte block takes 537.5 ms
    ASSERT_TRUE(Download(1000));
    EXPECT_EQ(stats.requestedPacks, QStringList{"5"});
    // After block 1 the estimate is 5 x 2.35 s = 11 s, shown in whole minutes.
    ASSERT_FALSE(stats.total.isEmpty());
    EXPECT_EQ(stats.total.first(), "0:00");
    EXPECT_EQ(stats.receivedPacks.first(), "1");
    EXPECT_EQ(stats.receivedPacks.last(), "5");
    EXPECT_EQ(stats.receivedBytes.first(), "192");
    EXPECT_EQ(stats.receivedBytes.last(), "1000");
    EXPECT_EQ(stats.positions.back(), 1000);
    EXPECT_EQ(stats.resentPacks.last(), "0");
    EXPECT_EQ(stats.receiveErrors.last(), "0");
    // Five blocks of line time: about 2.5 s.
    EXPECT_EQ(stats.elapsed.last(), "0:02");
    for (const QString& t : stats.total + stats.elapsed)
        EXPECT_TRUE(QRegularExpression("^\\d+:\\d\\d$").match(t).hasMatch()) << t.toStdString();
    EXPECT_EQ(FormatMinutesSeconds(0), "0:00");
    EXPECT_EQ(FormatMinutesSeconds(67), "1:07");
    EXPECT_EQ(FormatMinutesSeconds(600), "10:00");
}

TEST_F(DownloadTest, HeartRateHeaderBytesAreNotWritten) {
    // Model 23 below the 64K firmware: 256-byte blocks, the 129th a bank-end block; block 1's
    // and the bank-end block's first bytes are headers.
    Bytes memory(129 * 256 + 10);
    for (std::size_t i = 0; i < memory.size(); ++i)
        memory[i] = static_cast<uint8_t>(i * 7 + i / 256);
    Start(static_cast<TLoggerType>(23), 1, std::nullopt, memory);
    const int32_t count = static_cast<int32_t>(memory.size());
    ASSERT_TRUE(Download(count)) << int(Form2.LastComError);
    Bytes expected = memory;
    expected.erase(expected.begin() + 128 * 256); // bank-end header first (later position)
    expected.erase(expected.begin());
    EXPECT_TRUE(ReadFileBytes(dad) == Lines(expected, expected.size()));
    EXPECT_EQ(Form2.Download.BytesReceived, count - 2);
}

TEST_F(DownloadTest, LegacyDumpInChunks) {
    Bytes memory(700);
    for (std::size_t i = 0; i < memory.size(); ++i)
        memory[i] = static_cast<uint8_t>(255 - i % 251);
    Start(MoorlinMiniNr, 1, std::nullopt, memory, 500);
    ASSERT_TRUE(DumpMemoryToFile(600, dad, stats)) << int(Form2.LastComError);
    EXPECT_TRUE(ReadFileBytes(dad) == Lines(memory, 600));
    EXPECT_EQ(Form2.Download.BytesReceived, 600);
    EXPECT_EQ(stats.positions, (std::vector<int>{257, 514, 600}));
    EXPECT_EQ(stats.receivedBytes, (QStringList{"514", "600"}));
    EXPECT_EQ(sim->SentBytes(), Bytes{cmdDownload}); // never an acknowledge

    // The memory ends early: the chunk comes short.
    TearDown();
    SetUp();
    Start(MoorlinMiniNr, 1, std::nullopt, memory, 500);
    Fault cut;
    cut.kind = FaultKind::ShortReply;
    cut.command = cmdDownload;
    cut.byteIndex = 300;
    engine->AddFault(cut);
    EXPECT_FALSE(DumpMemoryToFile(600, dad, stats));
    EXPECT_EQ(Form2.LastComError, rceDataTimeout);
    EXPECT_TRUE(ReadFileBytes(dad) == Lines(memory, 600)); // the earlier whole file stays
    EXPECT_TRUE(ReadFileBytes(TRawDataFile::PartFileName(dad)) == Lines(memory, 257));

    // Cancel after the first chunk: failed, not a short file passed off as whole.
    TearDown();
    SetUp();
    Start(MoorlinMiniNr, 1, std::nullopt, memory, 500);
    stats.onPosition = [](int) { Delay.Abort(); };
    EXPECT_FALSE(DumpMemoryToFile(600, dad, stats));
    EXPECT_EQ(Form2.LastComError, rceCancelled);
    EXPECT_EQ(Form2.Download.BytesReceived, 257);
    EXPECT_TRUE(ReadFileBytes(dad) == Lines(memory, 600));
    Delay.ResetForTests();
}

// The recorder-sim program on a pseudo-terminal, through the serial link.
TEST(DownloadOverPty, GeneratedMemoryArrivesWhole) {
    ResetCom4ForTests();
    ResetGlobalVariables();
    CreateCurrentLogger({KvoBrivoNr});
    CurrentLogger->SetLoggerType(KvoBrivoNr);
    CurrentLogger->Firmware = 16;
    SizeIoBuffer(KvoBrivoNr);
    FakeShell shell;
    Form2.Timings.PowerOnDelayMs = 10;
    Form2.Timings.CommandDelayMs = 10;
    QTemporaryDir dir;
    SimProcess sim({"--preset", "measuring", "--firmware", "16", "--memory", "70000", "--seed", "9",
                    "--fault", "corrupt-check:7@3"});
    Form2.ComPortNumber = QString::fromStdString(sim.Path());
    ASSERT_TRUE(Form2.ComPortNumber.startsWith("/dev/")) << "no pty path from recorder-sim";
    Form2.ComBaudRate = 4800;

    ASSERT_TRUE(ReconnectRecorder(KvoBrivoNr)) << int(Form2.LastComError);
    TIgnoreDataStats none;
    const QString dad = dir.filePath("x.DAD");
    const bool ok = RetrieveBlocksToFile(70000, dad, KvoBrivoNr, none);
    const recsim::GeneratedMemory expected = recsim::GenerateMeasurements(*recsim::FindModel(2), 16, 70000, 9);
    CloseComPort();
    ASSERT_TRUE(ok) << int(Form2.LastComError);
    EXPECT_EQ(Form2.Download.ResentBlocksTotal, 1u);
    EXPECT_TRUE(ReadFileBytes(dad) == Lines(expected.bytes, 70000));
    ResetCom4ForTests();
    ResetCurrentLogger();
    ResetGlobalVariables();
}

} // namespace

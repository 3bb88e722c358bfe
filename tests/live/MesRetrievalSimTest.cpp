// "Retrieve MES Data" against the simulated acoustic transmitter behind the port: its stored
// packets come back as the ".DAM" and ".MES" files, resent packs are taken, a pack that keeps
// failing ends the transfer with what arrived, and a recorder that does not answer the start
// leaves every file as it was.
#include "app/ui/OnlineCommands.h"
#include "core/LoggerType.h"

#include "LiveTestSupport.h"

#include "core/CurrentLogger.h"
#include "link/Com4.h"
#include "link/Delay.h"
#include "recorder/MemoryImages.h"
#include "support/FakeShell.h"
#include "support/ProgramState.h"
#include "support/RecordingPresenter.h"
#include "support/SimLink.h"
#include "support/SimProcess.h"
#include "support/SimRecorder.h"
#include "support/TestFiles.h"
#include "views/ui/DataChart.h"

#include "recsim/Engine.h"
#include "recsim/Mes.h"
#include "recsim/Presets.h"
#include "recorder/Recorder.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include <algorithm>

namespace {

using Bytes = std::vector<uint8_t>;

class MesRetrievalSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetConnectState();
        ASSERT_TRUE(dir.isValid());
        boxes = RecordingPresenter::Install();
        shell.files.MidFileName = dir.filePath(QStringLiteral("V0033_1.MID"));
    }
    void TearDown() override {
        DeleteChartWindows();
        CloseComPort();
        ResetCom4ForTests(); // the link goes before the engine it talks to
        engine.reset();
        ResetMessagePresenter();
        ResetConnectState();
        Delay.ResetForTests();
    }

    // A transmitter holding `records` packets of the test pattern, on an open port, and the
    // program's counts read from its RAM as the connect reads them.
    void Connect(int records, std::vector<recsim::Fault> faults = {}) {
        recsim::PresetOptions o;
        o.model = 33;
        recsim::RecorderState s = recsim::MakeRecorder(recsim::Preset::Idle, o);
        recsim::SetMesStore(s, recsim::MesPattern(records));
        recsim::EngineOptions eo = recsim::MakeOptions(recsim::Preset::Idle);
        eo.alwaysPowered = true;
        engine = std::make_unique<recsim::Engine>(std::move(s), eo);
        for (const recsim::Fault& f : faults)
            engine->AddFault(f);
        CreateCurrentLogger({VriskTxNr});
        CurrentLogger->SetLoggerType(VriskTxNr);
        CurrentLogger->SetSerialNumber(33);
        ASSERT_TRUE(OpenPortOnSimRecorder(engine, link, VriskTxNr));
        Form2.IoBuffer = engine->State().ram; // the RAM read
        CalcMeasCountVriskTx();
        ASSERT_EQ(CurrentRecorder().MesPackageCount, records);
        CurrentRecorder().RecorderOnline = true;
    }

    QString path(const char* ext) const { return dir.filePath(QStringLiteral("V0033_1.") + QLatin1String(ext)); }
    QString lastBox() const { return boxes->CallCount() ? boxes->Calls().back().Text : QString(); }

    // The files of the first `records` records of the pattern: each byte a decimal line, each
    // record its twelve hexadecimal digits, last byte first.
    static QByteArray damOf(int records) {
        QByteArray out;
        for (uint8_t b : recsim::MesPattern(records))
            out += QByteArray::number(b) + "\r\n";
        return out;
    }
    static QByteArray mesOf(int records) {
        const Bytes p = recsim::MesPattern(records);
        QByteArray out;
        for (std::size_t r = 0; r < p.size(); r += 6) {
            for (std::size_t i = 6; i-- > 0;)
                out += QByteArray::number(p[r + i], 16).rightJustified(2, '0').toUpper();
            out += "\r\n";
        }
        return out;
    }

    static recsim::Fault packFault(recsim::FaultKind kind, int pack, int times) {
        recsim::Fault f{kind, recsim::kMesStart};
        f.block = pack;
        f.times = times;
        return f;
    }

    QTemporaryDir dir;
    FakeShell shell;
    std::shared_ptr<RecordingPresenter> boxes;
    std::unique_ptr<recsim::Engine> engine;
    SimLink* link = nullptr;
};

} // namespace

// 4000 records are 24,000 bytes: 94 packs (93.75 rounded up), across pack 85's skipped byte.
TEST_F(MesRetrievalSimTest, CompleteTransferWritesTheStoredRecords) {
    Connect(4000);
    RetrieveMESDataClick();
    EXPECT_EQ(lastBox(), QStringLiteral("Done"));
    EXPECT_EQ(ReadFileBytes(path("DAM")), damOf(4000));
    EXPECT_EQ(ReadFileBytes(path("MES")), mesOf(4000));
    EXPECT_TRUE(QFile::exists(path("DMT")));
    // The PC's side: start, the acknowledge after the echo and after each of the 94 packs, end.
    Bytes want{recsim::kMesStart};
    want.insert(want.end(), 95, recsim::kAck);
    want.push_back(recsim::kAbort);
    EXPECT_EQ(link->SentBytes(), want);
    EXPECT_FALSE(Form2.CommBusy);
}

// Pack k (the PC's count from 1) with a bad CRC m times: resent while m < 5, given up at 5.
TEST_F(MesRetrievalSimTest, BadPacksAreResentOrEndTheTransfer) {
    struct Case {
        int times;
        QString box;
        int records; // written
        int resends;
    };
    // 300 records: 1800 bytes, 8 packs. Two packs received before pack 3 fails: 512 bytes,
    // 85 whole records (510 bytes).
    const Case cases[] = {
        {1, QStringLiteral("Done"), 300, 1},
        {4, QStringLiteral("Done"), 300, 4},
        {5, QStringLiteral("MES data incomplete: 2 of 8 packs received"), 85, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.times);
        TearDown();
        SetUp();
        Connect(300, {packFault(recsim::FaultKind::CorruptCheck, 3, c.times)});
        RetrieveMESDataClick();
        EXPECT_EQ(lastBox(), c.box);
        EXPECT_EQ(ReadFileBytes(path("DAM")), damOf(c.records));
        EXPECT_EQ(ReadFileBytes(path("MES")), mesOf(c.records));
        const Bytes sent = link->SentBytes();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), recsim::kResend), c.resends);
        EXPECT_EQ(sent.back(), recsim::kAbort);
    }
    // A wrong sequence byte with a right CRC is resent as well.
    TearDown();
    SetUp();
    Connect(300, {packFault(recsim::FaultKind::WrongNumber, 5, 2)});
    RetrieveMESDataClick();
    EXPECT_EQ(lastBox(), QStringLiteral("Done"));
    EXPECT_EQ(ReadFileBytes(path("DAM")), damOf(300));
}

// No start echo (silent, or a wrong one): nothing else sent, earlier files byte-identical.
TEST_F(MesRetrievalSimTest, NoStartEchoTouchesNoFile) {
    for (recsim::FaultKind kind : {recsim::FaultKind::WrongEcho, recsim::FaultKind::Silence}) {
        SCOPED_TRACE(static_cast<int>(kind));
        TearDown();
        SetUp();
        WriteFileBytes(path("DAM"), QByteArray("earlier dam\r\n"));
        WriteFileBytes(path("MES"), QByteArray("earlier mes\r\n"));
        Connect(300, {recsim::Fault{kind, recsim::kMesStart}});
        RetrieveMESDataClick();
        EXPECT_EQ(lastBox(), QStringLiteral("MES retrieval failed: no answer from the recorder"));
        EXPECT_EQ(ReadFileBytes(path("DAM")), QByteArray("earlier dam\r\n"));
        EXPECT_EQ(ReadFileBytes(path("MES")), QByteArray("earlier mes\r\n"));
        EXPECT_FALSE(QFile::exists(path("DMT")));
        EXPECT_EQ(link->SentBytes(), Bytes{recsim::kMesStart});
    }
}

// recorder-sim on a pseudo-terminal through the real serial link: --mes-records and a pack
// fault from the command line.
TEST_F(MesRetrievalSimTest, OverThePseudoTerminal) {
    SimProcess sim({"--preset", "idle", "--model", "33", "--mes-records", "300", "--fault", "corrupt-check:0x2A@3*2"});
    const std::string device = sim.Path();
    ASSERT_FALSE(device.empty());
    ResetCom4ForTests(); // the real serial link
    CreateCurrentLogger({VriskTxNr});
    CurrentLogger->SetLoggerType(VriskTxNr);
    Form2.ComPortNumber = QString::fromStdString(device);
    Form2.ComBaudRate = static_cast<int32_t>(LoggerTypeTable[VriskTxNr].Baud);
    ASSERT_TRUE(OpenComPort(VriskTxNr));
    const uint8_t wake[1] = {0x00};
    ASSERT_TRUE(Form2.WriteBytes(wake));
    uint8_t echo[1] = {0xFF};
    ASSERT_EQ(Form2.ReadBytes(echo, 1), 1u);
    ASSERT_EQ(echo[0], 0x00);
    // What the connect reads from the recorder's RAM: 300 packets, 1800 bytes (8 packs).
    CurrentRecorder().MesPackageCount = 300;
    CurrentRecorder().MesByteCount = 1800;
    CurrentRecorder().RecorderOnline = true;
    RetrieveMESDataClick();
    EXPECT_EQ(lastBox(), QStringLiteral("Done"));
    EXPECT_EQ(ReadFileBytes(path("DAM")), damOf(300));
    EXPECT_EQ(ReadFileBytes(path("MES")), mesOf(300));
}

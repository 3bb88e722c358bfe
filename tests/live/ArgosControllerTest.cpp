// The satellite panel's worker against the simulated recorder (model 32) on virtual time: the
// command table, idle and repeating commands, Stop, the log and the buffer lines.
#include "live/ArgosController.h"

#include "operations/ConnectFixture.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// What the panel would be told, as texts, from the worker thread.
class RecordingView final : public IArgosControllerView {
public:
    void OperationStarted() override { add(QStringLiteral("started")); }
    void BecameIdle() override { add(QStringLiteral("idle")); }
    void LogChanged() override {}
    void BufferLine(const QString& Line) override { add(QStringLiteral("buffer ") + Line); }
    void InterruptLines(bool Line1, bool Line2) override {
        add(QStringLiteral("lines %1 %2").arg(Line1).arg(Line2));
    }
    void StatusRegister(int Index, bool IsZero) override {
        add(QStringLiteral("status %1 %2").arg(Index).arg(IsZero));
    }
    void IntRegister(int Index, uint8_t Value) override {
        add(QStringLiteral("int %1 %2").arg(Index).arg(Value));
    }
    void RxFilterMode(int Index, uint8_t Value) override {
        add(QStringLiteral("rx %1 %2").arg(Index).arg(Value));
    }
    void FileError(const QString& Path, const QString&) override {
        add(QStringLiteral("file error ") + Path);
    }

    QStringList Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    int CountOf(const QString& Call) const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(calls_.count(Call));
    }

private:
    void add(const QString& Call) {
        std::lock_guard lock(mutex_);
        calls_ << Call;
    }
    mutable std::mutex mutex_;
    QStringList calls_;
};

// Waits up to 20 s of real time for the worker to get somewhere.
bool waitFor(const std::function<bool()>& Done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class ArgosControllerTest : public ConnectFixture {
protected:
    void SetUp() override {
        ConnectFixture::SetUp();
        UseModels({static_cast<TLoggerType>(32)}, static_cast<TLoggerType>(32));
        CurrentLogger->Firmware = 1;
        recsim::PresetOptions o;
        o.model = 32;
        o.firmware = 1;
        MakeRecorder(recsim::Preset::Idle, o);
        Form2.ComBaudRate = static_cast<int32_t>(LoggerTypeTable[32].Baud);
        ASSERT_TRUE(OpenComPort(static_cast<TLoggerType>(32)));
        engine->State().awake = true;
        controller = std::make_unique<TArgosController>(view);
        ASSERT_TRUE(waitFor([&] { return view.CountOf(QStringLiteral("idle")) == 1; }));
    }
    void TearDown() override {
        controller.reset();
        ConnectFixture::TearDown();
    }
    // Runs Command and waits until the worker is idle again.
    bool runToIdle(int Command) {
        const int idles = view.CountOf(QStringLiteral("idle"));
        controller->SetCommand(Command);
        return waitFor([&] { return view.CountOf(QStringLiteral("idle")) > idles; });
    }
    QStringList logLines() { return controller->Log().EntriesFrom(0); }
    // The log's last lines before the closing "Done" block.
    QStringList beforeDone(int Count) {
        const QStringList l = logLines();
        return l.mid(l.size() - 3 - Count, Count);
    }
    int occurrences(uint8_t Command) const {
        // The engine is read while the worker may talk to it: only between commands.
        return engine->Occurrences(Command);
    }

    RecordingView view;
    std::unique_ptr<TArgosController> controller;
};

TEST(ArgosControllerTable, CaptionsAndRepeats) {
    EXPECT_EQ(TArgosController::CommandCaption(0), QStringLiteral("Stop"));
    EXPECT_EQ(TArgosController::CommandCaption(8), QStringLiteral("Artic program to PtFumaro"));
    EXPECT_EQ(TArgosController::CommandCaption(25), QStringLiteral("Size of PXY"));
    EXPECT_EQ(TArgosController::CommandCaption(36), QStringLiteral("ReadINTReg"));
    EXPECT_TRUE(TArgosController::CommandCaption(37).isEmpty());
    for (int c = 0; c < ArgosCommandCount; ++c)
        EXPECT_EQ(TArgosController::CommandRepeats(c), c == 12 || c == 13 || c == 17) << c;
}

TEST_F(ArgosControllerTest, IdleCommandsRunOnceThenDone) {
    ASSERT_TRUE(runToIdle(14)); // "Burn ON"
    EXPECT_EQ(controller->Command(), 0);
    EXPECT_EQ(engine->State().satellite.burnCount, 1);
    EXPECT_EQ(beforeDone(2), (QStringList{"BurnOn", "True"}));
    const QStringList l = logLines();
    EXPECT_EQ(l.mid(l.size() - 3), (QStringList{TArgosController::StarsLine, TArgosController::DoneLine,
                                                TArgosController::StarsLine}));

    // The register's bytes reach the panel as they are read.
    engine->State().satellite.intReg = {0x80, 0x01, 0xFF};
    ASSERT_TRUE(runToIdle(36));
    const QStringList calls = view.Calls();
    EXPECT_TRUE(calls.contains(QStringLiteral("int 0 128")));
    EXPECT_TRUE(calls.contains(QStringLiteral("int 2 255")));
    EXPECT_EQ(beforeDone(8).first(), QStringLiteral("ReadINTReg"));

    // Nested operations are indented two blanks a level.
    ASSERT_TRUE(runToIdle(5)); // the functional test: a restart that finds no line 1
    // (the sequence and the restart are not logged themselves, the start is)
    const QStringList nested = logLines();
    EXPECT_FALSE(nested.contains(QStringLiteral("  RestartArtic")));
    EXPECT_TRUE(nested.contains(QStringLiteral("  ArticChipPowerOff")));
    EXPECT_TRUE(nested.contains(QStringLiteral("  StartArtic")));
    EXPECT_TRUE(nested.contains(QStringLiteral("    ArticChipPowerOn")));
    EXPECT_EQ(beforeDone(1), QStringList{"False"});

    // Outside the table: idle.
    ASSERT_TRUE(runToIdle(99));
    EXPECT_EQ(view.CountOf(QStringLiteral("started")), 3);
}

TEST_F(ArgosControllerTest, StopEndsAnEndlessCommandAtItsNextWait) {
    controller->SetCommand(12); // transmit every 45 s until Stop
    ASSERT_TRUE(waitFor([&] { return controller->Log().Count() > 800; }));
    const int idles = view.CountOf(QStringLiteral("idle"));
    controller->Stop();
    ASSERT_TRUE(waitFor([&] { return view.CountOf(QStringLiteral("idle")) > idles; }));
    EXPECT_EQ(controller->Command(), 0);
    EXPECT_GE(occurrences('E'), 2) << "transmitted more than once";
    const int transmits = occurrences('E');
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(occurrences('E'), transmits);
    EXPECT_EQ(view.CountOf(QStringLiteral("started")), 1);
}

TEST_F(ArgosControllerTest, StopWhileIdleDoesNotCutTheNextCommand) {
    controller->Stop();
    ASSERT_TRUE(runToIdle(10)); // "Work Around": waits of 1, 1, 2000 and 1000 ms
    EXPECT_EQ(beforeDone(1), QStringList{"True"});
    EXPECT_EQ(logLines().count(QStringLiteral("  ArticChipIdleMode")), 1);
}

TEST_F(ArgosControllerTest, BufferLinesGoToThePanelAndTheFileOnce) {
    for (int i = 0; i < 27; ++i)
        engine->State().satellite.rx[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
    ASSERT_TRUE(runToIdle(31));
    ASSERT_TRUE(runToIdle(31));
    QStringList lines;
    for (const QString& c : view.Calls())
        if (c.startsWith(QLatin1String("buffer ")))
            lines << c.mid(7);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(
        QStringLiteral("\t000000\t000102 030405 060708 090A0B 0C0D0E 0F1011 121314 151617 18191A ")));
    const QByteArray file = ReadFileBytes(dir.path() + QStringLiteral("/Test buffer.txt"));
    EXPECT_EQ(file, (lines[0] + "\r\n" + lines[1] + "\r\n").toLatin1());
}

TEST_F(ArgosControllerTest, CloseDuringAnEndlessCommandJoins) {
    controller->SetCommand(13);
    ASSERT_TRUE(waitFor([&] { return controller->Log().Count() > 100; }));
    controller.reset();
    EXPECT_FALSE(Delay.Aborted());
}

// "Artic program to PtFumaro" with one byte stored wrong: the log's last word is "False".
TEST_F(ArgosControllerTest, ProgramStoreWithAFlippedByteLogsFalse) {
    QDir(dir.path()).mkpath(QStringLiteral("Artic"));
    for (const char* name : {"p1.c.x.PMEM", "p1.c.x.XMEM", "p1.c.x.YMEM"}) {
        QFile f(dir.path() + QStringLiteral("/Artic/") + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("00000000" + QByteArray(2 * 100, '7') + "\r\n");
    }
    recsim::Fault flip;
    flip.kind = recsim::FaultKind::StoreOther;
    flip.command = '1';
    flip.occurrence = 0;
    flip.byteIndex = 10;
    engine->AddFault(flip);
    ASSERT_TRUE(runToIdle(8));
    EXPECT_EQ(beforeDone(1), QStringList{"False"});
    EXPECT_EQ(logLines().first(), TArgosController::StarsLine);
    EXPECT_TRUE(logLines().contains(QStringLiteral("ProgramArticChip")));
    EXPECT_EQ(engine->State().satellite.program.size(), 512u); // stored whole, read back different

    engine->ClearFaults();
    ASSERT_TRUE(runToIdle(8));
    EXPECT_EQ(beforeDone(1), QStringList{"True"});
}

} // namespace

#include "app/ComScanner.h"

#include "support/HangGuard.h"
#include "support/SimProcess.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <vector>

namespace {

// What a fake port saw and how it behaves; shared with the test, which lives on another thread.
struct FakeWire {
    std::mutex lock;
    std::set<int32_t> echoAt;     // rates at which the zero byte comes back
    std::vector<int32_t> setRates; // SetBaudRate calls
    std::vector<int32_t> writtenAt; // the rate of each zero byte written
    int opens = 0;
    int closes = 0;
    int failOpens = 0;          // the first N opens fail as a port fault
    bool throwOnWrite = false;  // a failure that is no port fault
    bool readHangs = false;     // the read waits until the scanner stops

    template <typename F> auto with(F f) {
        std::lock_guard g(lock);
        return f();
    }
};

class FakePort final : public IProbePort {
public:
    explicit FakePort(std::shared_ptr<FakeWire> Wire) : wire_(std::move(Wire)) {}
    bool IsOpen() const override { return open_; }
    void Open() override {
        std::lock_guard g(wire_->lock);
        ++wire_->opens;
        if (wire_->failOpens > 0) {
            --wire_->failOpens;
            throw TProbePortError("ttyFAKE: Permission denied");
        }
        open_ = true;
    }
    void Close() override {
        std::lock_guard g(wire_->lock);
        ++wire_->closes;
        open_ = false;
    }
    // An opened serial port starts at 9600 baud.
    int32_t BaudRate() const override { return baud_; }
    void SetBaudRate(int32_t Baud) override {
        std::lock_guard g(wire_->lock);
        wire_->setRates.push_back(Baud);
        baud_ = Baud;
    }
    void RaiseDtrRts() override {}
    void Purge() override { pending_ = false; }
    void WriteByte(uint8_t Byte) override {
        std::lock_guard g(wire_->lock);
        if (wire_->throwOnWrite)
            throw std::logic_error("unexpected state");
        wire_->writtenAt.push_back(baud_);
        pending_ = Byte == 0 && wire_->echoAt.count(baud_) > 0;
    }
    std::optional<uint8_t> ReadByte(const std::atomic<bool>& Stop) override {
        if (wire_->with([&] { return wire_->readHangs; })) {
            while (!Stop.load())
                QThread::msleep(5);
            return std::nullopt;
        }
        if (!pending_)
            return std::nullopt;
        pending_ = false;
        return uint8_t{0};
    }

private:
    std::shared_ptr<FakeWire> wire_;
    bool open_ = false;
    int32_t baud_ = 9600;
    bool pending_ = false;
};

TProbePortFactory fakeFactory(const std::shared_ptr<FakeWire>& wire) {
    return [wire] { return std::make_unique<FakePort>(wire); };
}

// A wait that only a wake can end.
constexpr int EndlessMs = 24 * 3600 * 1000;
// A read time-out of the real port that a loaded machine does not reach before the simulator
// answers; the program's own 2020 ms is for a recorder on a serial line.
constexpr int PatientReadMs = 60000;
// The longest wait for a scanner's verdict: a safety net only.
constexpr int VerdictMs = 120000;

// The real port, telling when a read starts.
class WatchedPort final : public IProbePort {
public:
    WatchedPort(std::unique_ptr<IProbePort> Inner, std::shared_ptr<std::atomic<bool>> Reading)
        : inner_(std::move(Inner)), reading_(std::move(Reading)) {}
    bool IsOpen() const override { return inner_->IsOpen(); }
    void Open() override { inner_->Open(); }
    void Close() override { inner_->Close(); }
    int32_t BaudRate() const override { return inner_->BaudRate(); }
    void SetBaudRate(int32_t Baud) override { inner_->SetBaudRate(Baud); }
    void RaiseDtrRts() override { inner_->RaiseDtrRts(); }
    void Purge() override { inner_->Purge(); }
    void WriteByte(uint8_t Byte) override { inner_->WriteByte(Byte); }
    std::optional<uint8_t> ReadByte(const std::atomic<bool>& Stop) override {
        *reading_ = true;
        return inner_->ReadByte(Stop);
    }

private:
    std::unique_ptr<IProbePort> inner_;
    std::shared_ptr<std::atomic<bool>> reading_;
};

// Polls until pred holds or ms pass.
template <typename P> bool waitFor(P pred, int ms) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(5);
    }
    return true;
}

} // namespace

TEST(ComScanner, WalksTheRatesDownToTheOneThatEchoesAndStartsThereNextTime) {
    auto wire = std::make_shared<FakeWire>();
    wire->echoAt = {2400};
    TComScanner scanner(fakeFactory(wire));
    // First probe: 38400, 19200, 9600, 4800, 2400, each a change from the rate before (the open
    // port's 9600 is left at once); 2400 echoes and is swapped to the top, so the second probe
    // writes at 2400 without a change: five rate changes in all.
    ASSERT_TRUE(waitFor([&] { return wire->with([&] { return wire->writtenAt.size() >= 6; }); }, VerdictMs));
    EXPECT_EQ(scanner.Status(), TComScanner::EchoFound);
    EXPECT_EQ(scanner.WorkingBaud(), 2400);
    wire->with([&] {
        const std::vector<int32_t> written(wire->writtenAt.begin(), wire->writtenAt.begin() + 6);
        EXPECT_EQ(written, (std::vector<int32_t>{38400, 19200, 9600, 4800, 2400, 2400}));
        EXPECT_EQ(wire->setRates, (std::vector<int32_t>{38400, 19200, 9600, 4800, 2400}));
    });
}

TEST(ComScanner, SilentPortReportsNoEchoAndKeepsWalking) {
    auto wire = std::make_shared<FakeWire>();
    TComScanner scanner(fakeFactory(wire));
    ASSERT_TRUE(waitFor([&] { return scanner.Status() == TComScanner::NoEcho; }, VerdictMs));
    // A whole probe writes once at each of the five rates and then starts over.
    ASSERT_TRUE(waitFor([&] { return wire->with([&] { return wire->writtenAt.size() >= 6; }); }, VerdictMs));
    wire->with([&] {
        EXPECT_EQ(std::vector<int32_t>(wire->writtenAt.begin(), wire->writtenAt.begin() + 6),
                  (std::vector<int32_t>{38400, 19200, 9600, 4800, 2400, 38400}));
    });
    EXPECT_FALSE(scanner.Ended());
}

TEST(ComScanner, PortFaultReportsTwoClosesAndRetries) {
    auto wire = std::make_shared<FakeWire>();
    wire->failOpens = 3;
    wire->echoAt = {38400};
    TComScanner scanner(fakeFactory(wire));
    ASSERT_TRUE(waitFor([&] { return scanner.Status() == TComScanner::EchoFound; }, VerdictMs));
    wire->with([&] {
        EXPECT_EQ(wire->opens, 4);
        EXPECT_EQ(wire->closes, 3);
    });
    EXPECT_EQ(scanner.LastError(), QStringLiteral("ttyFAKE: Permission denied"));
    EXPECT_FALSE(scanner.Ended());
}

TEST(ComScanner, AnyOtherExceptionEndsThatScannerOnlyWithStatusTwo) {
    auto wire = std::make_shared<FakeWire>();
    wire->throwOnWrite = true;
    TComScanner scanner(fakeFactory(wire));
    ASSERT_TRUE(waitFor([&] { return scanner.Ended(); }, VerdictMs));
    EXPECT_EQ(scanner.Status(), TComScanner::PortError);
    EXPECT_EQ(scanner.LastError(), QStringLiteral("unexpected state"));
    // The loop is over: no further open.
    QThread::msleep(200);
    EXPECT_EQ(wire->with([&] { return wire->opens; }), 1);
}

TEST(ComScanner, DestroyingWakesTheSettleWaitAndAHangingRead) {
    struct Case {
        const char* name;
        bool readHangs;
    };
    for (const Case c : {Case{"settle wait", false}, Case{"read", true}}) {
        SCOPED_TRACE(c.name);
        auto wire = std::make_shared<FakeWire>();
        wire->readHangs = c.readHangs;
        // Waits that only the wake can end: an endless settle, or none and a read that hangs.
        auto scanner = std::make_unique<TComScanner>(fakeFactory(wire), c.readHangs ? 0 : EndlessMs);
        // The first change of rate (to 38400) starts the settle wait; the hanging read follows it.
        ASSERT_TRUE(waitFor([&] { return wire->with([&] { return !wire->setRates.empty(); }); }, VerdictMs));
        if (c.readHangs) {
            ASSERT_TRUE(waitFor([&] { return wire->with([&] { return !wire->writtenAt.empty(); }); }, VerdictMs));
        }
        HangGuard guard("destroying a scanner");
        scanner.reset();
    }
}

// The real port on the simulator's pseudo-terminals.
TEST(ComScannerOnPty, IdleEchoesSilentDoesNotMissingPathIsAPortError) {
    SimProcess idle({"--preset", "idle"});
    SimProcess silent({"--preset", "silent"});
    ASSERT_FALSE(idle.Path().empty());
    ASSERT_FALSE(silent.Path().empty());
    // The answering port is read patiently: an echo later than 2020 ms would be taken at the
    // next rate.
    const QString idlePath = QString::fromStdString(idle.Path());
    TComScanner green([idlePath] { return MakeSerialProbePort(idlePath, PatientReadMs); });
    TComScanner quiet(QString::fromStdString(silent.Path()));
    TComScanner missing(QStringLiteral("/dev/no-such-port"));
    EXPECT_TRUE(waitFor([&] { return green.Status() == TComScanner::EchoFound; }, VerdictMs));
    EXPECT_EQ(green.WorkingBaud(), 38400);
    // The silent port fails 38400 (500 ms settle, 2020 ms read) and is marked 3 at 19200.
    EXPECT_TRUE(waitFor([&] { return quiet.Status() == TComScanner::NoEcho; }, VerdictMs));
    EXPECT_TRUE(waitFor([&] { return missing.Status() == TComScanner::PortError; }, VerdictMs));
    EXPECT_FALSE(missing.Ended());
    EXPECT_FALSE(missing.LastError().isEmpty());
}

TEST(ComScannerOnPty, FindsTheOnlyRateTheSimulatorAnswers) {
    SimProcess sim({"--preset", "idle", "--only-baud", "2400"});
    ASSERT_FALSE(sim.Path().empty());
    TComScanner scanner(QString::fromStdString(sim.Path()));
    // 38400, 19200, 9600 and 4800 each wait out a 2020 ms read (plus 500 ms settle after a
    // change): about 9.6 s before 2400 answers; an answer too late for its read comes round again.
    EXPECT_TRUE(waitFor([&] { return scanner.Status() == TComScanner::EchoFound; }, VerdictMs));
    EXPECT_EQ(scanner.WorkingBaud(), 2400);
}

TEST(ComScannerOnPty, DestroyingWakesAReadOnASilentPort) {
    SimProcess silent({"--preset", "silent"});
    const QString path = QString::fromStdString(silent.Path());
    ASSERT_FALSE(path.isEmpty());
    // A read that only the wake can end, on the real port.
    auto reading = std::make_shared<std::atomic<bool>>(false);
    auto scanner = std::make_unique<TComScanner>(
        [path, reading] { return std::make_unique<WatchedPort>(MakeSerialProbePort(path, EndlessMs), reading); });
    ASSERT_TRUE(waitFor([&] { return reading->load(); }, VerdictMs));
    HangGuard guard("destroying a scanner in a read");
    scanner.reset();
}

// The online frames against the simulated recorder after a connect, on virtual time: what
// each answer becomes (raw row, converted row, raw-file lines, log line), failed polls,
// "Pause"/"Continue", the RAM clear's form by recorder, and an hour of polling.
#include "core/LoggerType.h"
#include "operations/ConnectFixture.h"

#include "LiveTestSupport.h"
#include "app/DataFileReader.h"
#include "app/ui/OnlineCommands.h"
#include "conversion/ConversionSettings.h"
#include "conversion/Data.h"
#include "link/Delay.h"
#include "live/OnlineLink.h"
#include "live/ui/OnlVrisk2Frame.h"
#include "recsim/Calibration.h"
#include "recsim/Live.h"
#include "views/ui/DataChart.h"
#include "recorder/Recorder.h"

#include <QFileInfo>
#include <QPointer>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Row = std::vector<std::optional<double>>;

double W(const Bytes& a, std::size_t at) {
    return double(a[at] | (a[at + 1] << 8));
}

// One poll as the frame's worker saw it.
struct Poll {
    bool ok;
    Bytes answer;
};

struct FrameCase {
    const char* name;
    TOnlineFrameKind kind;
    TLoggerType model;
    bool temperatureOnly; // the model-2 variant with two temperatures a record
    bool showFirst;
    // The raw row of an answer (empty: the frame keeps no raw rows).
    std::function<Row(const Bytes&)> raw;
    // The converted row of an answer, when it is known from the answer alone.
    std::function<Row(const Bytes&)> conv;
    // The raw-file bytes of the answers so far (one decimal byte a line).
    std::function<Bytes(const std::vector<Bytes>&)> rawFile;
    const char* logExt; // "" none
    int logFrom;        // the answer's bytes in the log line: from here to the end
    // The converted temperature (and pressure) are what the simulator measured at the poll:
    // the model-2 recorder carries the simulator's calibration.
    bool live = false;
};

// Low T, low P, (high P shl 4) or high T of each answer, the words at T and P.
std::function<Bytes(const std::vector<Bytes>&)> packTP(std::size_t t, std::size_t p) {
    return [t, p](const std::vector<Bytes>& as) {
        Bytes out;
        for (const Bytes& a : as) {
            out.push_back(a[t]);
            out.push_back(a[p]);
            out.push_back(static_cast<uint8_t>(((a[p + 1] << 4) | a[t + 1]) & 0xFF));
        }
        return out;
    };
}

// The answers' first n bytes as they came.
std::function<Bytes(const std::vector<Bytes>&)> asIs(std::size_t n) {
    return [n](const std::vector<Bytes>& as) {
        Bytes out;
        for (const Bytes& a : as)
            out.insert(out.end(), a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n));
        return out;
    };
}

Bytes none(const std::vector<Bytes>&) {
    return {};
}

const Row missing4{std::nullopt, std::nullopt, std::nullopt, std::nullopt};

const FrameCase frameCases[] = {
    {"VriskBinaryTP", TOnlineFrameKind::VriskBinaryTP, VriskTxNr, false, false,
     [](const Bytes& a) { return Row{W(a, 0), W(a, 4)}; }, {}, packTP(0, 4), "", 0},
    {"VriskTransmitEcho", TOnlineFrameKind::VriskTransmitEcho, VriskTxNr, false, true,
     [](const Bytes& a) { return Row{W(a, 0), W(a, 2)}; }, {}, packTP(0, 2), ".TXD", 4},
    // The receiver echoes the transmitter's test packet FA E3 E9 DD B8 37: code FA & 0F = 10;
    // ID 7 + (E3 & 7F) x 8 + (E9 & 0F) x 1024 = 7 + 792 + 9216 = 10015; temperature
    // (6 + (DD & 7F) x 8 + (B8 & 1) x 1024) x 2 = (6 + 744) x 2 = 1500; pressure
    // ((B8 shr 1) & 3F + (37 & 1F) x 64) x 2 = (28 + 1472) x 2 = 3000.
    {"VriskRxTransmitEcho", TOnlineFrameKind::VriskRxTransmitEcho, VriskRxNr, false, false, {},
     [](const Bytes&) { return Row{10, 10015, 1500, 3000}; }, none, ".RXD", 0},
    {"VriskCommand1", TOnlineFrameKind::VriskCommand1, VriskRxNr, false, false, {},
     [](const Bytes&) { return Row{10, 10015, 1500, 3000}; }, none, "", 0},
    // The single-byte stream E2 01: (226, 1, 0, 0).
    {"VriskCommand2", TOnlineFrameKind::VriskCommand2, VriskRxNr, false, false, {},
     [](const Bytes&) { return Row{226, 1, 0, 0}; }, none, "", 0},
    {"MoorlinTD", TOnlineFrameKind::MoorlinTD, MoorlinTDNr, false, false,
     [](const Bytes& a) { return Row{W(a, 2), W(a, 4), W(a, 0)}; }, {}, asIs(6), "", 0},
    {"MoorlinGTES", TOnlineFrameKind::MoorlinGTES, static_cast<TLoggerType>(30), false, true,
     [](const Bytes& a) { return Row{W(a, 0), W(a, 2), W(a, 4)}; }, {}, asIs(6), "", 0},
    // Two samples to three lines: second low, first low, (first high shl 4) or second high.
    {"T", TOnlineFrameKind::T, KvoBrivoNr, true, false, [](const Bytes& a) { return Row{W(a, 0)}; }, {},
     [](const std::vector<Bytes>& as) {
         Bytes out;
         for (std::size_t i = 1; i < as.size(); i += 2) {
             out.push_back(as[i][0]);
             out.push_back(as[i - 1][0]);
             out.push_back(static_cast<uint8_t>(((as[i - 1][1] << 4) | as[i][1]) & 0xFF));
         }
         return out;
     },
     "", 0, true},
    {"TD", TOnlineFrameKind::TD, KvoBrivoNr, false, true, [](const Bytes& a) { return Row{W(a, 0), W(a, 2)}; }, {},
     packTP(0, 2), "", 0, true},
    {"FumaroPrimary", TOnlineFrameKind::FumaroPrimary, PTFumaroNr, false, false,
     [](const Bytes& a) { return Row{W(a, 2), W(a, 4), W(a, 0), W(a, 6)}; },
     [](const Bytes&) { return missing4; }, asIs(8), "", 0},
    {"FumaroSecondary", TOnlineFrameKind::FumaroSecondary, PTFumaroNr, false, false,
     [](const Bytes& a) { return Row{W(a, 0), W(a, 2), W(a, 4), W(a, 6)}; },
     [](const Bytes&) { return missing4; }, asIs(8), "", 0},
};

class OnlineFrameSimTest : public ConnectFixture {
protected:
    void TearDown() override {
        DeleteCharts();
        Form2.CommBusy = false;
        ConversionSettings().OnlineAsBin = false;
        Delay.ResetForTests();
        ConnectFixture::TearDown();
    }

    static void DeleteCharts() { DeleteChartWindows(); }

    // The recorder on-line after a connect, answering polls with live values; the model-2
    // recorders carry the simulator's calibration.
    void StartOnline(TLoggerType model, bool temperatureOnly = false, std::optional<uint16_t> serial = {},
                     std::optional<uint8_t> firmware = {}) {
        UseModels({model}, model);
        recsim::PresetOptions o;
        o.model = model;
        o.serial = serial;
        o.firmware = firmware;
        const bool calibrated = model == KvoBrivoNr && !serial;
        o.calibrated = calibrated;
        o.temperatureOnly = temperatureOnly;
        if (temperatureOnly)
            o.firmware = 14;
        MakeRecorder(calibrated ? recsim::Preset::Measuring : recsim::Preset::Idle, o);
        engine->State().live = true;
        Form2.ComBaudRate = static_cast<int32_t>(LoggerTypeTable[model].Baud);
        ASSERT_TRUE(Connect());
        ASSERT_TRUE(CurrentRecorder().RecorderOnline);
        presenter = RecordingPresenter::Install();
        ApplyDataFileFormat();
        link->ClearEvents();
    }

    // The link's exchanges, each poll of the given answer length recorded. After Limit good
    // answers the recorder is taken as gone: polls fail without an exchange.
    TFrameExchanges Recording(uint32_t AnswerBytes, std::size_t Limit = SIZE_MAX) {
        TFrameExchanges ex;
        ex.ReadAcked = [this, AnswerBytes, Limit](uint8_t c, uint32_t n, Bytes& a) {
            if (n == AnswerBytes && goodCount() >= Limit) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5)); // no flood of failures
                return false;
            }
            const bool ok = OnlineReadAcked(c, n, a);
            if (n == AnswerBytes)
                record(ok, a);
            return ok;
        };
        ex.ReadStream = [this](uint32_t n, Bytes& a) {
            const bool ok = OnlineReadStream(n, a);
            record(ok, a);
            return ok;
        };
        return ex;
    }
    void record(bool ok, const Bytes& a) {
        std::lock_guard lock(mutex);
        polls.push_back({ok, ok ? a : Bytes{}});
        good += ok ? 1 : 0;
    }
    std::size_t goodCount() {
        std::lock_guard lock(mutex);
        return good;
    }
    std::vector<Poll> Polls() {
        std::lock_guard lock(mutex);
        return polls;
    }
    // The good answers in order.
    std::vector<Bytes> Answers() {
        std::vector<Bytes> out;
        for (const Poll& p : Polls())
            if (p.ok)
                out.push_back(p.answer);
        return out;
    }

    QString Base() const {
        const QFileInfo rid(shell.files.RidFileName);
        return rid.path() + QStringLiteral("/0") + rid.completeBaseName();
    }
    static QStringList Lines(const QString& File) {
        return QString::fromLatin1(ReadFileBytes(File)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    // Ends the frame as "Exit" does and waits until it is gone.
    static void Exit(QPointer<TOnlVrisk2Frame>& Frame) {
        Frame->Clbut->click();
        ASSERT_TRUE(SpinUntil([&] { return Frame.isNull(); }, LiveWaitMs));
    }

    std::mutex mutex;
    std::vector<Poll> polls;
    std::size_t good = 0;
};

class OnlineFrameKindsTest : public OnlineFrameSimTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(OnlineFrameKindsTest, EachAnswerBecomesRowsRawLinesAndLogLines) {
    const FrameCase& c = GetParam();
    StartOnline(c.model, c.temperatureOnly);
    const TOnlineFrameSpec spec = OnlineFrameSpec(c.kind);
    QPointer<TOnlVrisk2Frame> frame = TOnlVrisk2Frame::Create(c.kind, c.showFirst, Recording(spec.AnswerBytes));
    ASSERT_TRUE(frame) << (presenter->CallCount() ? presenter->Calls()[0].Text.toStdString() : std::string());
    const std::shared_ptr<TData> raw = frame->Core().RawData();
    const std::shared_ptr<TData> conv = frame->Core().ConvData();
    EXPECT_EQ(frame->Chart()->Data(), c.showFirst ? raw : conv);
    ASSERT_TRUE(SpinUntil([&] { return conv->RowCount() >= 4; }, LiveWaitMs));
    Exit(frame);

    const std::vector<Bytes> answers = Answers();
    const int rows = conv->RowCount();
    ASSERT_GE(int(answers.size()), rows);
    for (int i = 0; i < rows; ++i) {
        SCOPED_TRACE(i);
        const Bytes& a = answers[std::size_t(i)];
        ASSERT_EQ(a.size(), spec.AnswerBytes);
        EXPECT_EQ(conv->GetMeasNr(i), uint32_t(i + 1));
        if (i > 0) {
            // A tick a second from the start.
            const double gapMs = (conv->GetTimes()[i] - conv->GetTimes()[i - 1]) * 86400000.0;
            EXPECT_NEAR(gapMs, 1000.0, 60.0);
        }
        if (c.raw) {
            const Row want = c.raw(a);
            ASSERT_GE(raw->ChannelCount(), int(want.size()));
            for (std::size_t k = 0; k < want.size(); ++k)
                EXPECT_EQ(raw->GetChannelValues(int(k))[std::size_t(i)], *want[k]) << k;
        }
        if (c.conv) {
            const Row want = c.conv(a);
            ASSERT_GE(conv->ChannelCount(), int(want.size()));
            for (std::size_t k = 0; k < want.size(); ++k) {
                const double got = conv->GetChannelValues(int(k))[std::size_t(i)];
                if (want[k]) {
                    EXPECT_EQ(got, *want[k]) << k;
                } else {
                    ASSERT_GT(conv->GetMissingCount(int(k)), i) << k;
                    EXPECT_EQ(conv->GetMissingRow(int(k), i), uint32_t(i)) << k << " holds " << got;
                }
            }
        }
    }
    EXPECT_EQ(raw->RowCount(), c.raw ? rows : 0);
    if (c.live) {
        // Within half a code step (the simulator answers the nearest code) and the few ms the
        // exchange took.
        const recsim::Calibration& cal = recsim::BrivoCalibration();
        for (int i = 0; i < rows; ++i) {
            const double ms = (conv->GetTimes()[std::size_t(i)] - VirtualClock::BaseDate()) * 86400000.0;
            const recsim::PhysicalValue v = recsim::LiveValueAt(std::llround(ms));
            EXPECT_NEAR(conv->GetChannelValues(0)[std::size_t(i)], v.celsius,
                        double(cal.TemperatureHalfStep(v.celsius)) + 0.005)
                << i;
            if (c.kind == TOnlineFrameKind::TD)
                EXPECT_NEAR(conv->GetChannelValues(1)[std::size_t(i)], *v.bar,
                            double(cal.PressureHalfStep(*v.bar, v.celsius)) + 0.005)
                    << i;
        }
    }

    // The raw file: the recorder's own packing, one decimal byte a line.
    const std::vector<Bytes> used(answers.begin(), answers.begin() + rows);
    QStringList want;
    for (uint8_t b : c.rawFile(used))
        want << QString::number(b);
    EXPECT_EQ(Lines(Base() + u'.' + spec.Extensions[0]), want);

    // Both tables saved, the converted one with a line a row.
    for (int t = 1; t <= 2; ++t) {
        const QString file = Base() + u'.' + spec.Extensions[t];
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    }
    if (*c.logExt) {
        const QString mid = shell.files.MidFileName;
        const QStringList log = Lines(mid.left(mid.lastIndexOf(u'.')) + QString::fromLatin1(c.logExt));
        ASSERT_EQ(log.size(), rows);
        for (int i = 0; i < rows; ++i) {
            QString hex;
            for (std::size_t k = std::size_t(c.logFrom); k < answers[std::size_t(i)].size(); ++k)
                hex += QStringLiteral("%1").arg(answers[std::size_t(i)][k], 2, 16, QLatin1Char('0')).toUpper();
            EXPECT_TRUE(log[i].endsWith(u'\t' + hex)) << log[i].toStdString();
        }
    }
    EXPECT_EQ(shell.recorderMenuStates, std::vector<bool>{true});
    EXPECT_FALSE(Form2.CommBusy);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OnlineFrameKindsTest, ::testing::ValuesIn(frameCases),
                         [](const ::testing::TestParamInfo<FrameCase>& i) { return std::string(i.param.name); });

TEST_F(OnlineFrameSimTest, FailedPollsAddNothingAndPauseKeepsTheNumbering) {
    StartOnline(KvoBrivoNr);
    // Poll 3 stops after one data byte, poll 5 gets a wrong echo.
    recsim::Fault shortReply;
    shortReply.kind = recsim::FaultKind::ShortReply;
    shortReply.command = 2;
    shortReply.occurrence = 3;
    shortReply.byteIndex = 1;
    engine->AddFault(shortReply);
    recsim::Fault wrongEcho;
    wrongEcho.kind = recsim::FaultKind::WrongEcho;
    wrongEcho.command = 2;
    wrongEcho.occurrence = 5;
    engine->AddFault(wrongEcho);
    QPointer<TOnlVrisk2Frame> frame = TOnlVrisk2Frame::Create(TOnlineFrameKind::TD, false, Recording(4));
    ASSERT_TRUE(frame);
    const std::shared_ptr<TData> conv = frame->Core().ConvData();
    ASSERT_TRUE(SpinUntil([&] { return conv->RowCount() >= 6; }, LiveWaitMs));
    frame->Button1->click();
    EXPECT_EQ(frame->Button1->text(), QStringLiteral("Continue"));
    Spin(100); // the poll running at the click may still come
    // Every answer polled so far reaches the table; then nothing more.
    ASSERT_TRUE(SpinUntil([&] { return conv->RowCount() == int(goodCount()); }, LiveWaitMs));
    const int held = conv->RowCount();
    const std::size_t polled = Polls().size();
    Spin(100);
    EXPECT_EQ(conv->RowCount(), held);
    EXPECT_EQ(Polls().size(), polled) << "no poll while paused";
    frame->Button1->click();
    ASSERT_TRUE(SpinUntil([&] { return conv->RowCount() >= held + 2; }, LiveWaitMs));
    Exit(frame);

    const std::vector<Poll> p = Polls();
    ASSERT_GE(p.size(), 6u);
    EXPECT_TRUE(p[0].ok && p[1].ok && p[3].ok);
    EXPECT_FALSE(p[2].ok);
    EXPECT_FALSE(p[4].ok);
    const int rows = conv->RowCount();
    int good = 0;
    for (const Poll& q : p)
        good += q.ok ? 1 : 0;
    EXPECT_GE(good, rows);
    for (int i = 0; i < rows; ++i)
        EXPECT_EQ(conv->GetMeasNr(i), uint32_t(i + 1)) << "failures leave no number gap";
    // The failed polls leave gaps in time (the ticks a slow failure missed are dropped): after
    // rows 2 and 3; every gap whole seconds of the ticks from the start.
    const auto gap = [&](int i) { return (conv->GetTimes()[i] - conv->GetTimes()[i - 1]) * 86400000.0; };
    EXPECT_NEAR(gap(1), 1000.0, 60.0);
    EXPECT_GE(gap(2), 1940.0);
    EXPECT_GE(gap(3), 1940.0);
    EXPECT_NEAR(gap(4), 1000.0, 60.0);
    for (int i = 1; i < rows; ++i)
        EXPECT_NEAR(gap(i), 1000.0 * std::round(gap(i) / 1000.0), 60.0) << i;
    EXPECT_EQ(Lines(Base() + QStringLiteral(".DAD")).size(), 3 * rows);
}

// Recorder > "&Online Measurements" on model 2: the frame holds the Recorder menu until it
// ends; the raw table is shown first when online data is viewed as binary.
TEST_F(OnlineFrameSimTest, TheMenuCommandStartsAFrameThatHoldsTheMenuUntilItEnds) {
    StartOnline(KvoBrivoNr);
    ConversionSettings().OnlineAsBin = true;
    MeasOnlineExecute();
    TDataChart* chart = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<TDataChart*>(w))
            chart = c;
    ASSERT_TRUE(chart) << (presenter->CallCount() ? presenter->Calls()[0].Text.toStdString() : std::string());
    QPointer<TOnlVrisk2Frame> frame = qobject_cast<TOnlVrisk2Frame*>(chart->DockedFrame());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Core().Kind(), TOnlineFrameKind::TD);
    EXPECT_EQ(chart->Data(), frame->Core().RawData());
    EXPECT_EQ(shell.recorderMenuStates, std::vector<bool>{false});
    EXPECT_TRUE(Form2.CommBusy);
    const std::shared_ptr<TData> raw = frame->Core().RawData();
    ASSERT_TRUE(SpinUntil([&] { return raw->RowCount() >= 2; }, LiveWaitMs));
    EXPECT_EQ(shell.recorderMenuStates, std::vector<bool>{false});
    Exit(frame);
    EXPECT_EQ(shell.recorderMenuStates, (std::vector<bool>{false, true}));
    EXPECT_FALSE(Form2.CommBusy);
    EXPECT_EQ(shell.writeRecorderIniCalls, 0) << "only the windows' course writes it";
}

// The RAM clear at the start takes the form the recorder answers: acknowledged on a model-2
// recorder from firmware 8 or serial 1000, the plain status command below both.
TEST_F(OnlineFrameSimTest, TheFrameClearsTheRamInTheRecordersForm) {
    const struct {
        uint16_t serial;
        uint8_t firmware;
        bool acked;
    } cases[] = {{1234, 14, true}, {999, 7, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        StartOnline(KvoBrivoNr, false, c.serial, c.firmware);
        QPointer<TOnlVrisk2Frame> frame = TOnlVrisk2Frame::Create(TOnlineFrameKind::TD, false, Recording(4));
        ASSERT_TRUE(frame) << (presenter->CallCount() ? presenter->Calls()[0].Text.toStdString() : std::string());
        const std::shared_ptr<TData> conv = frame->Core().ConvData();
        ASSERT_TRUE(SpinUntil([&] { return conv->RowCount() >= 2; }, LiveWaitMs));
        Exit(frame);
        const Bytes sent = link->SentBytes();
        ASSERT_GE(sent.size(), 3u);
        EXPECT_EQ(sent[0], 9);
        // Acknowledged: 9, U; plain: 9 and then the first poll.
        EXPECT_EQ(sent[1], c.acked ? AckByte : uint8_t(2));
        EXPECT_TRUE(presenter->Calls().empty());
        DeleteCharts();
        shell.recorderMenuStates.clear();
        {
            std::lock_guard lock(mutex);
            polls.clear();
            good = 0;
        }
    }
}

// An hour of polling on virtual time: a row a second in both tables, the raw file, the values
// the simulator measured, one unanswered stretch, and both tables read back.
TEST_F(OnlineFrameSimTest, AnHourOfPolling) {
    StartOnline(KvoBrivoNr);
    recsim::Fault silence;
    silence.kind = recsim::FaultKind::Silence;
    silence.command = 2;
    silence.occurrence = 1000;
    silence.delayMs = 2500; // then it listens again
    engine->AddFault(silence);
    constexpr int hour = 3600;
    QPointer<TOnlVrisk2Frame> frame = TOnlVrisk2Frame::Create(TOnlineFrameKind::TD, false, Recording(4, hour));
    ASSERT_TRUE(frame);
    const std::shared_ptr<TData> raw = frame->Core().RawData();
    const std::shared_ptr<TData> conv = frame->Core().ConvData();
    // An hour of polling within minutes of real time: the frame keeps the virtual clock. How many
    // minutes depends on the machine's load: the wait ends only when the rows stop coming.
    ASSERT_TRUE(SpinWhileMoving([&] { return conv->RowCount() >= hour; }, [&] { return conv->RowCount(); },
                                LiveWaitMs))
        << conv->RowCount() << " rows, " << Polls().size() << " polls";
    Exit(frame);

    ASSERT_EQ(conv->RowCount(), hour);
    ASSERT_EQ(raw->RowCount(), hour);
    const std::vector<Poll> p = Polls();
    ASSERT_GT(p.size(), 1000u);
    EXPECT_TRUE(p[998].ok);
    EXPECT_FALSE(p[999].ok) << "poll 1000 unanswered";
    int silent = 0;
    while (std::size_t(999 + silent) < p.size() && !p[std::size_t(999 + silent)].ok)
        ++silent;
    const recsim::Calibration& cal = recsim::BrivoCalibration();
    const std::vector<Bytes> answers = Answers();
    for (int i = 0; i < hour; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(conv->GetMeasNr(i), uint32_t(i + 1));
        ASSERT_EQ(raw->GetMeasNr(i), uint32_t(i + 1));
        if (i > 0) {
            const double gap = (conv->GetTimes()[i] - conv->GetTimes()[i - 1]) * 86400000.0;
            // One second apart, but for the unanswered polls before row 1000 (whole seconds).
            if (i == 999) {
                ASSERT_GE(gap, 1940.0);
                ASSERT_NEAR(gap, 1000.0 * std::round(gap / 1000.0), 60.0);
            } else {
                ASSERT_NEAR(gap, 1000.0, 60.0);
            }
        }
        const Bytes& a = answers[std::size_t(i)];
        ASSERT_EQ(raw->GetChannelValues(0)[std::size_t(i)], W(a, 0));
        ASSERT_EQ(raw->GetChannelValues(1)[std::size_t(i)], W(a, 2));
        // The converted values are those the simulator measured at the poll, within half a
        // code step (it answers the nearest code) and the few ms the exchange took.
        const double ms = (conv->GetTimes()[i] - VirtualClock::BaseDate()) * 86400000.0;
        const recsim::PhysicalValue v = recsim::LiveValueAt(std::llround(ms));
        const double t = conv->GetChannelValues(0)[std::size_t(i)];
        const double bar = conv->GetChannelValues(1)[std::size_t(i)];
        ASSERT_NEAR(t, v.celsius, double(cal.TemperatureHalfStep(v.celsius)) + 0.005);
        ASSERT_NEAR(bar, *v.bar, double(cal.PressureHalfStep(*v.bar, v.celsius)) + 0.005);
    }
    EXPECT_EQ(Lines(Base() + QStringLiteral(".DAD")).size(), 3 * hour);

    // Both saved tables read back through the data-file reader: every row, the values within
    // their decimals.
    for (const auto& [kind, table] : {std::pair{50, conv}, std::pair{51, raw}}) {
        SCOPED_TRACE(kind);
        TDataFileRequest q;
        q.FileName = Base() + QStringLiteral(".MID");
        q.Kind = kind;
        q.Model = KvoBrivoNr;
        q.SerialNr = Serial;
        q.Settings = DataFileFormatSettings();
        const TDataFileLoad load = LoadDataFile(q);
        ASSERT_TRUE(load.Data) << load.ErrorText.toStdString();
        ASSERT_EQ(load.Data->RowCount(), hour);
        for (int ch = 0; ch < 2; ++ch) {
            const double tolerance = 0.5 * std::pow(10.0, -table->GetDecimals(ch)) + 1e-9;
            for (int i = 0; i < hour; ++i) {
                ASSERT_EQ(load.Data->GetMeasNr(i), uint32_t(i + 1));
                ASSERT_NEAR(load.Data->GetChannelValues(ch)[std::size_t(i)],
                            table->GetChannelValues(ch)[std::size_t(i)], tolerance)
                    << ch << ' ' << i;
            }
        }
    }
}

} // namespace

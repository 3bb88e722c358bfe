// The online frame of a model-2 recorder (temperature and pressure) against the simulator engine
// in process: the connect sequence first, then the frame with its chart window open offscreen,
// polling on virtual time, so no second's pacing: each sample is exchanged, converted, written
// to the raw file, appended to both tables and refreshed in the chart before the next poll goes
// out. Once on empty tables, once with 1,000,000 rows already in them (a long run). Prints a
// table of the rounds, then "figure online.samples_per_s" and "figure online.samples_per_s_1000k"
// (medians of the wall clock) and the GUI thread's CPU per sample beside them (steadier on a
// loaded machine). Nothing is asserted on the times.
#include "BenchSupport.h"
#include "app/DataFileReader.h"
#include "conversion/ConversionSettings.h"
#include "conversion/Data.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "core/GlobalVariables.h"
#include "core/LoggerType.h"
#include "core/MB.h"
#include "core/VornMessage.h"
#include "link/Com4.h"
#include "link/Delay.h"
#include "live/OnlineLink.h"
#include "live/ui/OnlVrisk2Frame.h"
#include "operations/Connect.h"
#include "recorder/MemoryImages.h"
#include "platform/AppPaths.h"
#include "platform/DateTime.h"
#include "recsim/Engine.h"
#include "recsim/Presets.h"
#include "support/FakeShell.h"
#include "support/SimLink.h"
#include "support/VirtualClock.h"
#include "views/ui/DataChart.h"
#include "recorder/Recorder.h"
#include "core/EditionNames.h"
#include "core/RecorderBase.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int Samples = 3000;   // timed per round
constexpr int WarmUp = 200;     // before the clock starts
constexpr int Rounds = 5;
constexpr int LongRun = 1'000'000;

void figure(const char* name, double value, const char* unit) {
    std::printf("figure online.%s %.1f %s\n", name, value, unit);
    std::fflush(stdout);
}

class SilentPresenter : public IMessagePresenter {
public:
    int ShowMessageBox(const QString& Caption, const QString& Text, int Flags) override {
        last = Caption + QStringLiteral(": ") + Text;
        return (Flags & MB_YESNO) == MB_YESNO ? IDYES : IDOK;
    }
    QString last;
};

class NoWaitWindow : public IWaitWindowSink {
public:
    void MsgShowConverting(const QString&) override {}
    void MsgShowLoading() override {}
    void MsgSetLineNumber(const QString&) override {}
    void MsgClose() override {}
};

// The poll lets the next sample go out only once the window has taken the one before: the
// bench times the whole path of a sample, not a queue filling up. Both sides sleep while they
// wait, so the GUI thread's CPU time is its own work.
struct LockStep {
    std::mutex mutex;
    std::condition_variable changed;
    bool go = false;
    bool quit = false;
    int taken = 0;
    int sent = 0;

    // The poller's worker, before each poll: false when the round ends.
    bool AwaitTurn() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return quit || (go && taken >= sent); });
        if (quit)
            return false;
        ++sent;
        return true;
    }
    void Set(int Taken, bool Go, bool Quit) {
        {
            std::lock_guard lock(mutex);
            taken = Taken;
            go = Go;
            quit = Quit;
        }
        changed.notify_all();
    }
};

// Rows of a long run in both tables, a second apart, ending a second before Last: temperature
// and pressure waves of PeriodRows rows.
void Prefill(TData& Raw, TData& Conv, int Rows, double PeriodRows, TDateTime Last) {
    Raw.SetCapacity(Rows + Samples + WarmUp + 1024);
    Conv.SetCapacity(Rows + Samples + WarmUp + 1024);
    std::vector<std::optional<double>> raw(2), conv(2);
    const double w = 2.0 * 3.141592653589793 / PeriodRows;
    for (int r = 0; r < Rows; ++r) {
        conv[0] = 12.0 + 6.0 * std::sin(w * r);
        conv[1] = 3.0 + 2.0 * std::sin(w * r * 1.5);
        raw[0] = 2000.0 - 40.0 * *conv[0];
        raw[1] = 300.0 * *conv[1];
        const TDateTime at = Last - (Rows - r) / 86400.0;
        Raw.AddRow(static_cast<uint32_t>(r + 1), raw, at);
        Conv.AddRow(static_cast<uint32_t>(r + 1), conv, at);
    }
}

struct TRoundResult {
    double rate = 0;        // samples per second, wall clock
    double cpuUsPerSample = 0; // the GUI thread's CPU
};

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Round(const QString& Folder, FakeShell& Shell, SilentPresenter& Presenter, int Before,
             double PeriodRows, TRoundResult& Result) {
    QDir().mkpath(Folder);
    Shell.files.RidFileName = Folder + QStringLiteral("/T1234.RID");
    Shell.files.MidFileName = Folder + QStringLiteral("/T1234_1.MID");
    LockStep step;
    TFrameExchanges ex;
    ex.ReadAcked = [&step](uint8_t Command, uint32_t Count, std::vector<uint8_t>& Answer) {
        if (Command == 2 && !step.AwaitTurn())
            return false;
        return OnlineReadAcked(Command, Count, Answer);
    };
    Form2.CommBusy = true;
    ApplyDataFileFormat();
    QPointer<TOnlVrisk2Frame> frame = TOnlVrisk2Frame::Create(TOnlineFrameKind::TD, false, ex);
    if (!frame) {
        std::fprintf(stderr, "online bench: no frame: %s\n", qPrintable(Presenter.last));
        return -1;
    }
    QPointer<TDataChart> chart = frame->Chart();
    chart->resize(1000, 650);
    chart->show();
    const std::shared_ptr<TData> raw = frame->Core().RawData();
    const std::shared_ptr<TData> conv = frame->Core().ConvData();
    if (Before > 0) {
        Prefill(*raw, *conv, Before, PeriodRows, Now());
        chart->RefreshFromData();
    }
    QApplication::processEvents();

    double cpuMs = 0;
    QTimer wake; // a lost answer adds no row: the wait below still looks at the clock
    wake.start(100);
    const auto run = [&](int Count) {
        const int target = conv->RowCount() + Count;
        QElapsedTimer guard;
        guard.start();
        step.Set(conv->RowCount() - Before, true, false);
        while (conv->RowCount() < target && guard.elapsed() < 120000) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            step.Set(conv->RowCount() - Before, true, false); // every poll answers: a row each
        }
        return conv->RowCount() >= target;
    };
    bool ok = run(WarmUp);
    QElapsedTimer timer;
    timer.start();
    const double cpu0 = ThreadCpuMs();
    ok = ok && run(Samples);
    cpuMs = ThreadCpuMs() - cpu0;
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const int rows = conv->RowCount();

    step.Set(0, false, true);
    frame->EndOnline();
    delete chart.data(); // the frame goes with its window
    QApplication::processEvents();
    if (!ok || rows < Before + WarmUp + Samples) {
        std::fprintf(stderr, "online bench: %d of %d rows\n", rows, Before + WarmUp + Samples);
        return -1;
    }
    Result = {Samples / seconds, cpuMs * 1000.0 / Samples};
    return Result.rate;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    AppPaths::setRoot(dir.path());
    auto presenter = std::make_shared<SilentPresenter>();
    SetMessagePresenter(presenter);
    SetWaitWindowSink(std::make_shared<NoWaitWindow>());
    VirtualClockScope clock;
    FakeShell shell;

    EditionIndex = 2;
    ApplyEditionModelOverrides(2);
    CreateCurrentLogger({KvoBrivoNr});
    CurrentLogger->SetLoggerType(KvoBrivoNr);
    CurrentLogger->Firmware = LoggerFirmwareWithoutRecorder(KvoBrivoNr);
    ResizeMemoryImages(KvoBrivoNr);
    SizeIoBuffer(KvoBrivoNr);
    TypeDataDir = dir.path();
    Form2.ComPortNumber = QStringLiteral("ttyS0");
    Form2.ComBaudRate = 4800;

    // The live recorder with its calibration in the ID memory.
    recsim::PresetOptions options;
    options.calibrated = true;
    options.firmware = 14;
    options.serial = 1234;
    recsim::Engine engine(recsim::MakeRecorder(recsim::Preset::Measuring, options),
                          recsim::MakeOptions(recsim::Preset::Measuring));
    engine.State().live = true;
    Form2.SetSerialLinkFactory([&engine](const QString&) -> std::unique_ptr<ILink> { return std::make_unique<SimLink>(engine); });
    TConnectParams connect;
    RunConnectSequence(connect);
    if (connect.Success != 1 || !CurrentRecorder().RecorderOnline) {
        std::fprintf(stderr, "online bench: the connect failed: %s\n", qPrintable(presenter->last));
        return 1;
    }

    // The long run's waves: a day (a few dozen pixel columns each across the chart), and the
    // simulator's ten minutes, where every pixel column spans the whole wave and the draw paints
    // full-height strokes: that costs pixels, not rows.
    struct TCase {
        const char* name;
        int rows;
        double periodRows;
    };
    const TCase cases[] = {{"empty", 0, 1}, {"1000k", LongRun, 86400}, {"1000k-dense", LongRun, 600}};
    std::printf("%-12s %6s %10s %12s %18s\n", "tables", "round", "samples", "samples/s", "GUI CPU us/sample");
    std::vector<double> rate, cpu;
    // A case name as the argument runs that case alone (for a profiler).
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    for (const TCase& c : cases) {
        std::vector<double> rates, cpus;
        if (!only.isEmpty() && only != QLatin1String(c.name)) {
            rate.push_back(0);
            cpu.push_back(0);
            continue;
        }
        for (int r = 0; r < Rounds; ++r) {
            const QString folder = dir.filePath(QStringLiteral("%1-%2").arg(QString::fromLatin1(c.name)).arg(r));
            TRoundResult result;
            const double got = Round(folder, shell, *presenter, c.rows, c.periodRows, result);
            QDir(folder).removeRecursively(); // a long run's tables take 80 MB
            if (got < 0)
                return 1;
            std::printf("%-12s %6d %10d %12.1f %18.1f\n", c.name, r + 1, Samples, result.rate, result.cpuUsPerSample);
            std::fflush(stdout);
            rates.push_back(result.rate);
            cpus.push_back(result.cpuUsPerSample);
        }
        rate.push_back(Median(rates));
        cpu.push_back(Median(cpus));
    }
    // Figures of the cases that ran.
    const char* suffix[] = {"", "_1000k", "_1000k_dense"};
    for (std::size_t c = 0; c < rate.size(); ++c)
        if (rate[c] > 0)
            figure((std::string("samples_per_s") + suffix[c]).c_str(), rate[c], "samples/s");
    for (std::size_t c = 0; c < cpu.size(); ++c)
        if (rate[c] > 0)
            figure((std::string("gui_cpu_us_per_sample") + suffix[c]).c_str(), cpu[c], "us");
    ResetCom4ForTests(); // the link goes before the engine
    return 0;
}

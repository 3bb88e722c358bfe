// The production test's flash erase of a model-15 recorder at firmware 14 (254 pages, 31 sectors)
// against the simulator engine in process (SimLink on virtual time, the flash's own erase times):
// the virtual seconds the erase takes on the recorder's side, and the wall and CPU milliseconds
// our side spends (median of several runs). With virtual time no wait really waits, so wall and
// CPU time are the program's own work per command. Then the same erase over a pseudo-terminal
// against recorder-sim paced at the model's baud rate, with short flash times (2 ms a page, 10 ms a
// sector) and one page that fails once: wall seconds and CPU milliseconds on the real clock, so
// that a busy wait would show as CPU close to the wall time. Prints "figure erase.virtual_s",
// "figure erase.wall_ms", "figure erase.cpu_ms", "figure erase.pty_wall_s" and
// "figure erase.pty_cpu_ms".
#include "BenchSupport.h"
#include "core/CurrentLogger.h"
#include "core/GlobalVariablesReset.h"
#include "core/LoggerType.h"
#include "link/Com4.h"
#include "operations/EraseFlash.h"
#include "recsim/Engine.h"
#include "recsim/ModelFacts.h"
#include "recsim/Presets.h"
#include "support/SimLink.h"
#include "support/VirtualClock.h"

#include <QCoreApplication>
#include <QString>
#include <cstdint>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

class NullSink final : public IFlashEraseSink {
public:
    void AddLine(const QString&) override {}
    void ReplaceLastLine(const QString&) override {}
    void SetStatusBar(const QString&, int) override {}
};

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Run {
    bool ok = false;
    double virtualS = 0;
    double wallMs = 0;
    double cpuMs = 0;
    int pages = 0;
    int sectors = 0;
};

Run eraseOnce(VirtualClockScope& clock) {
    recsim::PresetOptions preset;
    preset.model = 15;
    preset.firmware = 14;
    auto engine = std::make_unique<recsim::Engine>(recsim::MakeRecorder(recsim::Preset::Idle, preset));
    engine->State().memory.assign(recsim::FindModel(15)->memoryBytes, 0x00);
    recsim::Engine* e = engine.get();
    Form2.SetSerialLinkFactory(
        [e](const QString&) -> std::unique_ptr<ILink> { return std::make_unique<SimLink>(*e); });
    Form2.ComPortNumber = QStringLiteral("ttyS0");
    Form2.ComBaudRate = static_cast<int32_t>(LoggerTypeTable[15].Baud);
    Run r;
    if (!OpenComPort(static_cast<TLoggerType>(15)))
        return r;
    e->State().awake = true;
    NullSink sink;
    const int64_t v0 = clock.NowMs();
    const auto w0 = std::chrono::steady_clock::now();
    const double c0 = cpuMs();
    r.ok = EraseFlashThreadProc(sink);
    r.cpuMs = cpuMs() - c0;
    r.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count();
    r.virtualS = static_cast<double>(clock.NowMs() - v0) / 1000.0;
    r.pages = e->Occurrences(14);
    r.sectors = e->Occurrences(18);
    ResetCom4ForTests(); // the link goes before its engine
    return r;
}

// The erase over recorder-sim on a pseudo-terminal, real clock.
Run erasePty() {
    Run r;
    Simulator sim;
    if (!sim.Start({QStringLiteral("--model"), QStringLiteral("15"), QStringLiteral("--firmware"),
                    QStringLiteral("14"), QStringLiteral("--preset"), QStringLiteral("idle"),
                    QStringLiteral("--pace"), QStringLiteral("--erase-page-ms"), QStringLiteral("2"),
                    QStringLiteral("--erase-sector-ms"), QStringLiteral("10"), QStringLiteral("--fault"),
                    QStringLiteral("erase-fail:14:3")})) {
        std::fprintf(stderr, "erase bench: recorder-sim did not start (%s)\n", qPrintable(sim.Error()));
        return r;
    }
    Form2.ComBaudRate = static_cast<int32_t>(LoggerTypeTable[15].Baud);
    if (!ReconnectRecorder(static_cast<TLoggerType>(15))) {
        std::fprintf(stderr, "erase bench: no answer on the pseudo-terminal\n");
        return r;
    }
    NullSink sink;
    const auto w0 = std::chrono::steady_clock::now();
    const double c0 = cpuMs();
    r.ok = EraseFlashThreadProc(sink);
    r.cpuMs = cpuMs() - c0;
    r.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count();
    ResetCom4ForTests();
    sim.Stop();
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    auto clock = std::make_unique<VirtualClockScope>();
    ResetGlobalVariables();
    CreateCurrentLogger({static_cast<TLoggerType>(15)});
    CurrentLogger->SetLoggerType(static_cast<TLoggerType>(15));
    CurrentLogger->Firmware = 14;
    SizeIoBuffer(static_cast<TLoggerType>(15));

    constexpr int Runs = 7;
    std::vector<double> wall, cpu;
    Run last;
    for (int i = 0; i < Runs; ++i) {
        last = eraseOnce(*clock);
        if (!last.ok) {
            std::fprintf(stderr, "erase failed\n");
            return 1;
        }
        wall.push_back(last.wallMs);
        cpu.push_back(last.cpuMs);
    }
    std::printf("%-28s %8s %8s %12s %10s %10s\n", "case", "pages", "sectors", "virtual s", "wall ms",
                "cpu ms");
    std::printf("%-28s %8d %8d %12.2f %10.2f %10.2f\n", "model 15 fw 14, in process", last.pages,
                last.sectors, last.virtualS, median(wall), median(cpu));
    clock.reset(); // the pseudo-terminal runs on the real clock

    const Run pty = erasePty();
    if (!pty.ok) {
        std::fprintf(stderr, "erase over the pseudo-terminal failed\n");
        return 1;
    }
    std::printf("%-28s %8s %8s %12s %10.2f %10.2f\n", "model 15 fw 14, pty paced", "254+1", "31", "-",
                pty.wallMs, pty.cpuMs);
    std::printf("figure erase.virtual_s %.2f s\n", last.virtualS);
    std::printf("figure erase.wall_ms %.2f ms\n", median(wall));
    std::printf("figure erase.cpu_ms %.2f ms\n", median(cpu));
    std::printf("figure erase.pty_wall_s %.2f s\n", pty.wallMs / 1000.0);
    std::printf("figure erase.pty_cpu_ms %.2f ms\n", pty.cpuMs);
    return 0;
}

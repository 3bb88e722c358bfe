// One connect sequence (RunConnectSequence) against the simulator engine in process (SimLink on
// virtual time), per recorder preset: the commands the recorder served, the round trips (a
// write answered by at least one byte), the bytes each way, the virtual seconds the protocol's
// own waits take, and the wall milliseconds our side takes (median of several runs).
// Besides the table it prints "figure connect.roundtrips" and "figure connect.wall_ms" of the
// measuring preset.
#include "BenchSupport.h"
#include "core/CurrentLogger.h"
#include "core/GlobalVariables.h"
#include "core/LoggerType.h"
#include "link/Com4.h"
#include "recorder/CalibRanges.h"
#include "recorder/ClockFiles.h"
#include "operations/Connect.h"
#include "recorder/ImageLoad.h"
#include "recorder/MemoryImages.h"
#include "operations/SettingsTools.h"
#include "platform/AppPaths.h"
#include "recsim/Engine.h"
#include "recsim/Presets.h"
#include "recsim/Variants.h"
#include "support/SimLink.h"
#include "support/VirtualClock.h"
#include "core/RecorderBase.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <span>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each case connects to a simulated recorder and is measured from several sides: a wrapper around
// the link tallies bytes and round trips, the engine tells how often each command occurred, and a
// virtual and a real clock time the same call. RunOnce resets the program's shared state, builds
// the recorder, supplies the link through a factory and fills a Result. main repeats each case,
// stops at the first unexpected outcome, and prints its tables only when all cases have passed.
// The tallies live in the Result and not in the link, so they outlast it.
struct Counts {
    long long out = 0;
    long long in = 0;
    long long roundTrips = 0;
};

// Several writes before an answer make one round trip, and further reads of that answer add none:
// write, write, read 1 byte, read 5 bytes gives one round trip and 6 bytes in.
class CountingLink final : public ForwardingLink {
public:
    CountingLink(std::unique_ptr<ILink> inner, Counts& counts) : ForwardingLink(std::move(inner)), counts_(counts) {}
    bool Write(std::span<const uint8_t> Data) override {
        const bool ok = inner().Write(Data);
        if (ok) {
            counts_.out += static_cast<long long>(Data.size());
            wrote_ = true;
        }
        return ok;
    }
    std::size_t Read(std::span<uint8_t> Data, int Total, int Inter) override {
        const std::size_t n = inner().Read(Data, Total, Inter);
        counts_.in += static_cast<long long>(n);
        // A read that returns nothing leaves the flag set, so an answer that arrives in a later
        // read still counts.
        if (n > 0 && wrote_) {
            ++counts_.roundTrips;
            wrote_ = false;
        }
        return n;
    }

private:
    // Owned by the caller, and must outlive the link.
    Counts& counts_;
    bool wrote_ = false;
};

struct Case {
    const char* name;
    recsim::Preset preset;
    recsim::VariantOptions variant;
    // A refused connect is the right outcome for some presets, so success alone does not decide
    // whether a run passes.
    bool expectSuccess;
};

struct Result {
    // Points into main's array of cases, which must outlive the results.
    const Case* c;
    bool success = false;
    int commands = 0;
    Counts counts;
    double virtualS = 0;
    double wallMs = 0;
};

// One connect of a fresh recorder; false when its outcome is not the expected one.
bool RunOnce(const Case& c, const QString& dataDir, Result& r) {
    // The modules are global and keep what the last connect left, so the reset comes before any
    // setup; the logger must then be created before its type can be set.
    ResetConnectModules();
    CreateCurrentLogger({KvoBrivoNr});
    CurrentLogger->SetLoggerType(KvoBrivoNr);
    ResizeMemoryImages(KvoBrivoNr);
    SizeIoBuffer(KvoBrivoNr);
    TypeDataDir = dataDir;
    Form2.ComPortNumber = QStringLiteral("ttyS0");
    Form2.ComBaudRate = 4800;

    recsim::RecorderState state = recsim::MakeRecorder(c.preset);
    // The variant changes the state, so it is applied before the engine takes the state over;
    // faults belong to the engine and are added afterwards.
    recsim::ApplyVariant(state, c.variant);
    recsim::Engine engine(std::move(state), recsim::MakeOptions(c.preset));
    for (const recsim::Fault& f : recsim::VariantFaults(c.variant))
        engine.AddFault(f);
    // main passes the same Result for each run, so it is cleared here, before the link starts
    // counting into it.
    r = Result{};
    r.c = &c;
    // The factory ignores the port name, so no real port is opened. It holds engine and r by
    // reference and may be called only while this function runs; if it is called more than once,
    // all its links add to the same counts.
    Form2.SetSerialLinkFactory([&engine, &r](const QString&) -> std::unique_ptr<ILink> {
        return std::make_unique<CountingLink>(std::make_unique<SimLink>(engine), r.counts);
    });

    // This clock is virtual, so the protocol's waits show up in its difference, while the steady
    // clock measures the real time of the same call.
    const int64_t virtualStart = Clock().NowMs();
    const auto wallStart = std::chrono::steady_clock::now();
    TConnectParams params;
    RunConnectSequence(params);
    r.wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
    r.virtualS = static_cast<double>(Clock().NowMs() - virtualStart) / 1000.0;
    r.success = params.Success == 1;
    // An int counter, because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int cmd = 0; cmd < 256; ++cmd)
        r.commands += engine.Occurrences(static_cast<uint8_t>(cmd));
    ResetCom4ForTests(); // the link goes before the engine
    return r.success == c.expectSuccess;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // Set before the first connect, so paths taken from the program's root lie in the temporary
    // folder.
    AppPaths::setRoot(dir.path());
    // Must be alive during each connect, so it is declared ahead of the loop and lasts until main
    // ends.
    VirtualClockScope clock;

    recsim::VariantOptions corrupt;
    corrupt.corruptId = recsim::CorruptId::ReadsEqual;
    recsim::VariantOptions powerDown;
    powerDown.powerDown = recsim::PowerDown::Register57;
    const Case cases[] = {
        {"idle", recsim::Preset::Idle, {}, true},
        {"measuring", recsim::Preset::Measuring, {}, true},
        {"corrupt-id", recsim::Preset::Measuring, corrupt, true},
        {"power-down", recsim::Preset::Measuring, powerDown, true},
        {"wrong-model", recsim::Preset::WrongModel, {}, false},
        {"silent", recsim::Preset::Silent, {}, false},
    };
    // An odd number, so the sorted middle element, index 15 / 2 = 7, is the exact median.
    constexpr int Runs = 15;

    std::vector<Result> results;
    for (const Case& c : cases) {
        std::vector<double> wall;
        Result r;
        for (int i = 0; i < Runs; ++i) {
            if (!RunOnce(c, dir.filePath(QStringLiteral("data")), r)) {
                std::fprintf(stderr, "connect bench: %s: the connect %s\n", c.name,
                             r.success ? "succeeded unexpectedly" : "failed");
                ResetConnectModules();
                return 1;
            }
            wall.push_back(r.wallMs);
        }
        std::sort(wall.begin(), wall.end());
        // Only the wall time becomes a median; the counts and the virtual seconds stay those of
        // the last run.
        r.wallMs = wall[wall.size() / 2];
        results.push_back(r);
    }
    ResetConnectModules();

    std::printf(
        "Connect sequence through SimLink on virtual time, model 2 (firmware 14), median of %d runs\n", Runs);
    std::printf("%-12s %8s %9s %11s %9s %9s %10s %8s\n", "preset", "result", "commands", "roundtrips",
                "bytes out", "bytes in", "virtual s", "wall ms");
    for (const Result& r : results)
        std::printf("%-12s %8s %9d %11lld %9lld %9lld %10.3f %8.2f\n", r.c->name,
                    r.success ? "on-line" : "refused", r.commands, r.counts.roundTrips, r.counts.out,
                    r.counts.in, r.virtualS, r.wallMs);
    std::printf(
        "commands: exchanges the recorder began (wake bytes included); roundtrips: writes answered by at\n"
        "least one byte; virtual s: the protocol's own waits; wall ms: our side, without line time.\n");
    for (const Result& r : results) {
        // Made a std::string to compare the text; comparing the two char pointers would compare
        // addresses.
        if (std::string(r.c->name) != "measuring")
            continue;
        std::printf("figure connect.roundtrips %lld count\n", r.counts.roundTrips);
        std::printf("figure connect.wall_ms %.2f ms\n", r.wallMs);
    }
    return 0;
}

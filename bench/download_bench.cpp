// Memory downloads with the block engine (RetrieveBlocksToFile), whole memories:
//  - against the simulator engine in-process (SimLink) on virtual time with line time on: the
//    payload rate against the line-rate bound (the baud less the number and check bytes of each
//    block), and a second run with line time off for the wall time our side takes per MB;
//  - against recorder-sim on a pseudo-terminal through the real serial link, unpaced and paced.
// Every download must succeed and leave a file of the memory's bytes, one a line, else the
// bench fails. Besides the table it prints "figure download.<case>.<metric> <value> <unit>".
#include "BenchSupport.h"
#include "core/CurrentLogger.h"
#include "core/GlobalVariablesReset.h"
#include "core/LoggerType.h"
#include "link/Com4.h"
#include "link/DataStats.h"
#include "link/Delay.h"
#include "link/DownloadPlan.h"
#include "recsim/Engine.h"
#include "recsim/Memory.h"
#include "recsim/Presets.h"
#include "support/SimLink.h"
#include "support/SimRecorder.h"
#include "support/VirtualClock.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

constexpr double BytesPerMb = 1e6;

double SecondsSince(SteadyClock::time_point t0) {
    return std::chrono::duration<double>(SteadyClock::now() - t0).count();
}

// The file holds exactly the memory's first `count` bytes, one decimal number a line, CR LF.
// Reads in chunks: the 32 MiB case writes well over 100 MB of text.
bool FileHoldsMemory(const QString& name, const Bytes& memory, std::size_t count, std::string& why) {
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) {
        why = "cannot open " + name.toStdString();
        return false;
    }
    std::size_t line = 0;
    int value = 0, digits = 0;
    bool cr = false;
    std::vector<char> chunk(1 << 20);
    for (;;) {
        const qint64 n = f.read(chunk.data(), static_cast<qint64>(chunk.size()));
        if (n < 0) {
            why = "read error";
            return false;
        }
        if (n == 0)
            break;
        for (qint64 k = 0; k < n; ++k) {
            const char c = chunk[static_cast<std::size_t>(k)];
            if (c >= '0' && c <= '9' && !cr) {
                value = value * 10 + (c - '0');
                ++digits;
            } else if (c == '\r' && digits > 0 && !cr) {
                cr = true;
            } else if (c == '\n' && cr) {
                if (line >= count || value != memory[line]) {
                    why = "line " + std::to_string(line + 1) + " differs";
                    return false;
                }
                ++line;
                value = digits = 0;
                cr = false;
            } else {
                why = "malformed text after line " + std::to_string(line);
                return false;
            }
        }
    }
    if (digits > 0 || cr || line != count) {
        why = std::to_string(line) + " lines, expected " + std::to_string(count);
        return false;
    }
    return true;
}

// --- In-process: SimLink on virtual time --------------------------------------------------------

struct SimCase {
    const char* name;
    TLoggerType model;
    uint8_t firmware;   // model 2: the preset's firmware; model 25: taken from the engine
    uint32_t bytes;
    bool generated;     // measuring preset with generated memory, else idle with a pattern
};

struct SimRun {
    double virtualS = 0;
    double wallS = 0;
    int32_t fileBytes = 0;
};

struct SimResult {
    const SimCase* c = nullptr;
    uint32_t baud = 0;
    int blocks = 0;
    int64_t dataBytes = 0, wireBytes = 0;
    double lineOn = 0;   // virtual s with line time
    double wallOnS = 0;  // wall s of that run
    double wallOffS = 0; // wall s with line time off
    int64_t fileBytes = 0;

    double PayloadPerS() const { return static_cast<double>(fileBytes) / lineOn; }
    double BoundPerS() const {
        return baud / 10.0 * static_cast<double>(dataBytes) / static_cast<double>(wireBytes);
    }
    double Ratio() const { return PayloadPerS() / BoundPerS(); }
    double WallSPerMb() const { return wallOffS / (static_cast<double>(fileBytes) / BytesPerMb); }
};

// A big memory without the generator's cost: a pattern that differs block to block.
Bytes PatternMemory(uint32_t bytes) {
    Bytes memory(bytes);
    for (uint32_t i = 0; i < bytes; ++i)
        memory[i] = static_cast<uint8_t>(i * 7 + i / 256 + i / 65536);
    return memory;
}

// One download of the case's whole memory; false (with a message) when it fails or the file is
// not the memory.
bool RunSim(const SimCase& c, bool lineTime, const QString& dad, SimRun& run, TDownloadPlan* plan) {
    ResetCom4ForTests();
    ResetGlobalVariables();
    CreateCurrentLogger({c.model});
    CurrentLogger->SetLoggerType(c.model);
    SizeIoBuffer(c.model);

    recsim::PresetOptions preset;
    preset.model = c.model;
    if (c.generated) {
        preset.firmware = c.firmware;
        preset.memoryBytes = c.bytes;
    }
    auto engine = std::make_unique<recsim::Engine>(
        recsim::MakeRecorder(c.generated ? recsim::Preset::Measuring : recsim::Preset::Idle, preset));
    if (!c.generated)
        engine->State().memory = PatternMemory(c.bytes);
    // Both sides must agree on the firmware: it decides the block numbers and the trailer.
    CurrentLogger->Firmware = engine->State().firmware;

    bool ok = false;
    {
        VirtualClockScope clock;
        SimLink* sim = nullptr;
        if (!OpenPortOnSimRecorder(engine, sim, c.model)) {
            std::fprintf(stderr, "download bench: %s: the port did not open\n", c.name);
            ResetCom4ForTests();
            return false;
        }
        sim->SetLineTime(lineTime);
        if (plan)
            *plan = DownloadPlanForCurrentLogger(c.model, static_cast<int32_t>(c.bytes));

        TIgnoreDataStats stats;
        const int64_t v0 = clock.NowMs();
        const auto t0 = SteadyClock::now();
        ok = RetrieveBlocksToFile(static_cast<int32_t>(c.bytes), dad, c.model, stats);
        run.wallS = SecondsSince(t0);
        run.virtualS = static_cast<double>(clock.NowMs() - v0) / 1000.0;
        run.fileBytes = Form2.Download.BytesReceived;
        if (!ok)
            std::fprintf(stderr, "download bench: %s (line time %s) failed, error %d, %d of %d blocks\n",
                         c.name, lineTime ? "on" : "off", static_cast<int>(Form2.LastComError),
                         Form2.Download.LastGoodBlock, Form2.Download.TotalBlocks);
        ResetCom4ForTests(); // the link goes before the clock and the engine it uses
    }
    ResetCurrentLogger();
    if (!ok)
        return false;
    std::string why;
    const bool whole = FileHoldsMemory(dad, engine->State().memory, c.bytes, why);
    QFile::remove(dad);
    if (!whole) {
        std::fprintf(stderr, "download bench: %s: the file is not the memory (%s)\n", c.name, why.c_str());
        return false;
    }
    return true;
}

bool RunSimCase(const SimCase& c, const QString& dad, SimResult& r) {
    r.c = &c;
    r.baud = LoggerTypeTable[c.model].Baud;
    TDownloadPlan plan;
    SimRun on, off;
    if (!RunSim(c, true, dad, on, &plan) || !RunSim(c, false, dad, off, nullptr))
        return false;
    if (!plan.Accepted) {
        std::fprintf(stderr, "download bench: %s: plan refused\n", c.name);
        return false;
    }
    r.blocks = plan.TotalBlocks;
    for (int i = 1; i <= plan.TotalBlocks; ++i) {
        const TPlannedBlock b = plan.Block(i);
        r.dataBytes += b.DataLength;
        r.wireBytes += b.WireLength;
    }
    r.lineOn = on.virtualS;
    r.wallOnS = on.wallS;
    r.wallOffS = off.wallS;
    r.fileBytes = on.fileBytes;
    return true;
}

// --- Over a pseudo-terminal: recorder-sim and the serial link ---------------------------------

struct PtyResult {
    const char* name = "";
    uint32_t bytes = 0;
    bool paced = false;
    double wallS = 0;
    double BytesPerS() const { return bytes / wallS; }
};

bool RunPty(const char* name, uint32_t bytes, bool paced, const QString& dad, PtyResult& r) {
    constexpr uint64_t seed = 1;
    r.name = name;
    r.bytes = bytes;
    r.paced = paced;
    ResetCom4ForTests();
    ResetGlobalVariables();
    CreateCurrentLogger({KvoBrivoNr});
    CurrentLogger->SetLoggerType(KvoBrivoNr);
    CurrentLogger->Firmware = 14; // recorder-sim's model 2 by default
    SizeIoBuffer(KvoBrivoNr);
    Form2.Timings.PowerOnDelayMs = 10;
    Form2.Timings.CommandDelayMs = 10;
    Form2.ComBaudRate = static_cast<int32_t>(LoggerTypeTable[KvoBrivoNr].Baud);

    QStringList args{QStringLiteral("--preset"), QStringLiteral("measuring"), QStringLiteral("--memory"),
                     QString::number(bytes),     QStringLiteral("--seed"),      QString::number(seed)};
    if (paced)
        args << QStringLiteral("--pace");
    bool ok = false;
    {
        Simulator sim;
        if (!sim.Start(args)) {
            std::fprintf(stderr, "download bench: recorder-sim did not start (%s)\n", qPrintable(sim.Error()));
            ResetCurrentLogger();
            return false;
        }
        if (!ReconnectRecorder(KvoBrivoNr)) {
            std::fprintf(stderr, "download bench: %s: no answer to the wake, error %d\n", name,
                         static_cast<int>(Form2.LastComError));
        } else {
            TIgnoreDataStats stats;
            const auto t0 = SteadyClock::now();
            ok = RetrieveBlocksToFile(static_cast<int32_t>(bytes), dad, KvoBrivoNr, stats);
            r.wallS = SecondsSince(t0);
            if (!ok)
                std::fprintf(stderr, "download bench: %s failed, error %d, %d of %d blocks\n", name,
                             static_cast<int>(Form2.LastComError), Form2.Download.LastGoodBlock,
                             Form2.Download.TotalBlocks);
        }
        CloseComPort();
    }
    ResetCom4ForTests();
    ResetCurrentLogger();
    if (!ok)
        return false;
    std::string why;
    const bool whole =
        FileHoldsMemory(dad, recsim::GenerateMeasurements(*recsim::FindModel(2), 14, bytes, seed).bytes, bytes, why);
    QFile::remove(dad);
    if (!whole) {
        std::fprintf(stderr, "download bench: %s: the file is not the memory (%s)\n", name, why.c_str());
        return false;
    }
    return true;
}

void Figure(const std::string& name, double value, const char* unit) {
    std::printf("figure download.%s %.6g %s\n", name.c_str(), value, unit);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv); // the serial link runs a Qt thread
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString dad = dir.filePath(QStringLiteral("bench.DAD"));

    static const SimCase simCases[] = {
        {"model2_fw14", KvoBrivoNr, 14, 65214, true},
        {"model2_fw16", KvoBrivoNr, 16, 130751, true},
        {"model25_32mib", MoorlinCTDnr, 0, 32u * 1024 * 1024, false},
    };
    std::vector<SimResult> sims;
    for (const SimCase& c : simCases) {
        SimResult r;
        if (!RunSimCase(c, dad, r))
            return 1;
        sims.push_back(r);
    }

    // Paced at 4800 baud (2.1 ms a byte, more if the simulator's pacing lags): this size keeps
    // the run under about 20 s.
    constexpr uint32_t PacedBytes = 6000;
    std::vector<PtyResult> ptys(2);
    if (!RunPty("pty_unpaced", 65214, false, dad, ptys[0]) || !RunPty("pty_paced", PacedBytes, true, dad, ptys[1]))
        return 1;

    std::printf("Block download (RetrieveBlocksToFile) through SimLink on virtual time, whole memories\n");
    std::printf("%-14s %6s %9s %7s %9s %9s %11s %11s %7s %9s %9s\n", "case", "baud", "bytes", "blocks", "data",
                "wire", "payload B/s", "bound B/s", "ratio", "virtual s", "wall s/MB");
    for (const SimResult& r : sims)
        std::printf("%-14s %6u %9lld %7d %9lld %9lld %11.1f %11.1f %7.4f %9.1f %9.3f\n", r.c->name, r.baud,
                    static_cast<long long>(r.fileBytes), r.blocks, static_cast<long long>(r.dataBytes),
                    static_cast<long long>(r.wireBytes), r.PayloadPerS(), r.BoundPerS(), r.Ratio(), r.lineOn,
                    r.WallSPerMb());
    std::printf("payload: file bytes / virtual time with line time (10 / baud s a byte each way).\n"
                "bound: baud / 10 x data bytes / wire bytes (number and check bytes on the wire). Target ratio "
                ">= 0.9.\n"
                "wall s/MB: wall time of a second run with line time off, per 10^6 file bytes (the wall time "
                "of the line-time run: ");
    for (std::size_t i = 0; i < sims.size(); ++i)
        std::printf("%s%s %.2f s", i ? ", " : "", sims[i].c->name, sims[i].wallOnS);
    std::printf(").\n\n");

    std::printf("Block download over a pseudo-terminal, recorder-sim --preset measuring (model 2, firmware 14), "
                "SerialLink\n");
    std::printf("%-12s %6s %9s %9s %11s\n", "case", "paced", "bytes", "wall s", "bytes/s");
    for (const PtyResult& r : ptys)
        std::printf("%-12s %6s %9u %9.3f %11.1f\n", r.name, r.paced ? "yes" : "no", r.bytes, r.wallS, r.BytesPerS());
    std::printf("paced: recorder-sim spaces its bytes for 4800 baud (line bound %.1f bytes/s, %.1f less the block "
                "trailers); unpaced it sends at once.\n\n",
                LoggerTypeTable[KvoBrivoNr].Baud / 10.0, sims.front().BoundPerS());

    double lowest = sims.front().Ratio();
    for (const SimResult& r : sims)
        lowest = std::min(lowest, r.Ratio());
    Figure("line_rate_ratio", lowest, "ratio");
    for (const SimResult& r : sims) {
        const std::string n = r.c->name;
        Figure(n + ".payload_bytes_per_s", r.PayloadPerS(), "bytes/s");
        Figure(n + ".line_bound_bytes_per_s", r.BoundPerS(), "bytes/s");
        Figure(n + ".ratio", r.Ratio(), "ratio");
        Figure(n + ".wall_s_per_mb", r.WallSPerMb(), "s/MB");
    }
    for (const PtyResult& r : ptys) {
        const std::string n = r.name;
        Figure(n + ".bytes", r.bytes, "bytes");
        Figure(n + ".wall_s", r.wallS, "s");
        Figure(n + ".bytes_per_s", r.BytesPerS(), "bytes/s");
    }
    // Same model and firmware as model2_fw14, so the same bound.
    Figure("pty_paced.ratio", ptys[1].BytesPerS() / sims.front().BoundPerS(), "ratio");
    return 0;
}

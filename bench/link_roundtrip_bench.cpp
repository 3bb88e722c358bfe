// Round trips of the command layer on a SerialLink over a pseudo-terminal, against recorder-sim
// pacing its answers at model 2's 4800 baud: wake, identity, confirm and ID memory, each timed
// and split into the line time, the waits the protocol asks for and what is left (our
// overhead). Then how long an abort takes to end a read on a silent recorder.
// Besides the table it prints "figure link.<metric> <value> <unit>" lines.
//
// The line time is taken from recorder-sim's trace (when it sent each answer byte) rather than
// from bytes x 10 / baud: a pseudo-terminal passes the program's bytes at once, and the
// simulator's pacing, though it keeps the line's average rate, wakes on whole milliseconds, so
// against the bound its jitter would count as ours. Both are printed.
#include "BenchSupport.h"
#include "core/Checksums.h"
#include "core/CurrentLogger.h"
#include "core/ImageBytes.h"
#include "core/LoggerType.h"
#include "link/Com4.h"
#include "link/Delay.h"
#include "link/SerialLink.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <span>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr TLoggerType Model = KvoBrivoNr;
constexpr int Iterations = 11;
constexpr int CancelRuns = 15;

double MsBetween(SteadyClock::time_point a, SteadyClock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Counts the bytes each way and the round trips (a write answered by a read that got bytes).
// answering: the recorder has a byte of ours it has not answered yet.
struct WireCounts {
    std::atomic<uint64_t> out{0}, in{0}, roundTrips{0};
    std::atomic<bool> answering{false};
};

class CountingLink final : public ForwardingLink {
public:
    CountingLink(std::unique_ptr<ILink> inner, WireCounts& counts)
        : ForwardingLink(std::move(inner)), counts_(counts) {
        this->inner().OnError = [this](TLinkError e) {
            if (OnError)
                OnError(e);
        };
    }
    bool Write(std::span<const uint8_t> Data) override {
        const bool ok = inner().Write(Data);
        if (ok) {
            counts_.out += Data.size();
            counts_.answering = true;
            wrote_ = true;
        }
        return ok;
    }
    std::size_t Read(std::span<uint8_t> Data, int Total, int Inter) override {
        const std::size_t n = inner().Read(Data, Total, Inter);
        counts_.in += n;
        if (n > 0 && wrote_) {
            ++counts_.roundTrips;
            counts_.answering = false;
            wrote_ = false;
        }
        return n;
    }

private:
    WireCounts& counts_;
    bool wrote_ = false;
};

// The system clock, adding up what the command layer's waits ask for and how long they took.
// A wait while the recorder is answering (the baud-rate pause after "U") passes behind the
// line time and is kept apart.
class WaitCountingClock final : public IClock {
public:
    WaitCountingClock(IClock& inner, const WireCounts& counts) : inner_(inner), counts_(counts) {}
    int64_t NowMs() override { return inner_.NowMs(); }
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t deadlineMs,
                   const std::function<bool()>& stop) override {
        requestedMs += std::max<int64_t>(0, deadlineMs - inner_.NowMs());
        const bool hidden = counts_.answering;
        const auto start = SteadyClock::now();
        const bool result = inner_.WaitUntil(lock, cv, deadlineMs, stop);
        if (!hidden)
            waitedUs += std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - start).count();
        return result;
    }
    std::atomic<int64_t> requestedMs{0};
    std::atomic<int64_t> waitedUs{0}; // waits with the line quiet, as long as they really took

private:
    IClock& inner_;
    const WireCounts& counts_;
};

// The recorder-sim trace: "ms > byte" received, "ms < byte" sent.
struct TraceLine {
    int64_t ms;
    bool fromPc;
};

std::vector<TraceLine> ReadTrace(const QString& path) {
    std::vector<TraceLine> lines;
    std::ifstream in(path.toStdString());
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int64_t ms = 0;
        std::string dir;
        if (fields >> ms >> dir && (dir == ">" || dir == "<"))
            lines.push_back({ms, dir == ">"});
    }
    return lines;
}

// For each PC byte, how long the recorder took from receiving it to sending the last byte of
// its answer (0 when nothing answered it).
std::vector<double> AnswerSpans(const std::vector<TraceLine>& trace) {
    std::vector<double> spans;
    int64_t requestAt = 0;
    for (const TraceLine& t : trace) {
        if (t.fromPc) {
            spans.push_back(0);
            requestAt = t.ms;
        } else if (!spans.empty()) {
            spans.back() = static_cast<double>(t.ms - requestAt);
        }
    }
    return spans;
}

struct Step {
    const char* name;
    std::function<bool()> run;
};

struct StepRecord {
    double ms = 0;
    double waitedMs = 0;
    int64_t requestedMs = 0;
    uint64_t out = 0, in = 0, roundTrips = 0;
    uint64_t firstPcByte = 0; // index of its first PC byte in the whole run
};

bool IdentityOk() {
    return Form2.IoBuffer[1] == 61 && Form2.IoBuffer[2] == 14 && Form2.IoBuffer[3] == 0xD2 &&
           Form2.IoBuffer[4] == 0x04;
}

bool IdMemoryOk() {
    const uint16_t rid = LoggerTypeTable[Model].RidLength;
    const std::span<const uint8_t> image(Form2.IoBuffer.data(), static_cast<std::size_t>(rid) + 1);
    const auto crc = CalcRidCrc(image, Model);
    const auto stored = ImageWordLE(image, LoggerTypeTable[Model].CrcPos);
    return crc && stored && *crc == *stored;
}

void PrintRow(const char* name, uint64_t rt, uint64_t out, uint64_t in, double ms, double bound, int64_t waits,
              double line, double overheadPerRt) {
    std::printf("%-24s %4llu %6llu %6llu %10.1f %10.1f %8lld %10.1f %12.2f\n", name, static_cast<unsigned long long>(rt),
                static_cast<unsigned long long>(out), static_cast<unsigned long long>(in), ms, bound,
                static_cast<long long>(waits), line, overheadPerRt);
}

int RoundTrips(WaitCountingClock& clock, WireCounts& counts, const QString& tracePath, double& overheadPerRt) {
    Simulator sim;
    if (!sim.Start({QStringLiteral("--preset"), QStringLiteral("idle"), QStringLiteral("--pace"), QStringLiteral("--trace"),
                    tracePath})) {
        std::fprintf(stderr, "link bench: recorder-sim did not start (%s)\n", qPrintable(sim.Error()));
        return 1;
    }
    const uint8_t confirmCmd = LoggerTypeTable[Model].ConfirmCmd;
    const uint16_t rid = LoggerTypeTable[Model].RidLength;
    const std::vector<Step> steps{
        {"wake (0x00, command 12)", [] { return ReconnectRecorder(Model); }},
        {"identity (command 10)", [] { return ReadAcked(cmdReadEpId, 4) && IdentityOk(); }},
        {"confirm (command 4)", [confirmCmd] { return ReadAcked(confirmCmd, 2) && Form2.IoBuffer[1] == 61; }},
        {"ID memory (command 6)", [rid] { return ReadAcked(cmdReadRid, rid) && IdMemoryOk(); }},
    };

    // The first round warms the port and the caches up and is not counted.
    std::vector<std::vector<StepRecord>> rounds;
    for (int round = 0; round <= Iterations; ++round) {
        std::vector<StepRecord> records;
        for (const Step& step : steps) {
            StepRecord r;
            r.firstPcByte = counts.out;
            const uint64_t out0 = counts.out, in0 = counts.in, rt0 = counts.roundTrips;
            const int64_t req0 = clock.requestedMs, waited0 = clock.waitedUs;
            const auto t0 = SteadyClock::now();
            const bool ok = step.run();
            r.ms = MsBetween(t0, SteadyClock::now());
            if (!ok) {
                std::fprintf(stderr, "link bench: %s failed, error %d\n", step.name,
                             static_cast<int>(Form2.LastComError));
                return 1;
            }
            r.out = counts.out - out0;
            r.in = counts.in - in0;
            r.roundTrips = counts.roundTrips - rt0;
            r.requestedMs = clock.requestedMs - req0;
            r.waitedMs = static_cast<double>(clock.waitedUs - waited0) / 1000.0;
            records.push_back(r);
        }
        if (round > 0)
            rounds.push_back(std::move(records));
    }
    const uint64_t pcBytes = counts.out;
    CloseComPort();
    sim.Stop();

    const std::vector<double> spans = AnswerSpans(ReadTrace(tracePath));
    if (spans.size() != pcBytes) {
        std::fprintf(stderr, "link bench: the trace holds %zu PC bytes, the link sent %llu\n", spans.size(),
                     static_cast<unsigned long long>(pcBytes));
        return 1;
    }

    std::printf("Round trips over a pseudo-terminal, recorder-sim --preset idle --pace, model %d at %u baud, "
                "median of %d\n",
                static_cast<int>(Model), LoggerTypeTable[Model].Baud, Iterations);
    std::printf("%-24s %4s %6s %6s %10s %10s %8s %10s %12s\n", "step", "RT", "out", "in", "median ms", "bound ms",
                "waits", "line ms", "overhead/RT");
    const double baud = LoggerTypeTable[Model].Baud;
    std::vector<double> totalMs(rounds.size(), 0), totalRest(rounds.size(), 0), totalLine(rounds.size(), 0);
    uint64_t totalRt = 0, totalOut = 0, totalIn = 0;
    int64_t totalWaits = 0;
    for (std::size_t s = 0; s < steps.size(); ++s) {
        std::vector<double> ms, rest, line;
        for (std::size_t i = 0; i < rounds.size(); ++i) {
            const StepRecord& r = rounds[i][s];
            double answered = 0;
            for (uint64_t b = r.firstPcByte; b < r.firstPcByte + r.out; ++b)
                answered += spans[b];
            ms.push_back(r.ms);
            line.push_back(answered);
            rest.push_back(r.ms - r.waitedMs - answered);
            totalMs[i] += r.ms;
            totalLine[i] += answered;
            totalRest[i] += r.ms - r.waitedMs - answered;
        }
        const StepRecord& r = rounds.front()[s];
        const double bound = static_cast<double>(r.out + r.in) * 10.0 * 1000.0 / baud;
        PrintRow(steps[s].name, r.roundTrips, r.out, r.in, Median(ms), bound, r.requestedMs, Median(line),
                 r.roundTrips ? Median(rest) / static_cast<double>(r.roundTrips) : 0.0);
        totalRt += r.roundTrips;
        totalOut += r.out;
        totalIn += r.in;
        totalWaits += r.requestedMs;
    }
    const double totalBound = static_cast<double>(totalOut + totalIn) * 10.0 * 1000.0 / baud;
    overheadPerRt = Median(totalRest) / static_cast<double>(totalRt);
    PrintRow("all four", totalRt, totalOut, totalIn, Median(totalMs), totalBound, totalWaits, Median(totalLine),
             overheadPerRt);
    std::printf("bound: bytes x 10 / baud. waits: the pauses the command layer asks for (power-on, after the wake "
                "byte, baud-rate pauses).\n"
                "line: recorder-sim's own time from each PC byte to the last byte of its answer (its trace).\n"
                "overhead/RT: (time - waits with the line quiet, as waited - line) / round trips; target under "
                "5 ms.\n"
                "By the bound instead: %.2f ms a round trip.\n",
                (Median(totalMs) - totalBound - static_cast<double>(totalWaits)) / static_cast<double>(totalRt));
    // Each answer's first byte goes at once, every later one a byte time after the one before.
    if (totalIn > totalOut)
        std::printf("recorder-sim's pace: %.2f ms a byte (the line: %.2f ms)\n\n",
                    Median(totalLine) / static_cast<double>(totalIn - totalOut), 10.0 * 1000.0 / baud);
    return 0;
}

// A worker in ReadAcked on a recorder that never answers; the main thread aborts it.
int CancelLatency(double& medianMs) {
    Simulator sim;
    if (!sim.Start({QStringLiteral("--preset"), QStringLiteral("silent")})) {
        std::fprintf(stderr, "link bench: recorder-sim did not start (%s)\n", qPrintable(sim.Error()));
        return 1;
    }
    Form2.Timings.PowerOnDelayMs = 10;
    if (!OpenComPort(Model)) {
        std::fprintf(stderr, "link bench: the port did not open\n");
        return 1;
    }
    Form2.Timings.ReadTimeoutMs = 60000;
    std::vector<double> latencies;
    for (int run = 0; run < CancelRuns; ++run) {
        Delay.Reset();
        Delay.SetAborted(false);
        auto worker = std::async(std::launch::async, [] {
            const bool ok = ReadAcked(cmdReadEpId, 4);
            const auto returned = SteadyClock::now();
            return std::make_tuple(ok, Form2.LastComError, returned);
        });
        // Different moments against the link's 20 ms look at the abort flag.
        std::this_thread::sleep_for(std::chrono::milliseconds(40 + 7 * run));
        const auto abortAt = SteadyClock::now();
        Delay.Abort();
        if (worker.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            std::fprintf(stderr, "link bench: the aborted read did not return\n");
            std::abort();
        }
        const auto [ok, code, returned] = worker.get();
        if (ok || code != rceCancelled) {
            std::fprintf(stderr, "link bench: the aborted read gave %d, error %d\n", ok, static_cast<int>(code));
            return 1;
        }
        latencies.push_back(MsBetween(abortAt, returned));
    }
    Delay.Reset();
    Delay.SetAborted(false);
    CloseComPort();
    medianMs = Median(latencies);
    std::printf("Cancel latency: ReadAcked on recorder-sim --preset silent, ReadTimeoutMs %u, Delay.Abort from the "
                "main thread, %d runs\n",
                Form2.Timings.ReadTimeoutMs, CancelRuns);
    std::printf("median %.2f ms, max %.2f ms (target under 100 ms)\n\n", medianMs,
                *std::max_element(latencies.begin(), latencies.end()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    WireCounts counts;
    WaitCountingClock clock(Clock(), counts);
    SetClock(&clock);
    Form2.SetSerialLinkFactory([&counts](const QString& name) -> std::unique_ptr<ILink> {
        return std::make_unique<CountingLink>(std::make_unique<SerialLink>(name), counts);
    });
    CreateCurrentLogger({Model}); // the primitives and the ID-memory check act for the current model
    CurrentLogger->SetLoggerType(Model);
    Form2.ComBaudRate = static_cast<int32_t>(LoggerTypeTable[Model].Baud);
    SizeIoBuffer(Model);

    double overheadMs = 0, cancelMs = 0;
    int rc = RoundTrips(clock, counts, dir.filePath(QStringLiteral("trace.txt")), overheadMs);
    if (rc == 0)
        rc = CancelLatency(cancelMs);
    Form2.ResetForTests(); // the links go while the clock they use still exists
    ResetClock();
    ResetCurrentLogger();
    if (rc != 0)
        return rc;
    std::printf("figure link.roundtrip_overhead_ms %.2f ms\n", overheadMs);
    std::printf("figure link.cancel_latency_ms %.2f ms\n", cancelMs);
    return 0;
}

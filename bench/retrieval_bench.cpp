// "Retrieve and Convert Data" of a full model-2 memory (65214 bytes of the calibrated measuring
// preset, firmware 14) against the simulator engine in process: SimLink on virtual time with
// line time on, the connect sequence first, then the retrieval worker's whole run on this thread
// (identity, block download into the .DAD, first report, conversion, second report, CIT,
// write-back). Prints the blocks and bytes of the download, the virtual seconds the line and the
// protocol's waits take, and the wall milliseconds of our side per stage (median of several runs),
// then "figure retrieval.wall_ms" (the retrieval, conversion included).
#include "BenchSupport.h"
#include "conversion/Conv.h"
#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "core/GlobalVariables.h"
#include "core/LoggerType.h"
#include "core/MB.h"
#include "core/Statistics.h"
#include "core/VornMessage.h"
#include "link/Com4.h"
#include "link/Delay.h"
#include "recorder/CalibRanges.h"
#include "recorder/ClockFiles.h"
#include "operations/Connect.h"
#include "operations/Data2PC.h"
#include "recorder/ImageLoad.h"
#include "recorder/MemoryImages.h"
#include "operations/RetrievalReport.h"
#include "operations/SettingsTools.h"
#include "operations/UplDef.h"
#include "platform/AppPaths.h"
#include "recsim/Engine.h"
#include "recsim/Presets.h"
#include "support/SimLink.h"
#include "support/VirtualClock.h"
#include "recorder/Recorder.h"
#include "core/EditionNames.h"
#include "core/RecorderBase.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

// Repeats a complete connect and retrieval, each time from reset globals, with a new simulator
// engine and an empty data folder, and reports the time per stage. RunOnce does one repetition and
// fills a Run; main collects them and prints the table. The program reaches the engine through the
// link factory set in Form2, and its progress lines reach StageWindow, which notes when the
// conversion begins and so splits the retrieval in two. The presenter, the wait window sink and
// the virtual clock must be in place before the first run.
constexpr uint32_t MemoryBytes = 65214;
constexpr int Runs = 5;

double MsSince(SteadyClock::time_point t0) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count();
}

// Answers every box with its first button and counts them (the connect tells its outcome in
// one; a clean retrieval shows none).
class SilentPresenter : public IMessagePresenter {
public:
    int ShowMessageBox(const QString&, const QString&, int Flags) override {
        ++count;
        return (Flags & MB_YESNO) == MB_YESNO ? IDYES : IDOK;
    }
    // Grows over the connect as well; RunOnce sets it back to zero before the retrieval.
    int count = 0;
};

class NoWaitWindow : public IWaitWindowSink {
public:
    void MsgShowConverting(const QString&) override {}
    void MsgShowLoading() override {}
    void MsgSetLineNumber(const QString&) override {}
    void MsgClose() override {}
};

// The progress window: keeps the lines and when the conversion began.
class StageWindow : public IRDWindow {
public:
    // The split between download and conversion hangs on this exact text. If the worker's wording
    // changes, convertStart keeps its default and both stage times lose their meaning.
    void AddLine(const QString& Text) override {
        lines << Text;
        if (Text == QStringLiteral("Converting the data")) {
            convertStart = SteadyClock::now();
            // Read together with the wall clock, so both kinds of time are split at the same
            // point.
            convertStartVirtualMs = Clock().NowMs();
        }
    }
    // last() needs a non-empty list, so a replacement with no line before it is added as the first
    // one.
    void ReplaceLastLine(const QString& Text) override {
        if (lines.isEmpty())
            lines << Text;
        else
            lines.last() = Text;
    }
    void EnableBlockStats(bool) override {}
    void EnableCancel(bool) override {}
    void SetLabel(TRDLabel, const QString&) override {}
    void SetProgressPosition(int) override {}
    void SetProgressMax(int) override {}
    void SetModalResult(int Result) override { modalResult = Result; }
    void SetStatusBar(const QString&, int) override {}
    // Drops the lines only; the two conversion stamps stay.
    void Clear() override { lines.clear(); }
    // Returns at once with the result set last, 0 if none was set.
    int ShowModal() override { return modalResult; }

    QStringList lines;
    int modalResult = 0;
    SteadyClock::time_point convertStart;
    int64_t convertStartVirtualMs = 0;
};

// What one repetition measured. Virtual times are in seconds and wall times in milliseconds.
// Download and conversion share one split point, so in a single run they add up to the retrieval.
struct Run {
    bool ok = false;
    int blocks = 0;
    int boxes = 0; // shown during the retrieval
    int32_t bytes = 0;
    double connectVirtualS = 0;
    double downloadVirtualS = 0;
    double convertVirtualS = 0;
    double retrieveVirtualS = 0;
    double connectWallMs = 0;
    double downloadWallMs = 0; // identity, backup and download
    double convertWallMs = 0;  // from "Converting the data" to the end of the run
    double retrieveWallMs = 0; // the whole retrieval
};

// The connect and the retrieval keep their state in globals, so it is cleared before each run, and
// once more after the last one or a failed one.
void ResetProgram() {
    ResetConnectModules();
    ResetConversionSettings();
    ResetData2PC();
    ResetUplDef();
    ResetRetrievalReport();
    ResetConversionResults();
    ResetChannelStatistics();
    ResetDataFileFormat();
    ResetLoggerTypeTables();
    Delay.SetAborted(false);
    Delay.Reset();
}

// Runs one connect and one retrieval, and returns true only if the retrieval passed all the checks
// at the end. The engine and the window are locals that globals refer to, so both exits unregister
// the window and reset the link before returning.
bool RunOnce(const QString& dataDir, SilentPresenter& presenter, Run& r) {
    ResetProgram();
    EditionIndex = 2;
    ApplyEditionModelOverrides(2);
    // The lines below use CurrentLogger, so it has to be created first, after the reset.
    CreateCurrentLogger({KvoBrivoNr});
    CurrentLogger->SetLoggerType(KvoBrivoNr);
    CurrentLogger->Firmware = LoggerFirmwareWithoutRecorder(KvoBrivoNr);
    ResizeMemoryImages(KvoBrivoNr);
    SizeIoBuffer(KvoBrivoNr);
    TypeDataDir = dataDir;
    Form2.ComPortNumber = QStringLiteral("ttyS0");
    Form2.ComBaudRate = 4800;

    recsim::PresetOptions options;
    options.calibrated = true;
    options.firmware = 14;
    options.memoryBytes = MemoryBytes;
    // The seed and the other options are the same in every run, so the runs are comparable and the
    // table can take its counts from the first.
    options.seed = 5;
    recsim::Engine engine(recsim::MakeRecorder(recsim::Preset::Measuring, options),
                          recsim::MakeOptions(recsim::Preset::Measuring));
    // The factory holds a reference to the local engine, so it must open no link once this
    // function has returned; the next run sets a new one.
    Form2.SetSerialLinkFactory([&engine](const QString&) -> std::unique_ptr<ILink> {
        auto link = std::make_unique<SimLink>(engine);
        link->SetLineTime(true);
        return link;
    });
    StageWindow window;
    SetRDWindow(&window);
    r = Run{};

    // Each stage is timed on two clocks: the virtual one counts the line and the waits, the steady
    // one the real time our side takes.
    int64_t v0 = Clock().NowMs();
    auto t0 = SteadyClock::now();
    TConnectParams connect;
    RunConnectSequence(connect);
    r.connectWallMs = MsSince(t0);
    r.connectVirtualS = static_cast<double>(Clock().NowMs() - v0) / 1000.0;
    if (connect.Success != 1) {
        std::fprintf(stderr, "retrieval bench: the connect failed\n");
        UnregisterRDWindow(&window);
        ResetCom4ForTests();
        return false;
    }

    presenter.count = 0;
    v0 = Clock().NowMs();
    t0 = SteadyClock::now();
    TRetrieveParams params;
    // A direct call on this thread, so params, the window and the Form2 counters are final and can
    // be read without a lock when it returns.
    RetrieveThreadProc(params);
    // One end stamp serves both the whole retrieval and the conversion, so that the parts add up.
    const auto t1 = SteadyClock::now();
    r.retrieveWallMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    const int64_t v1 = Clock().NowMs();
    r.retrieveVirtualS = static_cast<double>(v1 - v0) / 1000.0;
    // With v0 at 2000, the conversion starting at 150000 and v1 at 153000, the download gets 148
    // s, the conversion 3 s and the retrieval 151 s.
    r.downloadVirtualS = static_cast<double>(window.convertStartVirtualMs - v0) / 1000.0;
    r.convertVirtualS = static_cast<double>(v1 - window.convertStartVirtualMs) / 1000.0;
    r.downloadWallMs = std::chrono::duration<double, std::milli>(window.convertStart - t0).count();
    r.convertWallMs = std::chrono::duration<double, std::milli>(t1 - window.convertStart).count();
    r.boxes = presenter.count;
    r.blocks = Form2.Download.LastGoodBlock;
    r.bytes = Form2.Download.BytesReceived;
    // The byte count must match what the recorder reports and be above zero, or an empty download
    // would pass as 0 equal to 0. The isEmpty test has to come before last(). The final byte is
    // read from the simulator's own memory, not from the program's copy.
    r.ok = params.ModalResult == 1 && Form2.Download.BytesReceived == CurrentRecorder().MemoryUsedBytes &&
           CurrentRecorder().MemoryUsedBytes > 0 && !window.lines.isEmpty() &&
           window.lines.last() == QStringLiteral("Updating settings to recorder   OK") &&
           engine.State().rid[45] == 2;
    if (!r.ok)
        std::fprintf(stderr,
                     "retrieval bench: the retrieval did not complete: result %d, %d of %d bytes, %s\n",
                     params.ModalResult, Form2.Download.BytesReceived, CurrentRecorder().MemoryUsedBytes,
                     qPrintable(window.lines.join(QStringLiteral(" | "))));
    UnregisterRDWindow(&window);
    ResetCom4ForTests(); // the link goes before the engine
    return r.ok;
}

// Sorts its own copy, so the caller's order stays. The five times 9, 7, 30, 8 and 7.5 give 8, so
// one slow run does not shift the result. An even count would give the upper of the two middle
// values, and an empty vector is not allowed.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    AppPaths::setRoot(dir.path());
    auto presenter = std::make_shared<SilentPresenter>();
    SetMessagePresenter(presenter);
    SetWaitWindowSink(std::make_shared<NoWaitWindow>());
    // Lives to the end of main, so all runs read the same virtual clock.
    VirtualClockScope clock;

    std::vector<Run> runs;
    for (int i = 0; i < Runs; ++i) {
        // A fresh data folder: every run writes the plain names, none keeps earlier files.
        const QString data = dir.filePath(QStringLiteral("data%1").arg(i));
        Run r;
        // One failed run ends the bench with exit code 1 before any table or figure is printed, so
        // a median always covers all the runs.
        if (!RunOnce(data, *presenter, r)) {
            ResetProgram();
            return 1;
        }
        QDir(data).removeRecursively();
        runs.push_back(r);
    }
    ResetProgram();
    ResetWaitWindowSink();
    ResetMessagePresenter();

    // Takes a pointer to a member of Run, so one helper serves every wall column. Each column gets
    // its own median, so the download and convert medians need not add up to the retrieval's.
    auto median = [&runs](double Run::*field) {
        std::vector<double> v;
        for (const Run& r : runs)
            v.push_back(r.*field);
        return Median(v);
    };
    // Blocks, bytes, boxes and virtual seconds come from the first run alone; only the wall times,
    // which vary with the load of the machine, are medians.
    const Run& first = runs.front();
    std::printf("Retrieve and convert, model 2 (firmware 14), calibrated measuring memory of %u bytes,\n"
                "SimLink on virtual time with line time on (4800 baud), median of %d runs\n",
                MemoryBytes, Runs);
    std::printf("%-10s %8s %9s %10s %9s\n", "stage", "blocks", "bytes", "virtual s", "wall ms");
    std::printf("%-10s %8s %9s %10.3f %9.2f\n", "connect", "-", "-", first.connectVirtualS,
                median(&Run::connectWallMs));
    std::printf("%-10s %8d %9d %10.3f %9.2f\n", "download", first.blocks, first.bytes, first.downloadVirtualS,
                median(&Run::downloadWallMs));
    std::printf("%-10s %8s %9s %10.3f %9.2f\n", "convert", "-", "-", first.convertVirtualS,
                median(&Run::convertWallMs));
    std::printf("%-10s %8d %9d %10.3f %9.2f\n", "retrieval", first.blocks, first.bytes,
                first.retrieveVirtualS, median(&Run::retrieveWallMs));
    std::printf("download: identity, backup and the block download; convert: from \"Converting the data\"\n"
                "to the end of the run (conversion, reports, write-back); retrieval: both; virtual s: the\n"
                "line and the protocol's waits (after the conversion: the write-back's).\n"
                "boxes during the retrieval: %d\n",
                first.boxes);
    // The same median as in the table's retrieval row.
    std::printf("figure retrieval.wall_ms %.2f ms\n", median(&Run::retrieveWallMs));
    return 0;
}

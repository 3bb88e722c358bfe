// The conversion (ConvertData) of model-2 memories that the recorder simulator makes from known
// temperatures and pressures (recsim's calibrated memory, laid into the banks with their
// bank-end bytes), as a retrieval converts them: the largest memory of the old map, of the new
// map and of the extended memory (GetMemoryCapacity), and a synthetic file of 6.5 million
// measurements with the new map's bank ends; each in format 20 (temperature and pressure) and
// format 1 (the temperature-only variant), every output written to a real file. The 6.5-million
// file is also converted as format 2 (the pressure-only variant reads each record's two 12-bit
// words as two pressures), and a model-0 memory of the burst firmware (recsim's counts laid
// into its banks) as format 15 (one 16-bit temperature a measurement).
//
// Per case: measurements per second, MB/s of .DAD text read, bytes written, and the peak
// resident memory of the conversion (the process's high-water mark, reset before it), which
// should not grow with the memory: the data sets stream their rows to files. Prints one "figure conversion.<case>.<metric> <value> <unit>" line per
// figure, "figure conversion.measurements_per_s" for format 1 of the 6.5-million file, and
// "figure conversion.format<N>_vs_format1_output_ratio": bytes written per second by format N
// over those of format 1 of the 6.5-million file in the same run, which also runs once in every
// round of the later groups (its best time counts). The 6.5-million cases (and
// format 15's) run in three rounds, one format after the other, and each reports its best
// time (and its largest growth of the resident memory): one conversion's time on a shared
// machine moves by a third from run to run, and alternating the formats lets them meet the
// same load. "CPU s" is the converting thread's CPU time, which the waits for a core on a
// loaded machine do not swell (helper threads, such as a data set's row writer, not counted);
// "proc CPU s" the whole process's, helpers included. "format<N>_vs_format1_output_ratio_cpu"
// is the output ratio by the process's CPU time: what the formats cost, whatever the load.
//
// The other sensors' formats (3, 4, 8, 10, 12, 13, 14, 18, 19) each convert a synthetic file of
// a million measurements (the ID memory carrying the model's calibration as recsim's calibrated
// recorders do) ("sensor_f<N>", and "format<N>_vs_format1_output_ratio" against the
// same format-1 case, with its "_cpu" variant; three rounds, the best time each), and model 29 its whole memory with an ECG burst before every heart
// record ("format14_ecg_samples_per_s"); "format14_measurements_per_s" is sensor_f14's rate.
//
// The tilt, compass, 3-axis and inner-temperature formats: model 19's largest memory (recsim's
// calibrated 3-axis memory, full records, the magnetic temperature correction and its .BMD on)
// as format 9, and a synthetic file of a million measurements per format (5, 6, 7, 9, 11, 16,
// 17; format 9 recsim's, the others records of random bytes that keep every word in range, with
// their model's constants as recsim writes them),
// in three rounds (the best time each), each with the per-case figures,
// "figure conversion.format9_measurements_per_s" and their "formatN_vs_format1_output_ratio" figures.
//
// The GPS recorder: model 7's largest memory of the new map (recsim's GPS memory, an
// acquisition after every 2nd slot) through ConvertGpsData, in rounds, with the per-case
// figures of "model7_gps" and "gps_vs_format1_output_ratio".
#include "conversion/Conv.h"
#include "conversion/ConversionSettings.h"
#include "conversion/GpsConvert.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "recorder/IdDecoding.h"
#include "core/LoggerType.h"
#include "core/VornMessage.h"
#include "recorder/MemoryImages.h"
#include "recsim/Calibration.h"
#include "recsim/Ctd.h"
#include "recsim/GpsMemory.h"
#include "recsim/HeartMemory.h"
#include "recsim/InnerTemp.h"
#include "recsim/LightMemory.h"
#include "recsim/LoadMemory.h"
#include "recsim/Memory.h"
#include "recsim/ModelFacts.h"
#include "recsim/Presets.h"
#include "recsim/Random.h"
#include "recsim/TdMemory.h"
#include "recsim/ThreeAxis.h"
#include "recsim/TiltCompass.h"
#include "recorder/CalibRanges.h"
#include "operations/Connect.h"
#include "recorder/Recorder.h"
#include "core/EditionNames.h"
#include "core/GlobalVariablesReset.h"
#include "core/UnitSettings.h"
#include "conversion/RidCalibration.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QString>
#include <cstdint>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr double Mb = 1e6;
constexpr int32_t SyntheticMeasurements = 6'500'000;
// Rounds of the cases the output ratios compare; each case's best time counts.
constexpr int RatioRounds = 3;

// Any box is a failed case: the bench converts good data.
class CountingPresenter : public IMessagePresenter {
public:
    int ShowMessageBox(const QString& Caption, const QString& Text, int) override {
        ++count;
        last = Caption + QStringLiteral(": ") + Text;
        return IDOK;
    }
    int count = 0;
    QString last;
};

// kB of a "Vm..." line of /proc/self/status; -1 when there is none.
long StatusKb(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(key);
    while (std::getline(f, line))
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
            return std::stol(line.substr(n + 1));
    return -1;
}

// CPU time of the calling thread: on a loaded machine the wall time also holds the waits for a
// core, which this does not.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU time of the whole process: the converting thread and its helpers.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Starts the high-water mark of the resident set afresh.
bool ResetPeakResident() {
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
    return static_cast<bool>(f);
}

// One decimal byte a line, CR LF, as a download writes it.
bool WriteDad(const QString& path, const std::vector<uint8_t>& memory) {
    std::array<std::string, 256> text;
    for (int b = 0; b < 256; ++b)
        text[static_cast<std::size_t>(b)] = std::to_string(b) + "\r\n";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    std::string buffer;
    buffer.reserve(1 << 20);
    for (uint8_t b : memory) {
        buffer += text[b];
        if (buffer.size() >= (1u << 20) - 8) {
            if (f.write(buffer.data(), static_cast<qint64>(buffer.size())) != static_cast<qint64>(buffer.size()))
                return false;
            buffer.clear();
        }
    }
    return f.write(buffer.data(), static_cast<qint64>(buffer.size())) == static_cast<qint64>(buffer.size());
}

struct Case {
    const char* name;
    uint8_t firmware;
    bool extended;            // the recorder has the extended memory
    int32_t measurements = 0; // 0: the whole memory of GetMemoryCapacity
    std::initializer_list<int> formats = {20, 1};
};

struct Result {
    std::string name;
    std::string caseName;
    int format = 0;
    int32_t measurements = 0;
    int64_t dadBytes = 0;
    int64_t memoryBytes = 0;
    int64_t written = 0;
    double seconds = 0;
    double cpuSeconds = 0; // of the converting thread alone
    double processCpuSeconds = 0; // of the process, helper threads too
    int64_t ecgSamples = 0;       // the heart-rate recorder's burst samples converted
    double WrittenPerCpuS() const { return static_cast<double>(written) / processCpuSeconds; }
    double baselineMb = 0;
    double peakMb = 0;
    double PerSecond() const { return measurements / seconds; }
    double DadMbPerS() const { return static_cast<double>(dadBytes) / Mb / seconds; }
    double WrittenPerS() const { return static_cast<double>(written) / seconds; }
};

void ResetProgram() {
    ResetConversionResults();
    ResetMessagePresenter();
    ResetCurrentLogger();
    ResetConversionSettings();
    ResetDataFileFormat();
    ResetIdDecoding();
    ResetMemoryImages();
    ResetLoggerTypeTables();
    ResetGlobalVariables();
    CurrentRecorder().Type0BurstFirmware = false;
}

// The recorder of the case as the connect sequence leaves it: the pasteurisation edition,
// units and formats of a user's settings, the ID memory the measurement's. Variant 1 is the
// temperature-only variant, 2 the pressure-only one, 0 none.
void UseRecorder(const recsim::RecorderState& s, int variant, bool extended) {
    const bool tVariant = variant != 0;
    EditionIndex = 2;
    ApplyEditionModelOverrides(2);
    RArrayOfLoggerType all;
    for (int m = 0; m < LoggerTypeCount; ++m)
        all.push_back(ToLoggerType(m));
    CreateCurrentLogger(all);
    CurrentLogger->SetLoggerType(ToLoggerType(s.model));
    CurrentLogger->Firmware = s.firmware;
    CurrentLogger->SetSerialNumber(s.serial);
    CurrentLogger->SetSequenceNumber(1);
    CurrentLogger->UpdateRecorderName();
    CurrentLogger->ConnectedTVariant = tVariant;
    CurrentRecorder().VariantIndex = static_cast<uint8_t>(variant);
    // Model 0 from firmware 22 has the burst firmware (format 15).
    CurrentRecorder().Type0BurstFirmware = s.model == MoorlinMiniNr && s.firmware >= 22;
    CurrentRecorder().EepromExtFlags[EepromExtModel2] = extended;
    CurrentRecorder().MidSequenceText = QStringLiteral("1");
    TempUnitSetting = {0, 3};
    PressUnitSetting = {0, 3};
    PuUnitSetting = {2, 2};
    DataFileFormatSettings() = TDataFileFormatSettings{.DP = 1};
    ApplyDateTimeFormat();
    CurrentRecorder().MidImage = s.rid;
    CurrentRecorder().RidImage = s.rid;
}

// The model-0 case: firmware 22 has the burst firmware, whose records are one 16-bit word.
constexpr const char* Model0Case = "model0_burst";

// Writes a case's memory as its .DAD; its size goes to r.
bool WriteCaseDad(const QString& dad, const std::vector<uint8_t>& memory, Result& r) {
    r.memoryBytes = static_cast<int64_t>(memory.size());
    if (!WriteDad(dad, memory)) {
        std::fprintf(stderr, "conversion bench: %s: cannot write %s\n", r.name.c_str(), qPrintable(dad));
        return false;
    }
    r.dadBytes = QFileInfo(dad).size();
    return true;
}

// Converts the measurement Base + ".MID" with Convert (ConvertData or ConvertGpsData), timing it:
// wall, thread and process CPU time and the resident high-water mark into r.
template <class Convert>
bool TimedConversion(const QString& base, Convert convert, Result& r) {
    TConvertDataArgs args;
    args.MeasurementFileName = base + QStringLiteral(".MID");
    TConversionOorRecords oor;
    const bool peakReset = ResetPeakResident();
    r.baselineMb = StatusKb("VmRSS") * 1024.0 / Mb;
    const double cpu0 = ThreadCpuSeconds();
    const double processCpu0 = ProcessCpuSeconds();
    const auto t0 = SteadyClock::now();
    const bool ok = convert(CurrentRecorder(), args, oor);
    r.seconds = std::chrono::duration<double>(SteadyClock::now() - t0).count();
    r.cpuSeconds = ThreadCpuSeconds() - cpu0;
    r.processCpuSeconds = ProcessCpuSeconds() - processCpu0;
    r.peakMb = (peakReset ? StatusKb("VmHWM") : StatusKb("VmRSS")) * 1024.0 / Mb;
    return ok;
}

// Counts the bytes of every output in the folder (a sound folder's too) into r and empties the
// folder. CONVERSION_BENCH_KEEP names a folder that keeps each case's outputs (a subfolder per
// case), so that two builds' outputs can be compared byte for byte.
void TakeOutputs(const QString& folder, Result& r) {
    auto isInput = [](const QFileInfo& f) {
        const QString ext = f.suffix().toUpper();
        return ext == QStringLiteral("DAD") || ext == QStringLiteral("MID");
    };
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        if (!isInput(f))
            r.written += f.size();
    }
    const QString keep = qEnvironmentVariable("CONVERSION_BENCH_KEEP");
    const QString kept = QDir(keep).filePath(QString::fromStdString(r.name));
    if (!keep.isEmpty())
        QDir().mkpath(kept);
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!keep.isEmpty() && !isInput(f) && QDir().rename(f.filePath(), QDir(kept).filePath(f.fileName())))
            continue;
        if (f.isDir())
            QDir(f.filePath()).removeRecursively();
        else
            QFile::remove(f.filePath());
    }
}

// A later round of a case: the best times, the largest growth of the resident memory.
void KeepBest(Result& best, const Result& r) {
    if (r.peakMb - r.baselineMb > best.peakMb - best.baselineMb) {
        best.baselineMb = r.baselineMb;
        best.peakMb = r.peakMb;
    }
    best.seconds = std::min(best.seconds, r.seconds);
    best.cpuSeconds = std::min(best.cpuSeconds, r.cpuSeconds);
    best.processCpuSeconds = std::min(best.processCpuSeconds, r.processCpuSeconds);
}

// One run of one case into a Result.
using CaseRun = std::function<bool(Result&)>;

// The format-1 case every output ratio is taken against, run again in each round of the later
// groups (its best time kept), so that each format meets format 1 under the same load: a group
// run minutes later may find the machine faster or slower than format 1's own rounds did.
struct Yardstick {
    CaseRun run;
    Result* best = nullptr;
};

// Runs the cases Rounds times, one after the other in each round (so that they meet the same
// load), appending each case's first result to Results and keeping its best after that.
bool RunInRounds(const std::vector<CaseRun>& runs, int rounds, std::vector<Result>& results,
                 const Yardstick& yardstick = {}) {
    const std::size_t first = results.size();
    for (int round = 0; round < rounds; ++round) {
        if (yardstick.run && yardstick.best && !runs.empty()) {
            Result r;
            if (!yardstick.run(r))
                return false;
            KeepBest(*yardstick.best, r);
        }
        for (std::size_t i = 0; i < runs.size(); ++i) {
            Result r;
            if (!runs[i](r))
                return false;
            if (round == 0)
                results.push_back(r);
            else
                KeepBest(results[first + i], r);
        }
    }
    return true;
}

bool Run(const Case& c, int format, const QString& folder, Result& r) {
    const bool model0 = std::string(c.name) == Model0Case;
    // Format 1 is the temperature-only variant of the calibrated memory, format 2 the
    // pressure-only variant of format 20's memory.
    const int variant = format == 1 ? 1 : format == 2 ? 2 : 0;
    r.caseName = c.name;
    r.name = std::string(c.name) + "_f" + std::to_string(format);
    r.format = format;
    ResetProgram();
    auto presenter = std::make_shared<CountingPresenter>();
    SetMessagePresenter(presenter);

    recsim::PresetOptions o;
    o.model = model0 ? 0 : 2;
    o.calibrated = !model0;
    o.firmware = c.firmware;
    o.temperatureOnly = variant == 1;
    o.serial = 123;
    o.seed = 3;
    // The ID memory of a recorder whose memory is full.
    {
        recsim::RecorderState probe = recsim::MakeRecorder(recsim::Preset::Measuring, o);
        UseRecorder(probe, variant, c.extended);
    }
    int32_t capacityMeasurements = 0, capacityBytes = 0;
    GetMemoryCapacity(capacityMeasurements, capacityBytes);
    uint32_t bytes = static_cast<uint32_t>(capacityBytes);
    if (c.measurements > 0 && !model0) {
        // CONVERSION_BENCH_MEASUREMENTS shrinks the synthetic file, for a profiler's run.
        const int32_t wanted = qEnvironmentVariableIntValue("CONVERSION_BENCH_MEASUREMENTS");
        const int32_t measurements = wanted > 0 ? std::min(wanted, c.measurements) : c.measurements;
        // Whole records of the new map: bank 1 ends with two bytes, later banks with none.
        const int64_t records = variant == 1 ? measurements / 2 : measurements;
        bytes = static_cast<uint32_t>(records * 3 + (records * 3 > 65214 ? 2 : 0));
    }
    o.memoryBytes = std::min<uint32_t>(bytes, static_cast<uint32_t>(capacityBytes));
    const recsim::RecorderState s = recsim::MakeRecorder(recsim::Preset::Measuring, o);
    UseRecorder(s, variant, c.extended);

    // Folder and file names as a retrieval of serial 123 (model 2 "M", model 0 its own letter).
    const QString base = QDir(folder).filePath(QStringLiteral("1") + CurrentLogger->RecorderName);
    const QString dad = base + QStringLiteral(".DAD");
    {
        std::vector<uint8_t> memoryBytes;
        if (model0) {
            // The whole memory: its banks as the recorder lays them, two bytes a measurement.
            memoryBytes = s.memory;
            r.measurements = static_cast<int32_t>(memoryBytes.size() / 2);
        } else {
            recsim::CalibratedMemory memory =
                recsim::GenerateCalibratedMemory(c.firmware, bytes, o.seed, recsim::CalibratedSequenceFor(o));
            // The pressure-only variant reads each record's two words as two measurements.
            r.measurements = variant == 2 ? memory.measurements * 2 : memory.measurements;
            memoryBytes = std::move(memory.bytes);
        }
        if (!WriteCaseDad(dad, memoryBytes, r))
            return false;
    }
    const bool ok = TimedConversion(base, ConvertData, r);

    const TConversionResults& res = ConversionResults();
    // Model 0's memory ends in bank-end bytes the count above does not know of: what the
    // conversion read is the count.
    if (model0 && ok)
        r.measurements = res.MeasurementsRead;
    if (!ok || presenter->count > 0 || res.MeasurementsRead != r.measurements) {
        std::fprintf(stderr, "conversion bench: %s failed (result %d, %d boxes%s%s, %d of %d measurements)\n",
                     r.name.c_str(), ok, presenter->count, presenter->count ? ", last: " : "",
                     qPrintable(presenter->last), res.MeasurementsRead, r.measurements);
        return false;
    }
    TakeOutputs(folder, r);
    ResetProgram();
    return true;
}

// --- The tilt, compass, 3-axis and inner-temperature formats --------------------------------

// A case of one of those formats: the recorder, the format it converts as, its measurements.
struct MotionCase {
    const char* name;
    int model;
    uint8_t firmware;
    int format;
    int32_t measurements; // 0: model 19's whole memory
};

// Measurements a record of the format holds, and its bytes.
int MeasurementsPerRecord(int format) {
    return format == 11 || format == 16 ? 2 : 1;
}
int RecordBytes(int format) {
    switch (format) {
    case 5: case 6: case 7: return 6;
    case 11: case 16: return 9;
    default: return 6; // 17
    }
}

// Synthetic records of a format that reads its words from 12-bit pairs or 16-bit words: bytes
// of 16..239, so that every word lies well inside the full-scale limits however a bank end
// shifts the groups (these memories ignore the models' bank ends; none is an erased record).
std::vector<uint8_t> SyntheticRecords(int format, int32_t measurements, uint64_t seed) {
    recsim::Random r{seed};
    const int64_t records = measurements / MeasurementsPerRecord(format);
    std::vector<uint8_t> b(static_cast<std::size_t>(records * RecordBytes(format)));
    for (uint8_t& x : b)
        x = static_cast<uint8_t>(16 + r.Below(224));
    return b;
}

bool RunMotion(const MotionCase& c, const QString& folder, Result& r) {
    r.caseName = c.name;
    r.name = std::string(c.name) + "_f" + std::to_string(c.format);
    r.format = c.format;
    ResetProgram();
    auto presenter = std::make_shared<CountingPresenter>();
    SetMessagePresenter(presenter);

    // The ID memory: the model's calibration as recsim writes it (the 3-axis ranges and field
    // reference too), the sequence.
    recsim::PresetOptions o;
    o.model = recsim::IsThreeAxisModel(c.model) ? c.model : 2;
    o.calibrated = true;
    o.firmware = c.firmware;
    o.serial = 123;
    o.seed = 3;
    recsim::RecorderState s = recsim::MakeRecorder(recsim::Preset::Measuring, o);
    s.model = c.model;
    s.firmware = c.firmware;
    const TLoggerType model = ToLoggerType(c.model);
    if (!recsim::IsThreeAxisModel(c.model)) {
        s.rid.assign(static_cast<std::size_t>(LoggerTypeTable[model].RidLength) + 1u, 0);
        recsim::WriteSequence(s.rid, recsim::CalibratedSequence{});
        // A 60 s interval in the layout the model's firmware reads (the model-2 sequence's
        // would be 0 s there, a schedule the conversion refuses).
        recsim::WriteStartSchedule(s.rid, *recsim::FindModel(c.model), c.firmware);
        // The model's constants as recsim's calibrated recorders carry them (after the
        // model-2 sequence: on the older layout its registers lie where the constants do).
        if (recsim::IsTiltCompassModel(c.model))
            recsim::WriteTiltCalibration(s.rid, c.model, c.firmware);
        else if (recsim::IsInnerTempModel(c.model))
            recsim::WriteInnerTempCalibration(s.rid, c.model, c.firmware, 123);
        else if (c.model == MoorlinTDNr)
            recsim::WriteTdCalibration(s.rid);
        else if (LoggerTypeTable[model].TCalReg == recsim::kTempCalReg)
            recsim::WriteCalibration(s.rid, recsim::BrivoCalibration());
        // Registers 24..29 (year, month, day, hour, minute, second): 01.10.23 08:01:00, the start
        // only of a model at feature B (model 31 here). The others start from the initiation
        // WriteStartSchedule put into 18..23 (01.01.00 00:00:00) plus the one-minute delay, at
        // 01.01.00 00:01:00, as the three-axis cases, whose preset schedule holds the same.
        const std::array<uint8_t, 6> start{23, 10, 1, 8, 1, 0};
        for (std::size_t i = 0; i < start.size(); ++i)
            s.rid[24 + i] = start[i];
    }
    UseRecorder(s, 0, false);
    AngleUnitSetting = {1, 2};
    if (c.model == KvoMagneticNr) {
        // The temperature correction of the magnetic values and its file.
        CurrentRecorder().MagBinTempCorrection = true;
        ConversionSettings().MotionSettings.MagTempCorrectionChoice = true;
        ConversionSettings().MotionSettings.MagTempCorrectionOn = true;
    }
    LoadRidCalibration();

    // CONVERSION_BENCH_MEASUREMENTS shrinks the synthetic files here too.
    const int32_t wanted = qEnvironmentVariableIntValue("CONVERSION_BENCH_MEASUREMENTS");
    const int32_t measurements = wanted > 0 && c.measurements > 0 ? std::min(wanted, c.measurements) : c.measurements;
    std::vector<uint8_t> memory;
    if (recsim::IsThreeAxisModel(c.model)) {
        const uint32_t bytes = measurements > 0 ? static_cast<uint32_t>(measurements) * 15u + 64u
                                                : LoggerTypeTable[ToLoggerType(c.model)].MemoryBytes;
        recsim::CalibratedMemory m = recsim::GenerateThreeAxisMemory(c.model, c.firmware, bytes, 3);
        memory = std::move(m.bytes);
        r.measurements = measurements > 0 ? std::min(measurements, m.measurements) : m.measurements;
    } else {
        memory = SyntheticRecords(c.format, measurements, 3);
        r.measurements = measurements;
    }
    const QString base = QDir(folder).filePath(QStringLiteral("1") + CurrentLogger->RecorderName);
    if (!WriteCaseDad(base + QStringLiteral(".DAD"), memory, r))
        return false;
    const bool ok = TimedConversion(base, ConvertData, r);
    const TConversionResults& res = ConversionResults();
    // The synthetic records ignore the bank ends, where the reader takes a byte or two: what
    // the conversion read is the count.
    const bool complete = recsim::IsThreeAxisModel(c.model) ? res.MeasurementsRead >= r.measurements
                                                             : res.MeasurementsRead > r.measurements * 99 / 100;
    if (ok && complete)
        r.measurements = res.MeasurementsRead;
    if (!ok || presenter->count > 0 || !complete) {
        std::fprintf(stderr, "conversion bench: %s failed (result %d, %d boxes%s%s, %d of %d measurements)\n",
                     r.name.c_str(), ok, presenter->count, presenter->count ? ", last: " : "",
                     qPrintable(presenter->last), res.MeasurementsRead, r.measurements);
        return false;
    }
    TakeOutputs(folder, r);
    ResetProgram();
    return true;
}

void Figure(const std::string& name, double value, const char* unit) {
    std::printf("figure conversion.%s %.6g %s\n", name.c_str(), value, unit);
}

// The figures every case reports.
void CaseFigures(const Result& r) {
    Figure(r.name + ".measurements_per_s", r.PerSecond(), "measurements/s");
    Figure(r.name + ".thread_cpu_s", r.cpuSeconds, "s");
    if (r.processCpuSeconds > 0)
        Figure(r.name + ".process_cpu_s", r.processCpuSeconds, "s");
    Figure(r.name + ".dad_mb_per_s", r.DadMbPerS(), "MB/s");
    Figure(r.name + ".bytes_written", static_cast<double>(r.written), "bytes");
    Figure(r.name + ".peak_resident_mb", r.peakMb, "MB");
    Figure(r.name + ".resident_growth_mb", r.peakMb - r.baselineMb, "MB");
}

void PrintTable(const char* title, const std::vector<Result>& results) {
    std::printf("%s\n", title);
    std::printf("%-18s %6s %9s %10s %9s %9s %10s %12s %9s %10s %8s %8s\n", "case", "format", "meas.", "memory B",
                "wall s", "CPU s", "proc CPU s", "meas./s", "DAD MB/s", "written B", "RSS MB", "peak MB");
    for (const Result& r : results)
        std::printf("%-18s %6d %9d %10lld %9.3f %9.3f %10.3f %12.0f %9.1f %10lld %8.1f %8.1f\n", r.name.c_str(),
                    r.format, r.measurements, static_cast<long long>(r.memoryBytes), r.seconds, r.cpuSeconds,
                    r.processCpuSeconds, r.PerSecond(), r.DadMbPerS(), static_cast<long long>(r.written), r.baselineMb,
                    r.peakMb);
    std::printf("\n");
}

// --- The other sensors' formats ----------------------------------------------------------------

// A synthetic raw file of one format: Measurements measurements of that format's records (the
// codes wander so that no two lines are alike), the recorder's ID memory holding only the
// schedule of the calibrated model-2 memory (one minute an interval) and its constants zero.
// Bank ends are not laid in: the counts are what the conversion read.
struct SensorCase {
    const char* name;
    int format;
    TLoggerType model;
    uint8_t firmware;
    int variant = 0;        // 3: the CT variant
    uint8_t intervalFlags = 0;
    uint8_t channel = 0;    // N of interval 1 (the heart-rate recorder's bursts)
    int32_t measurements = 1'000'000;
    uint32_t memoryBytes = 0; // the recorder's whole memory instead
};

// The model's calibration as recsim's calibrated recorders carry it, so that every polynomial
// works on real constants (zero constants would give one value for every code).
void WriteSensorCalibration(std::vector<uint8_t>& rid, const SensorCase& c) {
    switch (c.model) {
    case KvoCTDNr:
        recsim::WriteCtdCalibration(rid);
        break;
    case MoorlinCTDnr:
        recsim::WriteMoorlinCtdCalibration(rid);
        break;
    case KvoBirdNr:
        recsim::WriteLightCalibration(rid);
        break;
    case MoorlinLCnr:
        recsim::WriteLoadCalibration(rid);
        break;
    case KvoHeartNr:
    case KvoBrivoHRTnr:
        recsim::WriteHeartCalibration(rid, c.channel);
        break;
    case KvoSonicNr:
        recsim::WriteCalibration(rid, recsim::BrivoCalibration());
        break;
    default:
        break; // the Fumaro's words are its values
    }
}

std::vector<uint8_t> SensorImage(const SensorCase& c) {
    std::vector<uint8_t> rid(static_cast<std::size_t>(LoggerTypeTable[c.model].RidLength) + 1, 0);
    WriteSensorCalibration(rid, c);
    auto put = [&](int reg, int v) {
        if (static_cast<std::size_t>(reg) < rid.size())
            rid[static_cast<std::size_t>(reg)] = static_cast<uint8_t>(v);
    };
    put(18, 1), put(19, 10), put(20, 23), put(23, 8);           // 01.10.23 08:00:00
    put(64, 1);                                                 // one minute delay
    // Interval 1: 60 s, 65535 times, its flags and channel N in the layout of the firmware.
    put(66, c.intervalFlags), put(71, 0xFF), put(72, 0xFF);
    if (FirmwareAtLeast(c.firmware, LoggerWordIntervalMinFirmware[c.model]))
        put(67, 60), put(70, c.channel);
    else if (FirmwareAtLeast(c.firmware, LoggerFirmwareMinA[c.model]))
        put(67, 1), put(69, c.channel);
    else
        put(69, 1), put(68, c.channel);
    // The two-interval cycle: both of its intervals 60 s (a 0 s one is refused).
    if (LoggerMoorlinLayout[c.model])
        recsim::WriteStartSchedule(rid, *recsim::FindModel(static_cast<int>(c.model)), c.firmware);
    put(115, 1);
    return rid;
}

// Three bytes of two 12-bit words.
void Pair(std::vector<uint8_t>& d, int x, int y) {
    d.push_back(static_cast<uint8_t>(x & 255));
    d.push_back(static_cast<uint8_t>(y & 255));
    d.push_back(static_cast<uint8_t>(((y >> 8) << 4) | ((x >> 8) & 15)));
}

// The raw bytes and the ECG samples in them.
std::vector<uint8_t> SensorRecords(const SensorCase& c, int64_t& EcgSamples) {
    std::vector<uint8_t> d;
    EcgSamples = 0;
    const int32_t n = c.measurements;
    auto wander = [](int32_t i, int lo, int span) { return lo + static_cast<int>((i * 37) % span); };
    switch (c.format) {
    case 3:
    case 19:
        for (int32_t i = 0; i < (c.format == 19 ? n / 2 : n); ++i)
            Pair(d, wander(i, 600, 2000), wander(i, 1000, 2500));
        break;
    case 4:
        for (int32_t i = 0; i < n / 2; ++i) {
            Pair(d, wander(i, 600, 2000), wander(i, 500, 1500));
            Pair(d, wander(i + 1, 600, 2000), wander(i + 1, 500, 1500));
            Pair(d, wander(i, 1000, 2500), wander(i + 2, 1000, 2500));
        }
        break;
    case 8: {
        // Full records whose sound processor recorded nothing ("4"), in the sonic's banks of
        // the 64K map: a bank that holds its end count is filled up to its boundary, the
        // bytes the reader passes over there.
        int64_t inBank = 0;
        bool firstBank = true;
        for (int32_t i = 0; i < n; ++i) {
            Pair(d, wander(i, 600, 2000), wander(i, 500, 1500));
            d.push_back(52);
            inBank += 4;
            if (inBank >= (firstBank ? LoggerFirstBankSize64K[c.model] : 65533)) {
                const int64_t boundary = firstBank ? 210 : 255;
                d.insert(d.end(), static_cast<std::size_t>(((boundary - inBank) % 256 + 256) % 256), 0xFF);
                inBank = 0;
                firstBank = false;
            }
        }
        break;
    }
    case 10:
        Pair(d, 800, 300);
        for (int32_t i = 0; i < (n - 1) / 2; ++i)
            d.insert(d.end(), {static_cast<uint8_t>(i), 90, static_cast<uint8_t>(i + 7), 120, 0x99});
        break;
    case 12:
        for (int32_t i = 0; i < n; ++i)
            for (const int w : {9000 + i % 500, 800 + i % 700, 10000 + i % 900, 9200, 500 + i % 300}) {
                d.push_back(static_cast<uint8_t>(w & 255));
                d.push_back(static_cast<uint8_t>(w >> 8));
            }
        break;
    case 13:
    case 14:
        if (c.memoryBytes == 0) {
            for (int32_t i = 0; i < n; ++i)
                Pair(d, wander(i, 600, 2000), 0x400 | wander(i, 40, 150));
            break;
        }
        // Interval 1 with its burst bit and N = 3: the first heart record, then pair, burst,
        // heart record ... until the memory is full.
        Pair(d, 900, 72);
        for (int32_t i = 0; d.size() + 3 + 750 + 3 <= c.memoryBytes; ++i) {
            Pair(d, wander(i, 600, 2000), wander(i + 1, 600, 2000));
            for (int g = 0; g < 150; ++g)
                d.insert(d.end(), {static_cast<uint8_t>(g), static_cast<uint8_t>(i), 3, 4, 0x1B});
            EcgSamples += 600;
            Pair(d, wander(i, 600, 2000), 0x400 | wander(i, 40, 150));
        }
        break;
    case 18:
        for (int32_t i = 0; i < n; ++i)
            for (int b = 0; b < 16; ++b)
                d.push_back(static_cast<uint8_t>(i + b));
        break;
    default:
        break;
    }
    return d;
}

bool RunSensor(const SensorCase& c, const QString& folder, Result& r) {
    r.caseName = c.name;
    r.name = c.name;
    r.format = c.format;
    ResetProgram();
    auto presenter = std::make_shared<CountingPresenter>();
    SetMessagePresenter(presenter);
    EditionIndex = 2;
    ApplyEditionModelOverrides(2);
    RArrayOfLoggerType all;
    for (int m = 0; m < LoggerTypeCount; ++m)
        all.push_back(ToLoggerType(m));
    CreateCurrentLogger(all);
    CurrentLogger->SetLoggerType(c.model);
    CurrentLogger->Firmware = c.firmware;
    CurrentLogger->SetSerialNumber(123);
    CurrentLogger->SetSequenceNumber(1);
    CurrentLogger->UpdateRecorderName();
    CurrentLogger->ConnectedTVariant = c.variant != 0;
    CurrentRecorder().VariantIndex = static_cast<uint8_t>(c.variant);
    CurrentRecorder().MidSequenceText = QStringLiteral("1");
    DataFileFormatSettings() = TDataFileFormatSettings{.DP = 1};
    ApplyDateTimeFormat();
    CurrentRecorder().MidImage = SensorImage(c);
    CurrentRecorder().RidImage = CurrentRecorder().MidImage;

    const QString base = QDir(folder).filePath(QStringLiteral("1") + CurrentLogger->RecorderName);
    // CONVERSION_BENCH_MEASUREMENTS shrinks the synthetic files here too (not a whole memory).
    SensorCase sized = c;
    const int32_t wanted = qEnvironmentVariableIntValue("CONVERSION_BENCH_MEASUREMENTS");
    if (wanted > 0 && c.memoryBytes == 0)
        sized.measurements = std::min(wanted, c.measurements);
    if (!WriteCaseDad(base + QStringLiteral(".DAD"), SensorRecords(sized, r.ecgSamples), r))
        return false;
    const bool ok = TimedConversion(base, ConvertData, r);
    r.measurements = ConversionResults().MeasurementsRead;
    // Format 8's records lie in their banks: each one is read, none is taken for a recording.
    const bool whole = c.format != 8 || r.measurements == sized.measurements;
    if (!ok || r.measurements == 0 || !whole) {
        std::fprintf(stderr, "conversion bench: %s failed (result %d, %d boxes%s%s, %d measurements)\n",
                     r.name.c_str(), ok, presenter->count, presenter->count ? ", last: " : "",
                     qPrintable(presenter->last), r.measurements);
        return false;
    }
    TakeOutputs(folder, r);
    ResetProgram();
    return true;
}

} // namespace

// --- The GPS recorder ----------------------------------------------------------------------------

// Model 7 at firmware 17 (the new map) with its largest memory: recsim's GPS memory of triples
// and an acquisition after every 2nd slot, each with one code of a known position, converted by
// ConvertGpsData (.DAT, .DAB, .DAC, .OOR, .GPS, .POS, .AGF).
constexpr const char* GpsCase = "model7_gps";

bool RunGps(const QString& folder, Result& r) {
    r.caseName = GpsCase;
    r.name = GpsCase;
    r.format = 0;
    ResetProgram();
    auto presenter = std::make_shared<CountingPresenter>();
    SetMessagePresenter(presenter);
    constexpr int Firmware = 17;
    const int64_t capacity = LoggerMemoryBytes64K[KvoGPSNr];
    recsim::GpsScenario sc;
    sc.firmware = Firmware;
    sc.intervalMinutes = 10;
    sc.everyNth = 2;
    // A triple a slot and a 10-byte acquisition every 2nd: 8 bytes a measurement.
    sc.measurements = int32_t(capacity / 8);
    recsim::GpsMemory mem;
    for (;;) {
        sc.fixes.clear();
        for (int32_t k = 0; k < sc.measurements / 2; ++k) {
            recsim::GpsFix f;
            f.latitudeMinutes = double(k % 5400);
            f.north = k % 2 == 0;
            f.longitudeMinutes = double(k * 7 % 10800);
            f.east = k % 3 != 0;
            sc.fixes.push_back(f);
        }
        mem = recsim::GenerateGpsMemory(sc);
        if (int64_t(mem.bytes.size()) <= capacity)
            break;
        sc.measurements -= int32_t((int64_t(mem.bytes.size()) - capacity) / 8 + 1);
    }
    recsim::RecorderState s;
    s.model = KvoGPSNr;
    s.firmware = Firmware;
    s.serial = 123;
    s.rid = mem.image;
    UseRecorder(s, 0, false);
    LoadGpsCodeFormatFromMid();
    r.measurements = sc.measurements;
    const QString base = QDir(folder).filePath(QStringLiteral("1") + CurrentLogger->RecorderName);
    if (!WriteCaseDad(base + QStringLiteral(".DAD"), mem.bytes, r))
        return false;
    const bool ok = TimedConversion(base, ConvertGpsData, r);
    const TConversionResults& res = ConversionResults();
    const int positions = int(mem.positions.size());
    if (!ok || presenter->count > 0 || res.MeasurementsRead != r.measurements ||
        res.Gps.ReadPositions != positions) {
        std::fprintf(stderr,
                     "conversion bench: %s failed (result %d, %d boxes%s%s, %d of %d measurements, %d of %d "
                     "positions)\n",
                     r.name.c_str(), ok, presenter->count, presenter->count ? ", last: " : "",
                     qPrintable(presenter->last), res.MeasurementsRead, r.measurements, res.Gps.ReadPositions,
                     positions);
        return false;
    }
    TakeOutputs(folder, r);
    ResetProgram();
    return true;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    static const Case cases[] = {
        {"old_map", 12, false},
        {"new_map", 16, false},
        {"extended", 16, true},
        {"synthetic_6_5m", 16, true, SyntheticMeasurements, {20, 1, 2}},
        {Model0Case, 22, false, 0, {15}},
    };
    // CONVERSION_BENCH_CASE runs only the cases whose name holds it ("6_5m_f1"), or one of a
    // comma-separated list ("6_5m_f1,sensor_f8": a sensor format with its ratio).
    const QStringList onlyList =
        qEnvironmentVariable("CONVERSION_BENCH_CASE").split(u',', Qt::SkipEmptyParts);
    auto skipped = [&](const std::string& name) {
        if (onlyList.isEmpty())
            return false;
        for (const QString& part : onlyList)
            if (name.find(part.toStdString()) != std::string::npos)
                return false;
        return true;
    };
    const QString folder = dir.path();
    std::vector<Result> results;
    for (const Case& c : cases) {
        // The ratio cases: the 6.5-million file and format 15's memory, whose one conversion
        // takes a tenth of a second and so moves most with the load.
        const int rounds = c.measurements > 0 || std::string(c.name) == Model0Case ? RatioRounds : 1;
        std::vector<CaseRun> runs;
        for (int format : c.formats)
            if (!skipped(std::string(c.name) + "_f" + std::to_string(format)))
                runs.push_back([&c, format, &folder](Result& r) { return Run(c, format, folder, r); });
        if (!RunInRounds(runs, rounds, results))
            return 1;
    }

    // Format 1's best is kept apart (the later groups push into results) and put back after them.
    std::optional<Result> format1Best;
    for (const Result& r : results)
        if (r.name == "synthetic_6_5m_f1")
            format1Best = r;
    Yardstick yardstick;
    if (format1Best) {
        yardstick.best = &*format1Best;
        const Case& synthetic = *std::find_if(std::begin(cases), std::end(cases),
                                              [](const Case& c) { return c.measurements == SyntheticMeasurements; });
        yardstick.run = [&folder, &synthetic](Result& r) { return Run(synthetic, 1, folder, r); };
    }

    // The tilt, compass, 3-axis and inner-temperature formats: model 19's largest memory and a
    // million measurements of each format.
    static const MotionCase motionCases[] = {
        {"model19_full", 19, 14, 9, 0},
        {"synthetic_1m", 8, 4, 5, 1'000'000},
        {"synthetic_1m", 11, 4, 6, 1'000'000},
        {"synthetic_1m", 12, 3, 7, 1'000'000},
        {"synthetic_1m", 19, 14, 9, 1'000'000},
        {"synthetic_1m", 1, 1, 11, 1'000'000},
        {"synthetic_1m", 30, 1, 16, 1'000'000},
        {"synthetic_1m", 31, 1, 17, 1'000'000},
    };
    {
        std::vector<CaseRun> runs;
        for (const MotionCase& c : motionCases)
            if (!skipped(std::string(c.name) + "_f" + std::to_string(c.format)))
                runs.push_back([&c, &folder](Result& r) { return RunMotion(c, folder, r); });
        if (!RunInRounds(runs, RatioRounds, results, yardstick))
            return 1;
    }
    // The other sensors: a synthetic million-measurement file per format, and model 29 at
    // firmware 2 on its whole memory with ECG bursts between its heart records.
    static const SensorCase sensorCases[] = {
        {"sensor_f3", 3, KvoCTDNr, 14, 3},
        {"sensor_f4", 4, KvoCTDNr, 14},
        {"sensor_f8", 8, KvoSonicNr, 9},
        {"sensor_f10", 10, KvoBirdNr, 5},
        {"sensor_f12", 12, MoorlinCTDnr, 6},
        {"sensor_f13", 13, KvoHeartNr, 4},
        {"sensor_f14", 14, KvoBrivoHRTnr, 2},
        {"sensor_f18", 18, PTFumaroNr, 1},
        {"sensor_f19", 19, MoorlinLCnr, 1},
        {"model29_bursts_f14", 14, KvoBrivoHRTnr, 2, 0, 0x18, 3, 0, 131070},
    };
    std::vector<Result> sensorResults;
    {
        std::vector<CaseRun> runs;
        for (const SensorCase& c : sensorCases)
            if (!skipped(c.name))
                runs.push_back([&c, &folder](Result& r) { return RunSensor(c, folder, r); });
        if (!RunInRounds(runs, RatioRounds, sensorResults, yardstick))
            return 1;
    }
    // The GPS recorder's largest memory, in rounds as the ratio cases.
    std::vector<Result> gpsResults;
    if (!skipped(GpsCase) &&
        !RunInRounds({[&folder](Result& r) { return RunGps(folder, r); }}, RatioRounds, gpsResults, yardstick))
        return 1;
    if (format1Best)
        for (Result& r : results)
            if (r.name == format1Best->name)
                r = *format1Best;

    PrintTable("ConvertData of recorder-sim memories (calibrated model 2 in edition 2, model 0; upload), outputs to files",
               results);
    std::printf("meas./s: measurements read / wall time of ConvertData. CPU s: CPU time of the converting thread\n"
                "(helper threads not counted), proc CPU s: of the whole process. DAD MB/s: 10^6 bytes of .DAD text a second.\n"
                "RSS: resident before the conversion; peak: its high-water mark during it. Target: at least\n"
                "2,000,000 measurements/s for format 1 with the outputs written.\n\n");
    for (const Result& r : results)
        CaseFigures(r);

    int64_t ecgSamples = 0;
    double ecgSeconds = 0;
    for (const Result& r : sensorResults)
        if (r.ecgSamples > 0) {
            ecgSamples += r.ecgSamples;
            ecgSeconds += r.seconds;
        }
    if (!sensorResults.empty())
        PrintTable("ConvertData of synthetic files of the other sensors' formats (upload), outputs to files",
                   sensorResults);
    for (const Result& r : sensorResults) {
        CaseFigures(r);
        if (r.name == "sensor_f14")
            Figure("format14_measurements_per_s", r.PerSecond(), "measurements/s");
    }
    if (ecgSeconds > 0)
        Figure("format14_ecg_samples_per_s", static_cast<double>(ecgSamples) / ecgSeconds, "samples/s");

    std::optional<Result> gps;
    if (!gpsResults.empty()) {
        gps = gpsResults.front();
        PrintTable("ConvertGpsData of recorder-sim's GPS memory (model 7, firmware 17; upload), outputs to files",
                   gpsResults);
        CaseFigures(*gps);
    }

    const Result* format1 = nullptr;
    for (const Result& r : results)
        if (r.name == "synthetic_6_5m_f1")
            format1 = &r;
    if (format1) {
        Figure("measurements_per_s", format1->PerSecond(), "measurements/s");
        // Output bytes a second of each other format's largest case against format 1's, by wall
        // time and by the process's CPU time.
        auto ratios = [format1](const std::string& name, const Result& r) {
            Figure(name + "_vs_format1_output_ratio", r.WrittenPerS() / format1->WrittenPerS(), "ratio");
            if (r.processCpuSeconds > 0 && format1->processCpuSeconds > 0)
                Figure(name + "_vs_format1_output_ratio_cpu", r.WrittenPerCpuS() / format1->WrittenPerCpuS(),
                       "ratio");
        };
        for (const char* name : {"synthetic_6_5m_f20", "synthetic_6_5m_f2", "model0_burst_f15", "synthetic_1m_f5",
                                 "synthetic_1m_f6", "synthetic_1m_f7", "synthetic_1m_f9", "synthetic_1m_f11",
                                 "synthetic_1m_f16", "synthetic_1m_f17"})
            for (const Result& r : results)
                if (r.name == name)
                    ratios("format" + std::to_string(r.format), r);
        for (const Result& r : sensorResults)
            if (r.name.rfind("sensor_f", 0) == 0)
                ratios("format" + std::to_string(r.format), r);
        if (gps)
            ratios("gps", *gps);
    }
    for (const Result& r : results)
        if (r.name == "synthetic_1m_f9")
            Figure("format9_measurements_per_s", r.PerSecond(), "measurements/s");
    return 0;
}

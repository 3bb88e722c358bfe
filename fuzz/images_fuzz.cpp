// The image loaders and the writers that read the loaded images, for every model: ID-type files
// (.RID, .MID, .RBD, .MED), the RAM image (.MRD) and the clock file, then the register dumps,
// the recorder report (.RIT), the calibration reports (.RCI/.CAT) and the retrieval report
// (.MIT) from them, as a user who opens a recorder's files gets them.
//
// Input: model, firmware, flags, sequence number, the two writers to run, then the ID image and the RAM image (each
// made the model's length, the old length of its group, or a length of its own by the flags),
// then the clock file. Checks: a load takes exactly the file's bytes into registers 1..n and
// zeroes the rest, a refused load leaves the image as it was, a writer that fails says why.
#include "FuzzSupport.h"
#include "core/EstimateRecords.h"
#include "core/GlobalVariablesReset.h"
#include "core/RecorderBase.h"

#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "recorder/IdDecoding.h"
#include "core/LoggerType.h"
#include "link/Com4.h"
#include "recorder/CalibRanges.h"
#include "operations/CalibReports.h"
#include "recorder/ClockFiles.h"
#include "operations/Connect.h"
#include "recorder/ImageLoad.h"
#include "recorder/MemoryImages.h"
#include "operations/RecorderReport.h"
#include "recorder/RegisterDumps.h"
#include "recorder/RegisterNames.h"
#include "operations/RetrievalReport.h"
#include "platform/AppPaths.h"
#include "conversion/CalibrationConstants.h"
#include "conversion/SingleSpikeCorrection.h"
#include "support/AllModels.h"
#include "support/FakeShell.h"
#include "support/FixedEstimateServices.h"
#include "support/ImageBuilder.h"
#include "support/RecordingPresenter.h"

#include "recsim/ModelFacts.h"
#include "recsim/Presets.h"
#include "recorder/Recorder.h"
#include "conversion/RidCalibration.h"

#include <QDir>
#include <QString>
#include <cstdint>
#include <vector>

#include <algorithm>

namespace {

void resetAll() {
    ResetCom4ForTests();
    ResetCurrentLogger();
    ResetGlobalVariables();
    ResetMemoryImages();
    ResetClockFiles();
    ResetImageLoad();
    ResetConversionSettings();
    ResetCalibRanges();
    ResetConnect();
    ResetRecorderReport();
    ResetRetrievalReport();
    ResetIdDecoding();
    ResetLoggerTypeTables();
    ClearRegisterNames();
    AppPaths::reset();
}

// The file's bytes at the length the flags choose: the model's RidLength (or RamLength), the
// old length of its group, or Own bytes as they come.
std::vector<uint8_t> sized(FuzzInput& in, int Mode, int Length, int OldLength) {
    int n = Length;
    if (Mode == 1 && OldLength > 0)
        n = OldLength;
    else if (Mode >= 2)
        n = in.Word() % 3000;
    const auto src = in.Take(static_cast<size_t>(n));
    std::vector<uint8_t> bytes(src.begin(), src.end());
    bytes.resize(static_cast<size_t>(n), 0);
    return bytes;
}

// A successful load put the file into registers 1..n and zeroed the rest; a refused one left
// the image alone.
void checkLoad(bool Loaded, const std::vector<uint8_t>& Before, const std::vector<uint8_t>& After,
               const std::vector<uint8_t>& File, const char* What) {
    if (!Loaded) {
        FUZZ_CHECK(After == Before, std::string(What) + " changed by a refused load");
        return;
    }
    FUZZ_CHECK(After.size() == Before.size(), What);
    FUZZ_CHECK(File.size() + 1 <= After.size(), What);
    FUZZ_CHECK(std::equal(File.begin(), File.end(), After.begin() + 1), std::string(What) + " bytes");
    FUZZ_CHECK(std::all_of(After.begin() + 1 + static_cast<std::ptrdiff_t>(File.size()), After.end(),
                           [](uint8_t b) { return b == 0; }),
               std::string(What) + " tail");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzInit();
    ClearFuzzDir();
    resetAll();
    FuzzInput in(Data, Size);
    const TLoggerType model = ToLoggerType(in.Below(LoggerTypeCount));
    const uint8_t firmware = in.Byte();
    const uint8_t flags = in.Byte();
    const uint8_t sequence = in.Byte();
    // Two of the eight writers per input (each opens a buffered writer and an atomic file,
    // which would take most of an input's time if all ran).
    const uint8_t writers = in.Byte();
    const auto runs = [writers](int k) { return writers % 8 == k || (writers >> 3) % 8 == k; };

    FakeShell shell;
    FixedEstimateServices estimate;
    auto presenter = RecordingPresenter::Install();
    const QString dir = FuzzDir();
    AppPaths::setRoot(dir);
    CreateCurrentLogger(AllModels());
    CurrentLogger->SetLoggerType(model);
    CurrentLogger->Firmware = firmware;
    CurrentLogger->SetSerialNumber(123);
    CurrentLogger->SetSequenceNumber(sequence);
    CurrentLogger->UpdateRecorderName();
    CurrentRecorder().VariantIndex = static_cast<uint8_t>(flags >> 6);
    ResizeMemoryImages(model);
    SizeIoBuffer(model);
    CurrentRecorder().FirmwareText = QString::number(firmware);

    const int ridLength = LoggerTypeTable[model].RidLength;
    const auto group = OldRidLayoutGroupIndex(model);
    const int oldLength = group ? OldRidLengths[static_cast<std::size_t>(*group)] : 0;
    const std::vector<uint8_t> id = sized(in, flags & 3, ridLength, oldLength);
    const std::vector<uint8_t> ram = sized(in, (flags >> 2) & 3, LoggerTypeTable[model].RamLength, 0);
    const auto clk = in.Take(64);

    const QString base = dir + QLatin1Char('/') + CurrentLogger->RecorderName;
    CurrentRecorder().RidBase = base;
    CurrentRecorder().MidBase = dir + QLatin1Char('/') + QString::number(sequence) + CurrentLogger->RecorderName;
    CurrentRecorder().MidSequenceNumber = sequence;
    CurrentRecorder().MidSequenceText = QString::number(sequence);
    for (const char* ext : {".RID", ".RBD", ".MED", ".MDD", ".RDD"})
        FUZZ_CHECK(WriteFuzzFile(base + QLatin1String(ext), id), "scratch file");
    FUZZ_CHECK(WriteFuzzFile(CurrentRecorder().MidBase + QStringLiteral(".MID"), id), "scratch file");
    FUZZ_CHECK(WriteFuzzFile(base + QStringLiteral(".MRD"), ram), "scratch file");
    FUZZ_CHECK(WriteFuzzFile(base + QStringLiteral(".CLK"), clk), "scratch file");
    FUZZ_CHECK(WriteFuzzFile(CurrentRecorder().MidBase + QStringLiteral(".CLK"), clk), "scratch file");

    std::vector<uint8_t> before = CurrentRecorder().RidImage;
    checkLoad(LoadRidImage(base + QStringLiteral(".RID")), before, CurrentRecorder().RidImage, id, "RidImage");
    before = CurrentRecorder().MidImage;
    checkLoad(LoadMidImage(CurrentRecorder().MidBase + QStringLiteral(".MID")), before, CurrentRecorder().MidImage, id, "MidImage");
    before = CurrentRecorder().RbdImage;
    CurrentRecorder().RbdLoaded = LoadRbdImage(base + QStringLiteral(".RBD"));
    checkLoad(CurrentRecorder().RbdLoaded, before, CurrentRecorder().RbdImage, id, "RbdImage");
    before = CurrentRecorder().MedImage;
    checkLoad(LoadRegisterImage(base + QStringLiteral(".MED")), before, CurrentRecorder().MedImage, id, "MedImage");
    const std::vector<uint8_t> io = Form2.IoBuffer;
    if (!LoadRamImage(base + QStringLiteral(".MRD")))
        FUZZ_CHECK(Form2.IoBuffer == io, "IoBuffer changed by a refused load");
    else
        FUZZ_CHECK(CurrentRecorder().RamImageLength >= 0 && static_cast<size_t>(CurrentRecorder().RamImageLength) <= ram.size() &&
                       std::equal(ram.begin(), ram.begin() + CurrentRecorder().RamImageLength, Form2.IoBuffer.begin() + 1),
                   "IoBuffer bytes");
    ReadRidClkFile();
    ReadMidClkFile();

    // What an opened ID file sets up before its reports.
    ApplyRidVersionFlags();
    ApplyMidVersionFlags();
    SetSerialNumberFromRid();
    BuildRidHeaderTexts();
    CheckRidCrc();
    CalcMeasCountFromImage(CurrentRecorder().RidImage);
    const int nr = static_cast<int>(model);
    if (nr == 30 || (nr == 1 && firmware >= 2))
        LoadTicCalibration(CurrentRecorder().RidImage, QStringLiteral("RID"), CurrentRecorder().CalibSlots);
    else if (nr == 35)
        LoadLcCalibration(CurrentRecorder().RidImage, QStringLiteral("RID"), CurrentRecorder().CalibSlots);
    else
        LoadRidCalibration();
    EstimateResultsBase().NmsCalcResult = FixedEstimateServices::FixedResult();

    auto wrote = [](bool Ok, const QString& Error, const char* What) {
        FUZZ_CHECK(Ok || !Error.isEmpty(), std::string(What) + " failed without a reason");
    };
    if (runs(0))
        wrote(WriteMetFile(base + QStringLiteral(".MED")), RegisterDumpErrorText(), "MET");
    if (runs(1))
        wrote(WriteMdrFile(base + QStringLiteral(".MDD")), RegisterDumpErrorText(), "MDR");
    if (runs(2))
        wrote(WriteRdrFile(base + QStringLiteral(".RDD"), sequence, (flags & 0x10) != 0), RegisterDumpErrorText(),
              "RDR");
    if (runs(3))
        wrote(WriteDmdFile(base + QStringLiteral(".MED")), RegisterDumpErrorText(), "DMD");
    if (runs(4))
        wrote(WriteMrtFile(base + QStringLiteral(".MRD")), RegisterDumpErrorText(), "MRT");
    if (runs(5))
        wrote(WriteRitFile(CurrentRecorder(), true), RecorderReportErrorText(), "RIT");
    if (runs(6))
        wrote(WriteCalibReports(), CalibReportsErrorText(), "RCI/CAT");
    if (runs(7))
        wrote(WriteMitFile(CurrentRecorder(), (flags & 0x20) != 0), RetrievalReportErrorText(), "MIT");

    ResetMessagePresenter();
    resetAll();
    return 0;
}

std::vector<FuzzSeed> MakeFuzzSeeds() {
    FuzzInit();
    std::vector<FuzzSeed> seeds;
    // The simulator's own ID memory and RAM where it plays the model, an empty image of the
    // model's length elsewhere; each followed by a clock file of zeros.
    // Each writer runs on at least two of them: (k, k + 1) by index.
    const int models[] = {2, 6, 7, 13, 25, 30, 32, 35};
    for (int k = 0; k < 8; ++k) {
        const int m = models[k];
        std::vector<uint8_t> rid = ImageBuilder::ForModel(ToLoggerType(m)).Take();
        std::vector<uint8_t> ram(LoggerTypeTable[ToLoggerType(m)].RamLength + 1u, 0);
        uint8_t firmware = 14;
        if (recsim::FindModel(m)) {
            recsim::PresetOptions o;
            o.model = m;
            const recsim::RecorderState s = recsim::MakeRecorder(recsim::Preset::Measuring, o);
            rid = s.rid;
            ram = s.ram;
            firmware = s.firmware;
        }
        std::vector<uint8_t> bytes{static_cast<uint8_t>(m), firmware, 0x00, 7,
                                   static_cast<uint8_t>(k | ((k + 1) % 8) << 3)};
        bytes.insert(bytes.end(), rid.begin() + 1, rid.end());
        ram.resize(LoggerTypeTable[ToLoggerType(m)].RamLength + 1u, 0);
        bytes.insert(bytes.end(), ram.begin() + 1, ram.end());
        bytes.resize(bytes.size() + 32, 0);
        seeds.push_back({"model" + std::to_string(m), std::move(bytes)});
    }
    return seeds;
}

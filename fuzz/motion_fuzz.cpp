// ConvertData on the raw data of the tilt, compass, 3-axis and inner-temperature recorders
// (models 1, 8, 11, 12, 14, 17 to 20, 30, 31) and of the other sensors' recorders (6, 10, 13,
// 21, 22, 25, 26, 29, 32, 35): the ID image of the simulator's calibrated
// recorder where it has one (models 11, 12, 17 to 20), else zero constants with a sequence;
// axis ranges, angle switches and options, the magnetic flags and the interval flag byte from
// the input; then the input's bytes as the .DAD, one byte a line.
//
// After any conversion: no output holds a text that is not a number where one belongs ("nan",
// "inf"). After a success: no more data lines in the .DAT and .DAB than measurements saved, no
// more angle-file rows than measurements read.
#include "FuzzSupport.h"
#include "core/RecorderBase.h"
#include "core/UnitSettings.h"

#include "conversion/Conv.h"
#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "recorder/IdDecoding.h"
#include "core/LoggerType.h"
#include "core/VornMessage.h"
#include "recorder/CalibRanges.h"
#include "operations/Connect.h"
#include "recorder/MemoryImages.h"
#include "platform/Cp1252.h"
#include "platform/DateTime.h"
#include "support/AllModels.h"
#include "support/FakeWaitSink.h"
#include "support/ProgramState.h"
#include "support/RawFileBuilder.h"
#include "support/RecordingPresenter.h"

#include "recsim/Presets.h"
#include "recsim/ThreeAxis.h"
#include "recsim/TiltCompass.h"
#include "recorder/Recorder.h"
#include "conversion/RidCalibration.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <vector>

#include <array>
#include <cstdio>

namespace {

// The order is part of the input format: the first byte modulo 11 indexes this table, and the
// seeds store indices, not model numbers. Index 7 means model 19, so inserting or sorting entries
// would silently move the seeds to other models.
constexpr std::array<int, 11> Models{1, 8, 11, 12, 14, 17, 18, 19, 20, 30, 31};
// The other sensors' recorders (sound, light, conductivity, Fumaro, heart rate), chosen by a first
// byte from 0xC0 on, so the motion seeds keep their models.
constexpr std::array<int, 10> SensorModels{6, 10, 13, 21, 22, 25, 26, 29, 32, 35};

// A fixed clock, installed through SetNowFunction, keeps the output for a given input independent
// of when it is run.
TDateTime writingTime() {
    return EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
}

// The image is indexed by register number, so the zero-filled one is a byte longer than RidLength
// and element 0 stands before the first register. The start bytes go in after the sequence and
// land on elements 24 to 29, which needs an image of at least 30 bytes.
std::vector<uint8_t> idImage(int Model, uint8_t Firmware) {
    if (recsim::IsThreeAxisModel(Model) || recsim::IsTiltCompassModel(Model)) {
        recsim::PresetOptions o;
        o.model = Model;
        o.firmware = Firmware;
        o.calibrated = true;
        o.memoryBytes = 300;
        o.serial = 123;
        return recsim::MakeRecorder(recsim::Preset::Measuring, o).rid;
    }
    std::vector<uint8_t> rid(static_cast<std::size_t>(LoggerTypeTable[ToLoggerType(Model)].RidLength) + 1u,
                             0);
    recsim::WriteSequence(rid, recsim::CalibratedSequence{});
    const std::array<uint8_t, 6> start{23, 10, 1, 8, 1, 0}; // registers 24..29 of some models
    for (std::size_t i = 0; i < start.size(); ++i)
        rid[24 + i] = start[i];
    return rid;
}

// Counts what lies between CR LF pairs, leaving out '#' lines and empty pieces. The empty piece
// after the last CR LF is therefore not counted, and a last line without CR LF still is.
int dataLines(const QString& Path) {
    const std::vector<uint8_t> bytes = ReadFuzzFile(Path);
    const QByteArray text(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    int n = 0;
    for (const QString& l : Cp1252::toUnicode(text).split(QStringLiteral("\r\n")))
        if (!l.isEmpty() && !l.startsWith(u'#'))
            ++n;
    return n;
}

} // namespace

// One process runs many inputs over the same global recorder, logger and settings, so each run
// first clears the folder and the conversion state. It then reads the header fields in a fixed
// order, sets the globals from them, writes the rest as the .DAD, converts, and checks the files
// left behind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzInit();
    ClearFuzzDir();
    ResetConversionState();
    SetNowFunction(writingTime);
    auto presenter = RecordingPresenter::Install();
    auto wait = FakeWaitSink::Install();

    FuzzInput in(Data, Size);
    const uint8_t pick = in.Byte();
    // Below 0xC0 the byte picks from Models, from there on from SensorModels: 7 gives Models[7],
    // model 19, and 0xC3 gives SensorModels[3], model 21.
    const int model = pick < 0xC0 ? Models[pick % Models.size()] : SensorModels[(pick - 0xC0u) % SensorModels.size()];
    // Stored as firmware minus one, which is what the seed builder writes: a stored 4 becomes
    // firmware 5.
    const uint8_t firmware = static_cast<uint8_t>(1 + in.Below(16));
    const uint8_t flags = in.Byte();
    const uint8_t options = in.Byte();

    CreateCurrentLogger(AllModels());
    const TLoggerType m = ToLoggerType(model);
    CurrentLogger->SetLoggerType(m);
    CurrentLogger->Firmware = firmware;
    CurrentLogger->SetSerialNumber(static_cast<uint16_t>(in.Word() % 1000));
    CurrentLogger->SetSequenceNumber(1);
    // The file paths below are built from RecorderName, so it is refreshed after the type,
    // firmware, serial and sequence number are set.
    CurrentLogger->UpdateRecorderName();
    ResizeMemoryImages(m);
    CurrentRecorder().MidSequenceText = QStringLiteral("1");
    CurrentRecorder().MidImage = idImage(model, firmware);
    // The guard covers images too short to have element 66. The input byte is taken only inside
    // it, so for such a model all later fields start one byte earlier.
    if (CurrentRecorder().MidImage.size() > 66)
        CurrentRecorder().MidImage[66] = in.Byte(); // interval 1's flag byte
    // Both images hold the same bytes, flag byte included, before LoadRidCalibration runs.
    CurrentRecorder().RidImage = CurrentRecorder().MidImage;
    CurrentRecorder().MagBinTempCorrection = (flags & 0x01) != 0;
    CurrentRecorder().AccBinTempCorrection = (flags & 0x02) != 0;
    LoadRidCalibration();
    // Axis ranges of the input: spans of 0 and ranges upside down too.
    if (flags & 0x04) {
        // Written after LoadRidCalibration, so the input's values replace whatever it left there.
        // The twelve words are present only with flag 0x04 and move the later fields on by 24
        // bytes.
        for (std::size_t i = 0; i < 3; ++i) {
            CurrentRecorder().AxisOrigin[i] = in.Word();
            // The remainder keeps spans to 0..7, so a span of 0 turns up about once in eight words
            // instead of once in 65536.
            CurrentRecorder().AxisSpan[i] = in.Word() % 8;
            CurrentRecorder().MagAxisOrigin[i] = in.Word();
            CurrentRecorder().MagAxisSpan[i] = in.Word() % 8;
        }
    }
    TConvertDataArgs args;
    args.Reconversion = (flags & 0x08) != 0;
    ConversionSettings().AngleSwitches.NewOrigin = (options & 0x01) != 0;
    ConversionSettings().AngleSwitches.CompassNewOrigin = (options & 0x02) != 0;
    ConversionSettings().AngleSwitches.Adjust2D = (options & 0x04) != 0;
    ConversionSettings().AngleSwitches.Adjust3D = (options & 0x08) != 0;
    // A signed word in eighths gives -4096 to 4095.875 for the first axis: 0xFFFC is -4 and
    // becomes -0.5. The other two axes stay at 0.
    ConversionSettings().AngleAxisSettings.Adjust = {static_cast<int16_t>(in.Word()) / 8.0L, 0, 0};
    ConversionSettings().MagneticAxisSettings.Adjust[0] = static_cast<int16_t>(in.Word());
    // Lower and upper user limits are both 0, so DeriveAxisOrigins has to work from a range of no
    // width.
    if (options & 0x10) {
        ConversionSettings().AngleAxisSettings.UserMin = {0, 0, 0};
        ConversionSettings().AngleAxisSettings.UserMax = {0, 0, 0};
        DeriveAxisOrigins(ConversionSettings().AngleAxisSettings);
    }
    TMotionSettings& o = ConversionSettings().MotionSettings;
    // This bit and the next are inverted, as is flag 0x80 further down: an all-zero options byte
    // leaves these corrections on, so plain seeds go through them.
    o.SumCorrection90 = (options & 0x20) == 0;
    o.TiltCompensationOn = (options & 0x40) == 0;
    o.KeepHeadingOnBigTilt = o.KeepHeadingOnBadG = (options & 0x80) != 0;
    o.CompassBoundary = static_cast<int8_t>(in.Byte());
    o.CompassTiltOn = (flags & 0x10) != 0;
    o.CompassPitch = static_cast<int8_t>(in.Byte());
    o.CompassRoll = static_cast<int8_t>(in.Byte());
    o.UsePositionCorrection = (flags & 0x20) != 0;
    if (flags & 0x40) {
        // The word counts steps of two days, in seconds: 100 gives 17,280,000, or 200 days. The
        // two times are read independently, so either may be the earlier one.
        o.DeploymentSeconds = in.Word() * 86400.0L * 2;
        o.FieldBaseSeconds = in.Word() * 86400.0L * 2;
    }
    o.MagTempCorrectionOn = (flags & 0x80) == 0;
    // Shares option bit 0 with AngleSwitches.NewOrigin, so the two are on or off together.
    o.UseUserFieldReference = (options & 0x01) != 0;
    o.UserFieldReference = in.Word();
    AngleUnitSetting = {static_cast<uint8_t>(in.Below(3)), in.Below(4)};

    const QString base = QDir(FuzzDir()).filePath(QStringLiteral("1") + CurrentLogger->RecorderName);
    const auto raw = in.Rest();
    // Must follow every header read, since Rest takes all that is left. No .MID is written here;
    // the ID image is handed over in memory and args carries only the name.
    if (!RawFileBuilder::WriteBytes(base + QStringLiteral(".DAD"), raw))
        return 0;
    args.MeasurementFileName = base + QStringLiteral(".MID");
    TConversionOorRecords oor;
    // A refusal is a valid result. The text check below runs either way, because a refused
    // conversion may have left partial files.
    const bool ok = ConvertData(CurrentRecorder(), args, oor);
    if (FuzzVerbose())
        std::fprintf(stderr, "model %d fw %d: %s, %d measurements\n", model, firmware,
                     ok ? "converted" : "refused", ConversionResults().MeasurementsRead);

    for (const QString& name : QDir(FuzzDir()).entryList(QDir::Files)) {
        // The data files (the report's header names the scratch folder, whose name is random).
        static const QStringList data{"DAT", "DAB", "TNR", "ACC", "MNR", "MHN", "MAG", "BMD", "BTD", "A90"};
        if (!data.contains(name.section(u'.', -1)))
            continue;
        const std::vector<uint8_t> bytes = ReadFuzzFile(QDir(FuzzDir()).filePath(name));
        const QByteArray text(reinterpret_cast<const char*>(bytes.data()),
                              static_cast<qsizetype>(bytes.size()));
        for (const QByteArray& line : text.split('\n')) {
            // Header lines are free text, where a word such as "info" would match "inf".
            if (line.startsWith('#'))
                continue;
            // Lower case catches every spelling, such as "NaN" or "INF". The CR that splitting at
            // LF leaves on the line does not disturb the search.
            const QByteArray l = line.toLower();
            FUZZ_CHECK(!l.contains("nan") && !l.contains("inf"),
                       name.toStdString() + ": " + line.toStdString());
        }
    }
    // The counts are upper limits, as a conversion may write fewer lines than it saved. The .A90
    // is held to the measurements read, not to those saved.
    if (ok) {
        const TConversionResults& res = ConversionResults();
        FUZZ_CHECK(dataLines(base + QStringLiteral(".DAT")) <= res.MeasurementsSaved, "DAT lines");
        FUZZ_CHECK(dataLines(base + QStringLiteral(".DAB")) <= res.MeasurementsSaved, "DAB lines");
        if (QFile::exists(base + QStringLiteral(".A90"))) {
            FUZZ_CHECK(dataLines(base + QStringLiteral(".A90")) <= res.MeasurementsRead, "A90 rows");
        }
    }
    ResetConversionState();
    return 0;
}

std::vector<FuzzSeed> MakeFuzzSeeds() {
    // Model index, firmware, flags, options, serial, interval flag, adjustments, boundary,
    // pitch, roll, field reference, angle unit and decimals; then the raw bytes.
    const auto seed = [](int ModelIndex, uint8_t Firmware, uint8_t Flags, uint8_t Options,
                         std::vector<uint8_t> Raw) {
        // Must follow the order of reads in LLVMFuzzerTestOneInput for flags without 0x04 and
        // 0x40, which add words of their own. Words go low byte first: 123, 0 is serial 123, and
        // 0x9B, 0xCC is a field reference of 52379.
        std::vector<uint8_t> b{static_cast<uint8_t>(ModelIndex),
                               static_cast<uint8_t>(Firmware - 1),
                               Flags,
                               Options,
                               123,
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               10,
                               0,
                               0,
                               0x9B,
                               0xCC,
                               1,
                               2};
        b.insert(b.end(), Raw.begin(), Raw.end());
        return b;
    };
    const std::vector<uint8_t> tp{192, 0, 83};
    const std::vector<uint8_t> level{0, 64, 0, 64, 16, 103};
    const std::vector<uint8_t> mag{0xE0, 0x01, 0x98, 0xFE, 0x44, 0xFD};
    // Each round adds 3 + 6 + 6 = 15 bytes, so four rounds give 60.
    std::vector<uint8_t> magnetic;
    for (int i = 0; i < 4; ++i)
        for (const auto* part : {&tp, &level, &mag})
            magnetic.insert(magnetic.end(), part->begin(), part->end());
    std::vector<uint8_t> tilt;
    for (int i = 0; i < 4; ++i)
        tilt.insert(tilt.end(), {192, 0, 83, 244, 112, 105});
    // Four equal groups of six bytes, then six bytes of 255, 30 in all.
    std::vector<uint8_t> td;
    for (int i = 0; i < 4; ++i)
        td.insert(td.end(), {192, 3, 192, 3, 0, 5});
    td.insert(td.end(), {255, 255, 255, 255, 255, 255});
    // The number ending each name, or standing before its suffix, is the model that the index
    // selects. All indices are below 0xC0, so the SensorModels are reached only when the fuzzer
    // changes the first byte.
    return {
        {"magnetic_19", seed(7, 5, 0x01, 0x00, magnetic)},
        {"magnetic_19_zero_spans", seed(7, 5, 0x05, 0x3C, magnetic)},
        {"orsolt_20", seed(8, 3, 0x00, 0x00, magnetic)},
        {"tilt_17", seed(5, 5, 0x00, 0x00, tilt)},
        {"pr_11", seed(2, 4, 0x00, 0x04, tilt)},
        {"compass_12", seed(3, 2, 0x10, 0x06, tilt)},
        {"tilt3d_8", seed(1, 3, 0x00, 0x08, tilt)},
        {"td_31", seed(10, 1, 0x00, 0x00, td)},
        {"es_30", seed(9, 1, 0x00, 0x00, tilt)},
        {"gt_1", seed(0, 1, 0x00, 0x00, tilt)},
    };
}

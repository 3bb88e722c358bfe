// The simulator's calibrated measuring recorder read the way the program reads a real one: its
// constants through the program's Extended decoder and loader, its sequence through the
// schedule decoding, its memory through the raw reader with the bank steps, and every known
// value back through the converters within the resolution (half a code step at that value),
// then through the whole conversion (plus half the last decimal written). Also the
// simulator's bank layout against the raw-file builder the reader tests use, and the
// recorder-sim program's options for it.
#include "conversion/CalibrationConstants.h"
#include "conversion/Conv.h"
#include "conversion/ConversionSettings.h"
#include "conversion/ConversionState.h"
#include "conversion/MeasurementTime.h"
#include "conversion/OutOfRange.h"
#include "conversion/RawReader.h"
#include "conversion/UnitConversions.h"
#include "conversion/UtilConv.h"
#include "core/Checksums.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "recorder/IdDecoding.h"
#include "core/MB.h"
#include "core/SequenceServices.h"
#include "core/Statistics.h"
#include "link/Com4.h"
#include "link/Delay.h"
#include "recorder/CalibRanges.h"
#include "recorder/MemoryImages.h"
#include "platform/Cp1252.h"
#include "platform/DateTime.h"
#include "platform/Extended.h"
#include "platform/TextFile.h"
#include "support/AllModels.h"
#include "support/FakeWaitSink.h"
#include "support/RawFileBuilder.h"
#include "support/RecordingPresenter.h"
#include "support/SimProcess.h"
#include "support/TestFiles.h"
#include "core/EditionNames.h"
#include "core/GlobalVariablesReset.h"
#include "core/UnitSettings.h"
#include "core/LoggerType.h"

#include "recsim/Calibration.h"
#include "recsim/Extended10.h"
#include "recsim/Memory.h"
#include "recsim/Presets.h"
#include "recorder/Recorder.h"
#include "conversion/RidCalibration.h"

#include <QString>
#include <QTemporaryDir>
#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace {

using recsim::PhysicalValue;

class SimCalibratedTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        presenter = RecordingPresenter::Install();
    }
    void TearDown() override {
        ResetMessagePresenter();
        Reset();
    }
    static void Reset() {
        ResetCurrentLogger();
        ResetGlobalVariables();
        ResetConversionSettings();
        ResetCalRanges();
        ResetCalibRanges();
        ResetIdDecoding();
        ResetMemoryImages();
    }

    // The program's current recorder is the simulated one, its ID memory the MID and RID image.
    static void UseRecorder(const recsim::RecorderState& s) {
        RArrayOfLoggerType all;
        for (int m = 0; m < LoggerTypeCount; ++m)
            all.push_back(ToLoggerType(m));
        CreateCurrentLogger(all);
        CurrentLogger->SetLoggerType(KvoBrivoNr);
        CurrentLogger->Firmware = s.firmware;
        CurrentLogger->SerialNumber = s.serial;
        SizeIoBuffer(KvoBrivoNr);
        CurrentRecorder().MidImage = s.rid;
        CurrentRecorder().RidImage = s.rid;
    }

    static recsim::PresetOptions Calibrated(uint8_t firmware, uint32_t bytes, std::optional<uint8_t> pairs = {}) {
        recsim::PresetOptions o;
        o.calibrated = true;
        o.firmware = firmware;
        o.memoryBytes = bytes;
        o.serial = 123;
        o.seed = 11;
        o.pairChannel = pairs;
        return o;
    }

    std::shared_ptr<RecordingPresenter> presenter;
    QTemporaryDir dir;
};

} // namespace

// The simulator writes its constants with its own codec; the program's codec must read each
// back exactly and write the same bytes, and both refuse what is no number.
TEST_F(SimCalibratedTest, ExtendedCodecAgreesWithTheProgramsCodec) {
    std::vector<long double> values{0.0L, -0.0L, 1.0L, -10.0L, 0.03125L, 960.0L, 1.0L / 3, -2.5e-300L, 6.02e23L,
                                    1e4000L, -1e-4000L, std::numeric_limits<long double>::max()};
    const recsim::Calibration& cal = recsim::BrivoCalibration();
    for (const auto* set : {&cal.TemperatureSet(), &cal.PressureSet(), &cal.PressureTrefSet()})
        values.insert(values.end(), set->begin(), set->end());
    for (long double v : values) {
        SCOPED_TRACE(static_cast<double>(v));
        const auto ours = recsim::EncodeExtended(v);
        EXPECT_EQ(ours, EncodeExtended10(v));
        const auto back = DecodeExtended10(ours);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, v);
        EXPECT_EQ(std::signbit(*back), std::signbit(v));
        EXPECT_EQ(recsim::DecodeExtended(EncodeExtended10(v)), std::optional<long double>(v));
    }
    // -10 as the stored bytes show it: mantissa A0 00.. , exponent 4002 with the sign.
    EXPECT_EQ(recsim::EncodeExtended(-10.0L), (std::array<uint8_t, 10>{0, 0, 0, 0, 0, 0, 0, 0xA0, 0x02, 0xC0}));

    const long double specials[] = {std::numeric_limits<long double>::quiet_NaN(),
                                    std::numeric_limits<long double>::infinity(),
                                    -std::numeric_limits<long double>::infinity()};
    for (long double v : specials) {
        const auto bytes = recsim::EncodeExtended(v);
        EXPECT_EQ(bytes, EncodeExtended10(v));
        EXPECT_FALSE(DecodeExtended10(bytes).has_value());
        EXPECT_FALSE(recsim::DecodeExtended(bytes).has_value());
    }
    std::array<uint8_t, 10> unnormal{0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F}; // integer bit clear
    EXPECT_FALSE(recsim::DecodeExtended(unnormal).has_value());
    EXPECT_FALSE(recsim::DecodeExtended(std::span<const uint8_t>(unnormal).first(9)).has_value());
}

// What the calibrated preset writes into the ID memory is what the program loads: the three
// coefficient sets exactly, a reference temperature of about 20 °C, the calibration ranges
// (from the firmware that keeps them), the start, the interval and its channel flags, and a
// data address that counts the whole memory. The ID-memory CRC stays valid.
TEST_F(SimCalibratedTest, IdMemoryHoldsTheCalibrationAndSequenceTheProgramReads) {
    struct Case {
        uint8_t firmware;
        uint32_t bytes;
        bool flags;      // the interval channel flags count
        uint8_t channel; // the channel byte of interval 1
        bool ranges;     // the firmware reads the calibration ranges from the ID memory
    };
    const Case cases[] = {{12, 70000, false, 0, false}, {13, 70000, true, 3, false}, {16, 140000, true, 1, true}};
    const recsim::Calibration& cal = recsim::BrivoCalibration();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "firmware " << int(c.firmware));
        Reset();
        const recsim::RecorderState s = recsim::MakeRecorder(recsim::Preset::Measuring, Calibrated(c.firmware, c.bytes));
        ASSERT_EQ(s.memory.size(), c.bytes);
        EXPECT_EQ(CalcRidCrc(s.rid, KvoBrivoNr, RidCrcModelState{KvoBrivoNr, c.firmware}),
                  std::optional<uint16_t>(s.rid[30] | (s.rid[31] << 8)));
        UseRecorder(s);

        TConversionState state;
        EXPECT_TRUE(CheckCalibrationConstants(state));
        EXPECT_EQ(state.CorruptedConstantSets, 0);
        EXPECT_EQ(presenter->CallCount(), 0u);
        for (std::size_t i = 0; i < 12; ++i) {
            const long double zero = 0;
            EXPECT_EQ(state.TempCoeffs[i], i < 6 ? cal.TemperatureSet()[i] : zero) << i;
            EXPECT_EQ(state.PressCoeffs[i], i < 6 ? cal.PressureSet()[i] : zero) << i;
            EXPECT_EQ(state.PressTrefCoeffs[i], i < 6 ? cal.PressureTrefSet()[i] : zero) << i;
        }
        EXPECT_NEAR(static_cast<double>(state.ReferenceTemperature), static_cast<double>(cal.ReferenceCelsius()), 1e-12);
        EXPECT_NEAR(static_cast<double>(state.ReferenceTemperature), 20.0, 0.02);
        // Falling with the code, as the thermistor does: hot at the low codes.
        EXPECT_GT(EvalCalibPolynomial(state.TempCoeffs, 5, 1000), EvalCalibPolynomial(state.TempCoeffs, 5, 3000));

        TMeasurementTimeState time;
        EXPECT_EQ(LoadIntervalSchedule(time, CurrentRecorder(), false), 1);
        EXPECT_EQ(time.IntervalSeconds[1], 60);
        EXPECT_EQ(time.IntervalCounts[1], 100);
        EXPECT_EQ(HasIntervalChannelFlags(), c.flags);
        EXPECT_EQ(CurrentRecorder().IntervalChannels[1].Active, c.flags);
        EXPECT_EQ(CurrentRecorder().IntervalChannels[1].Primary, c.flags);
        EXPECT_EQ(CurrentRecorder().IntervalChannels[1].Channel, c.flags ? c.channel : 0);
        DecodeMidSchedule(false);
        EXPECT_EQ(CurrentRecorder().MidSchedule.Start.Year, 23);
        EXPECT_EQ(CurrentRecorder().MidSchedule.Start.Month, 10);
        EXPECT_EQ(CurrentRecorder().MidSchedule.Start.Day, 1);
        EXPECT_EQ(CurrentRecorder().MidSchedule.Start.Hour, 8);
        EXPECT_EQ(CurrentRecorder().MidSchedule.Start.Minute, 0);
        EXPECT_EQ(CurrentRecorder().MidSchedule.StartDelay, 60);

        LoadRidCalibration();
        EXPECT_EQ(CurrentRecorder().RangeInRid[RangeT], c.ranges);
        EXPECT_EQ(CurrentRecorder().RangeInRid[RangeP], c.ranges);
        if (c.ranges) {
            EXPECT_EQ(CurrentRecorder().TempCalRange.ValueAtMin, 75);
            EXPECT_EQ(CurrentRecorder().TempCalRange.ValueAtMax, -2);
            EXPECT_NEAR(CurrentRecorder().PressCalRange.ValueAtMin, 0.0, 0.01);
            EXPECT_NEAR(CurrentRecorder().PressCalRange.ValueAtMax, 10.0, 0.01);
            EXPECT_EQ(ConversionSettings().DvLimitMin[OorDvChannel::Temp][DvSourceRid], CurrentRecorder().TempCalRange.BinMin);
            EXPECT_EQ(ConversionSettings().DvLimitMax[OorDvChannel::Temp][DvSourceRid], CurrentRecorder().TempCalRange.BinMax);
        }

        CalcMeasCountFromImage(s.rid);
        EXPECT_EQ(CurrentRecorder().MemoryUsedBytes, static_cast<int32_t>(c.bytes)) << "the data address counts the bank ends too";
    }
}

// The simulator's generated memory and the raw-file builder (which takes the simulator's bank
// layout) give the same memory, with the bank-end bytes where they were worked out by hand.
TEST_F(SimCalibratedTest, BankEndBytesLieWhereTheRawFileBuilderPutsThem) {
    struct Case {
        uint8_t firmware;
        uint32_t bytes;
        std::vector<int64_t> bankEnds; // first bank-end byte of each bank end, and how many
        std::vector<int> counts;
    };
    const Case cases[] = {
        {12, 70000, {32448, 32448 + 32766}, {0, 1}},   // old map: bank 1 bare, then one byte
        {14, 100000, {32448, 65214, 97981}, {0, 1, 1}},
        {16, 140000, {65214, 130751}, {2, 0}},         // new map: two bytes after bank 1, then none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "firmware " << int(c.firmware));
        const recsim::GeneratedMemory g = recsim::GenerateMeasurements(*recsim::FindModel(2), c.firmware, c.bytes, 5);
        ASSERT_EQ(g.bytes.size(), c.bytes);
        RawFileBuilder b(KvoBrivoNr, c.firmware);
        EXPECT_EQ(b.AddGeneratedMeasurements(static_cast<int>(g.counts.size()), 5), g.counts);
        ASSERT_LE(b.Bytes().size(), g.bytes.size());
        EXPECT_TRUE(std::equal(b.Bytes().begin(), b.Bytes().end(), g.bytes.begin()));
        ASSERT_EQ(b.BankEnds().size(), c.bankEnds.size());
        for (std::size_t k = 0; k < c.bankEnds.size(); ++k) {
            EXPECT_EQ(b.BankEnds()[k].Offset, c.bankEnds[k]);
            EXPECT_EQ(b.BankEnds()[k].Count, c.counts[k]);
            for (int i = 0; i < c.counts[k]; ++i)
                EXPECT_EQ(g.bytes[static_cast<std::size_t>(c.bankEnds[k] + i)], recsim::kBankEndValue);
        }
        // The same records as one stream, only the bank-end bytes between them.
        const recsim::GeneratedMemory plain = recsim::GenerateMeasurements(c.bytes, 5);
        EXPECT_TRUE(std::equal(g.counts.begin(), g.counts.end(), plain.counts.begin()));
    }
    // A memory that ends inside a bank end holds its first bytes.
    const recsim::GeneratedMemory cut = recsim::GenerateMeasurements(*recsim::FindModel(2), 16, 65215, 5);
    EXPECT_EQ(cut.counts.size(), 21738u);
    EXPECT_EQ(cut.bytes.back(), recsim::kBankEndValue);
}

// The round trip: the calibrated memory read by the program's raw reader (bank steps of the
// model and map) and converted by its temperature and pressure converters with the constants
// it loaded from the ID memory gives back every known value within half a code step at that
// value. Pairs are read as temperature-only records hold them: second sample, first sample.
TEST_F(SimCalibratedTest, ConvertersGiveBackEveryValueWithinHalfACodeStep) {
    struct Case {
        const char* name;
        uint8_t firmware;
        uint32_t bytes;
        std::optional<uint8_t> pairs;
        int32_t banks; // banks the memory reaches
    };
    const Case cases[] = {
        {"old map", 12, 70000, {}, 3},
        {"old map, temperature-only pairs", 13, 70000, {}, 3},
        {"new map", 16, 140000, {}, 3},
        {"new map, pairs only", 16, 140000, 0, 3},
    };
    const recsim::Calibration& cal = recsim::BrivoCalibration();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        const recsim::PresetOptions options = Calibrated(c.firmware, c.bytes, c.pairs);
        const recsim::RecorderState s = recsim::MakeRecorder(recsim::Preset::Measuring, options);
        const std::vector<PhysicalValue> values = recsim::CalibratedValues(options);
        ASSERT_FALSE(values.empty());
        UseRecorder(s);
        TConversionState state;
        ASSERT_TRUE(CheckCalibrationConstants(state));

        const QString dad = dir.filePath(QStringLiteral("%1.DAD").arg(c.firmware));
        ASSERT_TRUE(RawFileBuilder::WriteBytes(dad, s.memory));
        TRawInput input;
        ASSERT_TRUE(input.open(dad));
        TextWriter dac;
        ASSERT_TRUE(dac.open(dir.filePath(QStringLiteral("listing.DAC"))));
        TRawReader reader(state.RawReader, input, dac, {KvoBrivoNr, c.firmware});
        TOOR tOor;
        TOOR pOor;

        double worstT = 0, worstP = 0; // error over half a code step
        int pairs = 0;
        int full = 0;
        int hot = 0;
        auto checkTemperature = [&](const PhysicalValue& v, uint16_t raw) {
            TTemperatureSample t;
            ConvertTemperatureSample(false, nullptr, v.number, t, false, false, tOor, false, raw, state);
            const long double half = cal.TemperatureHalfStep(v.celsius);
            const double e = static_cast<double>(std::fabs(t.Celsius - v.celsius) / half);
            EXPECT_LE(e, 1.0 + 1e-9) << "measurement " << v.number << ": " << static_cast<double>(t.Celsius)
                                     << " for " << v.celsius;
            worstT = std::max(worstT, e);
            hot += v.celsius >= 60;
            return t;
        };
        std::size_t k = 0;
        while (k < values.size()) {
            ASSERT_TRUE(reader.ReadRawGroup3(false)) << "measurement " << values[k].number;
            const auto& b = state.RawReader.RawBytes;
            const auto x = static_cast<uint16_t>(b[0] + (b[2] & 15) * 256);
            const auto y = static_cast<uint16_t>(b[1] + (b[2] >> 4) * 256);
            if (!values[k].bar) {
                ASSERT_LT(k + 1, values.size());
                ASSERT_FALSE(values[k + 1].bar) << "a pair holds two temperatures";
                checkTemperature(values[k], y);
                checkTemperature(values[k + 1], x);
                ++pairs;
                k += 2;
            } else {
                const PhysicalValue& v = values[k];
                const TTemperatureSample t = checkTemperature(v, x);
                TPressureResult p;
                TUtilConv::ConvertPressure(t.DvOut, state.PressTrefCoeffs, y, state.ReferenceTemperature,
                                           TUtilConv::LimitTemperature(v.number, false, t.Celsius, state),
                                           state.PressCoeffs, false, false, pOor, p, state);
                const long double half = cal.PressureHalfStep(*v.bar, t.Celsius);
                const double e = static_cast<double>(std::fabs(p.Value - *v.bar) / half);
                EXPECT_LE(e, 1.0 + 1e-9) << "measurement " << v.number << ": " << static_cast<double>(p.Value)
                                         << " bar for " << *v.bar;
                worstP = std::max(worstP, e);
                ++full;
                ++k;
            }
            reader.EndDacLine(values[k - 1].number);
            reader.BankStep();
        }
        // What is left is the start of a record the memory's end cut.
        int left = 0;
        uint8_t byte = 0;
        while (input.ReadByte(byte))
            ++left;
        EXPECT_LT(left, 3);
        EXPECT_EQ(state.RawReader.DacSectionNumber, c.banks) << "the memory crosses its bank ends";
        EXPECT_TRUE(dac.close());
        EXPECT_EQ(tOor.Dv.Detected, 0) << "every temperature code within full scale";
        EXPECT_EQ(pOor.Dv.Detected, 0);
        EXPECT_GT(hot, 1000) << "a pasteurisation run spends its time above 60 °C";
        EXPECT_EQ(pairs > 0, c.firmware == 13 || c.pairs.has_value());
        // Half a step is reached, not just a much smaller error: the inversion is the nearest code.
        EXPECT_GT(worstT, 0.9);
        if (full > 1000) {
            EXPECT_GT(worstP, 0.9);
        }
        // Measurement numbers run on without a gap.
        for (std::size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(values[i].number, static_cast<int32_t>(i + 1));
    }
}

namespace {

// The whole conversion of the simulated recorder's memory, as a retrieval runs it: the
// pasteurisation edition, an upload conversion with the constants of the MID image.
class SimCalibratedConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAll();
        EditionIndex = 2;
        ApplyEditionModelOverrides(2);
        CreateCurrentLogger(AllModels());
        TempUnitSetting = {0, 3};  // °C, 3 decimals
        PressUnitSetting = {0, 4}; // bar, 4 decimals
        PuUnitSetting = {2, 2};
        DataFileFormatSettings() = TDataFileFormatSettings{.DP = 1};
        ApplyDateTimeFormat();
        presenter = RecordingPresenter::Install();
        wait = FakeWaitSink::Install();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { ResetAll(); }

    static void ResetAll() {
        Delay.ResetForTests();
        ResetConversionGroupHandoff();
        ResetConversionResults();
        ResetMessagePresenter();
        ResetWaitWindowSink();
        ResetSequenceServices();
        ResetCurrentLogger();
        ResetCalRanges();
        ResetChannelStatistics();
        ResetConversionSettings();
        ResetDataFileFormat();
        ResetIdDecoding();
        ResetMemoryImages();
        ResetLoggerTypeTables();
        ResetGlobalVariables();
    }

    // The recorder as the connect sequence leaves it, its ID memory also the measurement's.
    void UseRecorder(const recsim::RecorderState& s) {
        CurrentLogger->SetLoggerType(KvoBrivoNr);
        CurrentLogger->Firmware = s.firmware;
        CurrentLogger->SetSerialNumber(s.serial);
        CurrentLogger->SetSequenceNumber(1);
        CurrentLogger->UpdateRecorderName();
        CurrentRecorder().MidSequenceText = QStringLiteral("1");
        CurrentRecorder().MidImage = s.rid;
        CurrentRecorder().RidImage = s.rid;
    }

    QString Path(const QString& ext) const { return dir.filePath(QStringLiteral("1M0123.") + ext); }

    std::shared_ptr<RecordingPresenter> presenter;
    std::shared_ptr<FakeWaitSink> wait;
    QTemporaryDir dir;
};

// "dd.mm.yy hh:nn:ss" of the n-th measurement: the first at 01.10.23 08:01:00, one a minute.
QString MeasurementTimeText(int32_t n) {
    const int64_t minutes = 8 * 60 + n; // since 01.10.23 00:00
    int y = 0, m = 0, d = 0;
    DecodeDate(EncodeDate(2023, 10, 1) + static_cast<double>(minutes / 1440), y, m, d);
    const int64_t inDay = minutes % 1440;
    return QStringLiteral("%1.%2.%3 %4:%5:00")
        .arg(d, 2, 10, QChar(u'0'))
        .arg(m, 2, 10, QChar(u'0'))
        .arg(y % 100, 2, 10, QChar(u'0'))
        .arg(inDay / 60, 2, 10, QChar(u'0'))
        .arg(inDay % 60, 2, 10, QChar(u'0'));
}

} // namespace

// The simulator's memory across its bank ends, in both maps and with temperature-only pairs,
// converted as a retrieval converts it: one data line per known value, at its time, with the
// temperature and pressure within half a code step plus half the last written decimal, "____"
// where a pair holds no pressure, and nothing out of range.
TEST_F(SimCalibratedConversionTest, ConversionGivesBackEveryValueWithinTheResolution) {
    struct Case {
        const char* name;
        uint8_t firmware;
        uint32_t bytes;
        std::optional<uint8_t> pairs;
        bool tVariant = false;
    };
    const Case cases[] = {
        // Past the end of bank 2 (old map) or bank 1 (new map).
        {"old map", 12, 66000, {}},
        {"old map, temperature-only pairs", 13, 66000, {}},
        {"new map", 16, 66000, {}},
        {"new map, pairs with channel byte 4", 16, 66000, 4},
        {"new map, temperature-only variant", 16, 66000, {}, true},
    };
    const recsim::Calibration& cal = recsim::BrivoCalibration();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetConversionResults();
        recsim::PresetOptions o;
        o.calibrated = true;
        o.firmware = c.firmware;
        o.memoryBytes = c.bytes;
        o.serial = 123;
        o.seed = 29;
        o.pairChannel = c.pairs;
        o.temperatureOnly = c.tVariant;
        const recsim::RecorderState s = recsim::MakeRecorder(recsim::Preset::Measuring, o);
        const std::vector<PhysicalValue> values = recsim::CalibratedValues(o);
        UseRecorder(s);
        // As the connect sequence reads register 1: 16 is the temperature-only variant.
        EXPECT_EQ(s.rid[1], c.tVariant ? 16 : 0);
        CurrentLogger->ConnectedTVariant = c.tVariant;
        CurrentRecorder().VariantIndex = c.tVariant ? 1 : 0;
        ASSERT_TRUE(RawFileBuilder::WriteBytes(Path(QStringLiteral("DAD")), s.memory));

        TConvertDataArgs args;
        args.MeasurementFileName = Path(QStringLiteral("MID"));
        TConversionOorRecords oor;
        ASSERT_TRUE(ConvertData(CurrentRecorder(), args, oor));
        EXPECT_EQ(presenter->CallCount(), 0u);
        EXPECT_EQ(ConversionResults().ConversionFormat, c.tVariant ? 1 : 20);
        EXPECT_EQ(ConversionResults().MeasurementsRead, static_cast<int32_t>(values.size()));
        EXPECT_EQ(oor.TempOor.Dv.Detected + oor.PressOor.Dv.Detected, 0);

        QStringList dat = Cp1252::toUnicode(ReadFileBytes(Path(QStringLiteral("DAT")))).split(QStringLiteral("\r\n"));
        dat.removeIf([](const QString& l) { return l.isEmpty() || l.startsWith(u'#'); });
        ASSERT_EQ(dat.size(), static_cast<qsizetype>(values.size()));
        int tOnly = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const PhysicalValue& v = values[i];
            const QStringList f = dat[static_cast<qsizetype>(i)].split(u'\t');
            // Number, time, temperature, PU, and unless the variant: pressure and CO2.
            ASSERT_EQ(f.size(), c.tVariant ? 4 : 6) << dat[static_cast<qsizetype>(i)].toStdString();
            ASSERT_EQ(f[0].toInt(), v.number);
            ASSERT_EQ(f[1], MeasurementTimeText(v.number)) << "measurement " << v.number;
            const double t = f[2].toDouble();
            ASSERT_LE(std::fabs(t - v.celsius), static_cast<double>(cal.TemperatureHalfStep(v.celsius)) + 0.0005 + 1e-9)
                << "measurement " << v.number << ": " << f[2].toStdString() << " for " << v.celsius;
            if (!v.bar) {
                ++tOnly;
                if (!c.tVariant) {
                    ASSERT_EQ(f[3], QStringLiteral("____")) << "measurement " << v.number;
                    ASSERT_EQ(f[5], QStringLiteral("____"));
                }
                continue;
            }
            const long double codeCelsius = cal.Celsius(cal.TemperatureCode(v.celsius));
            const double p = f[3].toDouble();
            ASSERT_LE(std::fabs(p - *v.bar), static_cast<double>(cal.PressureHalfStep(*v.bar, codeCelsius)) + 0.00005 + 1e-9)
                << "measurement " << v.number << ": " << f[3].toStdString() << " bar for " << *v.bar;
        }
        EXPECT_EQ(tOnly > 0, c.firmware == 13 || c.pairs.has_value() || c.tVariant);
        if (c.tVariant) {
            EXPECT_EQ(tOnly, static_cast<int>(values.size()));
        }
        // The listing shows the banks the memory reaches.
        const int banks = c.firmware < 16 ? 3 : 2;
        EXPECT_TRUE(ReadFileBytes(Path(QStringLiteral("DAC"))).contains(QStringLiteral("------------  %1  ------------").arg(banks).toLatin1()));
    }
}

// recorder-sim serves the calibrated recorder the tests build: the same ID memory, read with
// command 6 (echo, acknowledge, the registers); the options that do not fit are refused.
TEST(RecorderSimCalibrated, ProgramServesTheCalibratedIdMemory) {
    // The calibration date pinned to the in-process one (the program's own follows the wall clock).
    SimProcess sim({"--preset", "measuring", "--calibrated", "--firmware", "13", "--t-pairs", "5", "--memory",
                    "40000", "--seed", "4", "--serial", "123", "--calibration-date", "09.10.23"});
    ASSERT_TRUE(sim.OpenPort());
    recsim::PresetOptions o;
    o.calibrated = true;
    o.firmware = 13;
    o.pairChannel = 5;
    o.memoryBytes = 40000;
    o.seed = 4;
    o.serial = 123;
    const recsim::RecorderState expected = recsim::MakeRecorder(recsim::Preset::Measuring, o);
    sim.Exchange({0x00}, 1);
    EXPECT_EQ(sim.Exchange({6}, 1), std::vector<uint8_t>{6});
    EXPECT_EQ(sim.Exchange({0x55}, 319), std::vector<uint8_t>(expected.rid.begin() + 1, expected.rid.end()));
    sim.Exchange({0xCC}, 0);

    const std::vector<std::vector<std::string>> refused = {
        {"--preset", "idle", "--calibrated"},                                  // needs the measuring preset
        {"--preset", "measuring", "--t-pairs", "3"},                          // pairs need --calibrated
        {"--preset", "measuring", "--calibrated", "--model", "5"},            // model 2 only
        {"--preset", "measuring", "--calibrated", "--firmware", "12", "--t-pairs", "3"}, // no flags yet
        {"--preset", "measuring", "--t-variant"},                                        // needs --calibrated
        {"--preset", "measuring", "--calibrated", "--t-variant", "--t-pairs", "3"},      // a variant has no pairs
    };
    for (const auto& args : refused) {
        SimProcess refusing(args);
        EXPECT_EQ(refusing.ExitCode(SimProcess::WaitMs), 2) << args.back();
    }
}

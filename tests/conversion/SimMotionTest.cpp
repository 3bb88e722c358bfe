// The simulator's calibrated 3-axis recorders (models 17 to 20) converted as a retrieval
// converts them: the constants, axis ranges and field reference read from the ID memory by the
// program's loaders, the memory across its bank ends by the raw reader, and every known value
// back from the data file within the resolution: temperature and pressure within half a code
// step plus half the last decimal, tilt angles within 0.02 degree (a count of 1/10000 g) plus
// half the last decimal, heading and inclination within half a degree plus 0.2 (a count of
// 1/1000 of the field), the field's floor within 60 nT.
#include "SensorFixtures.h"
#include "core/UnitSettings.h"

#include "recsim/Calibration.h"
#include "recsim/ModelFacts.h"
#include "recsim/ThreeAxis.h"

#include <cmath>
#include <optional>

namespace {

using recsim::PhysicalValue;
using SimMotionTest = sensorfixture::SimConversionTest;

// The measuring preset of the model: Bytes of memory (the preset's own without), serial 123.
recsim::PresetOptions preset(int Model, std::optional<uint8_t> Firmware, std::optional<uint32_t> Bytes,
                             uint64_t Seed, uint16_t Serial = 123) {
    recsim::PresetOptions o;
    o.model = Model;
    o.firmware = Firmware;
    o.memoryBytes = Bytes;
    o.serial = Serial;
    o.seed = Seed;
    return o;
}

} // namespace

TEST_F(SimMotionTest, ConversionGivesBackEveryValueWithinTheResolution) {
    struct Case {
        int Model;
        uint8_t Firmware;
    };
    const recsim::Calibration& cal = recsim::BrivoCalibration();
    for (const Case& c : {Case{17, 5}, Case{18, 3}, Case{19, 5}, Case{19, 4}, Case{19, 14}, Case{20, 3}}) {
        SCOPED_TRACE(QStringLiteral("model %1 firmware %2").arg(c.Model).arg(c.Firmware).toStdString());
        const recsim::PresetOptions o = preset(c.Model, c.Firmware, 140000, 17); // into the third memory bank
        std::vector<PhysicalValue> values;
        TConversionOorRecords oor;
        ASSERT_TRUE(ConvertCalibrated(o, values, oor));
        ASSERT_GT(values.size(), 9000u);
        EXPECT_EQ(presenter->CallCount(), 0u);
        EXPECT_EQ(ConversionResults().ConversionFormat, 9);
        EXPECT_EQ(ConversionResults().MeasurementsRead, static_cast<int32_t>(values.size()));

        const QStringList dat = DataLines(QStringLiteral("DAT"));
        ASSERT_EQ(dat.size(), static_cast<qsizetype>(values.size()));
        const int columns = c.Model == 17 ? 7 : c.Model == 18 ? 9 : 11;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const PhysicalValue& v = values[i];
            const QString& line = dat[static_cast<qsizetype>(i)];
            const QStringList f = line.split(u'\t');
            ASSERT_EQ(f.size(), columns) << line.toStdString();
            ASSERT_EQ(f[0].toInt(), v.number);
            ASSERT_TRUE(Near(f, 2, v.celsius, double(cal.TemperatureHalfStep(v.celsius)) + 0.005 + 1e-9));
            const long double codeCelsius = cal.Celsius(cal.TemperatureCode(v.celsius));
            ASSERT_TRUE(
                Near(f, 3, *v.bar, double(cal.PressureHalfStep(*v.bar, codeCelsius)) + 0.0005 + 1e-9));
            ASSERT_TRUE(Near(f, 4, *v.angleX, 0.025));
            ASSERT_TRUE(Near(f, 5, *v.angleY, 0.025));
            ASSERT_TRUE(Near(f, 6, *v.angleZ, 0.025));
            if (v.heading) {
                ASSERT_TRUE(Near(f, 7, *v.heading, 0.7));
            }
            if (v.inclination) {
                ASSERT_TRUE(Near(f, 9, *v.inclination, 0.7));
            }
            if (v.field && c.Model == 19 && c.Firmware >= 5) { // the recorder's field reference scales it
                ASSERT_TRUE(Near(f, 10, *v.field, 60));
            }
        }
        // The listing shows the third bank the memory reaches.
        EXPECT_TRUE(ReadFileBytes(Path(QStringLiteral("DAC"))).contains("------------  3  ------------"));
        // The angle file has a row per measurement.
        const QStringList a90 = DataLines(QStringLiteral("A90"));
        EXPECT_EQ(a90.size(), static_cast<qsizetype>(values.size()));
        TearDown();
        SetUp();
    }
}

// The P&R and compass recorders: pitch and roll, or the heading, back from the data file; the
// compass at both of its heading rules (below firmware 2 and from it), both in the older memory
// map and in the 64K one (the preset's firmware 14).
TEST_F(SimMotionTest, TiltAndCompassGiveBackTheirAngles) {
    struct Case {
        int Model;
        std::optional<uint8_t> Firmware;
    };
    const recsim::Calibration& cal = recsim::BrivoCalibration();
    for (const Case& c : {Case{11, 2}, Case{11, {}}, Case{12, 1}, Case{12, 2}, Case{12, {}}}) {
        const int model = c.Model;
        SCOPED_TRACE(
            QStringLiteral("model %1 firmware %2").arg(model).arg(c.Firmware.value_or(0)).toStdString());
        const recsim::PresetOptions o = preset(model, c.Firmware, 140000, 5); // into the third memory bank
        std::vector<PhysicalValue> values;
        TConversionOorRecords oor;
        ASSERT_TRUE(ConvertCalibrated(o, values, oor));
        ASSERT_GT(values.size(), 20000u);
        EXPECT_EQ(presenter->CallCount(), 0u);
        EXPECT_EQ(ConversionResults().ConversionFormat, model == 11 ? 6 : 7);
        const QStringList dat = DataLines(QStringLiteral("DAT"));
        ASSERT_EQ(dat.size(), static_cast<qsizetype>(values.size()));
        for (std::size_t i = 0; i < values.size(); ++i) {
            const PhysicalValue& v = values[i];
            const QString& line = dat[static_cast<qsizetype>(i)];
            const QStringList f = line.split(u'\t');
            ASSERT_EQ(f.size(), 6) << line.toStdString();
            ASSERT_TRUE(Near(f, 2, v.celsius, double(cal.TemperatureHalfStep(v.celsius)) + 0.005 + 1e-9));
            if (model == 11) {
                ASSERT_TRUE(Near(f, 4, *v.angleX, 0.105));
                ASSERT_TRUE(Near(f, 5, *v.angleY, 0.105));
            } else {
                ASSERT_TRUE(Near(f, 4, *v.heading, 0.6));
            }
        }
        EXPECT_EQ(oor.AngleOor[0].Dv.Detected + oor.AngleOor[0].Uv.Detected, 0);
        EXPECT_TRUE(ReadFileBytes(Path(QStringLiteral("DAC"))).contains("------------  3  ------------"));
        TearDown();
        SetUp();
    }
}

// The Moorlin TD: temperature, pressure and inner temperature of its 16-bit records.
TEST_F(SimMotionTest, TdGivesBackItsValues) {
    const recsim::Calibration& cal = recsim::BrivoCalibration();
    const recsim::PresetOptions o = preset(31, {}, {}, 9);
    std::vector<PhysicalValue> values;
    TConversionOorRecords oor;
    ASSERT_TRUE(ConvertCalibrated(o, values, oor));
    ASSERT_EQ(values.size(), 500u);
    EXPECT_EQ(presenter->CallCount(), 0u);
    EXPECT_EQ(ConversionResults().ConversionFormat, 17);
    const QStringList dat = DataLines(QStringLiteral("DAT"));
    ASSERT_EQ(dat.size(), static_cast<qsizetype>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        const PhysicalValue& v = values[i];
        const QString& line = dat[static_cast<qsizetype>(i)];
        const QStringList f = line.split(u'\t');
        ASSERT_EQ(f.size(), 5) << line.toStdString();
        // One a minute from the start, 01.10.23 08:01:00.
        if (v.number == 2) {
            ASSERT_EQ(f[1], QStringLiteral("01.10.23 08:02:00"));
        }
        ASSERT_TRUE(Near(f, 2, v.celsius, double(cal.TemperatureHalfStep(v.celsius)) + 0.005 + 1e-9));
        const long double codeCelsius = cal.Celsius(cal.TemperatureCode(v.celsius));
        ASSERT_TRUE(
            Near(f, 3, *v.bar, 2 * double(cal.PressureHalfStep(*v.bar, codeCelsius)) + 0.0005 + 1e-9));
        ASSERT_TRUE(Near(f, 4, *v.innerCelsius, 1.0 / 64 + 0.005 + 1e-9));
    }
    EXPECT_EQ(DataLines(QStringLiteral("BTD")).size(), 500);
}

// A TD memory of erased records only (every byte 255) holds no measurement to write: the
// conversion fails, saying so, and the data file converted before stays as it was.
TEST_F(SimMotionTest, TdMemoryOfErasedRecordsReplacesNothing) {
    std::vector<PhysicalValue> values;
    TConversionOorRecords oor;
    ASSERT_TRUE(ConvertCalibrated(preset(31, {}, {}, 9), values, oor));
    const QByteArray dat = ReadFileBytes(Path(QStringLiteral("DAT")));
    ASSERT_FALSE(dat.isEmpty());
    ASSERT_TRUE(RawFileBuilder::WriteBytes(Path(QStringLiteral("DAD")),
                                           std::vector<uint8_t>(6 * values.size(), 255)));
    TConvertDataArgs args;
    args.MeasurementFileName = Path(QStringLiteral("MID"));
    EXPECT_FALSE(ConvertData(CurrentRecorder(), args, oor));
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("DAT"))), dat);
    ASSERT_EQ(presenter->CallCount(), 1u);
    EXPECT_EQ(presenter->Calls().back().Caption, QStringLiteral("Conversion Error"));
    EXPECT_EQ(presenter->Calls().back().Text,
              QStringLiteral("Every record in ") + Path(QStringLiteral("DAD")) +
                  QStringLiteral(" is erased (all its bytes 255), so no measurement is written.\rTerminating "
                                 "conversion!"));
}

// A ranged reconversion whose range holds erased records only says that it is the range's
// records: measurements 1 to 4 hold values, 5 to 8 are erased (six bytes 255 each). A range
// past the last record is named as far as the records reach (from 6 to 8).
TEST_F(SimMotionTest, TdRangeOfErasedRecordsSaysItIsTheRangesRecords) {
    std::vector<PhysicalValue> values;
    TConversionOorRecords oor;
    recsim::PresetOptions o = preset(31, {}, {}, 9);
    ASSERT_TRUE(ConvertCalibrated(o, values, oor));
    const QByteArray dat = ReadFileBytes(Path(QStringLiteral("DAT")));
    o.calibrated = true;
    std::vector<uint8_t> memory = recsim::MakeRecorder(recsim::Preset::Measuring, o).memory;
    ASSERT_GE(memory.size(), 24u);
    memory.resize(24);
    memory.resize(48, 255);
    ASSERT_TRUE(RawFileBuilder::WriteBytes(Path(QStringLiteral("DAD")), memory));
    for (const TConvertRange range : {TConvertRange{false, 6, 8}, TConvertRange{false, 6, 20}}) {
        SCOPED_TRACE(range.ToMeasurement);
        ConversionSettings().ConvertRange = range;
        TConvertDataArgs args;
        args.MeasurementFileName = Path(QStringLiteral("MID"));
        args.Reconversion = true;
        const std::size_t boxes = presenter->CallCount();
        EXPECT_FALSE(ConvertData(CurrentRecorder(), args, oor));
        EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("DAT"))), dat);
        ASSERT_EQ(presenter->CallCount(), boxes + 1);
        EXPECT_EQ(presenter->Calls().back().Caption, QStringLiteral("Conversion Error"));
        EXPECT_EQ(
            presenter->Calls().back().Text,
            QStringLiteral("Every record from 6 to 8 in ") + Path(QStringLiteral("DAD")) +
                QStringLiteral(" is erased (all its bytes 255), so no measurement is written.\rTerminating "
                               "conversion!"));
    }
    // Measurements 3 to 6 reach the records with values: their two rows are written.
    ConversionSettings().ConvertRange = {false, 3, 6};
    TConvertDataArgs args;
    args.MeasurementFileName = Path(QStringLiteral("MID"));
    args.Reconversion = true;
    EXPECT_TRUE(ConvertData(CurrentRecorder(), args, oor));
    EXPECT_EQ(DataLines(QStringLiteral("DAT")).size(), 2);
    ConversionSettings().ConvertRange = {};
}

// The Moorlin 3D (format 5, both angle conversions) and the logic P&R (format 6 in its channel
// cycle, an absent channel keeping its measurement number): every angle back from the data file.
TEST_F(SimMotionTest, MoorlinTiltAndLogicPitchRollGiveBackTheirAngles) {
    struct Case {
        int Model;
        uint8_t Firmware;
        double AngleTolerance; // a count's angle where the angles wander, plus half the last decimal
    };
    const recsim::Calibration& cal = recsim::BrivoCalibration();
    for (const Case& c : {Case{8, 3, 0.045 + 0.005}, Case{8, 4, 0.06 + 0.005}, Case{14, 2, 0.1 + 0.005},
                          Case{14, 4, 0.1 + 0.005}}) {
        SCOPED_TRACE(QStringLiteral("model %1 firmware %2").arg(c.Model).arg(c.Firmware).toStdString());
        AngleDecimals = 2; // model 8 shows X and Z with these
        const recsim::PresetOptions o =
            preset(c.Model, c.Firmware, 140000, 11); // into the third 32K bank, the second 64K one
        std::vector<PhysicalValue> values;
        TConversionOorRecords oor;
        ASSERT_TRUE(ConvertCalibrated(o, values, oor));
        ASSERT_GT(values.size(), c.Model == 8 ? 20000u : 10000u);
        EXPECT_EQ(presenter->CallCount(), 0u);
        EXPECT_EQ(ConversionResults().ConversionFormat, c.Model == 8 ? 5 : 6);
        const QStringList dat = DataLines(QStringLiteral("DAT"));
        ASSERT_EQ(dat.size(), static_cast<qsizetype>(values.size()));
        bool gap = false;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const PhysicalValue& v = values[i];
            gap = gap || (i > 0 && v.number > values[i - 1].number + 1);
            const QString& line = dat[static_cast<qsizetype>(i)];
            const QStringList f = line.split(u'\t');
            ASSERT_EQ(f.size(), 6) << line.toStdString();
            ASSERT_EQ(f[0].toInt(), v.number) << line.toStdString();
            ASSERT_TRUE(Near(f, 2, v.celsius, double(cal.TemperatureHalfStep(v.celsius)) + 0.005 + 1e-9));
            if (c.Model == 8) {
                ASSERT_TRUE(Near(f, 3, *v.angleX, c.AngleTolerance));
                ASSERT_TRUE(Near(f, 4, *v.angleY, c.AngleTolerance));
                ASSERT_TRUE(Near(f, 5, *v.angleZ, c.AngleTolerance));
            } else {
                const long double codeCelsius = cal.Celsius(cal.TemperatureCode(v.celsius));
                ASSERT_TRUE(
                    Near(f, 3, *v.bar, double(cal.PressureHalfStep(*v.bar, codeCelsius)) + 0.0005 + 1e-9));
                ASSERT_TRUE(Near(f, 4, *v.angleX, c.AngleTolerance));
                ASSERT_TRUE(Near(f, 5, *v.angleY, c.AngleTolerance));
            }
        }
        // The channel cycle left channels out: their numbers are skipped, not reused.
        EXPECT_EQ(gap, c.Model == 14);
        EXPECT_TRUE(ReadFileBytes(Path(QStringLiteral("DAC"))).contains("------------  2  ------------"));
        TearDown();
        SetUp();
    }
}

// The Moorlin GT (format 11 below firmware 2, the pressure corrected with the inner temperature;
// format 16 from it) and the ES (format 16, with its serial correction from serial 6):
// temperature, pressure and inner temperature of both samples of each record.
TEST_F(SimMotionTest, MoorlinInnerTemperatureRecordersGiveBackTheirValues) {
    struct Case {
        int Model;
        uint8_t Firmware;
        uint16_t Serial;
        int Format;
    };
    const recsim::Calibration& cal = recsim::BrivoCalibration();
    for (const Case& c :
         {Case{1, 1, 123, 11}, Case{1, 2, 123, 16}, Case{30, 1, 5, 16}, Case{30, 2, 123, 16}}) {
        SCOPED_TRACE(QStringLiteral("model %1 firmware %2 serial %3")
                         .arg(c.Model)
                         .arg(c.Firmware)
                         .arg(c.Serial)
                         .toStdString());
        const recsim::PresetOptions o =
            preset(c.Model, c.Firmware, 100000, 13, c.Serial); // into the fourth bank
        std::vector<PhysicalValue> values;
        TConversionOorRecords oor;
        ASSERT_TRUE(ConvertCalibrated(o, values, oor));
        ASSERT_GT(values.size(), 20000u);
        EXPECT_EQ(presenter->CallCount(), 0u);
        EXPECT_EQ(ConversionResults().ConversionFormat, c.Format);
        const QStringList dat = DataLines(QStringLiteral("DAT"));
        ASSERT_EQ(dat.size(), static_cast<qsizetype>(values.size()));
        for (std::size_t i = 0; i < values.size(); ++i) {
            const PhysicalValue& v = values[i];
            const QString& line = dat[static_cast<qsizetype>(i)];
            const QStringList f = line.split(u'\t');
            ASSERT_EQ(f.size(), 5) << line.toStdString();
            ASSERT_EQ(f[0].toInt(), v.number) << line.toStdString();
            if (c.Format == 11) {
                ASSERT_TRUE(Near(f, 2, v.celsius, double(cal.TemperatureHalfStep(v.celsius)) + 0.005 + 1e-9));
                const long double inner = -10 + std::lround((*v.innerCelsius + 10) * 32) / 32.0L;
                ASSERT_TRUE(Near(f, 3, *v.bar, double(cal.PressureHalfStep(*v.bar, inner)) + 0.0005 + 1e-9));
            } else {
                // A code is (0.5 + 2e-6 code) / 4 °C, at most 0.127 below code 4095, and 1/1000 V
                // (about 1/1000 bar).
                ASSERT_TRUE(Near(f, 2, v.celsius, 0.0635 + 0.005 + 1e-9));
                ASSERT_TRUE(Near(f, 3, *v.bar, 0.00055 + 0.0005 + 1e-9));
            }
            ASSERT_TRUE(Near(f, 4, *v.innerCelsius, 1.0 / 64 + 0.005 + 1e-9));
        }
        EXPECT_TRUE(ReadFileBytes(Path(QStringLiteral("DAC"))).contains("------------  4  ------------"));
        TearDown();
        SetUp();
    }
}

// The simulator keeps its own table of the recorders it plays: each row agrees with the
// program's, so a slip on either side shows here rather than as a recorder that will not talk.
TEST(SimModelFacts, AgreeWithTheProgramsModelTable) {
    for (int model = 0; model < LoggerTypeCount; ++model) {
        const recsim::ModelFacts* f = recsim::FindModel(model);
        if (!f)
            continue;
        SCOPED_TRACE(model);
        const TLoggerType t = ToLoggerType(model);
        const TRec& rec = LoggerTypeTable[t];
        EXPECT_EQ(f->codeA, LoggerEpIdCodesA[t]);
        EXPECT_EQ(f->codeB, LoggerEpIdCodesB[t]);
        EXPECT_EQ(f->baud, rec.Baud);
        EXPECT_EQ(f->altBaud, LoggerHasAltBaud[t] ? LoggerAltBaud[t] : 0u);
        EXPECT_EQ(f->ridLength, rec.RidLength);
        EXPECT_EQ(f->settingsLength, rec.SettingsLength);
        EXPECT_EQ(f->ramLength, rec.RamLength);
        EXPECT_EQ(f->crcPos, rec.CrcPos);
        EXPECT_EQ(f->confirmCmd, rec.ConfirmCmd);
        EXPECT_EQ(f->writeCmd, rec.WriteCmd);
        EXPECT_EQ(f->boxFamily, LoggerBoxFamily[t]);
        EXPECT_EQ(f->powerCycle, LoggerPowerCycle[t]);
        EXPECT_EQ(f->ackedIdRead, LoggerAckedIdRead[t]);
        EXPECT_EQ(f->moorlinLayout, LoggerMoorlinLayout[t]);
        EXPECT_EQ(f->firmwareMinA, LoggerFirmwareMinA[t]);
        EXPECT_EQ(f->wordIntervalMinFirmware, LoggerWordIntervalMinFirmware[t]);
        EXPECT_EQ(f->crc16MinFirmware, LoggerCrc16MinFirmware[t]);
        EXPECT_EQ(f->bank64kMinFirmware, LoggerBank64KMinFirmware[t]);
        EXPECT_EQ(f->memoryBytes, rec.MemoryBytes);
    }
}

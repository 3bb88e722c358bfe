// The simulator's calibrated memories of the other sensors' recorders converted as a retrieval
// converts them: the constants read from the ID memory by the program's loaders, the memory
// across its bank ends by the raw reader, and every known value back from the data file within
// half a code step plus half the last decimal written.
#include "SensorFixtures.h"
#include "conversion/Conv.h"
#include "conversion/ConversionSettings.h"
#include "conversion/MeasurementTime.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "recorder/IdDecoding.h"
#include "recorder/CalibRanges.h"
#include "operations/Connect.h"
#include "recorder/MemoryImages.h"
#include "platform/Cp1252.h"
#include "support/AllModels.h"
#include "support/FakeWaitSink.h"
#include "support/ProgramState.h"
#include "support/RawFileBuilder.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"
#include "core/UnitSettings.h"
#include "core/LoggerType.h"
#include "core/RecorderBase.h"

#include "recsim/Ctd.h"
#include "recsim/FumaroMemory.h"
#include "recsim/HeartMemory.h"
#include "recsim/LightMemory.h"
#include "recsim/LoadMemory.h"
#include "recsim/ModelFacts.h"
#include "recsim/Presets.h"
#include "recsim/SoundMemory.h"
#include "recorder/Recorder.h"

#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include <cmath>
#include <map>

namespace {

using recsim::PhysicalValue;

using SimSensorTest = sensorfixture::SimConversionTest;

} // namespace

// The load recorder: two loads a group, the second sample first, across the bank ends of a
// larger memory too. Tolerance: half a code step (1/32) plus half the last decimal (0.005).
TEST_F(SimSensorTest, LoadRecorderGivesBackEveryLoad) {
    for (const uint32_t bytes : {3000u, 140000u}) {
        SCOPED_TRACE(bytes);
        recsim::PresetOptions o;
        o.model = 35;
        o.calibrated = true;
        o.memoryBytes = bytes;
        o.serial = 123;
        o.seed = 5;
        const recsim::RecorderState s = recsim::MakeRecorder(recsim::Preset::Measuring, o);
        const std::vector<PhysicalValue> values = recsim::CalibratedValues(o);
        ASSERT_GE(values.size(), bytes / 3 * 2 - 8);
        UseRecorder(s);
        ASSERT_TRUE(RawFileBuilder::WriteBytes(Path(QStringLiteral("DAD")), s.memory));
        TConvertDataArgs args;
        args.MeasurementFileName = Path(QStringLiteral("MID"));
        TConversionOorRecords oor;
        ASSERT_TRUE(ConvertData(CurrentRecorder(), args, oor));
        EXPECT_EQ(presenter->CallCount(), 0u);
        EXPECT_EQ(ConversionResults().ConversionFormat, 19);
        const std::vector<QStringList> dat = DataRows(QStringLiteral("DAT"));
        const std::vector<QStringList> dab = DataRows(QStringLiteral("DAB"));
        ASSERT_EQ(dat.size(), values.size());
        ASSERT_EQ(dab.size(), values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            const PhysicalValue& v = values[i];
            ASSERT_EQ(dat[i].size(), 3) << dat[i].join(u'|').toStdString();
            ASSERT_EQ(dat[i][0].toInt(), v.number);
            ASSERT_LE(std::fabs(dat[i][2].toDouble() - *v.load), 1.0 / 32 + 0.005 + 1e-9)
                << "measurement " << v.number << ": " << dat[i][2].toStdString() << " for " << *v.load;
            // The raw code is the one the simulator stored.
            ASSERT_EQ(dab[i][2].toInt(), recsim::LoadCode(*v.load)) << "measurement " << v.number;
        }
        TearDown();
        SetUp();
    }
}

// The bird recorder without light flags: the first record's three-byte group, then full
// measurements two to a five-byte group. Tolerances: temperature half a code step (1/64 °C)
// plus 0.005; light half the step of its code at the value plus 0.05. A minute apart from
// 01.10.23 08:01:00, with the schedule in the layout below firmware level A (4) and at it (5).
TEST_F(SimSensorTest, BirdRecorderGivesBackTemperatureAndLight) {
    for (const uint8_t firmware : {uint8_t{4}, uint8_t{5}}) {
        SCOPED_TRACE(int{firmware});
        recsim::PresetOptions o;
        o.model = 22;
        o.calibrated = true;
        o.firmware = firmware;
        o.serial = 123;
        o.seed = 3;
        const recsim::RecorderState s = recsim::MakeRecorder(recsim::Preset::Measuring, o);
        const std::vector<PhysicalValue> values = recsim::CalibratedValues(o);
        // 3 + 599 * 5 = 2998 bytes: 1 + 2 * 599 measurements.
        ASSERT_EQ(values.size(), 1199u);
        UseRecorder(s);
        ASSERT_TRUE(RawFileBuilder::WriteBytes(Path(QStringLiteral("DAD")), s.memory));
        TConvertDataArgs args;
        args.MeasurementFileName = Path(QStringLiteral("MID"));
        TConversionOorRecords oor;
        ASSERT_TRUE(ConvertData(CurrentRecorder(), args, oor));
        EXPECT_EQ(presenter->CallCount(), 0u);
        EXPECT_EQ(ConversionResults().ConversionFormat, 10);
        const std::vector<QStringList> dat = DataRows(QStringLiteral("DAT"));
        const std::vector<QStringList> dab = DataRows(QStringLiteral("DAB"));
        ASSERT_EQ(dat.size(), values.size());
        ASSERT_EQ(dab.size(), values.size());
        EXPECT_EQ(dat[0][1], QStringLiteral("01.10.23 08:01:00"));
        // Measurement 1199: 08:00 + 1199 min = 08:00 + 19 h 59 min, the next day 03:59.
        EXPECT_EQ(dat[1198][1], QStringLiteral("02.10.23 03:59:00"));
        for (std::size_t i = 0; i < values.size(); ++i) {
            const PhysicalValue& v = values[i];
            const QStringList& f = dat[i];
            ASSERT_EQ(f.size(), 4) << f.join(u'|').toStdString();
            ASSERT_EQ(f[0].toInt(), v.number);
            ASSERT_LE(std::fabs(f[2].toDouble() - v.celsius), 1.0 / 64 + 0.005 + 1e-9)
                << "measurement " << v.number << ": " << f[2].toStdString() << " for " << v.celsius;
            ASSERT_LE(std::fabs(f[3].toDouble() - *v.lux),
                      double(recsim::BirdLightHalfStep(*v.lux)) + 0.05 + 1e-9)
                << "measurement " << v.number << ": " << f[3].toStdString() << " for " << *v.lux;
            ASSERT_EQ(dab[i][2].toInt(), recsim::BirdTemperatureCode(v.celsius))
                << "measurement " << v.number;
            ASSERT_EQ(dab[i][3].toInt(), recsim::BirdLightCode(*v.lux)) << "measurement " << v.number;
        }
        TearDown();
        SetUp();
    }
}

// The Fumaro: its words come back exactly, in the data set's order (w1, w2, w0, w3..w7), from
// the preset's memory and from one past the first two banks of the regular map (32034 + 32766
// bytes), where a bank step would eat data; the cut last record adds nothing.
TEST_F(SimSensorTest, FumaroGivesBackEveryWord) {
    for (const uint32_t bytes : {0u, 70008u}) {
        SCOPED_TRACE(bytes);
        recsim::PresetOptions o;
        o.model = 32;
        o.calibrated = true;
        o.serial = 123;
        o.seed = 11;
        recsim::RecorderState s = recsim::MakeRecorder(recsim::Preset::Measuring, o);
        std::vector<PhysicalValue> values;
        if (bytes == 0) {
            values = recsim::CalibratedValues(o);
            ASSERT_EQ(values.size(), 3000u / 16); // 187 records and 8 bytes
        } else {
            s.memory = recsim::GenerateFumaroMemory(bytes, o.seed, &values).bytes;
            ASSERT_EQ(values.size(), 4375u); // 70000 / 16, and 8 bytes
        }
        UseRecorder(s);
        ASSERT_TRUE(RawFileBuilder::WriteBytes(Path(QStringLiteral("DAD")), s.memory));
        TConvertDataArgs args;
        args.MeasurementFileName = Path(QStringLiteral("MID"));
        TConversionOorRecords oor;
        ASSERT_TRUE(ConvertData(CurrentRecorder(), args, oor));
        for (const auto& c : presenter->Calls())
            ADD_FAILURE() << "box: " << c.Text.toStdString();
        EXPECT_EQ(ConversionResults().ConversionFormat, 18);
        const std::vector<QStringList> dab = DataRows(QStringLiteral("DAB"));
        ASSERT_EQ(dab.size(), values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            const std::array<uint16_t, 8>& w = *values[i].words;
            QStringList expected{QString::number(values[i].number)};
            for (const std::size_t k : {1u, 2u, 0u, 3u, 4u, 5u, 6u, 7u})
                expected << QString::number(w[k]);
            QStringList got = dab[i];
            ASSERT_GE(got.size(), 2);
            got.removeAt(1); // the date-time
            ASSERT_EQ(got, expected) << "record " << values[i].number;
        }
        // From its start, 01.10.23 08:01:00.
        EXPECT_EQ(dab.front().value(1), QStringLiteral("01.10.23 08:01:00"));
        TearDown();
        SetUp();
    }
}

// The heart-rate recorders: heart records (T, rate and quality index), with bursts the pairs
// between them and an ECG burst to each later heart record (format 14 before it, 13 after it).
// Temperatures within half a code step (1/64 °C) plus 0.005; rates, quality indexes and every
// sample exactly, in the order recorded, in .HAT and .HAS.
TEST_F(SimSensorTest, HeartRateRecordersGiveBackRatesAndBursts) {
    struct Case {
        int Model;
        uint8_t Firmware;
        uint8_t N; // channel byte: a heart record every N measurements; 0 heart records only
        int Format;
    };
    const Case cases[] = {{23, 4, 3, 13}, {23, 5, 3, 14}, {26, 1, 5, 14}, {29, 2, 3, 14}, {29, 2, 0, 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "model " << c.Model << " firmware " << int(c.Firmware) << " N "
                                          << int(c.N));
        recsim::PresetOptions o;
        o.model = c.Model;
        o.calibrated = true;
        o.firmware = c.Firmware;
        o.pairChannel = c.N;
        o.serial = 123;
        o.seed = 7;
        const recsim::RecorderState s = recsim::MakeRecorder(recsim::Preset::Measuring, o);
        const recsim::HeartMemory known =
            recsim::GenerateHeartMemory(c.Format, c.N, recsim::kMeasuringBytes, o.seed);
        ASSERT_EQ(known.values.size(), recsim::CalibratedValues(o).size());
        ASSERT_EQ(known.bytes, s.memory);
        // 3000 bytes: with N = 3 the first record, then (pair, burst, heart) units of 756 bytes.
        if (c.N == 3) {
            ASSERT_EQ(known.bursts.size(), 3u);
        }
        UseRecorder(s);
        ASSERT_TRUE(RawFileBuilder::WriteBytes(Path(QStringLiteral("DAD")), s.memory));
        TConvertDataArgs args;
        args.MeasurementFileName = Path(QStringLiteral("MID"));
        TConversionOorRecords oor;
        ASSERT_TRUE(ConvertData(CurrentRecorder(), args, oor));
        for (const auto& box : presenter->Calls())
            ADD_FAILURE() << "box: " << box.Text.toStdString();
        EXPECT_EQ(ConversionResults().ConversionFormat, c.Format);
        const std::vector<QStringList> dat = DataRows(QStringLiteral("DAT"));
        const std::vector<QStringList> dab = DataRows(QStringLiteral("DAB"));
        ASSERT_EQ(dat.size(), known.values.size());
        ASSERT_EQ(dab.size(), known.values.size());
        EXPECT_EQ(dat[0][1], QStringLiteral("01.10.23 08:01:00"));
        for (std::size_t i = 0; i < known.values.size(); ++i) {
            const PhysicalValue& v = known.values[i];
            const QStringList& f = dat[i];
            ASSERT_EQ(f.size(), 5) << f.join(u'|').toStdString();
            ASSERT_EQ(f[0].toInt(), v.number);
            ASSERT_LE(std::fabs(f[2].toDouble() - v.celsius), 1.0 / 64 + 0.005 + 1e-9)
                << "measurement " << v.number << ": " << f[2].toStdString() << " for " << v.celsius;
            ASSERT_EQ(dab[i][2].toInt(), recsim::HeartTemperatureCode(v.celsius)) << "measurement " << v.number;
            if (v.heartRate) {
                ASSERT_EQ(f[3], QString::number(*v.heartRate)) << "measurement " << v.number;
                ASSERT_EQ(f[4], QString::number(*v.qualityIndex)) << "measurement " << v.number;
                ASSERT_EQ(dab[i][3].toInt(), *v.qualityIndex * 1024 + *v.heartRate);
            } else {
                ASSERT_EQ(f.mid(3), (QStringList{QStringLiteral("____"), QStringLiteral("____")}))
                    << "measurement " << v.number;
            }
        }
        // Every burst's samples, listed under its heart record's number in both files.
        for (const QString& ext : {QStringLiteral("HAT"), QStringLiteral("HAS")}) {
            SCOPED_TRACE(ext.toStdString());
            std::vector<recsim::HeartBurstKnown> got;
            for (const QStringList& f : DataRows(ext)) {
                ASSERT_GE(f.size(), 3) << f.join(u'|').toStdString();
                const int number = f.front().toInt();
                if (got.empty() || got.back().number != number)
                    got.push_back({number, {}});
                got.back().samples.push_back(f.back().toInt());
            }
            ASSERT_EQ(got.size(), known.bursts.size());
            for (std::size_t b = 0; b < got.size(); ++b) {
                EXPECT_EQ(got[b].number, known.bursts[b].number);
                EXPECT_EQ(got[b].samples, known.bursts[b].samples) << "burst " << b;
            }
        }
        TearDown();
        SetUp();
    }
}

// The sound recorders: temperature and pressure through the model-2 calibration, the sound
// column's count of valid (1) and invalid (-10) recordings, and every recording's samples in
// its .SFS file (after its count, divisor and empty line) and in order in the measurement's
// .SSD. Tolerances as the model-2 round trip: half a code step plus half the last decimal.
// The sonic's firmware 8 writes its channel-flag byte in the sound column and makes no sound
// files.
TEST_F(SimSensorTest, SoundRecordersGiveBackValuesAndRecordings) {
    struct Case {
        int Model;
        uint8_t Firmware;
        int PerMeasurement;
    };
    // Firmware 8 first: the folder the others make stays absent until then.
    const Case cases[] = {{13, 8, 0}, {13, 9, 4}, {13, 7, 1}, {21, 1, 1}};
    const recsim::Calibration& cal = recsim::BrivoCalibration();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "model " << c.Model << " firmware " << int(c.Firmware));
        recsim::PresetOptions o;
        o.model = c.Model;
        o.calibrated = true;
        o.firmware = c.Firmware;
        o.serial = 123;
        o.seed = 9;
        // Two measurements of each status from firmware 9 (four recordings, 1608 bytes).
        o.memoryBytes = 8000;
        const recsim::RecorderState s = recsim::MakeRecorder(recsim::Preset::Measuring, o);
        const recsim::SoundMemory known = recsim::GenerateSoundMemory(c.Model, c.Firmware, 8000, o.seed);
        ASSERT_EQ(known.bytes, s.memory);
        ASSERT_EQ(known.values.size(), recsim::CalibratedValues(o).size());
        ASSERT_GE(known.recordings.size(), 4u * c.PerMeasurement);
        UseRecorder(s);
        ASSERT_TRUE(RawFileBuilder::WriteBytes(Path(QStringLiteral("DAD")), s.memory));
        TConvertDataArgs args;
        args.MeasurementFileName = Path(QStringLiteral("MID"));
        TConversionOorRecords oor;
        ASSERT_TRUE(ConvertData(CurrentRecorder(), args, oor));
        for (const auto& box : presenter->Calls())
            ADD_FAILURE() << "box: " << box.Text.toStdString();
        EXPECT_EQ(ConversionResults().ConversionFormat, 8);
        const std::vector<QStringList> dat = DataRows(QStringLiteral("DAT"));
        ASSERT_EQ(dat.size(), known.values.size());
        EXPECT_EQ(dat[0][1], QStringLiteral("01.10.23 08:01:00"));
        for (std::size_t i = 0; i < known.values.size(); ++i) {
            const PhysicalValue& v = known.values[i];
            const QStringList& f = dat[i];
            ASSERT_EQ(f.size(), 5) << f.join(u'|').toStdString();
            ASSERT_EQ(f[0].toInt(), v.number);
            const long double tRead = cal.Celsius(cal.TemperatureCode(v.celsius));
            ASSERT_LE(std::fabs(f[2].toDouble() - v.celsius),
                      static_cast<double>(cal.TemperatureHalfStep(v.celsius)) + 0.005 + 1e-9)
                << "measurement " << v.number;
            ASSERT_LE(std::fabs(f[3].toDouble() - *v.bar),
                      static_cast<double>(cal.PressureHalfStep(*v.bar, tRead)) + 0.0005 + 1e-9)
                << "measurement " << v.number;
            ASSERT_EQ(f[4], QString::number(*v.sound)) << "measurement " << v.number;
        }
        const QString folder = dir.filePath(QStringLiteral("0123/SSD/"));
        if (c.PerMeasurement == 0) {
            EXPECT_FALSE(QFileInfo::exists(folder));
        }
        const QString base = QFileInfo(Path(QStringLiteral("DAT"))).completeBaseName();
        std::map<int32_t, std::vector<int>> ssdSamples;
        for (const recsim::SoundRecordingKnown& k : known.recordings) {
            const QString ssdBase = QString::number(k.number) + u'_' + base;
            const QStringList sfs =
                Cp1252::toUnicode(ReadFileBytes(folder + QString::number(k.number) + u'_' + QString::number(k.kind) +
                                                u'_' + ssdBase + QStringLiteral(".SFS")))
                    .split(QStringLiteral("\r\n"));
            ASSERT_GE(sfs.size(), 3 + 320) << "measurement " << k.number << " kind " << k.kind;
            EXPECT_EQ(sfs[0], QStringLiteral("320"));
            std::vector<int> got;
            for (qsizetype l = 3; l < 3 + 320; ++l)
                got.push_back(sfs[l].toInt());
            ASSERT_EQ(got, k.samples) << "measurement " << k.number << " kind " << k.kind;
            std::vector<int>& all = ssdSamples[k.number];
            all.insert(all.end(), k.samples.begin(), k.samples.end());
        }
        // The .SSD: its header, the samples of every recording (a kind line before each later
        // one).
        for (const auto& [number, samples] : ssdSamples) {
            std::vector<int> got;
            const QStringList lines =
                Cp1252::toUnicode(ReadFileBytes(folder + QString::number(number) + u'_' + base + QStringLiteral(".SSD")))
                    .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            for (const QString& l : lines)
                if (!l.startsWith(u'#'))
                    got.push_back(l.toInt());
            ASSERT_EQ(got, samples) << "measurement " << number;
        }
        TearDown();
        SetUp();
    }
}

// The Moorlin CTD: temperature and pressure through the model-2 calibration, the salinity back
// at the recorder's inner temperature and the fixed reference pressure (0), each within half
// its code step plus half the last decimal; the raw words in the .DAB exactly (T, P, C, Ti, the
// reference word). From firmware 6 the words are plain, below it offset with bit 15 inverted;
// the temperature-and-conductivity variant (register 1 = 64) keeps no pressure.
TEST_F(SimSensorTest, MoorlinCtdGivesBackSalinity) {
    const recsim::Calibration& cal = recsim::BrivoCalibration();
    struct Case {
        uint8_t Firmware;
        bool CtVariant;
        std::size_t Measurements; // of 3000 bytes
    };
    for (const Case& c : {Case{6, false, 300}, Case{5, false, 300}, Case{6, true, 375}, Case{4, true, 375}}) {
        SCOPED_TRACE(::testing::Message() << "firmware " << int(c.Firmware) << (c.CtVariant ? " CT" : ""));
        SalUnitSetting = {0, 3};
        recsim::PresetOptions o;
        o.model = 25;
        o.calibrated = true;
        o.firmware = c.Firmware;
        o.conductivityVariant = c.CtVariant;
        o.serial = 123;
        o.seed = 4;
        const recsim::RecorderState s = recsim::MakeRecorder(recsim::Preset::Measuring, o);
        const std::vector<PhysicalValue> values = recsim::CalibratedValues(o);
        ASSERT_EQ(values.size(), c.Measurements);
        UseRecorder(s);
        ApplyRidSubType(s.rid);
        ASSERT_EQ(CurrentLogger->ConnectedTVariant, c.CtVariant);
        ASSERT_TRUE(RawFileBuilder::WriteBytes(Path(QStringLiteral("DAD")), s.memory));
        TConvertDataArgs args;
        args.MeasurementFileName = Path(QStringLiteral("MID"));
        TConversionOorRecords oor;
        ASSERT_TRUE(ConvertData(CurrentRecorder(), args, oor));
        for (const auto& box : presenter->Calls())
            ADD_FAILURE() << "box: " << box.Text.toStdString();
        EXPECT_EQ(ConversionResults().ConversionFormat, 12);
        const std::vector<QStringList> dat = DataRows(QStringLiteral("DAT"));
        const std::vector<QStringList> dab = DataRows(QStringLiteral("DAB"));
        ASSERT_EQ(dat.size(), values.size());
        ASSERT_EQ(dab.size(), values.size());
        EXPECT_EQ(dat[0][1], QStringLiteral("01.10.23 08:01:00"));
        for (std::size_t i = 0; i < values.size(); ++i) {
            const PhysicalValue& v = values[i];
            const QStringList& f = dat[i];
            ASSERT_EQ(f.size(), c.CtVariant ? 4 : 5) << f.join(u'|').toStdString();
            ASSERT_EQ(f[0].toInt(), v.number);
            const long double tRead = cal.Celsius(cal.TemperatureCode(v.celsius));
            ASSERT_LE(std::fabs(f[2].toDouble() - v.celsius),
                      static_cast<double>(cal.TemperatureHalfStep(v.celsius)) + 0.005 + 1e-9)
                << "measurement " << v.number;
            ASSERT_EQ(v.bar.has_value(), !c.CtVariant);
            if (!c.CtVariant) {
                ASSERT_LE(std::fabs(f[3].toDouble() - *v.bar),
                          static_cast<double>(cal.PressureHalfStep(*v.bar, tRead)) + 0.0005 + 1e-9)
                    << "measurement " << v.number;
            }
            const uint16_t ti = recsim::MoorlinInnerCode(*v.innerCelsius);
            const auto code =
                static_cast<uint16_t>(std::lround(*v.conductivity / static_cast<double>(recsim::kCondPerCode)));
            const long double half = recsim::SalinityHalfStep(code, recsim::MoorlinInnerCelsius(ti), 0);
            ASSERT_LE(std::fabs(f.last().toDouble() - *v.salinity), static_cast<double>(half) + 0.0005 + 1e-6)
                << "measurement " << v.number << ": " << f.last().toStdString() << " for " << *v.salinity;
            QStringList raw{QString::number(cal.TemperatureCode(v.celsius))};
            if (!c.CtVariant)
                raw << QString::number(cal.PressureCode(*v.bar, tRead));
            raw << QString::number(code) << QString::number(ti) << QStringLiteral("9200");
            ASSERT_EQ(dab[i].mid(2), raw) << "measurement " << v.number;
        }
        TearDown();
        SetUp();
    }
}

// The CTD as its temperature-and-conductivity variant (register 1 = 64): one group (T, C) a
// measurement, the salinity back at the reference pressure 0 within half its code step plus
// half the last decimal, the raw codes in the .DAB exactly; in the old map past its first bank
// too.
TEST_F(SimSensorTest, CtdVariantGivesBackSalinity) {
    const recsim::Calibration& cal = recsim::BrivoCalibration();
    struct Case {
        uint8_t Firmware;
        uint32_t Bytes;
    };
    for (const Case& c : {Case{9, 3000}, Case{9, 45003}, Case{14, 3000}}) {
        SCOPED_TRACE(::testing::Message() << "firmware " << int(c.Firmware) << ", " << c.Bytes << " bytes");
        SalUnitSetting = {0, 3};
        ConversionSettings().CtReferencePressure = 0;
        recsim::PresetOptions o;
        o.model = 6;
        o.calibrated = true;
        o.firmware = c.Firmware;
        o.conductivityVariant = true;
        o.memoryBytes = c.Bytes;
        o.serial = 123;
        o.seed = 6;
        const recsim::RecorderState s = recsim::MakeRecorder(recsim::Preset::Measuring, o);
        const std::vector<PhysicalValue> values = recsim::CalibratedValues(o);
        ASSERT_GE(values.size(), c.Bytes / 3 - 2);
        UseRecorder(s);
        ApplyRidSubType(s.rid);
        ASSERT_EQ(CurrentRecorder().VariantIndex, 3);
        ASSERT_TRUE(RawFileBuilder::WriteBytes(Path(QStringLiteral("DAD")), s.memory));
        TConvertDataArgs args;
        args.MeasurementFileName = Path(QStringLiteral("MID"));
        TConversionOorRecords oor;
        ASSERT_TRUE(ConvertData(CurrentRecorder(), args, oor));
        for (const auto& box : presenter->Calls())
            ADD_FAILURE() << "box: " << box.Text.toStdString();
        EXPECT_EQ(ConversionResults().ConversionFormat, 3);
        const std::vector<QStringList> dat = DataRows(QStringLiteral("DAT"));
        const std::vector<QStringList> dab = DataRows(QStringLiteral("DAB"));
        ASSERT_EQ(dat.size(), values.size());
        ASSERT_EQ(dab.size(), values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            const PhysicalValue& v = values[i];
            const QStringList& f = dat[i];
            ASSERT_EQ(f.size(), 4) << f.join(u'|').toStdString();
            ASSERT_EQ(f[0].toInt(), v.number);
            ASSERT_FALSE(v.bar.has_value());
            const uint16_t t = cal.TemperatureCode(v.celsius);
            ASSERT_LE(std::fabs(f[2].toDouble() - v.celsius),
                      static_cast<double>(cal.TemperatureHalfStep(v.celsius)) + 0.005 + 1e-9)
                << "measurement " << v.number;
            const auto code =
                static_cast<uint16_t>(std::lround(*v.conductivity / static_cast<double>(recsim::kCondPerCode)));
            const long double half = recsim::SalinityHalfStep(code, cal.Celsius(t), 0);
            ASSERT_LE(std::fabs(f[3].toDouble() - *v.salinity), static_cast<double>(half) + 0.0005 + 1e-6)
                << "measurement " << v.number << ": " << f[3].toStdString() << " for " << *v.salinity;
            ASSERT_EQ(dab[i].mid(2), (QStringList{QString::number(t), QString::number(code)}))
                << "measurement " << v.number;
        }
        TearDown();
        SetUp();
    }
}

// Every measuring recorder the simulator plays has the schedule a start writes, read by the
// program as one of 60 s (both intervals of the two-interval cycle): in each register layout
// (old, level A, word of seconds), plain and calibrated where the scenario leaves the schedule
// to the preset. The GPS recorder's program comes with its own scenario.
TEST_F(SimSensorTest, MeasuringPresetsHaveASixtySecondSchedule) {
    struct Case {
        int Model;
        bool Calibrated;
    };
    std::vector<Case> cases;
    for (int m = 0; m < LoggerTypeCount; ++m)
        if (recsim::FindModel(m) && m != KvoGPSNr)
            cases.push_back({m, false});
    for (const int m : {8, 32, 35})
        cases.push_back({m, true});
    for (const Case& c : cases) {
        for (const uint8_t firmware : {1, 4, 5, 12, 16}) {
            SCOPED_TRACE(::testing::Message() << "model " << c.Model << " firmware " << int(firmware)
                                              << (c.Calibrated ? " calibrated" : ""));
            recsim::PresetOptions o;
            o.model = c.Model;
            o.firmware = firmware;
            o.calibrated = c.Calibrated;
            recsim::RecorderState s;
            try {
                s = recsim::MakeRecorder(recsim::Preset::Measuring, o);
            } catch (const std::invalid_argument&) {
                continue; // a firmware the scenario does not play
            }
            const TLoggerType model = ToLoggerType(s.model);
            CurrentLogger->SetLoggerType(model);
            CurrentLogger->Firmware = s.firmware;
            ResizeMemoryImages(model);
            CurrentRecorder().MidImage = s.rid;
            if (LoggerMoorlinLayout[model]) {
                DecodeMidSchedule(false);
                EXPECT_EQ(CurrentRecorder().MidSchedule.Interval1, 60);
                EXPECT_EQ(CurrentRecorder().MidSchedule.Interval2, 60);
            } else {
                TMeasurementTimeState t;
                const uint8_t first = LoadIntervalSchedule(t, CurrentRecorder(), false);
                EXPECT_EQ(t.IntervalSeconds[first], 60);
            }
        }
    }
}

// The statistics of a pass count only the rows it writes, in every family: each simulated
// memory is converted whole, then reconverted for measurements 10 to 20 alone. No channel may
// count more values than the 11 rows written (a channel of values some rows lack counts fewer);
// before, the samples a converter stamped outside the range were counted too.
TEST_F(SimSensorTest, ARangeCountsOnlyTheRowsItWrites) {
    struct Case {
        int Model;
        uint8_t Firmware;
        std::optional<uint8_t> Pairs; // channel byte of interval 1 (temperature-only pairs)
        int Format;
        std::optional<uint32_t> Bytes; // of memory; the preset's own without
    };
    const Case cases[] = {
        {2, 13, 3, 20, {}},    // full records and temperature-only pairs
        {6, 9, {}, 4, {}},     // CTD cycles of three groups
        {22, 5, {}, 10, {}},   // temperature and light
        {13, 7, {}, 8, 20000}, // a sound recording a measurement
        {19, 5, {}, 9, {}},    // accelerometer and magnetometer
        {31, 2, {}, 17, {}},   // the TD's 16-bit records
        {35, 1, {}, 19, {}},   // two loads a group
        {23, 5, 20, 14, {}},   // heart records (with their ECG bursts) and temperature pairs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "model " << c.Model << " firmware " << int(c.Firmware));
        recsim::PresetOptions o;
        o.model = c.Model;
        o.firmware = c.Firmware;
        o.pairChannel = c.Pairs;
        o.memoryBytes = c.Bytes;
        o.serial = 123;
        o.seed = 11;
        std::vector<PhysicalValue> values;
        TConversionOorRecords oor;
        ASSERT_TRUE(ConvertCalibrated(o, values, oor));
        ASSERT_EQ(ConversionResults().ConversionFormat, c.Format);
        ASSERT_GT(ConversionResults().MeasurementsRead, 30);

        ConversionSettings().ConvertRange = {false, 10, 20};
        TConvertDataArgs args;
        args.MeasurementFileName = Path(QStringLiteral("MID"));
        args.Reconversion = true;
        ASSERT_TRUE(ConvertData(CurrentRecorder(), args, oor));
        EXPECT_EQ(ConversionResults().MeasurementsSaved, 11);
        EXPECT_EQ(DataRows(QStringLiteral("DAT")).size(), 11u);
        const TChannelStatisticsSet& stats = ConversionChannelStats();
        EXPECT_GT(stats.Channel[1].Count, 0);
        for (int k = 1; k <= MaxStatisticsChannels; ++k)
            EXPECT_LE(stats.Channel[static_cast<std::size_t>(k)].Count, 11) << "channel " << k;
        TearDown();
        SetUp();
    }
}

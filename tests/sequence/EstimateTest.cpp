#include "core/EstimateRecords.h"
#include "core/GlobalVariablesReset.h"
#include "platform/DateTime.h"
#include "sequence/Estimate.h"
#include "sequence/EstimateReport.h"
#include "sequence/EstimateStep.h"

#include "core/CurrentLogger.h"
#include "core/LoggerType.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

const TDateTime kStart = EncodeDateTime(2026, 5, 10, 12, 0, 0, 0);

// Every interval type the same, every order entry 1.
TEstimateInput input(TLoggerType model, uint8_t firmware, uint32_t seconds, uint8_t primary, uint16_t period,
                     int32_t memoryUsed) {
    TEstimateInput in;
    in.Model = model;
    in.Source = 1;
    in.Params.MemoryCapacity = LoggerTypeTable[model].MemoryBytes;
    in.Params.MemoryUsed = memoryUsed;
    in.Params.BatteryCapacity = LoggerTypeTable[model].BatteryCapacity;
    in.Params.EnergyAtStart = in.Params.BatteryCapacity; // register 65535
    in.Params.InitiationTime = kStart;
    in.Params.MeasurementStart = kStart;
    in.Params.ReferencePeriod = period;
    for (auto& iv : in.Intervals) {
        iv.Primary = primary;
        iv.Count = 65535;
        iv.HmsSum = static_cast<uint16_t>(seconds);
        iv.LengthSeconds = seconds;
    }
    in.Sequence.fill(1);
    in.Charges = EstimateCharges(model, firmware, 2, false, 1);
    in.Now = kStart;
    return in;
}

TEST(EstimateTest, Model2TenSecondsGolden) {
    // Model 2, 0:0:10, Primary 0, period 5, MemoryUsed 30: each step is a both step of
    // A0 + A1 = 3 bytes, so 10 steps. I = (0.126 + 1) x 10 / 3600 + 0.002 x 10 = 0.02312778;
    // a step adds I + B0 + B3 = 0.02312778 + 0.0193 + 0.0028 = 0.04522778; 10 steps 0.4522778,
    // plus B6 = 0.0088 at r = 5 and 10: E = 0.4698778. Now = the end: the register is
    // Round((46750 - 0.4698778) / 46750 x 65535) = Round(65534.341) = 65534 = 255 / 254.
    TEstimateInput in = input(KvoBrivoNr, 14, 10, 0, 5, 30);
    in.Now = kStart + 100.0 / 86400;
    TMBC_RES r;
    EXPECT_EQ(ReplayEstimate(in, r), TEstimateOutcome::Done);
    EXPECT_EQ(r.TakenCount, 10);
    EXPECT_EQ(r.Count1, 10);
    EXPECT_EQ(r.Count2, 10);
    EXPECT_NEAR(static_cast<double>(r.BatteryUsed), 0.4698778, 1e-5);
    EXPECT_EQ(r.BatteryRegisterHigh, 255);
    EXPECT_EQ(r.BatteryRegisterLow, 254);
    EXPECT_NEAR((r.EndTime - kStart) * 86400, 100, 1e-6);
    EXPECT_EQ(r.PrimaryBytes, 15);
    EXPECT_EQ(r.SecondaryBytes, 15);
    EXPECT_EQ(r.CountText, QStringLiteral("10"));
    EXPECT_EQ(r.BatteryAtStart, 100);
}

TEST(EstimateTest, Model2Firmware20DoublesTheMeasurementCharges) {
    // Edition 2, firmware 20: B0 = 0.0386, so each step adds 0.0193 more: 0.4698778 + 0.193.
    TEstimateInput in = input(KvoBrivoNr, 20, 10, 0, 5, 30);
    TMBC_RES r;
    ReplayEstimate(in, r);
    EXPECT_NEAR(static_cast<double>(r.BatteryUsed), 0.6628778, 1e-5);
    const TEstimateCharges c19 = EstimateCharges(KvoBrivoNr, 19, 2, false, 1);
    const TEstimateCharges c20 = EstimateCharges(KvoBrivoNr, 20, 2, false, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(static_cast<double>(c20.B[i]), 2 * static_cast<double>(c19.B[i]), 1e-9);
    EXPECT_NEAR(static_cast<double>(c20.B[3]), static_cast<double>(c19.B[3]), 1e-12);
    // Another edition keeps them.
    EXPECT_NEAR(static_cast<double>(EstimateCharges(KvoBrivoNr, 20, 1, false, 1).B[0]), 0.0193, 1e-7);
}

TEST(EstimateTest, ADayOfOneSecondMeasurementsIsOneDay) {
    // Model 31: 6 bytes a measurement; 86400 measurements of 1 s fill 518400 bytes.
    TEstimateInput in = input(MoorlinTDNr, 1, 1, 0, 42, 86400 * 6);
    TMBC_RES r;
    ReplayEstimate(in, r);
    EXPECT_EQ(r.TakenCount, 86400);
    EXPECT_EQ(r.Days, 1);
    EXPECT_EQ(r.Hours, 0);
}

TEST(EstimateTest, SonicPrimary2WithoutRecordingRoomEnds) {
    // Type 13, Primary 2, MemorySize 0: no recording is taken, no byte is added; the first pass
    // of the order ends the replay.
    TEstimateInput in = input(KvoSonicNr, 7, 10, 2, 5, 1000);
    in.RecordingMemorySize = 0;
    for (auto& iv : in.Intervals)
        iv.Count = 3;
    TMBC_RES r;
    EXPECT_EQ(ReplayEstimate(in, r), TEstimateOutcome::NoBytes);
    EXPECT_EQ(r.TakenCount, 14 * 3);
}

// The replay has no rule for models 28, 34 and 35; the forecast steps 34 and 35 as their kin
// and refuses only 28.
TEST(EstimateTest, ModelsWithARule) {
    for (int m = 0; m < 36; ++m) {
        const auto model = static_cast<TLoggerType>(m);
        EXPECT_EQ(EstimateSupported(model), m != 28 && m != 34 && m != 35) << m;
        EXPECT_EQ(ForecastSupported(model), m != 28) << m;
    }
}

TEST(EstimateTest, EdgeCases) {
    TMBC_RES r;
    {
        // Empty memory: one step, counts 0, the end one interval after the start.
        TEstimateInput in = input(KvoBrivoNr, 14, 10, 0, 5, 0);
        ReplayEstimate(in, r);
        EXPECT_EQ(r.TakenCount, 0);
        EXPECT_EQ(r.Count1, 0);
        EXPECT_NEAR((r.EndTime - kStart) * 86400, 10, 1e-6);
    }
    {
        // Battery empty: register 0/0, now 0 %.
        TEstimateInput in = input(KvoBrivoNr, 14, 10, 0, 5, 30);
        in.Params.EnergyAtStart = 0.1;
        ReplayEstimate(in, r);
        EXPECT_EQ(r.BatteryRegisterHigh, 0);
        EXPECT_EQ(r.BatteryRegisterLow, 0);
        EXPECT_EQ(r.BatteryNow, 0);
    }
    {
        // No estimate for model 28: the recorder's own register stays.
        TEstimateInput in = input(ltHoarim, 1, 10, 0, 5, 30);
        in.SourceRegister16 = 12;
        in.SourceRegister17 = 34;
        EXPECT_EQ(ReplayEstimate(in, r), TEstimateOutcome::Unsupported);
        EXPECT_EQ(r.BatteryRegisterLow, 12);
        EXPECT_EQ(r.BatteryRegisterHigh, 34);
        EXPECT_EQ(r.BatteryAtStart, 100);
    }
    {
        // Type 15 with a variant: every step a double step, r goes 2, 4, ... and never equals
        // the odd period 85, so no reference charge: 100 steps of 2I + B0 + B1 + B3 (bytes
        // 1.5 + 1.5 = 3 each, MemoryUsed 300). I = 1.126 x 1/3600 + 0.001 = 0.00131278;
        // step: 0.00262556 + 0.0017 + 0.0017 + 0.0246 = 0.03062556; 100 steps 3.062556.
        TEstimateInput in = input(KvoBrivoFNr, 14, 1, 0, 85, 300);
        in.Params.Variant = 1;
        ReplayEstimate(in, r);
        EXPECT_NEAR(static_cast<double>(r.BatteryUsed), 3.062556, 1e-4);
        EXPECT_EQ(r.Count1, 200);
    }
    {
        // A start delay of one hour adds the standby charge 1.126 of that hour.
        TEstimateInput in = input(KvoBrivoNr, 14, 10, 0, 5, 30);
        in.Params.InitiationTime = kStart - 1.0 / 24;
        ReplayEstimate(in, r);
        EXPECT_NEAR(static_cast<double>(r.BatteryUsed), 0.4698778 + 1.126, 1e-4);
    }
}

// The CTD models' conductivity variant stores A1 per measurement, every other variant A0; the
// replay of a programmed sequence and the forecast of its report count alike. Bytes A0 = 1,
// A1 = 2, no charges: 12 bytes are 12 measurements, or 6 with the conductivity variant.
TEST(EstimateTest, CtdConductivityVariantStoresSecondaryBytesInReplayAndForecast) {
    TEstimateCharges charges;
    charges.A = {1, 2, 100};
    const struct {
        TLoggerType model;
        uint8_t variant;
        bool secondary;
    } cases[]{{KvoCTDNr, 0, false},     {KvoCTDNr, 1, false},     {KvoCTDNr, 2, false},
              {KvoCTDNr, 3, true},      {MoorlinCTDnr, 0, false}, {MoorlinCTDnr, 1, false},
              {MoorlinCTDnr, 2, false}, {MoorlinCTDnr, 4, true},  {MoorlinTDNr, 4, false},
              {KvoBrivoNr, 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " variant " << int(c.variant));
        EXPECT_EQ(CtdStoresSecondaryBytes(c.model, c.variant), c.secondary);
        if (c.model != KvoCTDNr && c.model != MoorlinCTDnr)
            continue;
        const int32_t expected = c.secondary ? 6 : 12;

        TEstimateInput in = input(c.model, 1, 60, 0, 1000, 12);
        in.Charges = charges;
        in.Params.Variant = c.variant;
        TMBC_RES r;
        ASSERT_EQ(ReplayEstimate(in, r), TEstimateOutcome::Done);
        EXPECT_EQ(r.TakenCount, expected);

        TForecastInput f;
        f.Model = c.model;
        f.Firmware = 1;
        f.Charges = charges;
        f.Intervals = in.Intervals;
        f.Sequence.fill(1);
        f.Calc.MemorySize = 12;
        f.Calc.BatteryLeft = 100000;
        f.Calc.VariantCode = c.variant;
        f.Calc.TableValue = 1000;
        f.Calc.CalcStart = kStart;
        f.Capacity = 1000;
        TNmsReportData d;
        ForecastSequence(f, d);
        ASSERT_EQ(d.MemoryFull.Reached, 1);
        EXPECT_EQ(d.MemoryFull.Total, expected);
    }
}

class EstimateLoadTest : public ::testing::Test {
protected:
    void TearDown() override {
        ResetCurrentLogger();
        ResetGlobalVariables();
    }
};

TEST_F(EstimateLoadTest, BlinkFlagFromTheBlinkLevel) {
    // Model 4: bit 0x80 means blink from firmware 18 on.
    for (uint8_t fw : {17, 18}) {
        CreateCurrentLogger({KvoTarvoNr});
        CurrentLogger->SetLoggerType(KvoTarvoNr);
        CurrentLogger->Firmware = fw;
        std::vector<uint8_t> image(LoggerImageSize(KvoTarvoNr), 0);
        image[66] = 0x80 | 0x01;
        image[70] = 10; // seconds, offset 4 on levels A and below
        std::array<TNmsReportInterval, 7> iv;
        std::array<uint8_t, 14> seq;
        uint8_t inUse = 0;
        LoadEstimateIntervals(image, iv, seq, inUse);
        EXPECT_EQ(iv[0].Blink, fw >= 18 ? 1 : 0);
        EXPECT_EQ(iv[0].LengthSeconds, 10u);
        EXPECT_EQ(seq[0], 0); // read as 1 by the replay
    }
}

TEST_F(EstimateLoadTest, LevelCRecordsReadAsTheImageWritesThem) {
    // Model 31 (level C): flag 1 keeps the seconds in offset 1; flag 2 the minutes as a word.
    CreateCurrentLogger({MoorlinTDNr});
    CurrentLogger->SetLoggerType(MoorlinTDNr);
    CurrentLogger->Firmware = 1;
    std::vector<uint8_t> image(LoggerImageSize(MoorlinTDNr), 0);
    image[66] = 1;
    image[67] = 5;
    image[69] = 33;
    image[73] = 2;
    image[74] = 90; // 90 minutes
    image[121] = 9; // order entry 7 above 7
    std::array<TNmsReportInterval, 7> iv;
    std::array<uint8_t, 14> seq;
    uint8_t inUse = 0;
    LoadEstimateIntervals(image, iv, seq, inUse);
    EXPECT_EQ(iv[0].LengthSeconds, 5u);
    EXPECT_EQ(iv[0].HmsSum, 5);
    EXPECT_EQ(iv[1].LengthSeconds, 5400u);
    EXPECT_EQ(iv[1].HmsSum, 1 + 30);
    EXPECT_EQ(seq[6], 7);
}

} // namespace

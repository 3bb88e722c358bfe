/*
 * Exercises the one program-wide recorder value, reached through CurrentRecorder() or through its
 * base part RecorderBase(), and checks what ResetRecorder() leaves in it. The reset tests write
 * values that differ from the start values, reset, and then compare field by field with the start
 * values. Because the recorder outlives a single test, the fixture resets it after each one, so no
 * test depends on the order in which they run.
 */
#include "recorder/Recorder.h"

#include "core/RecorderBase.h"

#include <gtest/gtest.h>

namespace {

class RecorderTest : public ::testing::Test {
protected:
    // Runs after a failed assertion as well, so values a test wrote before failing do not reach
    // the next one.
    void TearDown() override { ResetRecorder(); }
};

// The core and the link write through RecorderBase(); the layers above must read the same value.
TEST_F(RecorderTest, CoreAndUpperLayersShareOneValue) {
    // Comparing addresses proves that both accessors reach the same object. Equal field values
    // alone would also pass with two copies that happen to match.
    EXPECT_EQ(static_cast<TRecorderBase*>(&CurrentRecorder()), &RecorderBase());
    RecorderBase().RecorderOnline = true;
    RecorderBase().RidImage = {0, 16};
    EXPECT_TRUE(CurrentRecorder().RecorderOnline);
    // The extra parentheses keep the comma inside the braces from being read as a separator
    // between macro arguments.
    EXPECT_EQ(CurrentRecorder().RidImage, (std::vector<uint8_t>{0, 16}));
}

TEST_F(RecorderTest, ResetEmptiesAFilledRecorder) {
    // This reference serves for filling the fields. The checks fetch the recorder again after the
    // reset, so they do not rely on a reference taken before it.
    TRecorder& r = CurrentRecorder();
    r.RecorderOnline = true;
    r.VariantIndex = 3;
    r.OldRidLayoutFlags[2] = true;
    r.EepromExtFlags[EepromExtModel25] = true;
    r.LegacyProtocol = true;
    r.RidImage.assign(10, 7);
    r.MddImage.assign(10, 7);
    r.RidBase = QStringLiteral("/data/T0123");
    r.MeasurementCount = 12;
    r.ActAdrCapture = {1, 2, 3, 4};
    r.RidHeaderTexts.PsnText = QStringLiteral("0A");
    r.FirmwareText = QStringLiteral("14");
    r.LineBreakChar = QChar(10);
    // This switch starts as true, so false is the value that shows whether the reset restores it.
    // A reset that merely zeroed the fields would fail the check below.
    r.RetrieveSwitches.DensityAdjust = false;
    r.RetrieveSwitches.XAdjust3D = 1.5;
    r.CurrentClk.Year = 26;
    r.ClockDriftPpmText = QStringLiteral("1.2");
    r.FumaroRamSettings[23] = 9;
    r.MedMddMismatchCount = 4;
    r.RequestedByteCount = 4096;
    r.RetrievedBytes = 4000;
    r.RetrievedBytesText = QStringLiteral("4000");
    r.RetrievedMeasurements = 2000;
    r.RetrievedMeasurementsText = QStringLiteral("2000");
    r.RetrieveUserByteCount = 100;
    r.CompareErrorPosition = 37;
    r.ArticProgramText = QStringLiteral("P1");

    ResetRecorder();

    const TRecorder& e = CurrentRecorder();
    EXPECT_FALSE(e.RecorderOnline);
    EXPECT_EQ(e.VariantIndex, 0);
    EXPECT_EQ(e.OldRidLayoutFlags, (std::array<bool, 4>{}));
    EXPECT_EQ(e.EepromExtFlags, (std::array<bool, 5>{}));
    EXPECT_FALSE(e.LegacyProtocol);
    EXPECT_TRUE(e.RidImage.empty());
    EXPECT_TRUE(e.MddImage.empty());
    EXPECT_TRUE(e.RidBase.isEmpty());
    EXPECT_EQ(e.MeasurementCount, 0);
    EXPECT_EQ(e.ActAdrCapture, (std::array<uint8_t, 4>{}));
    EXPECT_TRUE(e.RidHeaderTexts.PsnText.isEmpty());
    EXPECT_TRUE(e.FirmwareText.isEmpty());
    // The start values that are not zero come back too.
    EXPECT_EQ(e.LineBreakChar, QChar(13));
    EXPECT_TRUE(e.RetrieveSwitches.DensityAdjust);
    EXPECT_EQ(e.RetrieveSwitches.XAdjust3D, 0);
    // Year was the one member changed, but the whole record is compared with a freshly initialised
    // one.
    EXPECT_EQ(e.CurrentClk, TClkRecord{});
    EXPECT_TRUE(e.ClockDriftPpmText.isEmpty());
    EXPECT_EQ(e.FumaroRamSettings, (std::array<uint8_t, 24>{}));
    EXPECT_EQ(e.MedMddMismatchCount, 0);
    EXPECT_EQ(e.RequestedByteCount, 0);
    EXPECT_EQ(e.RetrievedBytes, 0);
    EXPECT_TRUE(e.RetrievedBytesText.isEmpty());
    EXPECT_EQ(e.RetrievedMeasurements, 0);
    EXPECT_TRUE(e.RetrievedMeasurementsText.isEmpty());
    EXPECT_EQ(e.RetrieveUserByteCount, 0);
    EXPECT_EQ(e.CompareErrorPosition, 0);
    EXPECT_TRUE(e.ArticProgramText.isEmpty());
    // Still the value the core sees.
    EXPECT_EQ(static_cast<TRecorderBase*>(&CurrentRecorder()), &RecorderBase());
}

// Compares the bins and the values at both ends of a range. A wrong field does not stop the others
// from being checked. The pressure and light ranges are compared field by field in the test
// instead, against float literals.
void ExpectRange(const TCalRange& r, uint16_t binMin, uint16_t binMax, int32_t atMin, int32_t atMax) {
    EXPECT_EQ(r.BinMin, binMin);
    EXPECT_EQ(r.BinMax, binMax);
    EXPECT_EQ(r.ValueAtMin, atMin);
    EXPECT_EQ(r.ValueAtMax, atMax);
}

// A recorder opened after another must not convert with the first one's calibration: the reset
// brings every range back to its channel's default, not to zero.
TEST_F(RecorderTest, ResetBringsTheCalibrationBackToItsDefaults) {
    TRecorder& r = CurrentRecorder();
    r.CalibSlots.TempCoeffs[1] = 0.5L;
    r.CalibSlots.CondReferenceTemperature = 15;
    r.CalibSlots.CorruptedConstantSets = 2;
    r.CondRangeSource = CalibSourceRid;
    r.AxisOrigin[2] = 2048;
    r.AxisSpan[0] = 100;
    r.MagAxisMin[1] = 7;
    r.MagAxisSpan[2] = 9;
    r.GpsHemisphereFromFormat = true;
    r.TempCalRange = {200, 3900, 35, -2};
    r.TiCalRange = {200, 3900, 35, -2};
    r.PressCalRange.DepthAtMax = 55;
    r.PressCalRange.BinMax = 3000;
    r.CondCalRange.ValueAtMax = 70;
    r.LightCalRange.BinMax = 900;
    r.TiltZCalRange.BinMax = 10;
    r.MagWCalRange.BinMin = 500;
    r.RangeInRid[RangeL] = true;
    r.RangeInRbd[RangeT] = true;

    ResetRecorder();

    const TRecorder& e = CurrentRecorder();
    EXPECT_EQ(e.CalibSlots.TempCoeffs, TCalibCoeffs{});
    EXPECT_EQ(e.CalibSlots.CondReferenceTemperature, 27);
    EXPECT_EQ(e.CalibSlots.CorruptedConstantSets, 0);
    EXPECT_EQ(e.CondRangeSource, 3); // the defaults
    EXPECT_EQ(e.AxisOrigin, (std::array<uint16_t, 3>{}));
    EXPECT_EQ(e.AxisSpan, (std::array<uint16_t, 3>{}));
    EXPECT_EQ(e.MagAxisMin, (std::array<uint16_t, 3>{}));
    EXPECT_EQ(e.MagAxisSpan, (std::array<uint16_t, 3>{}));
    EXPECT_FALSE(e.GpsHemisphereFromFormat);
    // A range may fall as the bins rise: here bin 1 stands for 100 and bin 4094 for -5, so
    // ValueAtMin is the larger of the two.
    ExpectRange(e.TempCalRange, 1, 4094, 100, -5);
    ExpectRange(e.TiCalRange, 1, 4094, 100, -5);
    ExpectRange(e.CondCalRange, 1, 4094, 100, 1);
    // This range was not changed before the reset, so the line checks that its start value is
    // intact.
    ExpectRange(e.TiltXCalRange, 1, 4094, 0, 180);
    // The upper bin is 4095 here, one more than for TiltX, so the tilt channels cannot share one
    // expected range.
    ExpectRange(e.TiltZCalRange, 1, 4095, 0, 180);
    ExpectRange(e.MagWCalRange, 1, 32767, 0, 0);
    EXPECT_EQ(e.PressCalRange.BinMin, 1);
    EXPECT_EQ(e.PressCalRange.BinMax, 4094);
    EXPECT_EQ(e.PressCalRange.ValueAtMax, 900.0f);
    EXPECT_EQ(e.PressCalRange.DepthAtMin, 1.0f);
    EXPECT_EQ(e.PressCalRange.DepthAtMax, 10000.0f);
    EXPECT_EQ(e.LightCalRange.BinMax, 1023);
    EXPECT_EQ(e.LightCalRange.ValueAtMax, 10000.0f);
    // One flag was set in each array. Comparing whole arrays also shows that no other channel's
    // flag is on.
    EXPECT_EQ(e.RangeInRid, (std::array<bool, RangeChannelCount>{}));
    EXPECT_EQ(e.RangeInRbd, (std::array<bool, RangeChannelCount>{}));
}

} // namespace

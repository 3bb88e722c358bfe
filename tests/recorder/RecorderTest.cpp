#include "recorder/Recorder.h"

#include "core/RecorderBase.h"

#include <gtest/gtest.h>

namespace {

class RecorderTest : public ::testing::Test {
protected:
    void TearDown() override { ResetRecorder(); }
};

// The core and the link write through RecorderBase(); the layers above must read the same value.
TEST_F(RecorderTest, CoreAndUpperLayersShareOneValue) {
    EXPECT_EQ(static_cast<TRecorderBase*>(&CurrentRecorder()), &RecorderBase());
    RecorderBase().RecorderOnline = true;
    RecorderBase().RidImage = {0, 16};
    EXPECT_TRUE(CurrentRecorder().RecorderOnline);
    EXPECT_EQ(CurrentRecorder().RidImage, (std::vector<uint8_t>{0, 16}));
}

TEST_F(RecorderTest, ResetEmptiesAFilledRecorder) {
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
    r.RetrieveSwitches.DensityAdjust = false;
    r.RetrieveSwitches.XAdjust3D = 1.5;
    r.CurrentClk.Year = 26;
    r.ClockDriftPpmText = QStringLiteral("1.2");
    r.FumaroRamSettings[23] = 9;
    r.MedMddMismatchCount = 4;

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
    EXPECT_EQ(e.CurrentClk, TClkRecord{});
    EXPECT_TRUE(e.ClockDriftPpmText.isEmpty());
    EXPECT_EQ(e.FumaroRamSettings, (std::array<uint8_t, 24>{}));
    EXPECT_EQ(e.MedMddMismatchCount, 0);
    // Still the value the core sees.
    EXPECT_EQ(static_cast<TRecorderBase*>(&CurrentRecorder()), &RecorderBase());
}

} // namespace

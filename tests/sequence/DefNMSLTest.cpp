// The logic-level sequence dialogs' logic: the factory level, the user level and the interval.
#include "core/ImageBytes.h"
#include "core/LoggerType.h"
#include "platform/DateTime.h"
#include "sequence/DefNMSL.h"

#include "SequenceDialogFixture.h"
#include "conversion/CalibrationConstants.h"
#include "recorder/Recorder.h"
#include "sequence/NmsDefinition.h"

#include <cstdint>
#include <vector>

namespace {

// SetUp copies the recorder's pressure calibration range and register image before each test and
// TearDown puts them back, because CurrentRecorder() hands out shared state. The tests set a
// model, fill the definition or the registers, load a dialog and compare its fields, then store
// and compare what reached the definition.
class DefNMSLTest : public SequenceDialogFixture {
protected:
    void SetUp() override {
        SequenceDialogFixture::SetUp();
        savedRange = CurrentRecorder().PressCalRange;
        savedRid = CurrentRecorder().RidImage;
        // The image has to reach past register 655, the highest one written below. Registers that
        // a test leaves alone read as 0.
        CurrentRecorder().RidImage.assign(700, 0);
    }
    void TearDown() override {
        // Put back in the reverse order of SetUp: own state first, then the base fixture.
        CurrentRecorder().PressCalRange = savedRange;
        CurrentRecorder().RidImage = savedRid;
        SequenceDialogFixture::TearDown();
    }
    TPressCalRange savedRange;
    std::vector<uint8_t> savedRid;
};

TEST_F(DefNMSLTest, FactoryLevelFromTheCalibrationAndTheRegisterPair) {
    // FP 50 (5.0 m), registers 324-325 200 above the offset, divisor 33 (the services' factor):
    // 50 + 200 x 33 div 100 = 50 + 66 = 116 dm.
    useModel(KvoLogicNr, 5);
    CurrentRecorder().PressCalRange.DepthAtMin = 5.0f;
    NmsDefinition().NmsOptionFlags.LogicLevelOffset = 1000;
    const int r = 1200; // high byte first: 0x04, 0xB0
    ASSERT_TRUE(SetImageByte(CurrentRecorder().RidImage, 324, static_cast<uint8_t>(r >> 8)));
    ASSERT_TRUE(SetImageByte(CurrentRecorder().RidImage, 325, static_cast<uint8_t>(r & 0xFF)));
    TDefNMSL d;
    d.LoadFromNms();
    EXPECT_EQ(d.Level.FP, 50);
    EXPECT_EQ(d.Level.FPLabel, QStringLiteral("50"));
    EXPECT_EQ(d.Level.FactoryLevel, 116);
    EXPECT_EQ(d.Level.FactoryLabel, QStringLiteral("Logic Level Factory Settings (dm): 116"));
    // The offset above R counts the same (the difference's size).
    EXPECT_EQ(FactoryLogicLevel(50, 1400, 1200, 33), 116);
    // Another model takes R = 0: 50 + 1000 x 33 div 100 = 380.
    useModel(KvoBrivoNr, 14);
    // Registers 324-325 still hold 1200 here, so the 0 shows that the model decides whether the
    // image is read at all.
    EXPECT_EQ(FactoryLogicRegister(), 0);
    TDefNMSL other;
    // The 5.0 m calibration and the offset of 1000 are still set, so FP stays 50 and the whole
    // offset counts.
    other.LoadFromNms();
    EXPECT_EQ(other.Level.FactoryLevel, 380);
    // The registers of models 10 and 14.
    useModel(KvoLogicCTDNr, 5);
    // High byte first again: 1 x 256 + 2 = 258.
    ASSERT_TRUE(SetImageByte(CurrentRecorder().RidImage, 654, 1));
    ASSERT_TRUE(SetImageByte(CurrentRecorder().RidImage, 655, 2));
    EXPECT_EQ(FactoryLogicRegister(), 258);
    useModel(KvoLogicPRNr, 5);
    ASSERT_TRUE(SetImageByte(CurrentRecorder().RidImage, 334, 0));
    ASSERT_TRUE(SetImageByte(CurrentRecorder().RidImage, 335, 7));
    EXPECT_EQ(FactoryLogicRegister(), 7);
}

TEST_F(DefNMSLTest, UserLevelOnAndOff) {
    useModel(KvoLogicNr, 5);
    NmsDefinition().NmsOptionFlags.LogicLevelOn = true;
    NmsDefinition().NmsOptionFlags.LogicLevel = 42;
    TDefNMSL d;
    d.LoadFromNms();
    EXPECT_TRUE(d.Level.ChangeLevel);
    EXPECT_TRUE(d.Level.LevelBoxVisible);
    EXPECT_FALSE(d.Level.FactoryLabelVisible);
    EXPECT_EQ(d.Level.LevelSpin, 42);
    // Unticked and OK: off, the level kept for later.
    d.Level.ChangeLevel = false;
    d.Level.ChangeLevelClick();
    EXPECT_FALSE(d.Level.LevelBoxVisible);
    // 77 is typed while the level is off. The 42 found after the store proves that an unticked box
    // leaves the stored level alone.
    d.Level.LevelSpin = 77;
    TDateTime start = 0;
    d.StoreToNms(0, start);
    EXPECT_FALSE(NmsDefinition().NmsOptionFlags.LogicLevelOn);
    EXPECT_EQ(NmsDefinition().NmsOptionFlags.LogicLevel, 42);
    // The reload replaces the 77 in the spin, so ticking the box again brings back the kept 42.
    d.LoadFromNms();
    d.Level.ChangeLevel = true;
    d.Level.ChangeLevelClick();
    EXPECT_EQ(d.Level.LevelSpin, 42);
    d.StoreToNms(0, start);
    EXPECT_TRUE(NmsDefinition().NmsOptionFlags.LogicLevelOn);
    // The multiple dialog stores the level the same way.
    TDefDNMSL m;
    m.LoadFromNms();
    EXPECT_FALSE(m.BurstVisible);
    m.Level.LevelSpin = 99;
    m.Level.ChangeLevel = true;
    ASSERT_TRUE(m.OkBtnClick());
    m.StoreToNms(0, start);
    EXPECT_EQ(NmsDefinition().NmsOptionFlags.LogicLevel, 99);
}

TEST_F(DefNMSLTest, IntervalCorrection) {
    useModel(KvoLogicNr, 5);
    NmsDefinition().NmsSingleInterval.Hours = 0;
    NmsDefinition().NmsSingleInterval.Minutes = 1;
    NmsDefinition().NmsSingleInterval.Seconds = 0;
    TDefNMSL d;
    d.LoadFromNms();
    // 0:03:20 mixes minutes with seconds. The correction drops the seconds and keeps the 3
    // minutes.
    d.HSpin = 0;
    d.MSpin = 3;
    d.SSpin = 20;
    EXPECT_FALSE(d.ValidateOk());
    EXPECT_EQ(d.SSpin, 0);
    const QStringList boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(
        "Interval correction | Only the combinations hour, min, sec or hour-min is allowed\r"
        "Sec. was cleared\r"));
    // The notice quotes the definition's interval of one minute set at the top, not the 3 minutes
    // typed into the dialog.
    EXPECT_TRUE(boxes[0].endsWith("Meas. interval: 00:01:00"));
    EXPECT_TRUE(d.ValidateOk());
    // The seconds were already cleared, so this makes all three parts 0, which becomes 10 seconds.
    d.MSpin = 0;
    EXPECT_FALSE(d.ValidateOk());
    EXPECT_EQ(d.SSpin, 10);
    EXPECT_TRUE(takeBoxes()[0].contains("All interval parameters where nill\rSec. was changed to 10"));
    TDateTime start = 0;
    d.StoreToNms(0, start);
    EXPECT_EQ(NmsDefinition().NmsSingleInterval.Seconds, 10);
    // Index 6 is the last of the seven report records, so the single interval has been copied
    // through to the end.
    EXPECT_EQ(NmsDefinition().NmsReportIntervals[6].LengthSeconds, 10u);
    EXPECT_EQ(NmsDefinition().NmsTemplate.N2, 65535);
}

} // namespace

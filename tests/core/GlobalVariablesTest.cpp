/*
 * Checks the start values that ResetGlobalVariables() restores, the sizing of the recorder's
 * memory images and the bounds-checked access to them, and the small tables of old layouts and
 * names. The images are byte vectors held by CurrentRecorder() and indexed by register number,
 * which leaves entry 0 unused. A reset empties them, so ResizeMemoryImages() has to run for a
 * model before a register can be written. All of this is shared state, and the fixture therefore
 * resets it on both sides of each test.
 */
#include "core/ProductionMode.h"
#include "core/GlobalVariables.h"
#include "core/EditionNames.h"
#include "core/LoggerType.h"
#include "recorder/Recorder.h"
#include "core/ChannelTitles.h"
#include "core/ConnectionOptions.h"
#include "core/EstimateRecords.h"
#include "core/GlobalVariablesReset.h"
#include "core/ImageBytes.h"
#include "core/UnitSettings.h"
#include "core/RecorderBase.h"

#include <gtest/gtest.h>

namespace {

class GlobalVariablesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetGlobalVariables(); }
    void TearDown() override { ResetGlobalVariables(); }
};

// Hands out pointers to the recorder's own vectors, not copies; the tests ask for the list again
// after a reset or resize. An image missing from this list would escape both the emptiness check
// and the size check.
std::vector<std::vector<uint8_t>*> allImages() {
    return {&CurrentRecorder().RidImage, &CurrentRecorder().MidImage, &CurrentRecorder().RidReadImage, &CurrentRecorder().SettingsImage, &CurrentRecorder().MedImage, &CurrentRecorder().RbdImage, &CurrentRecorder().MddImage};
}

} // namespace

TEST_F(GlobalVariablesTest, ResetRestoresTheStartValues) {
    // The values set from here on differ from the start values expected below, so one that the
    // reset passes over makes the test fail.
    CurrentRecorder().RecorderOnline = true;
    CurrentRecorder().VariantIndex = 3;
    CurrentRecorder().OldRidLayoutFlags[2] = true;
    CurrentRecorder().EepromExtFlags[EepromExtModel2] = true;
    CurrentRecorder().LegacyProtocol = true;
    EditionIndex = 2;
    ProductionMode = true;
    TypeDataDir = QStringLiteral("/x");
    DataEchoCheck = false;
    DataEchoReadBack = false;
    VornComCable = true;
    TempUnitSetting = {1, 1};
    PressUnitSetting = {3, 4};
    SalUnitSetting = {1, 2};
    ChannelTitles[4].Caption = QStringLiteral("Tilt");
    EstimateResultsBase().NmsCalcData.GpsCount = 100;
    EstimateResultsBase().NmsCalcResult.BatteryNow = 7;
    EstimateResultsBase().NmsCalcResult.BatteryRegisterLow = 1;
    // Gives the images a size first; otherwise the check that they end up empty would prove
    // nothing.
    ResizeMemoryImages(KvoBrivoNr);

    ResetGlobalVariables();

    EXPECT_FALSE(CurrentRecorder().RecorderOnline);
    EXPECT_EQ(CurrentRecorder().VariantIndex, 0);
    EXPECT_EQ(CurrentRecorder().OldRidLayoutFlags, (std::array<bool, 4>{}));
    EXPECT_EQ(CurrentRecorder().EepromExtFlags, (std::array<bool, 5>{}));
    EXPECT_FALSE(CurrentRecorder().LegacyProtocol);
    EXPECT_EQ(EditionIndex, 0);
    EXPECT_FALSE(ProductionMode);
    EXPECT_TRUE(TypeDataDir.isEmpty());
    EXPECT_TRUE(DataEchoCheck);
    EXPECT_TRUE(DataEchoReadBack);
    EXPECT_FALSE(VornComCable);
    // Temperature 3 decimals, pressure 2, salinity 0, all in their first unit.
    EXPECT_EQ(TempUnitSetting.Unit, 0);
    EXPECT_EQ(TempUnitSetting.Decimals, 3);
    EXPECT_EQ(PressUnitSetting.Unit, 0);
    EXPECT_EQ(PressUnitSetting.Decimals, 2);
    EXPECT_EQ(SalUnitSetting.Unit, 0);
    EXPECT_EQ(SalUnitSetting.Decimals, 0);
    EXPECT_TRUE(ChannelTitles[4].Caption.isEmpty());
    EXPECT_EQ(EstimateResultsBase().NmsCalcData.GpsCount, 0);
    // Zeroing the result record would not be enough: the battery starts at 100 and both of its
    // register bytes at 255.
    EXPECT_EQ(EstimateResultsBase().NmsCalcResult.BatteryNow, 100);
    EXPECT_EQ(EstimateResultsBase().NmsCalcResult.BatteryRegisterHigh, 255);
    EXPECT_EQ(EstimateResultsBase().NmsCalcResult.BatteryRegisterLow, 255);
    for (auto* image : allImages())
        EXPECT_TRUE(image->empty());
}

TEST_F(GlobalVariablesTest, ImagesAreSizedToRidLengthPlusOneForEveryModel) {
    for (int m = 0; m < LoggerTypeCount; ++m) {
        const auto model = static_cast<TLoggerType>(m);
        // The images are not reset between models, so the sizes must come out right when growing
        // from a shorter model as well as when shrinking from a longer one.
        ResizeMemoryImages(model);
        for (auto* image : allImages())
            ASSERT_EQ(image->size(), std::size_t{LoggerTypeTable[model].RidLength} + 1u) << "model " << m;
    }
    ResizeMemoryImages(KvoBrivoNr);
    EXPECT_EQ(CurrentRecorder().RidImage.size(), 320u); // 319 registers + the unused index 0
    ResizeMemoryImages(ltHoarim);
    EXPECT_EQ(CurrentRecorder().MddImage.size(), 1u); // the placeholder row: only index 0
}

TEST_F(GlobalVariablesTest, ResizingKeepsTheRegistersThatStillFit) {
    ResizeMemoryImages(KvoBrivoNr);
    ASSERT_TRUE(SetImageByte(CurrentRecorder().RidImage, 5, 0xAB));
    ASSERT_TRUE(SetImageByte(CurrentRecorder().RidImage, 319, 0xCD));
    // Shrinking leaves indexes 0 to 231. Register 5 lies within them and survives both resizes,
    // while 319 falls outside and its 0xCD is discarded, so growing again must not bring it back.
    ResizeMemoryImages(KvoHeartNr); // 231 registers
    EXPECT_EQ(ImageByte(CurrentRecorder().RidImage, 5), 0xAB);
    EXPECT_EQ(ImageByte(CurrentRecorder().RidImage, 319), std::nullopt);
    ResizeMemoryImages(KvoBrivoNr);
    EXPECT_EQ(ImageByte(CurrentRecorder().RidImage, 5), 0xAB);
    EXPECT_EQ(ImageByte(CurrentRecorder().RidImage, 319), 0) << "a register that came back starts at 0";
}

TEST_F(GlobalVariablesTest, RegisterAccessIsBoundsChecked) {
    // Index 0 holds a recognisable 0x99, which no read may return and no write may replace.
    std::vector<uint8_t> image{0x99, 0x34, 0x12, 0x7F}; // registers 1..3
    struct Case {
        int reg;
        std::optional<uint8_t> byte;
        std::optional<uint16_t> word;
    };
    // A word takes its low byte from the register named and its high byte from the next: register
    // 1 holds 0x34 and register 2 holds 0x12, giving 0x1234. Register 3 therefore has a byte but
    // no word, since register 4 does not exist. With INT32_MAX, a check that first computes reg +
    // 1 in 32 bits would overflow.
    const Case cases[] = {
        {-1, std::nullopt, std::nullopt},
        {0, std::nullopt, std::nullopt},
        {1, 0x34, 0x1234},
        {2, 0x12, 0x7F12},
        {3, 0x7F, std::nullopt},
        {4, std::nullopt, std::nullopt},
        {INT32_MAX, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ImageByte(image, c.reg), c.byte) << c.reg;
        EXPECT_EQ(ImageWordLE(image, c.reg), c.word) << c.reg;
    }

    EXPECT_TRUE(SetImageByte(image, 3, 0x01));
    // A refused write returns false and changes nothing, which the comparison of the whole image
    // confirms.
    EXPECT_FALSE(SetImageByte(image, 0, 0x55));
    EXPECT_FALSE(SetImageByte(image, 4, 0x55));
    EXPECT_EQ(image, (std::vector<uint8_t>{0x99, 0x34, 0x12, 0x01}));

    // With no entries at all, a bound computed as size() - 1 would wrap around to a huge unsigned
    // number and let the read through.
    const std::vector<uint8_t> empty;
    EXPECT_EQ(ImageByte(empty, 1), std::nullopt);
}

TEST_F(GlobalVariablesTest, OldLayoutEntriesBelongToFourModels) {
    // Entries in the order model 6, 19, 23, 1 with lengths 475, 575, 200, 397.
    EXPECT_EQ(OldRidLayoutIndex(KvoCTDNr), 0);
    // The index leads into OldRidLengths below: KvoHeartNr gives 2 and so the old length 200, not
    // the 231 registers its images have now.
    EXPECT_EQ(OldRidLayoutIndex(KvoMagneticNr), 1);
    EXPECT_EQ(OldRidLayoutIndex(KvoHeartNr), 2);
    EXPECT_EQ(OldRidLayoutIndex(MoorlinGTnr), 3);
    // Other models have no old layout, and they get no index rather than 0, which would mean the
    // first entry.
    for (TLoggerType other : {KvoLogicCTDNr, KvoBrivoHRTnr, KvoBrivoNr, MoorlinMiniNr})
        EXPECT_EQ(OldRidLayoutIndex(other), std::nullopt) << other;
    EXPECT_EQ(OldRidLengths, (std::array<uint16_t, 4>{475, 575, 200, 397}));
}

TEST_F(GlobalVariablesTest, EditionAndVariantNames) {
    const char* names[] = {"", "Solvane", "Pantrell", "Tornelo", "Ulq", "Vestrel", "Drovika", "Pebrin"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(EditionNames[static_cast<std::size_t>(i)], names[i]);
        EXPECT_EQ(EditionName(i), names[i]);
    }
    // An index outside the table gives the same empty text as entry 0, so a caller cannot tell the
    // two apart by the name.
    EXPECT_EQ(EditionName(-1), "");
    EXPECT_EQ(EditionName(8), "");
    EXPECT_EQ(EditionName(255), "");

    // Entries 3 and 4 are whole names without a leading dash, so they do not read as endings the
    // way "-T" and "-P" do.
    const char* suffixes[] = {"", "-T", "-P", "Kvo CT", "Moorlin CT"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(VariantSuffix(i), suffixes[i]);
    EXPECT_EQ(VariantSuffix(5), "");
    EXPECT_EQ(VariantSuffix(-1), "");
}

#include "recorder/families/Family.h"

#include "platform/AppError.h"

#include <gtest/gtest.h>

#include <QString>
#include <utility>

// Every model is in exactly one family, and FamilyOf finds that one.
TEST(FamiliesTest, EveryModelIsInExactlyOneFamily) {
    ModelValues<int> seen{};
    for (const TFamily* family : AllFamilies())
        for (TLoggerType m : family->Models) {
            ++seen[static_cast<std::size_t>(m)];
            EXPECT_EQ(&FamilyOf(m), family) << "model " << m;
        }
    for (int m = 0; m < LoggerTypeCount; ++m)
        EXPECT_EQ(seen[static_cast<std::size_t>(m)], 1) << "model " << m;
}

TEST(FamiliesTest, FamiliesByKind) {
    const struct {
        int model;
        const char* family;
    } cases[] = {{0, "TemperaturePressure"}, {25, "Conductivity"}, {18, "TiltCompass"}, {8, "TiltCompass"},
                 {21, "Sound"},              {32, "Light"},        {29, "HeartRate"},   {7, "Gps"},
                 {34, "Acoustic"},           {35, "LoadTension"},  {28, "Placeholder"}};
    for (const auto& c : cases)
        EXPECT_STREQ(FamilyOf(c.model).Name, c.family) << "model " << c.model;
}

TEST(FamiliesTest, UnknownModelIsRefused) {
    EXPECT_THROW(FamilyOf(36), AppError);
    EXPECT_THROW(FamilyOf(-1), AppError);
}

// Identity, texts, calibration and conversion: a few models whose rules differ by firmware or
// set them apart within their family.
TEST(FamiliesTest, DecodingRulesByModel) {
    const struct {
        int model;
        uint8_t firmware;
        uint8_t format;
        TCalibLayout layout;
    } cases[] = {
        {0, 10, 1, TCalibLayout::Basic},
        {1, 1, 11, TCalibLayout::InnerTemperature},
        {1, 2, 16, TCalibLayout::InnerTemperature},
        {6, 10, 4, TCalibLayout::KvoConductivity},
        {8, 3, 5, TCalibLayout::Tilt3D},
        {12, 2, 7, TCalibLayout::TiltXY},
        {20, 1, 9, TCalibLayout::AccelerationMagnetic},
        {22, 5, 10, TCalibLayout::Light},
        {23, 4, 13, TCalibLayout::Basic},
        {23, 5, 14, TCalibLayout::Basic},
        {25, 6, 12, TCalibLayout::MoorlinConductivity},
        {32, 1, 18, TCalibLayout::InnerTemperatureDoubles},
        {33, 1, 20, TCalibLayout::Basic},
        {35, 1, 19, TCalibLayout::Basic},
    };
    for (const auto& c : cases) {
        const TDecodingRules r = DecodingRulesOf(c.model, c.firmware);
        EXPECT_EQ(r.Format, c.format) << "model " << c.model << " firmware " << int(c.firmware);
        EXPECT_EQ(r.CalibLayout, c.layout) << "model " << c.model;
    }
    EXPECT_EQ(DecodingRulesOf(6, 10).TVariantFormat, 3);
    EXPECT_THROW(DecodingRulesOf(36, 1), AppError);
}

TEST(FamiliesTest, DecodingRulesFollowTheFirmware) {
    // The 3D recorder keeps angle sets in its ID memory below firmware 4.
    EXPECT_TRUE(DecodingRulesOf(8, 3).AngleSets);
    EXPECT_FALSE(DecodingRulesOf(8, 4).AngleSets);
    // The GT recorder converts with the Tic sets, and writes the BTD file, from firmware 2.
    EXPECT_FALSE(DecodingRulesOf(1, 1).TicSets);
    EXPECT_TRUE(DecodingRulesOf(1, 2).TicSets);
    EXPECT_TRUE(DecodingRulesOf(1, 2).BtdFile);
    // Model 6 has the conductivity circuit's second set above firmware 8, model 10 always.
    EXPECT_EQ(DecodingRulesOf(6, 8).CondCircuitB, TCondCircuitB::None);
    EXPECT_EQ(DecodingRulesOf(6, 9).CondCircuitB, TCondCircuitB::UnlessOldLayout);
    EXPECT_EQ(DecodingRulesOf(10, 1).CondCircuitB, TCondCircuitB::Always);
    // The older ID layouts: model 6 below 8, 1 below 2, 23 below 7, 19 below 5.
    for (const auto& [model, first] : {std::pair{6, 8}, {1, 2}, {23, 7}, {19, 5}}) {
        EXPECT_TRUE(DecodingRulesOf(model, static_cast<uint8_t>(first - 1)).OldIdLayout) << model;
        EXPECT_FALSE(DecodingRulesOf(model, static_cast<uint8_t>(first)).OldIdLayout) << model;
    }
    // Model 2 keeps the power-down positions from firmware 11.
    EXPECT_FALSE(DecodingRulesOf(2, 10).PowerDownPositionsReadable);
    EXPECT_TRUE(DecodingRulesOf(2, 11).PowerDownPositionsReadable);
}

TEST(FamiliesTest, DecodingRulesOfTheMotionModels) {
    const struct {
        int model;
        TMotionKind motion;
        int magneticAxes;
    } cases[] = {{8, TMotionKind::Tilt3D, 0},        {11, TMotionKind::PitchRoll, 0},
                 {14, TMotionKind::PitchRoll, 0},    {12, TMotionKind::Compass, 0},
                 {17, TMotionKind::Tilt, 0},         {18, TMotionKind::CompassTilt, 2},
                 {19, TMotionKind::MagneticTilt, 3}, {20, TMotionKind::MagneticTilt, 3},
                 {2, TMotionKind::None, 0}};
    for (const auto& c : cases) {
        const TDecodingRules r = DecodingRulesOf(c.model, 5);
        EXPECT_EQ(r.Motion, c.motion) << "model " << c.model;
        EXPECT_EQ(MotionMagneticAxes(r.Motion), c.magneticAxes) << "model " << c.model;
    }
    EXPECT_EQ(DecodingRulesOf(19, 5).BinTempCorrection, TBinTempCorrection::ByRecorder);
    EXPECT_EQ(DecodingRulesOf(20, 5).BinTempCorrection, TBinTempCorrection::Always);
}

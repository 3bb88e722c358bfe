#include "recorder/families/Family.h"

#include "platform/AppError.h"

#include <gtest/gtest.h>

#include <QString>
#include <string>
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

// -- settings image and sequence dialogs --

// A few models' settings-image rules, each family answering for its own models.
TEST(FamiliesTest, SettingsImageLayouts) {
    const auto layout = [](int model, uint8_t firmware, bool oldLayout = false) {
        const TLoggerType m = ToLoggerType(model);
        return FamilyOf(m).SettingsImage(m, firmware, oldLayout);
    };
    // The CTD and the two-interval recorders of the newer board clear 51 and write 20 to 56.
    for (int model : {25, 31, 32}) {
        EXPECT_TRUE(layout(model, 1).ClearReg51) << "model " << model;
        EXPECT_EQ(layout(model, 1).Reg56, 20) << "model " << model;
    }
    EXPECT_FALSE(layout(6, 1).ClearReg51);
    EXPECT_EQ(layout(6, 1).Reg56, 29);
    // The older ID-memory layout replaces register 49 of models 6 and 19 only.
    EXPECT_EQ(layout(6, 8, true).Reg49, 1);
    EXPECT_EQ(layout(19, 8, true).Reg49, 2);
    EXPECT_FALSE(layout(6, 8, false).Reg49.has_value());
    EXPECT_FALSE(layout(10, 8, true).Reg49.has_value());
    EXPECT_EQ(layout(1, 1).Reg50, 142);
    EXPECT_FALSE(layout(1, 2).Reg50.has_value());
    // The logic models read the factory level at their own registers.
    EXPECT_EQ(layout(9, 1).LogicLevelRegister, 324);
    EXPECT_EQ(layout(10, 1).LogicLevelRegister, 654);
    EXPECT_EQ(layout(14, 1).LogicLevelRegister, 334);
    EXPECT_EQ(layout(14, 1).OptionBytes, TOptionBytes::LogicLevel);
    // The tilt options: model 17 from firmware 5, model 5's burst from 14, model 19 by layout.
    EXPECT_EQ(layout(17, 4).TiltBurstBit, 0);
    EXPECT_EQ(layout(17, 5).TiltBurstBit, 64);
    EXPECT_EQ(layout(17, 5).TiltBurst, TTiltBurst::Burst5);
    EXPECT_EQ(layout(5, 13).TiltBurstBit, 0);
    EXPECT_EQ(layout(5, 14).TiltBurst, TTiltBurst::Burst10);
    EXPECT_EQ(layout(19, 1, false).UnfilteredAccBit, 32);
    EXPECT_EQ(layout(19, 1, true).UnfilteredAccBit, 0);
    // Heart-rate sampling tables: newer from firmware 11 (23) and 3 (29), always for 26.
    EXPECT_EQ(layout(23, 10).HeartSampling, THeartSamplingTable::Older);
    EXPECT_EQ(layout(23, 11).HeartSampling, THeartSamplingTable::Newer);
    EXPECT_EQ(layout(23, 11, true).HeartSampling, THeartSamplingTable::None);
    EXPECT_EQ(layout(29, 2).HeartSampling, THeartSamplingTable::Older);
    EXPECT_EQ(layout(29, 3).HeartSampling, THeartSamplingTable::Newer);
    EXPECT_EQ(layout(26, 0).HeartSampling, THeartSamplingTable::Newer);
    // The extra blocks, and a model without anything of its own.
    EXPECT_EQ(layout(32, 1).ExtraBlock, TExtraSettingsBlock::Argos);
    EXPECT_EQ(layout(33, 1).ExtraBlock, TExtraSettingsBlock::VriskTx);
    EXPECT_EQ(layout(28, 1).ExtraBlock, TExtraSettingsBlock::None);
    EXPECT_EQ(layout(28, 1).OptionBytes, TOptionBytes::Kept);
    // The year byte of the absolute start: model 24 below firmware 7, model 4 at 17.
    EXPECT_TRUE(layout(24, 6).RelativeStartYear);
    EXPECT_FALSE(layout(24, 7).RelativeStartYear);
    EXPECT_TRUE(layout(4, 17).RelativeStartYear);
    EXPECT_FALSE(layout(4, 18).RelativeStartYear);
}

// The sequence dialog each kind of recorder gets, and the rows of the primary/secondary one.
TEST(FamiliesTest, SequenceDialogKinds) {
    const auto kind = [](int model) {
        const TLoggerType m = ToLoggerType(model);
        return FamilyOf(m).SequenceDialog(m);
    };
    const struct {
        int model;
        TSequenceForm form;
        TPrimarySecondaryRows rows;
    } cases[] = {
        {2, TSequenceForm::Plain, TPrimarySecondaryRows::TemperatureDepth},
        {7, TSequenceForm::Gps, TPrimarySecondaryRows::TemperatureDepth},
        {10, TSequenceForm::LogicLevel, TPrimarySecondaryRows::TemperatureDepth},
        {14, TSequenceForm::LogicLevel, TPrimarySecondaryRows::TemperatureDepth},
        {11, TSequenceForm::Plain, TPrimarySecondaryRows::SecondChannel},
        {22, TSequenceForm::PrimarySecondaryWithChannels, TPrimarySecondaryRows::TemperatureLight},
        {26, TSequenceForm::PrimarySecondaryWithChannels, TPrimarySecondaryRows::HeartRate},
        {27, TSequenceForm::PrimarySecondary, TPrimarySecondaryRows::Radio},
        {32, TSequenceForm::Satellite, TPrimarySecondaryRows::TemperatureDepth},
        {33, TSequenceForm::AcousticTransmitter, TPrimarySecondaryRows::TemperatureDepth},
        {34, TSequenceForm::Plain, TPrimarySecondaryRows::TemperatureDepth},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kind(c.model).Form, c.form) << "model " << c.model;
        EXPECT_EQ(kind(c.model).Rows, c.rows) << "model " << c.model;
    }
    EXPECT_STREQ(kind(20).SecondChannel, "CompTilt");
    EXPECT_STREQ(kind(21).SecondChannel, "Yelka");
    // Only the two-interval models, and the placeholder, lack the seven intervals.
    for (int m = 0; m < LoggerTypeCount; ++m)
        EXPECT_EQ(kind(m).TwoIntervalsOnly, m == 0 || m == 1 || m == 8 || m == 28 || m == 30 || m == 35)
            << "model " << m;
    // The boxes that follow the firmware.
    const auto options = [](int model, uint8_t firmware) {
        const TLoggerType m = ToLoggerType(model);
        return FamilyOf(m).SequenceOptions(m, firmware);
    };
    EXPECT_EQ(options(17, 4).BurstBoxes, TTiltBurst::None);
    EXPECT_EQ(options(17, 5).BurstBoxes, TTiltBurst::Burst5);
    EXPECT_EQ(options(5, 14).BurstBoxes, TTiltBurst::Burst10);
    EXPECT_TRUE(options(23, 11).NoNormalSampling);
    EXPECT_FALSE(options(23, 12).NoNormalSampling);
    EXPECT_FALSE(options(23, 10).ExtraMeasurementsBox);
    EXPECT_TRUE(options(23, 11).ExtraMeasurementsBox);
    EXPECT_FALSE(options(26, 20).ExtraMeasurementsBox);
    EXPECT_FALSE(options(19, 4).ClearsUnfilteredAcc);
    EXPECT_TRUE(options(19, 5).ClearsUnfilteredAcc);
    EXPECT_TRUE(options(20, 0).ClearsUnfilteredAcc);
}

// The battery-calculation dialog's memory lists and figures of a few models.
TEST(FamiliesTest, BattCalcRules) {
    const auto rules = [](int model) {
        const TLoggerType m = ToLoggerType(model);
        return FamilyOf(m).BattCalc(m);
    };
    // Model 25: 33000 kb holding 3300 thousand measurements (4125 temperature only) in 2^25 bytes.
    const TBattCalcRules ctd = rules(25);
    ASSERT_EQ(ctd.Memory.Items.size(), 2u);
    EXPECT_EQ(ctd.Memory.Items[0].SizeKb, 33000);
    EXPECT_EQ(ctd.Memory.Items[0].Bytes, 33554432);
    EXPECT_EQ(ctd.CtVariant, 4);
    EXPECT_EQ(rules(6).CtVariant, 3);
    // The logic models and the GPS model ask for their own figure; heart-rate models show the
    // item online too, the others only offline.
    EXPECT_EQ(rules(7).Figure, TBattCalcFigure::GpsCount);
    for (int m : {9, 10, 14})
        EXPECT_EQ(rules(m).Figure, TBattCalcFigure::DeckPercent) << "model " << m;
    EXPECT_EQ(rules(23).Menu, TBattCalcMenu::Always);
    EXPECT_EQ(rules(19).Menu, TBattCalcMenu::Offline);
    EXPECT_EQ(rules(22).Menu, TBattCalcMenu::Hidden);
    EXPECT_EQ(rules(22).Memory.Items.size(), 1u);
    EXPECT_TRUE(rules(31).Memory.Items.empty());
    EXPECT_TRUE(rules(28).Memory.Items.empty());
    // The burst box sets firmware 14 or 12 (model 5), 5 or 4 (model 17).
    EXPECT_EQ(rules(5).BurstFirmware, 14);
    EXPECT_EQ(rules(5).NoBurstFirmware, 12);
    EXPECT_EQ(rules(17).BurstFirmware, 5);
    EXPECT_EQ(rules(17).NoBurstFirmware, 4);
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

// -- identity, texts, calibration and conversion: the programmed sequence and its texts --

// Which models keep channel flags per interval definition, and which bits of a definition's
// flag byte mean what.
TEST(FamiliesTest, IntervalFlagRules) {
    const struct {
        int model;
        uint8_t firmware;
        TIntervalChannelFlags flags;
        bool heart;
        uint8_t rf, option, inverted, marked;
    } cases[] = {
        // Temperature and pressure: not in the temperature-only variants; 2 from firmware 13,
        // 5 from 7; 5's burst bit above firmware 13; 24 and 27 mark with bit 7.
        {4, 1, TIntervalChannelFlags::UnlessTVariant, false, 0, 0, 0, 0},
        {16, 1, TIntervalChannelFlags::UnlessTVariant, false, 0, 0, 0, 0},
        {2, 12, TIntervalChannelFlags::None, false, 0, 0, 0, 0},
        {2, 13, TIntervalChannelFlags::UnlessTVariant, false, 0, 0, 0, 0},
        {5, 6, TIntervalChannelFlags::None, false, 0, 0, 0, 0},
        {5, 13, TIntervalChannelFlags::UnlessTVariant, false, 0, 0, 0, 0},
        {5, 14, TIntervalChannelFlags::UnlessTVariant, false, 0, 0x20, 0, 0},
        {0, 22, TIntervalChannelFlags::None, false, 0, 0, 0, 0},
        {24, 1, TIntervalChannelFlags::None, false, 0, 0, 0, 0x80},
        {27, 1, TIntervalChannelFlags::None, false, 0, 0, 0, 0x80},
        // Tilt and compass: 17 above firmware 4 has the burst bit 6 and the inverted bit 5, 19
        // the inverted bit only; 8 and 14 keep no flags.
        {11, 1, TIntervalChannelFlags::Always, false, 0, 0, 0, 0},
        {17, 4, TIntervalChannelFlags::Always, false, 0, 0, 0, 0},
        {17, 5, TIntervalChannelFlags::Always, false, 0, 0x40, 0x20, 0},
        {19, 4, TIntervalChannelFlags::Always, false, 0, 0, 0, 0},
        {19, 5, TIntervalChannelFlags::Always, false, 0, 0, 0x20, 0},
        {8, 4, TIntervalChannelFlags::None, false, 0, 0, 0, 0},
        {14, 1, TIntervalChannelFlags::None, false, 0, 0, 0, 0},
        // Sound, light: the sonic and Yelka recorders and the light model 22; not model 32.
        {13, 8, TIntervalChannelFlags::Always, false, 0, 0, 0, 0},
        {21, 1, TIntervalChannelFlags::Always, false, 0, 0, 0, 0},
        {22, 1, TIntervalChannelFlags::Always, false, 0, 0, 0, 0},
        {32, 1, TIntervalChannelFlags::None, false, 0, 0, 0, 0},
        // Heart rate: every active definition primary, bit 4 the burst, bit 7 the mark; 26's
        // radio bit 5.
        {23, 1, TIntervalChannelFlags::Always, true, 0, 0, 0, 0x80},
        {26, 1, TIntervalChannelFlags::Always, true, 0x20, 0, 0, 0x80},
        {29, 1, TIntervalChannelFlags::Always, true, 0, 0, 0, 0x80},
        // Conductivity: only 25 marks; GPS and the acoustic models keep no flags.
        {6, 11, TIntervalChannelFlags::None, false, 0, 0, 0, 0},
        {25, 1, TIntervalChannelFlags::None, false, 0, 0, 0, 0x80},
        {7, 10, TIntervalChannelFlags::None, false, 0, 0, 0, 0},
        {33, 1, TIntervalChannelFlags::None, false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const TDecodingRules r = DecodingRulesOf(c.model, c.firmware);
        const std::string at = "model " + std::to_string(c.model) + " firmware " + std::to_string(c.firmware);
        EXPECT_EQ(r.IntervalFlags, c.flags) << at;
        EXPECT_EQ(r.HeartIntervalFlags, c.heart) << at;
        EXPECT_EQ(r.IntervalRfMask, c.rf) << at;
        EXPECT_EQ(r.IntervalOptionMask, c.option) << at;
        EXPECT_EQ(r.IntervalInvertedMask, c.inverted) << at;
        EXPECT_EQ(r.IntervalMarkedMask, c.marked) << at;
    }
}

// The memory rows of the models that differ from their table entry, each in its family.
TEST(FamiliesTest, MemoryCapacities) {
    struct Facts {
        int ext = -1; // the extended-memory flag set; -1: none
        bool oldLayout = false;
        bool tVariant = false;
        bool ctVariant = false;
    };
    const struct {
        int model;
        uint8_t firmware;
        Facts facts;
        int32_t measurements, bytes; // bytes -1: the table's, not checked
    } cases[] = {
        // Model 0 by firmware band and extended memory A or B.
        {0, 13, {EepromExtModel0First}, 349364, 524063},
        {0, 13, {}, 174612, 261927},
        {0, 16, {EepromExtModel0Second}, 698868, 1048335},
        {0, 17, {}, 349364, 524063},
        {0, 22, {EepromExtModel0First}, 393088, 786199},
        {0, 22, {}, 262024, 524063},
        // Model 5's extended memory below its 64K level (firmware 9) and from it.
        {5, 8, {EepromExtModel5}, 130958, 392874},
        {5, 9, {EepromExtModel5}, 262033, 786101},
        // Model 2: extended below its 64K level (16); the old board (below 9) without.
        {2, 10, {EepromExtModel2}, 43582, 130749},
        {2, 8, {}, 10816, 32448},
        // Model 16 with firmware 6; its temperature-only variant doubles the measurements.
        {16, 6, {}, 5354, 16064},
        {16, 8, {-1, false, true}, 2 * 5354, 16064},
        // Tilt below firmware 5; model 19 with the old ID layout.
        {17, 4, {}, 29062, 261575},
        {19, 5, {-1, true}, 17437, 261575},
        // The sonic recorder's firmware 8.
        {13, 8, {}, 2090472, 261309},
        // The CT variants: model 25 by its extended memory, model 6 by its 64K level (11).
        {25, 1, {EepromExtModel25, false, true, true}, 8388608, -1},
        {25, 1, {-1, false, true, true}, 4194304, -1},
        {6, 10, {-1, false, true, true}, 65374, -1},
        {6, 11, {-1, false, true, true}, 130826, -1},
    };
    for (const auto& c : cases) {
        TMemoryFacts facts;
        if (c.facts.ext >= 0)
            facts.EepromExt[static_cast<std::size_t>(c.facts.ext)] = true;
        facts.OldRidLayout = c.facts.oldLayout;
        facts.TVariant = c.facts.tVariant;
        facts.CtVariant = c.facts.ctVariant;
        const TLoggerType m = ToLoggerType(c.model);
        const TMemoryCapacity got = FamilyOf(m).MemoryCapacity(m, c.firmware, facts);
        const std::string at = "model " + std::to_string(c.model) + " firmware " + std::to_string(c.firmware);
        EXPECT_EQ(got.Measurements, c.measurements) << at;
        if (c.bytes >= 0)
            EXPECT_EQ(got.Bytes, c.bytes) << at;
    }
}

// The estimate's settings: the battery of model 4's first boards, the two channel captions
// and the editions whose defaults take the temperature-only variant.
TEST(FamiliesTest, EstimateSettingsOfTheIdentity) {
    EXPECT_EQ(DecodingRulesOf(4, 8).BatteryFull, 14080);
    EXPECT_EQ(DecodingRulesOf(4, 9).BatteryFull, LoggerTypeTable[4].BatteryCapacity);
    const struct {
        int model;
        const char* first;
        const char* second; // both nullptr: the captions stay
    } captions[] = {
        {3, "  Temp.", "  Depth"},  {16, "  Temp.", "  Depth"}, {22, "  Temp.", "  Light"},
        {7, "     TD", "    GPS"},  {14, "     TD", "    P&R"}, {12, "     TD", "Compass"},
        {13, "     TD", "  SONIC"}, {18, "     TD", "CompTilt"}, {20, "     TD", "Orsolt "},
        {21, "     TD", "  YELKA"}, {29, "  Temp.", "  Heart"}, {0, nullptr, nullptr},
        {8, nullptr, nullptr},      {25, nullptr, nullptr},     {33, nullptr, nullptr},
    };
    for (const auto& c : captions) {
        const TDecodingRules r = DecodingRulesOf(c.model, 1);
        if (c.first) {
            EXPECT_STREQ(r.EstimateCaption1, c.first) << "model " << c.model;
            EXPECT_STREQ(r.EstimateCaption2, c.second) << "model " << c.model;
        } else {
            EXPECT_EQ(r.EstimateCaption1, nullptr) << "model " << c.model;
            EXPECT_EQ(r.EstimateCaption2, nullptr) << "model " << c.model;
        }
    }
    for (int model : {2, 4, 16})
        EXPECT_EQ(DecodingRulesOf(model, 1).EstimateTVariantEdition, 3) << "model " << model;
    for (int model : {0, 5, 15, 23})
        EXPECT_EQ(DecodingRulesOf(model, 1).EstimateTVariantEdition, 0) << "model " << model;
    // Two measurements per 9 bytes: the two Kvo conductivity recorders, not model 25.
    EXPECT_TRUE(DecodingRulesOf(6, 1).ConductivityAddressCount);
    EXPECT_TRUE(DecodingRulesOf(10, 1).ConductivityAddressCount);
    EXPECT_FALSE(DecodingRulesOf(25, 1).ConductivityAddressCount);
    EXPECT_FALSE(DecodingRulesOf(0, 1).ConductivityAddressCount);
}

// The sequence block of the reports: the option columns, the interval mode texts and the
// extra lines of the transmitter and the GPS model.
TEST(FamiliesTest, SequenceTextRules) {
    const struct {
        int model;
        uint8_t firmware;
        TOptionColumns columns;
    } columns[] = {
        {7, 10, TOptionColumns::Gps},       {22, 1, TOptionColumns::LightPs},
        {23, 1, TOptionColumns::Heart},     {29, 1, TOptionColumns::Heart},
        {26, 1, TOptionColumns::HeartRf},   {24, 1, TOptionColumns::Rf},
        {27, 1, TOptionColumns::Rf},        {31, 1, TOptionColumns::BurstBlink},
        {25, 1, TOptionColumns::Blink},     {32, 1, TOptionColumns::Blink},
        {33, 1, TOptionColumns::Blink},     {5, 13, TOptionColumns::TdPs},
        {5, 14, TOptionColumns::TdPsBurst}, {17, 4, TOptionColumns::TdPs},
        {17, 5, TOptionColumns::TdPsNoAccBurst}, {19, 5, TOptionColumns::TdPsNoAcc},
        {11, 1, TOptionColumns::TdPs},
    };
    for (const auto& c : columns)
        EXPECT_EQ(DecodingRulesOf(c.model, c.firmware).OptionColumns, c.columns) << "model " << c.model;
    // Model 19 without the unfiltered-acceleration column in the older ID-memory layout.
    EXPECT_EQ(DecodingRulesOf(19, 5).OldLayoutOptionColumns, TOptionColumns::TdPs);
    EXPECT_FALSE(DecodingRulesOf(6, 8).OldLayoutOptionColumns.has_value());

    const struct {
        int model;
        const char* normal;
        const char* first;
        const char* second;
    } modes[] = {
        {11, "TD-PR normal", "TD as primary", "PR as primary"},
        {12, "TD-Compass normal", "TD as primary", "Compass as primary"},
        {13, "TD-Sonic normal", "TD as primary", "Sonic as primary"},
        {19, "TD-Magnetic normal", "TD as primary", "Magnetic as primary"},
        {20, "TD-Orsolt normal", "TD as primary", "Orsolt as primary"},
        {21, "TD-Yelka normal", "TD as primary", "Yelka as primary"},
        {22, "TL normal", "Temperature as primary", "Light as primary"},
        {23, "Normal Meas.(T + HR)", "Temperature as primary", nullptr},
        {2, "TD normal", "Temperature as primary", "Pressure/Depth as primary"},
        {14, "TD normal", "Temperature as primary", "Pressure/Depth as primary"},
    };
    for (const auto& c : modes) {
        const TDecodingRules r = DecodingRulesOf(c.model, 1);
        EXPECT_STREQ(r.PrimaryNormalText, c.normal) << "model " << c.model;
        EXPECT_STREQ(r.FirstPrimaryText, c.first) << "model " << c.model;
        if (c.second)
            EXPECT_STREQ(r.SecondPrimaryText, c.second) << "model " << c.model;
        else
            EXPECT_EQ(r.SecondPrimaryText, nullptr) << "model " << c.model;
    }

    EXPECT_TRUE(DecodingRulesOf(33, 1).TransmissionTimeLine);
    EXPECT_FALSE(DecodingRulesOf(34, 1).TransmissionTimeLine);
    EXPECT_TRUE(DecodingRulesOf(7, 10).SpecialIntervalLine);
    EXPECT_FALSE(DecodingRulesOf(0, 22).SpecialIntervalLine);
}

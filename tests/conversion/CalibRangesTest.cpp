/*
 * Checks how calibration constants and measuring ranges come out of a recorder's ID image, when
 * the backup image stands in, and which defaults remain when neither serves. A test picks model
 * and firmware with UseModel, puts built images into CurrentRecorder(), then runs
 * LoadRidCalibration or a single loader. Results are read back from global state: ranges and flags
 * in the recorder, limit tables in ConversionSettings(), message boxes in the recording presenter.
 * That state outlives a case, so loops that need a clean start call SetUp again. A loader run on
 * its own needs its coefficients, and for some channels the temperature flag, set beforehand. The
 * last tests cover the GPS code format and the spike correction defaults.
 */
#include "recorder/CalibRanges.h"
#include "core/GlobalVariablesReset.h"
#include "core/LoggerType.h"

#include "conversion/CalibrationConstants.h"
#include "conversion/ConversionSettings.h"
#include "conversion/OutOfRange.h"
#include "conversion/SingleSpikeCorrection.h"
#include "core/CurrentLogger.h"
#include "core/SequenceServices.h"
#include "recorder/MemoryImages.h"
#include "support/AllModels.h"
#include "support/ImageBuilder.h"
#include "support/RecordingPresenter.h"
#include "recorder/Recorder.h"
#include "conversion/RidCalibration.h"

#include <QString>
#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include <limits>

namespace {

// Marks a DV-limit entry nothing has written.
constexpr uint16_t untouched = 7777;

// The fixture holds only the presenter; everything else a test touches is global, which is why the
// same reset runs both before and after each test.
class CalibRangesTest : public ::testing::Test {
protected:
    // Besides gtest's own call, tests call this by hand at the start of a case in a loop, so it
    // must be able to run many times in one test. Each run installs a new presenter, so Boxes()
    // starts empty again.
    void SetUp() override {
        resetAll();
        presenter = RecordingPresenter::Install();
        // Both limit tables are filled with the marker so that a test can tell an entry a loader
        // wrote from one it left alone. 7777 lies above 4095, so no 12-bit range can produce it by
        // chance.
        for (auto* table : {&ConversionSettings().DvLimitMin, &ConversionSettings().DvLimitMax})
            for (TDvLimitRow& row : *table)
                row.fill(untouched);
    }
    // Takes the recording presenter out of use and clears the globals again, so that tests in the
    // same process which do not use this fixture do not inherit a model or its images.
    void TearDown() override {
        ResetMessagePresenter();
        resetAll();
    }
    static void resetAll() {
        ResetCurrentLogger();
        ResetGlobalVariables();
        ResetMemoryImages();
        ResetConversionSettings();
        ResetCalibRanges();
        ResetSequenceServices();
    }

    // Sets only the logger's identity; the images are put into CurrentRecorder() separately. It
    // does not reset anything else, so calling it twice in one test keeps ranges, flags and limits
    // from the first model, which some tests rely on.
    static void UseModel(TLoggerType model, uint8_t firmware, uint16_t serial = 1200) {
        CreateCurrentLogger(AllModels());
        CurrentLogger->SetLoggerType(model);
        CurrentLogger->Firmware = firmware;
        CurrentLogger->SerialNumber = serial;
    }

    // Caption and text pairs in the order the boxes were shown, in a form that compares directly
    // with an expected list. The flags are left out; a test that needs the icon reads them from
    // presenter->Calls().
    std::vector<std::pair<QString, QString>> Boxes() const {
        std::vector<std::pair<QString, QString>> out;
        for (const auto& c : presenter->Calls())
            out.emplace_back(c.Caption, c.Text);
        return out;
    }

    // Replaced at each SetUp, and by one test in the middle, so a pointer or reference to its
    // calls must not be kept across those points.
    std::shared_ptr<RecordingPresenter> presenter;
};

// The model-2 ID image the calibration tests share.
//   TempCoeffs (140): -10 + x/32 °C.   PressCoeffs (200): x/512 bar.   PressTrefCoeffs (260): 960.
//   T range (136, 12-bit): Max 1168 = 0x490, Min 80 = 0x050
//       -> bytes 0x90, 0x04 (Min's high nibble 0, Max's 4), 0x50.
//       Values: -10 + 80/32 = -7.5 -> -8 and -10 + 1168/32 = 26.5 -> 26 (halves to even).
//   P range (133, 12-bit): Max 3900 = 0xF3C, Min 300 = 0x12C
//       -> bytes 0x3C, 0x1F, 0x2C.  Values 300/512 = 0.5859375 bar, 3900/512 = 7.6171875 bar.
//   Register 15 (calibration number) 1, so the firmware alone opens the ID-memory ranges.
ImageBuilder KnownModel2Image() {
    // The builder is returned unfinished, so the caller turns it into bytes with Take() and could
    // still change registers before that.
    ImageBuilder b = ImageBuilder::ForModel(KvoBrivoNr);
    b.Exts(140, {-10.0L, 1.0L / 32, 0, 0, 0, 0});
    b.Exts(200, {0, 1.0L / 512, 0, 0, 0, 0});
    b.Exts(260, {960.0L, 0, 0, 0, 0, 0});
    b.Byte(15, 1);
    const uint8_t tRange[] = {0x90, 0x04, 0x50};
    // The middle byte 0x1F carries both high nibbles, Min's 1 above Max's F: 0x1 with 0x2C gives
    // 300, 0xF with 0x3C gives 3900.
    const uint8_t pRange[] = {0x3C, 0x1F, 0x2C};
    b.Bytes(136, tRange).Bytes(133, pRange);
    return b;
}

} // namespace

// Runs the full load once with valid data and follows it through all its results: coefficient
// slots, converted range ends, source flags and the limit tables.
TEST_F(CalibRangesTest, KnownModel2ImageFillsSlotsRangesAndIdMemoryLimits) {
    UseModel(KvoBrivoNr, 16);
    CurrentRecorder().RidImage = KnownModel2Image().Take();
    LoadRidCalibration();

    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(CurrentRecorder().CalibSlots.TempCoeffs[0], -10.0L);
    EXPECT_EQ(CurrentRecorder().CalibSlots.TempCoeffs[1], 1.0L / 32);
    EXPECT_EQ(CurrentRecorder().CalibSlots.PressCoeffs[1], 1.0L / 512);
    EXPECT_EQ(CurrentRecorder().CalibSlots.PressTrefCoeffs[0], 960.0L);

    EXPECT_EQ(CurrentRecorder().TempCalRange.BinMin, 80);
    EXPECT_EQ(CurrentRecorder().TempCalRange.BinMax, 1168);
    EXPECT_EQ(CurrentRecorder().TempCalRange.ValueAtMin, -8);
    EXPECT_EQ(CurrentRecorder().TempCalRange.ValueAtMax, 26);

    EXPECT_EQ(CurrentRecorder().PressCalRange.BinMin, 300);
    EXPECT_EQ(CurrentRecorder().PressCalRange.BinMax, 3900);
    EXPECT_EQ(CurrentRecorder().PressCalRange.ValueAtMin, 0.5859375f);
    EXPECT_EQ(CurrentRecorder().PressCalRange.ValueAtMax, 7.6171875f);
    // Depths: 10.197162... m per bar, kept as Single.
    EXPECT_NEAR(CurrentRecorder().PressCalRange.DepthAtMin, 5.974899, 1e-5);
    // The tolerance is wider than for the shallow end because the literal has fewer decimals and a
    // Single near 77 is itself coarser than one near 6.
    EXPECT_NEAR(CurrentRecorder().PressCalRange.DepthAtMax, 77.67370, 1e-4);

    // Firmware 16 is past the gate at 14, so both ranges may come from the ID memory, and the
    // backup flags below stay clear.
    EXPECT_TRUE(CurrentRecorder().RangeInRid[RangeT]);
    EXPECT_TRUE(CurrentRecorder().RangeInRid[RangeP]);
    EXPECT_FALSE(CurrentRecorder().RangeInRbd[RangeT]);
    EXPECT_FALSE(CurrentRecorder().RangeInRbd[RangeP]);
    EXPECT_EQ(ConversionSettings().DvLimitMin[OorDvChannel::Temp][DvSourceRid], 80);
    EXPECT_EQ(ConversionSettings().DvLimitMax[OorDvChannel::Temp][DvSourceRid], 1168);
    EXPECT_EQ(ConversionSettings().DvLimitMin[OorDvChannel::Press][DvSourceRid], 300);
    EXPECT_EQ(ConversionSettings().DvLimitMax[OorDvChannel::Press][DvSourceRid], 3900);
    // Nothing from the backup image, nothing for other channels or sources.
    for (int row = 0; row < OorDvChannel::Count; ++row) {
        for (int source = 0; source < DvSourceCount; ++source) {
            // Only the ID-memory column of the temperature and pressure rows may differ from the
            // marker; going through the whole table catches a write to a wrong row or column.
            const bool written =
                (row == OorDvChannel::Temp || row == OorDvChannel::Press) && source == DvSourceRid;
            if (!written) {
                EXPECT_EQ(ConversionSettings().DvLimitMin[row][source], untouched) << row << "/" << source;
                EXPECT_EQ(ConversionSettings().DvLimitMax[row][source], untouched) << row << "/" << source;
            }
        }
    }
    EXPECT_TRUE(ConversionSettings().OorRidLimitsAvailable);
    EXPECT_FALSE(ConversionSettings().OorRbdLimitsAvailable);
}

// Which image a gated range comes from. Model 2 keeps its ranges in the ID memory from
// firmware 14, or earlier when the calibration number (register 15) is 2 or more.
TEST_F(CalibRangesTest, TemperatureRangeSourceByValidityGateAndBackup) {
    enum Src { None, Rid, Rbd };
    // One combination of gate, ID range and backup. The gate is open when firmware is at least 14
    // or calNumber is at least 2, so firmware 13 with number 1 is closed and with number 2 open.
    struct Case {
        const char* name;
        uint8_t firmware;
        uint8_t calNumber;
        bool ridValid;
        bool rbdLoaded;
        bool rbdValid;
        Src expected;
        bool rbdRead; // the backup image's limits were written
    };
    // In the closed-gate rows the ID range is valid on purpose: it must still be ignored, leaving
    // its limits unwritten. In the row where neither is valid, the backup is loaded but its Min of
    // 0 fails the test, so its limits stay unwritten as well.
    const Case cases[] = {
        {"id memory valid", 14, 0, true, true, true, Rid, false},
        {"id memory invalid, backup valid", 14, 0, false, true, true, Rbd, true},
        {"backup not loaded", 14, 0, false, false, true, None, false},
        {"neither valid", 14, 0, false, true, false, None, false},
        {"gate closed skips the id memory, not the backup", 13, 1, true, true, true, Rbd, true},
        {"gate closed, no backup", 13, 1, true, false, true, None, false},
        {"calibration number 2 opens the gate", 13, 2, true, true, true, Rid, false},
    };
    for (const Case& k : cases) {
        // Without a fresh start the limits written by the case before would hide the marker, and
        // its flags would still be set.
        SetUp();
        UseModel(KvoBrivoNr, k.firmware);
        // Id memory 100..2000, backup 200..3000 (12-bit pairs at register 136); invalid: Min 0.
        CurrentRecorder().RidImage = ImageBuilder::ForModel(KvoBrivoNr)
                       .Exts(140, {0, 1, 0, 0, 0, 0})
                       .Byte(15, k.calNumber)
                       .Pair12(136, 2000, k.ridValid ? 100 : 0)
                       .Take();
        CurrentRecorder().RbdImage = ImageBuilder::ForModel(KvoBrivoNr).Pair12(136, 3000, k.rbdValid ? 200 : 0).Take();
        CurrentRecorder().RbdLoaded = k.rbdLoaded;
        // The range loader is called directly, so nothing has copied the coefficients from the
        // image into the slots; they are set here. With 0 + 1 * x the converted ends equal the
        // counts, for example 100 to 100 and 2000 to 2000.
        CurrentRecorder().CalibSlots.TempCoeffs = {0, 1}; // value = count

        const bool result = LoadTempCalibRange();

        // The result says whether any image gave a usable range, not which one; the two flags
        // below tell the source.
        EXPECT_EQ(result, k.expected != None) << k.name;
        EXPECT_EQ(CurrentRecorder().RangeInRid[RangeT], k.expected == Rid) << k.name;
        EXPECT_EQ(CurrentRecorder().RangeInRbd[RangeT], k.expected == Rbd) << k.name;
        const auto& row = OorDvChannel::Temp;
        EXPECT_EQ(ConversionSettings().DvLimitMin[row][DvSourceRid], k.expected == Rid ? 100 : untouched)
            << k.name;
        EXPECT_EQ(ConversionSettings().DvLimitMax[row][DvSourceRid], k.expected == Rid ? 2000 : untouched)
            << k.name;
        // A valid ID range means the backup is not even read, so its limits keep the marker
        // although the backup is loaded and valid in the first case.
        EXPECT_EQ(ConversionSettings().DvLimitMin[row][DvSourceRbd], k.rbdRead ? 200 : untouched) << k.name;
        EXPECT_EQ(ConversionSettings().DvLimitMax[row][DvSourceRbd], k.rbdRead ? 3000 : untouched) << k.name;
        EXPECT_EQ(ConversionSettings().DvLimitMin[row][DvSourceFullScale], untouched) << k.name;
        EXPECT_EQ(ConversionSettings().DvLimitMin[row][DvSourceUser], untouched) << k.name;
        // With no usable source the range must equal the default, not the rejected ends from an
        // image.
        const TCalRange want = k.expected == Rid   ? TCalRange{100, 2000, 100, 2000}
                               : k.expected == Rbd ? TCalRange{200, 3000, 200, 3000}
                                                   : TempCalRangeDefault;
        EXPECT_EQ(CurrentRecorder().TempCalRange.BinMin, want.BinMin) << k.name;
        EXPECT_EQ(CurrentRecorder().TempCalRange.BinMax, want.BinMax) << k.name;
        EXPECT_EQ(CurrentRecorder().TempCalRange.ValueAtMin, want.ValueAtMin) << k.name;
        EXPECT_EQ(CurrentRecorder().TempCalRange.ValueAtMax, want.ValueAtMax) << k.name;
    }
}

// Tests the three validity checks alone, without images, at the values where each one changes its
// answer.
TEST_F(CalibRangesTest, RangeValidityTests) {
    struct Case {
        uint16_t min, max;
        bool bits12, bits10, bits16;
    };
    // Columns are Min, Max and the expected answers of the 12-bit, 10-bit and 16-bit checks. All
    // three need Min above 0 and below Max; they differ in the largest Max, which is 4095, 1019
    // and 65534.
    const Case cases[] = {
        {0, 100, false, false, false},   // Min 0
        {500, 500, false, false, false}, // Min = Max
        {600, 500, false, false, false}, // reversed
        {1, 4095, true, false, true},    // the widest 12-bit range
        {1, 4096, false, false, true},   // Max 4096
        {1, 1019, true, true, true},     // light: 1019 accepted
        {1, 1020, true, false, true},    // light: 1020 rejected
        {1, 65534, false, false, true},  // 16-bit: Max below the limit, span 65533
        {1, 65535, false, false, false}, // 16-bit: Max at the limit
        {100, 200, true, true, true},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(IsValid12BitRange(k.min, k.max), k.bits12) << k.min << ".." << k.max;
        EXPECT_EQ(IsValid10BitRange(k.min, k.max), k.bits10) << k.min << ".." << k.max;
        // The last two arguments are the limits, and both are exclusive here: with 0 and 65535 a
        // Min of 1 and a Max of 65534 pass, while 0 and 65535 themselves fail.
        EXPECT_EQ(IsValid16BitRange(k.min, k.max, 0, 65535), k.bits16) << k.min << ".." << k.max;
    }
}

// Calls single loaders for several models to pin down which registers each reads, in which order
// Max and Min lie there, and which validity check it applies.
TEST_F(CalibRangesTest, LoadersApplyTheirOwnTestsAndLayouts) {
    // Light (model 22, 12-bit pair at PRangeReg 133, 10-bit test).
    UseModel(KvoBirdNr, 5);
    // There is no reset between the two values: after 1019 was accepted, 1020 must bring BinMax
    // back to the default 1023. The loader therefore has to restore the default itself when it
    // rejects a range.
    for (uint16_t max : {1019, 1020}) {
        CurrentRecorder().RidImage = ImageBuilder::ForModel(KvoBirdNr).Pair12(133, max, 10).Take();
        EXPECT_EQ(LoadLightCalibRange(), max == 1019) << max;
        EXPECT_EQ(CurrentRecorder().LightCalRange.BinMax, max == 1019 ? 1019 : 1023) << max;
    }

    // The 16-bit conductivity pair of model 25 is Max first and passes only below 4096.
    UseModel(MoorlinCTDnr, 5);
    // Set by hand because the loader runs without LoadRidCalibration. The polynomial is constant,
    // so the converted ends do not depend on the counts being tried.
    CurrentRecorder().CalibSlots.CondCoeffs = {100, 0};
    struct Cond {
        uint16_t max, min;
        bool ok;
    };
    // The words could hold far more than 4095, yet 4096 is already refused, and the range then
    // falls back to the default 1..50000. The accepted case comes first, so the refused ones also
    // show that its ends do not linger.
    for (const Cond& c : {Cond{4095, 1, true}, Cond{4096, 1, false}, Cond{30000, 100, false}}) {
        CurrentRecorder().RidImage = ImageBuilder::ForModel(MoorlinCTDnr).Word(837, c.max).Word(839, c.min).Take();
        EXPECT_EQ(LoadCondCalibRange16(), c.ok) << c.max;
        EXPECT_EQ(CurrentRecorder().CondCalRange.BinMax, c.ok ? c.max : 50000) << c.max;
        EXPECT_EQ(CurrentRecorder().CondCalRange.BinMin, c.ok ? c.min : 1) << c.max;
    }

    // The 16-bit temperature and pressure pairs are Min first; ungated.
    CurrentRecorder().RidImage = ImageBuilder::ForModel(MoorlinCTDnr)
                   .Word(444, 1000)
                   .Word(446, 60000)
                   .Word(440, 2)
                   .Word(442, 65534)
                   .Take();
    EXPECT_TRUE(LoadTempCalibRange16());
    EXPECT_EQ(CurrentRecorder().TempCalRange.BinMin, 1000);
    EXPECT_EQ(CurrentRecorder().TempCalRange.BinMax, 60000);
    EXPECT_TRUE(LoadPressureCalibRange16());
    EXPECT_EQ(CurrentRecorder().PressCalRange.BinMin, 2);
    // 65534 is the largest Max the 16-bit check lets through, and more than 4095, so this pair
    // cannot have gone through the 12-bit check.
    EXPECT_EQ(CurrentRecorder().PressCalRange.BinMax, 65534);
    EXPECT_EQ(ConversionSettings().DvLimitMax[OorDvChannel::Press][DvSourceRid], 65534);
}

// Conductivity and tilt try the backup image by the temperature range's flag, not their own.
TEST_F(CalibRangesTest, ConductivityAndTiltFallBackByTheTemperatureFlag) {
    // One channel with its loader and the range that loader fills, so that the same two scenarios
    // can run for all three channels.
    struct Case {
        const char* name;
        TLoggerType model;
        int reg; // 12-bit pair of the channel
        TRangeChannel channel;
        int dvRow;
        bool (*load)();
        TCalRange* range;
    };
    // The range pointers are taken once, before the SetUp calls in the loop, so the resets must
    // clear the recorder in place and leave its address unchanged.
    const Case cases[] = {
        {"conductivity", KvoCTDNr, 446, RangeC, OorDvChannel::Cond, LoadCondCalibRange, &CurrentRecorder().CondCalRange},
        {"tilt x", KvoPRNr, 324, RangeX, OorDvChannel::Axis1, LoadTiltXCalibRange, &CurrentRecorder().TiltXCalRange},
        {"tilt y", KvoPRNr, 327, RangeY, OorDvChannel::Axis2, LoadTiltYCalibRange, &CurrentRecorder().TiltYCalRange},
    };
    for (const Case& k : cases) {
        const uint16_t tReg = LoggerTypeTable[k.model].TRangeReg;
        // T valid in the id memory, the channel not: the backup is not tried.
        SetUp();
        UseModel(k.model, 20);
        // Temperature is valid with 100..3000, while the channel's own pair has Min 0 and fails.
        CurrentRecorder().RidImage = ImageBuilder::ForModel(k.model).Pair12(tReg, 3000, 100).Pair12(k.reg, 3000, 0).Take();
        CurrentRecorder().RbdImage = ImageBuilder::ForModel(k.model).Pair12(k.reg, 2500, 500).Take();
        CurrentRecorder().RbdLoaded = true;
        // Must run before the channel's loader: it sets the temperature flag that the channel's
        // loader consults to decide about the backup.
        ASSERT_TRUE(LoadTempCalibRange()) << k.name;
        // Fails although the loaded backup holds a good 500..2500 for this channel, because
        // temperature was found in the ID memory.
        EXPECT_FALSE(k.load()) << k.name;
        EXPECT_FALSE(CurrentRecorder().RangeInRbd[k.channel]) << k.name;
        EXPECT_EQ(ConversionSettings().DvLimitMin[k.dvRow][DvSourceRbd], untouched) << k.name;
        EXPECT_EQ(k.range->BinMin, 1) << k.name;

        // T not in the id memory, the channel is: the backup is read as well, the id memory wins.
        SetUp();
        UseModel(k.model, 20);
        // The opposite arrangement: temperature has Min 0 and fails, while the channel's own pair
        // 1000..3000 is good.
        CurrentRecorder().RidImage = ImageBuilder::ForModel(k.model).Pair12(tReg, 3000, 0).Pair12(k.reg, 3000, 1000).Take();
        CurrentRecorder().RbdImage = ImageBuilder::ForModel(k.model).Pair12(k.reg, 2500, 500).Take();
        CurrentRecorder().RbdLoaded = true;
        EXPECT_FALSE(LoadTempCalibRange()) << k.name;
        EXPECT_TRUE(k.load()) << k.name;
        EXPECT_TRUE(CurrentRecorder().RangeInRid[k.channel]) << k.name;
        // Both flags end up set for one channel, so a set backup flag does not mean that the range
        // in use came from the backup; the range below holds the ID memory's 1000..3000.
        EXPECT_TRUE(CurrentRecorder().RangeInRbd[k.channel]) << k.name;
        EXPECT_EQ(ConversionSettings().DvLimitMin[k.dvRow][DvSourceRid], 1000) << k.name;
        EXPECT_EQ(ConversionSettings().DvLimitMin[k.dvRow][DvSourceRbd], 500) << k.name;
        EXPECT_EQ(ConversionSettings().DvLimitMax[k.dvRow][DvSourceRbd], 2500) << k.name;
        EXPECT_EQ(k.range->BinMin, 1000) << k.name;
        EXPECT_EQ(k.range->BinMax, 3000) << k.name;
    }
}

// Polynomials with extreme coefficients must end at the limits of the result fields instead of
// overflowing them. Temperature ends are 32-bit integers; pressure and depth ends are Singles.
TEST_F(CalibRangesTest, RangeValuesAreHeldWithinTheirFields) {
    UseModel(KvoBrivoNr, 16);
    // 2.5e8 per count: 1e12 at BinMax 4000, 2.5e8 at BinMin 1.
    CurrentRecorder().RidImage = ImageBuilder::ForModel(KvoBrivoNr)
                   .Exts(140, {0, 2.5e8L, 0, 0, 0, 0})
                   .Exts(200, {0, 2.5e8L, 0, 0, 0, 0})
                   .Pair12(136, 4000, 1)
                   .Pair12(133, 4000, 1)
                   .Take();
    LoadRidCalibration();
    // The lower end, 2.5e8 * 1, still fits a 32-bit integer and is kept as it is; the upper end,
    // 2.5e8 * 4000 = 1e12, does not and stops at the maximum.
    EXPECT_EQ(CurrentRecorder().TempCalRange.ValueAtMin, 250000000);
    EXPECT_EQ(CurrentRecorder().TempCalRange.ValueAtMax, std::numeric_limits<int32_t>::max());
    // The same 1e12 is well within a Single, so pressure is not limited here.
    EXPECT_EQ(CurrentRecorder().PressCalRange.ValueAtMax, 1e12f);

    // The same set negated, and pressure beyond what a Single holds.
    CurrentRecorder().RidImage = ImageBuilder::ForModel(KvoBrivoNr)
                   .Exts(140, {0, -2.5e8L, 0, 0, 0, 0})
                   .Exts(200, {0, 0, 0, 0, 0, 1e40L})
                   .Pair12(136, 4000, 1)
                   .Pair12(133, 4000, 1)
                   .Take();
    LoadRidCalibration();
    // -2.5e8 * 4000 = -1e12 lies below the smallest 32-bit integer, so the end stops there.
    EXPECT_EQ(CurrentRecorder().TempCalRange.ValueAtMax, std::numeric_limits<int32_t>::min());
    // Even at count 1 the last coefficient gives 1e40, above the largest Single of about 3.4e38,
    // so the lower end is limited too. The depth must be limited as well, not become infinite.
    EXPECT_EQ(CurrentRecorder().PressCalRange.ValueAtMin, std::numeric_limits<float>::max());
    EXPECT_EQ(CurrentRecorder().PressCalRange.ValueAtMax, std::numeric_limits<float>::max());
    EXPECT_EQ(CurrentRecorder().PressCalRange.DepthAtMax, std::numeric_limits<float>::max());
}

// Loads the same counts 50..2100 and the same coefficients twice, first from the ID memory and
// then from the backup, so that only the source can explain the different values.
TEST_F(CalibRangesTest, InnerTemperatureIsHeldTo0To1000OnlyFromTheIdMemory) {
    // Model 1: Ti range at 38, TiCoeffs at 270: -100 + x, so 50 -> -50 and 2100 -> 2000.
    UseModel(MoorlinGTnr, 1);
    ImageBuilder rid = ImageBuilder::ForModel(MoorlinGTnr).Exts(270, {-100.0L, 1, 0, 0, 0, 0});
    // The pair goes into a copy of the builder, because the one with the coefficients is used
    // again below with another pair.
    CurrentRecorder().RidImage = ImageBuilder(rid).Pair12(38, 2100, 50).Take();
    LoadRidCalibration();
    EXPECT_TRUE(CurrentRecorder().RangeInRid[RangeTi]);
    // The polynomial gives -50 and 2000; both ends are moved to the nearest limit, 0 and 1000.
    EXPECT_EQ(CurrentRecorder().TiCalRange.ValueAtMin, 0);
    EXPECT_EQ(CurrentRecorder().TiCalRange.ValueAtMax, 1000);

    // Min 0 makes the ID range invalid, which sends the loader to the backup. The coefficients
    // still come from the ID image.
    CurrentRecorder().RidImage = ImageBuilder(rid).Pair12(38, 2100, 0).Take();
    CurrentRecorder().RbdImage = ImageBuilder::ForModel(MoorlinGTnr).Pair12(38, 2100, 50).Take();
    CurrentRecorder().RbdLoaded = true;
    LoadRidCalibration();
    EXPECT_TRUE(CurrentRecorder().RangeInRbd[RangeTi]);
    // From the backup the same ends stay at -50 and 2000, outside 0..1000.
    EXPECT_EQ(CurrentRecorder().TiCalRange.ValueAtMin, -50);
    EXPECT_EQ(CurrentRecorder().TiCalRange.ValueAtMax, 2000);
}

// The same image is loaded at the firmware levels on either side of the change; only the converted
// ends may differ, not the counts or the axis origins.
TEST_F(CalibRangesTest, TiltValuesByModelAndFirmware) {
    // Model 8 below firmware 4 converts the ends with its angle sets; from 4 they are 0..180.
    for (uint8_t fw : {3, 4}) {
        SetUp();
        UseModel(Moorlin3DNr, fw);
        CurrentRecorder().RidImage = ImageBuilder::ForModel(Moorlin3DNr)
                       .Exts(270, {-90.0L, 0.1L, 0, 0, 0, 0}) // X
                       .Exts(210, {-45.0L, 0.1L, 0, 0, 0, 0}) // Y
                       .Exts(150, {0.0L, 0.1L, 0, 0, 0, 0})   // Z at PCalReg
                       .Pair12(85, 3000, 100)                 // T (gate open from firmware 1)
                       .Pair12(510, 2000, 1000)
                       .Pair12(513, 2000, 1000)
                       .Pair12(516, 2000, 1000)
                       .Take();
        LoadRidCalibration();
        EXPECT_TRUE(Boxes().empty()) << int(fw);
        if (fw == 3) {
            // Worked from counts 1000 and 2000: X is -90 + 100 = 10 and -90 + 200 = 110, Y starts
            // at -45 + 100 = 55, and Z ends at 0 + 200 = 200.
            EXPECT_EQ(CurrentRecorder().TiltXCalRange.ValueAtMin, 10);
            EXPECT_EQ(CurrentRecorder().TiltXCalRange.ValueAtMax, 110);
            EXPECT_EQ(CurrentRecorder().TiltYCalRange.ValueAtMin, 55);
            EXPECT_EQ(CurrentRecorder().TiltZCalRange.ValueAtMax, 200);
        } else {
            for (const TCalRange* r : {&CurrentRecorder().TiltXCalRange, &CurrentRecorder().TiltYCalRange, &CurrentRecorder().TiltZCalRange}) {
                EXPECT_EQ(r->ValueAtMin, 0);
                EXPECT_EQ(r->ValueAtMax, 180);
            }
        }
        EXPECT_EQ(CurrentRecorder().AxisMin, (std::array<uint16_t, 3>{1000, 1000, 1000}));
        // The origin is the middle of the count range, 1000 + 1000 / 2, and does not depend on
        // firmware or coefficients.
        EXPECT_EQ(CurrentRecorder().AxisOrigin, (std::array<uint16_t, 3>{1500, 1500, 1500}));
        EXPECT_EQ(ConversionSettings().DvLimitMax[OorDvChannel::Axis3][DvSourceRid], 2000);
    }
}

// Acceleration axes accept new ends only if Min is below Max, while magnetic axes accept them in
// any order. The image has one good, one equal and one reversed acceleration pair to show the
// difference.
TEST_F(CalibRangesTest, AxisOriginsKeepPreviousEndsWhenBinMinIsNotBelowBinMax) {
    UseModel(KvoMagneticNr, 6);
    // Acceleration words (Max, Min): X 3000/1001, Y 2000/2000, Z 1000/3000.
    // Magnetic words (Max, Min): U 5000/1000, V 1000/3000, W 0/0.
    CurrentRecorder().RidImage = ImageBuilder::ForModel(KvoMagneticNr)
                   .Word(326, 3000)
                   .Word(328, 1001)
                   .Word(330, 2000)
                   .Word(332, 2000)
                   .Word(334, 1000)
                   .Word(336, 3000)
                   .Word(344, 5000)
                   .Word(346, 1000)
                   .Word(348, 1000)
                   .Word(350, 3000)
                   .Take();
    // Ends left from before, different for each axis, so that a kept value can be told from one
    // taken from the image.
    CurrentRecorder().AxisMin = {11, 100, 400};
    CurrentRecorder().AxisMax = {22, 900, 401};
    LoadRidCalibration();

    for (const TCalRange* r : {&CurrentRecorder().TiltXCalRange, &CurrentRecorder().TiltYCalRange, &CurrentRecorder().TiltZCalRange}) {
        // For this model the values are fixed at -90 and 90, whatever the counts are, even for the
        // equal and reversed pairs.
        EXPECT_EQ(r->ValueAtMin, -90);
        EXPECT_EQ(r->ValueAtMax, 90);
    }
    // The calibration range does take the count from the image, although AxisMin for the same axis
    // keeps its earlier 100.
    EXPECT_EQ(CurrentRecorder().TiltYCalRange.BinMin, 2000);
    // X taken (span 1999, origin 1001 + 999); Y and Z keep their ends, span and origin recomputed.
    EXPECT_EQ(CurrentRecorder().AxisMin, (std::array<uint16_t, 3>{1001, 100, 400}));
    EXPECT_EQ(CurrentRecorder().AxisMax, (std::array<uint16_t, 3>{3000, 900, 401}));
    EXPECT_EQ(CurrentRecorder().AxisSpan, (std::array<uint16_t, 3>{1999, 800, 1}));
    // Halving the span drops the fraction: X is 1001 + 1999 / 2 = 1001 + 999 = 2000, Y is 100 +
    // 400 = 500, and Z is 400 + 1 / 2 = 400.
    EXPECT_EQ(CurrentRecorder().AxisOrigin, (std::array<uint16_t, 3>{2000, 500, 400}));
    // Magnetic ends are taken as they are.
    EXPECT_EQ(CurrentRecorder().MagAxisMin, (std::array<uint16_t, 3>{1000, 3000, 0}));
    EXPECT_EQ(CurrentRecorder().MagAxisMax, (std::array<uint16_t, 3>{5000, 1000, 0}));
    // The span is the distance between the ends whatever their order: V has Min 3000 and Max 1000
    // and still gives 2000, not a wrapped unsigned difference. Its origin is then 3000 + 1000 =
    // 4000, outside the two ends.
    EXPECT_EQ(CurrentRecorder().MagAxisSpan, (std::array<uint16_t, 3>{4000, 2000, 0}));
    EXPECT_EQ(CurrentRecorder().MagAxisOrigin, (std::array<uint16_t, 3>{3000, 4000, 0}));
    // Neither the flags nor the limits are touched by these ranges.
    EXPECT_FALSE(CurrentRecorder().RangeInRid[RangeX]);
    EXPECT_EQ(ConversionSettings().DvLimitMin[OorDvChannel::Axis1][DvSourceRid], untouched);

    // Compass models set X and Y only.
    SetUp();
    UseModel(KvoCompassNr, 5);
    CurrentRecorder().RidImage = ImageBuilder::ForModel(KvoCompassNr).Pair12(324, 3000, 1000).Pair12(327, 2000, 1000).Take();
    // Ends for Z that would give the origin 77 + 22 / 2 = 88 if Z were computed; the 0 expected
    // below shows that it is not.
    CurrentRecorder().AxisMin[2] = 77;
    CurrentRecorder().AxisMax[2] = 99;
    LoadRidCalibration();
    EXPECT_EQ(CurrentRecorder().AxisOrigin, (std::array<uint16_t, 3>{2000, 1500, 0}));
    EXPECT_EQ(CurrentRecorder().AxisMin[2], 77);
}

// Damages chosen constant sets with a NaN and checks that each failure shows its own box, that
// loading continues behind it, and that the counter agrees with the boxes.
TEST_F(CalibRangesTest, OneBoxPerCorruptedSetAndLoadingGoesOn) {
    const QString rid = QStringLiteral("Error in RID");
    const QString conv = QStringLiteral("Conversion Error");
    // Models that report this text do not name the damaged set, so the expected box is the same
    // whichever of their sets is bad.
    const QString mid = QStringLiteral("The calibration constants in the MID file are corrupted\r"
                                       "Please use your RBD file to\rrestore the original constants");
    struct Case {
        TLoggerType model;
        std::vector<int> sets;    // registers of the sets the model loads
        std::vector<int> corrupt; // of those, the sets with a NaN
        std::vector<std::pair<QString, QString>> boxes;
    };
    const std::vector<int> model2Sets{140, 200, 260};
    // Models 2 and 22 use the same registers but name the channel differently in the box, so the
    // text depends on the model and not only on the register. The order of the boxes is the order
    // in which the sets are loaded.
    const Case cases[] = {
        {KvoBrivoNr,
         model2Sets,
         {140},
         {{rid, "The Temperature calibration constants\rin the RID-file are corrupted"}}},
        {KvoBrivoNr,
         model2Sets,
         {200, 260},
         {{rid, "The Pressure calibration constants\rin the RID-file are corrupted"},
          {rid, "The Pressure Temp. Ref. cal. constants\rin the RID-file are corrupted"}}},
        {KvoBirdNr,
         model2Sets,
         {200, 260},
         {{rid, "The Light calibration constants\rin the RID-file are corrupted"},
          {rid, "The Ligth Temp. Ref. cal. constants\rin the RID-file are corrupted"}}},
        {KvoCTDNr,
         {140, 200, 260, 320, 380, 460},
         {320, 460},
         {{rid, "The Conductivity calibration constants\rin the RID-file are corrupted"},
          {rid, "The Conductivity Temp. Ref. calib. constants\rin the RID-file are corrupted"}}},
        {Moorlin3DNr,
         {90, 150, 330, 270, 450, 210, 390},
         {450},
         {{rid, "The X-angle Temp. Ref. calib. constants\rin the RID-file are corrupted"}}},
        // The three Orsolt sets stop at the first failure: one box.
        {KvoOrsoltNr,
         {140, 200, 260, 690, 750, 810},
         {690, 810},
         {{rid, "The Orsolt U,V or W calibration constants\rin the RID-file are corrupted"}}},
        {MoorlinTDNr, {140, 200, 260, 770, 850, 910}, {770}, {{conv, mid}}},
        {PTFumaroNr, {481, 677, 629}, {345}, {{conv, mid}}},
    };
    for (const Case& k : cases) {
        SetUp();
        UseModel(k.model, 3);
        ImageBuilder b = ImageBuilder::ForModel(k.model);
        for (int reg : k.sets)
            b.Exts(reg, {1.0L, 0.5L, 0, 0, 0, 0});
        // Without valid points here the load would add the box about missing range constants and
        // upset the expected list.
        if (k.model == KvoCTDNr)
            b.Pair12(457, 3000, 1000).Pair12(520, 2500, 1500); // range points: no box of their own
        // Gives the second Orsolt set a first value that is not 0, so that finding 0 in its slot
        // later proves the set was skipped and not merely loaded with zeros.
        if (k.model == KvoOrsoltNr)
            b.Ext(750, 7.0L);
        // The second value of each corrupted set is not a number.
        for (int reg : k.corrupt) {
            // Register 345 holds 8-byte doubles. The other sets consist of 10-byte extended
            // values, so their second value starts 10 bytes after the register.
            if (reg == 345)
                b.Doubles(345, {0.0, std::numeric_limits<double>::quiet_NaN()});
            else
                b.ExtBytes(reg + 10, ImageBuilder::NaNPattern());
        }
        CurrentRecorder().RidImage = b.Take();

        LoadRidCalibration();

        std::vector<std::pair<QString, QString>> want;
        for (const auto& [c, t] : k.boxes)
            want.emplace_back(c, t);
        // Captions and texts are compared character by character, including the \r line breaks, so
        // any change of wording in the loader has to be made here too.
        EXPECT_EQ(Boxes(), want) << int(k.model);
        // Counts reported failures, not damaged sets: the Orsolt case has two damaged sets but
        // stops at the first, so the count is 1.
        EXPECT_EQ(CurrentRecorder().CalibSlots.CorruptedConstantSets, static_cast<int>(want.size())) << int(k.model);
        for (const auto& c : presenter->Calls())
            EXPECT_EQ(c.Flags & MB_ICONMASK, MB_ICONERROR);
        if (k.model == KvoOrsoltNr) {
            EXPECT_EQ(CurrentRecorder().CalibSlots.OrsoltCoeffs2[0], 0.0L); // never loaded
        }
        if (k.model == KvoCTDNr) {
            // The range points are read after the damaged sets at 320 and 460, so a source of the
            // ID memory shows that the load was not cut short.
            EXPECT_EQ(CurrentRecorder().CondRangeSource, CalibSourceRid); // went on to the range points
        }
        // Runs for both model 2 cases. With set 140 damaged the pressure set keeps 1 and 0.5; with
        // 200 damaged only its second value turns to 0.
        if (k.model == KvoBrivoNr) {
            // Only the bad value is 0; the later sets and the ranges are still loaded.
            const bool pressureBad = k.corrupt.front() == 200;
            EXPECT_EQ(CurrentRecorder().CalibSlots.PressCoeffs[0], 1.0L);
            EXPECT_EQ(CurrentRecorder().CalibSlots.PressCoeffs[1], pressureBad ? 0.0L : 0.5L);
            EXPECT_EQ(CurrentRecorder().CalibSlots.PressTrefCoeffs[0], 1.0L);
        }
    }
}

// The range points have their own order of sources, recorded in CondRangeSource: 1 for the ID
// memory, 2 for the backup, 3 for the defaults. The box tells the user which replacement was used.
TEST_F(CalibRangesTest, ConductivityRangePointsFromIdMemoryBackupOrDefaults) {
    const QString missing = QStringLiteral("Missing Conduct. Temp.Ref. Range Constants in RID");
    struct Case {
        const char* name;
        bool ridPoints;
        bool rbdLoaded;
        bool rbdPoints;
        uint8_t source;
        QString box; // empty: none
    };
    // In the last row the backup has points but is not marked as loaded, so they must not be used,
    // and the text then names both files as lacking them.
    const Case cases[] = {
        {"id memory", true, true, true, 1, {}},
        {"backup", false, true, true, 2, missing + "\rUsing Range values from RBD-file"},
        {"backup without points", false, true, false, 3, missing + "\rUsing Default Range values instead"},
        {"no backup", false, false, true, 3, missing + " and RBD\rUsing Default Range values instead"},
    };
    for (const Case& k : cases) {
        SetUp();
        UseModel(KvoLogicCTDNr, 10);
        ImageBuilder rid = ImageBuilder::ForModel(KvoLogicCTDNr);
        if (k.ridPoints)
            rid.Pair12(457, 3000, 1000).Pair12(520, 2500, 1500);
        // All constant sets of the model get sound values, since a damaged one would show a box of
        // its own and the test expects one at most.
        for (int reg : {140, 200, 260, 320, 380, 460})
            rid.Exts(reg, {1.0L, 0.5L, 0, 0, 0, 0});
        rid.Exts(530, {1.0L, 0.5L, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        CurrentRecorder().RidImage = rid.Take();
        ImageBuilder rbd = ImageBuilder::ForModel(KvoLogicCTDNr);
        if (k.rbdPoints)
            rbd.Pair12(457, 3100, 1100).Pair12(520, 2600, 1600);
        CurrentRecorder().RbdImage = rbd.Take();
        CurrentRecorder().RbdLoaded = k.rbdLoaded;

        LoadRidCalibration();

        EXPECT_EQ(CurrentRecorder().CondRangeSource, k.source) << k.name;
        if (k.box.isEmpty()) {
            EXPECT_TRUE(Boxes().empty()) << k.name;
        } else {
            ASSERT_EQ(Boxes().size(), 1u) << k.name;
            EXPECT_EQ(Boxes()[0].first, QStringLiteral("Error in RID")) << k.name;
            EXPECT_EQ(Boxes()[0].second, k.box) << k.name;
        }
        if (k.source == 2) {
            // Each pair is stored Max first: 3100 and 1100 from register 457, then 2600 and 1600
            // from 520.
            EXPECT_EQ(CurrentRecorder().CalibSlots.CalRangePoints, (std::array<uint16_t, 4>{3100, 1100, 2600, 1600}));
        }
    }
}

// Register 1 set to 16 selects the variant. The image also holds a fourth constant and a valid
// temperature pair, 100..3000, that this variant has to leave unread.
TEST_F(CalibRangesTest, FreezeVariantLoadsThreeOhmConstantsAndNoTemperatureRange) {
    UseModel(MoorlinMiniNr, 20);
    CurrentRecorder().RidImage = ImageBuilder::ForModel(MoorlinMiniNr)
                   .Byte(1, 16)
                   .Exts(90, {1.0L, 2.0L, 3.0L, 0, 0, 0})
                   .Exts(150, {4.0L, 5.0L, 6.0L, 7.0L})
                   .Pair12(85, 3000, 100)
                   .Take();
    LoadRidCalibration();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(CurrentRecorder().CalibSlots.PressCoeffs[2], 6.0L);
    // The image has 7 as the fourth value; a 0 here shows that loading stopped after three.
    EXPECT_EQ(CurrentRecorder().CalibSlots.PressCoeffs[3], 0.0L);
    EXPECT_FALSE(CurrentRecorder().RangeInRid[RangeT]);
    EXPECT_EQ(CurrentRecorder().TempCalRange.BinMax, TempCalRangeDefault.BinMax);
    EXPECT_EQ(ConversionSettings().DvLimitMin[OorDvChannel::Temp][DvSourceRid], untouched);
}

// Two models are loaded one after the other with no SetUp between them, as when a user moves from
// one recorder to the next.
TEST_F(CalibRangesTest, RangesOfAnEarlierRecorderDoNotSurviveTheNextLoad) {
    UseModel(KvoCTDNr, 10);
    CurrentRecorder().RidImage = ImageBuilder::ForModel(KvoCTDNr).Pair12(443, 3000, 100).Pair12(446, 3000, 200).Take();
    LoadRidCalibration();
    ASSERT_TRUE(CurrentRecorder().RangeInRid[RangeC]);
    presenter = RecordingPresenter::Install();

    UseModel(KvoBrivoNr, 16);
    CurrentRecorder().RidImage = KnownModel2Image().Take();
    LoadRidCalibration();
    // Model 2 loads no conductivity, so only a reset at the start of the load can have cleared
    // this flag and brought back the default range.
    EXPECT_FALSE(CurrentRecorder().RangeInRid[RangeC]);
    EXPECT_EQ(CurrentRecorder().CondCalRange.BinMin, CondCalRangeDefault.BinMin);
    EXPECT_EQ(CurrentRecorder().CondCalRange.BinMax, CondCalRangeDefault.BinMax);
    // The limit tables keep what was written: only the loaders of the new recorder write them.
    EXPECT_EQ(ConversionSettings().DvLimitMin[OorDvChannel::Cond][DvSourceRid], 200);
}

// The format is taken from the image only for serial numbers from 646 on and a register 29 of at
// most 3; otherwise fixed defaults apply. Each case runs through both the RID and the MID loader.
TEST_F(CalibRangesTest, GpsCodeFormatFromSerialNumberAndRegister29) {
    struct Case {
        uint16_t serial;
        uint8_t reg29;
        bool fromImage;
    };
    // Go to registers 25 to 28 as NS, EW, BK and LK. Each differs from its default, so the two
    // sources cannot be confused.
    const uint8_t regs[] = {0, 1, 30, 40};
    for (const Case& k : {Case{645, 3, false}, Case{646, 3, true}, Case{646, 4, false}, Case{900, 0, true}}) {
        for (bool fromMid : {false, true}) {
            UseModel(KvoGPSNr, 12, k.serial);
            std::vector<uint8_t> image =
                ImageBuilder::ForModel(KvoGPSNr).Bytes(25, regs).Byte(29, k.reg29).Take();
            (fromMid ? CurrentRecorder().MidImage : CurrentRecorder().RidImage) = image;
            (fromMid ? CurrentRecorder().RidImage : CurrentRecorder().MidImage) = ImageBuilder::ForModel(KvoGPSNr).Take();
            // Set beforehand so that the check at the end proves the loader clears it, also when
            // it uses the defaults.
            CurrentRecorder().GpsHemisphereFromFormat = true;
            fromMid ? LoadGpsCodeFormatFromMid() : LoadGpsCodeFormatFromRid();
            const TGpsCodeFormat& f = SequenceServices().GpsCodeFormat();
            const TGpsCodeFormat want =
                k.fromImage ? TGpsCodeFormat{0, 1, 30, 40, k.reg29} : TGpsCodeFormat{1, 0, 60, 20, 0};
            EXPECT_EQ((std::array<uint8_t, 5>{f.NS, f.EW, f.BK, f.LK, f.Tmode}),
                      (std::array<uint8_t, 5>{want.NS, want.EW, want.BK, want.LK, want.Tmode}))
                << k.serial << " reg29 " << int(k.reg29) << (fromMid ? " MID" : " RID");
            EXPECT_FALSE(CurrentRecorder().GpsHemisphereFromFormat);
        }
    }
}

// Every record is first switched on, so that the cleared switches afterwards can only come from
// SetDefaults.
TEST_F(CalibRangesTest, SpikeCorrectionDefaultsTurnEveryGroupOff) {
    for (TSpikeRecord& r : SpikeRecords) {
        r.Enabled = true;
        r.SlopeCorrection = true;
    }
    ASSERT_TRUE(TSingleSpikeCorrection::AnyEnabled());
    TSingleSpikeCorrection::SetDefaults();
    EXPECT_FALSE(TSingleSpikeCorrection::AnyEnabled());
    for (const TSpikeRecord& r : SpikeRecords)
        EXPECT_FALSE(r.SlopeCorrection);
    // Also checks the defaults of one record. The lookup is case-sensitive and gives a null
    // pointer for an unknown name, so callers must use the exact spelling and check the result.
    const TSpikeRecord* tilt = TSingleSpikeCorrection::FindRecord(QStringLiteral("Tilt-Y"));
    ASSERT_NE(tilt, nullptr);
    EXPECT_EQ(tilt->Time, 1);
    EXPECT_EQ(tilt->Limit, 45.0);
    EXPECT_EQ(TSingleSpikeCorrection::FindRecord(QStringLiteral("tilt-y")), nullptr);
}

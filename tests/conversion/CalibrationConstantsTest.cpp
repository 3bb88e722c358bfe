/*
 * Checks how calibration constants are decoded, screened and loaded from a recorder's register
 * images, how failures are reported in message boxes, and how a straight estimation line is fitted
 * to a calibration range. The loaders work on global state: the current logger picks the model,
 * the conversion settings pick the source image, and the images sit in the current recorder. A
 * typical test therefore selects a model, builds an image with known registers, stores it in the
 * recorder, runs a loader on a fresh TConversionState, and compares the coefficients and recorded
 * boxes. The fixture resets that global state around each test, so no test may count on what
 * another one left behind.
 */
#include "conversion/CalibrationConstants.h"
#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "core/GlobalVariablesReset.h"
#include "platform/Extended.h"
#include "support/ImageBuilder.h"
#include "support/RecordingPresenter.h"
#include "recorder/Recorder.h"
#include "core/LoggerType.h"
#include "recorder/CalibRanges.h"

#include <QString>
#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Bytes10 = std::array<uint8_t, 10>;

// Restore hint appended to many expected texts. It starts with \r, so it opens a new line in the
// box and is joined to the preceding sentence without a space.
const QString hint = QStringLiteral("\rPlease use your RBD file to\rrestore the original constants");

class CalibrationConstantsTest : public ::testing::Test {
protected:
    // Clears leftovers before installing the recording presenter. The reset settings matter to the
    // tests too: those that never set CalibSource store their image in MidImage and expect it to
    // be the one loaded.
    void SetUp() override {
        ResetGlobalVariables();
        ResetConversionSettings();
        ResetCalRanges();
        presenter = RecordingPresenter::Install();
    }
    // Undoes the presenter and logger as well, so code that runs after this test neither reports
    // into its recorder nor sees its model.
    void TearDown() override {
        ResetMessagePresenter();
        ResetCurrentLogger();
        ResetGlobalVariables();
        ResetConversionSettings();
        ResetCalRanges();
    }

    // Makes the given model current. The logger has to be created from the full type list first,
    // because the lines after that write through CurrentLogger. Firmware and serial number are
    // parameters since loading can depend on them; the TIC loader, for example, treats serials 5
    // and 6 differently.
    static void UseModel(TLoggerType model, uint8_t firmware = 10, uint16_t serial = 100) {
        RArrayOfLoggerType all;
        for (int m = 0; m < LoggerTypeCount; ++m)
            all.push_back(ToLoggerType(m));
        CreateCurrentLogger(all);
        CurrentLogger->SetLoggerType(model);
        CurrentLogger->Firmware = firmware;
        CurrentLogger->SerialNumber = serial;
    }

    // Returns a reference into the current recorder, so assigning to the result stores the image
    // there. A source other than RID or RBD falls through to MidImage, so an unknown source number
    // is not rejected here.
    static std::vector<uint8_t>& ImageOf(uint8_t source) {
        return source == CalibSourceRid ? CurrentRecorder().RidImage : source == CalibSourceRbd ? CurrentRecorder().RbdImage : CurrentRecorder().MidImage;
    }

    // The boxes shown so far as (caption, text), each checked for the error icon.
    std::vector<std::pair<QString, QString>> Boxes() const {
        std::vector<std::pair<QString, QString>> out;
        for (const auto& c : presenter->Calls()) {
            // EXPECT rather than ASSERT, because a fatal assertion returns without a value and
            // cannot be used in a function that returns the list.
            EXPECT_EQ(c.Flags & MB_ICONMASK, MB_ICONERROR) << c.Text.toStdString();
            out.emplace_back(c.Caption, c.Text);
        }
        return out;
    }

    // Records the boxes shown since the last Install. Tests that loop over several sources install
    // a new one per pass, so that a box count of 1 refers to that pass alone.
    std::shared_ptr<RecordingPresenter> presenter;
};

// Temperature -10 + code/32, pressure code/512 bar, pressure reference code 960: the model-2
// measurement image of the examples.
ImageBuilder Model2Image() {
    // Each set takes six 10-byte values, so the three occupy registers 140..199, 200..259 and
    // 260..319. The reference is stored as a raw code, not in degrees: 960 becomes -10 + 960/32 =
    // 20 through the temperature set.
    ImageBuilder b = ImageBuilder::ForModel(KvoBrivoNr);
    b.Exts(140, {-10.0L, 1.0L / 32, 0, 0, 0, 0});
    b.Exts(200, {0, 1.0L / 512, 0, 0, 0, 0});
    b.Exts(260, {960.0L, 0, 0, 0, 0, 0});
    return b;
}

} // namespace

// --- Codec and value screening ------------------------------------------------------------

TEST_F(CalibrationConstantsTest, ConstantsRoundTripThroughTheTenByteLayout) {
    // The bytes are little-endian: eight of mantissa with an explicit leading 1 bit, then two of
    // sign and exponent with bias 16383. For -10 = -1.25 * 2^3 the mantissa's top byte is 0xA0 and
    // the exponent is 16383 + 3 = 0x4002, which the sign bit turns into 0xC002.
    EXPECT_EQ(EncodeExtended10(1.0L), (Bytes10{0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}));
    EXPECT_EQ(EncodeExtended10(-10.0L), (Bytes10{0, 0, 0, 0, 0, 0, 0, 0xA0, 0x02, 0xC0}));
    EXPECT_EQ(EncodeExtended10(960.0L), (Bytes10{0, 0, 0, 0, 0, 0, 0, 0xF0, 0x08, 0x40}));

    ImageBuilder b(60);
    b.Exts(11, {1.0L, -10.0L, 960.0L});
    // A register number is also its index in the image. The value at register 11 thus has its top
    // mantissa byte at 11 + 7 = 18 and its sign and exponent byte at 11 + 9 = 20.
    EXPECT_EQ(b.Image()[18], 0x80);
    EXPECT_EQ(b.Image()[20], 0x3F);
    TCalibCoeffs c{};
    EXPECT_TRUE(CopyValidExtendeds(b.Image(), 11, 3, c));
    EXPECT_EQ(c[0], 1.0L);
    EXPECT_EQ(c[1], -10.0L);
    EXPECT_EQ(c[2], 960.0L);
}

TEST_F(CalibrationConstantsTest, ValuesThatCannotBeConstantsBecomeZero) {
    // The stored value and the return value are checked separately, because a constant may be
    // replaced by zero without the set counting as corrupted.
    struct Case {
        const char* name;
        Bytes10 bytes;
        Extended stored;
        bool ok;
    };
    // Two kinds of zeroing meet here. Finite values of extreme size, such as 1e-60 or 1e51, become
    // 0 while the read still succeeds; 1e-50 and 1e50 are kept. NaN, infinity and unnormal
    // patterns also become 0 but make the read return false.
    const Case cases[] = {
        {"zero", EncodeExtended10(0), 0, true},
        {"1e-60", EncodeExtended10(1e-60L), 0, true},
        {"-1e-60", EncodeExtended10(-1e-60L), 0, true},
        {"1e-50 kept", EncodeExtended10(1e-50L), 1e-50L, true},
        {"1e50 kept", EncodeExtended10(1e50L), 1e50L, true},
        {"1e51", EncodeExtended10(1e51L), 0, true},
        {"-1e51", EncodeExtended10(-1e51L), 0, true},
        {"2.5", EncodeExtended10(2.5L), 2.5L, true},
        {"NaN", ImageBuilder::NaNPattern(), 0, false},
        {"+infinity", ImageBuilder::InfinityPattern(), 0, false},
        {"-infinity", ImageBuilder::InfinityPattern(true), 0, false},
        {"unnormal", ImageBuilder::UnnormalPattern(), 0, false},
    };
    for (const Case& k : cases) {
        ImageBuilder b(40);
        // The value under test lies between two good ones, at registers 1, 11 and 21, which shows
        // that a bad value affects neither neighbour.
        b.Ext(1, 7.0L).ExtBytes(11, k.bytes).Ext(21, 3.0L);
        TCalibCoeffs c;
        // Filling with 99 reveals any slot the read leaves untouched. Only three values are
        // requested, yet the entries from index 3 on must come back as 0.
        c.fill(99);
        EXPECT_EQ(CopyValidExtendeds(b.Image(), 1, 3, c), k.ok) << k.name;
        EXPECT_EQ(c[0], 7.0L) << k.name;
        EXPECT_EQ(c[1], k.stored) << k.name;
        EXPECT_EQ(c[2], 3.0L) << k.name; // the values after a bad one still load
        for (size_t i = 3; i < c.size(); ++i)
            EXPECT_EQ(c[i], 0) << k.name << " c" << i;
    }
}

TEST_F(CalibrationConstantsTest, DoublesAreScreenedLikeExtendeds) {
    ImageBuilder b(60);
    // Doubles take 8 bytes, so these start at registers 1, 9, 17 and 25. The tiny value is zeroed
    // silently, the NaN is zeroed and fails the read, and -2.0 behind it still loads.
    b.Doubles(1, {1.5, 1e-60, std::numeric_limits<double>::quiet_NaN(), -2.0});
    TCalibCoeffsD d;
    d.fill(9);
    EXPECT_FALSE(CopyValidDoubles(b.Image(), 1, 4, d));
    EXPECT_EQ(d, (TCalibCoeffsD{1.5, 0, 0, -2.0, 0, 0}));

    ImageBuilder inf(60);
    inf.Doubles(1, {std::numeric_limits<double>::infinity()});
    EXPECT_FALSE(CopyValidDoubles(inf.Image(), 1, 1, d));
    // The same image passes when only two values are requested, because the NaN is the third and
    // is not part of the read.
    EXPECT_TRUE(CopyValidDoubles(b.Image(), 1, 2, d));
    EXPECT_EQ(d, (TCalibCoeffsD{1.5, 0, 0, 0, 0, 0}));
}

TEST_F(CalibrationConstantsTest, ReadsStayInsideTheImageAndClearTheSlot) {
    // Model 2's image ends at register 319: the third set (260..319) just fits.
    ImageBuilder b = Model2Image();
    TCalibCoeffs c;
    c.fill(5);
    // Six values from 260 end at 260 + 6 * 10 - 1 = 319, the last register, so this is the largest
    // set that can start here.
    EXPECT_TRUE(CopyValidExtendeds(b.Image(), 260, 6, c));
    EXPECT_EQ(c[0], 960.0L);

    c.fill(5);
    // A set that runs past the end fails as a whole and leaves zeros. Without the preceding
    // fill(5), a call that returned early and kept the old contents would go unnoticed.
    EXPECT_FALSE(CopyValidExtendeds(b.Image(), 300, 6, c)) << "300..359 lies beyond register 319";
    EXPECT_EQ(c, TCalibCoeffs{});
    c.fill(5);
    EXPECT_FALSE(CopyValidExtendeds(b.Image(), 0, 1, c)) << "register 0 does not exist";
    EXPECT_EQ(c, TCalibCoeffs{});
    EXPECT_FALSE(CopyValidExtendeds({}, 1, 1, c));

    // A 4-value set ("Pt1000") leaves nothing of an older 6-value load behind.
    c.fill(5);
    EXPECT_TRUE(CopyValidExtendeds(b.Image(), 140, 4, c));
    EXPECT_EQ(c, (TCalibCoeffs{-10.0L, 1.0L / 32}));
}

// --- Range points ---------------------------------------------------------------------------

TEST_F(CalibrationConstantsTest, RangePointsPassOrFallBackToDefaults) {
    // result is the source number when the points are accepted and 3 when the defaults are used
    // instead.
    struct Case {
        TLoggerType model;
        uint16_t upper1, lower1, upper2, lower2;
        uint8_t source;
        uint8_t result;
        std::array<uint16_t, 4> points;
    };
    // One bad point discards all four: in the second row only lower1 = 10 is out of range, yet the
    // good 3000/1000 pair is replaced too. A lower1 of 11 passes where 10 does not. The defaults
    // depend on the model, and so do the rules: MoorlinCTDnr accepts 8000 before 12000 in its
    // second pair, an order that is refused for KvoCTDNr in the first.
    const Case cases[] = {
        {KvoCTDNr, 4095, 11, 3000, 1000, CalibSourceRid, CalibSourceRid, {4095, 11, 3000, 1000}},
        {KvoCTDNr, 4095, 10, 3000, 1000, CalibSourceRid, 3, {1500, 500, 3500, 2500}},
        {KvoCTDNr, 3000, 1000, 20, 15, CalibSourceMid, 3, {1500, 500, 3500, 2500}},     // upper2 not > 20
        {KvoCTDNr, 1000, 2000, 3000, 1000, CalibSourceMid, 3, {1500, 500, 3500, 2500}}, // lower above upper
        {KvoCTDNr, 2000, 2000, 3000, 1000, CalibSourceMid, 3, {1500, 500, 3500, 2500}}, // no span
        {KvoCTDNr, 4095, 11, 3000, 1000, 7, 3, {1500, 500, 3500, 2500}},                // no image
        {MoorlinCTDnr, 0, 5, 6, 7, CalibSourceMid, 3, {14200, 10200, 8300, 12800}},
        {MoorlinCTDnr,
         14000,
         10000,
         8000,
         12000,
         CalibSourceRbd,
         CalibSourceRbd,
         {14000, 10000, 8000, 12000}},
    };
    for (const Case& k : cases) {
        UseModel(k.model);
        ImageBuilder b = ImageBuilder::ForModel(k.model);
        // The layout depends on the model: MoorlinCTDnr has four separate words at 841..848, while
        // the other model keeps its points as two 12-bit pairs at 457 and 520.
        if (k.model == MoorlinCTDnr)
            b.Word(841, k.upper1).Word(843, k.lower1).Word(845, k.upper2).Word(847, k.lower2);
        else
            b.Pair12(457, k.upper1, k.lower1).Pair12(520, k.upper2, k.lower2);
        // All three images get the same bytes, so the outcome can differ only through the source
        // number passed in, as in the row with source 7.
        CurrentRecorder().MidImage = CurrentRecorder().RidImage = CurrentRecorder().RbdImage = b.Take();
        TConversionState s;
        EXPECT_EQ(ReadRangePoints(k.source, s), k.result) << k.upper1 << "/" << k.lower1;
        EXPECT_EQ(s.CalRangePoints, k.points) << k.upper1 << "/" << k.lower1;
    }
}

// --- Messages -------------------------------------------------------------------------------

TEST_F(CalibrationConstantsTest, MessageTextAndCaptionPerSetAndSource) {
    struct Case {
        TCalibSet set;
        uint8_t source;
        const char* caption;
        QString text;
    };
    // Texts are compared exactly, including letter case and \r, so a change of wording has to be
    // made here and in the code that builds it. There is no single rule for RBD: the restore hint
    // is missing for Temperature, General, Salinity and ConductivityTref but present for Pressure,
    // Light, SalinityTref and YAngle. Captions vary as well, either naming the source or reading
    // "Conversion Error".
    const Case cases[] = {
        {TCalibSet::Temperature, CalibSourceMid, "Conversion Error",
         "The temperature calibration constants in the MID file are corrupted" + hint},
        {TCalibSet::Temperature, CalibSourceRid, "Conversion Error",
         "The calibration constants in the RID file\rare erronous." + hint},
        {TCalibSet::Temperature, CalibSourceRbd, "Conversion Error",
         "The calibration constants in the RBD file\rare erronous."},
        {TCalibSet::General, CalibSourceRid, "Conversion Error",
         "The calibration constants in the RID file are corrupted" + hint},
        {TCalibSet::General, CalibSourceRbd, "Conversion Error",
         "The calibration constants in the RBD file are corrupted"},
        {TCalibSet::Pressure, CalibSourceMid, "Error in MID",
         "The Pressure or Temp.Ref. calibration constants are corrupted" + hint},
        {TCalibSet::Pressure, CalibSourceRbd, "Conversion Error",
         "The Pressure calibration constants in the RBD file\rare erronous." + hint},
        {TCalibSet::Light, CalibSourceRid, "Error in RID",
         "The Light or Temp.Ref. calibration constants are corrupted" + hint},
        {TCalibSet::Light, CalibSourceRbd, "Conversion Error",
         "The Light calibration constants in the RBD file\rare erronous." + hint},
        {TCalibSet::Salinity, CalibSourceMid, "Error in MID",
         "The Salinity or temp.Ref. calibration constants are corrupted" + hint},
        {TCalibSet::Salinity, CalibSourceRbd, "Conversion Error",
         "The calibration constants in the RBD file\rare erronous."},
        {TCalibSet::SalinityTref, CalibSourceRbd, "Error in RBD",
         "The Salinity or Salinity-Temp.Ref. calibration constants are corrupted" + hint},
        {TCalibSet::ZAngle, CalibSourceRid, "Error in RID",
         "The Z-angle or Temp.Ref. calibration constants are corrupted" + hint},
        {TCalibSet::XAngle, CalibSourceMid, "Error in MID",
         "The X-angle or Temp.Ref. calibration constants are corrupted" + hint},
        {TCalibSet::YAngle, CalibSourceRbd, "Error in RBD",
         "The Y-angle or Temp.Ref. calibration constants are corrupted" + hint},
        {TCalibSet::Conductivity, CalibSourceRid, "Conversion Error",
         "The Conductivity calibration constants in the RID file are corrupted" + hint},
        {TCalibSet::ConductivityTref, CalibSourceRbd, "Conversion Error",
         "The Conductivity Temp. Ref. calib. constants in the RBD file are corrupted"},
        {TCalibSet::Orsolt, CalibSourceMid, "Conversion Error",
         "The Orsolt calibration constants in the MID file are corrupted" + hint},
    };
    for (const Case& k : cases) {
        const TCalibMessage m = CorruptedConstantsMessage(k.set, k.source);
        EXPECT_EQ(m.Caption, QString::fromLatin1(k.caption)) << k.text.toStdString();
        EXPECT_EQ(m.Text, k.text);
    }
}

// --- Loading the sets of a model --------------------------------------------------------------

TEST_F(CalibrationConstantsTest, Model2MeasurementImageGivesItsReferenceTemperature) {
    UseModel(KvoBrivoNr);
    // The raw reference code can only be turned into degrees with the temperature set, so the
    // expected 20 depends on both sets having been loaded.
    CurrentRecorder().MidImage = Model2Image().Take();
    TConversionState s;
    EXPECT_TRUE(CheckCalibrationConstants(s));
    EXPECT_EQ(s.ReferenceTemperature, 20.0L); // -10 + 960/32
    EXPECT_EQ(s.TempCoeffs, (TCalibCoeffs{-10.0L, 1.0L / 32}));
    EXPECT_EQ(s.PressCoeffs, (TCalibCoeffs{0, 1.0L / 512}));
    EXPECT_EQ(s.PressTrefCoeffs[0], 960.0L);
    EXPECT_EQ(s.CorruptedConstantSets, 0);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(CalibrationConstantsTest, ReferenceTemperatureOutsideZeroToFiftyBecomesZero) {
    // The limits are inclusive: 50 is kept and 50.01 becomes 0. A true 0 and a rejected value give
    // the same number, and only the text produced further down tells them apart.
    const std::pair<Extended, Extended> cases[] = {
        {50.0L, 50.0L}, {50.01L, 0}, {0, 0}, {-0.01L, 0}, {12.5L, 12.5L}};
    UseModel(KvoBrivoNr);
    for (auto [tref, expected] : cases) {
        ImageBuilder b = Model2Image();
        // With c0 = tref and the other coefficients 0, the polynomial yields tref for any raw
        // code, so the 960 left in the reference set has no influence.
        b.Exts(140, {tref, 0, 0, 0, 0, 0});
        CurrentRecorder().MidImage = b.Take();
        TConversionState s;
        CheckCalibrationConstants(s);
        EXPECT_EQ(s.ReferenceTemperature, expected) << static_cast<double>(tref);

        QString text;
        // The planted 7 must be overwritten, which shows that ReadTrefText works the temperature
        // out again from the coefficients instead of printing the stored value.
        s.ReferenceTemperature = 7;
        ReadTrefText(s, text);
        EXPECT_EQ(s.ReferenceTemperature, expected);
        // The error text is expected only when zero stands for a rejected value. For tref = 0 the
        // result is also 0, but it is a valid temperature and is printed as a number.
        EXPECT_EQ(text, expected == 0 && tref != 0 ? QStringLiteral("Error: (Tref<0) or (Tref>50)")
                                                   : FloatToStrFixed(5, 2, expected, u'.'));
    }
    TConversionState s;
    s.TempCoeffs[0] = 20;
    QString text;
    ReadTrefText(s, text);
    EXPECT_EQ(text, QStringLiteral("20.00"));
}

TEST_F(CalibrationConstantsTest, CorruptedSetIsZeroedReportedAndTheLoadGoesOn) {
    UseModel(KvoBrivoNr);
    // Indexed by the source number, so the order must stay MID, RID, RBD. The hint is added below
    // for the first two only.
    const char* tTexts[] = {"The temperature calibration constants in the MID file are corrupted",
                            "The calibration constants in the RID file\rare erronous.",
                            "The calibration constants in the RBD file\rare erronous."};
    for (uint8_t source : {CalibSourceMid, CalibSourceRid, CalibSourceRbd}) {
        presenter = RecordingPresenter::Install();
        ConversionSettings().CalibSource = source;
        ImageBuilder b = Model2Image();
        // Only the first value of the temperature set is damaged, so c1 = 1/32 and the pressure
        // set must still arrive.
        b.ExtBytes(140, ImageBuilder::NaNPattern());
        ImageOf(source) = b.Take();
        TConversionState s;
        // The load returns true despite the damaged set. The failure shows only in
        // CorruptedConstantSets and in the box, so callers cannot rely on the return value to
        // detect it.
        EXPECT_TRUE(CheckCalibrationConstants(s)) << int(source);
        EXPECT_EQ(s.TempCoeffs[0], 0);
        EXPECT_EQ(s.TempCoeffs[1], 1.0L / 32) << "the rest of the set still loads";
        EXPECT_EQ(s.PressCoeffs[1], 1.0L / 512);
        EXPECT_EQ(s.CorruptedConstantSets, 1);
        const auto boxes = Boxes();
        // ASSERT ends the test here if the count is wrong, before boxes[0] is read from a possibly
        // empty list.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].first, QStringLiteral("Conversion Error"));
        EXPECT_EQ(boxes[0].second,
                  QString::fromLatin1(tTexts[source]) + (source == CalibSourceRbd ? QString() : hint));
    }

    // An infinite temperature reference fails the pressure row once.
    presenter = RecordingPresenter::Install();
    ConversionSettings().CalibSource = CalibSourceRbd;
    ImageBuilder b = Model2Image();
    // The damaged reference code is stored as 0, which converts to -10 + 0/32 = -10. That lies
    // outside 0..50, so the reference temperature becomes 0 as well.
    b.ExtBytes(260, ImageBuilder::InfinityPattern());
    CurrentRecorder().RbdImage = b.Take();
    TConversionState s;
    EXPECT_TRUE(CheckCalibrationConstants(s));
    EXPECT_EQ(s.PressTrefCoeffs[0], 0);
    EXPECT_EQ(s.ReferenceTemperature, 0) << "-10 + 0/32 lies below 0";
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, QStringLiteral("Conversion Error"));
    EXPECT_EQ(boxes[0].second, "The Pressure calibration constants in the RBD file\rare erronous." + hint);
}

TEST_F(CalibrationConstantsTest, ASetBeyondTheImageFailsLikeACorruptedOne) {
    UseModel(KvoBrivoNr);
    ImageBuilder b(300); // too short for the reference set at 260..319
    b.Exts(140, {-10.0L, 1.0L / 32, 0, 0, 0, 0});
    CurrentRecorder().MidImage = b.Take();
    TConversionState s;
    // The nonzero fill proves that the set which does not fit is cleared instead of keeping
    // coefficients from an earlier load.
    s.PressTrefCoeffs.fill(4);
    EXPECT_TRUE(CheckCalibrationConstants(s));
    EXPECT_EQ(s.PressTrefCoeffs, TCalibCoeffs{});
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, QStringLiteral("Error in MID"));
}

TEST_F(CalibrationConstantsTest, TiltXAngleFailureEndsAMeasurementImageLoad) {
    // The same damage has different results per source: MID stops the load and returns false, RID
    // reports it and carries on.
    for (uint8_t source : {CalibSourceMid, CalibSourceRid}) {
        UseModel(Moorlin3DNr, 3);
        presenter = RecordingPresenter::Install();
        ConversionSettings().CalibSource = source;
        ImageBuilder b = ImageBuilder::ForModel(Moorlin3DNr);
        // A constant polynomial of 20, so a reference temperature converted with it is 20 whatever
        // its raw code.
        b.Exts(90, {20.0L, 0, 0, 0, 0, 0});
        b.Exts(210, {1.0L, 2.0L, 0, 0, 0, 0});       // Y
        // The X set lies at higher registers than Y but is loaded before it. That is why a failure
        // here leaves YAngleCoeffs at zero for MID although the Y set in the image is good.
        b.ExtBytes(280, ImageBuilder::NaNPattern()); // X, c1
        ImageOf(source) = b.Take();
        TConversionState s;
        const bool result = CheckCalibrationConstants(s);
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].first, "Error in " + CalibSourceName(source));
        EXPECT_EQ(boxes[0].second, "The X-angle or Temp.Ref. calibration constants are corrupted" + hint);
        if (source == CalibSourceMid) {
            EXPECT_FALSE(result);
            EXPECT_EQ(s.YAngleCoeffs, TCalibCoeffs{}) << "the load ended at the X-angle set";
        } else {
            EXPECT_TRUE(result);
            EXPECT_EQ(s.YAngleCoeffs[1], 2.0L);
            EXPECT_EQ(s.AngleRefTemps[1], 20.0L);
            QString text;
            ReadCalibPointText(s, 2, text);
            EXPECT_EQ(text, QStringLiteral("20.00"));
        }
    }
}

TEST_F(CalibrationConstantsTest, ConductivityReferenceOutsideItsRangeIsTwentySeven) {
    // The accepted range is -5..100 with both ends included. Outside it the value becomes 27,
    // unlike the general reference temperature, which falls back to 0.
    const std::pair<Extended, Extended> cases[] = {
        {100.0L, 100.0L}, {100.5L, 27}, {-5.0L, -5.0L}, {-5.5L, 27}};
    UseModel(KvoCTDNr, 9);
    for (auto [t, expected] : cases) {
        ImageBuilder b = ImageBuilder::ForModel(KvoCTDNr);
        b.Exts(140, {t, 0, 0, 0, 0, 0});
        // The second pair equals the model's defaults of 3500/2500, so it is 3000/1000 that shows
        // the points came from the image and not from the fallback of 1500/500.
        b.Pair12(457, 3000, 1000).Pair12(520, 3500, 2500);
        // This set has twelve values, registers 530..649, twice the usual six; checking index 11
        // confirms that the last one is read.
        b.Exts(530, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        CurrentRecorder().MidImage = b.Take();
        TConversionState s;
        EXPECT_TRUE(CheckCalibrationConstants(s));
        EXPECT_EQ(s.CondReferenceTemperature, expected) << static_cast<double>(t);
        EXPECT_EQ(s.CondCoeffs[11], 12);
        EXPECT_EQ(s.CalRangePoints, (std::array<uint16_t, 4>{3000, 1000, 3500, 2500}));
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(CalibrationConstantsTest, SourceWithoutAnImageLoadsNothing) {
    UseModel(KvoBrivoNr);
    // All three images hold good data, so the failure can come only from source 3, which selects
    // none of them. It is a silent failure: false is returned and no box appears.
    CurrentRecorder().MidImage = CurrentRecorder().RidImage = CurrentRecorder().RbdImage = Model2Image().Take();
    ConversionSettings().CalibSource = 3;
    TConversionState s;
    EXPECT_FALSE(CheckCalibrationConstants(s));
    EXPECT_EQ(s.TempCoeffs, TCalibCoeffs{});
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(CalibrationConstantsTest, TicLoaderNamesTheFailedSetsAndLoadsPcorFromSerialSix) {
    // The two serials on either side of the limit: with 5 the pressure correction at 455 is
    // ignored and stays zero, with 6 it is loaded.
    for (uint16_t serial : {5, 6}) {
        UseModel(MoorlinESnr, 3, serial);
        ImageBuilder b = ImageBuilder::ForModel(MoorlinESnr);
        b.Exts(400, {1, 2, 3, 4});
        b.Doubles(455, {0.5, -0.25});
        TConversionState s;
        s.TempCoeffs.fill(9);
        EXPECT_TRUE(LoadTicCalibration(b.Image(), QStringLiteral("RID"), s));
        EXPECT_EQ(s.TempCoeffs, (TCalibCoeffs{1, 2, 3, 4})) << "Pt1000 leaves no older c4, c5";
        EXPECT_EQ(s.PcorCoeffs, serial >= 6 ? (TCalibCoeffsD{0.5, -0.25}) : TCalibCoeffsD{}) << serial;
    }
    EXPECT_TRUE(Boxes().empty());

    ImageBuilder b = ImageBuilder::ForModel(MoorlinESnr);
    // Uses the logger left by the last pass of the loop, a MoorlinESnr with serial 6. Two sets are
    // damaged, and the loader collects their names into one box instead of showing one for each.
    b.ExtBytes(90, ImageBuilder::NaNPattern());       // Ttic
    b.ExtBytes(410, ImageBuilder::InfinityPattern()); // Pt1000 c1
    TConversionState s;
    EXPECT_FALSE(LoadTicCalibration(b.Image(), QStringLiteral("MID"), s));
    EXPECT_EQ(s.CorruptedConstantSets, 2);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, QStringLiteral("Conversion Error"));
    EXPECT_EQ(boxes[0].second,
              QStringLiteral("The Ttic, Pt1000, calibration constants\rin the MID file are corrupted"));

    UseModel(MoorlinLCnr);
    ImageBuilder lc = ImageBuilder::ForModel(MoorlinLCnr);
    // An offset of 10 registers is one value, so this damages the second constant of the set and
    // leaves the first intact.
    lc.ExtBytes(LoggerTypeTable[MoorlinLCnr].PCalReg + 10, ImageBuilder::NaNPattern());
    EXPECT_FALSE(LoadLcCalibration(lc.Image(), QStringLiteral("RBD"), s));
    // The presenter was not replaced, so the box from the TIC load is still in the list and the
    // new one has to be taken from the end.
    EXPECT_EQ(Boxes().back().second,
              QStringLiteral("The LCCC, calibration constants\rin the RBD file are corrupted"));
}

TEST_F(CalibrationConstantsTest, MagneticSetsStartAtC1AndStopAtTheFirstFailure) {
    UseModel(KvoOrsoltNr);
    ImageBuilder b = ImageBuilder::ForModel(KvoOrsoltNr);
    // The image holds no c0 for these sets: the value at 360 goes to index 1 and index 0 stays 0.
    // Register 410 starts the second set, and 640 lands in the sixth.
    b.Exts(360, {1, 2, 3, 4, 5}).Exts(410, {6}).Exts(640, {7});
    // Raw reference codes. With the temperature coefficients below they give -10 + 320/32 = 0, -10
    // + 640/32 = 10 and -10 + 1920/32 = 50. The third is written bytewise, low byte first: 0x0780
    // = 1920.
    b.Word(510, 1234).Word(512, 320).Word(514, 640).Byte(537, 0x80).Byte(538, 0x07); // 1920
    CurrentRecorder().RidImage = b.Image();
    TConversionState s;
    // Must be set before the call, because LoadMagneticCoeffSets converts the raw reference codes
    // with the temperature coefficients already in the state.
    s.TempCoeffs = TCalibCoeffs{-10.0L, 1.0L / 32};
    EXPECT_TRUE(LoadMagneticCoeffSets(CalibSourceRid, s));
    EXPECT_EQ(s.MagneticCoeffs[0], (TCalibCoeffs{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(s.MagneticCoeffs[5][1], 7);
    EXPECT_EQ(s.MagRefRaw, 1234);
    EXPECT_EQ(s.MagRefTemps, (std::array<Extended, 3>{0, 10, 50}));

    // Damages the set after the one at 410, so the value 6 from that earlier set is still expected
    // while later sets stay empty.
    b.ExtBytes(460, ImageBuilder::NaNPattern());
    CurrentRecorder().RidImage = b.Take();
    TConversionState bad;
    EXPECT_FALSE(LoadMagneticCoeffSets(CalibSourceRid, bad));
    EXPECT_EQ(bad.MagneticCoeffs[1][1], 6);
    EXPECT_EQ(bad.MagneticCoeffs[3], TCalibCoeffs{}) << "sets after the failed one are not read";
}

// --- Calibration ranges and the estimation line -----------------------------------------------

TEST_F(CalibrationConstantsTest, RangesStartAtTheirDefaults) {
    // Spoils several ranges and both flag arrays first; otherwise the values set by the fixture's
    // own reset would satisfy the checks below.
    CurrentRecorder().TempCalRange = {7, 8, 9, 10};
    CurrentRecorder().PressCalRange.DepthAtMax = 3;
    CurrentRecorder().RangeInRid[RangeP] = true;
    CurrentRecorder().RangeInRbd[RangeL] = true;
    ResetCalRanges();
    // Generic because the range types differ, some holding single-precision values. It compares
    // only the four shared fields, so the pressure depths are checked on their own.
    auto same = [](const auto& a, const auto& b) {
        return a.BinMin == b.BinMin && a.BinMax == b.BinMax && a.ValueAtMin == b.ValueAtMin &&
               a.ValueAtMax == b.ValueAtMax;
    };
    EXPECT_TRUE(same(CurrentRecorder().TempCalRange, TCalRange{1, 4094, 100, -5}));
    EXPECT_TRUE(same(CurrentRecorder().TiCalRange, TCalRange{1, 4094, 100, -5}));
    EXPECT_TRUE(same(CurrentRecorder().PressCalRange, TLightCalRange{1, 4094, 0.0f, 900.0f}));
    EXPECT_EQ(CurrentRecorder().PressCalRange.DepthAtMin, 1.0f);
    EXPECT_EQ(CurrentRecorder().PressCalRange.DepthAtMax, 10000.0f);
    EXPECT_TRUE(same(CurrentRecorder().CondCalRange, TCalRange{1, 4094, 100, 1}));
    EXPECT_TRUE(same(CurrentRecorder().LightCalRange, TLightCalRange{1, 1023, 0.0f, 10000.0f}));
    EXPECT_TRUE(same(CurrentRecorder().TiltXCalRange, TCalRange{1, 4094, 0, 180}));
    EXPECT_TRUE(same(CurrentRecorder().TiltYCalRange, TCalRange{1, 4094, 0, 180}));
    EXPECT_TRUE(same(CurrentRecorder().TiltZCalRange, TCalRange{1, 4095, 0, 180}));
    EXPECT_EQ(CurrentRecorder().MagWCalRange.BinMax, 32767);
    EXPECT_EQ(CurrentRecorder().RangeInRid, (std::array<bool, RangeChannelCount>{}));
    EXPECT_EQ(CurrentRecorder().RangeInRbd, (std::array<bool, RangeChannelCount>{}));
    // The 16-bit rows differ in their maxima.
    EXPECT_EQ(TempCalRange16Default.BinMax, 65534);
    EXPECT_EQ(PressCalRange16Default.BinMax, 65535);
    EXPECT_EQ(CondCalRange16Default.BinMax, 50000);
}

TEST_F(CalibrationConstantsTest, EstimationLineThroughTheRangeEndsAndTheMidPoint) {
    // -10 + code/32: 320 -> 0 degC, 3520 -> 100 degC, whole degrees at both ends.
    const TCalibCoeffs linear{-10.0L, 1.0L / 32};
    // The mid point is code 1920, where the polynomial gives 50. Together with (320, 0) and (3520,
    // 100) it lies on one line, so the fit must reproduce the polynomial itself.
    const std::optional<TLinearLine> line = FitEstimationLine(TCalRange{320, 3520, 0, 100}, linear);
    ASSERT_TRUE(line);
    EXPECT_NEAR(static_cast<double>(line->Slope), 1.0 / 32, 1e-15);
    EXPECT_NEAR(static_cast<double>(line->Intercept), -10.0, 1e-12);
    // Beyond the range the line continues the polynomial.
    EXPECT_NEAR(static_cast<double>(4000 * line->Slope + line->Intercept), 115.0, 1e-9);

    // A curved polynomial: the mid point is the polynomial's, the ends the range's.
    const TCalibCoeffs square{0, 0, 1};
    const std::optional<TLinearLine> fitted = FitEstimationLine(TCalRange{0, 10, 0, 100}, square);
    // (0,0), (5,25), (10,100): slope (3*1125 - 15*125) / (3*125 - 15*15) = 10,
    // intercept (125 - 10*15) / 3 = -25/3.
    ASSERT_TRUE(fitted);
    EXPECT_NEAR(static_cast<double>(fitted->Slope), 10.0, 1e-12);
    EXPECT_NEAR(static_cast<double>(fitted->Intercept), -25.0 / 3, 1e-12);

    // Pressure keeps its single-precision ends.
    const TCalibCoeffs bar{0, 1.0L / 512};
    TPressCalRange p;
    // The points are (512, 1), (1280, 2.5) and (2048, 4), again on one line, with slope 3/1536 =
    // 1/512.
    p.BinMin = 512;
    p.BinMax = 2048;
    p.ValueAtMin = 1.0f;
    p.ValueAtMax = 4.0f;
    const std::optional<TLinearLine> pressLine = FitEstimationLine(p, bar);
    ASSERT_TRUE(pressLine);
    EXPECT_NEAR(static_cast<double>(pressLine->Slope), 1.0 / 512, 1e-15);

    // No line: equal ends, or a line that is not finite.
    EXPECT_FALSE(FitEstimationLine(TCalRange{1000, 1000, 20, 20}, linear));
    // A bad end value spreads through the sums into the slope and intercept, so no line is
    // returned even though the two codes are distinct.
    p.ValueAtMax = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(FitEstimationLine(p, bar));
    p.ValueAtMax = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(FitEstimationLine(p, bar));
}

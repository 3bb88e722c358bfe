// Offset and linear-estimation records: their keys in the recorder's settings file, and the
// offset frame's show/read rules without a window.
#include "conversion/OffsetSettings.h"
#include "conversion/ConversionSettings.h"
#include "conversion/LinearEstimationSettings.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Spelled as the settings file stores it. The direct key lookup further down relies on this text
// matching the section the write functions emit.
const QString kSection = QStringLiteral("Measurments");

// The conversion settings are program-wide, so they are reset on both sides of a test; otherwise
// records set by one test would leak into the next. The frame rule tests further down work on
// values passed in and returned, and so need no fixture.
class OffsetSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetConversionSettings(); }
    void TearDown() override { ResetConversionSettings(); }
};

// The default start point of 1 equals what a read gives when that key is missing, so tests that
// don't care about the start point can leave it out.
TOffsetRecord record(Extended value, bool on, bool atRetrieve, int fromPoint = 1) {
    TOffsetRecord r;
    r.Value = value;
    r.AdjustOn = on;
    r.AtRetrieve = atRetrieve;
    r.FromPoint = fromPoint;
    return r;
}

} // namespace

// The whole file text is compared, so key order, spelling, CR LF endings and the 1/0 form of the
// flags are all pinned. Settings files already stored depend on these keys.
TEST_F(OffsetSettingsTest, WritesTheKeysOfEachQuantityInOrderAndReadsThemBack) {
    // The prefix builds the two flag keys and the name builds the value key: "T" and "Temp" give
    // TAdjustOffsetOn and TAdjusAtRetrieve, but TempAdjust. For salinity both strings are the
    // same.
    struct Case {
        const char* prefix;
        const char* name;
        bool withFromPoint;
        const char* expected;
    };
    const Case cases[] = {
        {"T", "Temp", false,
         "[Measurments]\r\nTAdjustOffsetOn=1\r\nTempAdjust=-0.25\r\nTAdjusAtRetrieve=0\r\n"},
        {"P", "Press", false,
         "[Measurments]\r\nPAdjustOffsetOn=1\r\nPressAdjust=-0.25\r\nPAdjusAtRetrieve=0\r\n"},
        {"L", "Light", false,
         "[Measurments]\r\nLAdjustOffsetOn=1\r\nLightAdjust=-0.25\r\nLAdjusAtRetrieve=0\r\n"},
        {"Sal", "Sal", true,
         "[Measurments]\r\nSalAdjustOffsetOn=1\r\nSalAdjust=-0.25\r\nSalAdjusAtRetrieve=0\r\n"
         "SalOffsetFromPoint=17\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini;
        // A start point of 17 is passed in all four cases, but it may reach the file just where
        // withFromPoint is set.
        WriteOffsetSettings(record(-0.25L, true, false, 17), ini, QString::fromLatin1(c.prefix),
                            c.withFromPoint, QString::fromLatin1(c.name));
        EXPECT_EQ(ini.Text(), QString::fromLatin1(c.expected));

        // The target starts with a different value in every field, so a field the read skips shows
        // up as a failure.
        TOffsetRecord back = record(9, false, true, 3);
        ReadOffsetSettings(back, ini, QString::fromLatin1(c.prefix), c.withFromPoint,
                           QString::fromLatin1(c.name));
        // Exact comparison works because -0.25 is a binary fraction and survives the trip through
        // decimal text.
        EXPECT_EQ(back.Value, -0.25L);
        EXPECT_TRUE(back.AdjustOn);
        EXPECT_FALSE(back.AtRetrieve);
        // Without the start point the read must leave the field alone, so the 3 set beforehand
        // stays.
        EXPECT_EQ(back.FromPoint, c.withFromPoint ? 17 : 3);
    }
}

TEST_F(OffsetSettingsTest, MissingOrUnreadableKeysGiveTheDefaults) {
    const IniFile empty;
    // Starts away from the defaults, which proves that a missing key overwrites the field instead
    // of keeping its old value.
    TOffsetRecord r = record(5, true, true, 40);
    ReadOffsetSettings(r, empty, QStringLiteral("Sal"), true, QStringLiteral("Sal"));
    EXPECT_EQ(r.Value, 0);
    EXPECT_FALSE(r.AdjustOn);
    EXPECT_FALSE(r.AtRetrieve);
    EXPECT_EQ(r.FromPoint, 1);

    // One unreadable text per key: a word for a flag, letters for the number, an empty flag and a
    // start point that begins with a letter. Each falls back to the same default as a missing key.
    const IniFile garbage =
        IniFile::fromText(QStringLiteral("[Measurments]\r\nSalAdjustOffsetOn=yes\r\nSalAdjust="
                                         "abc\r\nSalAdjusAtRetrieve=\r\nSalOffsetFromPoint=x1\r\n"));
    r = record(5, true, true, 40);
    ReadOffsetSettings(r, garbage, QStringLiteral("Sal"), true, QStringLiteral("Sal"));
    EXPECT_EQ(r.Value, 0);
    EXPECT_FALSE(r.AdjustOn);
    EXPECT_FALSE(r.AtRetrieve);
    EXPECT_EQ(r.FromPoint, 1);
}

TEST_F(OffsetSettingsTest, ReadsEitherDecimalSeparatorAndAnyNonZeroIntegerAsTrue) {
    // Section and first key are in lower case here, so the lookup must ignore case. The flags 5
    // and -1 both count as true, and "0,25" reads as 0.25.
    const IniFile ini = IniFile::fromText(QStringLiteral("[measurments]\r\ntadjustoffseton=5\r\nTempAdjust=0,"
                                                         "25\r\nTAdjusAtRetrieve=-1\r\nPressAdjust=1.5\r\n"));
    TOffsetRecord t;
    ReadOffsetSettings(t, ini, QStringLiteral("T"), false, QStringLiteral("Temp"));
    EXPECT_EQ(t.Value, 0.25L);
    EXPECT_TRUE(t.AdjustOn);
    EXPECT_TRUE(t.AtRetrieve);

    TOffsetRecord p;
    ReadOffsetSettings(p, ini, QStringLiteral("P"), false, QStringLiteral("Press"));
    EXPECT_EQ(p.Value, 1.5L);
    // The file has PressAdjust but no PAdjustOffsetOn, so the value is read while the adjustment
    // stays off.
    EXPECT_FALSE(p.AdjustOn);
}

TEST_F(OffsetSettingsTest, WithoutFromPointAStoredStartPointIsIgnoredAndNotWritten) {
    IniFile ini = IniFile::fromText(QStringLiteral("[Measurments]\r\nSalOffsetFromPoint=250\r\n"));
    TOffsetRecord r = record(0, false, false, 77);
    ReadOffsetSettings(r, ini, QStringLiteral("Sal"), false, QStringLiteral("Sal"));
    EXPECT_EQ(r.FromPoint, 77);

    r.FromPoint = 5;
    WriteOffsetSettings(r, ini, QStringLiteral("Sal"), false, QStringLiteral("Sal"));
    // The stored 250 survives a write of a record holding 5: without the start point the key is
    // neither overwritten nor removed.
    EXPECT_EQ(ini.ReadString(kSection, QStringLiteral("SalOffsetFromPoint"), {}), QStringLiteral("250"));
}

TEST_F(OffsetSettingsTest, LinearEstimationKeysRoundTripAndDefaultToOff) {
    IniFile ini;
    WriteLinearEstimationSettings({true, false}, ini, QStringLiteral("Temp"));
    EXPECT_EQ(ini.Text(),
              QStringLiteral("[Measurments]\r\nTempOCRLinCalcOn=1\r\nTempOCRLinCalcAtRetrieve=0\r\n"));

    TLinearEstimationRecord r{false, true};
    ReadLinearEstimationSettings(r, ini, QStringLiteral("Temp"));
    EXPECT_TRUE(r.On);
    EXPECT_FALSE(r.AtRetrieve);

    // "on" is not an integer and the second key is absent. Both flags start as true, so each must
    // be actively set to false.
    const IniFile other = IniFile::fromText(QStringLiteral("[Measurments]\r\nTempOCRLinCalcOn=on\r\n"));
    r = {true, true};
    ReadLinearEstimationSettings(r, other, QStringLiteral("Temp"));
    EXPECT_FALSE(r.On);
    EXPECT_FALSE(r.AtRetrieve);
}

TEST_F(OffsetSettingsTest, ResetConversionSettingsClearsTheRecords) {
    ConversionSettings().TempOffset = record(1, true, true);
    ConversionSettings().SalOffset = record(2, true, true, 90);
    ConversionSettings().TempLinearEstimation = {true, true};
    ConversionSettings().TiLinearEstimation = {true, false};
    ResetConversionSettings();
    // Just the temperature and salinity records were changed above; the other three are checked to
    // hold the same defaults after the reset.
    for (const TOffsetRecord* r :
         {&ConversionSettings().TempOffset, &ConversionSettings().TiOffset, &ConversionSettings().PressOffset,
          &ConversionSettings().SalOffset, &ConversionSettings().LightOffset}) {
        EXPECT_EQ(r->Value, 0);
        EXPECT_FALSE(r->AdjustOn);
        EXPECT_FALSE(r->AtRetrieve);
        EXPECT_EQ(r->FromPoint, 1);
    }
    EXPECT_FALSE(ConversionSettings().TempLinearEstimation.On ||
                 ConversionSettings().TempLinearEstimation.AtRetrieve);
    EXPECT_FALSE(ConversionSettings().TiLinearEstimation.On ||
                 ConversionSettings().TiLinearEstimation.AtRetrieve);
}

// --- The offset frame's rules ---------------------------------------------------------------

TEST(OffsetFrameRules, AnOffsetToAddShowsInThousandthsWithAddAndComesBackUnchanged) {
    // The stored sign is the reverse of the frame's choice: -0.25 shows as 250 thousandths with
    // Add checked, and reading the frame turns that back into -0.25.
    const TOffsetFrameView v = ShowOffsetRecord(record(-0.25L, true, false, 9), false);
    EXPECT_EQ(v.Thousandths, 250);
    EXPECT_TRUE(v.AddChecked);
    EXPECT_FALSE(v.SubtractChecked);
    EXPECT_TRUE(v.AdjustChecked);
    EXPECT_FALSE(v.NoAdjustChecked);
    EXPECT_TRUE(v.SignBoxVisible && v.SignBoxEnabled && v.ThousandthsEnabled && v.FromPointEnabled);
    EXPECT_TRUE(v.AtRetrieveEnabled);
    // Unchecked rather than grayed, because the adjustment is on and the flag is merely false.
    EXPECT_EQ(v.AtRetrieve, TCheckState::Unchecked);
    EXPECT_FALSE(v.FromPointVisible);

    const TOffsetRecord back = ReadOffsetRecord(v);
    EXPECT_EQ(back.Value, -0.25L);
    EXPECT_TRUE(back.AdjustOn);
    EXPECT_FALSE(back.AtRetrieve);
    EXPECT_EQ(back.FromPoint, 9); // hidden, still read
}

TEST(OffsetFrameRules, ThousandthsAreTruncatedButDecimalTextNoiseIsNot) {
    struct Case {
        Extended value;
        int thousandths;
    };
    // The sign is dropped and the magnitude cut toward zero: -0.0016 is 1.6 thousandths and gives
    // 1. Finite values beyond the range stop at the maximum, while NaN and infinity give 0.
    const Case cases[] = {
        {0.0004L, 0},
        {0.0009999L, 0},
        {-0.0016L, 1},
        {0.1235L, 123},
        {0.123, 123}, // the double read back from "0.123" is 0.12299999...
        {12.345, 12345},
        {150, OffsetThousandthsMax},
        {-1e300L, OffsetThousandthsMax},
        {std::numeric_limits<Extended>::quiet_NaN(), 0},
        {std::numeric_limits<Extended>::infinity(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(double(c.value));
        EXPECT_EQ(OffsetThousandths(c.value), c.thousandths);
    }

    // 0.0004 is lost on confirming, and no "-0" is stored for a tiny offset to add.
    EXPECT_EQ(ReadOffsetRecord(ShowOffsetRecord(record(0.0004L, true, true), false)).Value, 0);
    const TOffsetRecord tinyAdd = ReadOffsetRecord(ShowOffsetRecord(record(-0.0004L, true, true), false));
    // Checks the sign bit because -0.0 compares equal to 0, so an equality test would not notice a
    // negative zero.
    EXPECT_FALSE(std::signbit(tinyAdd.Value));
}

TEST(OffsetFrameRules, ValueSurvivesRepeatedSettingsFileRoundTrips) {
    // 0.123 has no exact binary form. If plain truncation ever saw a product just under 123, a
    // thousandth would be lost per pass, 123 to 122 to 121, so the loop runs three times to expose
    // drift.
    TOffsetRecord r = record(0.123L, true, true);
    for (int i = 0; i < 3; ++i) {
        IniFile ini;
        WriteOffsetSettings(r, ini, QStringLiteral("T"), false, QStringLiteral("Temp"));
        ReadOffsetSettings(r, ini, QStringLiteral("T"), false, QStringLiteral("Temp"));
        r = ReadOffsetRecord(ShowOffsetRecord(r, false));
    }
    EXPECT_EQ(OffsetThousandths(r.Value), 123);
    EXPECT_NEAR(double(r.Value), 0.123, 1e-12);
}

TEST(OffsetFrameRules, NoAdjustmentGraysTheRetrievalBoxAndReadsAsOff) {
    TOffsetFrameView v = ShowOffsetRecord(record(0.5L, true, true, 4), true);
    EXPECT_EQ(v.AtRetrieve, TCheckState::Checked);
    EXPECT_TRUE(v.FromPointVisible);

    // Works on the view already shown, in which the retrieval box was checked; the click must gray
    // it and disable the inputs.
    OffsetNoAdjustClick(v);
    EXPECT_TRUE(v.NoAdjustChecked);
    EXPECT_FALSE(v.AdjustChecked);
    EXPECT_EQ(v.AtRetrieve, TCheckState::Grayed);
    EXPECT_FALSE(v.AtRetrieveEnabled);
    EXPECT_FALSE(v.SignBoxVisible || v.SignBoxEnabled || v.ThousandthsEnabled || v.FromPointEnabled);
    EXPECT_TRUE(v.FromPointVisible); // the click leaves visibility of the start point alone

    // A grayed box reads as false, so the record loses its retrieval flag although it was true
    // when shown.
    TOffsetRecord off = ReadOffsetRecord(v);
    EXPECT_FALSE(off.AdjustOn);
    EXPECT_FALSE(off.AtRetrieve);
    EXPECT_EQ(off.Value, 0.5L); // the value is kept for a later switch-on
    EXPECT_EQ(off.FromPoint, 4);

    // Switches the same view back on without showing a record again, so the check mark in the box
    // comes from the click and not from the record just read.
    OffsetAdjustClick(v);
    EXPECT_EQ(v.AtRetrieve, TCheckState::Checked);
    EXPECT_TRUE(v.AtRetrieveEnabled && v.SignBoxVisible && v.SignBoxEnabled && v.ThousandthsEnabled);
    const TOffsetRecord on = ReadOffsetRecord(v);
    EXPECT_TRUE(on.AdjustOn);
    EXPECT_TRUE(on.AtRetrieve);
}

TEST(OffsetFrameRules, ShowingAnOffRecordLeavesTheRetrievalBoxDisabledButNotGrayed) {
    for (bool atRetrieve : {false, true}) {
        // Unlike the click, showing an off record keeps the stored retrieval flag visible in the
        // disabled box. The start point 0 lies below the allowed range and is raised to the
        // minimum.
        const TOffsetFrameView v = ShowOffsetRecord(record(0, false, atRetrieve, 0), true);
        EXPECT_FALSE(v.AtRetrieveEnabled);
        EXPECT_EQ(v.AtRetrieve, atRetrieve ? TCheckState::Checked : TCheckState::Unchecked);
        EXPECT_TRUE(v.NoAdjustChecked);
        EXPECT_FALSE(v.SignBoxVisible);
        // An offset of 0 is not negative, so it falls on the Subtract side.
        EXPECT_TRUE(v.SubtractChecked);
        EXPECT_EQ(v.FromPoint, OffsetFromPointMin); // the spin edit's range
    }
}

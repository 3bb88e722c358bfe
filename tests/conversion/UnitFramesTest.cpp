// The unit frames' show/read rules without a window.
#include "conversion/UnitFrames.h"
#include "core/UnitSettings.h"

#include <gtest/gtest.h>

// Checks the conversion between stored unit settings and what a frame displays. A Show function
// turns a setting into a view limited to what the controls can hold, and the matching Read
// function puts the view back into a setting. Values outside the limits therefore come back
// limited, while a unit the frame does not offer for choice has to survive the round trip.
TEST(UnitFrameRules, ShowsTheUnitAsItemAndKeepsDecimalsInTheSpinRange) {
    struct Case {
        uint8_t unit;
        int decimals;
        int itemCount;
        int itemIndex;
        int shownDecimals;
    };
    const Case cases[] = {
        {0, 4, 2, 0, 4},    // °C, 4 decimals
        {1, 0, 2, 1, 0},    // °F
        {2, 3, 4, 2, 3},    // fathom
        {3, 2, 4, 3, 2},    // psi
        {7, 9, 4, 3, 4},    // beyond the items and the spin range
        {255, -2, 2, 1, 0}, // a byte read from a damaged settings file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.unit));
        const TUnitFrameView v = ShowUnitSetting({c.unit, c.decimals}, c.itemCount, 0, 4);
        EXPECT_EQ(v.ItemIndex, c.itemIndex);
        EXPECT_EQ(v.Decimals, c.shownDecimals);
        // No row expects 99, so a field that ReadUnitSetting left unwritten would fail the checks
        // below.
        TUnitSetting back{99, 99};
        ReadUnitSetting(v, back);
        EXPECT_EQ(back.Unit, c.itemIndex);
        EXPECT_EQ(back.Decimals, c.shownDecimals);
    }
}

TEST(UnitFrameRules, NoCheckedItemKeepsTheUnit) {
    TUnitSetting s{2, 1};
    // Index -1 stands for no checked item. Only the decimals are taken over then, so {2, 1}
    // becomes {2, 3}.
    ReadUnitSetting({-1, 3}, s);
    EXPECT_EQ(s.Unit, 2);
    EXPECT_EQ(s.Decimals, 3);
}

TEST(UnitFrameRules, PasteurisationFrameKeepsPuDecimalsInUnitAndCo2InDecimals) {
    const TUnitsPuView v = ShowPuSetting({1, 2});
    EXPECT_EQ(v.PuDecimals, 1);
    EXPECT_EQ(v.Co2Decimals, 2);
    TUnitSetting back{};
    ReadPuSetting({0, 3}, back);
    EXPECT_EQ(back.Unit, 0);
    EXPECT_EQ(back.Decimals, 3);

    // Both fields are decimal counts in this frame, so 9 and 7 are cut to the same limit.
    const TUnitsPuView clamped = ShowPuSetting({9, 7});
    EXPECT_EQ(clamped.PuDecimals, PuDecimalsMax);
    EXPECT_EQ(clamped.Co2Decimals, PuDecimalsMax);
}

TEST(UnitFrameRules, CompassAndTiltFrameFollowsTheModel) {
    // The frame is 130 high when the compass part shows and 48 otherwise. KvoCompassNr is the odd
    // row: its heading sentence goes into the tilt text, the compass text stays empty and the
    // decimals are hidden.
    struct Case {
        TLoggerType model;
        const char* tilt;
        const char* compass;
        bool compassVisible;
        bool decimalsVisible;
        int height;
    };
    const Case cases[] = {
        {KvoTiltNr, "Tilt units are (-90° <-> 90°)", "", false, true, 48},
        {PTFumaroNr, "Tilt units are (-90° <-> 90°)", "", false, true, 48},
        {KvoPRNr, "Pitch, Roll units are (-90° -> 90°)", "", false, true, 48},
        {KvoLogicPRNr, "Pitch, Roll units are (-90° -> 90°)", "", false, true, 48},
        {KvoCompassNr, "Compass heading is fixed (0° -> 360°)", "", true, false, 130},
        {KvoCompTiltNr, "Tilt units are (-90°<->90°)", "Compass units are (0°<->360°", true, true, 130},
        {Moorlin3DNr, "Tilt units are (-90°<->90°)", "Compass units are (0°<->360°", true, true, 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.model));
        // One decimal is within the limit for every model in the table, so only texts, visibility
        // and height may differ between rows.
        const TUnitsPRView v = ShowUnitsPRSetting({2, 1}, c.model);
        EXPECT_EQ(v.TiltText, QString::fromUtf8(c.tilt));
        EXPECT_EQ(v.CompassText, QString::fromUtf8(c.compass));
        EXPECT_EQ(v.CompassVisible, c.compassVisible);
        EXPECT_EQ(v.DecimalsVisible, c.decimalsVisible);
        EXPECT_EQ(v.Height, c.height);
        EXPECT_EQ(v.Decimals, 1);

        // The dialog reads hidden frames back too: the compass choice must survive.
        TUnitSetting back{0, 0};
        ReadUnitsPRSetting(v, back);
        EXPECT_EQ(back.Unit, 2);
        EXPECT_EQ(back.Decimals, 1);
    }
    // "°" is the single Windows-1252 byte 176 in every text.
    EXPECT_EQ(ShowUnitsPRSetting({}, KvoTiltNr).TiltText.count(QChar(0xB0)), 2);
    EXPECT_EQ(ShowUnitsPRSetting({0, 5}, Moorlin3DNr).Decimals, AngleDecimalsMax);
}

// The offset, linear-estimation and unit frames as widgets (offscreen): controls, captions and
// the clicks that change their state.
#include "conversion/ui/LinearEstimationFrame.h"
#include "conversion/ui/OffsetFrame.h"
#include "conversion/ui/UnitsL.h"
#include "conversion/ui/UnitsP.h"
#include "conversion/ui/UnitsPR.h"
#include "conversion/ui/UnitsPu.h"
#include "conversion/ui/UnitsT.h"
#include "conversion/ui/UnitsTi.h"
#include "core/CurrentLogger.h"
#include "core/UnitSettings.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

#include <stdexcept>

namespace {

// Looks a descendant up by both object name and type, so a renamed widget or one of another class
// is not found. It then throws with the name instead of returning null, which lets the tests use
// the result as a reference without a check.
template <typename T> T& child(QWidget& frame, const char* name) {
    T* w = frame.findChild<T*>(QString::fromLatin1(name));
    if (!w)
        throw std::runtime_error(name);
    return *w;
}

// Finds a button by its exact caption, for buttons whose object names the tests do not rely on. It
// returns null when nothing matches, so a test can assert the caption's presence before using the
// button.
QRadioButton* radio(QWidget& frame, const QString& text) {
    for (QRadioButton* r : frame.findChildren<QRadioButton*>())
        if (r->text() == text)
            return r;
    return nullptr;
}

// The comparison is exact, so doubled and trailing spaces in a caption count and must be kept in
// the expected text.
bool hasLabel(QWidget& frame, const QString& text) {
    for (QLabel* l : frame.findChildren<QLabel*>())
        if (l->text() == text)
            return true;
    return false;
}

} // namespace

TEST(ConversionFrames, OffsetFrameShowsClicksAndReads) {
    TOffSetFrame frame;
    EXPECT_EQ(child<QRadioButton>(frame, "ZAdRbt").text(), "No offset adjustment");
    EXPECT_EQ(child<QRadioButton>(frame, "AdRbt").text(), "Offset adjustment value");
    EXPECT_EQ(child<QRadioButton>(frame, "PMSub").text(), "Subtract the value");
    EXPECT_EQ(child<QRadioButton>(frame, "PMAdd").text(), "Add the value");
    EXPECT_EQ(child<QLabel>(frame, "Label4").text(), "Start in point nr.");
    EXPECT_EQ(child<QCheckBox>(frame, "CB2").text(), "Use at next data retrieval for this recorder");
    // The box counts thousandths of the record's Value, so this limit allows a magnitude of up to
    // 99.999.
    EXPECT_EQ(child<QSpinBox>(frame, "ZA").maximum(), 99999);
    EXPECT_EQ(child<QSpinBox>(frame, "CondOffsetFromPoint").maximum(), 999999);

    TOffsetRecord rec;
    // The sign chooses the button and the magnitude fills the box: -0.25 appears as 250 with "Add
    // the value" checked. A positive Value therefore means subtract.
    rec.Value = -0.25L;
    rec.AdjustOn = true;
    rec.AtRetrieve = false;
    rec.FromPoint = 12;
    frame.ShowRecord(rec, true);
    auto& cb2 = child<QCheckBox>(frame, "CB2");
    EXPECT_EQ(child<QSpinBox>(frame, "ZA").value(), 250);
    EXPECT_TRUE(child<QRadioButton>(frame, "PMAdd").isChecked());
    EXPECT_TRUE(child<QRadioButton>(frame, "AdRbt").isChecked());
    // The frame itself is never shown, so isVisible() would be false for every child. isHidden()
    // reports the child's own state and still tells the cases apart.
    EXPECT_FALSE(child<QSpinBox>(frame, "CondOffsetFromPoint").isHidden());
    EXPECT_EQ(child<QSpinBox>(frame, "CondOffsetFromPoint").value(), 12);
    EXPECT_EQ(cb2.checkState(), Qt::Unchecked);
    EXPECT_TRUE(cb2.isEnabled());

    child<QRadioButton>(frame, "ZAdRbt").click();
    EXPECT_FALSE(child<QRadioButton>(frame, "AdRbt").isChecked());
    // Switching the adjustment off grays the box, and ReadRecord below must turn that third state
    // into a plain false for AtRetrieve.
    EXPECT_EQ(cb2.checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(cb2.isEnabled());
    EXPECT_TRUE(child<QGroupBox>(frame, "PMGBox").isHidden());
    EXPECT_FALSE(child<QSpinBox>(frame, "ZA").isEnabled());
    TOffsetRecord off;
    frame.ReadRecord(off);
    EXPECT_FALSE(off.AdjustOn);
    EXPECT_FALSE(off.AtRetrieve);

    child<QRadioButton>(frame, "AdRbt").click();
    // Switching back on checks the box, although the record shown at the start had AtRetrieve
    // false.
    EXPECT_EQ(cb2.checkState(), Qt::Checked);
    EXPECT_TRUE(cb2.isEnabled());
    EXPECT_FALSE(cb2.isTristate()); // the user cannot click it into the grayed state
    EXPECT_FALSE(child<QGroupBox>(frame, "PMGBox").isHidden());
    child<QRadioButton>(frame, "PMSub").click();
    child<QSpinBox>(frame, "ZA").setValue(1500);
    TOffsetRecord on;
    frame.ReadRecord(on);
    // 1500 with "Subtract the value" checked reads back as +1.5, the reverse of the mapping above.
    // The value is exact in binary, so plain equality works.
    EXPECT_EQ(on.Value, 1.5L);
    EXPECT_TRUE(on.AdjustOn);
    EXPECT_TRUE(on.AtRetrieve);
    // The start point was not touched after ShowRecord, so the 12 must survive switching off and
    // on.
    EXPECT_EQ(on.FromPoint, 12);

    // Showing a switched-off record again ends the grayed state; the start point hides.
    rec.AdjustOn = false;
    rec.AtRetrieve = true;
    frame.ShowRecord(rec, false);
    // The check mark follows AtRetrieve even while AdjustOn is false; only the enabled state
    // follows AdjustOn.
    EXPECT_EQ(cb2.checkState(), Qt::Checked);
    EXPECT_FALSE(cb2.isEnabled());
    EXPECT_TRUE(child<QRadioButton>(frame, "ZAdRbt").isChecked());
    EXPECT_TRUE(child<QSpinBox>(frame, "CondOffsetFromPoint").isHidden());
    EXPECT_TRUE(child<QLabel>(frame, "Label4").isHidden());
}

TEST(ConversionFrames, LinearEstimationFrameShowsAndReadsBothSwitches) {
    TLinearEstimationFrame frame;
    EXPECT_EQ(child<QGroupBox>(frame, "OutCalRangeBox").title(),
              "Linear estimation outside calibration range");
    EXPECT_EQ(child<QCheckBox>(frame, "COCR").text(), "Use linear estimation outside calibration ");
    EXPECT_TRUE(hasLabel(frame, "Note: This overrides OOR  correction definition"));
    // Read before any ShowRecord, so this checks the frame's own defaults: both switches on.
    const TLinearEstimationRecord initial = frame.ReadRecord();
    EXPECT_TRUE(initial.On && initial.AtRetrieve);

    // The two records are opposites, so swapped switches or one that ignores its input would fail.
    for (const TLinearEstimationRecord rec : {TLinearEstimationRecord{true, false}, {false, true}}) {
        frame.ShowRecord(rec);
        const TLinearEstimationRecord back = frame.ReadRecord();
        EXPECT_EQ(back.On, rec.On);
        EXPECT_EQ(back.AtRetrieve, rec.AtRetrieve);
    }
}

TEST(ConversionFrames, UnitFramesShowTheSettingAndReadTheUserChoice) {
    TUnitsPFrame pressure;
    EXPECT_EQ(child<QGroupBox>(pressure, "PUG").title(), "Pressure units");
    // The setting is unit, then decimals: unit 2 checks the fathom button and 3 goes to the spin
    // box. Clicking psi below changes the unit to 3 and leaves the decimals alone.
    pressure.ShowSetting({2, 3});
    ASSERT_NE(radio(pressure, "Depth (fthm)"), nullptr);
    EXPECT_TRUE(radio(pressure, "Depth (fthm)")->isChecked());
    EXPECT_EQ(child<QSpinBox>(pressure, "PND").value(), 3);
    radio(pressure, "Pressure (psi)")->click();
    TUnitSetting p{};
    pressure.ReadSetting(p);
    EXPECT_EQ(p.Unit, 3);
    EXPECT_EQ(p.Decimals, 3);

    TUnitsTFrame temp;
    EXPECT_EQ(child<QGroupBox>(temp, "TempGrp").title(), "Temperature units:");
    EXPECT_EQ(child<QSpinBox>(temp, "ND").value(), 4);
    ASSERT_NE(radio(temp, QString::fromUtf8("Fahrenheit [°F]")), nullptr);
    // Nine decimals are not taken over: the setting reads back with 4, the count the box held from
    // the start, while unit 1 is accepted.
    temp.ShowSetting({1, 9});
    TUnitSetting t{};
    temp.ReadSetting(t);
    EXPECT_EQ(t.Unit, 1);
    EXPECT_EQ(t.Decimals, 4);

    TUnitsTiFrame ti;
    EXPECT_EQ(child<QGroupBox>(ti, "TempGrp").title(), "Inner temperature units:");
    TUnitsLFrame light;
    EXPECT_NE(radio(light, "Footcandle (lm/sqft)"), nullptr);

    TUnitsPuFrame pu;
    EXPECT_TRUE(hasLabel(pu, "Pasteurisation units are fixed to (PU) "));
    EXPECT_TRUE(hasLabel(pu, "Co2 units are fixed to (g/l) "));
    // This frame has no unit to choose, so both fields carry spin box values: Unit goes to PuSpn
    // and Decimals to CoSpn. Changing CoSpn to 0 must leave the 1 in Unit as it was.
    pu.ShowSetting({1, 2});
    EXPECT_EQ(child<QSpinBox>(pu, "PuSpn").value(), 1);
    EXPECT_EQ(child<QSpinBox>(pu, "CoSpn").value(), 2);
    child<QSpinBox>(pu, "CoSpn").setValue(0);
    TUnitSetting puBack{};
    pu.ReadSetting(puBack);
    EXPECT_EQ(puBack.Unit, 1);
    EXPECT_EQ(puBack.Decimals, 0);
}

TEST(ConversionFrames, CompassFrameOfModel12ShowsOnlyTheCompassDefinition) {
    TCurrentLogger recorder({KvoCompassNr, KvoTiltNr});
    // ShowSetting takes its layout from the recorder's current type, so the type must be set
    // before each call.
    recorder.SetLoggerType(KvoCompassNr);
    TUnitsPRFrame frame;
    frame.ShowSetting({2, 1}, recorder);
    EXPECT_EQ(frame.height(), 130);
    EXPECT_FALSE(child<QGroupBox>(frame, "Comp8or16").isHidden());
    EXPECT_TRUE(child<QSpinBox>(frame, "AngND").isHidden());
    EXPECT_TRUE(child<QLabel>(frame, "Label3").isHidden());
    EXPECT_EQ(child<QLabel>(frame, "Label4").text(),
              QString::fromUtf8("Compass heading is fixed (0° -> 360°)"));
    // Unit 2 stands for 16 points and unit 1 for 8, as the click and read below confirm.
    EXPECT_TRUE(radio(frame, "16 point compass")->isChecked());
    radio(frame, "8 point compass")->click();
    TUnitSetting s{};
    frame.ReadSetting(s);
    EXPECT_EQ(s.Unit, 1);
    // The decimals given to ShowSetting come back even though their spin box is hidden.
    EXPECT_EQ(s.Decimals, 1);

    // The same frame is reused, so showing the tilt type must undo the compass layout: the height
    // drops from 130 to 48, the compass group hides and the decimals box returns.
    recorder.SetLoggerType(KvoTiltNr);
    frame.ShowSetting({0, 0}, recorder);
    EXPECT_EQ(frame.height(), 48);
    EXPECT_TRUE(child<QGroupBox>(frame, "Comp8or16").isHidden());
    EXPECT_FALSE(child<QSpinBox>(frame, "AngND").isHidden());
}

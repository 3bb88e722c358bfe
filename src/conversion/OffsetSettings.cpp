/*
 * Moves an offset between three forms: the record, its keys in the settings file, and a plain view
 * of the controls that edit it. ShowOffsetRecord turns a record into a view, the two click
 * functions change the view, and ReadOffsetRecord turns it back into a record. In the view the
 * sign is kept apart from the number: the field holds the size in thousandths, and the add or
 * subtract choice holds the sign.
 */
#include "conversion/OffsetSettings.h"

#include "conversion/ConversionSettings.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <cmath>

// Assigning {} brings back the member defaults of the record, so FromPoint becomes 1, not 0.
void ResetOffsetSettings() {
    TConversionSettings& s = ConversionSettings();
    s.TempOffset = {};
    s.TiOffset = {};
    s.PressOffset = {};
    s.SalOffset = {};
    s.LightOffset = {};
}

void ReadOffsetSettings(TOffsetRecord& Rec, const IniFile& Ini, const QString& Prefix, bool WithFromPoint,
                        const QString& Name) {
    const QString section = QString::fromLatin1(MeasurmentsSection);
    // The flags and the start point are keyed by Prefix but the value by Name, so reader and
    // writer must be given the same pair.
    Rec.AdjustOn = Ini.ReadBool(section, Prefix + QStringLiteral("AdjustOffsetOn"), false);
    Rec.Value = Ini.ReadFloat(section, Name + QStringLiteral("Adjust"), 0.0);
    Rec.AtRetrieve = Ini.ReadBool(section, Prefix + QStringLiteral("AdjusAtRetrieve"), false);
    if (WithFromPoint)
        Rec.FromPoint = Ini.ReadInteger(section, Prefix + QStringLiteral("OffsetFromPoint"), 1);
}

void WriteOffsetSettings(const TOffsetRecord& Rec, IniFile& Ini, const QString& Prefix, bool WithFromPoint,
                         const QString& Name) {
    const QString section = QString::fromLatin1(MeasurmentsSection);
    Ini.WriteBool(section, Prefix + QStringLiteral("AdjustOffsetOn"), Rec.AdjustOn);
    Ini.WriteFloat(section, Name + QStringLiteral("Adjust"), double(Rec.Value));
    Ini.WriteBool(section, Prefix + QStringLiteral("AdjusAtRetrieve"), Rec.AtRetrieve);
    if (WithFromPoint)
        Ini.WriteInteger(section, Prefix + QStringLiteral("OffsetFromPoint"), Rec.FromPoint);
}

int OffsetThousandths(Extended Value, int Max) {
    // Infinity and NaN have no int value, so they end here; the test against Max below likewise
    // keeps the int casts within range.
    if (!std::isfinite(Value))
        return 0;
    const Extended x = std::fabs(Value) * 1000;
    if (x >= Max)
        return Max;
    // A value stored as 0.123 comes back from its decimal text as 0.12299999...; plain
    // truncation would take a thousandth off at every load.
    const Extended nearest = std::nearbyint(x);
    if (std::fabs(x - nearest) < 1e-6L)
        return int(nearest);
    // A real fraction is cut: 0.1239 gives 123.9 and shows as 123.
    return int(std::trunc(x));
}

TOffsetFrameView ShowOffsetRecord(const TOffsetRecord& Rec, bool ShowFromPoint) {
    TOffsetFrameView v;
    v.FromPointVisible = ShowFromPoint;
    // The record can hold a start point outside the field's limits, for instance 0 from an edited
    // file, which becomes 1 here.
    v.FromPoint = std::clamp(Rec.FromPoint, OffsetFromPointMin, OffsetFromPointMax);
    if (Rec.AdjustOn) {
        v.NoAdjustChecked = false;
        v.AdjustChecked = true;
        v.SignBoxVisible = true;
        v.SignBoxEnabled = true;
        v.ThousandthsEnabled = true;
        v.AtRetrieveEnabled = true;
        v.FromPointEnabled = true;
    } else {
        v.NoAdjustChecked = true;
        v.AdjustChecked = false;
        v.SignBoxVisible = false;
        v.SignBoxEnabled = false;
        v.ThousandthsEnabled = false;
        v.AtRetrieveEnabled = false;
        v.FromPointEnabled = false;
    }
    v.Thousandths = OffsetThousandths(Rec.Value);
    // -0.25 gives 250 with "Add" chosen, as the record holds the amount to subtract; 0 counts as
    // subtract.
    v.SubtractChecked = !(Rec.Value < 0);
    v.AddChecked = !v.SubtractChecked;
    // Setting the box ends the grayed state, also when it stays disabled.
    v.AtRetrieve = Rec.AtRetrieve ? TCheckState::Checked : TCheckState::Unchecked;
    return v;
}

TOffsetRecord ReadOffsetRecord(const TOffsetFrameView& View) {
    TOffsetRecord r;
    r.Value = Extended(View.Thousandths) / 1000;
    // No "-0" in the settings file for an offset of 0 with "Add the value".
    if (View.AddChecked && View.Thousandths != 0)
        r.Value = -r.Value;
    // With the adjustment off the number is still returned, and only the retrieval flag is
    // dropped. A grayed box counts as not ticked.
    if (View.AdjustChecked) {
        r.AdjustOn = true;
        r.AtRetrieve = View.AtRetrieve == TCheckState::Checked;
    } else {
        r.AdjustOn = false;
        r.AtRetrieve = false;
    }
    r.FromPoint = View.FromPoint; // also when the start point is hidden
    return r;
}

void OffsetAdjustClick(TOffsetFrameView& View) {
    View.NoAdjustChecked = false;
    View.AdjustChecked = true;
    View.SignBoxVisible = true;
    View.SignBoxEnabled = true;
    View.ThousandthsEnabled = true;
    View.FromPointEnabled = true;
    View.AtRetrieveEnabled = true;
    View.AtRetrieve = TCheckState::Checked;
}

// The number, its sign and the start point are left alone, so a click back to the adjustment finds
// them as they were.
void OffsetNoAdjustClick(TOffsetFrameView& View) {
    View.NoAdjustChecked = true;
    View.AdjustChecked = false;
    View.SignBoxEnabled = false;
    View.SignBoxVisible = false;
    View.ThousandthsEnabled = false;
    View.FromPointEnabled = false;
    View.AtRetrieveEnabled = false;
    View.AtRetrieve = TCheckState::Grayed;
}

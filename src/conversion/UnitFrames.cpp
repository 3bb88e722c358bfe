/*
 * Converts unit settings to the values the frames' controls display and back again. The Show
 * functions force a stored setting into the range of the controls, and the matching Read functions
 * write the view over the setting, so a Show followed by a Read yields a normalised setting. The
 * compass and tilt frame also gets its texts, visibility and height from the recorder model.
 */
#include "conversion/UnitFrames.h"

#include "core/UnitSettings.h"

#include <algorithm>

namespace {

int itemIndexFor(uint8_t unit, int itemCount) {
    // With two items a unit of 3 gives 1. An itemCount of 0 would give -1, which ReadUnitSetting
    // takes as no choice.
    return std::min(int(unit), itemCount - 1);
}

} // namespace

TUnitFrameView ShowUnitSetting(const TUnitSetting& Setting, int ItemCount, int DecimalsMin, int DecimalsMax) {
    TUnitFrameView v;
    v.ItemIndex = itemIndexFor(Setting.Unit, ItemCount);
    v.Decimals = std::clamp(Setting.Decimals, DecimalsMin, DecimalsMax);
    return v;
}

void ReadUnitSetting(const TUnitFrameView& View, TUnitSetting& Setting) {
    if (View.ItemIndex >= 0)
        Setting.Unit = uint8_t(View.ItemIndex & 0xFF);
    Setting.Decimals = View.Decimals;
}

TUnitsPuView ShowPuSetting(const TUnitSetting& Setting) {
    TUnitsPuView v;
    v.PuDecimals = std::min(int(Setting.Unit), PuDecimalsMax);
    v.Co2Decimals = std::clamp(Setting.Decimals, 0, PuDecimalsMax);
    return v;
}

void ReadPuSetting(const TUnitsPuView& View, TUnitSetting& Setting) {
    // Unlike ReadUnitSetting there is no -1 case: Unit holds a number of decimals here and is
    // overwritten each time.
    Setting.Unit = uint8_t(View.PuDecimals & 0xFF);
    Setting.Decimals = View.Co2Decimals;
}

TUnitsPRView ShowUnitsPRSetting(const TUnitSetting& Setting, TLoggerType Model) {
    TUnitsPRView v;
    v.DecimalsVisible = true;
    v.CompassIndex = itemIndexFor(Setting.Unit, CompassItemCount);
    switch (Model) {
    case KvoTiltNr:
    case PTFumaroNr:
        v.TiltText = QStringLiteral("Tilt units are (-90° <-> 90°)");
        v.CompassText.clear();
        v.CompassVisible = false;
        break;
    case KvoPRNr:
    case KvoLogicPRNr:
        v.TiltText = QStringLiteral("Pitch, Roll units are (-90° -> 90°)");
        v.CompassText.clear();
        v.CompassVisible = false;
        break;
    case KvoCompassNr:
        v.CompassText.clear();
        // The tilt label carries the heading text for this model, as the compass label is empty.
        v.TiltText = QStringLiteral("Compass heading is fixed (0° -> 360°)");
        v.CompassVisible = true;
        v.DecimalsVisible = false;
        break;
    default:
        v.TiltText = QStringLiteral("Tilt units are (-90°<->90°)");
        v.CompassText = QStringLiteral("Compass units are (0°<->360°"); // no closing parenthesis
        v.CompassVisible = true;
        break;
    }
    // Has to follow the switch, which decides CompassVisible.
    v.Height = v.CompassVisible ? UnitsPRHeightWithCompass : UnitsPRHeightWithoutCompass;
    // Set even where the decimals are hidden, so reading back turns a stored 3 into 1.
    v.Decimals = std::clamp(Setting.Decimals, 0, AngleDecimalsMax);
    return v;
}

void ReadUnitsPRSetting(const TUnitsPRView& View, TUnitSetting& Setting) {
    ReadUnitSetting({View.CompassIndex, View.Decimals}, Setting);
}

#pragma once
// Rules of the unit frames (src/conversion/ui/Units*.h) as plain data: a frame shows one
// TUnitSetting of core/GlobalVariables and gives it back. The widgets only copy these views
// to and from their controls.
#include "core/LoggerType.h"
#include "core/UnitSettings.h"

#include <QString>

// A radio group of units ("TempGrp", "PUG") and a decimals spin edit ("ND", "PND").
struct TUnitFrameView {
    int ItemIndex = 0; // -1: no item checked
    int Decimals = 0;
};

// Unit as the checked item (an index beyond the items checks the last one, as a radio group
// does), Decimals within DecimalsMin..DecimalsMax as the spin edit keeps it.
TUnitFrameView ShowUnitSetting(const TUnitSetting& Setting, int ItemCount, int DecimalsMin, int DecimalsMax);
// Unit := the item index's low byte, Decimals := the spin value. With no item checked the
// unit stays as it was: a made-up 255 would index past every unit table.
void ReadUnitSetting(const TUnitFrameView& View, TUnitSetting& Setting);

// The pasteurisation frame: two spin edits, the PU decimals in Unit, the CO2 decimals in
// Decimals.
inline constexpr int PuDecimalsMax = 3;
struct TUnitsPuView {
    int PuDecimals = 3;  // PuSpn
    int Co2Decimals = 3; // CoSpn
};
TUnitsPuView ShowPuSetting(const TUnitSetting& Setting);
void ReadPuSetting(const TUnitsPuView& View, TUnitSetting& Setting);

// The compass and tilt frame.
inline constexpr int UnitsPRHeightWithCompass = 130;
inline constexpr int UnitsPRHeightWithoutCompass = 48;
inline constexpr int CompassItemCount = 3;
inline constexpr int AngleDecimalsMax = 1;
struct TUnitsPRView {
    QString TiltText;           // Label4
    QString CompassText;        // Label5
    bool CompassVisible = true; // Comp8or16
    int CompassIndex = 0;
    bool DecimalsVisible = true; // Label3 and AngND
    int Decimals = 0;            // AngND
    int Height = UnitsPRHeightWithCompass;
};
// Texts and visibility by the recorder's model. The compass choice is set also where it is
// hidden, so reading the frame back keeps the setting's unit.
TUnitsPRView ShowUnitsPRSetting(const TUnitSetting& Setting, TLoggerType Model);
void ReadUnitsPRSetting(const TUnitsPRView& View, TUnitSetting& Setting);

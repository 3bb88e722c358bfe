#pragma once
// The rules of the unit dialogs: which frames each dialog holds, which of them show for the
// current recorder, what they show and what OK stores. The windows are conversion/ui/UTForm.h
// and its descendants; the frames' own rules are conversion/UnitFrames.h.
#include "conversion/UnitFrames.h"
#include "core/LoggerType.h"
#include "core/UnitSettings.h"

#include <QString>
#include <cstdint>
#include <memory>

// One value per dialog class, in the order the dialogs derive from each other.
enum class TUnitDialogKind {
    Temperature,      // TUTForm: T, PU, Ti
    TemperatureDepth, // TUTDForm: + pressure
    Ctd,              // TUCTDForm: + salinity / conductivity
    ThreeD,           // TU3DForm: T, PU, Ti + angle decimals
    PitchRoll,        // TPRForm: + pressure, compass and tilt
    TemperatureLight, // TUTLForm: T, PU, Ti + light
    UnitSettings,     // TUnitSettingsForm: T, PU, pressure, Ti, light, compass and tilt
};

// Which dialog the units command offers for a model.
TUnitDialogKind UnitDialogKindFor(TLoggerType Model, uint8_t Edition, bool ThreeAxisTilt);

struct TUnitDialogContext {
    TLoggerType Model{};
    uint8_t Edition = 0;
    bool InnerTemperature = false; // TCurrentLogger.HasInnerTemperature
    bool TVariant = false;         // TCurrentLogger.IsTVariant
    bool UsesPressureUnits = false;
    bool LightSensor = false;
    bool UsesTiltUnits = false;
};
TUnitDialogContext CurrentUnitDialogContext();

inline constexpr int UnitDecimalsMax = 4;
inline constexpr int TempItemCount = 2;
inline constexpr int PressItemCount = 4;
inline constexpr int SalItemCount = 2;
inline constexpr int LightItemCount = 2;

// One frame of a dialog: present in the dialog's class, shown for this recorder, and the
// setting as its controls hold it (clamped to the spins, the unit to the items).
struct TUnitFrameState {
    bool Present = false;
    bool Visible = false;
    TUnitSetting Setting;
};

struct TUnitDialogState {
    TUnitDialogKind Kind = TUnitDialogKind::Temperature;
    QString Caption;
    TUnitFrameState Temp;    // TempUnitSetting
    TUnitFrameState Pu;      // PuUnitSetting (PU decimals in Unit, CO2 decimals in Decimals)
    TUnitFrameState Ti;      // TiUnitSetting
    TUnitFrameState Press;   // PressUnitSetting
    TUnitFrameState Sal;     // SalUnitSetting
    TUnitFrameState Light;   // LightUnitSetting
    TUnitFrameState Angle;   // AngleDecimals in Setting.Decimals
    TUnitFrameState Compass; // AngleUnitSetting
    TUnitsPRView CompassView;
};

TUnitDialogState LoadUnitDialog(TUnitDialogKind Kind, const TUnitDialogContext& Context);
// Stores every frame the dialog showed. A hidden frame keeps its setting as it was: the user
// could not change it, and a stored value beyond a spin would otherwise come back clamped.
void StoreUnitDialog(const TUnitDialogState& State);

class IUnitDialog {
public:
    virtual ~IUnitDialog() = default;
    // Shows State, runs modally; true with State read back when closed with OK.
    virtual bool Execute(TUnitDialogState& State) = 0;
};
void SetUnitDialog(TUnitDialogKind Kind, std::shared_ptr<IUnitDialog> Dialog);
void ResetUnitDialogs();

// Load, run, store on OK; true only then.
bool EditUnits(TUnitDialogKind Kind);
bool EditTemperatureUnits();
bool EditTdUnits();
bool EditCtdUnits();
bool Edit3DUnits();
bool EditPitchRollUnits();
bool EditTemperatureLightUnits();
bool EditUnitSettings();

#pragma once
// The rules of the out-of-range limit dialogs ("Set Out Of Range (OOR) Parameters"): one row
// per channel with its user DV limits and UV limits, "Default", "Previous", and the check on
// OK; and the correction choice ("OOR Correction"). Each form only chooses its rows.
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

struct TOorRow {
    QString Label; // "Temperature", "Temp. inner", "Pressure", "Light" ...
    QString Range; // "(-10  -  120 °C)" ...
    int DvChannel = 0; // OorDvChannel
    int UvChannel = 0; // OorUvChannel
    bool Visible = true;
    bool HasDv = true; // the salinity row has UV limits only
    bool UvVisible = true;
    int32_t DvMin = 0, DvMax = 0, UvMin = 0, UvMax = 0;
    // Spin bounds of the UV limits (the DV ones are common).
    int32_t UvMinLow = 0, UvMinHigh = 0, UvMaxLow = 0, UvMaxHigh = 0;
    int32_t DefaultDvMin = 50, DefaultDvMax = 4050;
    int32_t DefaultUvMin = 0, DefaultUvMax = 0;
    int32_t FullScaleDvMin = 0; // what a DV minimum not below its maximum becomes
};

inline constexpr int32_t OorDvMinLow = 0, OorDvMinHigh = 3500;
inline constexpr int32_t OorDvMaxLow = 500, OorDvMaxHigh = 4095;

struct TOorLimitsState {
    QString Heading; // above the angle rows of the two-angle form
    QString Note;    // "Compass heading has a fixed range (0-360°)" for model 12
    std::vector<TOorRow> Rows;
    std::vector<TOorRow> Loaded; // for "Previous"
};

// The rows of the temperature-and-pressure form for a model: temperature, inner temperature
// (shown with an inner-temperature channel) and pressure, or light for model 22 (hidden for a
// temperature-only variant, still stored).
std::vector<TOorRow> TdOorRows(int32_t Model, bool HasInnerTemperature, bool IsTVariant);
// Only the first two rows: the temperature form.
std::vector<TOorRow> TemperatureOorRows(bool HasInnerTemperature);

// The conductivity form: the temperature-and-pressure rows, conductivity, and salinity with UV
// limits only.
std::vector<TOorRow> CtdOorRows(int32_t Model, bool HasInnerTemperature, bool IsTVariant);
// The 3D form: the temperature rows and the X-, Y- and Z-angle.
std::vector<TOorRow> ThreeDOorRows(bool HasInnerTemperature);
// The two-angle form: the temperature-and-pressure rows and pitch and roll (models 11, 14) or
// compass X and Y (model 12: no UV limits, DV defaults 1000 and 3000). Heading and Note go to
// the state ReadOorSettings makes from the rows (TwoDOorTexts).
std::vector<TOorRow> TwoDOorRows(int32_t Model, bool HasInnerTemperature, bool IsTVariant);
void TwoDOorTexts(int32_t Model, TOorLimitsState& State);

// ReadSettings: values from the settings, clamped to the spins, remembered for "Previous".
TOorLimitsState ReadOorSettings(std::vector<TOorRow> Rows);
// WriteSettings: every row, hidden ones too.
void WriteOorSettings(const TOorLimitsState& State);
void SetOorDefaults(TOorLimitsState& State);
// Every loaded value back.
void RestoreOorPrevious(TOorLimitsState& State);
// A minimum not below its maximum is replaced (DV by the full-scale minimum, UV by the default
// minimum). True when anything was replaced: the message shows and the dialog stays open.
bool ValidateOorLimits(TOorLimitsState& State);
inline const QString OorValidateCaption = QStringLiteral("Input error");
inline const QString OorValidateText = QStringLiteral("Max values must be bigger then Min values\rMin value was changed");

// The correction dialog: item indexes of DVRG and UVRG.
struct TOorCorrectionState {
    int DvItem = 0;
    int UvItem = 0;
};
TOorCorrectionState LoadOorCorrection();
void StoreOorCorrection(const TOorCorrectionState& State);

// The limits window shows State and on OK leaves the accepted rows in it (it runs
// ValidateOorLimits itself, staying open while that replaces anything).
class IOorLimitsDialog {
public:
    virtual ~IOorLimitsDialog() = default;
    virtual bool Execute(TOorLimitsState& State) = 0;
};
void SetOorLimitsDialog(std::shared_ptr<IOorLimitsDialog> Dialog);
void ResetOorLimitsDialog();
// The temperature form and the temperature-and-pressure form for CurrentLogger; True only when
// OK wrote the limits.
bool EditTemperatureOorLimits();
bool EditTdOorLimits();
bool EditCtdOorLimits();
bool Edit3DOorLimits();
bool Edit2DOorLimits();

class IOorCorrectionDialog {
public:
    virtual ~IOorCorrectionDialog() = default;
    virtual bool Execute(TOorCorrectionState& State) = 0;
};
void SetOorCorrectionDialog(std::shared_ptr<IOorCorrectionDialog> Dialog);
void ResetOorCorrectionDialog();
bool EditOorCorrection();

/*
 * Describes each channel's out-of-range limits as a table row, and lets one generic routine edit
 * whatever rows a form selects. The row builders supply labels, channel indexes, bounds and
 * defaults; the form functions combine them to suit the logger. ReadOorSettings then fills in the
 * current values, the dialog changes them, and WriteOorSettings runs only after acceptance and a
 * check that had nothing to replace. The correction choice follows a shorter path of its own. Both
 * dialogs are held in function-local slots and must be set before an edit can succeed.
 */
#include "conversion/DefOOR.h"

#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/LoggerType.h"

#include <algorithm>

namespace {
// Inner and outer temperature share bounds and defaults and differ only in label and channels. The
// minimum and maximum have separate, overlapping bounds, so the bounds alone do not keep the
// minimum below the maximum.
TOorRow temperatureRow(bool inner) {
    TOorRow r;
    r.Label = inner ? QStringLiteral("Temp. inner") : QStringLiteral("Temperature");
    r.Range = QStringLiteral("(-10  -  120 °C)");
    r.DvChannel = inner ? OorDvChannel::Ti : OorDvChannel::Temp;
    r.UvChannel = inner ? OorUvChannel::Ti : OorUvChannel::Temp;
    r.UvMinLow = -50;
    r.UvMinHigh = 100;
    r.UvMaxLow = 5;
    r.UvMaxHigh = 300;
    r.DefaultUvMin = -3;
    r.DefaultUvMax = 50;
    return r;
}

// Pressure, or light for model 22, which takes the pressure's bounds and defaults.
TOorRow pressureRow(bool light) {
    TOorRow r;
    r.Label = light ? QStringLiteral("Light") : QStringLiteral("Pressure");
    r.Range = light ? QStringLiteral("(0 - 1000 Lux)") : QStringLiteral("( 0 - 3000 m)");
    r.DvChannel = light ? OorDvChannel::Light : OorDvChannel::Press;
    r.UvChannel = light ? OorUvChannel::Light : OorUvChannel::Press;
    r.UvMinLow = 0;
    r.UvMinHigh = 3000;
    r.UvMaxLow = 10;
    r.UvMaxHigh = 5000;
    r.DefaultUvMin = 0;
    r.DefaultUvMax = 900;
    return r;
}

TOorRow conductivityRow() {
    TOorRow r;
    r.Label = QStringLiteral("Conductivity");
    r.Range = QStringLiteral("(  0  -  100 mS/cm)");
    r.DvChannel = OorDvChannel::Cond;
    r.UvChannel = OorUvChannel::Cond;
    r.UvMinLow = 0;
    r.UvMinHigh = 70;
    r.UvMaxLow = 1;
    r.UvMaxHigh = 200;
    r.DefaultUvMin = 15;
    r.DefaultUvMax = 50;
    return r;
}

TOorRow salinityRow() {
    // Starting from the conductivity row carries over its UV bounds, so a change to those bounds
    // affects salinity too.
    TOorRow r = conductivityRow();
    r.Label = QStringLiteral("Salinity");
    r.Range = QStringLiteral("(  0  -  100 PSU)");
    // Without this the row would keep the conductivity DV channel copied above, and its values
    // would be read from and written to that channel a second time.
    r.HasDv = false;
    r.UvChannel = OorUvChannel::Sal;
    r.DefaultUvMin = 10;
    r.DefaultUvMax = 45;
    return r;
}

// Axis 0 is X; Y and Z have a higher least maximum.
TOorRow angleRow(int axis, const QString& label) {
    TOorRow r;
    r.Label = label;
    r.Range = QStringLiteral("(  0  -  180 °)");
    // This needs the three axis channels to be numbered consecutively from Axis1, in both the DV
    // and the UV numbering.
    r.DvChannel = OorDvChannel::Axis1 + axis;
    r.UvChannel = OorUvChannel::Axis1 + axis;
    r.UvMinLow = 0;
    r.UvMinHigh = 150;
    r.UvMaxLow = axis == 0 ? 10 : 30;
    r.UvMaxHigh = 180;
    r.DefaultUvMin = 0;
    r.DefaultUvMax = 180;
    // An angle row's DV minimum falls back to 1 where the other rows use 0.
    r.FullScaleDvMin = 1;
    return r;
}
} // namespace

std::vector<TOorRow> TemperatureOorRows(bool HasInnerTemperature) {
    std::vector<TOorRow> rows{temperatureRow(false), temperatureRow(true)};
    // The inner row is hidden, not left out, so row positions are the same with and without the
    // sensor. Index 1 depends on the order in the line above.
    rows[1].Visible = HasInnerTemperature;
    return rows;
}

std::vector<TOorRow> TdOorRows(int32_t Model, bool HasInnerTemperature, bool IsTVariant) {
    std::vector<TOorRow> rows = TemperatureOorRows(HasInnerTemperature);
    rows.push_back(pressureRow(Model == KvoBirdNr));
    // The rows.back() call must directly follow the push, as it addresses the pressure or light
    // row just added.
    rows.back().Visible = !IsTVariant;
    return rows;
}

std::vector<TOorRow> CtdOorRows(int32_t Model, bool HasInnerTemperature, bool IsTVariant) {
    std::vector<TOorRow> rows = TdOorRows(Model, HasInnerTemperature, IsTVariant);
    rows.push_back(conductivityRow());
    rows.push_back(salinityRow());
    return rows;
}

std::vector<TOorRow> ThreeDOorRows(bool HasInnerTemperature) {
    std::vector<TOorRow> rows = TemperatureOorRows(HasInnerTemperature);
    rows.push_back(angleRow(0, QStringLiteral("X-angle")));
    rows.push_back(angleRow(1, QStringLiteral("Y-angle")));
    rows.push_back(angleRow(2, QStringLiteral("Z-angle")));
    return rows;
}

std::vector<TOorRow> TwoDOorRows(int32_t Model, bool HasInnerTemperature, bool IsTVariant) {
    std::vector<TOorRow> rows = TdOorRows(Model, HasInnerTemperature, IsTVariant);
    const bool compass = Model == KvoCompassNr;
    rows.push_back(angleRow(0, compass ? QStringLiteral("Compass-X") : QStringLiteral("Pitch")));
    rows.push_back(angleRow(1, compass ? QStringLiteral("Compass-Y") : QStringLiteral("Roll")));
    if (compass)
        for (size_t i = rows.size() - 2; i < rows.size(); ++i) {
            // The loop touches the last two rows, the compass axes appended just above. Hiding the
            // UV pair also exempts it from the minimum and maximum check, while the pair is still
            // read and written.
            rows[i].UvVisible = false;
            rows[i].DefaultDvMin = 1000;
            rows[i].DefaultDvMax = 3000;
        }
    return rows;
}

void TwoDOorTexts(int32_t Model, TOorLimitsState& State) {
    if (Model == KvoCompassNr) {
        State.Heading = QStringLiteral("Compass OOR\u00B4s");
        State.Note = QStringLiteral("Compass heading has a fixed range (0-360°)");
    } else {
        State.Heading = QStringLiteral("Pitch & Roll OOR\u00B4s");
        State.Note.clear();
    }
}

TOorLimitsState ReadOorSettings(std::vector<TOorRow> Rows) {
    TOorLimitsState s;
    for (TOorRow& r : Rows) {
        if (r.HasDv) {
            // The explicit int32_t lets the stored values be compared with the signed spin bounds.
            // A stored minimum of 4000 is shown as 3500.
            r.DvMin = std::clamp<int32_t>(ConversionSettings().DvLimitMin[r.DvChannel][DvSourceUser],
                                          OorDvMinLow, OorDvMinHigh);
            r.DvMax = std::clamp<int32_t>(ConversionSettings().DvLimitMax[r.DvChannel][DvSourceUser],
                                          OorDvMaxLow, OorDvMaxHigh);
        }
        r.UvMin = std::clamp(ConversionSettings().UvLimits[r.UvChannel].Min, r.UvMinLow, r.UvMinHigh);
        r.UvMax = std::clamp(ConversionSettings().UvLimits[r.UvChannel].Max, r.UvMaxLow, r.UvMaxHigh);
    }
    // Rows are copied first and moved second; the other way round, Rows would be left with a
    // moved-from vector. Loaded therefore holds the clamped values, not the raw settings.
    s.Rows = Rows;
    s.Loaded = std::move(Rows);
    return s;
}

void WriteOorSettings(const TOorLimitsState& State) {
    for (const TOorRow& r : State.Rows) {
        if (r.HasDv) {
            // The narrowing to uint16_t fits as long as the values stay within the DV spin bounds,
            // which end at 4095.
            ConversionSettings().DvLimitMin[r.DvChannel][DvSourceUser] = static_cast<uint16_t>(r.DvMin);
            ConversionSettings().DvLimitMax[r.DvChannel][DvSourceUser] = static_cast<uint16_t>(r.DvMax);
        }
        ConversionSettings().UvLimits[r.UvChannel] = {r.UvMin, r.UvMax};
    }
}

// Changes only the state; the settings follow when the dialog is accepted. Visibility is not
// consulted, so hidden rows get their defaults as well.
void SetOorDefaults(TOorLimitsState& State) {
    for (TOorRow& r : State.Rows) {
        if (r.HasDv) {
            r.DvMin = r.DefaultDvMin;
            r.DvMax = r.DefaultDvMax;
        }
        r.UvMin = r.DefaultUvMin;
        r.UvMax = r.DefaultUvMax;
    }
}

// Copying keeps Loaded intact, so the previous values can be restored repeatedly.
void RestoreOorPrevious(TOorLimitsState& State) { State.Rows = State.Loaded; }

bool ValidateOorLimits(TOorLimitsState& State) {
    bool changed = false;
    for (TOorRow& r : State.Rows) {
        // Equal values count as an error too. With minimum 3000 and maximum 2000, a temperature
        // row's minimum becomes 0 and an angle row's becomes 1; the maximum is never altered.
        if (r.HasDv && r.DvMin >= r.DvMax) {
            r.DvMin = r.FullScaleDvMin;
            changed = true;
        }
        // A UV pair the form does not show (model 12's compass rows) is not the user's to mend.
        if (r.UvVisible && r.UvMin >= r.UvMax) {
            r.UvMin = r.DefaultUvMin;
            changed = true;
        }
    }
    return changed;
}

TOorCorrectionState LoadOorCorrection() {
    // The upper cap keeps a larger stored byte from becoming an item index beyond the last choice.
    return {std::min<int>(ConversionSettings().OorDvCorrection, OorLimitValue),
            std::min<int>(ConversionSettings().OorUvCorrection, OorLimitValue)};
}

void StoreOorCorrection(const TOorCorrectionState& State) {
    ConversionSettings().OorDvCorrection =
        static_cast<uint8_t>(std::clamp(State.DvItem, 0, int(OorLimitValue)));
    ConversionSettings().OorUvCorrection =
        static_cast<uint8_t>(std::clamp(State.UvItem, 0, int(OorLimitValue)));
}

namespace {
// The slot is created on first use, so a dialog can be registered without depending on the
// initialization order of globals.
std::shared_ptr<IOorLimitsDialog>& limitsSlot() {
    static std::shared_ptr<IOorLimitsDialog> dialog;
    return dialog;
}
std::shared_ptr<IOorCorrectionDialog>& correctionSlot() {
    static std::shared_ptr<IOorCorrectionDialog> dialog;
    return dialog;
}

// A twoAngleModel of -1 means the form has no angle heading or note, and both stay empty.
bool editLimits(std::vector<TOorRow> Rows, int32_t twoAngleModel = -1) {
    // The local copy shares ownership, so the dialog survives even if the slot is reset while it
    // is running.
    auto dialog = limitsSlot();
    if (!dialog)
        return false;
    TOorLimitsState state = ReadOorSettings(std::move(Rows));
    // The texts go in after the read, because ReadOorSettings returns a new state.
    if (twoAngleModel >= 0)
        TwoDOorTexts(twoAngleModel, state);
    // Cancelling skips the check. If the check still has to replace a minimum, the edit counts as
    // failed and nothing is written.
    if (!dialog->Execute(state) || ValidateOorLimits(state))
        return false;
    WriteOorSettings(state);
    return true;
}
} // namespace

void SetOorLimitsDialog(std::shared_ptr<IOorLimitsDialog> Dialog) { limitsSlot() = std::move(Dialog); }
void ResetOorLimitsDialog() { limitsSlot().reset(); }

bool EditTemperatureOorLimits() {
    // Without a logger the form still opens, only with the inner row hidden; the test before the
    // call prevents a null dereference.
    return editLimits(TemperatureOorRows(CurrentLogger && CurrentLogger->HasInnerTemperature()));
}

bool EditTdOorLimits() {
    // This form needs the model number to choose its rows, so no logger means no dialog.
    if (!CurrentLogger)
        return false;
    return editLimits(TdOorRows(CurrentLogger->GetLoggerType(), CurrentLogger->HasInnerTemperature(),
                                CurrentLogger->IsTVariant()));
}

bool EditCtdOorLimits() {
    if (!CurrentLogger)
        return false;
    return editLimits(CtdOorRows(CurrentLogger->GetLoggerType(), CurrentLogger->HasInnerTemperature(),
                                 CurrentLogger->IsTVariant()));
}

bool Edit3DOorLimits() {
    return editLimits(ThreeDOorRows(CurrentLogger && CurrentLogger->HasInnerTemperature()));
}

bool Edit2DOorLimits() {
    if (!CurrentLogger)
        return false;
    const TLoggerType model = CurrentLogger->GetLoggerType();
    // The model is passed twice: once to choose the rows, once to choose the heading and note.
    return editLimits(TwoDOorRows(model, CurrentLogger->HasInnerTemperature(), CurrentLogger->IsTVariant()),
                      model);
}

void SetOorCorrectionDialog(std::shared_ptr<IOorCorrectionDialog> Dialog) { correctionSlot() = std::move(Dialog); }
void ResetOorCorrectionDialog() { correctionSlot().reset(); }

bool EditOorCorrection() {
    auto dialog = correctionSlot();
    if (!dialog)
        return false;
    TOorCorrectionState state = LoadOorCorrection();
    // On cancel the local state is dropped and the settings keep their values.
    if (!dialog->Execute(state))
        return false;
    StoreOorCorrection(state);
    return true;
}

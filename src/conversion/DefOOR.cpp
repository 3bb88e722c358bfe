#include "conversion/DefOOR.h"

#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/LoggerType.h"

#include <algorithm>

namespace {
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
} // namespace

std::vector<TOorRow> TemperatureOorRows(bool HasInnerTemperature) {
    std::vector<TOorRow> rows{temperatureRow(false), temperatureRow(true)};
    rows[1].Visible = HasInnerTemperature;
    return rows;
}

std::vector<TOorRow> TdOorRows(int32_t Model, bool HasInnerTemperature, bool IsTVariant) {
    std::vector<TOorRow> rows = TemperatureOorRows(HasInnerTemperature);
    rows.push_back(pressureRow(Model == KvoBirdNr));
    rows.back().Visible = !IsTVariant;
    return rows;
}

TOorLimitsState ReadOorSettings(std::vector<TOorRow> Rows) {
    TOorLimitsState s;
    for (TOorRow& r : Rows) {
        r.DvMin = std::clamp<int32_t>(DvLimitMin[r.DvChannel][DvSourceUser], OorDvMinLow, OorDvMinHigh);
        r.DvMax = std::clamp<int32_t>(DvLimitMax[r.DvChannel][DvSourceUser], OorDvMaxLow, OorDvMaxHigh);
        r.UvMin = std::clamp(UvLimits[r.UvChannel].Min, r.UvMinLow, r.UvMinHigh);
        r.UvMax = std::clamp(UvLimits[r.UvChannel].Max, r.UvMaxLow, r.UvMaxHigh);
    }
    s.Rows = Rows;
    s.Loaded = std::move(Rows);
    return s;
}

void WriteOorSettings(const TOorLimitsState& State) {
    for (const TOorRow& r : State.Rows) {
        DvLimitMin[r.DvChannel][DvSourceUser] = static_cast<uint16_t>(r.DvMin);
        DvLimitMax[r.DvChannel][DvSourceUser] = static_cast<uint16_t>(r.DvMax);
        UvLimits[r.UvChannel] = {r.UvMin, r.UvMax};
    }
}

void SetOorDefaults(TOorLimitsState& State) {
    for (TOorRow& r : State.Rows) {
        r.DvMin = r.DefaultDvMin;
        r.DvMax = r.DefaultDvMax;
        r.UvMin = r.DefaultUvMin;
        r.UvMax = r.DefaultUvMax;
    }
}

void RestoreOorPrevious(TOorLimitsState& State) { State.Rows = State.Loaded; }

bool ValidateOorLimits(TOorLimitsState& State) {
    bool changed = false;
    for (TOorRow& r : State.Rows) {
        if (r.DvMin >= r.DvMax) {
            r.DvMin = r.FullScaleDvMin;
            changed = true;
        }
        if (r.UvMin >= r.UvMax) {
            r.UvMin = r.DefaultUvMin;
            changed = true;
        }
    }
    return changed;
}

TOorCorrectionState LoadOorCorrection() {
    return {std::min<int>(OorDvCorrection, OorLimitValue), std::min<int>(OorUvCorrection, OorLimitValue)};
}

void StoreOorCorrection(const TOorCorrectionState& State) {
    OorDvCorrection = static_cast<uint8_t>(std::clamp(State.DvItem, 0, int(OorLimitValue)));
    OorUvCorrection = static_cast<uint8_t>(std::clamp(State.UvItem, 0, int(OorLimitValue)));
}

namespace {
std::shared_ptr<IOorLimitsDialog>& limitsSlot() {
    static std::shared_ptr<IOorLimitsDialog> dialog;
    return dialog;
}
std::shared_ptr<IOorCorrectionDialog>& correctionSlot() {
    static std::shared_ptr<IOorCorrectionDialog> dialog;
    return dialog;
}

bool editLimits(std::vector<TOorRow> Rows) {
    auto dialog = limitsSlot();
    if (!dialog)
        return false;
    TOorLimitsState state = ReadOorSettings(std::move(Rows));
    if (!dialog->Execute(state) || ValidateOorLimits(state))
        return false;
    WriteOorSettings(state);
    return true;
}
} // namespace

void SetOorLimitsDialog(std::shared_ptr<IOorLimitsDialog> Dialog) { limitsSlot() = std::move(Dialog); }
void ResetOorLimitsDialog() { limitsSlot().reset(); }

bool EditTemperatureOorLimits() {
    return editLimits(TemperatureOorRows(CurrentLogger && CurrentLogger->HasInnerTemperature()));
}

bool EditTdOorLimits() {
    if (!CurrentLogger)
        return false;
    return editLimits(TdOorRows(CurrentLogger->GetLoggerType(), CurrentLogger->HasInnerTemperature(),
                                CurrentLogger->IsTVariant()));
}

void SetOorCorrectionDialog(std::shared_ptr<IOorCorrectionDialog> Dialog) { correctionSlot() = std::move(Dialog); }
void ResetOorCorrectionDialog() { correctionSlot().reset(); }

bool EditOorCorrection() {
    auto dialog = correctionSlot();
    if (!dialog)
        return false;
    TOorCorrectionState state = LoadOorCorrection();
    if (!dialog->Execute(state))
        return false;
    StoreOorCorrection(state);
    return true;
}

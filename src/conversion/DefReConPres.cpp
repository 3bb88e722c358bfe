/*
 * Edits the pressure conversion settings: temperature correction switches, gravity and density,
 * reference temperature, drift, freeze and offset. The context decides which groups exist, and
 * storing follows the same visibility, so hidden groups leave their settings alone. Numbers travel
 * as text and are parsed twice, first to refuse unreadable input and then to store it. Values that
 * are readable but out of range do not stop OK; they come back as notices, shown after everything
 * is stored.
 */
#include "conversion/DefReConPres.h"

#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/LoggerType.h"
#include "core/UnitSettings.h"
#include "core/VornMessage.h"
#include "recorder/Recorder.h"
#include "platform/Extended.h"

#include <QString>
#include <algorithm>
#include <optional>
#include <vector>

namespace {
std::shared_ptr<IPresReconvertDialog>& dialogSlot() {
    static std::shared_ptr<IPresReconvertDialog> dialog;
    return dialog;
}

const QString GravityGroup = QStringLiteral("Depth calculation (g) :");
const QString RefGroup = QStringLiteral("Perform fixed temperature correction");
const QString FreezeGroup = QStringLiteral("Freeze temperature correction in pressure step");
} // namespace

TPresReconvertContext CurrentPresReconvertContext() {
    TPresReconvertContext c;
    c.PressUnit = PressUnitSetting.Unit;
    if (CurrentLogger) {
        const TLoggerType model = CurrentLogger->GetLoggerType();
        c.Model = model;
        c.HasPressure = LoggerHasPressure[model];
        // Both conditions are needed: a T variant with another recorder index gets the ordinary
        // fixed reference if the model has pressure.
        c.VariantReference = CurrentLogger->IsTVariant() && CurrentRecorder().VariantIndex == 2;
    }
    return c;
}

TPresReconvertState LoadPresReconvertDefinition(const TPresReconvertContext& Context) {
    TPresReconvertState s;
    // The second box exists for these two models only; for others its value is loaded but not
    // stored.
    s.InnerBoxVisible = Context.Model == MoorlinESnr || Context.Model == MoorlinTDNr;
    // Model 31 shows the two flags the other way round.
    if (Context.Model == MoorlinTDNr) {
        s.InnerBox = ConversionSettings().PressTempCorrectionOff;
        s.TempBox = ConversionSettings().TiCorrectionOffP;
    } else {
        s.InnerBox = ConversionSettings().TiCorrectionOffP;
        s.TempBox = ConversionSettings().PressTempCorrectionOff;
    }
    s.GravityVisible = Context.PressUnit == 1 || Context.PressUnit == 2;
    s.UserGravity = ConversionSettings().UseUserGravity;
    s.GravityText = QString::number(double(ConversionSettings().UserGravity), 'f', 5);
    s.Seawater = ConversionSettings().UseSeawaterDensity;
    s.SeawaterAtRetrieve = ConversionSettings().DensityAdjustAtRetrieve;
    // The variant is tested first because such a logger may have pressure as well, and only one
    // reference box can be shown. Its switch is always on, as storing ignores RefOn for it.
    if (Context.VariantReference) {
        s.RefBox = TRefTempBox::Variant;
        s.RefOn = true;
        s.RefText = QString::number(double(ConversionSettings().FixedPressureTemperature), 'f', 1);
    } else if (Context.HasPressure) {
        s.RefBox = TRefTempBox::Fixed;
        s.RefOn = ConversionSettings().FixedTrefOn;
        s.RefText = QString::number(double(ConversionSettings().FixedTref), 'f', 1);
    }
    s.Linear = ShowLinearAdjust(ConversionSettings().PressureDrift, PressLinearValueMax);
    s.LinearEstimation = ConversionSettings().PressLinearEstimation;
    s.FreezeOn = ConversionSettings().FreezeDef.UseFreeze;
    s.FreezeFrom = std::clamp(ConversionSettings().FreezeDef.From, 0, FreezePointMax);
    s.FreezeTo = std::clamp(ConversionSettings().FreezeDef.To, 0, FreezePointMax);
    // Up to 15 significant digits without trailing zeros, so 4.5 shows as "4.5".
    s.FreezeText = QString::number(double(ConversionSettings().FreezeDef.Temp), 'g', 15);
    s.Offset = ConversionSettings().PressOffset;
    return s;
}

std::optional<TPresFault> ValidatePresReconvertDefinition(const TPresReconvertState& State) {
    // Each text is checked under the condition in which storing parses it, so an unused field
    // cannot block OK. Only the first fault is reported.
    if (State.GravityVisible && State.UserGravity && !ReadNumberText(State.GravityText))
        return TPresFault{GravityGroup, NotANumberMessage(State.GravityText)};
    // RefOn plays no part here, because the temperature is stored even when the fixed correction
    // is switched off.
    if (State.RefBox != TRefTempBox::Hidden && !ReadNumberText(State.RefText))
        return TPresFault{RefGroup, NotANumberMessage(State.RefText)};
    if (State.FreezeOn && !ReadNumberText(State.FreezeText))
        return TPresFault{FreezeGroup, NotANumberMessage(State.FreezeText)};
    return std::nullopt;
}

std::vector<TPresFault> StorePresReconvertDefinition(const TPresReconvertState& State,
                                                     const TPresReconvertContext& Context) {
    std::vector<TPresFault> notices;
    // This mirrors the swap in LoadPresReconvertDefinition. Changing one side alone would exchange
    // the two settings each time the dialog is confirmed.
    if (State.InnerBoxVisible && Context.Model == MoorlinTDNr) {
        ConversionSettings().PressTempCorrectionOff = State.InnerBox;
        ConversionSettings().TiCorrectionOffP = State.TempBox;
    } else {
        if (State.InnerBoxVisible)
            ConversionSettings().TiCorrectionOffP = State.InnerBox;
        ConversionSettings().PressTempCorrectionOff = State.TempBox;
    }

    // Hidden in bar and psi: the gravity and density settings stay as they are.
    if (State.GravityVisible) {
        if (State.UserGravity) {
            ConversionSettings().UseUserGravity = true;
            // Kept in single precision, as the factor's golden values expect.
            Extended g = static_cast<float>(ReadNumberText(State.GravityText).value_or(double(StdGravity)));
            // Gravity outside the range is replaced, not kept: 9.5 gives a notice and StdGravity
            // is stored.
            if (g < 9.78L || g > 9.832L) {
                notices.push_back({QStringLiteral("g -input fault"), QStringLiteral("User g outside margins")});
                g = StdGravity;
            }
            ConversionSettings().UserGravity = g;
            // Derived from the g just stored, so the two must change together: 9.81 gives about
            // 10.194.
            ConversionSettings().UserDepthFactor = 100 / g;
        } else {
            // UserGravity and its factor are kept, so the earlier number shows again when the
            // dialog reopens.
            ConversionSettings().UseUserGravity = false;
        }
        ConversionSettings().UseSeawaterDensity = State.Seawater;
        ConversionSettings().DensityAdjustAtRetrieve = State.SeawaterAtRetrieve;
    }

    if (State.RefBox != TRefTempBox::Hidden) {
        // The fallback of 0 applies only to a caller that skipped validation.
        const Extended t = ReadNumberText(State.RefText).value_or(0);
        // Unlike gravity, a temperature outside the range is still stored: 45 gives a notice and
        // remains 45. The bounds -3 and 40 themselves pass.
        const bool outside = t < -3 || t > 40;
        if (State.RefBox == TRefTempBox::Variant) {
            // Only the variant sets this flag. FixedTref and its switch stay untouched here, just
            // as the other branch leaves the variant's temperature alone.
            ConversionSettings().TempCorPonly = true;
            ConversionSettings().FixedPressureTemperature = t;
            if (outside)
                notices.push_back({QStringLiteral("Pressure Correction Temperatur"),
                                   QStringLiteral("Pressure Correction Temp. Ref. value outside range: (-3°C or 40°C)")});
        } else {
            ConversionSettings().FixedTrefOn = State.RefOn;
            ConversionSettings().FixedTref = t;
            if (outside)
                notices.push_back(
                    {QStringLiteral("Fixed Pressure Correction Temperatur"),
                     QStringLiteral("Fixed Pressure Correction Temp. Ref. value outside range: (-3°C or 40°C)")});
        }
    }

    StoreLinearAdjust(State.Linear, ConversionSettings().PressureDrift);
    ConversionSettings().PressLinearEstimation = State.LinearEstimation;
    if (State.FreezeOn) {
        ConversionSettings().FreezeDef.UseFreeze = true;
        ConversionSettings().FreezeDef.From = State.FreezeFrom;
        ConversionSettings().FreezeDef.To = State.FreezeTo;
        ConversionSettings().FreezeDef.Temp = ReadNumberText(State.FreezeText).value_or(0);
    } else {
        // The limits and the temperature keep their stored values for the next opening.
        ConversionSettings().FreezeDef.UseFreeze = false;
    }
    ConversionSettings().PressOffset = State.Offset;
    return notices;
}

void SetPresReconvertDialog(std::shared_ptr<IPresReconvertDialog> Dialog) { dialogSlot() = std::move(Dialog); }
void ResetPresReconvertDialog() { dialogSlot().reset(); }

bool EditPressureReconvertDefinition() {
    auto dialog = dialogSlot();
    if (!dialog)
        return false;
    const TPresReconvertContext context = CurrentPresReconvertContext();
    TPresReconvertState state = LoadPresReconvertDefinition(context);
    // Cancel ends the test before any text is checked. A returned fault counts as true, so
    // unreadable input also leaves without storing.
    if (!dialog->Execute(state) || ValidatePresReconvertDefinition(state))
        return false;
    // The settings are already written when these boxes appear, so notices do not change the
    // result: the caller still gets true.
    for (const TPresFault& n : StorePresReconvertDefinition(state, context))
        VornMessageBox(n.Text, n.Caption, MB_OK | MB_ICONERROR);
    return true;
}

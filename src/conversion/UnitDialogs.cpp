/*
 * Turns the global unit settings into a dialog state, lets the registered dialog edit that state,
 * and writes it back when the dialog is accepted. EditUnits drives the path: it takes the dialog
 * from its slot, builds a context from CurrentLogger and EditionIndex, then loads, executes and
 * stores. Loading passes the values through the frame functions, so the state holds what the
 * controls can show. A dialog has to be registered for a kind before that kind can be edited.
 */
#include "conversion/UnitDialogs.h"

#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "core/UnitSettings.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace {

// Slots are indexed by the numeric value of TUnitDialogKind, so this has to grow with the enum or
// a new kind would index past the array.
constexpr int kindCount = 7;

std::array<std::shared_ptr<IUnitDialog>, kindCount>& dialogSlots() {
    static std::array<std::shared_ptr<IUnitDialog>, kindCount> dialogs;
    return dialogs;
}

bool among(TLoggerType model, std::initializer_list<int> models) {
    return std::find(models.begin(), models.end(), int(model)) != models.end();
}

TUnitFrameState radioFrame(const TUnitSetting& setting, int itemCount, bool visible) {
    TUnitFrameState f;
    f.Present = true;
    f.Visible = visible;
    f.Setting = setting;
    // Showing and reading back at once normalises the copy: with two items, a Unit of 7 becomes 1
    // and Decimals of 6 become 4. The global setting is untouched until the frame is stored.
    ReadUnitSetting(ShowUnitSetting(setting, itemCount, 0, UnitDecimalsMax), f.Setting);
    return f;
}

void store(const TUnitFrameState& frame, TUnitSetting& setting) {
    if (frame.Present && frame.Visible)
        setting = frame.Setting;
}

} // namespace

TUnitDialogKind UnitDialogKindFor(TLoggerType Model, uint8_t Edition, bool ThreeAxisTilt) {
    // The first match wins, so the order matters: model 4 in edition 3 gets Temperature and model
    // 6 gets Ctd, even when ThreeAxisTilt is set.
    if (among(Model, {0, 23, 24, 26, 27, 29}) || (Edition == 3 && among(Model, {2, 4, 5, 16})))
        return TUnitDialogKind::Temperature;
    if (among(Model, {6, 10, 25}))
        return TUnitDialogKind::Ctd;
    if (Model == Moorlin3DNr)
        return TUnitDialogKind::ThreeD;
    if (among(Model, {11, 12, 14}) || ThreeAxisTilt)
        return TUnitDialogKind::PitchRoll;
    if (Model == KvoBirdNr)
        return TUnitDialogKind::TemperatureLight;
    if (Model == PTFumaroNr)
        return TUnitDialogKind::UnitSettings;
    return TUnitDialogKind::TemperatureDepth;
}

TUnitDialogContext CurrentUnitDialogContext() {
    TUnitDialogContext c;
    c.Edition = EditionIndex;
    // Without a recorder the model stays zero and the flags false, which hides the inner
    // temperature frame but still shows pressure in the dialogs that test TVariant.
    if (CurrentLogger) {
        c.Model = CurrentLogger->GetLoggerType();
        c.InnerTemperature = CurrentLogger->HasInnerTemperature();
        c.TVariant = CurrentLogger->IsTVariant();
        c.UsesPressureUnits = CurrentLogger->UsesPressureUnits();
        c.LightSensor = CurrentLogger->HasLightSensor();
        c.UsesTiltUnits = CurrentLogger->UsesTiltUnits();
    }
    return c;
}

TUnitDialogState LoadUnitDialog(TUnitDialogKind Kind, const TUnitDialogContext& Context) {
    using K = TUnitDialogKind;
    TUnitDialogState s;
    s.Kind = Kind;
    s.Caption = Kind == K::Temperature || Kind == K::UnitSettings ? QStringLiteral("Temperature Units")
                : Kind == K::ThreeD ? QStringLiteral("Set Temperature and 3D units")
                                    : QStringLiteral("Units");

    s.Temp = radioFrame(TempUnitSetting, TempItemCount, true);
    s.Ti = radioFrame(TiUnitSetting, TempItemCount, Context.InnerTemperature);
    s.Pu.Present = true;
    s.Pu.Visible = Context.Model == KvoBrivoNr && Context.Edition == 2;
    s.Pu.Setting = PuUnitSetting;
    ReadPuSetting(ShowPuSetting(PuUnitSetting), s.Pu.Setting);

    const bool pressureDialog = Kind == K::TemperatureDepth || Kind == K::Ctd || Kind == K::PitchRoll;
    if (pressureDialog)
        s.Press = radioFrame(PressUnitSetting, PressItemCount, !Context.TVariant);
    if (Kind == K::Ctd)
        s.Sal = radioFrame(SalUnitSetting, SalItemCount, true);
    if (Kind == K::ThreeD) {
        s.Angle.Present = s.Angle.Visible = true;
        // This is the separate AngleDecimals, held to 0..4; the compass frame works on
        // AngleUnitSetting, whose decimals stop at 1.
        s.Angle.Setting.Decimals = std::clamp(AngleDecimals, 0, UnitDecimalsMax);
    }
    if (Kind == K::TemperatureLight)
        s.Light = radioFrame(LightUnitSetting, LightItemCount, true);
    const bool compassDialog = Kind == K::PitchRoll || Kind == K::UnitSettings;
    if (compassDialog) {
        s.Compass.Present = true;
        s.Compass.Visible = Kind == K::PitchRoll || Context.UsesTiltUnits;
        s.CompassView = ShowUnitsPRSetting(AngleUnitSetting, Context.Model);
        s.Compass.Setting = AngleUnitSetting;
        ReadUnitsPRSetting(s.CompassView, s.Compass.Setting);
    }
    if (Kind == K::UnitSettings) {
        // Visibility follows UsesPressureUnits here, not TVariant; this kind is outside
        // pressureDialog, so the frame is set once.
        s.Press = radioFrame(PressUnitSetting, PressItemCount, Context.UsesPressureUnits);
        s.Light = radioFrame(LightUnitSetting, LightItemCount, Context.LightSensor);
    }
    return s;
}

void StoreUnitDialog(const TUnitDialogState& State) {
    // Frames the kind lacks still have Present false, so one list serves all kinds.
    store(State.Temp, TempUnitSetting);
    store(State.Pu, PuUnitSetting);
    store(State.Ti, TiUnitSetting);
    store(State.Press, PressUnitSetting);
    store(State.Sal, SalUnitSetting);
    store(State.Light, LightUnitSetting);
    store(State.Compass, AngleUnitSetting);
    if (State.Angle.Present && State.Angle.Visible)
        AngleDecimals = State.Angle.Setting.Decimals;
}

void SetUnitDialog(TUnitDialogKind Kind, std::shared_ptr<IUnitDialog> Dialog) {
    dialogSlots()[size_t(Kind)] = std::move(Dialog);
}

void ResetUnitDialogs() {
    for (auto& d : dialogSlots())
        d.reset();
}

bool EditUnits(TUnitDialogKind Kind) {
    // A copy of the shared pointer keeps the dialog alive while it runs, even if its slot is
    // replaced or reset meanwhile.
    auto dialog = dialogSlots()[size_t(Kind)];
    if (!dialog)
        return false;
    TUnitDialogState state = LoadUnitDialog(Kind, CurrentUnitDialogContext());
    // Edits live in the local state, so a cancelled dialog leaves the globals as they were.
    if (!dialog->Execute(state))
        return false;
    StoreUnitDialog(state);
    return true;
}

bool EditTemperatureUnits() {
    return EditUnits(TUnitDialogKind::Temperature);
}
bool EditTdUnits() {
    return EditUnits(TUnitDialogKind::TemperatureDepth);
}
bool EditCtdUnits() {
    return EditUnits(TUnitDialogKind::Ctd);
}
bool Edit3DUnits() {
    return EditUnits(TUnitDialogKind::ThreeD);
}
bool EditPitchRollUnits() {
    return EditUnits(TUnitDialogKind::PitchRoll);
}
bool EditTemperatureLightUnits() {
    return EditUnits(TUnitDialogKind::TemperatureLight);
}
bool EditUnitSettings() {
    return EditUnits(TUnitDialogKind::UnitSettings);
}

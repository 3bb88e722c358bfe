/*
 * Edits the positions, times and field strengths at deployment and retrieval, and turns them into
 * base values with slopes per second for the motion settings. The entered values persist in the
 * global MagneticFieldDefinition, while the derived ones and the switches go to
 * ConversionSettings. Loading yields no state for a model without magnetic axes, which ends the
 * edit before a dialog is run. Storing first updates the global definition, then computes gravity
 * from it, so that order matters.
 */
#include "conversion/DefPos.h"

#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/LoggerType.h"
#include "recorder/families/DecodingRules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

TMagneticFieldDefinition MagneticFieldDefinition;

void ResetMagneticFieldDefinition() {
    // Assigning a fresh object returns the fields to the defaults of their type.
    MagneticFieldDefinition = TMagneticFieldDefinition{};
}

TDms LatitudeToDms(Extended Latitude) {
    // Rounding to whole seconds before splitting avoids a reading of 60 seconds: 59.99999 gives
    // 216000 seconds, hence 60 degrees 0 minutes 0 seconds. The sign is dropped here.
    const auto total = static_cast<int64_t>(std::nearbyint(std::fabs(Latitude) * 3600));
    const auto capped = static_cast<int32_t>(std::min<int64_t>(total, 90 * 3600));
    // For 45.5125 degrees the total is 163845 seconds, which splits into 45 degrees, 30 minutes
    // and 45 seconds.
    return {capped / 3600, capped / 60 % 60, capped % 60};
}

Extended DmsToLatitude(const TDms& Dms) {
    return Extended(Dms.Degrees) + Extended(Dms.Minutes) / 60 + Extended(Dms.Seconds) / 3600;
}

// Takes degrees and returns metres per second squared, 9.7803267714 at the equator. Only the
// squared sine enters, so north and south latitudes of equal size give the same gravity.
Extended NormalGravity(Extended LatitudeDegrees) {
    const Extended s = std::sin(LatitudeDegrees * std::numbers::pi_v<Extended> / 180);
    const Extended s2 = s * s;
    return 9.7803267714L * (1 + 0.00193185138639L * s2) / std::sqrt(1 - 0.00669437999013L * s2);
}

Extended ChangePerSecond(Extended From, Extended To, Extended FromSeconds, Extended ToSeconds) {
    // Equal times would divide by zero, so the value is treated as constant. Otherwise a field
    // going from 50000 to 50864 in 86400 seconds gives 0.01 per second.
    if (ToSeconds == FromSeconds)
        return 0;
    return (To - From) / (ToSeconds - FromSeconds);
}

TMagneticFieldContext CurrentMagneticFieldContext() {
    TMagneticFieldContext c;
    if (CurrentLogger)
        c.Model = CurrentLogger->GetLoggerType();
    return c;
}

namespace {
// Date, hour and minute of a date-time, to the nearest minute.
void splitMinutes(TDateTime t, TDateTime& date, int32_t& hour, int32_t& minute) {
    const auto minutes = static_cast<int64_t>(std::nearbyint(double(t) * 1440));
    // Division is rounded down for negative times, so the remainder stays within 0 to 1439. For -1
    // minute this gives day -1 and 23:59, where plain integer division would give day 0 and a
    // negative minute.
    const int64_t days = minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
    const int64_t rest = minutes - days * 1440;
    date = TDateTime(days);
    hour = int32_t(rest / 60);
    minute = int32_t(rest % 60);
}

TDateTime joinMinutes(TDateTime date, int32_t hour, int32_t minute) {
    // The floor removes any time of day the date carries, which would otherwise be added to the
    // entered hour and minute.
    return TDateTime(std::floor(double(date))) + TDateTime(hour * 60 + minute) / 1440;
}

// Firmware plays no part in the rules asked here; a number outside the table has none of them.
TDecodingRules rulesOf(int32_t model) {
    return IsValidLoggerType(model) ? DecodingRulesOf(model, 0) : TDecodingRules{};
}
} // namespace

std::optional<TMagneticFieldState> LoadMagneticFieldDefinition(const TMagneticFieldContext& Context) {
    const TDecodingRules rules = rulesOf(Context.Model);
    if (MotionMagneticAxes(rules.Motion) == 0)
        return std::nullopt;
    const TMagneticFieldDefinition& d = MagneticFieldDefinition;
    TMagneticFieldState s;
    s.MagneticVisible = rules.RecorderFieldReference;
    // The Orsolt sets give the field without the position.
    s.LocationVisible = !rules.OrsoltSets;
    s.PositionCaption = rules.Motion == TMotionKind::CompassTilt
                            ? QStringLiteral("Use Position to correct/improve Magnetic Field calculations")
                            : QStringLiteral("Use Position to correct absolute magnetic field vector F(nT)");
    s.UsePosition = ConversionSettings().MotionSettings.UsePositionCorrection;
    splitMinutes(d.Deployment, s.DDate, s.DH, s.DM);
    splitMinutes(d.Retrieval, s.RDate, s.RH, s.RM);
    s.DLat = LatitudeToDms(d.DeploymentLatitude);
    s.RLat = LatitudeToDms(d.RetrievalLatitude);
    s.DHVL = std::clamp(d.DeploymentField, FieldVectorMin, FieldVectorMax);
    s.RHVL = std::clamp(d.RetrievalField, FieldVectorMin, FieldVectorMax);
    // Some models always offer this correction, others only when the context's flag is set. The
    // store step reads this visibility again.
    s.TcorrMagVisible = rules.BinTempCorrection == TBinTempCorrection::Always ||
                        (rules.BinTempCorrection == TBinTempCorrection::ByRecorder && Context.MagTempFlag);
    s.TcorrMag = ConversionSettings().MotionSettings.MagTempCorrectionOn;
    s.RecorderText = QStringLiteral("Recorder value:") + QString::number(Context.RecorderReference);
    s.UserOn = ConversionSettings().MotionSettings.UseUserFieldReference;
    s.MagReference = std::clamp(ConversionSettings().MotionSettings.UserFieldReference, FieldReferenceMin,
                                FieldReferenceMax);
    return s;
}

void StoreMagneticFieldDefinition(const TMagneticFieldState& State, const TMagneticFieldContext& Context) {
    TMagneticFieldDefinition& d = MagneticFieldDefinition;
    TMotionSettings& m = ConversionSettings().MotionSettings;
    d.DeploymentLatitude = DmsToLatitude(State.DLat);
    d.RetrievalLatitude = DmsToLatitude(State.RLat);
    d.Deployment = joinMinutes(State.DDate, State.DH, State.DM);
    d.Retrieval = joinMinutes(State.RDate, State.RH, State.RM);
    d.DeploymentField = State.DHVL;
    d.RetrievalField = State.RHVL;
    m.UsePositionCorrection = State.UsePosition;

    // Date-times count days, so 86400 converts them to seconds. They are read back from the
    // definition, and so are already whole minutes.
    const Extended tDeployment = Extended(d.Deployment) * 86400;
    const Extended tRetrieval = Extended(d.Retrieval) * 86400;
    const Extended gDeployment = NormalGravity(d.DeploymentLatitude);
    m.DeploymentGravity = gDeployment;
    m.DeploymentSeconds = tDeployment;
    // Gravity at deployment, its time and this slope together describe a straight line between the
    // two positions.
    m.GravitySlope =
        ChangePerSecond(gDeployment, NormalGravity(d.RetrievalLatitude), tDeployment, tRetrieval);
    // For a Tilt model the motion settings' field values stay as they were, though the entered
    // ones are still remembered in the definition.
    if (rulesOf(Context.Model).Motion != TMotionKind::Tilt) {
        m.DeploymentField = State.DHVL;
        m.FieldBaseSeconds = tDeployment;
        m.FieldSlope = ChangePerSecond(State.DHVL, State.RHVL, tDeployment, tRetrieval);
    }
    // A hidden box leaves the stored switch alone.
    if (State.TcorrMagVisible)
        m.MagTempCorrectionOn = State.TcorrMag;
    m.UseUserFieldReference = State.UserOn;
    // The user reference is replaced only while it is in use, so turning it off keeps the earlier
    // number.
    if (State.UserOn)
        m.UserFieldReference = State.MagReference;
}

void SetMagneticFieldDialog(std::shared_ptr<IMagneticFieldDialog> Dialog) {
    DefinitionDialogSlot<IMagneticFieldDialog>() = std::move(Dialog);
}

bool EditMagneticFieldDefinition() {
    const TMagneticFieldContext context = CurrentMagneticFieldContext();
    const std::optional<TMagneticFieldState> state = LoadMagneticFieldDefinition(context);
    if (!state)
        return false;
    // The store step needs the model, so the lambda carries the context. It is captured by
    // reference and must not be called after this function returns.
    return RunDefinitionDialog<IMagneticFieldDialog>(
        *state, [&context](const TMagneticFieldState& s) { StoreMagneticFieldDefinition(s, context); });
}

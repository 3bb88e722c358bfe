/*
 * Builds the compass dialog's state from three groups of settings and writes it back on
 * acceptance. The heading offset and the range values belong to MagneticAxisSettings, while the
 * switches that enable them come from AngleSwitches and the retrieve flags from AngleAxisSettings.
 * The model's motion kind decides which rows, measured ranges and options the state offers. The
 * store relies on RangeAxes as the load set it.
 */
#include "conversion/DefCompRec.h"

#include "conversion/ConversionSettings.h"
#include "core/LoggerType.h"
#include "recorder/families/DecodingRules.h"

#include <algorithm>
#include <cmath>

namespace {
// The motion channels of a model; firmware plays no part in them, a number outside the table
// has none.
TMotionKind motionOf(int32_t Model) {
    // The validity test comes first, so DecodingRulesOf is asked only about numbers that passed
    // it.
    return IsValidLoggerType(Model) ? DecodingRulesOf(Model, 0).Motion : TMotionKind::None;
}

// |offset| in whole degrees, within the field.
int32_t wholeDegrees(Extended Offset) {
    // NaN and infinity become 0 here, since they have no integer value to convert to.
    if (!std::isfinite(Offset))
        return 0;
    // The fraction is cut, not rounded, so -12.7 gives 12. The limit is compared before the cast,
    // so a huge offset yields AxisOffsetMax and never overflows int32_t.
    const Extended x = std::trunc(std::fabs(Offset));
    return x >= AxisOffsetMax ? AxisOffsetMax : int32_t(x);
}
} // namespace

TCompassReconvertState LoadCompassReconvertDefinition(const TAngleContext& Context) {
    TCompassReconvertState s;
    const TMotionSettings& m = ConversionSettings().MotionSettings;
    const TAxisUserSettings& mag = ConversionSettings().MagneticAxisSettings;
    // A stored boundary outside the field is pulled to its nearest end, so 60 shows as 45.
    s.Boundary = std::clamp<int32_t>(m.CompassBoundary, 0, CompassBoundaryMax);

    // The conversion turns the heading by magnetic offset X; the angle set keeps the switches.
    s.Offsets = ShowAxisOffsets(ConversionSettings().AngleSwitches.Adjust2D,
                                ConversionSettings().AngleAxisSettings.AdjustAtRetrieve, {});
    // The sign travels apart from the size, because wholeDegrees drops it: -12.7 becomes 12 with
    // Subtract set.
    s.Offsets.Axes[0] = {wholeDegrees(mag.Adjust[0]), mag.Adjust[0] < 0};

    // This limit covers the first two rows and must agree with the labels below; the third row's
    // limit is 32767 in either case.
    const int32_t m2 = Context.ThreeAxisTilt ? CompassTiltRangeMax : CompassRangeMax;
    s.ULabel = Context.ThreeAxisTilt ? QStringLiteral("U: (1-32767)") : QStringLiteral("X: (1-4095)");
    s.VLabel = Context.ThreeAxisTilt ? QStringLiteral("V: (1-32767)") : QStringLiteral("Y: (1-4095)");
    const TMotionKind motion = motionOf(Context.Model);
    s.RangeAxes = motion == TMotionKind::MagneticTilt ? 3 : 2;
    // Models with magnetic axes show the measured three-axis range, the rest the two-axis one.
    const bool threeAxisShown = MotionMagneticAxes(motion) > 0;
    const TAxisRangeValues& shown = threeAxisShown ? Context.ThreeAxis : Context.TwoAxis;
    s.Range =
        ShowAxisRange(ConversionSettings().AngleSwitches.CompassNewOrigin,
                      ConversionSettings().AngleAxisSettings.NewOriginAtRetrieve, {mag.UserMin, mag.UserMax},
                      shown, {mag.StatMin, mag.StatMax}, {m2, m2, CompassTiltRangeMax});
    // The calibration button takes the two-axis values only for model 12.
    s.Range.Calibration =
        HoldAxisRange(motion == TMotionKind::Compass ? Context.TwoAxis : Context.ThreeAxis, s.Range.Limit);

    s.OptionsVisible = Context.ThreeAxisTilt;
    s.TiltCompensation = m.TiltCompensationOn;
    s.KeepOnBigTilt = m.KeepHeadingOnBigTilt;
    s.KeepOnBadG = m.KeepHeadingOnBadG;

    s.PositionVisible = motion == TMotionKind::Compass && Context.Firmware > 1;
    s.UPR2CC = m.CompassTiltOn;
    s.PCorr = std::clamp<int32_t>(m.CompassPitch, -PositionAngleMax, PositionAngleMax);
    s.RCorr = std::clamp<int32_t>(m.CompassRoll, -PositionAngleMax, PositionAngleMax);
    return s;
}

void StoreCompassReconvertDefinition(const TCompassReconvertState& State) {
    TMotionSettings& m = ConversionSettings().MotionSettings;
    m.CompassBoundary = State.Boundary;
    // Switching the adjustment off clears only the switches; the stored heading offset stays for
    // the next time it is turned on.
    if (State.Offsets.NoAdjust) {
        ConversionSettings().AngleSwitches.Adjust2D = false;
        ConversionSettings().AngleAxisSettings.AdjustAtRetrieve = false;
    } else {
        ConversionSettings().AngleSwitches.Adjust2D = true;
        ConversionSettings().AngleAxisSettings.AdjustAtRetrieve = State.Offsets.AtRetrieve;
        // Despite its name, Thousandths holds whole degrees here, so it is not divided: 12 with
        // Subtract set is stored as -12.
        const Extended degrees = State.Offsets.Axes[0].Thousandths;
        ConversionSettings().MagneticAxisSettings.Adjust[0] =
            State.Offsets.Axes[0].Subtract ? -degrees : degrees;
    }
    StoreAxisRange(State.Range, State.RangeAxes, ConversionSettings().AngleSwitches.CompassNewOrigin,
                   ConversionSettings().AngleAxisSettings.NewOriginAtRetrieve,
                   ConversionSettings().MagneticAxisSettings);
    // Hidden boxes were loaded, so these write back what they read.
    m.TiltCompensationOn = State.TiltCompensation;
    m.KeepHeadingOnBigTilt = State.KeepOnBigTilt;
    m.KeepHeadingOnBadG = State.KeepOnBadG;
    m.CompassTiltOn = State.UPR2CC;
    // With the position correction off, the earlier pitch and roll angles are kept rather than
    // overwritten.
    if (State.UPR2CC) {
        m.CompassPitch = State.PCorr;
        m.CompassRoll = State.RCorr;
    }
}

void SetCompassReconvertDialog(std::shared_ptr<ICompassReconvertDialog> Dialog) {
    DefinitionDialogSlot<ICompassReconvertDialog>() = std::move(Dialog);
}

bool EditCompassReconvertDefinition() {
    return RunDefinitionDialog<ICompassReconvertDialog>(LoadCompassReconvertDefinition(CurrentAngleContext()),
                                                        StoreCompassReconvertDefinition);
}

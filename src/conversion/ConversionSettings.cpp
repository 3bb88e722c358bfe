/*
 * Supplies the settings a conversion works with and puts them back to their start values. One
 * program-wide instance is created on first use, and a per-thread pointer can put another instance
 * in its place for as long as a scope object lives. Readers that go through PassSettings() get
 * whichever of the two applies, while the resets defined here write to the program-wide instance.
 * The full reset chains one reset per settings block. Apart from that, the code supplies start
 * tables for limits and axes, derives axis origins and spans, and hands out a range-checked copy
 * of the motion settings.
 */
#include "conversion/ConversionSettings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace {
// The settings of the conversion running on this thread; null: none is.
thread_local TConversionSettings* passSettings = nullptr;
} // namespace

// Built on the first call from the member initialisers, so it is usable before any reset has run.
// The resets assign into this same object, so references to it stay valid.
TConversionSettings& ConversionSettings() {
    static TConversionSettings settings;
    return settings;
}

// The choice is made at each call. The pointer is per thread, so a worker thread started during a
// conversion gets the program's instance unless it opens a scope of its own.
TConversionSettings& PassSettings() {
    return passSettings ? *passSettings : ConversionSettings();
}

// Stores only the address: Settings must outlive the scope. Scopes may nest, but must end in
// reverse order on the thread that opened them, because each one restores the pointer it found.
TPassSettingsScope::TPassSettingsScope(TConversionSettings& Settings) : previous_(passSettings) {
    passSettings = &Settings;
}

TPassSettingsScope::~TPassSettingsScope() {
    passSettings = previous_;
}

// A new settings block needs its reset added here, or its values survive a full reset. A running
// conversion that holds its own copy is not affected.
void ResetConversionSettings() {
    ConversionSettings().OnlineAsBin = false;
    ResetUnitConversionSettings();
    ResetOutOfRangeSettings();
    ResetOffsetSettings();
    ResetLinearEstimationSettings();
    ResetCalibrationSettings();
    ResetMeasurementTimeSettings();
    ResetConvertWindowSettings();
    ResetConversionPassSettings();
    ResetConversionReportSettings();
    ResetTsdRocSettings();
    ResetAxisSettings();
    ResetSensorConversionSettings();
    ResetMotionSettings();
}

// ===== Unit conversions: pressure, drifts, temperature corrections, time counters ==========

namespace {
// FromPoint is left alone here. ResetUnitConversionSettings instead assigns a fresh record, which
// also takes FromPoint back to 1.
void resetDrift(TDriftSetting& d) {
    d.On = false;
    d.Drift = 0;
    d.SpanDays = 1;
    d.Rate = 0;
}
} // namespace

void ResetPressureDrift() {
    resetDrift(ConversionSettings().PressureDrift);
}
void ResetConductivityDrift() {
    resetDrift(ConversionSettings().ConductivityDrift);
}

void ResetTimeLinearAdjust() {
    ConversionSettings().TimeLinearAdjust = TTimeLinearAdjust{};
}

void SetDefaultMeasurementTime() {
    TConversionSettings& s = ConversionSettings();
    // The same single day in four units (24 * 3600 = 86400 seconds), so the counters agree with
    // each other.
    const TMeasurementTimeCounters oneDay{86400, 1440, 24, 1};
    s.MeasurementTimeTotal = oneDay;
    s.MeasurementTimeLast = oneDay;
}

void ClearMeasurementTime() {
    TConversionSettings& s = ConversionSettings();
    s.MeasurementTimeTotal = {};
    s.MeasurementTimeLast = {};
}

void ResetUnitConversionSettings() {
    TConversionSettings& s = ConversionSettings();
    s.UseUserGravity = false;
    // Gravity and depth factor are a pair, factor = 100 / gravity: 100 / 9.80665 gives about
    // 10.197. Changing one without the other makes them disagree.
    s.UserGravity = StdGravity;
    s.UserDepthFactor = StdDepthFactor;
    s.UseSeawaterDensity = true;
    s.ZeroNegativePressure = true;
    s.FixedTrefOn = false;
    s.FixedTref = 20;
    s.TiCorrectionOffT = false;
    s.TiCorrectionOffP = false;
    s.PressTempCorrectionOff = false;
    s.TocrMode = {};
    s.FreezeDef = {};
    s.DiveShift = {};
    s.CtReferencePressure = 0;
    s.UserSalinityPressureOn = false;
    s.TempCorPonly = false;
    s.FixedPressureTemperature = 20;
    s.ConductivityLoadCorrection = {};
    s.PressureDrift = {};
    s.ConductivityDrift = {};
    s.TimeLinearAdjust = {};
    ClearMeasurementTime();
    s.PuLimit = 60;
}

// ===== Out-of-range tests ===================================================================

namespace {
// Columns follow the DvSource constants: full scale, RBD, RID, user. The user column starts equal
// to full scale here, but at the narrower 50..4050 in the axis rows.
constexpr TDvLimitRow stdDvMin{0, 50, 50, 0};
constexpr TDvLimitRow stdDvMax{4095, 4050, 4050, 4095};
constexpr TDvLimitRow axisDvMin{1, 50, 50, 50};
constexpr TDvLimitRow axisDvMax{4094, 4050, 4050, 4050};

// Rows are matched to OorDvChannel by position only. A channel added to the enum without a row
// here would silently get limits of 0.
constexpr std::array<TDvLimitRow, OorDvChannel::Count> startDvMin{stdDvMin, stdDvMin, stdDvMin, stdDvMin,
                                                                  stdDvMin, axisDvMin, axisDvMin, axisDvMin};
constexpr std::array<TDvLimitRow, OorDvChannel::Count> startDvMax{
    stdDvMax, stdDvMax, stdDvMax, TDvLimitRow{4090, 4050, 4050, 4090}, stdDvMax, axisDvMax, axisDvMax, axisDvMax};

// Temperature, Ti, pressure (m), conductivity (mS/cm), salinity (PSU), light, three axes.
constexpr std::array<TUvLimit, OorUvChannel::Count> startUvLimits{
    TUvLimit{-5, 55}, TUvLimit{-5, 55}, TUvLimit{0, 900}, TUvLimit{0, 70}, TUvLimit{0, 50},
    TUvLimit{0, 900}, TUvLimit{0, 180}, TUvLimit{0, 180}, TUvLimit{0, 180}};
} // namespace

TDvLimitTable StartDvLimitMin() {
    return startDvMin;
}

TDvLimitTable StartDvLimitMax() {
    return startDvMax;
}

// These rows include salinity, which the DV tables lack, so the indexes differ from there on:
// light is row 5 here but row 4 in the DV tables. Use the matching enum for each table.
TUvLimitTable StartUvLimits() {
    return startUvLimits;
}

// Replaces whole tables, including limits loaded for the RBD and RID sources. The two availability
// flags are therefore cleared with them, and the source returns to full scale.
void ResetOutOfRangeSettings() {
    TConversionSettings& s = ConversionSettings();
    s.DvLimitMin = startDvMin;
    s.DvLimitMax = startDvMax;
    s.UvLimits = startUvLimits;
    s.OorDvCorrection = OorNoCorrection;
    s.OorUvCorrection = OorNoCorrection;
    s.OorDvSource = DvSourceFullScale;
    s.OorRidLimitsAvailable = false;
    s.OorRbdLimitsAvailable = false;
}

// ===== Calibration constants ================================================================

void ResetCalibrationSettings() {
    TConversionSettings& s = ConversionSettings();
    s.CalibSource = 0;
}

// ===== Measurement time stamps ==============================================================

void ResetMeasurementTimeSettings() {
    TConversionSettings& s = ConversionSettings();
    s.UseMidIntervals = true;
}

// ===== Out-of-range lines and the convert window ============================================

void ResetConvertWindowSettings() {
    TConversionSettings& s = ConversionSettings();
    s.ConvertRange = TConvertRange{};
    s.DisableFutureTimestamps = false;
}

// ===== Conversion pass ======================================================================

void ResetConversionPassSettings() {
    TConversionSettings& s = ConversionSettings();
    s.ReconvertStart = TReconvertStart{};
}

// ===== Conversion report ====================================================================

void ResetConversionReportSettings() {
    TConversionSettings& s = ConversionSettings();
    s.CitComment.clear();
    s.ReconversionCounter = 0;
}

// ===== Time-synchronous and rate-of-change files ============================================

void ResetTsdRocSettings() {
    TConversionSettings& s = ConversionSettings();
    s.TsdSettings = TTsdSettings{};
    // In a fresh record m, TU and Factor fit together (true, 0, 1000). Code that changes m has to
    // adjust the other two.
    s.RocSettings = TRocSettings{};
}

// ===== Angle and magnetic settings of the recorder's settings file ===========================

namespace {
TAxisUserSettings startAngleAxes() {
    TAxisUserSettings a;
    a.UserMin = {1500, 1500, 1500};
    a.UserMax = {2500, 2500, 2500};
    a.StatMin = a.UserMin;
    a.StatMax = a.UserMax;
    // Must follow the range assignments: 1500..2500 gives origin 2000 and span 1000.
    DeriveAxisOrigins(a);
    return a;
}
TAxisUserSettings startMagneticAxes() {
    TAxisUserSettings a;
    a.UserMin = {15000, 15000, 15000};
    a.UserMax = {25000, 25000, 25000};
    a.StatMin = a.UserMin;
    // Only the third axis differs from the user range. The statistics play no part in the derived
    // origin and span.
    a.StatMax = {25000, 25000, 17000};
    DeriveAxisOrigins(a);
    return a;
}
} // namespace

TAxisUserSettings StartAngleAxisSettings() {
    return startAngleAxes();
}

TAxisUserSettings StartMagneticAxisSettings() {
    return startMagneticAxes();
}

// Call again after any change to UserMin or UserMax, since nothing else here updates the derived
// fields. Swapped limits give the same result as ordered ones.
void DeriveAxisOrigins(TAxisUserSettings& Axes) {
    for (std::size_t i = 0; i < 3; ++i) {
        // 64-bit, because the sum or difference of two 32-bit limits can overflow 32 bits. The
        // halved sum always fits again; the span may not, so it is capped at INT32_MAX. Division
        // truncates toward zero: -3 and 0 give -1.
        const int64_t lo = Axes.UserMin[i];
        const int64_t hi = Axes.UserMax[i];
        Axes.UserOrigin[i] = static_cast<int32_t>((lo + hi) / 2);
        const int64_t span = hi > lo ? hi - lo : lo - hi;
        Axes.UserSpan[i] = static_cast<int32_t>(std::min<int64_t>(span, INT32_MAX));
    }
}

void ResetAxisSettings() {
    TConversionSettings& s = ConversionSettings();
    s.AngleAxisSettings = startAngleAxes();
    s.MagneticAxisSettings = startMagneticAxes();
    s.DensityAdjustAtRetrieve = true;
}

// ===== Light, conductivity and heart-rate conversion ===========================================

void ResetSensorConversionSettings() {
    TConversionSettings& s = ConversionSettings();
    s.NoLightTempCorrection = false;
    s.LightDrift = TDriftSetting{};
    s.NoCondTempCorrection = false;
    s.CondZeroOnDvOor = false;
    s.HrCorrectionOn = false;
    s.HrFilterOption = 0;
    s.HrFilterOutput = 0;
    s.HrLimitsWithQi = 0;
    s.HrHighLimit = 1000;
    s.HrLowLimit = 0;
}

// ===== Tilt, compass and magnetic conversion options =========================================

TMotionSettings CheckedMotionSettings() {
    // A copy by value, so corrections reach the caller but never the stored settings.
    TMotionSettings m = PassSettings().MotionSettings;
    const TMotionSettings d;
    m.CompassBoundary = std::clamp<int32_t>(m.CompassBoundary, 0, 45);
    m.CompassPitch = std::clamp<int32_t>(m.CompassPitch, -90, 90);
    m.CompassRoll = std::clamp<int32_t>(m.CompassRoll, -90, 90);
    // Unlike the clamped angles, an outside value falls back to the default instead of the nearest
    // limit: 19999 becomes 52379, while a CompassBoundary of 60 becomes 45.
    if (m.UserFieldReference < 20000 || m.UserFieldReference > 65535)
        m.UserFieldReference = d.UserFieldReference;
    // Each pair holds a pointer into m, so the assignment changes m although the pair itself is
    // copied. Infinities are replaced as well as NaN; finite values pass without a range check.
    for (auto [v, def] : {std::pair{&m.DeploymentGravity, d.DeploymentGravity},
                          std::pair{&m.GravitySlope, d.GravitySlope},
                          std::pair{&m.DeploymentSeconds, d.DeploymentSeconds},
                          std::pair{&m.DeploymentField, d.DeploymentField},
                          std::pair{&m.FieldSlope, d.FieldSlope},
                          std::pair{&m.FieldBaseSeconds, d.FieldBaseSeconds}})
        if (!std::isfinite(*v))
            *v = def;
    return m;
}

void ResetMotionSettings() {
    TConversionSettings& s = ConversionSettings();
    s.AngleSwitches = TAngleSwitches{};
    s.MotionSettings = TMotionSettings{};
}

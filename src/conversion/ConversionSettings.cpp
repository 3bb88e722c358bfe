#include "conversion/ConversionSettings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

bool OnlineAsBin = false;

void ResetConversionSettings() {
    OnlineAsBin = false;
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

bool UseUserGravity = false;
Extended UserGravity = StdGravity;
Extended UserDepthFactor = StdDepthFactor;
bool UseSeawaterDensity = true;
bool ZeroNegativePressure = true;
bool FixedTrefOn = false;
Extended FixedTref = 20;
bool TiCorrectionOffT = false;
bool TiCorrectionOffP = false;
bool PressTempCorrectionOff = false;
TTocrMode TocrMode;
TFreezeDef FreezeDef;
TDiveShift DiveShift;
Extended CtReferencePressure = 0;
bool UserSalinityPressureOn = false;
bool TempCorPonly = false;
Extended FixedPressureTemperature = 20;
TConductivityLoadCorrection ConductivityLoadCorrection;
TDriftSetting PressureDrift;
TDriftSetting ConductivityDrift;
TTimeLinearAdjust TimeLinearAdjust;
TMeasurementTimeCounters MeasurementTimeTotal;
TMeasurementTimeCounters MeasurementTimeLast;
uint16_t PuLimit = 60;

namespace {
void resetDrift(TDriftSetting& d) {
    d.On = false;
    d.Drift = 0;
    d.SpanDays = 1;
    d.Rate = 0;
}
} // namespace

void ResetPressureDrift() { resetDrift(PressureDrift); }
void ResetConductivityDrift() { resetDrift(ConductivityDrift); }

void ResetTimeLinearAdjust() { TimeLinearAdjust = TTimeLinearAdjust{}; }

void SetDefaultMeasurementTime() {
    const TMeasurementTimeCounters oneDay{86400, 1440, 24, 1};
    MeasurementTimeTotal = oneDay;
    MeasurementTimeLast = oneDay;
}

void ClearMeasurementTime() {
    MeasurementTimeTotal = {};
    MeasurementTimeLast = {};
}

void ResetUnitConversionSettings() {
    UseUserGravity = false;
    UserGravity = StdGravity;
    UserDepthFactor = StdDepthFactor;
    UseSeawaterDensity = true;
    ZeroNegativePressure = true;
    FixedTrefOn = false;
    FixedTref = 20;
    TiCorrectionOffT = false;
    TiCorrectionOffP = false;
    PressTempCorrectionOff = false;
    TocrMode = {};
    FreezeDef = {};
    DiveShift = {};
    CtReferencePressure = 0;
    UserSalinityPressureOn = false;
    TempCorPonly = false;
    FixedPressureTemperature = 20;
    ConductivityLoadCorrection = {};
    PressureDrift = {};
    ConductivityDrift = {};
    TimeLinearAdjust = {};
    ClearMeasurementTime();
    PuLimit = 60;
}

// ===== Out-of-range tests ===================================================================

namespace {
constexpr TDvLimitRow stdDvMin{0, 50, 50, 0};
constexpr TDvLimitRow stdDvMax{4095, 4050, 4050, 4095};
constexpr TDvLimitRow axisDvMin{1, 50, 50, 50};
constexpr TDvLimitRow axisDvMax{4094, 4050, 4050, 4050};

constexpr std::array<TDvLimitRow, OorDvChannel::Count> startDvMin{stdDvMin, stdDvMin, stdDvMin, stdDvMin,
                                                                  stdDvMin, axisDvMin, axisDvMin, axisDvMin};
constexpr std::array<TDvLimitRow, OorDvChannel::Count> startDvMax{
    stdDvMax, stdDvMax, stdDvMax, TDvLimitRow{4090, 4050, 4050, 4090}, stdDvMax, axisDvMax, axisDvMax, axisDvMax};

// Temperature, Ti, pressure (m), conductivity (mS/cm), salinity (PSU), light, three axes.
constexpr std::array<TUvLimit, OorUvChannel::Count> startUvLimits{
    TUvLimit{-5, 55}, TUvLimit{-5, 55}, TUvLimit{0, 900}, TUvLimit{0, 70}, TUvLimit{0, 50},
    TUvLimit{0, 900}, TUvLimit{0, 180}, TUvLimit{0, 180}, TUvLimit{0, 180}};
} // namespace

std::array<TDvLimitRow, OorDvChannel::Count> DvLimitMin = startDvMin;
std::array<TDvLimitRow, OorDvChannel::Count> DvLimitMax = startDvMax;
std::array<TUvLimit, OorUvChannel::Count> UvLimits = startUvLimits;
uint8_t OorDvCorrection = OorNoCorrection;
uint8_t OorUvCorrection = OorNoCorrection;
uint8_t OorDvSource = DvSourceFullScale;
bool OorRidLimitsAvailable = false;
bool OorRbdLimitsAvailable = false;

void ResetOutOfRangeSettings() {
    DvLimitMin = startDvMin;
    DvLimitMax = startDvMax;
    UvLimits = startUvLimits;
    OorDvCorrection = OorNoCorrection;
    OorUvCorrection = OorNoCorrection;
    OorDvSource = DvSourceFullScale;
    OorRidLimitsAvailable = false;
    OorRbdLimitsAvailable = false;
}

// ===== Calibration constants ================================================================

uint8_t CalibSource = 0;

void ResetCalibrationSettings() {
    CalibSource = 0;
}

// ===== Measurement time stamps ==============================================================

bool UseMidIntervals = true;

void ResetMeasurementTimeSettings() {
    UseMidIntervals = true;
}

// ===== Out-of-range lines and the convert window ============================================

TConvertRange ConvertRange;
bool DisableFutureTimestamps = false;

void ResetConvertWindowSettings() {
    ConvertRange = TConvertRange{};
    DisableFutureTimestamps = false;
}

// ===== Conversion pass ======================================================================

TReconvertStart ReconvertStart;

void ResetConversionPassSettings() {
    ReconvertStart = TReconvertStart{};
}

// ===== Conversion report ====================================================================

QString CitComment;
uint16_t ReconversionCounter = 0;

void ResetConversionReportSettings() {
    CitComment.clear();
    ReconversionCounter = 0;
}

// ===== Time-synchronous and rate-of-change files ============================================

TTsdSettings TsdSettings;
TRocSettings RocSettings;

void ResetTsdRocSettings() {
    TsdSettings = TTsdSettings{};
    RocSettings = TRocSettings{};
}

// ===== Angle and magnetic settings of the recorder's settings file ===========================

namespace {
TAxisUserSettings startAngleAxes() {
    TAxisUserSettings a;
    a.UserMin = {1500, 1500, 1500};
    a.UserMax = {2500, 2500, 2500};
    a.StatMin = a.UserMin;
    a.StatMax = a.UserMax;
    DeriveAxisOrigins(a);
    return a;
}
TAxisUserSettings startMagneticAxes() {
    TAxisUserSettings a;
    a.UserMin = {15000, 15000, 15000};
    a.UserMax = {25000, 25000, 25000};
    a.StatMin = a.UserMin;
    a.StatMax = {25000, 25000, 17000};
    DeriveAxisOrigins(a);
    return a;
}
} // namespace

TAxisUserSettings AngleAxisSettings = startAngleAxes();
TAxisUserSettings MagneticAxisSettings = startMagneticAxes();
bool DensityAdjustAtRetrieve = true;

void DeriveAxisOrigins(TAxisUserSettings& Axes) {
    for (std::size_t i = 0; i < 3; ++i) {
        const int64_t lo = Axes.UserMin[i];
        const int64_t hi = Axes.UserMax[i];
        Axes.UserOrigin[i] = static_cast<int32_t>((lo + hi) / 2);
        const int64_t span = hi > lo ? hi - lo : lo - hi;
        Axes.UserSpan[i] = static_cast<int32_t>(std::min<int64_t>(span, INT32_MAX));
    }
}

void ResetAxisSettings() {
    AngleAxisSettings = startAngleAxes();
    MagneticAxisSettings = startMagneticAxes();
    DensityAdjustAtRetrieve = true;
}

// ===== Light, conductivity and heart-rate conversion ===========================================

bool NoLightTempCorrection = false;
TDriftSetting LightDrift;
bool NoCondTempCorrection = false;
bool CondZeroOnDvOor = false;
bool HrCorrectionOn = false;
uint16_t HrFilterOption = 0;
uint16_t HrFilterOutput = 0;
uint16_t HrLimitsWithQi = 0;
uint16_t HrHighLimit = 1000;
uint16_t HrLowLimit = 0;

void ResetSensorConversionSettings() {
    NoLightTempCorrection = false;
    LightDrift = TDriftSetting{};
    NoCondTempCorrection = false;
    CondZeroOnDvOor = false;
    HrCorrectionOn = false;
    HrFilterOption = 0;
    HrFilterOutput = 0;
    HrLimitsWithQi = 0;
    HrHighLimit = 1000;
    HrLowLimit = 0;
}

// ===== Tilt, compass and magnetic conversion options =========================================

TAngleSwitches AngleSwitches;
TMotionSettings MotionSettings;

TMotionSettings CheckedMotionSettings() {
    TMotionSettings m = MotionSettings;
    const TMotionSettings d;
    m.CompassBoundary = std::clamp<int32_t>(m.CompassBoundary, 0, 45);
    m.CompassPitch = std::clamp<int32_t>(m.CompassPitch, -90, 90);
    m.CompassRoll = std::clamp<int32_t>(m.CompassRoll, -90, 90);
    if (m.UserFieldReference < 20000 || m.UserFieldReference > 65535)
        m.UserFieldReference = d.UserFieldReference;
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
    AngleSwitches = TAngleSwitches{};
    MotionSettings = TMotionSettings{};
}

#pragma once
// The conversion settings: what the definition dialogs and the application settings set and
// every conversion reads, with their start values, as one value (TConversionSettings at the
// end). The program keeps one instance, ConversionSettings(); a conversion copies it when it
// starts and reads only its copy, PassSettings(), so a change made meanwhile reaches the next
// conversion, never half of this one. Unit settings stay in core/GlobalVariables. Each module
// keeps its own block of types below and its own group of members in TConversionSettings.
#include "conversion/LinearEstimationSettings.h"
#include "conversion/OffsetSettings.h"
#include "platform/Extended.h"

#include <QString>
#include <array>
#include <cstdint>

struct TConversionSettings;

// The program's instance: the dialogs, the settings files and the shell read and write it.
TConversionSettings& ConversionSettings();
// The settings of the conversion running on this thread (its copy); outside a conversion the
// program's instance.
TConversionSettings& PassSettings();

// While it lives, PassSettings() on this thread is Settings (the one before comes back after).
class TPassSettingsScope {
public:
    explicit TPassSettingsScope(TConversionSettings& Settings);
    ~TPassSettingsScope();
    TPassSettingsScope(const TPassSettingsScope&) = delete;
    TPassSettingsScope& operator=(const TPassSettingsScope&) = delete;

private:
    TConversionSettings* previous_;
};

// Back to the start values. For tests (and the shell before it loads the settings).
void ResetConversionSettings();

// ===== Unit conversions: pressure, drifts, temperature corrections, time counters ==========

// Fixed factors of the pressure chain.
inline constexpr Extended PsiPerBar = 14.5037744L;
inline constexpr Extended StdGravity = 9.80665L;
// Metres of fresh water per bar at standard gravity (100 / StdGravity).
inline constexpr Extended StdDepthFactor = 10.197162129779283L;
// 1 / 1.026, the density of seawater.
inline constexpr Extended SeawaterFactor = 0.9746588693957114L;
inline constexpr Extended MetresPerFathom = 1.8287999879299202L;

// "Temp. correction outside temp. calibration range": neither flag set is the normal
// correction.
struct TTocrMode {
    bool LimitCorrection = false; // use the range's limit temperature beyond the range
    bool NoCorrection = false;    // no temperature correction when the temperature is outside
};

// The freeze definition: measurements From..To (inclusive) are corrected with Temp.
struct TFreezeDef {
    bool UseFreeze = false;
    int32_t From = 1;
    int32_t To = 100;
    Extended Temp = 12.34L;
};

// "Dive: Temperature response shift": temperatures of measurements StartPoint..EndPoint
// (counted from 0) are taken Shift samples later.
struct TDiveShift {
    bool Enabled = false;
    int32_t StartPoint = 0;
    int32_t EndPoint = 0;
    uint16_t Shift = 1;
};

// A conductivity load correction (a measured and a real value, and a third). Nothing switches
// it on; the headers and the report print it when it is.
struct TConductivityLoadCorrection {
    bool On = false;
    Extended Measured = 0;
    Extended Real = 0;
    Extended Third = 0;
};

// A linear drift correction: Drift over SpanDays, as Rate per second of converted time.
struct TDriftSetting {
    bool On = false;
    int32_t Drift = 0;     // mbar, or µS/cm for conductivity; the sign gives the direction
    uint16_t SpanDays = 1;
    Extended Rate = 0;     // bar (mS/cm) per second
    int32_t FromPoint = 1; // first measurement it applies to (conductivity only)
};

// Time linear adjustment: one minute (Minutes < 0: taken away) every StepSeconds of elapsed
// time.
struct TTimeLinearAdjust {
    bool On = false;
    int32_t Minutes = 1;
    uint16_t SpanDays = 1;
    int32_t StepSeconds = 0;
};

// Measurement-time counters: the total since the start of the measurements and the last
// calculation since the first converted one (MeasurementTime.h: ElapsedTime, ConvertedTime).
// 64-bit: a long interval over a full memory passes 2^31 seconds.
struct TMeasurementTimeCounters {
    int64_t Seconds = 0;
    int64_t Minutes = 0;
    int64_t Hours = 0;
    int64_t Days = 0;
};

// Off, drift 0, span 1 day, rate 0 (the conductivity drift keeps its FromPoint).
void ResetPressureDrift();
void ResetConductivityDrift();
// Off, 1 minute over 1 day, step 0.
void ResetTimeLinearAdjust();
// Total and last measurement time := 1 day (86400 s, 1440 min, 24 h, 1 day).
void SetDefaultMeasurementTime();
// All eight counters 0.
void ClearMeasurementTime();
// Every setting of this block back to its start value.
void ResetUnitConversionSettings();

// ===== Out-of-range tests ===================================================================

// Rows of the DV limit tables.
namespace OorDvChannel {
enum : int { Temp, Ti, Press, Cond, Light, Axis1, Axis2, Axis3, Count };
}
// Rows of the UV limits.
namespace OorUvChannel {
enum : int { Temp, Ti, Press, Cond, Sal, Light, Axis1, Axis2, Axis3, Count };
}

// DV limit sources, the index into each row of the DV tables.
inline constexpr uint8_t DvSourceFullScale = 0;
inline constexpr uint8_t DvSourceRbd = 1;
inline constexpr uint8_t DvSourceRid = 2;
inline constexpr uint8_t DvSourceUser = 3;
inline constexpr int DvSourceCount = 4;

using TDvLimitRow = std::array<uint16_t, DvSourceCount>;
using TDvLimitTable = std::array<TDvLimitRow, OorDvChannel::Count>;

// Engineering-unit limits (pressure in metres).
struct TUvLimit {
    int32_t Min = 0;
    int32_t Max = 0;
};
using TUvLimitTable = std::array<TUvLimit, OorUvChannel::Count>;

// The start values of the limit tables.
TDvLimitTable StartDvLimitMin();
TDvLimitTable StartDvLimitMax();
TUvLimitTable StartUvLimits();

// Correction modes: 0 "No Correction", 1 "Last Value", 2 the violated limit.
inline constexpr uint8_t OorNoCorrection = 0;
inline constexpr uint8_t OorLastValue = 1;
inline constexpr uint8_t OorLimitValue = 2;

void ResetOutOfRangeSettings();

// ===== Offsets and linear estimation ========================================================
// The records and their settings-file keys live in conversion/OffsetSettings.h and
// conversion/LinearEstimationSettings.h.

void ResetOffsetSettings();
void ResetLinearEstimationSettings();

// ===== Calibration constants ================================================================

void ResetCalibrationSettings();

// ===== Measurement time stamps ==============================================================

void ResetMeasurementTimeSettings();

// ===== Out-of-range lines and the convert window ============================================

// The measurements a reconversion converts: all of them, or FromMeasurement..ToMeasurement
// (both included). An upload conversion always converts all.
struct TConvertRange {
    bool AllData = true;
    int32_t FromMeasurement = 1;
    int32_t ToMeasurement = 1;
    // The reconvert definition's copy of AllData; reading the recorder's last user-defined
    // range sets it.
    bool AllDataCopy = true;
    // Start of the last user-defined range ("LastReconUserDef"): whole days and time of day.
    double StartDate = 2000;
    double StartTime = 0;
};

void ResetConvertWindowSettings();

// ===== Conversion pass ======================================================================

// Where a reconversion starts counting: the date (whole days) and the time of day (a fraction
// of a day) of the data file's header, which the shell or the reconvert definition fills. 0:
// the conversion starts at the sequence start of the MID image.
struct TReconvertStart {
    double Date = 0;
    double Time = 0;
};

void ResetConversionPassSettings();

// ===== Conversion report ====================================================================

void ResetConversionReportSettings();

// ===== Time-synchronous and rate-of-change files (application settings [TSD], [ROC]) =========

struct TTsdSettings {
    bool Make = false; // "Make TSD file when converting DAD -> DAT"
    bool IES = false;  // "Include empty cells"
    int32_t IS = 0;    // grid: 0 one hour, 1 ten minutes, 2 five minutes, 3 one minute
};

struct TRocSettings {
    bool Make = false;     // "Make ROC file when converting DAD->DAT"
    int32_t Unit = 1;      // 0 hour, 1 minute, 2 second, 3 no unit
    bool m = true;         // rates per thousand
    int32_t TU = 0;        // decimals 0..4 (0 with m)
    int32_t Factor = 1000; // change multiplier: 1000 with m, else 1
};

void ResetTsdRocSettings();

// ===== Angle and magnetic settings of the recorder's settings file ===========================

// The user's axis adjustments and ranges of the tilt (X, Y, Z) or magnetic (U, V, W) axes.
struct TAxisUserSettings {
    std::array<Extended, 3> Adjust{}; // degrees ("3D-XAdjust", "Tilt-XAdjust", "2D-XAdjust" ..)
    bool AdjustAtRetrieve = false;    // "3DAdjusAtRetrieve", "2DAdjusAtRetrieve" ..
    bool NewOriginAtRetrieve = false; // "NOrigoAtRetrieve", "MagneticNOrigoAtRetrieve"
    bool TiltNewOriginAtRetrieve = false; // "TiltNewOrigoRetrieve" (tilt axes only)
    std::array<int32_t, 3> UserMin{};  // "N_Xmin" .., "Umin" ..
    std::array<int32_t, 3> UserMax{};
    // Derived when the ranges are read: (min + max) div 2 and |max - min|.
    std::array<int32_t, 3> UserOrigin{};
    std::array<int32_t, 3> UserSpan{};
    // Raw minima and maxima the last conversion found ("StatX_min" ..).
    std::array<int32_t, 3> StatMin{};
    std::array<int32_t, 3> StatMax{};
};

// Origins and spans from UserMin and UserMax.
void DeriveAxisOrigins(TAxisUserSettings& Axes);
// The start values: tilt axes ranges 1500..2500; magnetic axes 15000..25000, W's statistic
// maximum 17000.
TAxisUserSettings StartAngleAxisSettings();
TAxisUserSettings StartMagneticAxisSettings();
void ResetAxisSettings();

// ===== Light, conductivity and heart-rate conversion (the run's reconvert definitions) =======
void ResetSensorConversionSettings();

// ===== Tilt, compass and magnetic conversion options (set for a run by the reconvert
// definitions; no settings file keeps them) ===================================================

// Which user values and adjustments the angle conversions apply. At an upload the pass takes
// them from the choices made for the retrieval (RetrieveSwitches), in a reconversion from here.
struct TAngleSwitches {
    bool NewOrigin = false;        // tilt axes: the user ranges "N_Xmin" .. "N_Zmax"
    bool CompassNewOrigin = false; // compass and magnetic axes: "Umin" .. "Wmax"
    bool Adjust2D = false;         // pitch and roll adjustments, the heading offset
    bool Adjust3D = false;         // X, Y, Z angle adjustments
};

struct TMotionSettings {
    // Compass and heading.
    bool TiltCompensationOn = true;  // "Use Tilt to correct Compass values "
    bool KeepHeadingOnBigTilt = false;
    bool KeepHeadingOnBadG = false;
    int32_t CompassBoundary = 0; // "Boundary Round Off", 0..45 degrees
    bool CompassTiltOn = false;  // model 12 from firmware 2: fixed pitch and roll
    int32_t CompassPitch = 0;    // -90..90
    int32_t CompassRoll = 0;
    // Angles.
    bool SumCorrection90 = true; // "Use 90° sum correction"
    bool NoAxisTempCorrection = false;
    // Magnetic field definition.
    bool UsePositionCorrection = false;
    Extended DeploymentGravity = 9.80665L; // m/s²
    Extended GravitySlope = 1.0L;          // m/s² per second
    Extended DeploymentSeconds = 1.0L;     // 1.0: no deployment time set
    Extended DeploymentField = 52379;      // nT
    Extended FieldSlope = 1.0L;            // nT per second
    Extended FieldBaseSeconds = 1.0L;      // 1.0: no deployment time set
    bool MagTempCorrectionOn = true;
    bool UseUserFieldReference = false;
    int32_t UserFieldReference = 52379; // nT, 20000..65535
    // The user's choices to temperature-correct magnetic and acceleration values.
    bool MagTempCorrectionChoice = true;
    bool AccTempCorrectionChoice = false;
};

// PassSettings().MotionSettings with every value inside its range: CompassBoundary 0..45, CompassPitch and
// CompassRoll -90..90, UserFieldReference 20000..65535 (else 52379), and a value that is not
// a number back to its default.
TMotionSettings CheckedMotionSettings();

void ResetMotionSettings();

// ===== The settings value ===================================================================

struct TConversionSettings {
    // "View Online data as BIN" (View Data Definition). No settings key: it lasts for the run,
    // starting off.
    bool OnlineAsBin = false;

    // --- Unit conversions ------------------------------------------------------------------
    // "User defined g" of the pressure definition; only a reconversion by the user applies it.
    bool UseUserGravity = false;
    Extended UserGravity = StdGravity;         // 9.78 .. 9.832
    Extended UserDepthFactor = StdDepthFactor; // 100 / UserGravity
    // "Recorder measures in seawater".
    bool UseSeawaterDensity = true;
    // Negative pressures and depths become 0 (the "NegativeToZero" switch).
    bool ZeroNegativePressure = true;
    // "Perform fixed temperature correction" and its "Fixed reference temperature (°C)".
    bool FixedTrefOn = false;
    Extended FixedTref = 20;
    // "Disable inner temperature correction in temperature / in pressure calculation".
    bool TiCorrectionOffT = false;
    bool TiCorrectionOffP = false;
    // The user switched the temperature correction of pressure off.
    bool PressTempCorrectionOff = false;
    TTocrMode TocrMode;
    TFreezeDef FreezeDef;
    TDiveShift DiveShift;
    // The fixed pressure of the salinity, in bar ("CTPref"): the temperature-and-conductivity
    // variants always use it; with UserSalinityPressureOn it replaces the measured pressure.
    Extended CtReferencePressure = 0;
    bool UserSalinityPressureOn = false;
    // The pressure-only variant: correct with FixedPressureTemperature instead of the reference
    // temperature ("TempCorPonly", "JustPTref").
    bool TempCorPonly = false;
    Extended FixedPressureTemperature = 20;
    TConductivityLoadCorrection ConductivityLoadCorrection;
    TDriftSetting PressureDrift;
    TDriftSetting ConductivityDrift;
    TTimeLinearAdjust TimeLinearAdjust;
    // Results rather than settings: a conversion counts them in the program's instance (through
    // ElapsedTime and ConvertedTime, MeasurementTime.h), where its report and the reconvert
    // definition read them.
    TMeasurementTimeCounters MeasurementTimeTotal;
    TMeasurementTimeCounters MeasurementTimeLast;
    // Pasteurisation limit temperature in °C (application settings "PU" / "Limit").
    uint16_t PuLimit = 60;

    // --- Out-of-range tests ----------------------------------------------------------------
    // Lower and upper raw limits per channel and source; the range loaders write sources 1 and
    // 2, the out-of-range dialogs source 3.
    TDvLimitTable DvLimitMin = StartDvLimitMin();
    TDvLimitTable DvLimitMax = StartDvLimitMax();
    TUvLimitTable UvLimits = StartUvLimits();
    uint8_t OorDvCorrection = OorNoCorrection;
    uint8_t OorUvCorrection = OorNoCorrection;
    // The user's DV limit source for a reconversion; an upload stores the one it chose.
    uint8_t OorDvSource = DvSourceFullScale;
    // The recorder's ID memory / backup image supplied limits (UpdateConstantSourceFlags).
    bool OorRidLimitsAvailable = false;
    bool OorRbdLimitsAvailable = false;

    // --- Offsets and linear estimation -----------------------------------------------------
    TOffsetRecord TempOffset;
    TOffsetRecord TiOffset; // not stored in the settings file
    TOffsetRecord PressOffset;
    TOffsetRecord SalOffset;
    TOffsetRecord LightOffset;
    TLinearEstimationRecord TempLinearEstimation;
    // The inner temperature's switches, beside the temperature's; not stored in the settings
    // file.
    TLinearEstimationRecord TiLinearEstimation;
    // The pressure's switches, which the .DAT header announces.
    TLinearEstimationRecord PressLinearEstimation;
    // The light's switches (model 22).
    TLinearEstimationRecord LightLinearEstimation;

    // --- Calibration constants -------------------------------------------------------------
    // "In reconversion use constants from": the image the constants of a conversion come from,
    // 0 MID, 1 RID, 2 RBD (CalibSourceMid.. in conversion/CalibrationConstants.h).
    uint8_t CalibSource = 0;

    // --- Measurement time stamps -----------------------------------------------------------
    // "In reconversion use measurement intervals from": true the interval definition of the MID
    // file, false the current measurement-sequence definition.
    bool UseMidIntervals = true;

    // --- Out-of-range lines and the convert window -----------------------------------------
    TConvertRange ConvertRange;
    // "Disable timestamps beyond connection time": measurements stamped at or after the
    // connection time (the PC time of the connection, CurrentClk.PcTime) are not written.
    bool DisableFutureTimestamps = false;

    // --- Conversion pass -------------------------------------------------------------------
    TReconvertStart ReconvertStart;

    // --- Conversion report -----------------------------------------------------------------
    // The "Comment:" of the reconvert definition, which the conversion report prints.
    QString CitComment;
    // The reconversion counter of the current sequence (the recorder's settings file keeps one
    // per sequence; the shell reads it when it opens a measurement).
    uint16_t ReconversionCounter = 0;

    // --- Time-synchronous and rate-of-change files -----------------------------------------
    TTsdSettings TsdSettings;
    TRocSettings RocSettings;

    // --- Angle and magnetic settings of the recorder's settings file -----------------------
    TAxisUserSettings AngleAxisSettings = StartAngleAxisSettings();
    TAxisUserSettings MagneticAxisSettings = StartMagneticAxisSettings();
    // "DensityAdjusAtRetrieve": the depth's density adjustment at the next retrieval.
    bool DensityAdjustAtRetrieve = true;

    // --- Light, conductivity and heart-rate conversion -------------------------------------
    // Set for one run by the reconvert definitions; no settings file stores them.
    // "Disable light temperature correction".
    bool NoLightTempCorrection = false;
    // Light drift: Rate lux per second of converted time.
    TDriftSetting LightDrift;
    // "Disable circuit temperature correction in conductivity calculation".
    bool NoCondTempCorrection = false;
    // "Set Conductivity to zero when DV is OOR (low end) ".
    bool CondZeroOnDvOor = false;
    // Heart-rate filter: "Use HR correction"; option 0 "QI=3", 1 "QI=3 and 2", 2 "Limits only";
    // output 0 "As last good HR value", 1 "Remove"; limits with the QI filter 0 "Disabled",
    // 1 "AND", 2 "OR"; a rate is inside when HrLowLimit < HR < HrHighLimit.
    bool HrCorrectionOn = false;
    uint16_t HrFilterOption = 0;
    uint16_t HrFilterOutput = 0;
    uint16_t HrLimitsWithQi = 0;
    uint16_t HrHighLimit = 1000; // 0..1024
    uint16_t HrLowLimit = 0;     // 0..1024

    // --- Tilt, compass and magnetic conversion options -------------------------------------
    TAngleSwitches AngleSwitches;
    TMotionSettings MotionSettings;
};

/*
 * Moves the settings of the single-interval dialogs between their controls and the shared
 * NmsDefinition, for the plain, satellite and acoustic transmitter dialogs. LoadFromNms or
 * LoadTemplate fills the controls, ValidateOk corrects a forbidden interval, and StoreToNms writes
 * the result to the definition, the template and the report records. The derived dialogs call the
 * base method first and then add or replace values, so the order inside their overrides matters.
 * MakeReportInterval and WarnTemplateMismatch also serve the other sequence dialogs.
 */
#include "sequence/DefNMS.h"

#include "core/CurrentLogger.h"
#include "core/ProductionMode.h"
#include "recorder/IdDecoding.h"
#include "core/LoggerType.h"
#include "core/MB.h"
#include "recorder/SequenceTexts.h"
#include "core/VornMessage.h"
#include "recorder/families/Family.h"
#include "platform/DateTime.h"
#include "sequence/NmsDefinition.h"

#include <algorithm>
#include <cmath>

namespace {

// With CurrentLogger null the answer is KvoBrivoNr, so callers get a model in either case.
TLoggerType currentModel() {
    return CurrentLogger ? CurrentLogger->GetLoggerType() : KvoBrivoNr;
}

// The model's bursts of 5, 10 or 15 measurements and the burst blink.
bool burstRates() {
    const TLoggerType m = currentModel();
    return FamilyOf(m).SettingsImage(m, CurrentLogger ? CurrentLogger->Firmware : 0, false).BurstRates;
}

} // namespace

TNmsReportInterval MakeReportInterval(uint16_t Hours, uint16_t Minutes, uint16_t Seconds, uint32_t Count,
                                      uint8_t Primary, uint8_t Secondary) {
    TNmsReportInterval r;
    r.Primary = Primary;
    r.Count = Count;
    r.Secondary = Secondary;
    // An interval of 1 h 2 min 3 s gives HmsSum 1 + 2 + 3 = 6 and LengthSeconds 3600 + 120 + 3 =
    // 3723. The length is computed in 32 bits because 99 h alone is 356400 s, more than 16 bits
    // hold.
    r.HmsSum = static_cast<uint16_t>(Hours + Minutes + Seconds);
    r.LengthSeconds = uint32_t{Hours} * 3600u + uint32_t{Minutes} * 60u + Seconds;
    return r;
}

void WarnTemplateMismatch(bool FromTemplate, bool MultiDialog, bool TwoIntervalDialog) {
    // Independent of the interval mode check below, so a template of another model and another
    // mode shows two boxes in turn. Nothing is returned, so the caller's load goes on after them.
    if (NmsDefinition().NmsTemplate.TypeNr != static_cast<int32_t>(currentModel()))
        VornMessageBox(QStringLiteral("Template was defined for ") + NmsDefinition().NmsTemplate.TypeName,
                       QString(), MB_OK | MB_ICONWARNING);
    // IntervalMode 0 marks a single interval: a single dialog reports any other value, a multiple
    // dialog reports 0.
    if (!MultiDialog) {
        if (NmsDefinition().NmsTemplate.IntervalMode != 0)
            VornMessageBox(FromTemplate
                               ? QStringLiteral("Template was defined for Multible Intervals")
                               : QStringLiteral("Measurement Settings are defined in Multi Interval mode"),
                           QString(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (NmsDefinition().NmsTemplate.IntervalMode == 0)
        VornMessageBox(FromTemplate ? QStringLiteral("Template was defined for a Single Interval")
                       : TwoIntervalDialog
                           ? QStringLiteral("Measurement Settings are defined for a Single interval")
                           : QStringLiteral("Measurement Settings are defined for a Single Interval"),
                       QString(), MB_OK | MB_ICONINFORMATION);
}

void TDefNMS::ClampSpins() {
    HSpin = std::clamp(HSpin, 0, 99);
    MSpin = std::clamp(MSpin, 0, 59);
    SSpin = std::clamp(SSpin, 0, 99);
    VornBurst = std::clamp(VornBurst, 0, 3);
}

void TDefNMS::SaveControls() {
    TNmsBase::SaveControls();
    saved_ = {HSpin, MSpin, SSpin};
}

void TDefNMS::RestoreControls() {
    TNmsBase::RestoreControls();
    HSpin = saved_[0];
    MSpin = saved_[1];
    SSpin = saved_[2];
}

void TDefNMS::LoadFromNms() {
    TNmsBase::LoadFromNms();
    HSpin = NmsDefinition().NmsSingleInterval.Hours;
    MSpin = NmsDefinition().NmsSingleInterval.Minutes;
    SSpin = NmsDefinition().NmsSingleInterval.Seconds;
    VornVisible = burstRates();
    VornBlinkVisible = VornVisible;
    if (VornVisible) {
        VornBlink = NmsDefinition().NmsOptionFlags.BurstBlink;
        // The menu index is 0 for none and 1 to 3 for the three flags. Should several flags be
        // set, the smallest burst wins; StoreToNms sets at most one.
        VornBurst = NmsDefinition().NmsOptionFlags.Burst5    ? 1
                    : NmsDefinition().NmsOptionFlags.Burst10 ? 2
                    : NmsDefinition().NmsOptionFlags.Burst15 ? 3
                                                             : 0;
    }
    ClampSpins();
}

// Writes one interval in every form the other dialogs and the report read, so a later load in
// another interval mode finds usable values. The definition's start date and time become the last
// start only at the end.
void TDefNMS::StoreToNms(uint8_t Value, TDateTime& StartDateTime) {
    TNmsBase::StoreToNms(Value, StartDateTime);
    const auto h = static_cast<uint16_t>(HSpin), m = static_cast<uint16_t>(MSpin),
               s = static_cast<uint16_t>(SSpin);
    NmsDefinition().NmsSingleInterval.Hours = h;
    NmsDefinition().NmsSingleInterval.Minutes = m;
    NmsDefinition().NmsSingleInterval.Seconds = s;
    // The text is made after NmsSingleInterval is filled, as the call passes no interval of its
    // own.
    NmsDefinition().NmsIntervalText = MakeNmsIntervalText();

    TNmsTemplate& t = NmsDefinition().NmsTemplate;
    t.Hours = h;
    t.Minutes = m;
    t.Seconds = s;
    t.Primary = 0;
    t.Secondary = 0;
    // Both intervals of the two-interval form get the same length, so TDefNMS2::LoadTemplate shows
    // two equal rows. The count 65535 is also the upper limit of its number field.
    t.H1 = t.H2 = h;
    t.M1 = t.M2 = m;
    t.S1 = t.S2 = s;
    t.N1 = t.N2 = 65535;

    // For models without burst rates the four flags keep their earlier values.
    if (burstRates()) {
        NmsDefinition().NmsOptionFlags.BurstBlink = VornBlink;
        NmsDefinition().NmsOptionFlags.Burst5 = VornBurst == 1;
        NmsDefinition().NmsOptionFlags.Burst10 = VornBurst == 2;
        NmsDefinition().NmsOptionFlags.Burst15 = VornBurst == 3;
    }

    for (std::size_t k = 0; k < 7; ++k) {
        TNmsIntervalType& i = t.Intervals[k];
        i.Hours = h;
        i.Minutes = m;
        i.Seconds = s;
        i.Count = 65535;
        i.Secondary = 0;
        t.IntervalPrimary[k] = 0;
        NmsDefinition().NmsReportIntervals[k] = MakeReportInterval(h, m, s, 65535);
    }
    // Every step points to type 1. The types count from 1 here, while the interval arrays are
    // indexed from 0.
    t.Sequence.fill(1);
    NmsDefinition().NmsReportSequence.fill(1);

    FillTcdSet(StartDateTime);
    NmsDefinition().NmsLastStartDate = NmsDefinition().NmsStartDate;
    NmsDefinition().NmsLastStartTime = NmsDefinition().NmsStartTime;
}

void TDefNMS::LoadTemplate(bool FromTemplate) {
    TNmsBase::LoadTemplate(FromTemplate);
    WarnTemplateMismatch(FromTemplate, false);
    // Replaces the interval only; burst and blink stay as the controls had them.
    HSpin = NmsDefinition().NmsTemplate.Hours;
    MSpin = NmsDefinition().NmsTemplate.Minutes;
    SSpin = NmsDefinition().NmsTemplate.Seconds;
    ClampSpins();
}

// Returns true only if nothing had to be corrected. Otherwise the corrected values go into the
// spins, a notice is shown and the answer is false; the corrected interval passes these rules on
// the next call.
bool TDefNMS::ValidateOk() {
    if (!TNmsBase::ValidateOk())
        return false;
    int h = HSpin, m = MSpin, s = SSpinVisible ? SSpin : 0;
    int reason = 0;
    // Seconds may only stand alone: 1 h 0 min 30 s becomes 1 h. This cannot lead to the all-zero
    // case below, since hours or minutes are above 0 here.
    if (s > 0 && (h > 0 || m > 0)) {
        s = 0;
        reason = 1;
    }
    // A zero interval gets the smallest default the dialog can show: 10 s with a seconds field, 1
    // min without one.
    if (h == 0 && m == 0 && s == 0) {
        if (SSpinVisible) {
            s = 10;
            reason = 2;
        } else {
            m = 1;
            reason = 3;
        }
    }
    if (reason == 0)
        return true;
    HSpin = h;
    MSpin = m;
    SSpin = s;
    static const char* const lines[3][2]{
        {"Only the combinations hour, min, sec or hour-min is allowed", "Sec. was cleared"},
        {"All interval parameters where nill", "Sec. was changed to 10"},
        {"All interval parameters where nill", "Min. was changed to 1"},
    };
    // The reasons run from 1 to 3 and pick their text pair at reason - 1.
    ShowStartNoticeInterval(QStringLiteral("Interval correction"), QString::fromLatin1(lines[reason - 1][0]),
                            QString::fromLatin1(lines[reason - 1][1]), StartTimeConfigFrame.GetStartDate(),
                            StartTimeConfigFrame.GetStartTime(), NmsDefinition().NmsSingleInterval.Hours,
                            NmsDefinition().NmsSingleInterval.Minutes,
                            NmsDefinition().NmsSingleInterval.Seconds);
    return false;
}

// --- satellite recorder -----------------------------------------------------------------------

void TDefNMSFumaro::ClampChoices() {
    ClampSpins();
    ReleaseHour = std::clamp(ReleaseHour, 0, 23);
    ReleaseMin = std::clamp(ReleaseMin, 0, 59);
    // An index outside its list falls back to the first entry instead of the nearest one: a
    // TransmitMode of 5 becomes 0, not 1.
    if (TransmitMode < 0 || TransmitMode > 1)
        TransmitMode = 0;
    if (TimeSlot < 0 || TimeSlot > 3)
        TimeSlot = 0;
    if (RunModeCbo < 0 || RunModeCbo > 2)
        RunModeCbo = 0;
    LatLongFrame1.Clamp();
    BulkStorageInterval = std::clamp(BulkStorageInterval, 0, 59);
    // The range is that of uint16_t, so the cast in StoreToNms loses nothing.
    for (int& t : TiltLimits)
        t = std::clamp(t, 0, 65535);
}

// Must run after each load that fills the spins, because the base loads overwrite them with the
// stored or template interval.
void TDefNMSFumaro::fixIntervalOutsideProduction() {
    IntervalEnabled = ProductionMode;
    if (!ProductionMode) {
        HSpin = 0;
        MSpin = 0;
        SSpin = 20;
    }
}

void TDefNMSFumaro::LoadFromNms() {
    TDefNMS::LoadFromNms();
    VornBlinkVisible = true;
    // The clock is read once, so the release date and time come from the same moment even around
    // midnight.
    const TDateTime now = Now();
    ReleaseDate = std::floor(now);
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(now, h, m, s, ms);
    ReleaseHour = h % 24;
    ReleaseMin = m % 60;
    BulkEnabled = ProductionMode;
    RunModeVisible = ProductionMode;
    TiltVisible = ProductionMode;
    for (std::size_t k = 0; k < 6; ++k)
        TiltLimits[k] = NmsDefinition().FumaroOptions.TiltLimits[k];
    // Replaces the value the base load may have taken from the option flags; this dialog keeps its
    // blink in FumaroOptions.
    VornBlink = NmsDefinition().FumaroOptions.Blink != 0;
    fixIntervalOutsideProduction();
    ClampChoices();
}

void TDefNMSFumaro::LoadTemplate(bool FromTemplate) {
    TDefNMS::LoadTemplate(FromTemplate);
    fixIntervalOutsideProduction();
}

void TDefNMSFumaro::StoreToNms(uint8_t Value, TDateTime& StartDateTime) {
    TDefNMS::StoreToNms(Value, StartDateTime);
    TFumaroOptions& f = NmsDefinition().FumaroOptions;
    for (std::size_t k = 0; k < 6; ++k)
        f.TiltLimits[k] = static_cast<uint16_t>(TiltLimits[k]);
    // Tilt limits and run mode are written before the early return, so a simulation still updates
    // them. BulkCount and Blink are among the values it leaves alone.
    f.RunMode = static_cast<uint8_t>(RunModeCbo);
    if (f.RunMode == 2)
        return; // a simulation keeps the release, transmission and position of the last store
    int y = 0, mo = 0, d = 0;
    DecodeDate(ReleaseDate, y, mo, d);
    f.ReleaseYear = static_cast<uint16_t>(y);
    f.ReleaseMonth = static_cast<uint16_t>(mo);
    f.ReleaseDay = static_cast<uint16_t>(d);
    f.ReleaseHour = static_cast<uint8_t>(ReleaseHour);
    f.ReleaseMinute = static_cast<uint8_t>(ReleaseMin);
    f.TransmitMode = static_cast<uint8_t>(TransmitMode);
    // The stored time slot is a single bit, not the list index: index 2 is stored as 4.
    static constexpr uint8_t timeSlots[4]{1, 2, 4, 8};
    f.TimeSlot = timeSlots[std::clamp(TimeSlot, 0, 3)];
    // An interval of 0 s (an unvalidated run) counts as no bulk storage beyond one measurement.
    const int interval = SSpin + 60 * MSpin + 3600 * HSpin;
    // Number of measurements per bulk storage period, rounded down: 2 min at 20 s gives 120 / 20 =
    // 6. A period shorter than the interval gives 0 and is stored as 1.
    const int bulk = interval > 0 ? BulkStorageInterval * 60 / interval : 0;
    f.BulkCount = static_cast<uint16_t>(bulk == 0 ? 1 : bulk);
    f.Latitude = static_cast<float>(LatLongFrame1.GetLatitude());
    f.Longitude = static_cast<float>(LatLongFrame1.GetLongitude());
    f.Blink = VornBlink ? 1 : 0;
}

// --- acoustic transmitter ---------------------------------------------------------------------

void TDefNMSVrisk::LoadFromNms() {
    TDefNMS::LoadFromNms();
    VornBlinkVisible = true;
    // A transmission time before the recording start is moved up to that start; a later one is
    // kept from the previous run.
    if (TransmissionTimeConfig.GetStartDateTime() < StartTimeConfigFrame.GetStartDateTime())
        TransmissionTimeConfig = StartTimeConfigFrame;
}

void TDefNMSVrisk::StoreToNms(uint8_t Value, TDateTime& StartDateTime) {
    TDefNMS::StoreToNms(Value, StartDateTime);
    NmsDefinition().VriskTxSettings.Pulse = VriskTxPulseConfigFrame.Pulse;
    NmsDefinition().VriskTxSettings.PulseInterval = VriskTxPulseConfigFrame.PulseInterval;
    // The field is one byte wide; values in the documented range 0..255 pass the mask unchanged.
    NmsDefinition().VriskTxSettings.PackageInterval =
        static_cast<uint8_t>(VriskTxPulseConfigFrame.PackageInterval & 0xFF);
    NmsDefinition().NmsOptionFlags.VriskBlink = VornBlink;
    NmsDefinition().VriskTxSettings.TestTp = TestTPChk ? 1 : 0;
    NmsDefinition().VriskTxSettings.TransmissionTime = TransmissionTimeConfig.GetStartDateTime();
}

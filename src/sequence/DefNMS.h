#pragma once
// The single-interval sequence dialog's logic (hours, minutes, seconds; model 31's burst and
// blink), the base of the primary/secondary single dialog.
#include "sequence/NmsBase.h"

#include <array>

struct TNmsReportInterval;

// Fills a report record from an interval: HmsSum and LengthSeconds computed, options off.
TNmsReportInterval MakeReportInterval(uint16_t Hours, uint16_t Minutes, uint16_t Seconds, uint32_t Count,
                                      uint8_t Primary = 0, uint8_t Secondary = 0);

// The warning and information boxes of a template load: another model's template, and a template
// of the other interval mode (Multi: the dialog defines several intervals).
void WarnTemplateMismatch(bool FromTemplate, bool MultiDialog, bool TwoIntervalDialog = false);

class TDefNMS : public TNmsBase {
public:
    int HSpin = 0; // 0..99
    int MSpin = 0; // 0..59
    int SSpin = 0; // 0..99
    bool SSpinVisible = true;
    bool VornVisible = false; // model 31's "Burst" label, VornBurst and VornBlink
    bool VornBlinkVisible = false;
    bool VornBlink = false;
    int VornBurst = 0; // "No", "5x", "10x", "15x"

    void SaveControls() override;
    void RestoreControls() override;
    void LoadFromNms() override;
    void StoreToNms(uint8_t Value, TDateTime& StartDateTime) override;
    void LoadTemplate(bool FromTemplate) override;
    bool ValidateOk() override;

    // The spins within their ranges, as a spin edit holds them.
    void ClampSpins();

private:
    std::array<int, 3> saved_{};
};

// The satellite recorder's dialog: release, transmission, position, bulk storage, tilt limits and
// run mode. Outside production mode the interval is fixed at 20 s, after every load.
class TDefNMSFumaro : public TDefNMS {
public:
    TDateTime ReleaseDate = 0;
    int ReleaseHour = 0;  // 0..23
    int ReleaseMin = 0;   // 0..59
    int TransmitMode = 0; // "Tuna  ", "Shark"
    int TimeSlot = 0;     // "3 hours", "6 hours", "12 hours", "24 hours"
    int RunModeCbo = 0;   // "Normal", "Calibration", "Simulation"
    TLatLongValue LatLongFrame1;
    int BulkStorageInterval = 2; // minutes, 0..59
    std::array<int, 6> TiltLimits{2, 2, 2, 2, 2, 2};
    bool IntervalEnabled = false;
    bool BulkEnabled = false;
    bool RunModeVisible = false;
    bool TiltVisible = false;

    void LoadFromNms() override;
    void LoadTemplate(bool FromTemplate) override;
    void StoreToNms(uint8_t Value, TDateTime& StartDateTime) override;

    void ClampChoices();

private:
    void fixIntervalOutsideProduction();
};

// The acoustic transmitter's pulse settings.
struct TVriskTxPulse {
    uint16_t Pulse = 700;          // 0..32767
    uint16_t PulseInterval = 1700; // 0..32767
    uint16_t PackageInterval = 50; // 0..255
};

// The acoustic transmitter's dialog: pulse, transmission time, test pulse and blink. The pulse
// frame and the transmission time are the dialog's own and keep their values between runs.
class TDefNMSVrisk : public TDefNMS {
public:
    TVriskTxPulse VriskTxPulseConfigFrame;
    TDateTimeConfigValue TransmissionTimeConfig;
    bool TestTPChk = false;

    void LoadFromNms() override;
    void StoreToNms(uint8_t Value, TDateTime& StartDateTime) override;
};

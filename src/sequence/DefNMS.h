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

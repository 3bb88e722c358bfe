#pragma once
// Settings update and sleep: rewrites the settings block of a connected recorder's ID memory
// with a new mode byte (optionally the sequence number cleared and a new battery value) and
// leaves the recorder in its power-saving sleep. One worker behind the modal window "Sleep
// Mode"; the window ignores Esc and its close box while the worker runs, and there is no
// Cancel: a cut write would leave a half-written ID memory.
//
// A failure ends with a line that says what the recorder now holds (window, event log and the
// communication fault box): "Recorder not changed", "Recorder settings written in part" or
// "New settings written: not in sleep mode".
#include "operations/StepWindow.h"

#include <cstdint>

// The window UpdateSettingsAndSleep shows (registered at start-up; tests register fakes).
TStepWindowChannel& ESMWindow();

struct TSleepRequest {
    bool RunClkTest = false;
    bool ResetSeqNr = false;
    uint8_t ModeByte = 1;
    bool WriteBattery = false;
    uint16_t BatteryValue = 0;
};

// Runs the update behind the window; true when the settings were written and the recorder was
// put to sleep. The worker is joined before it returns.
bool UpdateSettingsAndSleep(bool RunClkTest, bool ResetSeqNr, uint8_t ModeByte, bool WriteBattery,
                            uint16_t BatteryValue);
// The worker's body (any thread; tests call it directly).
bool RunUpdateSettingsAndSleep(const TSleepRequest& Request);

// The state line of the last failed run (empty after a success).
QString LastSleepStateLine();
void ResetESM();

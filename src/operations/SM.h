#pragma once
// Sleep mode of the old model-0 recorders (LegacyProtocol): the whole ID memory rebuilt from
// the recorder's own, written back with the legacy whole-image write, the clock set, the write
// checked by reading the memory back, and the sleep started with command 28. One worker behind
// the modal window "Sleep Mode", as UpdateSettingsAndSleep (ESM.h); a read-back difference sets
// ReadBackCompareFailed and sends no 28.
#include "operations/StepWindow.h"

TStepWindowChannel& SMWindow();

// Runs behind the window; true when the sleep state was started. The worker is joined first.
bool ActivateSleepMode();
// The worker's body (any thread; tests call it directly).
bool RunActivateSleepMode();
// The sleep settings in SettingsImage: run mode 1, run state and flags cleared, the model's
// standby registers.
void PrepareSleepModeSettings();

void ResetSM();

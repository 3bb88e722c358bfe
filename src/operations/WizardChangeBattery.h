#pragma once
// The change-battery wizard's own steps (4 to 6), in the wizard-step form: Options is the
// wizard's scratch text, Mode -1 from a wizard; 0 stops the wizard, 1 goes on. Steps 1 to 3
// (recorder type, insert recorder, connection) are the shell's.
#include <QString>
#include <cstdint>

// The value step 4 takes from the dialog and step 5 writes.
extern uint16_t ChangeBatteryValue;

// "Set New Battery Life": the battery-life dialog into ChangeBatteryValue; 1 when confirmed.
uint8_t SetNewBatteryLifeStep(QString& Options, int Mode);
// "Write Battery Life To Recorder": the settings update with the new battery value and sleep.
// A recorder whose data has not been retrieved keeps run mode 3, so the next connect still
// sees the data as unretrieved; otherwise mode 1. 1 when it succeeded, the estimate's battery
// figure (BatteryNow, which the status bar shows) then the value written.
uint8_t WriteBatteryLifeStep(QString& Options, int Mode);
// "Repeat Wizard": asks whether to run the wizard for another recorder; Yes asks the shell to
// start it again once this run has ended. Always 1.
uint8_t RepeatChangeBatteryWizardStep(QString& Options, int Mode);

// The run mode step 5 writes.
uint8_t ChangeBatteryModeByte();

inline const QString ChangeBatteryWizardTitle = QStringLiteral("Change Battery Life");
inline const QString ChangeBatteryWizardName = QStringLiteral("Wizard_ChangeBatteryLife");

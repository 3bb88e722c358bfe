#pragma once
// Backup restore and new calibration constants. RestoreRecorderBackup writes the image the
// caller placed in SettingsImage (a factory backup .RBD, or the .RBN of new constants) into the
// recorder after the sequence-number and battery dialog, then reads the ID memory back and
// compares it: the success box waits for both checks. One worker behind the modal window
// "Restore Recorder Backup Data "; no Cancel once the write has begun.
//
// InsertNctConstants merges a model-0 recorder's own ID memory with the recorder's .NCT file of
// new constants into a new backup .RBN. The file is bounded: six finite reals ("." or ","), then
// two integers 0..4095; a missing line counts as "0".
#include "operations/StepWindow.h"
#include "platform/DateTime.h"
#include "platform/Extended.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

TStepWindowChannel& RbdfWindow();

// Behind the window; true when the image was written and read back equal.
bool RestoreRecorderBackup();
// The worker's body (any thread; tests call it directly).
bool RunRestoreRecorderBackup();
// The state line of the last failed restore (empty after a success).
QString LastRestoreStateLine();

struct TNctValues {
    std::array<Extended, 6> Reals{};
    uint16_t A = 0;
    uint16_t B = 0;
};
// The lines of an .NCT file; the number (1..8) of the first bad line in BadLine.
std::optional<TNctValues> ParseNctLines(const QStringList& Lines, int& BadLine);
// Registers 90..149 (six 10-byte reals), 85..87 (the 12-bit pair), 15 (+1, wrapping) and 12..14
// (Today) of SettingsImage.
void ApplyNctValues(const TNctValues& Values, TDateTime Today);

// The new-constants wizard's own steps, in the wizard-step form (Options the wizard's scratch
// text, Mode -1 from a wizard; 0 stops, 1 goes on). Steps 2 and 3 (insert recorder, connection)
// are the shell's.
inline const QString NewConstantsWizardTitle = QStringLiteral("Insert New Calibration Constants");
// Wizard step "Moorlin mini Type": model 0 becomes the current model. Always 1: a model the
// edition does not allow stays unchanged and the constants step refuses it.
uint8_t NewConstantsTypeStep(QString& Options, int Mode);
// Wizard step "RID + NTC -> RBN": 1 when the .RBN was written, 0 (with its box) otherwise.
uint8_t InsertNctConstants(QString& Options, int Mode);
// Wizard step "RBN -> Recorder".
uint8_t RestoreBackupStep(QString& Options, int Mode);

void ResetNewRBD();

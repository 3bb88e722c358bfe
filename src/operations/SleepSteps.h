#pragma once
// The steps the sleep, restore and settings-update workers share: the identity read and test,
// the settings write by the model's form, the line that says what the recorder now holds, and
// the boxes of a cut write. Worker side only; the window is reached through its channel.
#include "operations/StepWindow.h"

#include <QString>
#include <cstdint>

namespace SleepSteps {

// What the recorder holds after a failure; also the communication fault box's message and a
// log line.
inline const QString NotChanged = QStringLiteral("Recorder not changed");
inline const QString SettingsInPart = QStringLiteral("Recorder settings written in part");
inline const QString NotAsleep = QStringLiteral("New settings written: not in sleep mode");
inline const QString BackupInPart = QStringLiteral("Backup written in part");
inline const QString BackupNotVerified = QStringLiteral("Backup written, not verified");

// "Retrieving recorder ID" and "Testing ID". On a failed read false with the read's fault
// line; on a mismatch the ID box (a wrong type code: the type error), status panel 2 cleared,
// the port closed, false and *mismatch set.
bool ReadAndTestId(TStepWindowChannel& W, bool& mismatch);

// Writes IoBuffer's settings block with the model's write command in the form the recorder
// takes (the echoed form for a model 2 with Type2LegacyWrite; mode 2 below the word-interval
// firmware and for model 23's old layout; otherwise mode 1). Length: 117 for model 23's old
// layout, else the model's settings length.
bool WriteSettingsBlock();

// The state line into the window and the event log.
void ReportState(TStepWindowChannel& W, const QString& Line);

// After a write that failed: the recorder changed when data bytes went out.
bool WriteCutAfterData();

// A write cut after its first data byte: "The parameters in the recorder can be corrupted\r"
// + Retry ("Please try the Sleep mode operation again"), caption "Data Echo Error" for wrong
// data, else "Data Write Error".
void ShowCorruptionBox(const QString& Retry);

// The port after a failure: power-cycle models close it and clear status panel 2, the others
// get their power back and panel 2 "PowOn". LastComError survives.
void ReleaseAfterFailure(TStepWindowChannel& W);

} // namespace SleepSteps

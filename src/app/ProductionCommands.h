#pragma once
// The production menu's conductivity commands: "Test conversion" and "Conductivity
// Optimization + Calculate New Constants" fit and then check each chosen list file, "ARC > New
// RBD" writes the new backup images. The work runs on a worker behind the wait window (the
// GUI thread keeps processing events); Delay's abort cancels between items. The charts and
// reports are shown afterwards on the GUI thread.
#include "core/LoggerType.h"

#include <QString>
#include <QStringList>
#include <functional>

// Asks for the list files ("*.ARC"); empty when the user cancelled.
using TArcFileSelector = std::function<QStringList()>;
void SetArcFileSelector(TArcFileSelector Selector);
void ResetArcFileSelector();
QStringList SelectArcFiles();

// Each file: RunConductivityOptimisation(file, 7, true), then (file, 7, false); every chart
// table goes to the data view, every summary to the text viewer. A failure is told in a box
// and ends the command; false then (or when nothing was chosen or it was cancelled).
bool RunConductivityOptimisationCommand(const QStringList& Files);
// Each file: WriteNewRbdFiles(file, Model), its summary in the text viewer; then "OK".
bool RunArcNewRbdCommand(const QStringList& Files, TLoggerType Model);

extern const QString ConductivityCommandCaption; // "Conductivity Optimization"

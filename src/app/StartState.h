#pragma once
// The program's state as the main window's creation sets it, without widgets: the folders
// below the program folder, the sequence definition's defaults dated now, the stored model,
// the production mode and the settings that start from the model. The window runs these
// steps around the ones that touch its menus and panels (TMainForm::FormCreate).
#include "core/LoggerType.h"

#include <QString>
#include <QStringList>
#include <optional>

class Registry;
struct TMainWindowState;

// The value of "Mode"/"M" that switches the production mode on.
inline constexpr int ProductionModeRegistryValue = 38;

// Logs the start, puts the multiple intervals, channel captions and sequence definition at
// their defaults with today's start, marks that no recorder is loaded and sets the state's
// folders from State.ApplicationDir: "NMS" and "RBD" (created when missing), "Templets.INI",
// the type folder and data path (the program folder itself), no recorder name, sequence 0.
// The error text "Cannot create " + folder when NMS or RBD cannot be made; the rest is then
// not set.
std::optional<QString> PrepareStartState(TMainWindowState& State);

// The stored model ("Recorder"/"Nr", model + 1; the edition's default, and a value outside the
// table or not allowed gives the first allowed model) made current, and the production mode:
// "Mode"/"M" = 38 or the command-line switch. Returns the production mode.
bool TakeStartModel(Registry& Reg, const QStringList& Arguments);

// What starts from the model once its settings are read: the retrieval's byte count (the
// whole memory, not user-defined), the conversion range over the whole memory, the RF and
// conductivity defaults, the firmware level a model without recorder has and the dropping of
// time stamps beyond the connection.
void FinishStartState(TLoggerType Model);

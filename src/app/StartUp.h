#pragma once
// The edition's start-up: everything before the main window is created.
#include "core/LoggerType.h"

#include <QString>
#include <cstdint>

// False on a big-endian machine, where the program must not run.
bool CheckByteOrder();

// Applies the edition's unit defaults and model-table changes, makes the program folder the
// current folder, registers the program path for the edition, sets EditionIndex and creates
// CurrentLogger with the allowed models. Throws AppError when the allowed list is empty.
void RunStartUp(const RArrayOfLoggerType& allowed, uint8_t edition);

// "<edition name> <major>.<minor>" with a minor number below 10 written with a leading zero.
QString ApplicationTitle();
QString VersionText();

// True when the first command-line argument, upper-cased, switches on the production mode.
bool ProductionSwitchInArguments(const QStringList& arguments);

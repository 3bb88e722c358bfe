#pragma once
// Recorder data as the program lays it out below its data folder: one folder per model, named
// as the model is shown ("Kvo Brivo PU"), holding a folder per recorder ("M1234") and that
// recorder's settings file ("M1234.INI").
#include "core/LoggerType.h"

#include <QString>

// Whether Name is the name the program gives a recorder of Model: its prefix and serial as
// MakeRecorderName writes them ("M1234", "M65535"; not "M123" nor "m1234").
bool IsRecorderName(TLoggerType Model, const QString& Name);

// Whether Dir holds recorder data: a model's folder with a recorder's folder or settings file
// of that model in it. Names are compared as the program writes them, letter case included.
bool HoldsRecorderData(const QString& Dir);

// Lets AppPaths keep the program's own folder as the data folder when it holds recorder data.
void InstallRecorderDataTest();

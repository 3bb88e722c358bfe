#pragma once
// What the menu rules (MenuRules, ViewCommands, SettingsCommands, the Wizards menu) read of the
// program when a menu opens: the current recorder and its model, the connection and the
// production mode. Without a current recorder: model 2, firmware 1, no recorder loaded.
#include "app/MenuRules.h"
#include "app/SettingsCommands.h"
#include "app/ViewCommands.h"
#include "app/WizardHandler.h"
#include "core/LoggerType.h"

TLoggerType CurrentModel();
// No current recorder, or none loaded from a file or a connect.
bool NoRecorderLoaded();

TFileMenuInput FileMenuInputNow(int ChildWindowCount);
TSettingsMenuInput SettingsMenuInputNow();
TRecorderMenuInput RecorderMenuInputNow();
TDataTrendMenuInput DataTrendMenuInputNow();
TViewMenuInput ViewMenuInputNow();
TEditMenuInput EditMenuInputNow();
TMeasurementMenuInput MeasurementMenuInputNow();
TWizardsMenuInput WizardsMenuInputNow();

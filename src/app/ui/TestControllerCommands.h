#pragma once
// Recorder > "Test Controller": the test panel of the connected device, docked in the main
// window, which holds the port and the Recorder menu until the panel's "Close".
class TMainForm;

// Registers the menu item's hook.
void InstallTestControllerCommands(TMainForm& Form);
void RemoveTestControllerCommands();

void TestControlerClick();
// The main window's close, before the port may close: every open panel freed (worker joined,
// table saved) and the Recorder menu given back.
void FreeTestControllerPanels();

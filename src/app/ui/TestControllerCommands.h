#pragma once
// Recorder > "Test Controller": the test panel of the connected device, docked in the main
// window, which holds the port and the Recorder menu until the panel's "Close".
class TMainForm;

// Registers the menu item's hook.
void InstallTestControllerCommands(TMainForm& Form);
void RemoveTestControllerCommands();

void TestControlerClick();
// The main window's close: every open panel freed (worker joined, table saved).
void FreeTestControllerPanels();

#pragma once
// The wizards installed on the main window's Wizards menu, with the panel they run in.
class TMainForm;
class TWizardHandler;
class TWizardHandlerForm;

void InstallWizards(TMainForm& MainForm);
void RemoveWizards();
TWizardHandlerForm* WizardPanel();
// The handler installed on a menu item, or null.
TWizardHandler* InstalledWizard(const char* MenuItem);

#pragma once
// The program's local server ("T" + edition name + "MainForm-" + the user's id) with its
// handlers: the RF wizard's external start (0x8000 asks, 0x8001 runs). Busy means a modal window
// is open or a wizard is running; then nothing starts and the answer is 60.
class TMainForm;
class TLocalMessageServer;

void InstallLocalMessages(TMainForm& MainForm);
void RemoveLocalMessages();
// Null before InstallLocalMessages.
TLocalMessageServer* LocalMessages();

#pragma once
// Gives the keyboard back to a window once one that had it has closed (a message box, a progress
// window): without an active window the keys, F10 and the menus' Alt keys among them, reach
// nothing until the user clicks.
class QWidget;

// When no visible window is active, the open modal window is activated, else Before, else
// Fallback (each only while visible); a window that took the activation meanwhile keeps it.
// Some window systems settle the activation only after a round of events, so the check runs
// once more then.
void ReturnActivation(QWidget* Before, QWidget* Fallback);

#pragma once
// Registers the windows of the Settings and Edit dialogs whose logic sits in src/conversion.
class QWidget;
void InstallSettingsDialogs(QWidget* MainForm);
// Drops every settings dialog window, before the main window goes: the windows are its children,
// and a dialog kept past it would reach a deleted form.
void RemoveSettingsDialogs();

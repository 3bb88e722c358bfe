#pragma once
// The online commands: Recorder > "&Online Measurements", "Command 1", "Command 2",
// "Retrieve MES Data", and the device items "Online Secondary Measurements" and "Online
// Measurement Transmit and Echo".
class TMainForm;

// Registers the device items' hooks and the frames' chart windows in the workspace.
void InstallOnlineCommands(TMainForm& Form);
void RemoveOnlineCommands();

void MeasOnlineExecute();
void Command1Click();
void Command2Click();
void RetrieveMESDataClick();
void OnlineSecondaryMeasurementsClick();
void OnlineMeasurementTransmitandEcho1Click();

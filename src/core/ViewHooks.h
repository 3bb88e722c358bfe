#pragma once
// Hooks of the menu commands other work fills (app/ViewCommands): the layer that provides a
// command registers it, the main window runs it. Items are disabled, not hidden, until their
// hook is registered.
#include <functional>

enum class TViewHook {
    Update1Click,                           // Settings > "Options"
    CheckforUpdates1Click,                  // Help > "Check for Updates"
    ZipSend1Click,                          // Help > "Submit Ticket"
    OnlineSecondaryMeasurementsClick,       // Recorder > "Online Secondary Measurements"
    OnlineMeasurementTransmitandEcho1Click, // Recorder > "Online Measurement Transmit and Echo"
    TestControlerClick,                     // Recorder > "Test Controller"
};
void SetViewHook(TViewHook Hook, std::function<void()> Handler);
bool HasViewHook(TViewHook Hook);
// Runs the hook; false when none is registered.
bool RunViewHook(TViewHook Hook);
void ResetViewHooks();

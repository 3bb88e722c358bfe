#pragma once
// Starting a new measurement sequence: one worker checks the recorder's identity and clock,
// erases its flash where the model needs it, builds and writes the settings image, reads it
// back, sets the clock, clears the RAM and sends the start command, then writes the start's
// files and reports, while the modal window "Start New Measurement Sequence" shows one line
// per step.
//
// The worker reaches the window only through TNMS_GuiUpdate, whose calls carry values and run
// on the GUI thread. StartNewMeasurementSequence joins the worker before it returns, so the
// caller may read the result and the flags it leaves in NmsDefinition() afterwards.
//
// A failed or cancelled start ends with one line naming what the recorder now holds, tracked
// from what the link confirmed (StartStateText). A start the recorder acknowledged stays a
// success whatever befalls the files afterwards.
#include "core/SequenceServices.h"

#include <QString>
#include <cstdint>

// What the recorder holds after a start that did not complete, as far as the link confirmed it.
enum class TStartRecorderState : uint8_t {
    NotChanged,      // nothing written
    MemoryErased,    // flash erased (in part), settings unchanged
    PartlyWritten,   // the settings write was cut after its first data byte
    SettingsWritten, // the new settings are in, no start sent
    StartUnanswered, // the start command went out, its status did not come back right
};
// The unit a recorder's flash is erased by: pages then sectors (model 15), blocks (models 25,
// 31), whole chips (model 32, and models 25, 31 above 255 blocks).
enum class TEraseUnit : uint8_t { Page, Sector, Block, Chip };
// The line for a state ("Recorder not changed, not started", ...). MemoryErased names the
// erase unit reached and the last one ("page 7 / 255", "chip 1 / 1").
QString StartStateText(TStartRecorderState State);
QString StartStateText(TStartRecorderState State, TEraseUnit Unit, int UnitReached, int UnitLast);

// --- The progress window -----------------------------------------------------------------------

// What the worker asks of its window. Called on the GUI thread only.
class INMSWindow {
public:
    virtual ~INMSWindow() = default;
    virtual void AddLine(const QString& Text) = 0;
    // Replaces the last line (appends it when there is none).
    virtual void ReplaceLastLine(const QString& Text) = 0;
    // Enables "Close": a click aborts the running wait, it never closes a running window.
    virtual void EnableCancel(bool Enabled) = 0;
    // Closes the modal window with Result (1 started, 3 not).
    virtual void SetModalResult(int Result) = 0;
    virtual void SetStatusBar(const QString& Text, int Panel) = 0;
    // Empties the lines (before a run, never from the worker).
    virtual void Clear() = 0;
    virtual int ShowModal() = 0;
    // The run failed and has ended: "Close" now closes the window.
    virtual void RunEnded() {}
};

void SetNMSWindow(INMSWindow* Window);
void UnregisterNMSWindow(INMSWindow* Window);
void ResetNMSWindow();

// The worker's way to the window: each call copies its values, logs the line and returns at once.
class TNMS_GuiUpdate {
public:
    static void AddLine(const QString& Text);
    static void ReplaceLastLine(const QString& Text);
    static void EnableClose(bool Enabled);
    static void RunEnded();
    static void SetModalResult(int Result);
    static void SetStatusBar(const QString& Text, int Panel);
};

// --- Entry and worker --------------------------------------------------------------------------

struct TNmsStartParams {
    TStartSequenceResult Result;
    // What the recorder holds when the start did not complete.
    TStartRecorderState State = TStartRecorderState::NotChanged;
    QString StateLine;
};

// Runs the start on a worker behind the start window; returns once the worker has ended.
TStartSequenceResult StartNewMeasurementSequence();
// The worker's body: the start inside an exception guard, the state line of a failed start,
// then the window's result.
void StartNmsThreadProc(TNmsStartParams& Params);
// The start procedure itself (any thread; tests call it directly). True when the recorder
// acknowledged the start command.
bool RunStartSequence(TNmsStartParams& Params);

// The start window's registration back to none. For tests (the start's flags are reset with
// the definition, ResetNmsDefinition).
void ResetNMS();

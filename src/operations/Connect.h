#pragma once
// Connecting to a recorder: one worker wakes the recorder, checks its identity, reads its ID
// memory (CRC test, second read and comparison), RAM and clock, stops a measuring recorder,
// loads the calibration and writes the recorder's files and reports, while the modal progress
// window "Connecting and Retrieving ID" shows one line per step.
//
// The worker reaches the window only through TF10GuiUpdate, whose calls carry values and run
// on the GUI thread; message boxes go through VornMessageBox, the model change through the
// shell. ConnectAndGetRecorderId joins the worker before it returns, so the caller may read
// the flags below, the memory images and CurrentLogger afterwards. There is no lock otherwise:
// one recorder operation runs at a time.
//
// The flags that other modules already keep are not repeated here: VariantIndex,
// OldRidLayoutFlags, EepromExtFlags, LegacyProtocol (core/GlobalVariables), PowerDownRegistered,
// Type0BurstFirmware, Type3MemoryWrapped, RbdLoaded (recorder/MemoryImages); the schedule
// taken from the image is UseMidIntervals (conversion/ConversionSettings).
#include "core/LoggerType.h"
#include "recorder/Recorder.h"

#include <QChar>
#include <QString>
#include <cstdint>
#include <span>

// Every variable of this module and the connect's members of the recorder value back to their start
// values. For tests.
void ResetConnect();

// --- The progress window -----------------------------------------------------------------------

// What the worker asks of its progress window. Called on the GUI thread only.
class IF10Window {
public:
    virtual ~IF10Window() = default;
    virtual void AddLine(const QString& Text) = 0;
    // Replaces the last line (appends it when there is none).
    virtual void ReplaceLastLine(const QString& Text) = 0;
    virtual void EnableCancel(bool Enabled) = 0;
    // Closes the modal window with Result (1 completed, 3 not).
    virtual void SetModalResult(int Result) = 0;
    // Text of a panel of the main window's status bar.
    virtual void SetStatusBar(const QString& Text, int Panel) = 0;
    // Empties the progress lines (before a run, never from the worker).
    virtual void Clear() = 0;
    // Shows the window modally until SetModalResult; returns that result.
    virtual int ShowModal() = 0;
};

// The window ConnectAndGetRecorderId shows. Without one, a window-less stand-in keeps the
// lines, sends status texts to the shell and waits in an event loop.
void SetF10Window(IF10Window* Window);
// Unregisters Window if it is the registered one.
void UnregisterF10Window(IF10Window* Window);
void ResetF10Window();

// The worker's way to the window: each call copies its values and runs on the GUI thread
// (directly when the caller is already there), and returns at once.
class TF10GuiUpdate {
public:
    static void AddLine(const QString& Text);
    static void EnableCancel(bool Enabled);
    static void ReplaceLastLine(const QString& Text);
    static void SetModalResult(int Result);
    static void SetStatusBar(const QString& Text, int Panel);
};

// --- Entry and worker --------------------------------------------------------------------------

struct TConnectParams {
    uint8_t Mode = 0;    // 0 normal connect, 1 service-test connect
    uint8_t Success = 0; // 1 when the sequence ran to its end
};

// Runs the sequence on a worker behind the progress window; after the window closed and the
// worker has ended, true when it completed.
bool ConnectAndGetRecorderId(uint8_t Mode);
// The worker's body: the sequence inside an exception guard, then the window's result.
void ConnectThreadProc(TConnectParams& Params);
// The connect sequence itself (may run on any thread; tests call it directly).
void RunConnectSequence(TConnectParams& Params);

// --- Flag and check routines -------------------------------------------------------------------

void SetEepromVersionFlags();
void ApplyRidSubType(std::span<const uint8_t> Image);
void ApplyEepromTypeFlags(std::span<const uint8_t> Image);
// Returns the value given to Type2LegacyWrite.
bool ApplyOldLayoutFlags();
void SetBinTempCorrectionFlags();
// For an ID file opened from disk (RidImage) and a measurement's ID file (MidImage).
void ApplyRidVersionFlags();
void ApplyMidVersionFlags();
// DisplayName of the first model with this type code; "Unknown type" when none has it.
void RecorderTypeNameByCode(uint8_t Code, QString& Name);
// On the identity reply in IoBuffer.
bool CheckRecorderType();
void CheckRecorderVersion();
void ReportRecorderTypeError(uint8_t Code);

#pragma once
// The View menu's rules, the file each view command shows and the print routing, without
// widgets; the main window applies them.
#include "core/LoggerType.h"

#include <QString>
#include <functional>

struct TViewMenuInput {
    TLoggerType Model = KvoBrivoNr;
    bool RecorderLoaded = false; // a recorder file or a connected recorder
    int SequenceNumber = 0;
};

struct TViewMenuState {
    bool SoundItemsVisible = false;     // models 13 and 21
    bool RecorderInfoEnabled = false;   // RIT, RCI, RDT
    bool DataTrendEnabled = false;      // "Data &Trend and Table"
    bool SoundItemsEnabled = false;
    bool MeasurementDataEnabled = false;
    bool OnlineMeasurements = false;    // visible and enabled
};
TViewMenuState View1Click(const TViewMenuInput& In);

// The extension of a Measurement Data "Current" item by its tag 1..17 (".CIT" .. ".BTD");
// empty for any other tag.
QString ConversionInformationExtension(int Tag);

// What the report prints of a text window: the selection, or all the text without one; CRs
// removed, LF + TAB made LF, one leading TAB removed.
QString MemoText(const QString& Selected, const QString& All);

enum class TActiveChild { None, Text, Chart, Other };
enum class TPrintRoute { Nothing, Report, Chart };
// File > Print: a text window through the report, a chart through its own printing, any
// other window (or none) nothing.
TPrintRoute PrintRoute(TActiveChild Active);
// Print preview: a chart window only.
TPrintRoute PreviewRoute(TActiveChild Active);

// --- Hooks of the commands other work fills ---------------------------------------------------
// Items are disabled, not hidden, until their hook is registered.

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

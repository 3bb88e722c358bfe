#pragma once
// The View menu's rules, the file each view command shows and the print routing, without
// widgets; the main window applies them.
#include "core/LoggerType.h"
#include "core/ViewHooks.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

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

// --- Online, register, text, previous, sound and help views --------------------------------

// Both online views open the ".ONL" as kind 50: no online run writes a ".ONB".
inline constexpr int OnlineViewKind = 50;

// The ".ONL" that "Current" opens: the one an online run wrote last (LastWritten) when it is the
// current recorder's (the measurement file's name, or "0" + the recorder file's name beside it);
// else the measurement's, or, when only that exists, the recorder file's.
QString CurrentOnlineFileName(const QString& MidFileName, const QString& RidFileName, const QString& LastWritten);

// The open dialog's whole filter list (every pair), which the view dialogs put behind their own.
QString OpenDialogFilterList(int Edition);
// "ONL file(*T1234.ONL)" and its pattern in front of the whole list; Ext is "ONL" or "MED".
QString RecorderFileFilter(const QString& Ext, const QString& RecorderName, int Edition);
// Where the online, register and text dialogs start: the data path with a user directory,
// else the model's data folder.
QString ViewDialogFolder(bool UserDirectory, const QString& DataPath, const QString& TypeDataDir);

// The base name of the register views: the measurement file, or without one the recorder
// file's folder + the image's sequence number ("1" for 0) + recorder name + ".MID".
QString RegisterViewBase(const QString& MidFileName, const QString& RidFileName, uint16_t RidSequenceNumber,
                         const QString& RecorderName);

// The dump writers, each given the base (any extension names the pair), and the register count
// of the last .MED/.MDD comparison.
struct TRegisterWriters {
    std::function<bool(const QString&)> Met, Mrt, Mdr, Dmd;
    std::function<uint16_t()> MismatchCount;
};
// The program's writers (RegisterDumps).
TRegisterWriters StandardRegisterWriters();
// .MET, .MRT, .MDR and .DMD of Base: each written when missing (the last two only beside an
// .MDD), then shown; the .DMD only when it exists and the comparison found differences. The
// writers get Base, so they write what is shown.
void RunRegisterViews(const QString& Base, const TRegisterWriters& Writers,
                      const std::function<void(const QString&)>& ViewTextFile);

// Recorder and measurement download information: File's InfoExt (".RDT", ".MDT"), then in the
// production mode its register dump DumpExt (".RDR", ".MDR"), which WriteDump writes first
// when it is missing.
void RunDownloadViews(const QString& File, const QString& InfoExt, const QString& DumpExt, bool ProductionMode,
                      const std::function<void()>& WriteDump,
                      const std::function<void(const QString&)>& ViewTextFile);

// The text browser's dialog.
extern const QString TextBrowserTitle;
QString TextBrowserFilter();
// The ten extensions it shows (".INI", ".TXT", ".DAD", ".CCT", ".FPS", ".LMT", ".CAT", ".NMS",
// ".CCD", ".NCT"), in any case.
bool TextBrowserShows(const QString& FileName);

// "Previous" patterns: the Measurement Data items by tag ("*.CIT" ..; empty for 14, 15 and
// unknown tags) and the Data Trend and Table items ("*" + the kind's extension).
QString PreviousMeasurementPattern(int Tag);
QString PreviousDataTrendPattern(int Tag);
// The folder of a measurement's numbered copies: data path + the sequence number of the
// measurement file's name + "/".
QString PreviousCopiesFolder(const QString& DataPath, const QString& MidFileName);

// What "Data Trend and Table > Current" opens: the reconversion's numbered copy when there is
// one, else the measurement file.
QString DataTrendFileName(bool NumberedCopy, const QString& CopyFileName, const QString& MidFileName);

// The sound-data folder of a measurement: data path + sequence number + "/SSD".
QString SoundDataDir(const QString& DataPath, int SequenceNumber);
// What the sound commands need of the window.
struct TSoundViewShell {
    std::function<void(const QString& Text, const QString& Caption)> Warning;
    std::function<void(const QString& File, int Kind)> OpenDataChart;
    // RepairSampleCountHeader
    std::function<bool(const QString& File)> Repair;
};
// Opens a sound summary (.SSC): each flagged entry that exists is repaired and opened as a
// chart (kind 18); a missing entry, or one whose name leads outside the summary's folder, gets
// the "File not found" box and is never touched. Nothing when the summary does not read.
void OpenSoundSummary(const QString& SummaryFile, const TSoundViewShell& Shell);
// The extension test of the sound commands: true when File's extension is Ext (".SSC", any
// case); otherwise the "Wrong file extension: " box with Text.
bool CheckSoundExtension(const QString& File, const QString& Ext, const QString& Text, const TSoundViewShell& Shell);
extern const QString SoundBrowseAgainText;  // "----------------------- Please try again --------------------"
extern const QString SoundUseBrowserText;   // "--------------------- Please use the browser -------------------------"
// A recent sound file (LS items): the summary opened, or the box that says why not.
void OpenRecentSoundFile(const QString& File, const TSoundViewShell& Shell);

// Help files under ApplicationDir + "/Hlp/"; empty when the edition has none.
enum class THelpFile : uint8_t { UserManual, Troubleshooting, ReleaseNotes };
QString HelpFileName(THelpFile File, int Edition, TLoggerType Model);

// The status bar's second timer: panel 4 the battery while on-line, else empty; panel 3 "USB"
// while a USB box is in use, else unchanged.
struct TStatusTimerTexts {
    QString Panel4;
    bool SetPanel3 = false; // Panel 3 := "USB"
};
TStatusTimerTexts BatteryRemainingTimerTexts(bool Online, int BatteryPercent, bool UsesUsbDevice);

// Opening "&Measurement Data": the visible/enabled state of each item by its object name.
struct TMeasurementMenuInput {
    TLoggerType Model = KvoBrivoNr;
    uint8_t Firmware = 1;
    bool ProductionMode = false;
    bool TVariantActive = false;
    bool AccBinTempCorrection = false;
    bool MagBinTempCorrection = false;
};
struct TMeasurementItemState {
    const char* Name;
    bool Visible;
    bool Enabled;
};
std::vector<TMeasurementItemState> MeasurementData1Click(const TMeasurementMenuInput& In);

// The interval question's answer (1 single, 2 multiple) as the definition's Multi: 1 only for
// multiple; -1 for any other answer (stop).
int MultiFromIntervalChoice(int Choice);

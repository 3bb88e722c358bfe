#pragma once
// The main window's commands on a connected recorder: connect (F10), retrieve and convert,
// put to sleep or release, drop the link, and the refusals in front of a start. Each checks
// the connection state, asks what the state requires, runs the recorder operation (which owns
// its worker and modal progress window) and then updates the window through IRecorderShellView.
//
// The routines keep the wizard-step form: an option and a mode (-1 from a wizard, 0 from a
// menu) in, a bool out (true: the step may go on). GUI thread only; no lock.
#include "core/SequenceServices.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

// What the commands ask of the main window.
class IRecorderShellView {
public:
    virtual ~IRecorderShellView() = default;
    virtual void SetStatusText(int Panel, const QString& Text) = 0;
    virtual void SetCaption(const QString& Caption) = 0;
    // Enables or disables "New Recorder Type" (NewType1) and "&Select Recorder" (RID1).
    virtual void SetRecorderFileItemsEnabled(bool Enabled) = 0;
    virtual void ViewTextFile(const QString& FileName) = 0;
    // Opens the measurement's data of Kind in a chart window.
    virtual void ViewDataFile(const QString& FileName, int Kind) = 0;
    // Recent lists: "LF" the recorders, "LM" the measurements of the current recorder.
    virtual void UpdateRecentMenu(const QString& Prefix, const QString& FileName) = 0;
    virtual void ClearRecentMeasurements() = 0;
    // Rebuilds the "LM" menu from the list as the recorder's settings file left it.
    virtual void RefreshRecentMeasurementsMenu() = 0;
    // Creates the folder when missing; shows "There was an error creating the path:\r" + path
    // and returns false when that fails.
    virtual bool EnsureDirectory(const QString& Folder) = 0;
    // The port is open (or was found); false when the user gave up.
    virtual bool CheckComConnection() = 0;
    // Yes/No with a "Remember this setting" box; true for Yes.
    virtual bool AskRemember(const QString& Text, bool& Remember) = 0;
    // The settings files. The writers return an error text (file and reason), empty when saved;
    // they show nothing themselves.
    virtual void ReadRecorderIni() = 0;
    virtual QString WriteRecorderIni() = 0;
    virtual void WriteAppSettings() = 0;
    // Copies the converted files into the recorder's archive folder; an error text or empty.
    virtual QString ArchiveConvertedFiles() = 0;
    // The application setting "After DR View".
    virtual bool ViewAfterRetrieval() = 0;
    // The sequence definition's multi-start mode, the text a multi-start and a start confirm,
    // and the start itself (StartRecorderNms). The window fills them from the sequence module.
    virtual bool MultiStartMode() = 0;
    virtual void SetMultiStartMode(bool On) = 0;
    virtual QString MultiStartConfirmText() = 0;
    virtual QString StartConfirmText() = 0;
    virtual bool StartRecorderNms() = 0;
};

// The recorder operations the commands run; each defaults to the real one, tests replace them.
struct TRecorderOperations {
    std::function<bool(uint8_t Mode)> ConnectAndGetRecorderId;
    std::function<int32_t(uint8_t UseUserByteCount, uint8_t QuickRetrieve)> RetrieveRecorderData;
    // Whether that retrieval's conversion wrote new data files and report.
    std::function<bool()> RetrievedDataConverted;
    std::function<bool()> EditRetrieveOptions;
    // After a connect to a recorder without new data: the last measurement (or, unless in
    // multi-start mode, the ID memory) decoded into the count, schedule and start time.
    std::function<void(bool MultiStartMode)> DecodeLastMeasurement;
    // Retrieve step 4 without measurements: the ID memory becomes the measurement image.
    std::function<void()> MeasurementFromIdMemory;
    // The start procedure behind its window (the sequence seam's).
    std::function<TStartSequenceResult()> StartNewMeasurementSequence;
    // The production test's flash erase of a model-15 recorder (operations/EraseFlash).
    std::function<bool()> EraseFlashMemory;
};
TRecorderOperations& RecorderOperations();
void ResetRecorderOperations();

// --- Sleep operations ------------------------------------------------------------------------

// The recorder's sleep procedures; the entry function registers the real ones
// (TRecorderSleepOperations). Without them the sleep command is not offered.
class ISleepOperations {
public:
    virtual ~ISleepOperations() = default;
    virtual bool ActivateSleepMode() = 0;
    virtual bool UpdateSettingsAndSleep(bool RunClockTest, bool ResetSeqNr, uint8_t ModeByte, bool WriteBattery,
                                        uint16_t BatteryValue) = 0;
};
// The maintenance operations' sleep procedures (operations/SM, operations/ESM).
class TRecorderSleepOperations : public ISleepOperations {
public:
    bool ActivateSleepMode() override;
    bool UpdateSettingsAndSleep(bool RunClockTest, bool ResetSeqNr, uint8_t ModeByte, bool WriteBattery,
                                uint16_t BatteryValue) override;
};
void SetSleepOperations(std::shared_ptr<ISleepOperations> Operations);
void ResetSleepOperations();
bool HasSleepOperations();
// The registered operations; call only when HasSleepOperations.
ISleepOperations& SleepOperations();

// --- Commands ------------------------------------------------------------------------------

// Connect: the port choice, the directory and port checks (menu mode with option 0 only),
// the connect sequence, the settings file, the reports and the automatic retrieval.
bool ConnectRecorderSession(IRecorderShellView& View, uint8_t& Option, int Mode);
// "&Connect and get Recorder ID": clears WizardPortChosen, then ConnectRecorderSession(0, 0).
bool RecorderConnectAndGetIDExecute(IRecorderShellView& View);

// Application setting "AutoDataRetrieve": 0 yes, 1 no, 2 ask "Retrieve recorder data?"; a
// remembered answer is stored (0 yes, 1 no) and the settings file written at once.
bool AskRetrieveRecorderData(IRecorderShellView& View);

bool RetrieveAndConvertData(IRecorderShellView& View, uint8_t& ShowReports, int Mode);

// Commands the recorder to sleep or only releases it; needs the registered sleep operations
// for the commanded cases.
bool SleepModeActivation(IRecorderShellView& View);
// Always true; logs the disconnection when SleepModeActivation succeeded.
bool PutRecorderInSleepMode(IRecorderShellView& View, uint8_t& Option, int Mode);
// Drops the link without a command to the recorder.
void DisconnectRecorder1Click(IRecorderShellView& View);

// The checks in front of a start; then StartRecorderNms.
bool ConfirmAndStartRecorder(IRecorderShellView& View, uint8_t& Option, int Mode);

// The sequence about to be started, as the start's confirmation (Multi false) or the
// multi-start question after a connect (Multi true) shows it: start time and intervals.
QString StartSequenceConfirmText(bool Multi);

// The start behind the confirmation (the window's StartRecorderNms): a radio or transmitter
// recorder registers its coming sequence in the current group first; then the start procedure
// (RecorderOperations().StartNewMeasurementSequence) and, by its outcome, the status (on
// success panel 1 the started sequence's number, the start's NewSequenceNumber), the
// report shown (.RDT on success, the sequence's .MDT otherwise), the margin saved, the
// settings image copied into the group. CommBusy is set while it runs.
bool RunStartRecorderNms(IRecorderShellView& View);

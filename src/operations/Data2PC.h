#pragma once
// "Retrieve and Convert Data": one worker checks the recorder's identity, keeps the previous raw
// file and retrieval report under a numbered name, downloads the measurement memory into the
// .DAD, writes the retrieval report (.MIT), converts the raw data into the .DAT and its
// companions, writes the conversion report (.CIT), offers the new files to the sequence's
// recorder group and only then tells the recorder that its data was retrieved (register 45 := 2),
// while the modal window "Retrieve Data from Recorder" shows the progress.
//
// The worker reaches the window only through TData2PC_GuiUpdate, whose calls carry values and
// run on the GUI thread; it keeps the progress maximum itself, so nothing waits for the window.
// RetrieveRecorderData joins the worker before it reads a result or returns, so the caller may
// read everything below afterwards. No lock otherwise: one recorder operation runs at a time.
#include "link/DataStats.h"
#include "recorder/Recorder.h"

#include <QString>
#include <cstdint>
#include <memory>

struct TConvertDataArgs;
struct TConversionOorRecords;
struct TRecorder;

// --- Results kept for the retrieval report --------------------------------------------------
// RequestedByteCount, RetrievedBytes, RetrievedMeasurements and their texts are members of the
// recorder value (recorder/Recorder.h).

// Measurements in Bytes of the current recorder: whole measurements of its size, doubled for its
// temperature-only variant (not in edition 3); 0 for a model whose measurements have no size.
int32_t RetrievedMeasurementsFor(int32_t Bytes);

// The recorder's statistics settings ("StatX_min" .. "StatW_max") that a retrieval of the
// statistics models (11, 12, 14, 17..20) takes from the conversion's channels 2..7; the shell's
// WriteConversionStatistics saves them.
struct TConversionStatSettings {
    // Index 0 X (channel 2) .. 5 W (channel 7).
    uint16_t Min[6] = {};
    uint16_t Max[6] = {};
    bool Set = false;
};
extern TConversionStatSettings ConversionStatSettings;

// --- The conversion the worker calls -------------------------------------------------------

// The conversion, as the worker reaches it; registered at start-up. Tests may register one that
// throws or fails. With Args.WithReport the conversion report (.CIT) is written with the data
// files and committed with them: a failed conversion leaves the earlier report, and a report
// never describes data that is not there.
class IConversionService {
public:
    virtual ~IConversionService() = default;
    virtual bool ConvertData(TRecorder& Recorder, const TConvertDataArgs& Args,
                             TConversionOorRecords& Oor) = 0;
    // The GPS recorder's conversion (model 7 with firmware above 9).
    virtual bool ConvertGpsData(const TRecorder& Recorder, const TConvertDataArgs& Args, TConversionOorRecords& Oor) = 0;
};

// The program's: the conversion driver and the GPS recorder's conversion.
class TStandardConversionService : public IConversionService {
public:
    bool ConvertData(TRecorder& Recorder, const TConvertDataArgs& Args, TConversionOorRecords& Oor) override;
    bool ConvertGpsData(const TRecorder& Recorder, const TConvertDataArgs& Args, TConversionOorRecords& Oor) override;
};

// The registered service; the standard one while none is.
IConversionService& ConversionService();
void SetConversionService(std::shared_ptr<IConversionService> Service);
void ResetConversionService();

// Registers with the conversion the hand-off of a new data file to the sequence's recorder group
// (its member keeps a copy of the .DAT). Called once at start-up.
void InstallConversionGroupHandoff();

// --- The progress window ---------------------------------------------------------------------

// The labels of the block statistics (message 0x404's targets).
enum class TRDLabel { TByteTxt, RByteTxt, TpacksTxt, RPacksTxt, ResentPacksTxt, RErrorsTxt, TTimetxt, RTimeTxt };

// What the worker asks of its progress window. Called on the GUI thread only.
class IRDWindow {
public:
    virtual ~IRDWindow() = default;
    virtual void AddLine(const QString& Text) = 0;
    // Replaces the last line (appends it when there is none).
    virtual void ReplaceLastLine(const QString& Text) = 0;
    // Enables or disables the block statistics captions.
    virtual void EnableBlockStats(bool Enabled) = 0;
    // Once the download's outcome is known the Cancel button is disabled and does nothing.
    virtual void EnableCancel(bool Enabled) = 0;
    virtual void SetLabel(TRDLabel Label, const QString& Text) = 0;
    virtual void SetProgressPosition(int Value) = 0;
    virtual void SetProgressMax(int Value) = 0;
    // Closes the modal window with Result (1 bytes came, 3 none).
    virtual void SetModalResult(int Result) = 0;
    // Text of a panel of the main window's status bar.
    virtual void SetStatusBar(const QString& Text, int Panel) = 0;
    // Empties the lines and the counts and sets the progress to 0 (before a run, never from the
    // worker).
    virtual void Clear() = 0;
    // Shows the window modally until SetModalResult; returns that result.
    virtual int ShowModal() = 0;
};

// The window RetrieveRecorderData shows. Without one, a window-less stand-in keeps the lines,
// sends status texts to the shell and waits in an event loop.
void SetRDWindow(IRDWindow* Window);
// Unregisters Window if it is the registered one.
void UnregisterRDWindow(IRDWindow* Window);
void ResetRDWindow();

// The worker's way to the window: each call copies its values and runs on the GUI thread
// (directly when the caller is already there), and returns at once.
class TData2PC_GuiUpdate {
public:
    static void AddLine(const QString& Text);
    static void ReplaceLastLine(const QString& Text);
    static void EnableBlockStats(bool Enabled);
    // Takes effect at once for RetrievalCancelAllowed; the button follows on the GUI thread.
    static void EnableCancel(bool Enabled);
    static void SetModalResult(int Result);
    static void SetLabel(TRDLabel Label, const QString& Text);
    static void SetProgressPosition(int Value);
    static void SetProgressMax(int Value);
    static void SetStatusBar(const QString& Text, int Panel);
    // The wait window ("Please Wait !").
    static void ShowWait(const QString& Text);
    static void HideWait();
};

// What the window's Cancel asks before it aborts: false from the download's outcome on, so that
// nothing can cut the write-back short.
bool RetrievalCancelAllowed();

// --- Entry and worker ------------------------------------------------------------------------

struct TRetrieveParams {
    uint8_t QuickRetrieve = 0;    // 200 bytes only, and stop after the download
    uint8_t UseUserByteCount = 0; // take RetrieveUserByteCount when RetrieveUserDefined
    int32_t BytesRetrieved = 0;   // result: the download's last progress position
    int32_t BytesRequested = 0;   // result: the progress maximum
    int ModalResult = 0;          // result: what the window was closed with
};

// Runs the retrieval on a worker behind the progress window; after the window closed and the
// worker has ended: the out-of-range summary, the event-log line, and the bytes retrieved.
int32_t RetrieveRecorderData(uint8_t UseUserByteCount, uint8_t QuickRetrieve);

// Whether the last RetrieveRecorderData converted what it retrieved: its data files and
// conversion report are new. False when its conversion failed (the box said why and the log has
// the box's text) or did not run; the files there are then an earlier conversion's, or none.
bool RetrievedDataConverted();

// The worker: a download progress sink that forwards to the window and keeps the progress
// maximum and position itself.
class Data2PCThread : public IDataStats {
public:
    explicit Data2PCThread(TRetrieveParams& Params) : Params(Params) {}
    ~Data2PCThread() override = default;

    // The whole run: DoWork inside the guard, then the results and the window's result.
    void Execute();
    virtual void DoWork() = 0;

    void SetRequestedBytes(const QString& Text) override;
    void SetReceivedBytes(const QString& Text) override;
    void SetRequestedPacks(const QString& Text) override;
    void SetReceiveErrors(const QString& Text) override;
    void SetResentPacks(const QString& Text) override;
    void SetReceivedPacks(const QString& Text) override;
    void SetElapsedTime(const QString& Text) override;
    void SetTotalTime(const QString& Text) override;
    int GetProgressMax() override { return progressMax_; }
    void SetProgressMax(int Value) override;
    void SetProgressPosition(int Value) override;
    int GetProgressPosition() override { return LastPosition; }

    TRetrieveParams& Params;
    int LastPosition = 0;

private:
    int progressMax_ = 0;
};

class TRetrieveData : public Data2PCThread {
public:
    using Data2PCThread::Data2PCThread;
    void DoWork() override;
};

// The worker's whole run on the calling thread (tests call it directly).
void RetrieveThreadProc(TRetrieveParams& Params);

// --- Keeping the previous files --------------------------------------------------------------

// Keeps an existing raw data file and its report (same name, ".MIT") under the first number n
// for which neither n#<name>.DAD nor n#<name>.MIT exists: "<folder>/n#<name>". True when there
// was nothing to keep or both were renamed; false otherwise, the old files then left where they
// were, with ErrorText the box's lines: the name that stopped it and why (a raw file, report or
// .part that is no regular file, a commit record not followed), and only when the keeping itself
// failed (no number up to 9999 free, a rename failed) "The previous data file could not be
// kept:" before them. The two renames are one step (CommitRenames, platform/FileCommit): a
// keeping a killed run left half done is completed or undone first.
bool BackupOldDadFile(const QString& DadFileName, QString* ErrorText = nullptr);

// Every variable of this module back to its start value. For tests.
void ResetData2PC();

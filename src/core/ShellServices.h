#pragma once
// What the recorder and conversion logic asks of the main window. The application registers
// its implementation at start; tests register a fake. Every call may come from a worker thread:
// the implementation brings it to the GUI thread.
#include "core/LoggerType.h"
#include <QString>
#include <cstdint>

// The main window's names of the connected recorder's files, set by the connect sequence.
struct TMainFormFiles {
    QString RecorderName; // the recorder the window shows
    QString RidFileName;
    QString MidFileName;
    QString RbdFileName;
    int SeqNr = 0; // the current sequence number
};

// The reconversion's numbered copy: whether the data converted last were a numbered copy,
// which file, and how many numbered copies the sequence has.
struct TNumberedCopyState {
    bool NumberedCopy = false;
    QString FileName;
    int CopyCount = 0;
};

class IShellServices {
public:
    virtual ~IShellServices() = default;
    // Marks the recorder off-line and enables the connect, new-type and select-recorder items.
    virtual void SetOffline() = 0;
    // Sets one panel of the main window's status bar; panel 3 refreshes the port panel instead.
    virtual void SetStatusText(int Panel, const QString& Text) = 0;
    // Makes TypeIndex the current model. From a worker this returns only once the change is done.
    virtual void ChangeRecorderType(TLoggerType TypeIndex, bool CloseChildren) = 0;
    // Opens a text file in a child viewer unless Skip; a missing file is reported to the user.
    virtual void ViewTextFile(const QString& FileName, bool Skip) = 0;
    // The data path with its trailing "/". Default: the program's writable root.
    virtual QString GetDataPath();
    // The application's title as the text reports head it. Default: the application name.
    virtual QString ApplicationTitle();

    // Members below have defaults (values kept here, nothing read or decoded) until the
    // main window overrides them.

    // Sets the data path; a trailing "/" is added when missing. GetDataPath's default
    // returns it once set.
    virtual void SetDataPath(const QString& Path);
    // The user-defined data folder (without trailing "/") and the path option that puts
    // each recorder in its own folder below it. Defaults: empty, false.
    virtual QString UserDataDir();
    virtual bool UserSubDir();
    // Folder of the recorders' backup images, without trailing "/". Default: <root>/RBD.
    virtual QString RbdDir();
    virtual TMainFormFiles& MainFormFiles();
    virtual TNumberedCopyState& NumberedCopyState();
    // Reads the recorder's settings file into the window's records (defaults when missing).
    virtual void ReadRecorderIni();
    // Reads the reconversion counter of the current sequence from that file.
    virtual void ReadSeqReconNr();
    // Decodes the measurement start of MidImage into the window's start time.
    virtual void DecodeMidStartTime(bool ShowErrors);
    // Decodes the sequence definition of MidImage and stores it as the settings of Kind.
    virtual void DecodeMidNmsSettings(uint8_t Kind, bool ShowErrors);
    // The main window's current measurement file (full name, .MID). Default: MainFormFiles().
    virtual QString MidFileName();
    // Writes the current recorder's settings file (data path, last retrieval, recent
    // measurements and the recorder's conversion choices). The error text (file and reason),
    // empty when saved; shows nothing. Default: writes nothing.
    virtual QString WriteRecorderIni();
    // Saves the recorder's conversion statistics settings into its settings file.
    virtual void WriteConversionStatistics();
    // Writes the application settings file (the retrieve options among them).
    virtual void WriteAppSettings();
    // Asks for a sequence kind (Param -1), runs the model's sequence dialog and, on OK, the
    // estimate (which sets NmsWeeklyUsage); true when the user confirmed a sequence.
    // Default: no dialog, false.
    virtual bool DefineMeasurementSequence(int& Mode, int Param);
    // Starts the running wizard again once it has ended (a wizard's "Repeat Wizard" step).
    // Default: nothing.
    virtual void RepeatWizard(const QString& WizardName);
    // Enables or disables the main window's "&Recorder" menu (an online frame holds it
    // disabled while it runs). Default: nothing.
    virtual void EnableRecorderMenu(bool Enabled);
};

// The registered implementation, or one that does nothing beyond clearing the on-line flag.
IShellServices& ShellServices();
void SetShellServices(IShellServices* services);
// Unregisters and clears the values the defaults keep.
void ResetShellServices();

// Any module marks the recorder off-line through this.
class TLogger {
public:
    static void SetOffline();
};

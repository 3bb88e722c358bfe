#pragma once
// Recording stand-ins for what the lower layers ask of the main window, one per seam, each
// registered for the life of the object that owns it. FakeShell bundles them all, as a test
// that runs a command through several seams needs them.
#include "conversion/MidDecoder.h"
#include "core/CurrentFiles.h"
#include "core/DataFolders.h"
#include "core/ShellWindow.h"
#include "operations/RecorderSettingsFiles.h"
#include "operations/SequenceWizards.h"

#include <QStringList>
#include <functional>
#include <vector>

// Clears the on-line flag like the real window and remembers every call.
class FakeShellWindow : public IShellWindow {
public:
    FakeShellWindow() { SetShellWindow(this); }
    ~FakeShellWindow() override { ResetShellWindow(); }

    void SetOffline() override;
    void SetStatusText(int Panel, const QString& Text) override { statusTexts.emplace_back(Panel, Text); }
    void ShowBatteryRemaining() override { ++batteryRemainingCalls; }
    void ChangeRecorderType(TLoggerType TypeIndex, bool CloseChildren) override;
    void ViewTextFile(const QString& FileName, bool Skip) override;
    void EnableRecorderMenu(bool Enabled) override { recorderMenuStates.push_back(Enabled); }

    int offlineCalls = 0;
    std::vector<std::pair<int, QString>> statusTexts;
    int batteryRemainingCalls = 0;
    std::vector<TLoggerType> typeChanges;
    // Runs after a type change is recorded (a test makes the model current there).
    std::function<void(TLoggerType)> onTypeChange;
    QStringList viewedFiles;
    std::vector<bool> recorderMenuStates; // every EnableRecorderMenu, in order
};

// The folders over what the test gives (dataPath, rbdDir; empty: the defaults).
class FakeDataFolders : public IDataFolders {
public:
    FakeDataFolders() { SetDataFolders(this); }
    ~FakeDataFolders() override { ResetDataFolders(); }

    QString GetDataPath() override;
    void SetDataPath(const QString& Path) override;
    QString UserDataDir() override { return userDataDir; }
    bool UserSubDir() override { return userSubDir; }
    QString RbdDir() override;

    QString dataPath;         // tests point it at a temporary folder (with a trailing "/")
    QStringList dataPathsSet; // every SetDataPath, as stored
    QString userDataDir;
    bool userSubDir = false;
    QString rbdDir; // empty: the default
};

class FakeCurrentFiles : public ICurrentFiles {
public:
    FakeCurrentFiles() { SetCurrentFiles(this); }
    ~FakeCurrentFiles() override { ResetCurrentFiles(); }

    TMainFormFiles& MainFormFiles() override { return files; }
    TNumberedCopyState& NumberedCopyState() override { return copyState; }

    TMainFormFiles files;
    TNumberedCopyState copyState;
};

// Counts the reads and writes; reads and writes nothing.
class FakeRecorderSettingsFiles : public IRecorderSettingsFiles {
public:
    FakeRecorderSettingsFiles() { SetRecorderSettingsFiles(this); }
    ~FakeRecorderSettingsFiles() override { ResetRecorderSettingsFiles(); }

    void ReadRecorderIni() override { ++readRecorderIniCalls; }
    void ReadSeqReconNr() override { ++readSeqReconNrCalls; }
    QString WriteRecorderIni() override {
        ++writeRecorderIniCalls;
        return {};
    }
    void WriteConversionStatistics() override { ++writeConversionStatisticsCalls; }
    void WriteAppSettings() override { ++writeAppSettingsCalls; }

    int readRecorderIniCalls = 0;
    int readSeqReconNrCalls = 0;
    int writeRecorderIniCalls = 0;
    int writeConversionStatisticsCalls = 0;
    int writeAppSettingsCalls = 0;
};

// Records the decoding asked for; decodes nothing.
class FakeMidDecoder : public IMidDecoder {
public:
    FakeMidDecoder() { SetMidDecoder(this); }
    ~FakeMidDecoder() override { ResetMidDecoder(); }

    void DecodeMidStartTime(bool ShowErrors) override { decodeStartTimeCalls.push_back(ShowErrors); }
    void DecodeMidNmsSettings(uint8_t Kind, bool ShowErrors) override {
        decodeNmsSettingsCalls.emplace_back(Kind, ShowErrors);
    }

    std::vector<bool> decodeStartTimeCalls;
    std::vector<std::pair<uint8_t, bool>> decodeNmsSettingsCalls;
};

class FakeSequenceWizards : public ISequenceWizards {
public:
    FakeSequenceWizards() { SetSequenceWizards(this); }
    ~FakeSequenceWizards() override { ResetSequenceWizards(); }

    bool DefineMeasurementSequence(int&, int Param) override {
        defineSequenceParams.push_back(Param);
        return defineSequenceResult;
    }
    void RepeatWizard(const QString& Name) override { repeatedWizards << Name; }

    std::vector<int> defineSequenceParams;
    bool defineSequenceResult = false;
    QStringList repeatedWizards;
};

// Every seam's fake, and the program title "Pantrell (test)" (applicationTitle).
class FakeShell : public FakeShellWindow,
                  public FakeDataFolders,
                  public FakeCurrentFiles,
                  public FakeRecorderSettingsFiles,
                  public FakeMidDecoder,
                  public FakeSequenceWizards {
public:
    FakeShell();
    ~FakeShell() override;
    // Registers every seam again (after a test reset them).
    void Register();

    QString applicationTitle = "Pantrell (test)";
};

// Unregisters every seam and clears the values their defaults keep.
void ResetShellSeams();

#pragma once
// A recording stand-in for the main window: clears the on-line flag like the real one and
// remembers every call. The file members work over the folder the test gives (dataPath).
#include "core/ShellServices.h"

#include <QStringList>
#include <functional>
#include <vector>

class FakeShellServices : public IShellServices {
public:
    FakeShellServices();
    ~FakeShellServices() override;

    void SetOffline() override;
    void SetStatusText(int Panel, const QString& Text) override;
    void ChangeRecorderType(TLoggerType TypeIndex, bool CloseChildren) override;
    void ViewTextFile(const QString& FileName, bool Skip) override;
    QString GetDataPath() override { return dataPath.isEmpty() ? IShellServices::GetDataPath() : dataPath; }
    QString ApplicationTitle() override { return applicationTitle; }

    void SetDataPath(const QString& Path) override;
    QString UserDataDir() override { return userDataDir; }
    bool UserSubDir() override { return userSubDir; }
    QString RbdDir() override { return rbdDir.isEmpty() ? IShellServices::RbdDir() : rbdDir; }
    TMainFormFiles& MainFormFiles() override { return files; }
    TNumberedCopyState& NumberedCopyState() override { return copyState; }
    void ReadRecorderIni() override { ++readRecorderIniCalls; }
    void ReadSeqReconNr() override { ++readSeqReconNrCalls; }
    void DecodeMidStartTime(bool ShowErrors) override { decodeStartTimeCalls.push_back(ShowErrors); }
    void DecodeMidNmsSettings(uint8_t Kind, bool ShowErrors) override {
        decodeNmsSettingsCalls.emplace_back(Kind, ShowErrors);
    }
    void WriteConversionStatistics() override { ++writeConversionStatisticsCalls; }
    void WriteAppSettings() override { ++writeAppSettingsCalls; }
    bool DefineMeasurementSequence(int&, int Param) override {
        defineSequenceParams.push_back(Param);
        return defineSequenceResult;
    }
    void RepeatWizard(const QString& Name) override { repeatedWizards << Name; }
    void EnableRecorderMenu(bool Enabled) override { recorderMenuStates.push_back(Enabled); }
    QString WriteRecorderIni() override {
        ++writeRecorderIniCalls;
        return {};
    }

    int offlineCalls = 0;
    std::vector<std::pair<int, QString>> statusTexts;
    std::vector<TLoggerType> typeChanges;
    // Runs after a type change is recorded (a test makes the model current there).
    std::function<void(TLoggerType)> onTypeChange;
    QStringList viewedFiles;
    QString dataPath; // tests point it at a temporary folder (with a trailing "/")
    QString applicationTitle = "Pantrell (test)";
    QStringList dataPathsSet; // every SetDataPath, as stored
    QString userDataDir;
    bool userSubDir = false;
    QString rbdDir; // empty: the default
    TMainFormFiles files;
    TNumberedCopyState copyState;
    int readRecorderIniCalls = 0;
    int readSeqReconNrCalls = 0;
    std::vector<bool> decodeStartTimeCalls;
    std::vector<std::pair<uint8_t, bool>> decodeNmsSettingsCalls;
    int writeConversionStatisticsCalls = 0;
    std::vector<int> defineSequenceParams;
    bool defineSequenceResult = false;
    QStringList repeatedWizards;
    int writeAppSettingsCalls = 0;
    std::vector<bool> recorderMenuStates; // every EnableRecorderMenu, in order
    int writeRecorderIniCalls = 0;
};

/*
 * Lets command code run without a real window by implementing three view interfaces in memory.
 * Most overrides note the call in a list or counter, and those that must answer return a field the
 * test can preset. The defaults let a command go through: results are true and error texts empty.
 * Lists and counters are never cleared here, so a test that runs several commands on one object
 * sees the sum of them.
 */
#pragma once
// A main window for the command logic: records what the commands do to it and answers the
// questions from fields the test sets.
#include "app/MainWindowState.h"
#include "app/PortCommands.h"
#include "app/RecorderCommands.h"

#include <QStringList>
#include <utility>
#include <vector>

// Calls through any of the three interfaces land in the same object. Order is kept within one
// list, but not between two different lists.
class RecordingShellView : public IRecorderShellView, public IPortCommandView, public IStartupQuestionView {
public:
    void SetStatusText(int Panel, const QString& Text) override { status.emplace_back(Panel, Text); }
    // Only the last caption is kept, unlike the status texts.
    void SetCaption(const QString& Caption) override { caption = Caption; }
    void SetRecorderFileItemsEnabled(bool Enabled) override { itemsEnabled.push_back(Enabled); }
    void ViewTextFile(const QString& FileName) override { viewed << FileName; }
    void ViewDataFile(const QString& FileName, int Kind) override { dataViews.emplace_back(FileName, Kind); }
    // Joins both arguments into one entry: prefix "A" with file "x.dat" is recorded as "A:x.dat".
    void UpdateRecentMenu(const QString& Prefix, const QString& FileName) override { recent << Prefix + ':' + FileName; }
    void ClearRecentMeasurements() override { ++recentCleared; }
    void RefreshRecentMeasurementsMenu() override { ++recentRefreshed; }
    // Touches no disk; the folder name is only recorded.
    bool EnsureDirectory(const QString& Folder) override {
        ensured << Folder;
        return ensureResult;
    }
    bool CheckComConnection() override {
        ++comChecks;
        return comResult;
    }
    // Remember is written whatever the answer is, so a test can combine "no" with "remember".
    bool AskRemember(const QString& Text, bool& Remember) override {
        asked << Text;
        Remember = rememberAnswer;
        return yesAnswer;
    }
    void ReadRecorderIni() override { ++iniReads; }
    // The count rises even when an error text is preset, so failed attempts are counted too.
    QString WriteRecorderIni() override {
        ++iniWrites;
        return iniWriteError;
    }
    void WriteAppSettings() override { ++appWrites; }
    QString ArchiveConvertedFiles() override {
        ++archives;
        return archiveError;
    }
    bool ViewAfterRetrieval() override { return viewAfter; }
    bool MultiStartMode() override { return multiStart; }
    // multiStart is both answer and record: a command's call overwrites the test's preset, and
    // MultiStartMode returns the new value from then on.
    void SetMultiStartMode(bool On) override { multiStart = On; }
    QString MultiStartConfirmText() override { return QStringLiteral("multi"); }
    QString StartConfirmText() override { return QStringLiteral("start settings"); }
    bool StartRecorderNms() override {
        ++starts;
        return startResult;
    }
    // IPortCommandView
    void ShowPortStatus() override { ++portStatusShown; }
    // Returns at once, so tests do not wait.
    void Pause(int Ms) override { pauses.push_back(Ms); }
    // IStartupQuestionView
    bool HasConnectionWizard() override { return hasWizard; }
    void WriteStartupValue(int Value) override { startupWrites.push_back(Value); }
    void RunConnectionWizard() override { ++wizardRuns; }
    void OpenRecorderPort() override { ++portOpens; }

    // Answers.
    bool ensureResult = true;
    bool comResult = true;
    bool yesAnswer = true;
    bool rememberAnswer = false;
    QString iniWriteError;
    QString archiveError;
    bool viewAfter = false;
    bool multiStart = false;
    bool startResult = true;
    bool hasWizard = true;

    // Records.
    std::vector<std::pair<int, QString>> status;
    QString caption;
    std::vector<bool> itemsEnabled;
    QStringList viewed;
    std::vector<std::pair<QString, int>> dataViews;
    QStringList recent;
    int recentCleared = 0;
    int recentRefreshed = 0;
    QStringList ensured;
    int comChecks = 0;
    QStringList asked;
    int iniReads = 0;
    int iniWrites = 0;
    int appWrites = 0;
    int archives = 0;
    int starts = 0;
    int portStatusShown = 0;
    std::vector<int> pauses;
    std::vector<int> startupWrites;
    int wizardRuns = 0;
    int portOpens = 0;

    // Panel 2's texts in order.
    QStringList Panel2() const {
        // Repeated texts stay separate entries: (1, "a"), (2, "b"), (2, "b") gives "b", "b".
        QStringList texts;
        for (const auto& [panel, text] : status)
            if (panel == 2)
                texts << text;
        return texts;
    }
};

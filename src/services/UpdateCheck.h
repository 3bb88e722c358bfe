#pragma once
// The update check: one list per source from the configured update server, what is newer offered
// in the selection window, the chosen files downloaded and installed by their source. Nothing
// is contacted while no server is configured ("Update"/"Server").
#include "services/UpdateSelection.h"
#include "services/UpdateUtils.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

class Registry;

struct rUpdateInfo {
    QString Title;
    std::function<bool(const QStringList& Lines, RArrayOfFile& Files)> ParseList;
    QString BaseUrl; // ends with "/"
    QString ListFile;
    std::function<void(const QByteArray& Data, const QString& FileName, int32_t FileDate)> Install;
};

// The selection window shown modally over the selection; true on OK. The window layer
// registers it; without one nothing is chosen.
using TShowUpdateSelection = std::function<bool(TUpdateSelection& Selection)>;
void SetUpdateSelectionView(TShowUpdateSelection View);

// Boxes of the check (captions and texts as shown).
inline const QString SelectDownloadFilesMessage = QStringLiteral("Quenby_SelectDownloadFiles");
inline const QString UpdateCompleteMessage = QStringLiteral("Quenby_UpdateComplete");

class tUpdate {
public:
    tUpdate();
    virtual ~tUpdate();

    virtual rUpdateInfo GetSource(int Index) const = 0;
    virtual int SourceCount() const = 0;
    virtual void CheckForUpdates(bool Silent);

    bool Running() const { return running_; }
    bool RestartNeeded() const { return restartNeeded_; }
    bool CanUpdate() const;

    // The selection the lists fill (the window shows it).
    TUpdateSelection& Selection() { return selection_; }

    // Handlers of the two messages (GUI thread).
    void OnSelectDownloadFiles(const QString& ErrorText);
    void OnUpdateComplete(const QString& ErrorText);
    // Callback of the list downloads (download thread).
    void OnUpdateListReceived(const QByteArray* Data, const QString& FileName, int32_t Id);

    // The program-wide instance (null before StartUpdateCheck).
    static tUpdate* Instance();

protected:
    // Called by the program package's installer (download thread).
    void noteSavedPackage(const QString& Path) const;
    // The size the list gave for a file (0: unknown).
    int32_t listedSize(const QString& FileName) const;

    QString webAddress_;

private:
    bool running_ = false;
    bool restartNeeded_ = false;
    bool silent_ = false;
    TUpdateSelection selection_;
    // Written on the download thread, read on the GUI thread after the run's message.
    mutable std::mutex mutex_;
    int listsReceived_ = 0;
    int listsSkipped_ = 0;
    bool filesSkipped_ = false;
    mutable QString savedPackage_;
    QHash<QString, int32_t> sizes_;
};

class tSxUpdate : public tUpdate {
public:
    // Server: "http://host:port" (no trailing "/"); Edition: the edition's name.
    tSxUpdate(Registry& Settings, const QString& Server, const QString& Edition, const QString& Web);
    rUpdateInfo GetSource(int Index) const override;
    int SourceCount() const override { return 3; }
    void CheckForUpdates(bool Silent) override;

private:
    Registry& settings_;
    QString server_;
    QString edition_;
};

// Start-up: makes the instance and runs the silent check when "Update"/"Check" asks for it.
// Nothing happens without "Update"/"Server".
void StartUpdateCheck(Registry& Settings);
// Help > "Check for Updates".
void CheckForUpdatesCommand(Registry& Settings);
// Ends the instance (the program's end; tests).
void EndUpdateCheck();

// The check's schedule: "Check" 2 always, 1 when Days have passed since Last, 0 never.
bool UpdateCheckDue(int Check, int Last, int Days, int Today);
// Today's day number (whole days since 1899-12-30).
int TodayDayNumber();

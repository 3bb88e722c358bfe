/*
 * Checks a configured server for newer files and downloads the ones the user picks. It works in
 * two runs: the first fetches one list per source and fills the selection tree, and its end
 * message opens the selection window; the second fetches the checked files, and its end message
 * reports the outcome. Download callbacks work on another thread, so they reach the tree through
 * queued calls and share counters, sizes and the saved package's path under a mutex. A source's
 * index ties the two runs together, as it is also its group's position in the tree.
 */
#include "services/UpdateCheck.h"

#include "core/EventLog.h"
#include "core/ExternalMessages.h"
#include "core/VornMessage.h"
#include "core/VornUtils.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/DateTime.h"
#include "platform/Registry.h"
#include "services/MultiDownloader.h"
#include "services/UpdateLists.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <cmath>

namespace {

// Built on first use, so a view can be registered whatever the order in which static objects are
// initialised.
TShowUpdateSelection& selectionView() {
    static TShowUpdateSelection v;
    return v;
}

std::unique_ptr<tUpdate>& instance() {
    static std::unique_ptr<tUpdate> i;
    return i;
}

tUpdate* current = nullptr;
// Becomes null by itself when the run object is destroyed, so the destructor can tell whether a
// run is still there to be stopped.
QPointer<tMultiDownloader> activeRun;

// Starts one run and remembers it for the destructor. Message names the registered message that
// carries on afterwards: the selection after the lists, the report after the files.
void startRun(const QString& Caption, const QString& Message, bool Silent, Xray Groups) {
    activeRun = tMultiDownloader::Start(Caption, Message, Silent, std::move(Groups));
}

// On the GUI thread, carrying values only.
void onGuiThread(std::function<void()> F) {
    // The application object is the context, so F runs in that object's thread from its event
    // loop, in the order of posting. Without an application object F is dropped.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(F), Qt::QueuedConnection);
}

} // namespace

void SetUpdateSelectionView(TShowUpdateSelection View) { selectionView() = std::move(View); }

// --- tUpdate ----------------------------------------------------------------------------------

tUpdate::tUpdate() {
    // The handlers registered here capture this, so each needs its counterpart in the destructor.
    current = this;
    tExternalMessages::RegisterMessage(SelectDownloadFilesMessage,
                                       [this](const QVariant& v) { OnSelectDownloadFiles(v.toString()); });
    tExternalMessages::RegisterMessage(UpdateCompleteMessage, [this](const QVariant& v) { OnUpdateComplete(v.toString()); });
    tExternalMessages::RegisterMessage(UpdateGuiListMessage,
                                       [this](const QVariant& v) { selection_.AppendChangeLog(v.toStringList()); });
}

tUpdate::~tUpdate() {
    // The run's callbacks capture this and lock mutex_, so the thread must have ended before the
    // members are destroyed. Cancel comes first to keep the wait short.
    if (activeRun) {
        activeRun->Cancel();
        activeRun->wait();
    }
    tExternalMessages::UnregisterMessage(SelectDownloadFilesMessage);
    tExternalMessages::UnregisterMessage(UpdateCompleteMessage);
    tExternalMessages::UnregisterMessage(UpdateGuiListMessage);
    // A newer instance may have taken over the pointer since; it is cleared only while it still
    // names this one.
    if (current == this)
        current = nullptr;
}

tUpdate* tUpdate::Instance() { return current; }

bool tUpdate::CanUpdate() const {
    // "updates/" and "Hlp/" live in the data root: a file we may create there is enough. A
    // temporary of the program's own naming, which the next run sweeps if a kill leaves it.
    const THeldTemporary probe = CreateTemporaryBeside(AppPaths::filePath(QStringLiteral(".update-rights")));
    if (probe.isNull())
        return false;
    QFile::remove(probe.path());
    return true;
}

void tUpdate::CheckForUpdates(bool Silent) {
    if (!CanUpdate()) {
        VornMessageBox(QStringLiteral("Administrator rights are needed to update\rPlease follow update instructions at ") +
                           webAddress_,
                       QString(), MB_OK | MB_ICONWARNING);
        return;
    }
    // running_ stays set from here through both runs and the selection window, so a second request
    // in between does nothing. Each path that ends the check has to clear it, or later checks
    // would return here.
    if (running_)
        return;
    running_ = true;
    silent_ = Silent;
    selection_.Reset();
    {
        // Reset before the run starts, as its callbacks count on from these values. A path left
        // from an earlier check would otherwise be reported as saved by this one.
        std::lock_guard lock(mutex_);
        listsReceived_ = 0;
        listsSkipped_ = 0;
        filesSkipped_ = false;
        savedPackage_.clear();
        sizes_.clear();
    }
    Xray groups;
    for (int i = 0; i < SourceCount(); ++i) {
        const rUpdateInfo source = GetSource(i);
        X g;
        g.Title = source.Title;
        g.BaseUrl = source.BaseUrl;
        // One file per group means one callback per source, which is what lets
        // OnUpdateListReceived use its count of calls as the source index.
        g.Files = {source.ListFile};
        g.Ids = {0};
        g.Callback = [this](const QByteArray* Data, const QString& FileName, int32_t Id) {
            OnUpdateListReceived(Data, FileName, Id);
        };
        g.EncodeSpaces = true;
        groups.push_back(std::move(g));
    }
    startRun(QStringLiteral("Checking for Updates"), SelectDownloadFilesMessage, Silent, std::move(groups));
}

void tUpdate::OnUpdateListReceived(const QByteArray* Data, const QString&, int32_t) {
    int index = 0;
    {
        std::lock_guard lock(mutex_);
        // The number of lists received before this one is the source index: the first call gets 0,
        // the second 1. It advances for a skipped list too, or the following lists would go to the
        // wrong parser. This relies on lists being delivered in the order of the groups.
        index = listsReceived_++;
        if (!Data)
            ++listsSkipped_;
    }
    const rUpdateInfo source = GetSource(index);
    // Queued ahead of the files, because AddFile names no group. It is added even for a list that
    // failed or is empty, so that group i in the tree remains source i.
    onGuiThread([this, title = source.Title] { selection_.Tree.AddGroup(title); });
    // A skipped list reaches the parser as an empty set of lines.
    const QStringList lines = Data ? SplitAtChar(QString::fromLatin1(*Data), u'\r') : QStringList();
    RArrayOfFile files;
    if (!source.ParseList || !source.ParseList(lines, files))
        return;
    for (const TFile& f : files) {
        {
            // Kept for the second run, which compares each download with its listed size. The key
            // is the bare file name, so a name listed twice keeps the later size.
            std::lock_guard lock(mutex_);
            sizes_.insert(f.Name, f.Size);
        }
        // Version holds a date-time here; the tree gets it as a file date, with 0 standing for
        // none.
        const int32_t date = f.Version > 0 ? DateTimeToFileDate(f.Version) : 0;
        onGuiThread([this, f, date] { selection_.Tree.AddFile(f.Name, date, f.Depends, f.Size); });
    }
}

void tUpdate::OnSelectDownloadFiles(const QString& ErrorText) {
    // With nothing to offer, the check ends here. A failure is told apart from being up to date by
    // the run's error text or by at least one skipped list; in a silent check it goes to the event
    // log instead of a box.
    if (selection_.Tree.FileCount() == 0) {
        int skipped = 0;
        {
            std::lock_guard lock(mutex_);
            skipped = listsSkipped_;
        }
        if (!ErrorText.isEmpty() || skipped > 0) {
            const QString text = ErrorText.isEmpty() ? QStringLiteral("No update list could be read") : ErrorText;
            if (silent_)
                EventLog::Write(QStringLiteral("Update check: ") + text);
            else
                ThreadSafeMessageBox(QStringLiteral("Update error"), QStringLiteral("An error occured\r") + text,
                                     MB_OK | MB_ICONERROR | MB_SETFOREGROUND, false);
        } else {
            ThreadSafeMessageBox(QString(), QStringLiteral("No updates available"), MB_OK | MB_ICONINFORMATION, false);
        }
        running_ = false;
        return;
    }
    // No registered view counts as a cancelled selection.
    if (!selectionView() || !selectionView()(selection_)) {
        running_ = false;
        return;
    }
    Xray groups;
    // Unchecked groups are passed over without shifting the others, as the source is looked up by
    // the tree position i and not by the number of groups queued.
    for (int i = 0; i < selection_.Tree.GroupCount() && i < SourceCount(); ++i) {
        const TSelectionGroup& group = selection_.Tree.Group(i);
        if (!group.IsChecked())
            continue;
        const rUpdateInfo source = GetSource(i);
        X g;
        g.Title = source.Title;
        g.BaseUrl = source.BaseUrl;
        g.EncodeSpaces = true;
        for (const TSelectionFile& f : group.Files)
            if (f.Checked) {
                // Files and Ids grow in step: the Id travels with its file and comes back to the
                // callback as Date.
                g.Files << f.Name;
                g.Ids.push_back(f.Date);
            }
        g.Callback = [this, install = source.Install](const QByteArray* Data, const QString& FileName, int32_t Date) {
            // A null Data marks a skipped file; it is only noted, and turns the final report into
            // "Update incomplete".
            if (!Data) {
                std::lock_guard lock(mutex_);
                filesSkipped_ = true;
                return;
            }
            // Tested before the installer gets the data: with 5000 listed and 4980 received, the
            // throw keeps Install from running. A listed size of 0 means unknown and skips the
            // test.
            const int32_t size = listedSize(FileName);
            if (size > 0 && Data->size() != size)
                throw AppError(FileName + QStringLiteral(": received ") + QString::number(Data->size()) +
                               QStringLiteral(" bytes, the list gives ") + QString::number(size));
            if (install)
                install(*Data, FileName, Date);
        };
        groups.push_back(std::move(g));
    }
    // Not silent even after a silent check, since the user has by now chosen files in the window.
    startRun(QStringLiteral("Receiving Updates"), UpdateCompleteMessage, false, std::move(groups));
}

void tUpdate::OnUpdateComplete(const QString& ErrorText) {
    running_ = false;
    bool skipped = false;
    QString package;
    {
        std::lock_guard lock(mutex_);
        skipped = filesSkipped_;
        package = savedPackage_;
    }
    const QString saved = package.isEmpty() ? QString()
                                            : QStringLiteral("\rThe new version was saved as ") +
                                                  QDir::toNativeSeparators(package) +
                                                  QStringLiteral(", to be installed by hand");
    // Three outcomes: no error and nothing skipped is complete; a skipped file or a cancelled run
    // is incomplete; other error text is shown as an error. A saved package is mentioned in all
    // three, as it may have been stored before the run broke off.
    if (ErrorText.isEmpty() && !skipped)
        ThreadSafeMessageBox(QStringLiteral("Update complete"), QStringLiteral("Selected files have been updated ") + saved,
                             MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND, false);
    else if (ErrorText.isEmpty() || ErrorText == UpdateCanceledText)
        ThreadSafeMessageBox(QStringLiteral("Update incomplete"), QStringLiteral("Not all files were updated ") + saved,
                             MB_OK | MB_ICONWARNING | MB_SETFOREGROUND, false);
    else
        ThreadSafeMessageBox(QStringLiteral("Update error"), QStringLiteral("An error occured\r") + ErrorText + saved,
                             MB_OK | MB_ICONERROR | MB_SETFOREGROUND, false);
}

// Const because the installer callback made in the const GetSource holds a const pointer;
// savedPackage_ and mutex_ are mutable for that reason. A second call replaces the first path.
void tUpdate::noteSavedPackage(const QString& Path) const {
    std::lock_guard lock(mutex_);
    savedPackage_ = Path;
}

int32_t tUpdate::listedSize(const QString& FileName) const {
    std::lock_guard lock(mutex_);
    return sizes_.value(FileName, 0);
}

// --- tSxUpdate --------------------------------------------------------------------------------

tSxUpdate::tSxUpdate(Registry& Settings, const QString& Server, const QString& Edition, const QString& Web)
    : settings_(Settings), server_(Server), edition_(Edition) {
    webAddress_ = Web;
    // The URLs below add their own slash, so all trailing ones are dropped; a value ending in two
    // loses both.
    while (server_.endsWith(u'/'))
        server_.chop(1);
}

// The case order is the order of the groups in the window and of the list downloads. For an
// edition "Ed" the base ends in "/updates/Ed/" and the program list is "Ed_Log.txt".
rUpdateInfo tSxUpdate::GetSource(int Index) const {
    rUpdateInfo s;
    const QString editionBase = server_ + QStringLiteral("/updates/") + edition_ + u'/';
    switch (Index) {
    case 0:
        s.Title = QStringLiteral("Unzip");
        // Install stays unset for this source, so its downloads are checked for size and passed to
        // no installer.
        s.ParseList = ParseUnzipList;
        s.BaseUrl = server_ + QStringLiteral("/updates/Unzip/");
        s.ListFile = QStringLiteral("OK.txt");
        break;
    case 1:
        s.Title = QStringLiteral("Application - Recommended update");
        s.ParseList = [edition = edition_](const QStringList& Lines, RArrayOfFile& Files) {
            return ParseProgramList(Lines, Files, edition, GetFileVersionText());
        };
        s.BaseUrl = editionBase;
        s.ListFile = edition_ + QStringLiteral("_Log.txt");
        s.Install = [self = this](const QByteArray& Data, const QString& FileName, int32_t Date) {
            self->noteSavedPackage(InstallProgramPackage(Data, FileName, Date));
        };
        break;
    default:
        s.Title = QStringLiteral("Help - Optional updates");
        s.ParseList = ParseHelpList;
        s.BaseUrl = editionBase;
        s.ListFile = edition_ + QStringLiteral("_hlp.txt");
        s.Install = InstallHelpFile;
        break;
    }
    return s;
}

void tSxUpdate::CheckForUpdates(bool Silent) {
    // Written first, also when the check then refuses or one is already running.
    settings_.WriteInteger(QStringLiteral("Update"), QStringLiteral("Last"), TodayDayNumber());
    tUpdate::CheckForUpdates(Silent);
}

// --- Start-up and the menu ----------------------------------------------------------------------

int TodayDayNumber() { return static_cast<int>(std::floor(Now())); }

bool UpdateCheckDue(int Check, int Last, int Days, int Today) {
    // With Check 1, Last 45000 and Days 30, the check is due from day 45030 on. A Last of 0, the
    // default when none is stored, makes it due at once.
    return Check == 2 || (Check == 1 && Today >= Last + Days);
}

namespace {

// Owned here and referenced by the instance, so it must outlive it.
Registry* settingsCopy = nullptr;

tUpdate* ensureInstance(Registry& Settings) {
    const QString server = Settings.ReadString(QStringLiteral("Update"), QStringLiteral("Server"), QString()).trimmed();
    if (server.isEmpty())
        return nullptr;
    // Server, edition and web address are taken only when the instance is created; a changed
    // server applies after EndUpdateCheck. An emptied server setting still stops the callers at
    // once.
    if (!instance()) {
        delete settingsCopy;
        settingsCopy = new Registry(Settings);
        instance() = std::make_unique<tSxUpdate>(
            *settingsCopy, server, Settings.Edition(),
            Settings.ReadString(QStringLiteral("Update"), QStringLiteral("Web"), QString()));
    }
    return instance().get();
}

} // namespace

void StartUpdateCheck(Registry& Settings) {
    tUpdate* update = ensureInstance(Settings);
    if (!update)
        return;
    const int check = Settings.ReadInteger(QStringLiteral("Update"), QStringLiteral("Check"), 2);
    const int last = Settings.ReadInteger(QStringLiteral("Update"), QStringLiteral("Last"), 0);
    // Kept within 1 to 90: a stored 0 counts as 1 day, a stored 400 as 90.
    const int days = std::clamp(Settings.ReadInteger(QStringLiteral("Update"), QStringLiteral("Days"), 30), 1, 90);
    if (UpdateCheckDue(check, last, days, TodayDayNumber()))
        update->CheckForUpdates(true);
}

void CheckForUpdatesCommand(Registry& Settings) {
    tUpdate* update = ensureInstance(Settings);
    if (!update) {
        ThreadSafeMessageBox(QString(), QStringLiteral("No update server is configured"), MB_OK | MB_ICONINFORMATION,
                             false);
        return;
    }
    update->CheckForUpdates(false);
}

void EndUpdateCheck() {
    // The instance goes first because it holds a reference to settingsCopy. Nulling the pointer
    // afterwards lets ensureInstance delete it again harmlessly and start afresh.
    instance().reset();
    delete settingsCopy;
    settingsCopy = nullptr;
}

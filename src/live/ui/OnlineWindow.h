#pragma once
// The common window of the polling routines: the running list of samples (M), the column
// labels, "Quit" and "Close". While polling it is application-modal, so nothing else reaches
// the port or closes the main window; after "Quit" it stays open, not modal, with its list.
#include "core/ui/MasterForm.h"
#include "live/OnlineSession.h"

#include <QPointer>
#include <QVector>

class QLabel;
class QPushButton;
class QTextEdit;

class TOnlineWindowBase : public TMasterForm, public IOnlineWindowView {
    Q_OBJECT
public:
    explicit TOnlineWindowBase(const QString& Caption, int LabelCount, QWidget* Parent = nullptr);

    QTextEdit* M = nullptr;
    QVector<QLabel*> Labels; // Label2, Label3, Label5, ...
    QPushButton* CancelBtn = nullptr; // "Quit"
    QPushButton* Clbut = nullptr;     // "Close"

    void SetColumnLabels(const QStringList& L) override;
    void ClearMemo() override;
    void AddMemoLine(const QString& Line) override;
    void SetRunning(bool Running) override;

    // Runs the session in this window: shown, polled until "Quit"; the window stays open.
    bool RunSession(TOnlineSessionParts Parts);
    QString LastError() const { return lastError_; }

protected:
    void closeEvent(QCloseEvent* E) override;
    void reject() override;

private:
    void CancelBtnClick();
    void ClbutClick();

    TOnlineSession* session_ = nullptr;
    QString lastError_;
};

// The seven routines: on the GUI thread with the recorder on-line and its port open; each
// polls in its window until "Quit" and returns True when the last poll was good. The files
// are named from the main window's measurement and recorder files.
bool RunOnlineTemp();
bool RunOnlineLoad();
bool RunOnline3D();
bool RunOnlineTempDepth();
bool RunOnlineTempLight();
bool RunOnlineMoorlinCtd();
bool RunOnlineCtd();

// The ".ONL" the last run of any routine or frame wrote (empty before the first).
QString LastOnlineFileName();
void SetLastOnlineFileName(const QString& FileName);

// The routine's run with the exchange and RAM clear given (tests replace the link).
bool RunOnlineRoutine(TOnlineRoutine Routine, TPoller::TExchange Exchange, std::function<bool()> ClearRam);
// The window the routine runs in (created on first use; kept while open).
TOnlineWindowBase* OnlineWindowFor(TOnlineRoutine Routine);

/*
 * Runs a polling routine in its window and remembers the name of its output file. RunOnlineRoutine
 * gathers the set-up, poll spec, file names and exchange into one parts object and hands it to
 * RunSession, which runs a session with the window as its view and returns when that ends.
 * Meanwhile the buttons and the window's close act on the session through session_, which is null
 * between runs. Each routine has its own window, reused while it lives.
 */
#include "live/ui/OnlineWindow.h"

#include "conversion/ConversionSettings.h"
#include "core/CurrentFiles.h"
#include "core/CurrentLogger.h"
#include "live/OnlineLink.h"
#include "live/ui/MoorlinCTDonline.h"
#include "live/ui/OnLMeas.h"
#include "live/ui/OnlCMeas.h"
#include "live/ui/OnlCTD.h"
#include "live/ui/OnlWMeas.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

TOnlineWindowBase::TOnlineWindowBase(const QString& Caption, int LabelCount, QWidget* Parent) : TMasterForm(Parent) {
    setWindowTitle(Caption);
    auto* layout = new QVBoxLayout(this);
    auto* labels = new QHBoxLayout;
    static const char* names[] = {"Label2", "Label3", "Label5", "Label6", "Label7"};
    // Stops at five, the length of the name list. A count of 1 gives just Label2; 5 gives Label2
    // to Label7, where there is no Label4.
    for (int i = 0; i < LabelCount && i < 5; ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(names[i]));
        labels->addWidget(l);
        Labels << l;
    }
    labels->addStretch();
    layout->addLayout(labels);
    M = new QTextEdit(this);
    M->setObjectName(QStringLiteral("M"));
    M->setReadOnly(true);
    M->setMinimumSize(420, 260);
    layout->addWidget(M);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    CancelBtn = new QPushButton(QStringLiteral("Quit"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    Clbut = new QPushButton(QStringLiteral("Close"), this);
    Clbut->setObjectName(QStringLiteral("Clbut"));
    buttons->addWidget(CancelBtn);
    buttons->addWidget(Clbut);
    layout->addLayout(buttons);
    connect(CancelBtn, &QPushButton::clicked, this, &TOnlineWindowBase::CancelBtnClick);
    connect(Clbut, &QPushButton::clicked, this, &TOnlineWindowBase::ClbutClick);
}

void TOnlineWindowBase::SetColumnLabels(const QStringList& L) {
    // Goes by the labels, not the texts: with three labels and two texts the third label is
    // blanked, and surplus texts are dropped.
    for (int i = 0; i < Labels.size(); ++i)
        Labels[i]->setText(i < L.size() ? L[i] : QString());
}

void TOnlineWindowBase::ClearMemo() { M->clear(); }

void TOnlineWindowBase::AddMemoLine(const QString& Line) { M->append(Line); }

void TOnlineWindowBase::SetRunning(bool Running) {
    Clbut->setEnabled(!Running);
    CancelBtn->setEnabled(Running);
    if (Running) {
        // Qt applies a new modality to a visible window only once it is hidden and shown again, so
        // both branches hide before they change it.
        if (isVisible())
            hide();
        setWindowModality(Qt::ApplicationModal);
        show();
    } else {
        hide();
        setWindowModality(Qt::NonModal);
        show();
    }
}

bool TOnlineWindowBase::RunSession(TOnlineSessionParts Parts) {
    TOnlineSession session(std::move(Parts), *this);
    // The session is a local, so this pointer has to be null again before the function returns;
    // the handlers test it to tell whether a run is on.
    session_ = &session;
    const bool ok = session.Run();
    // Copied out because the session and its text are gone after the return, while LastError may
    // be asked later.
    lastError_ = session.ErrorText();
    session_ = nullptr;
    return ok;
}

void TOnlineWindowBase::CancelBtnClick() {
    if (session_)
        session_->Quit();
}

void TOnlineWindowBase::ClbutClick() {
    close();
}

void TOnlineWindowBase::closeEvent(QCloseEvent* E) {
    // Closing while polling ends the run at once; its files keep what was written.
    if (session_)
        session_->Stop();
    E->accept();
}

void TOnlineWindowBase::reject() {
    // During a run a reject stops the session but leaves the window open; only without one does
    // the base get to dismiss it.
    if (session_) {
        session_->Stop();
        return;
    }
    TMasterForm::reject();
}

namespace {

QString lastOnlineFile;

QPointer<TOnlineWindowBase>& slot(TOnlineRoutine r) {
    // One slot per routine, indexed by the enum's value, so the values must stay within 0 to 6.
    // Temp and Load share a class but not a window.
    static QPointer<TOnlineWindowBase> windows[7];
    return windows[static_cast<int>(r)];
}

// A new routine needs a case here and room in the array above, since OnlineWindowFor uses the
// result at once.
TOnlineWindowBase* create(TOnlineRoutine r) {
    switch (r) {
    case TOnlineRoutine::Temp:
    case TOnlineRoutine::Load:
        return new TOnLMeasForm;
    case TOnlineRoutine::ThreeD:
        return new TOnLMeas3DForm;
    case TOnlineRoutine::TempDepth:
        return new TOnlCMeasForm;
    case TOnlineRoutine::TempLight:
        return new TOnlWMeasForm;
    case TOnlineRoutine::MoorlinCtd:
        return new TMoorlinCTDonlineForm;
    case TOnlineRoutine::Ctd:
        return new TOnlCTDForm;
    }
    return nullptr;
}

} // namespace

TOnlineWindowBase* OnlineWindowFor(TOnlineRoutine Routine) {
    QPointer<TOnlineWindowBase>& w = slot(Routine);
    if (!w) {
        w = create(Routine);
        // Closing deletes the window, which nulls its QPointer slot, so the next call builds a
        // fresh one.
        w->setAttribute(Qt::WA_DeleteOnClose);
    }
    return w;
}

QString LastOnlineFileName() {
    return lastOnlineFile;
}

void SetLastOnlineFileName(const QString& FileName) {
    lastOnlineFile = FileName;
}

bool RunOnlineRoutine(TOnlineRoutine Routine, TPoller::TExchange Exchange, std::function<bool()> ClearRam) {
    if (Routine == TOnlineRoutine::MoorlinCtd)
        ConversionSettings().OnlineAsBin = true; // the CTD's words are shown raw; the option stays on
    TOnlineSessionParts parts;
    parts.Setup = CurrentOnlineRunSetup(Routine);
    LoadOnlineCalibration(parts.Setup);
    const int model = CurrentLogger ? static_cast<int>(CurrentLogger->GetLoggerType()) : 0;
    const int serial = CurrentLogger ? static_cast<int>(CurrentLogger->SerialNumber) : 0;
    const int firmware = CurrentLogger ? CurrentLogger->Firmware : 0;
    parts.Spec = OnlinePollSpec(Routine, model, serial);
    parts.Names = OnlineFileNames(Routine, CurrentFiles().MidFileName(), CurrentFiles().MainFormFiles().RidFileName);
    // A copy for the default exchange to capture, as parts itself is moved into the session below.
    const TOnlinePollSpec spec = parts.Spec;
    // An empty Exchange, as the seven RunOnline functions pass, selects the real link.
    parts.Exchange = Exchange ? std::move(Exchange)
                              : TPoller::TExchange([spec](std::vector<uint8_t>& a) { return OnlineExchange(spec, a); });
    // For a model that needs no clear, parts.ClearRam stays empty even when the caller gave one.
    if (OnlineClearsRam(Routine, model)) {
        const bool unacked = OnlineRamClearUnacked(Routine, model, serial, firmware);
        parts.ClearRam = ClearRam ? std::move(ClearRam) : std::function<bool()>([unacked] { return OnlineClearRam(unacked); });
    }
    // Set before the run, so the name is there even if the run fails.
    lastOnlineFile = parts.Names.Onl;
    return OnlineWindowFor(Routine)->RunSession(std::move(parts));
}

bool RunOnlineTemp() { return RunOnlineRoutine(TOnlineRoutine::Temp, {}, {}); }
bool RunOnlineLoad() { return RunOnlineRoutine(TOnlineRoutine::Load, {}, {}); }
bool RunOnline3D() { return RunOnlineRoutine(TOnlineRoutine::ThreeD, {}, {}); }
bool RunOnlineTempDepth() { return RunOnlineRoutine(TOnlineRoutine::TempDepth, {}, {}); }
bool RunOnlineTempLight() { return RunOnlineRoutine(TOnlineRoutine::TempLight, {}, {}); }
bool RunOnlineMoorlinCtd() { return RunOnlineRoutine(TOnlineRoutine::MoorlinCtd, {}, {}); }
bool RunOnlineCtd() { return RunOnlineRoutine(TOnlineRoutine::Ctd, {}, {}); }

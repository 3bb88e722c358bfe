#include "app/ui/Main.h"

#include "app/StartUp.h"
#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "core/EventLog.h"
#include "core/GlobalVariables.h"
#include "core/VornMessage.h"
#include "core/ui/TF9.h"
#include "platform/AppPaths.h"
#include "platform/Cp1252.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QThread>

namespace {

constexpr int ProductionModeValue = 38;

// Runs f on the GUI thread: directly there, queued from a worker (the caller does not wait).
template <typename F> void onGuiThread(QObject* target, F f) {
    if (QThread::currentThread() == target->thread())
        f();
    else
        QMetaObject::invokeMethod(target, std::move(f), Qt::QueuedConnection);
}

} // namespace

TMainForm::TMainForm(const QStringList& arguments, QWidget* parent) : QMainWindow(parent) {
    setObjectName("MainForm");
    Workspace = new QMdiArea(this);
    setCentralWidget(Workspace);
    resize(954, 611);
    buildMenus();
    buildStatusBar();

    ApplicationDir = AppPaths::root();
    EventLog::Write("Started " + EditionName(EditionIndex));

    registry_ = std::make_unique<Registry>(EditionName(EditionIndex));
    ProductionMode = registry_->ReadInteger("Mode", "M", 99) == ProductionModeValue ||
                     ProductionSwitchInArguments(arguments);
    if (ProductionMode)
        TF9::AddMenuItem(LogFiles1);

    if (CurrentLogger) {
        const int defaultNr = EditionIndex == 1 ? 7 : EditionIndex == 3 ? 5 : 3;
        // The stored model falls back to the edition's first model when the edition does not allow it.
        CurrentLogger->SetLoggerType(static_cast<TLoggerType>(registry_->ReadInteger("Recorder", "Nr", defaultNr) - 1));
        const TLoggerType model = CurrentLogger->GetLoggerType();
        ResizeMemoryImages(model);
        if (MidImage.size() > 1)
            MidImage[1] = 1;
        CurrentLogger->Firmware = LoggerFirmwareWithoutRecorder(model);
    }
    updateCaption();
}

TMainForm::~TMainForm() = default;

void TMainForm::buildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    RID1 = file->addAction("&Select Recorder");
    file->addSeparator();
    file->addAction("E&xit", this, &QWidget::close);

    QMenu* recorder = menuBar()->addMenu("&Recorder");
    Connect1 = recorder->addAction("&Connect");
    NewType1 = recorder->addAction("New Recorder Type");
    // The recorder commands arrive with the link; until then they stay visible but idle.
    for (QAction* a : {RID1, Connect1, NewType1})
        a->setEnabled(false);

    QMenu* view = menuBar()->addMenu("&View");
    LogFiles1 = view->addMenu("Log Files");
    LogFiles1->setObjectName("LogFiles1");
    LogFiles1->addAction("Application Log", this, &TMainForm::viewApplicationLog);

    QMenu* window = menuBar()->addMenu("&Window");
    window->addAction("&Cascade", Workspace, &QMdiArea::cascadeSubWindows);
    window->addAction("&Tile", Workspace, &QMdiArea::tileSubWindows);
    menuBar()->addMenu("&Help");
}

void TMainForm::buildStatusBar() {
    static constexpr int widths[5] = {360, 120, 50, 50, 0};
    for (int i = 0; i < 5; ++i) {
        panels_[i] = new QLabel(this);
        if (widths[i] > 0)
            panels_[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(panels_[i], widths[i] > 0 ? 0 : 1);
    }
    panels_[3]->setText("---");
}

void TMainForm::updateCaption() {
    QString caption = ::ApplicationTitle();
    if (CurrentLogger)
        caption += " - " + CurrentLogger->GetDisplayName() + " - " + ApplicationDir + '/';
    setWindowTitle(caption);
}

void TMainForm::enableOfflineItems() {
    for (QAction* a : {Connect1, NewType1, RID1})
        a->setEnabled(true);
}

void TMainForm::SetOffline() {
    RecorderOnline = false;
    onGuiThread(this, [this] { enableOfflineItems(); });
}

void TMainForm::SetStatusText(int Panel, const QString& Text) {
    if (Panel < 0 || Panel >= 5)
        return;
    onGuiThread(this, [this, Panel, Text] {
        // Panel 3 is the port panel; it shows the port state, never a caller's text.
        if (Panel != 3)
            panels_[Panel]->setText(Text);
    });
}

QString TMainForm::StatusText(int Panel) const {
    return Panel >= 0 && Panel < 5 ? panels_[Panel]->text() : QString();
}

void TMainForm::ChangeRecorderType(TLoggerType TypeIndex, bool CloseChildren) {
    auto change = [this, TypeIndex, CloseChildren] {
        if (!CurrentLogger || CurrentLogger->GetLoggerType() == TypeIndex)
            return;
        if (CloseChildren)
            Workspace->closeAllSubWindows();
        CurrentLogger->SetLoggerType(TypeIndex);
        CurrentLogger->Firmware = LoggerFirmwareWithoutRecorder(TypeIndex);
        ResizeMemoryImages(TypeIndex);
        panels_[2]->clear();
        updateCaption();
    };
    // A worker waits until the model has changed: what it does next depends on it.
    if (QThread::currentThread() == thread())
        change();
    else
        QMetaObject::invokeMethod(this, change, Qt::BlockingQueuedConnection);
}

QString TMainForm::ApplicationTitle() { return ::ApplicationTitle(); }

void TMainForm::ViewTextFile(const QString& FileName, bool Skip) {
    if (Skip)
        return;
    onGuiThread(this, [this, FileName] { showTextChild(FileName); });
}

QMdiSubWindow* TMainForm::FindTextChild(const QString& FileName) const {
    for (QMdiSubWindow* w : Workspace->subWindowList())
        if (w->property("fileName").toString() == FileName)
            return w;
    return nullptr;
}

void TMainForm::showTextChild(const QString& FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        VornMessageBox(FileName + " does not exist.", EditionName(EditionIndex), MB_OK | MB_ICONWARNING);
        return;
    }
    auto* text = new QPlainTextEdit;
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setPlainText(Cp1252::toUnicode(file.readAll()));
    QMdiSubWindow* child = Workspace->addSubWindow(text);
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->setProperty("fileName", FileName);
    child->setWindowTitle(QFileInfo(FileName).fileName());
    child->show();
}

void TMainForm::viewApplicationLog() { ViewTextFile(EventLog::LogFileName(), false); }

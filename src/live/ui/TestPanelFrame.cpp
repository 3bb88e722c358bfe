/*
 * Runs the common part of a test panel's life: docking, the mode display with its Stop button, the
 * chart refresh and the end. A derived panel builds its controls with activeGroup, calls dockInto,
 * and then passes each mode change through SetMode, which may call back into the derived
 * stopAction. There are two ways out: closePanel hides the panel and finishes in a callback from
 * the worker, while FreePanel deletes it on the spot. Both lead to saveTable, whose flag keeps the
 * table from being written twice.
 */
#include "live/ui/TestPanelFrame.h"

#include "conversion/Data.h"
#include "core/CurrentFiles.h"
#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "core/Formatting.h"
#include "core/ShellWindow.h"
#include "core/VornMessage.h"
#include "link/Com4.h"
#include "live/PanelWorker.h"
#include "live/TxControler.h"
#include "live/ui/OnlVrisk2Frame.h"

#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString caption = QStringLiteral("Test Controller");
} // namespace

TTestPanelFrame::TTestPanelFrame(QPointer<TTestPanelFrame>& Slot, std::shared_ptr<TData> Data)
    : slot_(Slot), data_(std::move(Data)) {}

TTestPanelFrame::~TTestPanelFrame() {
    const QString error = saveTable();
    if (error.isEmpty())
        return;
    if (saveError_)
        *saveError_ = error;
    else
        EventLog::Write(caption + QStringLiteral(": ") + error);
}

QString TTestPanelFrame::saveTable() {
    if (tableSaved_ || !data_ || data_->RowCount() == 0)
        return {};
    // Set before the write, so a save that failed during "Close" is not tried and reported again
    // by the destructor.
    tableSaved_ = true;
    const TDataFileFormat& f = DataFileFormat();
    return data_->SaveToFile(QString(f.FieldSeparator), f.Settings) ? QString() : data_->errorText();
}

TTestPanelFrame* TTestPanelFrame::ShowOpen(const QPointer<TTestPanelFrame>& Slot) {
    if (!Slot)
        return nullptr;
    // The parent is the dock because QDockWidget::setWidget takes the panel over as its child.
    if (auto* dock = qobject_cast<QDockWidget*>(Slot->parentWidget()))
        dock->show();
    return Slot;
}

std::shared_ptr<TData> TTestPanelFrame::PanelTable(const QString& Kind) {
    // Without a recorder the caller gets null with no box; only the missing file name below is
    // reported.
    if (!CurrentLogger)
        return nullptr;
    const QString mid = CurrentFiles().MidFileName();
    if (mid.isEmpty()) {
        VornMessageBox(QStringLiteral("No measurement file: connect the recorder first"), caption, MB_ICONERROR);
        return nullptr;
    }
    auto data = std::make_shared<TData>();
    data->InitFromRecorderIni(*CurrentLogger, Kind, mid);
    return data;
}

void TTestPanelFrame::FreePanel(QPointer<TTestPanelFrame>& Slot) {
    if (!Slot)
        return;
    // The table is saved as the panel goes, after its worker has been joined.
    QString error;
    // Points at a local variable: it holds only because the delete below runs the destructor
    // before this function returns.
    Slot->saveError_ = &error;
    QWidget* dock = Slot->parentWidget();
    // Deleting the dock deletes the panel as its child; a panel without a dock has to be deleted
    // itself.
    if (qobject_cast<QDockWidget*>(dock))
        delete dock;
    else
        delete Slot.data();
    Slot = nullptr;
    if (!error.isEmpty())
        VornMessageBox(error, caption, MB_ICONERROR);
}

void TTestPanelFrame::dockInto(QMainWindow* Window, const QString& DockName) {
    auto* dock = new QDockWidget(caption, Window);
    dock->setObjectName(DockName);
    // Only "Close" ends the panel: it gives the port and the Recorder menu back.
    dock->setFeatures(QDockWidget::DockWidgetMovable);
    dock->setAllowedAreas(Qt::LeftDockWidgetArea);
    dock->setWidget(this);
    if (Window)
        Window->addDockWidget(Qt::LeftDockWidgetArea, dock);
    dock->show();
    // slot_ refers to the derived panel's own static pointer, so from here on ShowOpen finds this
    // panel.
    slot_ = this;
    // The chart window opens with the panel.
    chart_ = ShowOnlineChart(data_);
}

// Must run before the first SetMode or addMemo, which use these widgets without a null check.
QGroupBox* TTestPanelFrame::activeGroup() {
    auto* active = new QGroupBox(QStringLiteral("Active"), this);
    auto* layout = new QVBoxLayout(active);
    CurrentLbl = new QLabel(active);
    CurrentLbl->setObjectName(QStringLiteral("CurrentLbl"));
    StopBtn = new QPushButton(QStringLiteral("Stop"), active);
    StopBtn->setObjectName(QStringLiteral("StopBtn"));
    StopBtn->setEnabled(false);
    connect(StopBtn, &QPushButton::clicked, this, [this] { stopAction(); });
    Memo1 = new QPlainTextEdit(active);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    layout->addWidget(CurrentLbl);
    layout->addWidget(StopBtn);
    layout->addWidget(Memo1, 1);
    return active;
}

// Example: mode 5 runs with "Stop" enabled and is clicked again. stopAction may set mode_ to 0,
// but previous is still 5, so the memo is kept. Had the user pressed "Stop" first, previous would
// be 0 and the memo would be cleared.
void TTestPanelFrame::SetMode(int Mode, const QString& Caption) {
    // The mode active at the click decides about the memo, not the Stop that ends it.
    const int previous = mode_;
    if (StopBtn->isEnabled())
        stopAction();
    if (Mode != 0 && Mode != previous)
        Memo1->clear();
    mode_ = Mode;
    CurrentLbl->setText(Caption);
    StopBtn->setEnabled(stopEnabled(Mode));
}

void TTestPanelFrame::closePanel(TPanelWorker& Worker) {
    QWidget* dock = qobject_cast<QDockWidget*>(parentWidget());
    // Guarded pointers, since the dock or panel may be destroyed before the worker's callback
    // runs.
    QPointer<QWidget> gone = dock ? dock : this;
    QPointer<TTestPanelFrame> self(this);
    gone->hide();
    // Emptied at once, so that ShowOpen does not bring back a panel that is already ending.
    slot_ = nullptr;
    Worker.Finish([gone, self] {
        const QString error = self ? self->saveTable() : QString();
        Form2.CommBusy = false;
        ShellWindow().EnableRecorderMenu(true);
        // Deferred to the event loop: the panel must not be deleted inside a callback of the
        // worker it was closed with.
        if (gone)
            gone->deleteLater();
        if (!error.isEmpty())
            VornMessageBox(error, caption, MB_ICONERROR);
    });
}

void TTestPanelFrame::addMemo(const QString& Text) {
    Memo1->appendPlainText(Text);
}

void TTestPanelFrame::showFileError(const QString& Text) {
    if (fileErrorShown_)
        return;
    // Set before the box opens, so a further failure arriving meanwhile opens no second one. It is
    // not reset, so a panel reports one write failure in its life.
    fileErrorShown_ = true;
    VornMessageBox(QStringLiteral("Could not write ") + Text, caption, MB_ICONERROR);
}

void TTestPanelFrame::sampleAdded(TDateTime Time) {
    // lastRefresh_ moves only on a real refresh; samples in between are already in the table and
    // show up with the next one. chart_ turns null when the chart window is destroyed.
    if (chart_ && TxChartRefreshDue(lastRefresh_, Time)) {
        chart_->RefreshFromData();
        lastRefresh_ = Time;
    }
}

/*
 * Shows an Argos controller's log, buffer lines and register states, and turns button clicks into
 * its commands. The controller reports through the view methods, which store the value and ask for
 * a refresh; Refresh() then copies everything stored into the widgets on the GUI thread. Log lines
 * are instead fetched from the controller's own log. The controller must end before the fields its
 * notices write to, so both Close and the destructor reset it first.
 */
#include "live/ui/ArgosControllerFrame.h"

#include "core/ShellWindow.h"
#include "core/VornMessage.h"
#include "operations/WorkerWindow.h"

#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Also serves as the lamp's state: LampOn compares a label's style sheet with this string, so
// lamps must be switched through SetLamp alone.
const QString OnStyle = QStringLiteral("background-color: rgb(0, 128, 0);");
const QString OffStyle = QStringLiteral("background-color: rgb(128, 0, 0);");

QLabel* makeLamp(const QString& Name, QWidget* Parent) {
    auto* lamp = new QLabel(Parent);
    lamp->setObjectName(Name);
    lamp->setFixedSize(12, 12);
    lamp->setStyleSheet(OffStyle);
    return lamp;
}

} // namespace

TArgosControllerFrame::TArgosControllerFrame(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("ArgosControllerFrame"));
    auto* layout = new QVBoxLayout(this);

    auto* lamps = new QGroupBox(QStringLiteral("Interrupt Lines"), this);
    auto* lampRow = new QHBoxLayout(lamps);
    line1_ = makeLamp(QStringLiteral("InterruptLine1"), lamps);
    line2_ = makeLamp(QStringLiteral("InterruptLine2"), lamps);
    register1_ = makeLamp(QStringLiteral("Register1"), lamps);
    lampRow->addWidget(line1_);
    lampRow->addWidget(line2_);
    lampRow->addWidget(new QLabel(QStringLiteral("Register 1"), lamps));
    lampRow->addWidget(register1_);
    lampRow->addStretch();
    layout->addWidget(lamps);

    auto* bits = new QGridLayout;
    for (int i = 0; i < 24; ++i) {
        regInt_[static_cast<std::size_t>(i)] =
            makeLamp(QStringLiteral("RegInt_%1").arg(i, 2, 10, QLatin1Char('0')), this);
        // One row for each of the three registers, with bit 7 at the left. Lamp 10 is bit 2 of
        // register 1, so it sits in row 1, column 5.
        bits->addWidget(regInt_[static_cast<std::size_t>(i)], i / 8, 7 - i % 8);
    }
    layout->addLayout(bits);

    auto* edits = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        e->setReadOnly(true);
        rxFilter_[static_cast<std::size_t>(i)] = e;
        edits->addWidget(e);
    }
    layout->addLayout(edits);

    for (auto& v : rxFilterValue_)
        v = -1; // nothing read yet
    // Created after the filter values are set to -1, so an early notice is not overwritten by that
    // loop.
    controller_ = std::make_unique<TArgosController>(static_cast<IArgosControllerView&>(*this));

    auto* buttons = new QGridLayout;
    // Command 0 gets no button. The others fill rows of three: command 5 lands in row 1, column 1.
    for (int c = 1; c < ArgosCommandCount; ++c) {
        auto* b = new QPushButton(TArgosController::CommandCaption(c), this);
        b->setObjectName(QStringLiteral("Command%1").arg(c));
        connect(b, &QPushButton::clicked, this, [this, c] { controller_->SetCommand(c, 0); });
        buttons->addWidget(b, (c - 1) / 3, (c - 1) % 3);
    }
    layout->addLayout(buttons);

    auto* delayRow = new QHBoxLayout;
    receiveDelay_ = new QSpinBox(this);
    receiveDelay_->setObjectName(QStringLiteral("SpinEdit1"));
    receiveDelay_->setRange(0, 86400);
    receiveDelay_->setValue(60);
    auto* changeDelay = new QPushButton(QStringLiteral("Change Receive Delay"), this);
    changeDelay->setObjectName(QStringLiteral("Button4"));
    connect(changeDelay, &QPushButton::clicked, this,
            [this] { controller_->SetReceiveDelay(receiveDelay_->value()); });
    delayRow->addWidget(receiveDelay_);
    delayRow->addWidget(changeDelay);
    layout->addLayout(delayRow);

    auto* stopRow = new QHBoxLayout;
    auto* stop = new QPushButton(QStringLiteral("Stop"), this);
    stop->setObjectName(QStringLiteral("StopBtn"));
    connect(stop, &QPushButton::clicked, this, [this] {
        // The controller stays in place after Stop, so its last log lines and states still reach
        // the window until Close.
        controller_->Stop();
        VornMessageBox(
            QStringLiteral("You pressed Stop\rPlease wait for the last command to finish\rThis window "
                           "will not close itself"),
            QString(), MB_OK);
    });
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("DieBtn"));
    connect(close, &QPushButton::clicked, this, [this] {
        controller_.reset(); // the worker ends and is joined first
        ShellWindow().EnableRecorderMenu(true);
        // When docked, the dock goes and takes this frame with it as its child; deleting the frame
        // alone would leave an empty dock. Deletion is deferred because the handler of a child
        // button is still running.
        QWidget* owner = parentWidget() && qobject_cast<QDockWidget*>(parentWidget()) ? parentWidget() : this;
        owner->deleteLater();
    });
    stopRow->addWidget(stop);
    stopRow->addWidget(close);
    layout->addLayout(stopRow);

    memo1_ = new QPlainTextEdit(this);
    memo1_->setObjectName(QStringLiteral("Memo1"));
    memo1_->setReadOnly(true);
    memo2_ = new QPlainTextEdit(this);
    memo2_->setObjectName(QStringLiteral("Memo2"));
    memo2_->setReadOnly(true);
    // Qt drops the oldest lines beyond this limit; memo1_ has no such limit set.
    memo2_->setMaximumBlockCount(BufferLinesShown);
    layout->addWidget(memo1_, 2);
    layout->addWidget(memo2_, 1);
}

TArgosControllerFrame::~TArgosControllerFrame() {
    controller_.reset();
}

bool TArgosControllerFrame::LampOn(const QLabel* Lamp) {
    return Lamp->styleSheet() == OnStyle;
}

void TArgosControllerFrame::SetLamp(QLabel* Lamp, bool On) {
    Lamp->setStyleSheet(On ? OnStyle : OffStyle);
}

// The notices come from the worker.
void TArgosControllerFrame::RequestRefresh() {
    // A true result means a refresh is already queued and will show this change too, so a burst of
    // notices costs one refresh. Callers must therefore store their value before calling this.
    if (refreshPending_.exchange(true))
        return;
    // Becomes null if the frame is deleted before the queued call runs.
    QPointer<TArgosControllerFrame> self(this);
    OnGuiThread([self] {
        if (self)
            self->Refresh();
    });
}

void TArgosControllerFrame::BecameIdle() {
    RequestRefresh();
}

void TArgosControllerFrame::LogChanged() {
    RequestRefresh();
}

void TArgosControllerFrame::BufferLine(const QString& Line) {
    {
        std::lock_guard lock(bufferLock_);
        // Lines are collected rather than overwritten like the register values, since each must
        // reach the memo.
        newBufferLines_ << Line;
    }
    RequestRefresh();
}

void TArgosControllerFrame::InterruptLines(bool Line1, bool Line2) {
    lines_ = static_cast<uint8_t>((Line1 ? 1 : 0) | (Line2 ? 2 : 0));
    RequestRefresh();
}

void TArgosControllerFrame::StatusRegister(int Index, bool IsZero) {
    if (Index != 0)
        return;
    // The lamp lights when the register is zero. Only register 0 has a lamp.
    statusZero_ = IsZero;
    RequestRefresh();
}

void TArgosControllerFrame::IntRegister(int Index, uint8_t Value) {
    if (Index < 0 || Index > 2)
        return;
    intReg_[static_cast<std::size_t>(Index)] = Value;
    RequestRefresh();
}

void TArgosControllerFrame::RxFilterMode(int Index, uint8_t Value) {
    if (Index < 0 || Index > 2)
        return;
    rxFilterValue_[static_cast<std::size_t>(Index)] = Value;
    RequestRefresh();
}

void TArgosControllerFrame::Refresh() {
    // Cleared before anything is read: a notice arriving during the copy then queues another
    // refresh. Cleared at the end, it could leave that change unshown.
    refreshPending_ = false;
    // A refresh queued earlier may still run after Close has reset the controller.
    if (controller_)
        controller_->Log().CopyToMemo(logShown_, [this](const QString& Line) {
            memo1_->appendPlainText(Line);
            // Counts the lines already in the memo, so the next refresh continues after them.
            ++logShown_;
        });
    QStringList lines;
    {
        std::lock_guard lock(bufferLock_);
        // The swap keeps the lock short: the worker can add lines while the memo is being filled.
        lines.swap(newBufferLines_);
    }
    for (const QString& l : lines)
        memo2_->appendPlainText(l);
    SetLamp(line1_, (lines_ & 1) != 0);
    SetLamp(line2_, (lines_ & 2) != 0);
    SetLamp(register1_, statusZero_);
    // The same numbering as in the constructor: a value of 4 in register 1 lights lamp 10 alone in
    // that row.
    for (int i = 0; i < 24; ++i)
        SetLamp(regInt_[static_cast<std::size_t>(i)],
                (intReg_[static_cast<std::size_t>(i / 8)] >> (i % 8)) & 1);
    for (int i = 0; i < 3; ++i) {
        const int v = rxFilterValue_[static_cast<std::size_t>(i)];
        // A negative value means nothing has been read yet and shows as blank, distinct from a
        // mode of 0.
        rxFilter_[static_cast<std::size_t>(i)]->setText(v < 0 ? QString() : QString::number(v));
    }
}

void TArgosControllerFrame::FileError(const QString& Path, const QString& Reason) {
    // Captures copies of the texts and not the frame, so the message can appear even after the
    // frame is gone.
    OnGuiThread([Path, Reason] {
        VornMessageBox(QStringLiteral("Could not write %1:\r%2").arg(Path, Reason), QString(),
                       MB_OK | MB_ICONERROR);
    });
}

TArgosControllerFrame* ShowArgosControllerFrame(QMainWindow* Main) {
    auto* dock = new QDockWidget(QStringLiteral("Test Controller"), Main);
    dock->setObjectName(QStringLiteral("ArgosControllerDock"));
    dock->setAttribute(Qt::WA_DeleteOnClose);
    // Without a close button on the dock, the user leaves through the frame's own Close, which
    // ends the worker and enables the recorder menu again.
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    auto* frame = new TArgosControllerFrame(dock);
    dock->setWidget(frame);
    Main->addDockWidget(Qt::LeftDockWidgetArea, dock);
    Main->resizeDocks({dock}, {500}, Qt::Horizontal);
    ShellWindow().EnableRecorderMenu(false);
    return frame;
}

/*
 * Runs a ticket thread behind a modal progress window and turns the outcome into one number.
 * ShowStatus connects the thread's status signal and opens the window, whose showEvent starts the
 * thread. Each status then reaches ThreadStatus on the GUI thread, where it changes the display or
 * ends the dialog.
 */
#include "services/ui/StatusDebug.h"

#include "services/TicketThread.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TStatusDebugForm::TStatusDebugForm(QWidget* Parent) : TThreadForm(Parent) {
    setObjectName(QStringLiteral("StatusDebugForm"));
    setWindowTitle(QStringLiteral("Submitting Ticket"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Status"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    Button1 = new QPushButton(QStringLiteral("Cancel"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    layout->addWidget(Button1);
    // 2 keeps Cancel apart from the 1 that means sent.
    connect(Button1, &QPushButton::clicked, this, [this] { done(2); });
}

void TStatusDebugForm::SetStatus(const QString& Text, int Maximum) {
    Label1->setText(Text);
    ProgressBar1->setRange(0, Maximum);
    ProgressBar1->setValue(0);
}

// The meaning of Value depends on Code: the dialog's result, the maximum of a new phase, or the
// amount to advance.
void TStatusDebugForm::ThreadStatus(int Code, int Value) {
    switch (Code) {
    case TicketResult:
        done(Value);
        break;
    case TicketCompressing:
        SetStatus(QStringLiteral("Compressing Data"), Value);
        break;
    case TicketConnecting:
        SetStatus(QStringLiteral("Connecting"), Value);
        break;
    case TicketTransmitting:
        SetStatus(QStringLiteral("Transmitting Data"), Value);
        break;
    case TicketWaiting:
        SetStatus(QStringLiteral("Waiting For Reply"), Value);
        break;
    case TicketStep:
        // Qt ignores a value beyond the maximum, so 90 plus 20 of 100 is cut to 100 instead of
        // leaving the bar at 90.
        ProgressBar1->setValue(std::min(ProgressBar1->maximum(), ProgressBar1->value() + Value));
        break;
    default:
        break;
    }
}

void TStatusDebugForm::showEvent(QShowEvent* Event) {
    TThreadForm::showEvent(Event);
    SetStatus(QStringLiteral("Initializing"), 1);
    // A window can be shown more than once, but the thread is started only if it has never run.
    if (thread_ && !thread_->isRunning() && !thread_->isFinished())
        thread_->start();
}

int TStatusDebugForm::ShowStatus(TAbortableThread& Thread, QWidget* Parent) {
    TStatusDebugForm form(Parent);
    form.thread_ = &Thread;
    // Connected before exec, which shows the window and so starts the thread; a later connection
    // could miss the first statuses.
    connect(&Thread, &TAbortableThread::statusPosted, &form, &TStatusDebugForm::ThreadStatus, Qt::QueuedConnection);
    // The close box counts as Cancel.
    const int shown = form.exec();
    const int result = shown == QDialog::Rejected ? 2 : shown;
    // Only a cancel gives 2; the other results were posted by the thread itself, which then needs
    // no abort.
    if (result > 1)
        Thread.Abort();
    return result;
}

/*
 * Provides one progress window for several recorder operations, which differ in name, caption,
 * channel and whether there is a Close button. The operation reaches its window through the
 * channel given to RegisterWith. Without a Close button the result ends the window; with one, any
 * result but 1 leaves the log open, and closable_ then governs Escape and window closing until
 * Clear resets it.
 */
#include "operations/ui/StepForm.h"

#include "core/ShellWindow.h"
#include "operations/ESM.h"
#include "operations/EraseFlash.h"
#include "operations/NewRBD.h"
#include "operations/SM.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TStepForm::TStepForm(QWidget* mainForm, const QString& Name, const QString& Caption, bool WithClose)
    : TMasterForm(mainForm, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(Name);
    setWindowTitle(Caption);
    auto* layout = new QVBoxLayout(this);
    SMW = progress_.CreateMemo(this, QStringLiteral("SMW"), 275, 281);
    // The style sheet takes precedence over the tool-tip background that CreateMemo put in the
    // palette.
    SMW->setStyleSheet(QStringLiteral("background-color: yellow;"));
    layout->addWidget(SMW);
    if (WithClose) {
        auto* buttons = new QHBoxLayout;
        Button1 = new QPushButton(QStringLiteral("Close"), this);
        Button1->setObjectName(QStringLiteral("Button1"));
        // Stays disabled until SetModalResult reports the end of the run.
        Button1->setEnabled(false);
        buttons->addStretch();
        buttons->addWidget(Button1);
        buttons->addStretch();
        layout->addLayout(buttons);
        connect(Button1, &QPushButton::clicked, this, [this] { done(mrAbort); });
    }
}

TStepForm::~TStepForm() {
    // A form that was never registered has no channel to leave.
    if (channel_)
        channel_->Unregister(this);
}

void TStepForm::RegisterWith(TStepWindowChannel& Channel) {
    // Kept for the destructor, so the channel must outlive the form.
    channel_ = &Channel;
    Channel.Set(this);
}

void TStepForm::AddLine(const QString& Text) {
    progress_.Add(Text);
}

void TStepForm::ReplaceLastLine(const QString& Text) {
    progress_.ReplaceLast(Text);
}

void TStepForm::SetModalResult(int Result) {
    // Here the result itself is not passed on: the modal call later returns mrAbort, whichever
    // value other than 1 came in. Before the first showing nothing is kept either, so the window
    // still opens, with Close ready.
    if (Button1 && Result != 1) {
        // The log stays for the user to read; Close ends the window.
        closable_ = true;
        Button1->setEnabled(true);
        return;
    }
    result_.Set(*this, Result);
}

void TStepForm::SetStatusBar(const QString& Text, int Panel) {
    ShellWindow().SetStatusText(Panel, Text);
}

void TStepForm::Clear() {
    progress_.Clear();
    result_.Clear();
    // Locks the window again for the next run.
    closable_ = false;
    if (Button1)
        Button1->setEnabled(false);
}

int TStepForm::ShowModal() {
    return result_.ShowModal(*this, [this] { return TMasterForm::ShowModal(); });
}

// Escape has no effect while the run can still write to the log.
void TStepForm::reject() {
    if (closable_)
        done(mrAbort);
}

// Guards close requests that do not come through reject(), such as one from the window system.
void TStepForm::closeEvent(QCloseEvent* Event) {
    if (closable_)
        Event->accept();
    else
        Event->ignore();
}

TStepForm* CreateESMForm(QWidget* mainForm) {
    auto* form = new TStepForm(mainForm, QStringLiteral("ESMForm"), QStringLiteral("Sleep Mode"), false);
    form->RegisterWith(ESMWindow());
    return form;
}

TStepForm* CreateSMForm(QWidget* mainForm) {
    // Shares its caption with the ESM window; the object name and the channel tell them apart.
    auto* form = new TStepForm(mainForm, QStringLiteral("SMForm"), QStringLiteral("Sleep Mode"), false);
    form->RegisterWith(SMWindow());
    return form;
}

// Of the four windows created here, the only one with a Close button, so its log can remain
// readable after the run.
TStepForm* CreateETMMFForm(QWidget* mainForm) {
    auto* form = new TStepForm(mainForm, QStringLiteral("ETMMFForm"),
                               QStringLiteral("Erase Total Flash in Brivo-F "), true);
    form->RegisterWith(ETMMFWindow());
    return form;
}

TStepForm* CreateRbdfForm(QWidget* mainForm) {
    auto* form = new TStepForm(mainForm, QStringLiteral("Rbdf"),
                               QStringLiteral("Restore Recorder Backup Data "), false);
    form->RegisterWith(RbdfWindow());
    return form;
}

/*
 * Shows the progress of a start in a text memo, with one button whose effect depends on whether
 * the run is still going. Clear readies the window for reuse and marks it running, and lines then
 * arrive through AddLine and ReplaceLastLine. SetModalResult ends the run with a result, while
 * RunEnded ends it with the button enabled so that the user can close the window.
 */
#include "sequence/ui/NMS.h"

#include "core/ShellWindow.h"
#include "link/Delay.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TNMSForm::TNMSForm(QWidget* mainForm)
    : TMasterForm(mainForm, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("NMSForm"));
    setWindowTitle(QStringLiteral("Start New Measurement Sequence"));
    resize(429, 400);

    auto* layout = new QVBoxLayout(this);
    NMSW = progress_.CreateMemo(this, QStringLiteral("NMSW"), 400, 320);
    NMSW->setStyleSheet(QStringLiteral("background-color: lime; color: black;"));
    layout->addWidget(NMSW);

    auto* buttons = new QHBoxLayout;
    StopBtn = new QPushButton(QStringLiteral("Close"), this);
    StopBtn->setObjectName(QStringLiteral("StopBtn"));
    StopBtn->setDefault(true);
    StopBtn->setEnabled(false);
    buttons->addStretch();
    buttons->addWidget(StopBtn);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(StopBtn, &QPushButton::clicked, this, &TNMSForm::StopBtnClick);
}

TNMSForm::~TNMSForm() {
    UnregisterNMSWindow(this);
}

void TNMSForm::AddLine(const QString& Text) {
    progress_.Add(Text);
}

void TNMSForm::ReplaceLastLine(const QString& Text) {
    progress_.ReplaceLast(Text);
}

void TNMSForm::EnableCancel(bool Enabled) {
    StopBtn->setEnabled(Enabled);
}

void TNMSForm::SetModalResult(int Result) {
    running_ = false;
    result_.Set(*this, Result);
}

void TNMSForm::SetStatusBar(const QString& Text, int Panel) {
    ShellWindow().SetStatusText(Panel, Text);
}

void TNMSForm::Clear() {
    progress_.Clear();
    result_.Clear();
    StopBtn->setEnabled(false);
    running_ = true;
}

int TNMSForm::ShowModal() {
    return result_.ShowModal(*this, [this] { return TMasterForm::ShowModal(); });
}

void TNMSForm::RunEnded() {
    running_ = false;
    StopBtn->setEnabled(true);
}

// While the start runs a click only ends the wait it was enabled for; afterwards it closes.
void TNMSForm::StopBtnClick() {
    // reject checks the button first, but this is a public slot that other code can call directly,
    // so the test is repeated here.
    if (!StopBtn->isEnabled())
        return;
    if (running_) {
        // Only the wait is ended; running_ and the window stay as they are until the run itself
        // reports its end.
        Delay.Abort();
        return;
    }
    result_.Set(*this, 3);
}

// QDialog sends Escape here too. It acts exactly like the button, so it does nothing while the
// button is disabled.
void TNMSForm::reject() {
    if (StopBtn->isEnabled())
        StopBtnClick();
}

TNMSForm* CreateNMSForm(QWidget* mainForm) {
    auto* form = new TNMSForm(mainForm);
    SetNMSWindow(form);
    return form;
}

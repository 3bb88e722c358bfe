/*
 * Shows the progress of a connect and lets the user interrupt its wait. Step lines go to progress_
 * and the modal result to result_, which also copes with a result that arrives before the window
 * is shown. Cancelling only aborts the delay; closing is left to SetModalResult.
 */
#include "operations/ui/F10.h"

#include "core/ShellWindow.h"
#include "link/Delay.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// These flags give a title bar without a close button.
TF10Form::TF10Form(QWidget* mainForm)
    : TMasterForm(mainForm, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("F10Form"));
    setWindowTitle(QStringLiteral("Connecting and Retrieving ID"));

    auto* layout = new QVBoxLayout(this);
    F10W = progress_.CreateMemo(this, QStringLiteral("F10W"), 360, 280);
    layout->addWidget(F10W);

    auto* buttons = new QHBoxLayout;
    STbtn = new QPushButton(QStringLiteral("Cancel"), this);
    STbtn->setObjectName(QStringLiteral("STbtn"));
    STbtn->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(STbtn);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(STbtn, &QPushButton::clicked, this, &TF10Form::STbtnClick);
}

TF10Form::~TF10Form() {
    UnregisterF10Window(this);
}

void TF10Form::AddLine(const QString& Text) {
    progress_.Add(Text);
}

void TF10Form::ReplaceLastLine(const QString& Text) {
    progress_.ReplaceLast(Text);
}

void TF10Form::EnableCancel(bool Enabled) {
    STbtn->setEnabled(Enabled);
}

void TF10Form::SetModalResult(int Result) {
    result_.Set(*this, Result);
}

void TF10Form::SetStatusBar(const QString& Text, int Panel) {
    ShellWindow().SetStatusText(Panel, Text);
}

// Also drops a kept result, so it belongs before a run, not between SetModalResult and ShowModal.
void TF10Form::Clear() {
    progress_.Clear();
    result_.Clear();
}

int TF10Form::ShowModal() {
    // The qualified call reaches the base showing; an unqualified one would call this override
    // again.
    return result_.ShowModal(*this, [this] { return TMasterForm::ShowModal(); });
}

void TF10Form::STbtnClick() {
    Delay.Abort();
}

void TF10Form::reject() {
    if (STbtn->isEnabled())
        STbtnClick();
}

TF10Form* CreateF10Form(QWidget* mainForm) {
    auto* form = new TF10Form(mainForm);
    SetF10Window(form);
    return form;
}

#include "operations/ui/F10.h"

#include "core/ShellServices.h"
#include "link/Delay.h"

#include <QHBoxLayout>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TF10Form::TF10Form(QWidget* mainForm)
    : TMasterForm(mainForm, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("F10Form"));
    setWindowTitle(QStringLiteral("Connecting and Retrieving ID"));

    auto* layout = new QVBoxLayout(this);
    F10W = new QPlainTextEdit(this);
    F10W->setObjectName(QStringLiteral("F10W"));
    F10W->setReadOnly(true);
    QPalette pal = F10W->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::Text, pal.color(QPalette::ToolTipText));
    F10W->setPalette(pal);
    F10W->setMinimumSize(360, 280);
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

void TF10Form::showLines() {
    F10W->setPlainText(lines_.join(QLatin1Char('\n')));
    F10W->moveCursor(QTextCursor::End);
}

void TF10Form::AddLine(const QString& Text) {
    lines_ << Text;
    showLines();
}

void TF10Form::ReplaceLastLine(const QString& Text) {
    if (lines_.isEmpty())
        lines_ << Text;
    else
        lines_.last() = Text;
    showLines();
}

void TF10Form::EnableCancel(bool Enabled) {
    STbtn->setEnabled(Enabled);
}

void TF10Form::SetModalResult(int Result) {
    if (!isVisible()) {
        resultPending_ = true;
        pendingResult_ = Result;
        return;
    }
    done(Result);
}

void TF10Form::SetStatusBar(const QString& Text, int Panel) {
    ShellServices().SetStatusText(Panel, Text);
}

void TF10Form::Clear() {
    lines_.clear();
    resultPending_ = false;
    pendingResult_ = 0;
    F10W->clear();
}

int TF10Form::ShowModal() {
    if (resultPending_) {
        resultPending_ = false;
        return pendingResult_;
    }
    return TMasterForm::ShowModal();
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

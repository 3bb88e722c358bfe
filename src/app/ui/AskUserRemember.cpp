/*
 * Asks a modal Yes/No question with a tick box to keep the answer. The one form is built on first
 * use and kept, so Execute resets the box, the default button and the focus before each showing.
 * The buttons end the modal loop with mrYes or mrNo, and Execute turns that code and the box into
 * its two results.
 */
#include "app/ui/AskUserRemember.h"

#include "link/ui/ComDef.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TAskUserRememberSetting::TAskUserRememberSetting(QWidget* parent) : TMasterForm(parent) {
    setObjectName(QStringLiteral("AskUserRememberSetting"));
    setWindowTitle(QStringLiteral("Question"));
    auto* layout = new QVBoxLayout(this);
    TextLbl = new QLabel(this);
    TextLbl->setObjectName(QStringLiteral("TextLbl"));
    layout->addWidget(TextLbl);
    RememberBox = new QCheckBox(QStringLiteral("Remember this setting "), this);
    RememberBox->setObjectName(QStringLiteral("RememberBox"));
    layout->addWidget(RememberBox);
    auto* row = new QHBoxLayout;
    auto* yes = new QPushButton(QStringLiteral("Yes"), this);
    yes->setObjectName(QStringLiteral("YesBtn"));
    yes->setDefault(true);
    auto* no = new QPushButton(QStringLiteral("No"), this);
    no->setObjectName(QStringLiteral("NoBtn"));
    connect(yes, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(no, &QPushButton::clicked, this, [this] { done(mrNo); });
    row->addStretch();
    row->addWidget(yes);
    row->addWidget(no);
    layout->addLayout(row);
}

bool TAskUserRememberSetting::Execute(const QString& Text, bool& Remember) {
    // QLabel breaks plain text at line feeds, so "A\rB" shows as two lines. The replacement works
    // on a copy and leaves the caller's string alone.
    TextLbl->setText(QString(Text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    RememberBox->setChecked(false);
    // The form is kept: a "No" clicked last time would otherwise keep the focus and answer Enter.
    if (auto* yes = findChild<QPushButton*>(QStringLiteral("YesBtn"))) {
        yes->setDefault(true);
        yes->setFocus();
    }
    CenterOnMainForm(*this);
    const int result = ShowModal();
    // A result other than Yes or No leaves Remember false even with the box ticked, so no answer
    // is kept that was not given; the return value is then false, as for No.
    Remember = RememberBox->isChecked() && (result == mrYes || result == mrNo);
    return result == mrYes;
}

TAskUserRememberSetting& AskUserRememberSetting() { return KeptForm<TAskUserRememberSetting>(); }

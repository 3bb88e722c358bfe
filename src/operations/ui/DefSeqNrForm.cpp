/*
 * Asks for a sequence number, the remaining battery percentage and, where the caller offers it, a
 * new pressure limit. One window is reused: Execute loads the controls from the caller's values,
 * shows the window and writes the edits back only on OK. The spin box ranges are the only checks
 * on the input made here.
 */
#include "operations/ui/DefSeqNrForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TDefSeqNrForm::TDefSeqNrForm(QWidget* parent) : TMasterForm(parent) {
    setObjectName(QStringLiteral("DefSeqNrForm"));
    setWindowTitle(QStringLiteral("Set Sequence Number and battery life"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Number from RBD file:"), this), 0, 0);
    Lrbd = new QLabel(this);
    Lrbd->setObjectName(QStringLiteral("Lrbd"));
    grid->addWidget(Lrbd, 0, 1);
    Snr = new QSpinBox(this);
    Snr->setObjectName(QStringLiteral("Snr"));
    Snr->setRange(0, 9999);
    grid->addWidget(Snr, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Set battery life remaining (%)"), this), 2, 0);
    Bl = new QSpinBox(this);
    Bl->setObjectName(QStringLiteral("Bl"));
    // Starts at 1, so zero cannot be entered: an incoming 0 is shown as 1, and OK hands back 1.
    Bl->setRange(1, 100);
    grid->addWidget(Bl, 2, 1);
    ChangePLRef = new QCheckBox(QStringLiteral("Change Pressure Limit Referance"), this);
    ChangePLRef->setObjectName(QStringLiteral("ChangePLRef"));
    grid->addWidget(ChangePLRef, 3, 0);
    PLimit = new QSpinBox(this);
    PLimit->setObjectName(QStringLiteral("PLimit"));
    // Both this limit and the 9999 of Snr fit in 16 bits, so the casts in Execute lose nothing.
    PLimit->setRange(0, 4095);
    grid->addWidget(PLimit, 3, 1);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // The clicked signal follows user action, not setChecked, so Execute has to set the state of
    // PLimit itself.
    connect(ChangePLRef, &QCheckBox::clicked, this, &TDefSeqNrForm::ChangePLRefClick);
}

bool TDefSeqNrForm::Execute(TDefSeqNrValues& Values) {
    // The label gets its text from the number as passed in, while Snr limits it to its range:
    // 12000 would appear there as 9999.
    Lrbd->setText(DefSeqNrRbdText(Values.SeqNr));
    Snr->setValue(Values.SeqNr);
    Bl->setValue(Values.BatteryPercent);
    // Clears the tick left from the previous showing, so changing the limit is a fresh decision
    // each time.
    ChangePLRef->setChecked(false);
    ChangePLRef->setEnabled(Values.OffersPLimit);
    ChangePLRef->setVisible(Values.OffersPLimit);
    PLimit->setValue(Values.PLimit);
    PLimit->setEnabled(false);
    PLimit->setVisible(Values.OffersPLimit);
    if (ShowModal() != mrOk)
        return false;
    Values.SeqNr = static_cast<uint16_t>(Snr->value());
    Values.BatteryPercent = Bl->value();
    // A hidden check box can never request a change. PLimit below is written back on every OK,
    // ticked or not, so ChangePLRef is what tells the caller whether a change was asked for.
    Values.ChangePLRef = Values.OffersPLimit && ChangePLRef->isChecked();
    Values.PLimit = static_cast<uint16_t>(PLimit->value());
    return true;
}

void TDefSeqNrForm::ChangePLRefClick() {
    PLimit->setEnabled(ChangePLRef->isChecked());
}

TDefSeqNrForm* CreateDefSeqNrForm(QWidget* parent) {
    auto* form = new TDefSeqNrForm(parent);
    // The callback keeps a plain pointer, so the form must outlive its use.
    SetDefSeqNrDialog([form](TDefSeqNrValues& Values) { return form->Execute(Values); });
    return form;
}

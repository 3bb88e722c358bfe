#include "conversion/ui/UTForm.h"

#include "conversion/ui/UnitsPu.h"
#include "conversion/ui/UnitsT.h"
#include "conversion/ui/UnitsTi.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TUTForm::TUTForm(QWidget* mainForm)
    : TMasterForm(mainForm, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("UTForm"));
    setWindowTitle(QStringLiteral("Temperature Units"));
    auto* layout = new QVBoxLayout(this);
    frames_ = new QVBoxLayout;
    UnitsTFrame = new TUnitsTFrame(this);
    UnitsPuFrame = new TUnitsPuFrame(this);
    UnitsTiFrame = new TUnitsTiFrame(this);
    frames_->addWidget(UnitsTFrame);
    frames_->addWidget(UnitsPuFrame);
    frames_->addWidget(UnitsTiFrame);
    layout->addLayout(frames_);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TUTForm::ReadSettings(const TUnitDialogState& State) {
    setWindowTitle(State.Caption);
    UnitsTFrame->ShowSetting(State.Temp.Setting);
    UnitsPuFrame->ShowSetting(State.Pu.Setting);
    UnitsPuFrame->setVisible(State.Pu.Visible);
    UnitsTiFrame->ShowSetting(State.Ti.Setting);
    UnitsTiFrame->setVisible(State.Ti.Visible);
}

void TUTForm::WriteSettings(TUnitDialogState& State) const {
    UnitsTFrame->ReadSetting(State.Temp.Setting);
    UnitsPuFrame->ReadSetting(State.Pu.Setting);
    UnitsTiFrame->ReadSetting(State.Ti.Setting);
}

void TUTForm::showEvent(QShowEvent* Event) {
    TMasterForm::showEvent(Event);
    adjustSize();
    if (OnShown)
        QTimer::singleShot(0, this, [this] { OnShown(*this); });
}

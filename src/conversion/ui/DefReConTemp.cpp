/*
 * Builds the temperature reconvert dialog and carries a TTempReconvertState through it.
 * ShowState() keeps a copy and fills the controls, State() lays their values over the copy, and OK
 * commits typed numbers, sets Confirmed and closes with mrOk. DiveEnabledClick() ties the response
 * shift inputs to their switch, both on clicks and after loading. The spike settings are outside
 * the state and are read by WriteInPlace().
 */
#include "conversion/ui/DefReConTemp.h"

#include "conversion/SingleSpikeCorrection.h"
#include "conversion/ui/LinearEstimationFrame.h"
#include "conversion/ui/OffsetFrame.h"
#include "conversion/ui/ReconvertBlocks.h"
#include "conversion/ui/SingleSpikeCorrectionComponent.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Names a widget and hands it back with its own type, so creation and assignment stay in one
// expression.
template <typename W>
W* named(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}
} // namespace

TDRTForm::TDRTForm(QWidget* mainForm)
    : TMasterForm(mainForm, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("DRTForm"));
    setWindowTitle(QStringLiteral("Temperature Reconvert Definition "));
    auto* layout = new QVBoxLayout(this);

    SpikeBox = named(new TSingleSpikeCorrectionComponent2(this), "SpikeBox");
    layout->addWidget(SpikeBox);
    OffsetFrame = named(new TOffSetFrame(this), "OffsetFrame");
    OffsetFrame->SetCaptions(QStringLiteral("Temperature offset adjustment"),
                             QStringLiteral("Offset adjustment value [m°C]"));
    layout->addWidget(OffsetFrame);
    LinearEstimation = named(new TLinearEstimationFrame(this), "LinearEstimation");
    layout->addWidget(LinearEstimation);
    TiBox = named(new QCheckBox(QStringLiteral("Disable inner temperature correction in temperature calculation"),
                                this),
                  "TiBox");
    layout->addWidget(TiBox);

    DiveBox = named(new QGroupBox(QStringLiteral("Dive: Temperature response shift"), this), "DiveBox");
    auto* dl = new QGridLayout(DiveBox);
    DiveEnabled = named(new QCheckBox(QStringLiteral("Enabled"), DiveBox), "DiveEnabled");
    StartTSD = named(new QSpinBox(DiveBox), "StartTSD");
    // Points count from 1 here. A stored 0 is clamped and shows as 1, and State() then returns 1.
    StartTSD->setRange(1, DivePointMax);
    EndTSD = named(new QSpinBox(DiveBox), "EndTSD");
    EndTSD->setRange(1, DivePointMax);
    ShiftTSD = named(new QSpinBox(DiveBox), "ShiftTSD");
    ShiftTSD->setRange(DiveShiftMin, DiveShiftMax);
    dl->addWidget(DiveEnabled, 0, 0, 1, 2);
    dl->addWidget(new QLabel(QStringLiteral("Start point"), DiveBox), 1, 0);
    dl->addWidget(StartTSD, 1, 1);
    dl->addWidget(new QLabel(QStringLiteral("End point"), DiveBox), 2, 0);
    dl->addWidget(EndTSD, 2, 1);
    dl->addWidget(new QLabel(QStringLiteral("Shift in seconds"), DiveBox), 3, 0);
    dl->addWidget(ShiftTSD, 3, 1);
    layout->addWidget(DiveBox);

    // Assigns OKBtn and CancelBtn, so the connect to OKBtn has to come later.
    QHBoxLayout* buttons = AddOkCancelRow(this, OKBtn, CancelBtn);
    layout->addLayout(buttons);

    // clicked does not fire for setChecked(), so ShowState() has to call the slot itself.
    connect(DiveEnabled, &QCheckBox::clicked, this, &TDRTForm::DiveEnabledClick);
    connect(OKBtn, &QPushButton::clicked, this, &TDRTForm::OKBtnClick);
}

void TDRTForm::ShowState(const TTempReconvertState& State) {
    base_ = State;
    Confirmed = false;
    SpikeBox->ShowRecord(TSingleSpikeCorrection::FindRecord(QStringLiteral("Temperature")));
    OffsetFrame->ShowRecord(State.Offset, false);
    LinearEstimation->ShowRecord(State.LinearEstimation);
    TiBox->setVisible(State.InnerOffVisible);
    // Loaded whether visible or not, so a hidden setting comes back from State() as it went in.
    TiBox->setChecked(State.InnerOff);
    DiveEnabled->setChecked(State.DiveEnabled);
    StartTSD->setValue(State.StartTSD);
    EndTSD->setValue(State.EndTSD);
    ShiftTSD->setValue(State.ShiftTSD);
    DiveEnabledClick();
}

TTempReconvertState TDRTForm::State() const {
    // Fields without a control, such as InnerOffVisible, come from the shown state.
    TTempReconvertState s = base_;
    OffsetFrame->ReadRecord(s.Offset);
    s.LinearEstimation = LinearEstimation->ReadRecord();
    s.InnerOff = TiBox->isChecked();
    s.DiveEnabled = DiveEnabled->isChecked();
    // The dive values are read even when the shift is disabled, so they survive switching it off.
    s.StartTSD = StartTSD->value();
    s.EndTSD = EndTSD->value();
    s.ShiftTSD = ShiftTSD->value();
    return s;
}

void TDRTForm::DiveEnabledClick() {
    const bool on = DiveEnabled->isChecked();
    // Walks the children instead of disabling DiveBox, which would also disable the switch needed
    // to turn the inputs back on. Labels are included, and a widget added to the box later follows
    // the switch without further code.
    for (QWidget* w : DiveBox->findChildren<QWidget*>())
        if (w != DiveEnabled)
            w->setEnabled(on);
}

void TDRTForm::OKBtnClick() {
    // Makes each spin box take over text still being typed, since State() does not do this.
    for (QSpinBox* spin : {StartTSD, EndTSD, ShiftTSD})
        spin->interpretText();
    Confirmed = true;
    done(mrOk);
}

void TDRTForm::showEvent(QShowEvent* Event) {
    TMasterForm::showEvent(Event);
    // Schedules the hook for the event loop, so it runs after the show event is complete.
    if (OnShown)
        QTimer::singleShot(0, this, [this] { OnShown(*this); });
}

void TDRTForm::WriteInPlace() {
    SpikeBox->ReadRecord();
}

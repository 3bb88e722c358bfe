/*
 * Builds the light reconvert dialog and carries a TLightReconvertState through it. ShowState()
 * keeps a copy of the state and spreads it over the controls and the embedded frames; State() lays
 * their current values over that copy. OK only sets Confirmed and closes with mrOk. The spike
 * settings stay outside the state and are read by WriteInPlace().
 */
#include "conversion/ui/DefReConLight.h"

#include "conversion/SingleSpikeCorrection.h"
#include "conversion/ui/LinearEstimationFrame.h"
#include "conversion/ui/OffsetFrame.h"
#include "conversion/ui/SingleSpikeCorrectionComponent.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>

TDRLForm::TDRLForm(QWidget* mainForm) : TMasterForm(mainForm, DefinitionFormFlags) {
    setObjectName(QStringLiteral("DRLForm"));
    setWindowTitle(QStringLiteral("Light Reconvertion Definition "));
    auto* layout = new QGridLayout(this);
    SpikeBox = new TSingleSpikeCorrectionComponent2(this);
    SpikeBox->setObjectName(QStringLiteral("SpikeBox"));
    layout->addWidget(SpikeBox, 0, 0);
    TempBox = new QCheckBox(QStringLiteral("Disable temperature correction in light calculation"), this);
    TempBox->setObjectName(QStringLiteral("TempBox"));
    layout->addWidget(TempBox, 1, 0);
    LinearEstimation = new TLinearEstimationFrame(this);
    layout->addWidget(LinearEstimation, 2, 0);
    OffsetFrame = new TOffSetFrame(this);
    OffsetFrame->SetCaptions(QStringLiteral("Light offset adjustment"),
                             QStringLiteral("Offset adjustment value [mLUX]"));
    layout->addWidget(OffsetFrame, 0, 1);
    LinearBox =
        new TLinearAdjustBox(QStringLiteral("Linear adjustment value (mLux)"), LightLinearValueMax, this);
    LinearBox->setObjectName(QStringLiteral("LinearBox"));
    // Spans two rows, so it stands beside both the temperature switch and the linear estimation
    // frame.
    layout->addWidget(LinearBox, 1, 1, 2, 1);
    // Must come before the connect below, because this call fills in OKBtn and CancelBtn.
    layout->addLayout(AddOkCancelRow(this, OKBtn, CancelBtn), 3, 0, 1, 2);
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        Confirmed = true;
        done(mrOk);
    });
}

void TDRLForm::ShowState(const TLightReconvertState& State) {
    base_ = State;
    // Clears an earlier OK, so that leaving the form by another way is not taken for acceptance.
    Confirmed = false;
    SpikeBox->ShowRecord(TSingleSpikeCorrection::FindRecord(QStringLiteral("Light")));
    TempBox->setChecked(State.TempOff);
    OffsetFrame->ShowRecord(State.Offset, false);
    LinearBox->ShowState(State.Linear);
    LinearEstimation->ShowRecord(State.LinearEstimation);
}

TLightReconvertState TDRLForm::State() const {
    // Starting from the shown state keeps the fields that have no control here.
    TLightReconvertState s = base_;
    s.TempOff = TempBox->isChecked();
    OffsetFrame->ReadRecord(s.Offset);
    s.Linear = LinearBox->State();
    s.LinearEstimation = LinearEstimation->ReadRecord();
    return s;
}

void TDRLForm::WriteInPlace() {
    SpikeBox->ReadRecord();
}

void TDRLForm::showEvent(QShowEvent* Event) {
    TMasterForm::showEvent(Event);
    // The hook is put off to the event loop so that it meets a form whose show event is finished.
    if (OnShown)
        QTimer::singleShot(0, this, [this] { OnShown(*this); });
}

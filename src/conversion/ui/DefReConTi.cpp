/*
 * Builds the inner temperature form and moves a TTiReconvertState between its caller and the
 * offset and linear estimation frames. ShowState must come before State, because State starts from
 * the copy that ShowState kept. The spike correction takes a separate path: its record is looked
 * up by name and written back by WriteInPlace, not returned in the state.
 */
#include "conversion/ui/DefReConTi.h"

#include "conversion/SingleSpikeCorrection.h"
#include "conversion/ui/LinearEstimationFrame.h"
#include "conversion/ui/OffsetFrame.h"
#include "conversion/ui/SingleSpikeCorrectionComponent.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TDRTiForm::TDRTiForm(QWidget* mainForm) : TMasterForm(mainForm, DefinitionFormFlags) {
    setObjectName(QStringLiteral("DRTiForm"));
    setWindowTitle(QStringLiteral("Temp. Inner Reconvert Definition "));
    auto* layout = new QVBoxLayout(this);
    SpikeBox = new TSingleSpikeCorrectionComponent2(this);
    SpikeBox->setObjectName(QStringLiteral("SpikeBox"));
    layout->addWidget(SpikeBox);
    OffsetFrame = new TOffSetFrame(this);
    OffsetFrame->SetCaptions(QStringLiteral("Temperature offset adjustment"),
                             QStringLiteral("Offset adjustment value [m°C]"));
    layout->addWidget(OffsetFrame);
    LinearEstimation = new TLinearEstimationFrame(this);
    layout->addWidget(LinearEstimation);
    layout->addLayout(AddOkCancelRow(this, OKBtn, CancelBtn));
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        // Set before done(), so code that runs as the form closes already sees the flag.
        Confirmed = true;
        done(mrOk);
    });
}

void TDRTiForm::ShowState(const TTiReconvertState& State) {
    base_ = State;
    Confirmed = false;
    SpikeBox->ShowRecord(TSingleSpikeCorrection::FindRecord(QStringLiteral("Ti")));
    OffsetFrame->ShowRecord(State.Offset, false);
    LinearEstimation->ShowRecord(State.LinearEstimation);
}

TTiReconvertState TDRTiForm::State() const {
    // Starting from the kept copy returns fields without a control here unchanged.
    TTiReconvertState s = base_;
    OffsetFrame->ReadRecord(s.Offset);
    s.LinearEstimation = LinearEstimation->ReadRecord();
    return s;
}

void TDRTiForm::WriteInPlace() {
    SpikeBox->ReadRecord();
}

void TDRTiForm::showEvent(QShowEvent* Event) {
    TMasterForm::showEvent(Event);
    // The zero timer lets this show event finish before the callback runs from the event loop.
    // With the form as context, a pending call is dropped if the form is destroyed.
    if (OnShown)
        QTimer::singleShot(0, this, [this] { OnShown(*this); });
}

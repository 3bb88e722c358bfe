/*
 * Adds pulse settings, a transmission time and a check box to the single-interval dialog, using
 * two ready-made frames. Each frame is wrapped in a titled group box and placed below the
 * inherited content. Copying in either direction starts with the base class and then passes the
 * frames' data to or from the TDefNMSVrisk object.
 */
#include "sequence/ui/DefNMSVrisk.h"

#include "sequence/ui/DateTimeConfigFrame.h"
#include "sequence/ui/SequenceDialogs.h"
#include "sequence/ui/VriskTxPulseConfigFrame.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

TDefNMSVriskForm::TDefNMSVriskForm()
    : TDefNMSForm(QStringLiteral("DefNMSVriskForm"), std::make_unique<TDefNMSVrisk>()) {
    setWindowTitle(QStringLiteral("DefNMSVriskForm"));
    auto* pulse = new QGroupBox(QStringLiteral("Pulse config"), this);
    // The group box parents both the frame and the layout created on the next line, so Qt deletes
    // them with it.
    VriskTxPulseConfigFrame = new TVriskTxPulseConfigFrame(pulse);
    (new QVBoxLayout(pulse))->addWidget(VriskTxPulseConfigFrame);
    Content()->addWidget(pulse);
    auto* transmission = new QGroupBox(QStringLiteral("Transmission time"), this);
    TransmissionTimeConfig = new TDateTimeConfigFrame(QStringLiteral("TransmissionTimeConfig"), transmission);
    (new QVBoxLayout(transmission))->addWidget(TransmissionTimeConfig);
    Content()->addWidget(transmission);
    TestTPChk = new QCheckBox(QStringLiteral("Test TP"), this);
    TestTPChk->setObjectName(QStringLiteral("TestTPChk"));
    Content()->addWidget(TestTPChk);
}

void TDefNMSVriskForm::ToControls() {
    TDefNMSForm::ToControls();
    const TDefNMSVrisk& l = vrisk();
    VriskTxPulseConfigFrame->SetPulseConfig(l.VriskTxPulseConfigFrame);
    TransmissionTimeConfig->Show(l.TransmissionTimeConfig);
    TestTPChk->setChecked(l.TestTPChk);
}

void TDefNMSVriskForm::FromControls() {
    TDefNMSForm::FromControls();
    TDefNMSVrisk& l = vrisk();
    // Fills the logic object's record in place, whereas the time frame below returns a value to
    // assign.
    VriskTxPulseConfigFrame->GetPulseConfig(l.VriskTxPulseConfigFrame);
    l.TransmissionTimeConfig = TransmissionTimeConfig->Read();
    l.TestTPChk = TestTPChk->isChecked();
}

bool TDefNMSVriskForm::Execute(uint8_t Value, bool Unattended, TDateTime StartDateTime) {
    return SequenceDialog<TDefNMSVriskForm>().Run(Value, Unattended, StartDateTime);
}

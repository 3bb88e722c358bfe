/*
 * Builds the tilt form from an axis offset box, an axis range box, a spike box and a check box,
 * and passes a TTiltReconvertState through them. ShowState distributes the parts and keeps a copy;
 * State collects the edited parts over that copy. The spike record stays outside the state and is
 * handled by WriteInPlace.
 */
#include "conversion/ui/DefTiltRec.h"

#include "conversion/SingleSpikeCorrection.h"
#include "conversion/ui/SingleSpikeCorrectionComponent.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TTiltForm::TTiltForm(QWidget* mainForm) : TMasterForm(mainForm, DefinitionFormFlags) {
    setObjectName(QStringLiteral("TiltForm"));
    setWindowTitle(QStringLiteral("Tilt Reconvert Definition"));
    auto* layout = new QVBoxLayout(this);
    Offsets = new TAxisOffsetBox(QStringLiteral("Offset adjustment (m°)"), this);
    layout->addWidget(Offsets);
    Range = new TAxisRangeBox(QStringLiteral("New Tilt Range Values "),
                              {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")}, this);
    // The box builds its labels as name plus colon, so keeping one character and adding the limits
    // turns "X:" into "X: (1-32767)".
    for (TAxisRangeBox::TRow& r : Range->Rows)
        r.Label->setText(r.Label->text().left(1) + QStringLiteral(": (1-32767)"));
    layout->addWidget(Range);
    SpikeBox = new TSingleSpikeCorrectionComponent2(this);
    SpikeBox->setObjectName(QStringLiteral("SpikeBox"));
    layout->addWidget(SpikeBox);
    Sum90 = new QCheckBox(QStringLiteral("Use 90° sum correction"), this);
    Sum90->setObjectName(QStringLiteral("Sum90"));
    layout->addWidget(Sum90);
    layout->addLayout(AddOkCancelRow(this, OKBtn, CancelBtn));
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        Confirmed = true;
        done(mrOk);
    });
}

void TTiltForm::ShowState(const TTiltReconvertState& State) {
    base_ = State;
    Confirmed = false;
    Offsets->ShowState(State.Offsets);
    Range->ShowState(State.Range);
    Sum90->setChecked(State.SumCorrection90);
    SpikeBox->ShowRecord(TSingleSpikeCorrection::FindRecord(QStringLiteral("Tilt-X")));
    // The axis boxes show or hide controls according to the state, so the window is fitted once
    // they have all been filled.
    adjustSize();
}

TTiltReconvertState TTiltForm::State() const {
    // Parts that no control edits come back as ShowState received them.
    TTiltReconvertState s = base_;
    s.Offsets = Offsets->State();
    s.Range = Range->State();
    s.SumCorrection90 = Sum90->isChecked();
    return s;
}

void TTiltForm::showEvent(QShowEvent* Event) {
    TMasterForm::showEvent(Event);
    // Deferred until the show event has returned; the form as context cancels the call if it is
    // destroyed first.
    if (OnShown)
        QTimer::singleShot(0, this, [this] { OnShown(*this); });
}

void TTiltForm::WriteInPlace() {
    SpikeBox->ReadRecord();
}

/*
 * Edits the compass reconversion settings, which take two paths. Those in TCompassReconvertState
 * are put into the controls by ShowState and read back by State() over the copy in base_. The
 * spike correction goes through the record "Comp.Head", which ShowState hands to SpikeBox and
 * WriteInPlace deals with after OK. ShowState must run before each opening, since it clears
 * Confirmed and fits labels, rows and visibility to the state.
 */
#include "conversion/ui/DefCompRec.h"

#include "conversion/SingleSpikeCorrection.h"
#include "conversion/ui/SingleSpikeCorrectionComponent.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QCheckBox* box(QWidget* parent, const QString& name, const QString& caption) {
    auto* b = new QCheckBox(caption, parent);
    b->setObjectName(name);
    return b;
}
QSpinBox* spin(QWidget* parent, const QString& name, int lo, int hi) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(lo, hi);
    return s;
}
} // namespace

TDCompassForm::TDCompassForm(QWidget* mainForm) : TMasterForm(mainForm, DefinitionFormFlags) {
    setObjectName(QStringLiteral("DCompassForm"));
    setWindowTitle(QStringLiteral("Compass Reconvert Definition"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    Boundary = spin(this, QStringLiteral("Boundary"), 0, CompassBoundaryMax);
    top->addWidget(new QLabel(QStringLiteral("Boundary Round Off"), this));
    top->addWidget(Boundary);
    layout->addLayout(top);
    SpikeBox = new TSingleSpikeCorrectionComponent2(this);
    SpikeBox->setObjectName(QStringLiteral("SpikeBox"));
    layout->addWidget(SpikeBox);
    Offsets = new TAxisOffsetBox(QStringLiteral("Offset adjustment (°)"), this);
    // The block is cut to one axis, so its box goes without a title and the caption above names
    // the value.
    Offsets->Axes[0].Box->setTitle(QString());
    Offsets->SetAxes(1);
    layout->addWidget(Offsets);
    Range =
        new TAxisRangeBox(QString(), {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("W")}, this);
    // This label is fixed here; ShowState rewrites only those of rows 0 and 1.
    Range->Rows[2].Label->setText(QStringLiteral("W: (1-32767)"));
    layout->addWidget(Range);
    TiltCompensation =
        box(this, QStringLiteral("TiltComp"), QStringLiteral("Use Tilt to correct Compass values "));
    KeepOnBigTilt = box(this, QStringLiteral("KeepBigTilt"),
                        QStringLiteral("Use last heading value if Pitch or Roll > 45° "));
    KeepOnBadG =
        box(this, QStringLiteral("KeepBadG"), QStringLiteral("Use last heading value  1.2g < Acc < 0.8g  "));
    layout->addWidget(TiltCompensation);
    layout->addWidget(KeepOnBigTilt);
    layout->addWidget(KeepOnBadG);
    PositionBox = new QGroupBox(QStringLiteral("Correct for recorder position "), this);
    PositionBox->setObjectName(QStringLiteral("PositionBox"));
    auto* pl = new QGridLayout(PositionBox);
    UPR2CC =
        box(PositionBox, QStringLiteral("UPR2CC"), QStringLiteral("Use Pitch & Roll  to correct Compass "));
    PCorr = spin(PositionBox, QStringLiteral("PCorr"), -PositionAngleMax, PositionAngleMax);
    RCorr = spin(PositionBox, QStringLiteral("RCorr"), -PositionAngleMax, PositionAngleMax);
    pl->addWidget(UPR2CC, 0, 0, 1, 2);
    pl->addWidget(new QLabel(QStringLiteral("Pitch angle (-90° --  90°)"), PositionBox), 1, 0);
    pl->addWidget(PCorr, 1, 1);
    pl->addWidget(new QLabel(QStringLiteral("Roll angle (-90° --  90°)"), PositionBox), 2, 0);
    pl->addWidget(RCorr, 2, 1);
    layout->addWidget(PositionBox);
    layout->addLayout(AddOkCancelRow(this, OKBtn, CancelBtn));
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        // Commits text still being typed, so that value() in State() matches it. These are the
        // three spin boxes the form creates itself.
        Boundary->interpretText();
        PCorr->interpretText();
        RCorr->interpretText();
        Confirmed = true;
        done(mrOk);
    });
}

void TDCompassForm::ShowState(const TCompassReconvertState& State) {
    base_ = State;
    Confirmed = false;
    // setValue clamps to the range given in the constructor: a Boundary above CompassBoundaryMax
    // is shown, and returned by State(), as CompassBoundaryMax. PCorr and RCorr are clamped
    // likewise at plus and minus PositionAngleMax.
    Boundary->setValue(State.Boundary);
    Offsets->ShowState(State.Offsets);
    Range->Rows[0].Label->setText(State.ULabel);
    Range->Rows[1].Label->setText(State.VLabel);
    // The number of axes can differ between openings, so labels and rows are fitted before the
    // values are shown.
    Range->SetRows(State.RangeAxes);
    Range->ShowState(State.Range);
    TiltCompensation->setVisible(State.OptionsVisible);
    KeepOnBigTilt->setVisible(State.OptionsVisible);
    KeepOnBadG->setVisible(State.OptionsVisible);
    // The three options are set even while hidden: State() reads them regardless of visibility and
    // would otherwise return what an earlier opening left.
    TiltCompensation->setChecked(State.TiltCompensation);
    KeepOnBigTilt->setChecked(State.KeepOnBigTilt);
    KeepOnBadG->setChecked(State.KeepOnBadG);
    PositionBox->setVisible(State.PositionVisible);
    UPR2CC->setChecked(State.UPR2CC);
    PCorr->setValue(State.PCorr);
    RCorr->setValue(State.RCorr);
    // The record is looked up anew at each opening and is not part of State.
    SpikeBox->ShowRecord(TSingleSpikeCorrection::FindRecord(QStringLiteral("Comp.Head")));
    // Comes last, because the rows and groups shown or hidden above change the height needed.
    adjustSize();
}

// Leaves out the spike correction, so a caller that took only this result would miss edits made in
// SpikeBox.
TCompassReconvertState TDCompassForm::State() const {
    TCompassReconvertState s = base_;
    s.Boundary = Boundary->value();
    s.Offsets = Offsets->State();
    s.Range = Range->State();
    s.TiltCompensation = TiltCompensation->isChecked();
    s.KeepOnBigTilt = KeepOnBigTilt->isChecked();
    s.KeepOnBadG = KeepOnBadG->isChecked();
    s.UPR2CC = UPR2CC->isChecked();
    s.PCorr = PCorr->value();
    s.RCorr = RCorr->value();
    return s;
}

void TDCompassForm::showEvent(QShowEvent* Event) {
    TMasterForm::showEvent(Event);
    // Deferred to the event loop, so OnShown gets a form whose show event is finished.
    if (OnShown)
        QTimer::singleShot(0, this, [this] { OnShown(*this); });
}

// Kept apart from State() because it acts on the spike record itself; calling it after Cancel
// would take over edits the user gave up.
void TDCompassForm::WriteInPlace() {
    SpikeBox->ReadRecord();
}

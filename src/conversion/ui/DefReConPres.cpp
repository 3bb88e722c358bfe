/*
 * Builds the pressure reconvert dialog and carries a TPresReconvertState through it. ShowState()
 * keeps a copy, fills the controls and hides those the state marks as not applicable; State() lays
 * the control values over the copy. OK passes that result to ValidatePresReconvertDefinition() and
 * closes with mrOk only if no fault comes back. The spike settings are not in the state and are
 * read separately by WriteInPlace().
 */
#include "conversion/ui/DefReConPres.h"

#include "conversion/SingleSpikeCorrection.h"
#include "conversion/ui/LinearEstimationFrame.h"
#include "conversion/ui/OffsetFrame.h"
#include "conversion/ui/ReconvertBlocks.h"
#include "conversion/ui/SingleSpikeCorrectionComponent.h"
#include "core/VornMessage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Sets the object name and returns the same pointer with its concrete type, so a widget can be
// created, named and assigned in one expression.
template <typename W>
W* named(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}
} // namespace

// CustomizeWindowHint turns off the default title bar set, so the window gets just the title,
// system menu and close button listed here.
TDRPForm::TDRPForm(QWidget* mainForm)
    : TMasterForm(mainForm, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("DRPForm"));
    setWindowTitle(QStringLiteral("Pressure Reconvert Definition "));
    auto* layout = new QGridLayout(this);

    SpikeBox = named(new TSingleSpikeCorrectionComponent2(this), "SpikeBox");
    layout->addWidget(SpikeBox, 0, 0);
    auto* switches = new QVBoxLayout;
    TiBox = named(new QCheckBox(QStringLiteral("Disable inner temperature correction in pressure calculation"), this),
                  "TiBox");
    TempBox = named(new QCheckBox(QStringLiteral("Disable temperature correction in pressure calculation"), this),
                    "TempBox");
    switches->addWidget(TiBox);
    switches->addWidget(TempBox);
    layout->addLayout(switches, 1, 0);

    GravityBox = named(new QGroupBox(QStringLiteral("Depth calculation (g) :"), this), "GravityBox");
    auto* gl = new QGridLayout(GravityBox);
    // Both radio buttons have GravityBox as parent, which is what makes Qt treat them as one
    // exclusive pair; no QButtonGroup is involved.
    DSBtn = named(new QRadioButton(QStringLiteral("Use standard acceleration of gravity : 9.81"), GravityBox), "DSBtn");
    DUBtn = named(new QRadioButton(QStringLiteral("User defined g:  ( 9.78 - 9.832 )"), GravityBox), "DUBtn");
    ReDepthG = named(new TNumberEdit(GravityBox), "ReDepthG");
    gl->addWidget(DSBtn, 0, 0, 1, 2);
    gl->addWidget(DUBtn, 1, 0);
    gl->addWidget(ReDepthG, 1, 1);
    layout->addWidget(GravityBox, 2, 0);

    DensityBox = named(new QGroupBox(QStringLiteral("Depth calculation (Density):"), this), "DensityBox");
    auto* dl = new QVBoxLayout(DensityBox);
    USWD = named(new QCheckBox(QStringLiteral("Recorder measures in seawater"), DensityBox), "USWD");
    AtRDcb = named(new QCheckBox(QStringLiteral("Use at next data retrieval for this recorder"), DensityBox), "AtRDcb");
    dl->addWidget(USWD);
    dl->addWidget(AtRDcb);
    layout->addWidget(DensityBox, 3, 0);

    auto* ref = new QHBoxLayout;
    TP = named(new QCheckBox(QStringLiteral("Perform fixed temperature correction"), this), "TP");
    TPLabel = named(new QLabel(QStringLiteral("Fixed reference temperature (°C)"), this), "TPLabel");
    TPEdit = named(new TNumberEdit(this), "TPEdit");
    ref->addWidget(TP);
    ref->addWidget(TPLabel);
    ref->addWidget(TPEdit);
    layout->addLayout(ref, 4, 0);

    OffsetFrame = named(new TOffSetFrame(this), "OffsetFrame");
    OffsetFrame->SetCaptions(QStringLiteral("Pressure offset adjustment"),
                             QStringLiteral("Offset adjustment value [mBAR]"));
    layout->addWidget(OffsetFrame, 0, 1);
    LinearBox = named(new TLinearAdjustBox(QStringLiteral("Linear adjustment value (mBAR)"), PressLinearValueMax, this),
                      "LinearBox");
    layout->addWidget(LinearBox, 1, 1, 2, 1);
    LinearEstimation = named(new TLinearEstimationFrame(this), "LinearEstimation");
    layout->addWidget(LinearEstimation, 3, 1);

    FreezeBox =
        named(new QGroupBox(QStringLiteral("Freeze temperature correction in pressure step"), this), "FreezeBox");
    auto* fl = new QGridLayout(FreezeBox);
    FreezeStep = named(new QCheckBox(QStringLiteral("Use fixed temperatur correction in pressure step"), FreezeBox),
                       "FreezeStep");
    FromPoint = named(new QSpinBox(FreezeBox), "FromPoint");
    // Both point boxes clamp to this range, so a stored point above FreezePointMax is shown and
    // read back as FreezePointMax.
    FromPoint->setRange(0, FreezePointMax);
    ToPoint = named(new QSpinBox(FreezeBox), "ToPoint");
    ToPoint->setRange(0, FreezePointMax);
    FTemp = named(new TNumberEdit(FreezeBox), "FTemp");
    fl->addWidget(FreezeStep, 0, 0, 1, 2);
    fl->addWidget(FromPoint, 1, 0);
    fl->addWidget(ToPoint, 1, 1);
    fl->addWidget(new QLabel(QStringLiteral("Temp.(°C)"), FreezeBox), 2, 0);
    fl->addWidget(FTemp, 2, 1);
    layout->addWidget(FreezeBox, 4, 1);

    // Creates the two buttons and stores them in the members, so it has to run before OKBtn is
    // connected.
    QHBoxLayout* buttons = AddOkCancelRow(this, OKBtn, CancelBtn);
    layout->addLayout(buttons, 5, 0, 1, 2);

    // clicked is sent for user actions and not for setChecked(), which is why ShowState() calls
    // TPClick() itself.
    connect(TP, &QCheckBox::clicked, this, &TDRPForm::TPClick);
    connect(OKBtn, &QPushButton::clicked, this, &TDRPForm::OKBtnClick);
}

void TDRPForm::ShowState(const TPresReconvertState& State) {
    // Kept for State(), which needs the fields that no control represents, such as the visibility
    // flags.
    base_ = State;
    Confirmed = false;
    // The spike record for pressure is filed under "Depth"; the key has to match that name, not
    // the window title.
    SpikeBox->ShowRecord(TSingleSpikeCorrection::FindRecord(QStringLiteral("Depth")));
    TiBox->setVisible(State.InnerBoxVisible);
    // The value is loaded even when the box is hidden, so State() returns it unchanged.
    TiBox->setChecked(State.InnerBox);
    TempBox->setChecked(State.TempBox);
    GravityBox->setVisible(State.GravityVisible);
    // The density group has no flag of its own and follows GravityVisible.
    DensityBox->setVisible(State.GravityVisible);
    // Qt ignores unchecking the selected button of an exclusive pair, so one of these two calls
    // does the work. With UserGravity false, the first leaves DUBtn as it is and the second checks
    // DSBtn, which releases DUBtn.
    DUBtn->setChecked(State.UserGravity);
    DSBtn->setChecked(!State.UserGravity);
    ReDepthG->setText(State.GravityText);
    USWD->setChecked(State.Seawater);
    AtRDcb->setChecked(State.SeawaterAtRetrieve);
    const bool refShown = State.RefBox != TRefTempBox::Hidden;
    for (QWidget* w : {static_cast<QWidget*>(TP), static_cast<QWidget*>(TPLabel), static_cast<QWidget*>(TPEdit)})
        w->setVisible(refShown);
    TP->setChecked(State.RefOn);
    // Outside Fixed the user cannot change the switch, but its checked state still counts: with
    // RefOn true the box is locked on and TPEdit stays editable.
    TP->setEnabled(State.RefBox == TRefTempBox::Fixed);
    TPEdit->setText(State.RefText);
    // Has to follow TP->setChecked(), since it derives the enabling of the label and the edit from
    // it.
    TPClick();
    LinearBox->ShowState(State.Linear);
    LinearEstimation->ShowRecord(State.LinearEstimation);
    FreezeStep->setChecked(State.FreezeOn);
    FromPoint->setValue(State.FreezeFrom);
    ToPoint->setValue(State.FreezeTo);
    FTemp->setText(State.FreezeText);
    OffsetFrame->ShowRecord(State.Offset, false);
}

TPresReconvertState TDRPForm::State() const {
    // Begins with the shown state and overwrites what the controls hold. Hidden and disabled
    // controls are read too, and the number fields are passed on as raw text.
    TPresReconvertState s = base_;
    s.InnerBox = TiBox->isChecked();
    s.TempBox = TempBox->isChecked();
    s.UserGravity = DUBtn->isChecked();
    s.GravityText = ReDepthG->text();
    s.Seawater = USWD->isChecked();
    s.SeawaterAtRetrieve = AtRDcb->isChecked();
    s.RefOn = TP->isChecked();
    s.RefText = TPEdit->text();
    s.Linear = LinearBox->State();
    s.LinearEstimation = LinearEstimation->ReadRecord();
    s.FreezeOn = FreezeStep->isChecked();
    // Commits half-typed point numbers here rather than in the OK handler, because validation
    // there already works on the result of State().
    FromPoint->interpretText();
    ToPoint->interpretText();
    s.FreezeFrom = FromPoint->value();
    s.FreezeTo = ToPoint->value();
    s.FreezeText = FTemp->text();
    OffsetFrame->ReadRecord(s.Offset);
    return s;
}

// Disabling leaves the typed temperature in place, so switching the correction off and on again
// brings it back.
void TDRPForm::TPClick() {
    TPLabel->setEnabled(TP->isChecked());
    TPEdit->setEnabled(TP->isChecked());
}

void TDRPForm::OKBtnClick() {
    // On a fault the message is shown and the form stays open with the user's entries, and
    // Confirmed remains false.
    if (const auto fault = ValidatePresReconvertDefinition(State())) {
        VornMessageBox(fault->Text, fault->Caption, MB_OK | MB_ICONERROR);
        return;
    }
    Confirmed = true;
    done(mrOk);
}

void TDRPForm::showEvent(QShowEvent* Event) {
    TMasterForm::showEvent(Event);
    // Runs the hook from the event loop once this show event is done; with no hook set, nothing is
    // scheduled.
    if (OnShown)
        QTimer::singleShot(0, this, [this] { OnShown(*this); });
}

// Kept apart from State() because that function only returns a value, while the spike settings
// live in a record of their own.
void TDRPForm::WriteInPlace() {
    SpikeBox->ReadRecord();
}

/*
 * Builds the conductivity and salinity reconvert dialog and carries a TSaltReconvertState through
 * it. ShowState() keeps a copy and fills the controls, and State() lays their values over that
 * copy. The shared linear adjustment box is extended here with a start point, and linearChanged()
 * keeps that row and the sign group in step with the adjustment switch. OK commits typed numbers,
 * sets Confirmed and closes; the spike settings are read by WriteInPlace().
 */
#include "conversion/ui/DefReConSalt.h"

#include "conversion/SingleSpikeCorrection.h"
#include "conversion/ui/OffsetFrame.h"
#include "conversion/ui/SingleSpikeCorrectionComponent.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

TDRSForm::TDRSForm(QWidget* mainForm) : TMasterForm(mainForm, DefinitionFormFlags) {
    setObjectName(QStringLiteral("DRSForm"));
    setWindowTitle(QStringLiteral("Conductivity / Salinity Reconvert Definition "));
    auto* layout = new QGridLayout(this);
    SpikeBox = new TSingleSpikeCorrectionComponent2(this);
    SpikeBox->setObjectName(QStringLiteral("SpikeBox"));
    layout->addWidget(SpikeBox, 0, 0);

    auto* switches = new QVBoxLayout;
    CircuitBox = new QCheckBox(
        QStringLiteral("Disable circuit temperature correction in conductivity calculation"), this);
    CircuitBox->setObjectName(QStringLiteral("CircuitBox"));
    UserPressureBox =
        new QCheckBox(QStringLiteral("User defined pressure correction in Salinity calculation"), this);
    UserPressureBox->setObjectName(QStringLiteral("UserPressureBox"));
    CTP = new QSpinBox(this);
    CTP->setObjectName(QStringLiteral("CTP"));
    // A stored depth outside 0 to SalinityDepthMax is clamped when shown, and State() then returns
    // the clamped number.
    CTP->setRange(0, SalinityDepthMax);
    auto* ctpRow = new QHBoxLayout;
    auto* ctpLabel = new QLabel(QStringLiteral("Salinity depth correction (m)"), this);
    ctpLabel->setBuddy(CTP);
    ctpRow->addWidget(ctpLabel);
    ctpRow->addWidget(CTP);
    ZeroBox = new QCheckBox(QStringLiteral("Set Conductivity to zero when DV is OOR (low end) "), this);
    ZeroBox->setObjectName(QStringLiteral("ZeroBox"));
    switches->addWidget(CircuitBox);
    switches->addWidget(UserPressureBox);
    switches->addLayout(ctpRow);
    switches->addWidget(ZeroBox);
    layout->addLayout(switches, 1, 0);

    OffsetFrame = new TOffSetFrame(this);
    OffsetFrame->SetCaptions(QStringLiteral("Conductivity offset adjustment"),
                             QStringLiteral("Offset adjustment value [µS/cm]"));
    layout->addWidget(OffsetFrame, 0, 1);
    LinearBox =
        new TLinearAdjustBox(QStringLiteral("Linear adjustment value (µS/cm)"), CondLinearValueMax, this);
    LinearBox->setObjectName(QStringLiteral("LinearBox"));
    // The label and spin box are children of LinearBox, so they are hidden, disabled and destroyed
    // together with it.
    FromPointLabel = new QLabel(QStringLiteral("Start in point nr. "), LinearBox);
    CondLinearFromPoint = new QSpinBox(LinearBox);
    CondLinearFromPoint->setObjectName(QStringLiteral("CondLinearFromPoint"));
    CondLinearFromPoint->setRange(0, CondFromPointMax);
    FromPointLabel->setBuddy(CondLinearFromPoint);
    if (auto* grid = qobject_cast<QGridLayout*>(LinearBox->layout())) {
        // rowCount() is the first free row: with rows 0 to 2 in use it is 3, and the start point
        // goes below them without this code knowing the box's own layout.
        const int row = grid->rowCount();
        grid->addWidget(FromPointLabel, row, 0);
        grid->addWidget(CondLinearFromPoint, row, 1);
    }
    layout->addWidget(LinearBox, 1, 1);
    // Fills in OKBtn and CancelBtn, so it must precede the connect to OKBtn.
    layout->addLayout(AddOkCancelRow(this, OKBtn, CancelBtn), 2, 0, 1, 2);

    // toggled fires on both switching on and switching off, and for setChecked() as well as
    // clicks, so one button is enough to follow the pair.
    connect(LinearBox->LdRbt, &QRadioButton::toggled, this, &TDRSForm::linearChanged);
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        // Text still being typed is turned into values first, because State() reads value()
        // without doing so itself.
        CTP->interpretText();
        CondLinearFromPoint->interpretText();
        Confirmed = true;
        done(mrOk);
    });
}

// Only this dialog hides the sign group while the adjustment is off.
void TDRSForm::linearChanged() {
    const bool on = LinearBox->LdRbt->isChecked();
    // The sign group disappears, while the start point below merely goes grey and keeps its
    // number.
    LinearBox->LMGBox->setVisible(on);
    FromPointLabel->setEnabled(on);
    CondLinearFromPoint->setEnabled(on);
}

void TDRSForm::ShowState(const TSaltReconvertState& State) {
    base_ = State;
    Confirmed = false;
    // The spike record is looked up under "Salinity", although the form also covers conductivity.
    SpikeBox->ShowRecord(TSingleSpikeCorrection::FindRecord(QStringLiteral("Salinity")));
    CircuitBox->setChecked(State.CircuitOff);
    UserPressureBox->setVisible(State.UserPressureVisible);
    // Set even if the box is hidden, so the stored choice passes through State() unchanged.
    UserPressureBox->setChecked(State.UserPressure);
    CTP->setValue(State.Ctp);
    ZeroBox->setChecked(State.ZeroAtLowDv);
    OffsetFrame->ShowRecord(State.Offset, true);
    LinearBox->ShowState(State.Linear);
    CondLinearFromPoint->setValue(State.FromPoint);
    // Called explicitly because toggled is not sent when the switch already had the shown value,
    // for instance on a new form.
    linearChanged();
}

TSaltReconvertState TDRSForm::State() const {
    // The copy brings along fields without a control, such as UserPressureVisible.
    TSaltReconvertState s = base_;
    s.CircuitOff = CircuitBox->isChecked();
    s.UserPressure = UserPressureBox->isChecked();
    s.Ctp = CTP->value();
    s.ZeroAtLowDv = ZeroBox->isChecked();
    OffsetFrame->ReadRecord(s.Offset);
    s.Linear = LinearBox->State();
    // Read even while the adjustment is off, so the start point is not lost.
    s.FromPoint = CondLinearFromPoint->value();
    return s;
}

void TDRSForm::WriteInPlace() {
    SpikeBox->ReadRecord();
}

void TDRSForm::showEvent(QShowEvent* Event) {
    TMasterForm::showEvent(Event);
    // Delays the hook until control is back in the event loop, after the show event.
    if (OnShown)
        QTimer::singleShot(0, this, [this] { OnShown(*this); });
}

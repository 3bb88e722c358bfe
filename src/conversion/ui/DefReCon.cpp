/*
 * Collects the settings for reconverting data: start time, interval and constants sources,
 * measurement range, out-of-range limits, linear time adjustment and temperature correction.
 * Execute loads the caller's state into a reused form and runs it modally. The form keeps that
 * state in base_ and overlays the control values on it whenever a current state is needed, for the
 * start-time buttons as well as for OK. OK validates this state first, and only an accepted one
 * gets back to the caller.
 */
#include "conversion/ui/DefReCon.h"

#include "conversion/ConversionSettings.h"
#include "core/VornMessage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Names a widget and returns it with its concrete type, so creation, naming and assignment fit in
// one expression.
template <typename W>
W* named(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

// Only the calendar day is carried over; hour and minute have their own fields in the state.
QDate toQDate(TDateTime Date) {
    int y = 0, m = 0, d = 0;
    DecodeDate(Date, y, m, d);
    return QDate(y, m, d);
}

// A date that cannot be encoded becomes 0, day 0 of TDateTime, instead of an error.
TDateTime fromQDate(const QDate& Date) {
    TDateTime out = 0;
    return TryEncodeDate(Date.year(), Date.month(), Date.day(), out) ? out : 0;
}
} // namespace

// Lays the groups out in a grid of two columns; the comment line and the button row span both.
// Radio buttons sharing a parent exclude each other by Qt's default, so the parent given to each
// button decides which choices compete.
TDRForm::TDRForm(QWidget* mainForm)
    : TMasterForm(mainForm, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("DRForm"));
    setWindowTitle(QStringLiteral("Data Reconvert Definition "));
    auto* layout = new QGridLayout(this);

    StartBox = named(new QGroupBox(QStringLiteral("Set reconversion  measurement sequence start-time "), this),
                     "StartBox");
    auto* start = new QGridLayout(StartBox);
    DatePicker = named(new QDateEdit(StartBox), "DatePicker");
    DatePicker->setCalendarPopup(true);
    DatePicker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    SHSpin = named(new QSpinBox(StartBox), "SHSpin");
    SHSpin->setRange(0, 23);
    SMSpin = named(new QSpinBox(StartBox), "SMSpin");
    SMSpin->setRange(0, 59);
    MidBt = named(new QPushButton(QStringLiteral("MID def."), StartBox), "MidBt");
    PrevBt = named(new QPushButton(QStringLiteral("Previous"), StartBox), "PrevBt");
    start->addWidget(DatePicker, 0, 0);
    start->addWidget(SHSpin, 0, 1);
    start->addWidget(SMSpin, 0, 2);
    start->addWidget(MidBt, 1, 0);
    start->addWidget(PrevBt, 1, 1);
    layout->addWidget(StartBox, 0, 0);

    auto* intervals =
        named(new QGroupBox(QStringLiteral("In reconversion use measurement intervals from"), this), "IntervalBox");
    auto* il = new QVBoxLayout(intervals);
    URIbtn = named(new QRadioButton(QStringLiteral("Interval definition in MID file"), intervals), "URIbtn");
    UNIbtn = named(new QRadioButton(QStringLiteral("Current new measurement sequence definition"), intervals),
                   "UNIbtn");
    il->addWidget(URIbtn);
    il->addWidget(UNIbtn);
    layout->addWidget(intervals, 1, 0);

    auto* range = named(new QGroupBox(QStringLiteral("Convert number of data according to:"), this), "RangeBox");
    auto* rl = new QGridLayout(range);
    Abtn = named(new QRadioButton(QStringLiteral("All the data in the DAD file"), range), "Abtn");
    UBtn = named(new QRadioButton(QStringLiteral("User defined number of data"), range), "UBtn");
    ReConSD = named(new QSpinBox(range), "ReConSD");
    // Both ends share one range here; whether the pair makes sense is left to the validation on
    // OK.
    ReConSD->setRange(0, ReconvertNumberMax);
    ReConND = named(new QSpinBox(range), "ReConND");
    ReConND->setRange(0, ReconvertNumberMax);
    rl->addWidget(Abtn, 0, 0, 1, 2);
    rl->addWidget(UBtn, 1, 0, 1, 2);
    rl->addWidget(new QLabel(QStringLiteral("From measurement number:"), range), 2, 0);
    rl->addWidget(ReConSD, 2, 1);
    rl->addWidget(new QLabel(QStringLiteral("To measurement number:"), range), 3, 0);
    rl->addWidget(ReConND, 3, 1);
    layout->addWidget(range, 2, 0);

    auto* constants = named(new QGroupBox(QStringLiteral("In reconversion use constants from"), this), "ConstBox");
    auto* cl = new QVBoxLayout(constants);
    CCMid = named(new QRadioButton(QStringLiteral("MID file"), constants), "CCMid");
    CCRID = named(new QRadioButton(QStringLiteral("RID file"), constants), "CCRID");
    CCRBD = named(new QRadioButton(QStringLiteral("RBD file"), constants), "CCRBD");
    cl->addWidget(CCMid);
    cl->addWidget(CCRID);
    cl->addWidget(CCRBD);
    layout->addWidget(constants, 0, 1);

    auto* oor = named(new QGroupBox(QStringLiteral("Out Of Range Decimal Values Settings "), this), "OorBox");
    auto* ol = new QVBoxLayout(oor);
    OorRb0 = named(new QRadioButton(QStringLiteral("Full scale (No boundaries)"), oor), "OorRb0");
    OorRb1 = named(new QRadioButton(QStringLiteral("RBD values"), oor), "OorRb1");
    OorRb2 = named(new QRadioButton(QStringLiteral("RID values"), oor), "OorRb2");
    OorRb3 = named(new QRadioButton(QStringLiteral("User definition"), oor), "OorRb3");
    for (auto* b : {OorRb0, OorRb1, OorRb2, OorRb3})
        ol->addWidget(b);
    layout->addWidget(oor, 1, 1);

    auto* comment = new QHBoxLayout;
    comment->addWidget(new QLabel(QStringLiteral("Comment:"), this));
    CommentBox = named(new QLineEdit(this), "CommentBox");
    CommentBox->setToolTip(QStringLiteral("Comment is placed in CIT file"));
    comment->addWidget(CommentBox);
    layout->addLayout(comment, 3, 0, 1, 2);

    auto* linear = named(new QGroupBox(QStringLiteral("Time linear adjustment"), this), "LinearBox");
    auto* ll = new QGridLayout(linear);
    LadRbt = named(new QRadioButton(QStringLiteral("No Linear Time Adjustment"), linear), "LadRbt");
    LdRbt = named(new QRadioButton(QStringLiteral("Linear adjustment time (min)"), linear), "LdRbt");
    // The sign is its own group so that it does not clear the on/off choice.
    auto* sign = named(new QWidget(linear), "SignGroup");
    auto* sl = new QHBoxLayout(sign);
    sl->setContentsMargins(0, 0, 0, 0);
    LMSub = named(new QRadioButton(QStringLiteral("Subtract the value"), sign), "LMSub");
    LMAdd = named(new QRadioButton(QStringLiteral("Add the value"), sign), "LMAdd");
    sl->addWidget(LMSub);
    sl->addWidget(LMAdd);
    LAV = named(new QSpinBox(linear), "LAV");
    LAV->setRange(0, LinearMinutesMax);
    LAT = named(new QSpinBox(linear), "LAT");
    LAT->setRange(0, 9999);
    LastTimeLabel = named(new QLabel(linear), "LastTimeLabel");
    ll->addWidget(LadRbt, 0, 0, 1, 2);
    ll->addWidget(LdRbt, 1, 0);
    ll->addWidget(LAV, 1, 1);
    ll->addWidget(sign, 2, 0, 1, 2);
    ll->addWidget(new QLabel(QStringLiteral("Time span (days)"), linear), 3, 0);
    ll->addWidget(LAT, 3, 1);
    ll->addWidget(LastTimeLabel, 4, 0, 1, 2);
    layout->addWidget(linear, 2, 1);

    TOCR_box =
        named(new QGroupBox(QStringLiteral("Temp. correction outside temp. calibration range"), this), "TOCR_box");
    auto* tl = new QVBoxLayout(TOCR_box);
    // An explicit group is used here because the choice is stored as a number: the ids 0 to 2 are
    // the values of TocrItem.
    TocrGroup = new QButtonGroup(TOCR_box);
    const char* items[] = {"Normal correction", "Limit correction", "No correction"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(QLatin1String(items[i]), TOCR_box);
        b->setObjectName(QStringLiteral("TOCR_item%1").arg(i));
        TocrGroup->addButton(b, i);
        tl->addWidget(b);
    }
    layout->addWidget(TOCR_box, 4, 0);

    RemoveFutureChbox = named(new QCheckBox(QStringLiteral("Disable timestamps beyond connection time "), this),
                              "RemoveFutureChbox");
    layout->addWidget(RemoveFutureChbox, 4, 1);

    auto* buttons = new QHBoxLayout;
    OKBtn = named(new QPushButton(QStringLiteral("OK"), this), "OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = named(new QPushButton(QStringLiteral("Cancel"), this), "CancelBtn");
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons, 5, 0, 1, 2);

    connect(MidBt, &QPushButton::clicked, this, &TDRForm::MidBtClick);
    connect(PrevBt, &QPushButton::clicked, this, &TDRForm::PrevBtClick);
    // clicked comes from the user's action and not from setChecked, so these handlers do not run
    // while ShowState fills the form.
    connect(Abtn, &QRadioButton::clicked, this, &TDRForm::AbtnClick);
    connect(UBtn, &QRadioButton::clicked, this, &TDRForm::UBtnClick);
    connect(LadRbt, &QRadioButton::clicked, this, &TDRForm::LadRbtClick);
    connect(LdRbt, &QRadioButton::clicked, this, &TDRForm::LdRbtClick);
    connect(OKBtn, &QPushButton::clicked, this, &TDRForm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// Writes only the three start-time controls, which lets the start-time buttons leave the rest of
// the form as the user has it.
void TDRForm::showStart(const TReconvertDefState& State) {
    DatePicker->setDate(toQDate(State.StartDate));
    SHSpin->setValue(State.StartHour);
    SMSpin->setValue(State.StartMinute);
}

// Shows or hides the inputs of the linear adjustment. Their values survive hiding, so switching
// the adjustment off and on again brings back the same numbers.
void TDRForm::showLinearInputs(bool On) {
    // The parent of LMSub is the container of both sign buttons, so one entry covers the pair.
    for (QWidget* w : {static_cast<QWidget*>(LMSub->parentWidget()), static_cast<QWidget*>(LAV),
                       static_cast<QWidget*>(LAT), static_cast<QWidget*>(LastTimeLabel)}) {
        w->setVisible(On);
        w->setEnabled(On);
    }
}

void TDRForm::ShowState(const TReconvertDefState& State) {
    // The base for later State calls; it carries the fields that have no editable control, such as
    // the visibility flags.
    base_ = State;
    Confirmed = false;
    showStart(State);
    // Both buttons of a pair are set because Qt ignores setChecked(false) on the checked button of
    // an exclusive group. The call that passes true makes the switch: with UseMidIntervals false,
    // checking UNIbtn is what clears URIbtn.
    URIbtn->setChecked(State.UseMidIntervals);
    UNIbtn->setChecked(!State.UseMidIntervals);
    Abtn->setChecked(State.AllData);
    UBtn->setChecked(!State.AllData);
    ReConSD->setValue(State.FromMeasurement);
    ReConND->setValue(State.ToMeasurement);
    // Repeats what AbtnClick and UBtnClick do, since setting the buttons from code does not
    // trigger them.
    ReConSD->setEnabled(!State.AllData);
    ReConND->setEnabled(!State.AllData);
    CCRID->setChecked(State.CalibSource == 1);
    CCRBD->setChecked(State.CalibSource == 2);
    // Takes 0 and any unknown number, so one of the three sources is always selected.
    CCMid->setChecked(State.CalibSource != 1 && State.CalibSource != 2);
    // A choice that is not offered is disabled as well as hidden.
    OorRb1->setVisible(State.RbdVisible);
    OorRb1->setEnabled(State.RbdVisible);
    OorRb2->setVisible(State.RidVisible);
    OorRb2->setEnabled(State.RidVisible);
    QRadioButton* oor[] = {OorRb0, OorRb1, OorRb2, OorRb3};
    // The state's number is the index into the array: 1 selects "RBD values" and 3 "User
    // definition". Numbers above 3 fall back to 0, full scale.
    oor[State.OorDvSource <= 3 ? State.OorDvSource : 0]->setChecked(true);
    CommentBox->setText(State.Comment);
    LastTimeLabel->setText(State.LastTimeLabel);
    LdRbt->setChecked(State.LinearOn);
    LadRbt->setChecked(!State.LinearOn);
    // Needed here because LdRbtClick and LadRbtClick answer only to user clicks.
    showLinearInputs(State.LinearOn);
    LAV->setValue(State.LinearMinutes);
    LAT->setValue(State.LinearSpan);
    LMSub->setChecked(State.Subtract);
    LMAdd->setChecked(!State.Subtract);
    // A number without a button gives null, and the current selection then stays.
    if (auto* b = TocrGroup->button(State.TocrItem))
        b->setChecked(true);
    TOCR_box->setVisible(State.TocrVisible);
    RemoveFutureChbox->setChecked(State.RemoveFuture);
}

// Copies Base and overwrites the fields the controls can edit, without changing the form. Disabled
// and hidden inputs are read as well, so the measurement numbers are kept even when all data is
// chosen.
TReconvertDefState TDRForm::State(const TReconvertDefState& Base) const {
    TReconvertDefState s = Base;
    s.StartDate = fromQDate(DatePicker->date());
    s.StartHour = SHSpin->value();
    s.StartMinute = SMSpin->value();
    s.UseMidIntervals = URIbtn->isChecked();
    s.AllData = Abtn->isChecked();
    s.FromMeasurement = ReConSD->value();
    s.ToMeasurement = ReConND->value();
    // The reverse of ShowState: RID gives 1, RBD gives 2, and MID or no selection gives 0.
    s.CalibSource = CCRID->isChecked() ? 1 : (CCRBD->isChecked() ? 2 : 0);
    // The RID choice is the remaining case and is not tested itself.
    s.OorDvSource = OorRb0->isChecked()   ? DvSourceFullScale
                    : OorRb3->isChecked() ? DvSourceUser
                    : OorRb1->isChecked() ? DvSourceRbd
                                          : DvSourceRid;
    s.Comment = CommentBox->text();
    s.LinearOn = LdRbt->isChecked();
    s.Subtract = LMSub->isChecked();
    s.LinearMinutes = LAV->value();
    s.LinearSpan = LAT->value();
    // checkedId() is -1 when nothing is selected, which becomes item 0.
    s.TocrItem = std::max(0, TocrGroup->checkedId());
    s.RemoveFuture = RemoveFutureChbox->isChecked();
    return s;
}

// Passes the current entries, not the state the form was opened with, to the rule, then shows only
// the resulting start time. Other fields the rule might alter would not reach the controls.
void TDRForm::MidBtClick() {
    TReconvertDefState s = State(base_);
    MidReconvertStart(s);
    showStart(s);
}

void TDRForm::PrevBtClick() {
    TReconvertDefState s = State(base_);
    PreviousReconvertStart(s);
    showStart(s);
}

// The numbers are disabled but not cleared, so choosing the user-defined range again restores
// them.
void TDRForm::AbtnClick() {
    ReConSD->setEnabled(false);
    ReConND->setEnabled(false);
}

void TDRForm::UBtnClick() {
    ReConSD->setEnabled(true);
    ReConND->setEnabled(true);
}

void TDRForm::LadRbtClick() { showLinearInputs(false); }
void TDRForm::LdRbtClick() { showLinearInputs(true); }

// Closes the form only with a definition that passes validation. After a fault the message is
// shown and the form stays open with the user's entries intact.
void TDRForm::OKBtnClick() {
    // Commits half-typed text first, so that the values validated are the ones on screen.
    for (QSpinBox* spin : {SHSpin, SMSpin, ReConSD, ReConND, LAV, LAT})
        spin->interpretText();
    const TReconvertDefState s = State(base_);
    if (const auto fault = ValidateReconvertDefinition(s)) {
        VornMessageBox(fault->Text, fault->Caption, MB_OK | MB_ICONERROR);
        return;
    }
    // Stores exactly the state that was validated; Execute returns this copy and does not read the
    // controls again.
    Accepted = s;
    Confirmed = true;
    done(mrOk);
}

void TDRForm::showEvent(QShowEvent* Event) {
    TMasterForm::showEvent(Event);
    // The callback waits for the event loop, so it finds the form after its show event has been
    // handled, inside the modal run.
    if (OnShown)
        QTimer::singleShot(0, this, [this] { OnShown(*this); });
}

TDRDialog::~TDRDialog() {
    // A form without a main window to own it is the dialog's.
    if (form_ && !form_->parent())
        delete form_;
}

// Returns true and replaces State only after an accepted OK; on Cancel or close State keeps the
// caller's values.
bool TDRDialog::Execute(const TReconvertContext&, TReconvertDefState& State) {
    if (!form_)
        form_ = new TDRForm(mainForm_);
    // Copied on each run, so a callback changed between runs takes effect on the reused form.
    form_->OnShown = OnShown;
    // Must come before ShowModal: it also clears Confirmed, which would otherwise still be true
    // from an earlier OK.
    form_->ShowState(State);
    form_->ShowModal();
    if (!form_->Confirmed)
        return false;
    State = form_->Accepted;
    return true;
}

/*
 * Adds the primary/secondary choice, a counter, save, heart-rate and RF options to the
 * single-interval dialog. The logic object decides visibility and enabled state, while the widgets
 * hold what the user entered. Clicks on Psdef, HeartBlink and SaveBuffer go through handle(),
 * which copies the widgets into the logic object, runs the matching handler and copies the result
 * back. That round trip lets one choice change other controls without the dialog holding rules of
 * its own.
 */
#include "sequence/ui/DefNMSTDPS.h"

#include "sequence/ui/NmsControls.h"
#include "sequence/ui/SequenceDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// TDefNMSForm has built IntervalBox by the time the body runs, and the TDefNMSTDPS passed to it is
// what ps() casts back to.
TDefNMSTDPSForm::TDefNMSTDPSForm()
    : TDefNMSForm(QStringLiteral("DefNMSTDPSForm"), std::make_unique<TDefNMSTDPS>()) {
    IntervalBox->setTitle(QStringLiteral("Measurement Interval Time"));
    StartTimeBox->setTitle(QStringLiteral("Start Time "));
    auto* box = new QGroupBox(this);
    auto* grid = new QGridLayout(box);
    // Starts without choices; ToControls supplies them from PsdefItems, since they depend on the
    // logic object.
    Psdef =
        new TRadioGroup(QStringLiteral("Psdef"), QStringLiteral("Primary / secondary - definition"), {}, box);
    grid->addWidget(Psdef, 0, 0, 1, 3);
    Label7 = new QLabel(QStringLiteral("Secondary counter:"), box);
    Label7->setObjectName(QStringLiteral("Label7"));
    TdSpin = new QSpinBox(box);
    TdSpin->setObjectName(QStringLiteral("TdSpin"));
    // One byte's range: a stored 300 would appear, and be read back, as 255.
    TdSpin->setRange(0, 255);
    Label8 = new QLabel(box);
    Label8->setObjectName(QStringLiteral("Label8"));
    grid->addWidget(Label7, 1, 0);
    grid->addWidget(TdSpin, 1, 1);
    grid->addWidget(Label8, 1, 2);
    auto check = [box](const char* name, const char* text) {
        auto* c = new QCheckBox(QString::fromLatin1(text), box);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    SaveBuffer = check("SaveBuffer", "");
    HeartBlink = check("HeartBlink", "");
    grid->addWidget(SaveBuffer, 2, 0, 1, 3);
    grid->addWidget(HeartBlink, 3, 0, 1, 3);
    RFOptions = new QGroupBox(QStringLiteral("RF Options"), box);
    RFOptions->setObjectName(QStringLiteral("RFOptions"));
    auto* rf = new QVBoxLayout(RFOptions);
    Blink = new QCheckBox(QStringLiteral("Blink with each transmission"), RFOptions);
    Blink->setObjectName(QStringLiteral("Blink"));
    minCross = new QCheckBox(QStringLiteral("Use minutes shift, in cross talk reduction  "), RFOptions);
    minCross->setObjectName(QStringLiteral("minCross"));
    HeartRF = new QCheckBox(QStringLiteral("RF transmission ON"), RFOptions);
    HeartRF->setObjectName(QStringLiteral("HeartRF"));
    rf->addWidget(Blink);
    rf->addWidget(minCross);
    rf->addWidget(HeartRF);
    grid->addWidget(RFOptions, 4, 0, 1, 3);
    HeartFiltLb = new QLabel(QStringLiteral("Heart Rate (HR) Sampling Frequency"), box);
    HeartFiltLb->setObjectName(QStringLiteral("HeartFiltLb"));
    HeartFiltVal = new QComboBox(box);
    HeartFiltVal->setObjectName(QStringLiteral("HeartFiltVal"));
    // Stored by position, so the order returned by HeartSamplingItems() must agree with the values
    // kept in HeartFiltVal.
    HeartFiltVal->addItems(HeartSamplingItems());
    grid->addWidget(HeartFiltLb, 5, 0);
    grid->addWidget(HeartFiltVal, 5, 1, 1, 2);
    ExtraMeasChbox = check("ExtraMeasChbox", "Enable extra measurements");
    grid->addWidget(ExtraMeasChbox, 6, 0, 1, 3);
    MeasPeriodLabel = new QLabel(QStringLiteral("Estimated Meas. Period (days):"), box);
    MeasPeriodLabel->setObjectName(QStringLiteral("MeasPeriodLabel"));
    MeasPeriodDays = new QSpinBox(box);
    MeasPeriodDays->setObjectName(QStringLiteral("MeasPeriodDays"));
    MeasPeriodDays->setRange(0, 999);
    grid->addWidget(MeasPeriodLabel, 7, 0);
    grid->addWidget(MeasPeriodDays, 7, 1);
    Label9 = new QLabel(QStringLiteral("Level Ref."), box);
    Label9->setObjectName(QStringLiteral("Label9"));
    LevRefVal = new QSpinBox(box);
    LevRefVal->setObjectName(QStringLiteral("LevRefVal"));
    // The box is hidden below but still copied both ways, so a stored value above 102 would come
    // back as 102.
    LevRefVal->setRange(0, 102);
    SIDbtn = new QPushButton(QStringLiteral("SID"), box);
    SIDbtn->setObjectName(QStringLiteral("SIDbtn"));
    // Push buttons in a QDialog are auto-default, so Enter could otherwise activate one.
    SIDbtn->setAutoDefault(false);
    // The casts give the braced list a single element type; the three pointer types differ and
    // deduction would fail without them.
    for (QWidget* w :
         {static_cast<QWidget*>(Label9), static_cast<QWidget*>(LevRefVal), static_cast<QWidget*>(SIDbtn)}) {
        w->hide();
        w->setEnabled(false);
    }
    grid->addWidget(Label9, 8, 0);
    grid->addWidget(LevRefVal, 8, 1);
    grid->addWidget(SIDbtn, 8, 2);
    Content()->addWidget(box);

    connect(Psdef, &TRadioGroup::Clicked, this, [this] { handle(&TDefNMSTDPS::PsdefClick); });
    // Unlike toggled, clicked is not emitted by setChecked, so ticking the box from code does not
    // start the handler.
    connect(HeartBlink, &QCheckBox::clicked, this, [this] { handle(&TDefNMSTDPS::HeartBlinkClick); });
    connect(SaveBuffer, &QCheckBox::clicked, this, [this] { handle(&TDefNMSTDPS::SaveBufferClick); });
}

// Handler is a pointer to a member of the logic class, so one routine serves three signals.
void TDefNMSTDPSForm::handle(void (TDefNMSTDPS::*Handler)()) {
    // Needed first, or the ToControls below would replace entries the user has just made with
    // older values.
    FromControls();
    (ps().*Handler)();
    ToControls();
}

void TDefNMSTDPSForm::ToControls() {
    TDefNMSForm::ToControls();
    const TDefNMSTDPS& l = ps();
    // The list must be in place before an index into it can be selected.
    Psdef->SetItems(l.PsdefItems);
    Psdef->SetItemIndex(l.Psdef);
    TdSpin->setValue(l.TdSpin);
    for (QWidget* w :
         {static_cast<QWidget*>(Label7), static_cast<QWidget*>(Label8), static_cast<QWidget*>(TdSpin)})
        w->setEnabled(l.TdSpinEnabled);
    Label8->setText(l.Label8);
    ShowOptionBox(SaveBuffer, l.SaveBuffer);
    ShowOptionBox(HeartBlink, l.HeartBlink);
    // The group's visibility covers Blink, minCross and HeartRF inside it; each also gets its own
    // option state below.
    RFOptions->setVisible(l.RFOptionsVisible);
    RFOptions->setEnabled(l.RFOptionsVisible);
    ShowOptionBox(Blink, l.Blink);
    ShowOptionBox(minCross, l.minCross);
    ShowOptionBox(HeartRF, l.HeartRF);
    HeartFiltLb->setVisible(l.HeartFiltVisible);
    HeartFiltVal->setVisible(l.HeartFiltVisible);
    HeartFiltVal->setEnabled(l.HeartFiltVisible);
    HeartFiltVal->setCurrentIndex(l.HeartFiltVal);
    ShowOptionBox(ExtraMeasChbox, l.ExtraMeasChbox);
    MeasPeriodLabel->setVisible(l.MeasPeriodVisible);
    MeasPeriodDays->setVisible(l.MeasPeriodVisible);
    MeasPeriodDays->setEnabled(l.MeasPeriodVisible);
    MeasPeriodDays->setValue(l.MeasPeriodDays);
    LevRefVal->setValue(l.LevRefVal);
}

void TDefNMSTDPSForm::FromControls() {
    TDefNMSForm::FromControls();
    TDefNMSTDPS& l = ps();
    l.Psdef = Psdef->ItemIndex();
    l.TdSpin = TdSpin->value();
    ReadOptionBox(SaveBuffer, l.SaveBuffer);
    ReadOptionBox(HeartBlink, l.HeartBlink);
    ReadOptionBox(Blink, l.Blink);
    ReadOptionBox(minCross, l.minCross);
    ReadOptionBox(HeartRF, l.HeartRF);
    l.HeartFiltVal = HeartFiltVal->currentIndex();
    ReadOptionBox(ExtraMeasChbox, l.ExtraMeasChbox);
    l.MeasPeriodDays = MeasPeriodDays->value();
    l.LevRefVal = LevRefVal->value();
    // Comes after the copies, so it sees the choices just read rather than the previous ones.
    l.ClampChoices();
}

bool TDefNMSTDPSForm::Execute(uint8_t Value, bool Unattended, TDateTime StartDateTime) {
    return SequenceDialog<TDefNMSTDPSForm>().Run(Value, Unattended, StartDateTime);
}

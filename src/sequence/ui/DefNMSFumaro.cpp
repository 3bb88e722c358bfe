/*
 * Extends the single-interval dialog with release date and time, transmit options, run mode,
 * release position, bulk storage interval and six limits. The base constructor has already built
 * the interval group, so the constructor here appends its groups below it. ToControls and
 * FromControls run the inherited copy first and then handle the added fields. Some groups are
 * hidden or disabled on the logic object's word, but their values are still copied in both
 * directions.
 */
#include "sequence/ui/DefNMSFumaro.h"

#include "sequence/ui/LatLongFrame.h"
#include "sequence/ui/NmsControls.h"
#include "sequence/ui/SequenceDialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

// The logic object is created here as a TDefNMSFumaro and passed up through TDefNMSForm, which is
// what makes the cast in fumaro() valid.
TDefNMSFumaroForm::TDefNMSFumaroForm()
    : TDefNMSForm(QStringLiteral("DefNMSFumaroForm"), std::make_unique<TDefNMSFumaro>()) {
    setWindowTitle(QStringLiteral("Set New Measurement Sequence for PT Fumaro"));
    // ModeBox is inherited from the base form; this dialog gives it its own title and two choices.
    ModeBox->setTitle(QStringLiteral("Set SNMS Mode"));
    ModeBox->SetItems({QStringLiteral("Single PT"), QStringLiteral("Multible PT's")});

    auto* release = new QGroupBox(QStringLiteral("Set release time "), this);
    auto* rg = new QGridLayout(release);
    ReleaseDate = new QDateEdit(release);
    ReleaseDate->setObjectName(QStringLiteral("ReleaseDate"));
    ReleaseDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    ReleaseHour = new QSpinBox(release);
    ReleaseHour->setObjectName(QStringLiteral("ReleaseHour"));
    ReleaseHour->setRange(0, 23);
    ReleaseMin = new QSpinBox(release);
    ReleaseMin->setObjectName(QStringLiteral("ReleaseMin"));
    ReleaseMin->setRange(0, 59);
    rg->addWidget(ReleaseDate, 0, 0);
    rg->addWidget(ReleaseHour, 0, 1);
    rg->addWidget(ReleaseMin, 0, 2);
    Content()->addWidget(release);

    TransmitMode = new TRadioGroup(QStringLiteral("TransmitMode"), QStringLiteral("Set transmitt mode"),
                                   {QStringLiteral("Tuna  "), QStringLiteral("Shark")}, this);
    // ItemIndex of this group is what gets stored, so the order of the captions matters to
    // whatever reads the logic object.
    TimeSlot = new TRadioGroup(QStringLiteral("TimeSlot"), QStringLiteral("Set time slot"),
                               {QStringLiteral("3 hours"), QStringLiteral("6 hours"),
                                QStringLiteral("12 hours"), QStringLiteral("24 hours")},
                               this);
    auto* modes = new QHBoxLayout;
    modes->addWidget(TransmitMode);
    modes->addWidget(TimeSlot);
    Content()->addLayout(modes);

    RunModeBox = new QGroupBox(QStringLiteral("Run Mode"), this);
    RunModeBox->setObjectName(QStringLiteral("RunModeBox"));
    RunModeCbo = new QComboBox(RunModeBox);
    RunModeCbo->setObjectName(QStringLiteral("RunModeCbo"));
    // Stored by position: Normal 0, Calibration 1, Simulation 2. Inserting an entry in front would
    // shift the meaning of stored values.
    RunModeCbo->addItems(
        {QStringLiteral("Normal"), QStringLiteral("Calibration"), QStringLiteral("Simulation")});
    (new QVBoxLayout(RunModeBox))->addWidget(RunModeCbo);
    Content()->addWidget(RunModeBox);

    auto* position = new QGroupBox(QStringLiteral("Set release location"), this);
    LatLongFrame1 = new TLatLongFrame(QStringLiteral("LatLongFrame1"), position);
    (new QVBoxLayout(position))->addWidget(LatLongFrame1);
    Content()->addWidget(position);

    BulkBox = new QGroupBox(QStringLiteral("Bulk storage interval"), this);
    BulkBox->setObjectName(QStringLiteral("BulkBox"));
    auto* bl = new QHBoxLayout(BulkBox);
    BulkStorageInterval = new QSpinBox(BulkBox);
    BulkStorageInterval->setObjectName(QStringLiteral("BulkStorageInterval"));
    // Minutes within the hour; a stored 75 would be held at 59 and read back as 59.
    BulkStorageInterval->setRange(0, 59);
    bl->addWidget(BulkStorageInterval);
    bl->addWidget(new QLabel(QStringLiteral("Minutes"), BulkBox));
    Content()->addWidget(BulkBox);

    TiltBox = new QGroupBox(this);
    TiltBox->setObjectName(QStringLiteral("TiltBox"));
    auto* tg = new QGridLayout(TiltBox);
    const char* names[6]{"TiltLimitSpn",           "WetDryLimitSpn",        "ConstDepthMarginSpn",
                         "ConstDepthTimeLimitSpn", "SurfaceDepthMarginSpn", "SurfaceDepthTimeLimitSpn"};
    const char* labels[6]{"Tilt-limit",           "Wet-dry limit",
                          "Const depth margin",   "Const depth time limit",
                          "Surface depth margin", "Surface depth time limit"};
    // names[i], labels[i], Tilt[i] and later TiltLimits[i] share one index, so a new limit must be
    // put at the same place in each. For i = 2 the box is ConstDepthMarginSpn, labelled Const
    // depth margin, in the third row.
    for (int i = 0; i < 6; ++i) {
        auto* s = new QSpinBox(TiltBox);
        s->setObjectName(QString::fromLatin1(names[i]));
        s->setRange(0, 65535);
        Tilt[static_cast<std::size_t>(i)] = s;
        tg->addWidget(new QLabel(QString::fromLatin1(labels[i]), TiltBox), i, 0);
        tg->addWidget(s, i, 1);
    }
    Content()->addWidget(TiltBox);
}

void TDefNMSFumaroForm::ToControls() {
    TDefNMSForm::ToControls();
    const TDefNMSFumaro& l = fumaro();
    // Disabling the group greys out the inherited hour, minute and second boxes with it, while
    // their values stay readable.
    IntervalBox->setEnabled(l.IntervalEnabled);
    ReleaseDate->setDate(ToQDate(l.ReleaseDate));
    ReleaseHour->setValue(l.ReleaseHour);
    ReleaseMin->setValue(l.ReleaseMin);
    TransmitMode->SetItemIndex(l.TransmitMode);
    TimeSlot->SetItemIndex(l.TimeSlot);
    // Hiding the group hides the combo inside it; the selected index is kept and still read back.
    RunModeBox->setVisible(l.RunModeVisible);
    RunModeCbo->setCurrentIndex(l.RunModeCbo);
    LatLongFrame1->Show(l.LatLongFrame1);
    BulkBox->setEnabled(l.BulkEnabled);
    BulkStorageInterval->setValue(l.BulkStorageInterval);
    TiltBox->setVisible(l.TiltVisible);
    for (std::size_t k = 0; k < 6; ++k)
        Tilt[k]->setValue(l.TiltLimits[k]);
}

void TDefNMSFumaroForm::FromControls() {
    TDefNMSForm::FromControls();
    TDefNMSFumaro& l = fumaro();
    l.ReleaseDate = FromQDate(ReleaseDate->date());
    l.ReleaseHour = ReleaseHour->value();
    l.ReleaseMin = ReleaseMin->value();
    l.TransmitMode = TransmitMode->ItemIndex();
    l.TimeSlot = TimeSlot->ItemIndex();
    l.RunModeCbo = RunModeCbo->currentIndex();
    l.LatLongFrame1 = LatLongFrame1->Read();
    l.BulkStorageInterval = BulkStorageInterval->value();
    for (std::size_t k = 0; k < 6; ++k)
        l.TiltLimits[k] = Tilt[k]->value();
    // Runs after the copies so that it sees the indices just read; a combo box without a selection
    // reports -1.
    l.ClampChoices();
}

bool TDefNMSFumaroForm::Execute(uint8_t Value, bool Unattended, TDateTime StartDateTime) {
    return SequenceDialog<TDefNMSFumaroForm>().Run(Value, Unattended, StartDateTime);
}

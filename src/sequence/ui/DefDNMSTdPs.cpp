/*
 * Widens the inherited interval grid with primary/secondary columns and puts further options below
 * it. ToControls and FromControls extend the base copies, so one call moves the whole dialog. A
 * click on a row's combo or check boxes goes through handle, which saves the widgets, lets the
 * logic react and shows the result. Texts, visibility and enabled states that depend on the
 * choices therefore come from the logic and not from the widgets.
 */
#include "sequence/ui/DefDNMSTdPs.h"

#include "sequence/ui/SequenceDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

TDefDNMSTdPsForm::TDefDNMSTdPsForm()
    : TDefDMNForm(QStringLiteral("DefDNMSTdPsForm"), std::make_unique<TDefDNMSTdPs>()) {
    // The base constructor has already filled columns 0 to 6 and rows 0 to 7, so new columns start
    // at 7 and the line of text below goes into row 8.
    QGridLayout* grid = rowsGrid();
    QWidget* g = IntervalTypesBox;
    grid->addWidget(new QLabel(QStringLiteral("Primary /Secondary"), g), 0, 7);
    grid->addWidget(new QLabel(QStringLiteral("Secondary Counter"), g), 0, 8);
    AGLabel = new QLabel(g);
    AGLabel->setObjectName(QStringLiteral("AGLabel"));
    // Spans columns 9 and 10, as one heading over both check boxes of a row.
    grid->addWidget(AGLabel, 0, 9, 1, 2);
    for (int k = 1; k <= 7; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        const QString n = QString::number(k);
        // Stays empty here; ToControls fills it from the logic's PSItems.
        PS[i] = new QComboBox(g);
        PS[i]->setObjectName(QStringLiteral("PS") + n);
        SC[i] = new QSpinBox(g);
        SC[i]->setObjectName(QStringLiteral("SC") + n);
        SC[i]->setRange(0, 255);
        Sb[i] = new QCheckBox(g);
        Sb[i]->setObjectName(QStringLiteral("Sb") + n);
        B[i] = new QCheckBox(g);
        B[i]->setObjectName(QStringLiteral("B") + n);
        grid->addWidget(PS[i], k, 7);
        grid->addWidget(SC[i], k, 8);
        grid->addWidget(Sb[i], k, 9);
        grid->addWidget(B[i], k, 10);
        // activated() and clicked() fire on user actions, not when ToControls sets a value, so
        // handle does not call itself again. The handlers get the row number from 1 to 7, not the
        // array index.
        connect(PS[i], &QComboBox::activated, this, [this, k] { handle(&TDefDNMSTdPs::PSClick, k); });
        connect(Sb[i], &QCheckBox::clicked, this, [this, k] { handle(&TDefDNMSTdPs::SbClick, k); });
        connect(B[i], &QCheckBox::clicked, this, [this, k] { handle(&TDefDNMSTdPs::BClick, k); });
    }
    Label32 = new QLabel(g);
    Label32->setObjectName(QStringLiteral("Label32"));
    grid->addWidget(Label32, 8, 0, 1, 11);
    auto* extra = new QVBoxLayout;
    HeartFiltLb = new QLabel(QStringLiteral("Heart Rate (HR) Sampling Frequency"), this);
    HeartFiltLb->setObjectName(QStringLiteral("HeartFiltLb"));
    HeartFiltVal = new QComboBox(this);
    HeartFiltVal->setObjectName(QStringLiteral("HeartFiltVal"));
    HeartFiltVal->addItems(HeartSamplingItems());
    minCross = new QCheckBox(QStringLiteral("Use minutes shift, in cross talk reduction  "), this);
    minCross->setObjectName(QStringLiteral("minCross"));
    ExtraMeasChbox = new QCheckBox(QStringLiteral("Enable extra measurements"), this);
    ExtraMeasChbox->setObjectName(QStringLiteral("ExtraMeasChbox"));
    extra->addWidget(HeartFiltLb);
    extra->addWidget(HeartFiltVal);
    extra->addWidget(minCross);
    extra->addWidget(ExtraMeasChbox);
    Content()->addLayout(extra);
}

// Runs one click handler of the logic on up-to-date data. Reading first keeps edits made elsewhere
// in the dialog, and showing afterwards brings whatever the handler changed in any row back to the
// screen.
void TDefDNMSTdPsForm::handle(void (TDefDNMSTdPs::*Handler)(int), int K) {
    FromControls();
    (ps().*Handler)(K);
    ToControls();
}

void TDefDNMSTdPsForm::ToControls() {
    TDefDMNForm::ToControls();
    const TDefDNMSTdPs& l = ps();
    for (std::size_t k = 0; k < 7; ++k) {
        // Refills the combo when the number of entries or the first text differs, so two lists the
        // logic switches between must differ in one of these. When both are empty, the count test
        // keeps PSItems[0] from being read.
        if (PS[k]->count() != l.PSItems.size() ||
            (PS[k]->count() > 0 && PS[k]->itemText(0) != l.PSItems[0])) {
            PS[k]->clear();
            PS[k]->addItems(l.PSItems);
        }
        // Has to follow the refill, because clear() drops the selection.
        PS[k]->setCurrentIndex(l.PS[k]);
        SC[k]->setValue(l.SC[k]);
        SC[k]->setEnabled(l.SCEnabled[k]);
        ShowOptionBox(Sb[k], l.Sb[k]);
        ShowOptionBox(B[k], l.B[k]);
    }
    Label32->setText(l.Label32);
    Label32->setVisible(l.Label32Visible);
    AGLabel->setText(l.AGLabel);
    AGLabel->setVisible(l.AGLabelVisible);
    IntervalTypesBox->setMinimumWidth(l.GroupWidth);
    HeartFiltLb->setVisible(l.HeartFiltVisible);
    HeartFiltVal->setVisible(l.HeartFiltVisible);
    HeartFiltVal->setCurrentIndex(l.HeartFiltVal);
    ShowOptionBox(minCross, l.minCross);
    ShowOptionBox(ExtraMeasChbox, l.ExtraMeasChbox);
}

void TDefDNMSTdPsForm::FromControls() {
    // The inherited rows go first, so the logic is complete by the time ClampChoices runs.
    TDefDMNForm::FromControls();
    TDefDNMSTdPs& l = ps();
    for (std::size_t k = 0; k < 7; ++k) {
        l.PS[k] = PS[k]->currentIndex();
        l.SC[k] = SC[k]->value();
        ReadOptionBox(Sb[k], l.Sb[k]);
        ReadOptionBox(B[k], l.B[k]);
    }
    l.HeartFiltVal = HeartFiltVal->currentIndex();
    ReadOptionBox(minCross, l.minCross);
    ReadOptionBox(ExtraMeasChbox, l.ExtraMeasChbox);
    // Comes last so that it works on the indexes just read; a combo with no selection delivers -1.
    l.ClampChoices();
}

bool TDefDNMSTdPsForm::Execute(uint8_t Value, bool Unattended, TDateTime StartDateTime) {
    return SequenceDialog<TDefDNMSTdPsForm>().Run(Value, Unattended, StartDateTime);
}

/*
 * Edits seven interval types and a sequence of fourteen steps that refer to them by number. The
 * constructor builds the widgets once; after that ToControls copies the TDefDMN logic object into
 * them and FromControls copies them back, both calling the base form first. Derived dialogs pass
 * in their own logic object and extend the same grid and the same two copy methods.
 */
#include "sequence/ui/DefDMN.h"

#include "sequence/ui/SequenceDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>

TDefDMNForm::TDefDMNForm() : TDefDMNForm(QStringLiteral("DefDMNForm"), std::make_unique<TDefDMN>()) {}

// For derived dialogs, which supply the object name and the logic. The accessors reach the logic
// by static_cast, so the object passed must really be of the type that the derived class casts to.
TDefDMNForm::TDefDMNForm(const QString& Name, std::unique_ptr<TDefDMN> Logic)
    : TNmsBaseForm(Name, std::move(Logic)) {
    build();
}

// Runs inside this constructor, so a derived constructor finds the grid and the group box ready
// and can add to them.
void TDefDMNForm::build() {
    IntervalTypesBox = new QGroupBox(QStringLiteral("Measurement Interval types"), this);
    IntervalTypesBox->setObjectName(QStringLiteral("IntervalTypesBox"));
    rows_ = new QGridLayout(IntervalTypesBox);
    auto* g = IntervalTypesBox;
    // Three headings are kept in members because ToControls hides them along with their columns.
    SecondsLabel = new QLabel(QStringLiteral("Seconds"), g);
    BurstLabel = new QLabel(QStringLiteral("Burst"), g);
    BurstLabel->setObjectName(QStringLiteral("BurstLabel"));
    BlinkLabel = new QLabel(QStringLiteral("Blink"), g);
    BlinkLabel->setObjectName(QStringLiteral("BlinkLabel"));
    rows_->addWidget(new QLabel(QStringLiteral("Type nr."), g), 0, 0);
    rows_->addWidget(new QLabel(QStringLiteral("Hours"), g), 0, 1);
    rows_->addWidget(new QLabel(QStringLiteral("Minutes"), g), 0, 2);
    rows_->addWidget(SecondsLabel, 0, 3);
    rows_->addWidget(new QLabel(QStringLiteral("Number of meas."), g), 0, 4);
    rows_->addWidget(BurstLabel, 0, 5);
    rows_->addWidget(BlinkLabel, 0, 6);
    auto spin = [g](const QString& name, int low, int high, int step) {
        auto* s = new QSpinBox(g);
        s->setObjectName(name);
        s->setRange(low, high);
        s->setSingleStep(step);
        return s;
    };
    // k numbers object names and grid rows from 1, as row 0 holds the headings, while i indexes
    // the arrays from 0. The third type is named H3, stands in grid row 3 and is stored in H[2].
    for (int k = 1; k <= 7; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        const QString n = QString::number(k);
        H[i] = spin(QStringLiteral("H") + n, 0, 99, 1);
        M[i] = spin(QStringLiteral("M") + n, 0, 59, 1);
        S[i] = spin(QStringLiteral("S") + n, 0, 99, 1);
        // At least one measurement is required. The arrows move by 60, so from 1 the next value up
        // is 61; other counts can be typed.
        N[i] = spin(QStringLiteral("N") + n, 1, 65535, 60);
        Burst[i] = new QComboBox(g);
        Burst[i]->setObjectName(QStringLiteral("Burst") + n);
        // The position in this list is what FromControls stores in the row's Burst: 0 for No, 2
        // for 10x. Reordering the entries would change what stored values mean.
        Burst[i]->addItems({QStringLiteral("No"), QStringLiteral("5x"), QStringLiteral("10x"), QStringLiteral("15x")});
        BlinkBox[i] = new QCheckBox(g);
        BlinkBox[i]->setObjectName(QStringLiteral("Blink") + n);
        rows_->addWidget(new QLabel(n, g), k, 0);
        rows_->addWidget(H[i], k, 1);
        rows_->addWidget(M[i], k, 2);
        rows_->addWidget(S[i], k, 3);
        rows_->addWidget(N[i], k, 4);
        rows_->addWidget(Burst[i], k, 5);
        rows_->addWidget(BlinkBox[i], k, 6);
    }
    Content()->addWidget(IntervalTypesBox);

    auto* order = new QGroupBox(QStringLiteral("Interval sequence"), this);
    order->setObjectName(QStringLiteral("IntervalSequenceBox"));
    auto* og = new QGridLayout(order);
    for (int k = 1; k <= 14; ++k) {
        auto* s = new QSpinBox(order);
        s->setObjectName(QStringLiteral("Interval%1Spn").arg(k));
        // A step names one of the seven types above, so this range must follow the number of rows.
        s->setRange(1, 7);
        IntervalSpn[static_cast<std::size_t>(k - 1)] = s;
        og->addWidget(new QLabel(QString::number(k), order), 0, k - 1);
        og->addWidget(s, 1, k - 1);
    }
    Content()->addWidget(order);
}

void TDefDMNForm::ToControls() {
    TNmsBaseForm::ToControls();
    const TDefDMN& l = dmn();
    for (std::size_t k = 0; k < 14; ++k)
        IntervalSpn[k]->setValue(l.IntervalSpn[k]);
    BurstLabel->setVisible(l.BurstVisible);
    BlinkLabel->setVisible(l.BurstVisible);
    SecondsLabel->setVisible(l.SecondsVisible);
    for (std::size_t k = 0; k < 7; ++k) {
        const TIntervalRow& r = l.Rows[k];
        H[k]->setValue(r.Hours);
        M[k]->setValue(r.Minutes);
        S[k]->setValue(r.Seconds);
        // A hidden box still receives its value, and FromControls reads it back whether visible or
        // not, so hidden seconds survive the round trip.
        S[k]->setVisible(l.SecondsVisible);
        N[k]->setValue(r.Count);
        Burst[k]->setVisible(l.BurstVisible);
        BlinkBox[k]->setVisible(l.BurstVisible);
        // An index past the end, such as 4 with four entries, leaves the combo alone. Passing it
        // on would clear the selection, and FromControls would then store -1.
        if (r.Burst < Burst[k]->count())
            Burst[k]->setCurrentIndex(r.Burst);
        BlinkBox[k]->setChecked(r.Blink);
    }
}

// Overwrites all seven rows and fourteen steps of the logic, so changes made there since the last
// ToControls are lost.
void TDefDMNForm::FromControls() {
    TNmsBaseForm::FromControls();
    TDefDMN& l = dmn();
    for (std::size_t k = 0; k < 14; ++k)
        l.IntervalSpn[k] = IntervalSpn[k]->value();
    for (std::size_t k = 0; k < 7; ++k) {
        TIntervalRow& r = l.Rows[k];
        r.Hours = H[k]->value();
        r.Minutes = M[k]->value();
        r.Seconds = S[k]->value();
        r.Count = N[k]->value();
        r.Burst = Burst[k]->currentIndex();
        r.Blink = BlinkBox[k]->isChecked();
    }
}

bool TDefDMNForm::Execute(uint8_t Value, bool Unattended, TDateTime StartDateTime) {
    return SequenceDialog<TDefDMNForm>().Run(Value, Unattended, StartDateTime);
}

/*
 * Supplies the building blocks that reconvert dialogs share: a linear adjustment box, a filtered
 * number field, an OK/Cancel row, and boxes for offsets and ranges on up to three axes. Each box
 * takes a state through ShowState and returns one through State. The two axis boxes also keep the
 * state they were shown, so that fields without a control survive the round trip. Their "no" check
 * box hides the inputs but does not clear them.
 */
#include "conversion/ui/ReconvertBlocks.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

TLinearAdjustBox::TLinearAdjustBox(const QString& ValueCaption, int ValueMax, QWidget* parent)
    : QGroupBox(QStringLiteral("Linear adjustment"), parent) {
    auto* l = new QGridLayout(this);
    LadRbt = new QRadioButton(QStringLiteral("No linear adjustment"), this);
    LadRbt->setObjectName(QStringLiteral("LadRbt"));
    LdRbt = new QRadioButton(ValueCaption, this);
    LdRbt->setObjectName(QStringLiteral("LdRbt"));
    LAV = new QSpinBox(this);
    LAV->setObjectName(QStringLiteral("LAV"));
    LAV->setRange(0, ValueMax);
    // The sign buttons get a parent of their own, which makes them a separate exclusive pair;
    // otherwise picking a slope would uncheck LdRbt.
    LMGBox = new QGroupBox(this);
    LMGBox->setObjectName(QStringLiteral("LMGBox"));
    auto* sl = new QHBoxLayout(LMGBox);
    LMSub = new QRadioButton(QStringLiteral("Negative slope correction"), LMGBox);
    LMSub->setObjectName(QStringLiteral("LMSub"));
    LMAdd = new QRadioButton(QStringLiteral("Positive slope correction"), LMGBox);
    LMAdd->setObjectName(QStringLiteral("LMAdd"));
    sl->addWidget(LMSub);
    sl->addWidget(LMAdd);
    LAT = new QSpinBox(this);
    LAT->setObjectName(QStringLiteral("LAT"));
    LAT->setRange(LinearSpanMin, LinearSpanMax);
    l->addWidget(LadRbt, 0, 0, 1, 2);
    l->addWidget(LdRbt, 1, 0);
    l->addWidget(LAV, 1, 1);
    l->addWidget(LMGBox, 2, 0, 1, 2);
    l->addWidget(new QLabel(QStringLiteral("Time span (days)"), this), 3, 0);
    l->addWidget(LAT, 3, 1);
    // These react to user clicks alone; ShowState sets the buttons from code and so calls
    // enableInputs itself.
    connect(LadRbt, &QRadioButton::clicked, this, [this] { enableInputs(false); });
    connect(LdRbt, &QRadioButton::clicked, this, [this] { enableInputs(true); });
}

void TLinearAdjustBox::enableInputs(bool On) {
    LMGBox->setEnabled(On);
    LAV->setEnabled(On);
    LAT->setEnabled(On);
}

void TLinearAdjustBox::ShowState(const TLinearAdjustState& State) {
    // Qt refuses to uncheck the checked button of an exclusive pair, so the call that passes true
    // does the switching. Both calls are needed to cover either value of On.
    LdRbt->setChecked(State.On);
    LadRbt->setChecked(!State.On);
    enableInputs(State.On);
    LAV->setValue(State.Value);
    LAT->setValue(State.Span);
    LMSub->setChecked(State.Negative);
    LMAdd->setChecked(!State.Negative);
}

TLinearAdjustState TLinearAdjustBox::State() const {
    // Commits text still being typed, so that value() does not return the number from before the
    // edit.
    LAV->interpretText();
    LAT->interpretText();
    // Filled by position: On, Negative, Value, Span. Two bools and two ints stand side by side, so
    // a swap would still compile.
    return {LdRbt->isChecked(), LMSub->isChecked(), LAV->value(), LAT->value()};
}

TNumberEdit::TNumberEdit(QWidget* parent) : QLineEdit(parent) {
    // textEdited is emitted for user input and not by setText, so the correction below cannot call
    // itself. Text set from code therefore bypasses the filter.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& Text) {
        const QString filtered = FilterNumberText(Text);
        // setText moves the cursor to the end, so it is skipped when the filter changed nothing;
        // otherwise typing in the middle would be disrupted.
        if (filtered != Text)
            setText(filtered);
    });
}

// Creates the buttons as children of Form and hands them out through the references. Cancel is
// wired here, while OK is left to the caller, which can record the confirmation before closing.
// The returned layout has no parent yet, so the caller must add it to its own layout.
QHBoxLayout* AddOkCancelRow(TMasterForm* Form, QPushButton*& OKBtn, QPushButton*& CancelBtn) {
    auto* row = new QHBoxLayout;
    OKBtn = new QPushButton(QStringLiteral("OK"), Form);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), Form);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    row->addStretch();
    row->addWidget(OKBtn);
    row->addWidget(CancelBtn);
    QObject::connect(CancelBtn, &QPushButton::clicked, Form, [Form] { Form->done(mrCancel); });
    return row;
}

TAxisOffsetBox::TAxisOffsetBox(const QString& FieldCaption, QWidget* parent) : QGroupBox(parent) {
    auto* l = new QVBoxLayout(this);
    Aadj = new QCheckBox(QStringLiteral("No angle offset adjustment"), this);
    Aadj->setObjectName(QStringLiteral("Aadj"));
    l->addWidget(Aadj);
    const char* letters[3] = {"X", "Y", "Z"};
    const char* captions[3] = {"X-angle ", "Y-angle ", "Z-angle "};
    auto* row = new QHBoxLayout;
    // Object names are built from the axis letter, giving XBox, XOV, XAdd and XSub for the first
    // axis. Each axis has its own group box, so its Add/Subtract pair is exclusive by itself.
    for (size_t i = 0; i < 3; ++i) {
        TAxis& a = Axes[i];
        const QString x = QLatin1String(letters[i]);
        a.Box = new QGroupBox(QLatin1String(captions[i]), this);
        a.Box->setObjectName(x + QStringLiteral("Box"));
        auto* g = new QGridLayout(a.Box);
        a.Field = new QSpinBox(a.Box);
        a.Field->setObjectName(x + QStringLiteral("OV"));
        a.Field->setRange(0, AxisOffsetMax);
        a.Add = new QRadioButton(QStringLiteral("Add"), a.Box);
        a.Add->setObjectName(x + QStringLiteral("Add"));
        a.Subtract = new QRadioButton(QStringLiteral("Subtract"), a.Box);
        a.Subtract->setObjectName(x + QStringLiteral("Sub"));
        g->addWidget(new QLabel(FieldCaption, a.Box), 0, 0, 1, 2);
        g->addWidget(a.Field, 1, 0, 1, 2);
        g->addWidget(a.Add, 2, 0);
        g->addWidget(a.Subtract, 2, 1);
        row->addWidget(a.Box);
    }
    l->addLayout(row);
    AtRetrieve = new QCheckBox(QStringLiteral("Use at next data retrieval for this recorder"), this);
    AtRetrieve->setObjectName(QStringLiteral("AadjRetrieve"));
    l->addWidget(AtRetrieve);
    // toggled also fires when code changes the box, unlike clicked, so the visibility follows
    // either kind of change.
    connect(Aadj, &QCheckBox::toggled, this, [this] { showInputs(); });
}

// Shows the first axes_ boxes while adjustment is on: with axes_ at 2, X and Y appear and Z stays
// hidden. When "no adjustment" is checked, all three and the retrieval box disappear.
void TAxisOffsetBox::showInputs() {
    const bool on = !Aadj->isChecked();
    for (size_t i = 0; i < 3; ++i)
        Axes[i].Box->setVisible(on && i < axes_);
    AtRetrieve->setVisible(on);
}

void TAxisOffsetBox::ShowState(const TAxisOffsetState& State) {
    // Kept as the starting point for State().
    base_ = State;
    for (size_t i = 0; i < 3; ++i) {
        Axes[i].Field->setValue(State.Axes[i].Thousandths);
        Axes[i].Subtract->setChecked(State.Axes[i].Subtract);
        Axes[i].Add->setChecked(!State.Axes[i].Subtract);
    }
    AtRetrieve->setChecked(State.AtRetrieve);
    Aadj->setChecked(State.NoAdjust);
    // Called directly because toggled is not emitted when the check box already had the wanted
    // value, for instance when NoAdjust is false on a new box.
    showInputs();
}

TAxisOffsetState TAxisOffsetBox::State() const {
    TAxisOffsetState s = base_;
    s.NoAdjust = Aadj->isChecked();
    s.AtRetrieve = AtRetrieve->isChecked();
    // Hidden axes are read as well, so their values are returned and not reset.
    for (size_t i = 0; i < 3; ++i) {
        Axes[i].Field->interpretText();
        // Magnitude and direction are separate: the field cannot go below 0, so subtracting 120 is
        // stored as 120 with Subtract true.
        s.Axes[i] = {Axes[i].Field->value(), Axes[i].Subtract->isChecked()};
    }
    return s;
}

TAxisRangeBox::TAxisRangeBox(const QString& Caption, const std::array<QString, 3>& Names, QWidget* parent)
    : QGroupBox(Caption, parent) {
    auto* l = new QGridLayout(this);
    NewOr = new QCheckBox(QStringLiteral("No New Range"), this);
    NewOr->setObjectName(QStringLiteral("NewOr"));
    l->addWidget(NewOr, 0, 0, 1, 3);
    // Grid row 0 holds the check box, so axis i goes to row i + 1; rows 1 to 3 are then taken and
    // the buttons start at row 4.
    for (size_t i = 0; i < 3; ++i) {
        TRow& r = Rows[i];
        r.Label = new QLabel(Names[i] + QStringLiteral(":"), this);
        r.Min = new QSpinBox(this);
        r.Min->setObjectName(Names[i] + QStringLiteral("_min"));
        r.Max = new QSpinBox(this);
        r.Max->setObjectName(Names[i] + QStringLiteral("_max"));
        l->addWidget(r.Label, int(i) + 1, 0);
        l->addWidget(r.Min, int(i) + 1, 1);
        l->addWidget(r.Max, int(i) + 1, 2);
    }
    StatBtn = new QPushButton(QStringLiteral("Use Last Conversion Statistic values"), this);
    StatBtn->setObjectName(QStringLiteral("StatBtn"));
    CalibBtn = new QPushButton(QStringLiteral("Calibration values from recorder "), this);
    CalibBtn->setObjectName(QStringLiteral("CalibBtn"));
    LastBtn = new QPushButton(QStringLiteral("Last defined values"), this);
    LastBtn->setObjectName(QStringLiteral("LastBtn"));
    AtRetrieve = new QCheckBox(QStringLiteral("Use at next data retrieval for this recorder"), this);
    AtRetrieve->setObjectName(QStringLiteral("NewOrRetrieve"));
    l->addWidget(StatBtn, 4, 0, 1, 3);
    l->addWidget(CalibBtn, 5, 0, 1, 3);
    l->addWidget(LastBtn, 6, 0, 1, 3);
    l->addWidget(AtRetrieve, 7, 0, 1, 3);
    connect(NewOr, &QCheckBox::toggled, this, [this] { showInputs(); });
    // The three handlers read base_ at the moment of the click, so they offer the values of the
    // latest ShowState. They fill the fields and change nothing else.
    connect(StatBtn, &QPushButton::clicked, this, [this] { fill(base_.Statistics); });
    connect(CalibBtn, &QPushButton::clicked, this, [this] { fill(base_.Calibration); });
    connect(LastBtn, &QPushButton::clicked, this, [this] { fill(base_.LastDefined); });
}

void TAxisRangeBox::showInputs() {
    const bool on = !NewOr->isChecked();
    for (size_t i = 0; i < 3; ++i) {
        // A row needs both conditions: new ranges switched on and an index below rows_. The
        // buttons and the retrieval box depend on the first alone.
        const bool row = on && i < rows_;
        Rows[i].Label->setVisible(row);
        Rows[i].Min->setVisible(row);
        Rows[i].Max->setVisible(row);
    }
    StatBtn->setVisible(on);
    CalibBtn->setVisible(on);
    LastBtn->setVisible(on);
    AtRetrieve->setVisible(on);
}

// Each value is clamped by its spin box, so one outside 1 to the axis limit appears as the nearest
// bound.
void TAxisRangeBox::fill(const TAxisRangeValues& Values) {
    for (size_t i = 0; i < 3; ++i) {
        Rows[i].Min->setValue(Values.Min[i]);
        Rows[i].Max->setValue(Values.Max[i]);
    }
}

void TAxisRangeBox::ShowState(const TAxisRangeState& State) {
    base_ = State;
    for (size_t i = 0; i < 3; ++i) {
        // The limits must be set before fill. A new QSpinBox accepts 0 to 99, so a value of 500
        // set first would be cut to 99 and stay there.
        Rows[i].Min->setRange(1, State.Limit[i]);
        Rows[i].Max->setRange(1, State.Limit[i]);
    }
    fill(State.Values);
    AtRetrieve->setChecked(State.AtRetrieve);
    NewOr->setChecked(State.NoNewRange);
    // Needed when NewOr keeps its value, since no toggled signal is sent then.
    showInputs();
}

TAxisRangeState TAxisRangeBox::State() const {
    // Limits and the three sets of preset values pass through unchanged from the shown state; the
    // check boxes and fields overwrite the rest.
    TAxisRangeState s = base_;
    s.NoNewRange = NewOr->isChecked();
    s.AtRetrieve = AtRetrieve->isChecked();
    for (size_t i = 0; i < 3; ++i) {
        // Takes over a number that is still being typed before it is read.
        Rows[i].Min->interpretText();
        Rows[i].Max->interpretText();
        s.Values.Min[i] = Rows[i].Min->value();
        s.Values.Max[i] = Rows[i].Max->value();
    }
    return s;
}

/*
 * Supplies a reusable set of logic-level widgets and a single-interval dialog that embeds it. The
 * set must be built before it is shown or read, and the dialog does that in its constructor. A
 * click on the check box sends data round a loop: the widgets are copied into the logic object,
 * its handler runs, and the widgets are refreshed from the result. Captions and visibility come
 * from the logic object and are not read back.
 */
#include "sequence/ui/DefNMSL.h"

#include "sequence/ui/SequenceDialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

void TLogicLevelWidgets::Build(QWidget* Parent, QVBoxLayout* Layout) {
    ChangeLevel = new QCheckBox(QStringLiteral("Change logic level"), Parent);
    ChangeLevel->setObjectName(QStringLiteral("ChangeLevel"));
    LevelBox = new QGroupBox(QStringLiteral("Logic level adjustment"), Parent);
    LevelBox->setObjectName(QStringLiteral("LevelBox"));
    auto* row = new QHBoxLayout(LevelBox);
    LevelLabel = new QLabel(QStringLiteral("Set logic level as first calibration point (dm):   "), LevelBox);
    LevelLabel->setObjectName(QStringLiteral("LevelLabel"));
    LevelSpin = new QSpinBox(LevelBox);
    LevelSpin->setObjectName(QStringLiteral("LevelSpin"));
    // Without this range QSpinBox would stop at its default maximum of 99.
    LevelSpin->setRange(0, 999);
    // Stands until the first Show call replaces it.
    LevelSpin->setValue(10);
    AddLabel = new QLabel(QStringLiteral("and add (dm) "), LevelBox);
    AddLabel->setObjectName(QStringLiteral("AddLabel"));
    FPLabel = new QLabel(QStringLiteral("50   "), LevelBox);
    FPLabel->setObjectName(QStringLiteral("FPLabel"));
    row->addWidget(LevelLabel);
    row->addWidget(LevelSpin);
    row->addWidget(AddLabel);
    row->addWidget(FPLabel);
    FactoryLabel = new QLabel(Parent);
    FactoryLabel->setObjectName(QStringLiteral("FactoryLabel"));
    Layout->addWidget(ChangeLevel);
    Layout->addWidget(LevelBox);
    Layout->addWidget(FactoryLabel);
}

void TLogicLevelWidgets::Show(const TLogicLevelControls& v) {
    ChangeLevel->setChecked(v.ChangeLevel);
    LevelSpin->setValue(v.LevelSpin);
    FPLabel->setText(v.FPLabel);
    FactoryLabel->setText(v.FactoryLabel);
    // One flag drives both visibility and enabled state, so the two change together.
    LevelBox->setVisible(v.LevelBoxVisible);
    LevelBox->setEnabled(v.LevelBoxVisible);
    FactoryLabel->setVisible(v.FactoryLabelVisible);
}

// Takes back the two values the user can edit; the label texts and visibility flags in v stay as
// they were.
void TLogicLevelWidgets::Read(TLogicLevelControls& v) const {
    v.ChangeLevel = ChangeLevel->isChecked();
    v.LevelSpin = LevelSpin->value();
}

TDefNMSLForm::TDefNMSLForm() : TNmsBaseForm(QStringLiteral("DefNMSLForm"), std::make_unique<TDefNMSL>()) {
    auto* box = new QGroupBox(QStringLiteral("Set measurement interval time"), this);
    auto* grid = new QGridLayout(box);
    auto spin = [box](const char* name, int high) {
        auto* s = new QSpinBox(box);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(0, high);
        return s;
    };
    HSpin = spin("HSpin", 99);
    MSpin = spin("MSpin", 59);
    SSpin = spin("SSpin", 99);
    grid->addWidget(new QLabel(QStringLiteral("Hours"), box), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Minutes"), box), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Seconds"), box), 0, 2);
    grid->addWidget(HSpin, 1, 0);
    grid->addWidget(MSpin, 1, 1);
    grid->addWidget(SSpin, 1, 2);
    Content()->addWidget(box);
    Level.Build(this, Content());
    // Connected to clicked, not toggled: the setChecked call in Show emits no clicked signal, so
    // refreshing the widgets cannot start this handler again.
    connect(Level.ChangeLevel, &QCheckBox::clicked, this, [this] {
        // Stores pending edits first; otherwise ToControls would overwrite, for example, hours
        // just typed with the older stored number.
        FromControls();
        nmsl().Level.ChangeLevelClick();
        ToControls();
    });
}

void TDefNMSLForm::ToControls() {
    TNmsBaseForm::ToControls();
    const TDefNMSL& l = nmsl();
    HSpin->setValue(l.HSpin);
    MSpin->setValue(l.MSpin);
    SSpin->setValue(l.SSpin);
    Level.Show(l.Level);
}

void TDefNMSLForm::FromControls() {
    TNmsBaseForm::FromControls();
    TDefNMSL& l = nmsl();
    l.HSpin = HSpin->value();
    l.MSpin = MSpin->value();
    l.SSpin = SSpin->value();
    Level.Read(l.Level);
}

bool TDefNMSLForm::Execute(uint8_t Value, bool Unattended, TDateTime StartDateTime) {
    return SequenceDialog<TDefNMSLForm>().Run(Value, Unattended, StartDateTime);
}

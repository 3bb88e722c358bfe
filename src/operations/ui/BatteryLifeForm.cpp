/*
 * Lets the user set the remaining battery percentage, either typed in directly or worked out from
 * measuring weeks, sleep time and a measurement sequence. The arithmetic and its results live
 * outside the window, in operations/BatteryLife and the shared estimate records; the form passes
 * in the time or the week count, then reads the finished texts back into its labels. Execute
 * refreshes those figures, shows the window and picks the result by the selected radio button.
 * Sleep usage is calculated before battery left wherever both are needed.
 */
#include "operations/ui/BatteryLifeForm.h"

#include "core/EstimateRecords.h"
#include "operations/BatteryLife.h"
#include "operations/SequenceWizards.h"
#include "platform/DateTime.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <QVBoxLayout>
#include <cstdint>

namespace {

// Starts as a dash, which stays until showFigures or Execute writes a real text.
QLabel* valueLabel(QWidget* parent, const QString& name) {
    auto* l = new QLabel(QStringLiteral("-"), parent);
    l->setObjectName(name);
    return l;
}

} // namespace

TBatteryLifeForm::TBatteryLifeForm(QWidget* parent) : TMasterForm(parent) {
    setObjectName(QStringLiteral("BatteryLifeForm"));
    setWindowTitle(QStringLiteral("Set Battery Life"));
    auto* layout = new QVBoxLayout(this);

    UserDefRb = new QRadioButton(QStringLiteral("Direct definition:   Battery life left ( % )"), this);
    UserDefRb->setObjectName(QStringLiteral("UserDefRb"));
    // Checking the button in code emits no clicked signal, so UserDefRbClick does not run here.
    // Weeks and UseNmsBtn are therefore disabled by hand below to match this starting mode.
    UserDefRb->setChecked(true);
    UserTotBattLeft = new QSpinBox(this);
    UserTotBattLeft->setObjectName(QStringLiteral("UserTotBattLeft"));
    UserTotBattLeft->setRange(0, 100);
    auto* direct = new QHBoxLayout;
    direct->addWidget(UserDefRb);
    direct->addWidget(UserTotBattLeft);
    layout->addLayout(direct);

    CalcFromNMSRb =
        new QRadioButton(QStringLiteral("Calculate from NMS, measurement weeks, and sleep time:"), this);
    CalcFromNMSRb->setObjectName(QStringLiteral("CalcFromNMSRb"));
    layout->addWidget(CalcFromNMSRb);
    // Makes the two choices exclusive, so Execute need only test UserDefRb: when it is off,
    // CalcFromNMSRb is the one selected.
    auto* group = new QButtonGroup(this);
    group->addButton(UserDefRb);
    group->addButton(CalcFromNMSRb);

    auto* grid = new QGridLayout;
    Weeks = new QSpinBox(this);
    Weeks->setObjectName(QStringLiteral("Weeks"));
    Weeks->setRange(0, 200);
    Weeks->setEnabled(false);
    UseNmsBtn = new QPushButton(QStringLiteral("Calculate NMS"), this);
    UseNmsBtn->setObjectName(QStringLiteral("UseNmsBtn"));
    UseNmsBtn->setEnabled(false);
    RecorderDefBattLeftlb = valueLabel(this, QStringLiteral("RecorderDefBattLeftlb"));
    CalcTotSleepWeeksLb = valueLabel(this, QStringLiteral("CalcTotSleepWeeksLb"));
    CalcSleepUsedLb = valueLabel(this, QStringLiteral("CalcSleepUsedLb"));
    NmsPerWeekLb = valueLabel(this, QStringLiteral("NmsPerWeekLb"));
    WeeksUseageLb = valueLabel(this, QStringLiteral("WeeksUseageLb"));
    CalcbattleftLb = valueLabel(this, QStringLiteral("CalcbattleftLb"));
    int row = 0;
    // Puts caption and widget on the same row and advances row only in the second call. The
    // captured row is shared with the button line below: Weeks takes row 0, UseNmsBtn row 1
    // without a caption, and the six figures rows 2 to 7.
    auto add = [&](const QString& caption, QWidget* w) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(w, row++, 1);
    };
    add(QStringLiteral("Weeks measuring:  "), Weeks);
    grid->addWidget(UseNmsBtn, row++, 1);
    add(QStringLiteral("Recorder definition: Battery life left ( %)"), RecorderDefBattLeftlb);
    add(QStringLiteral("Total sleep-time (weeks) "), CalcTotSleepWeeksLb);
    add(QStringLiteral("Sleep-time battery used ( % )"), CalcSleepUsedLb);
    add(QStringLiteral("Estimated measurement battery usage pr. week (%)"), NmsPerWeekLb);
    add(QStringLiteral("Calculated total battery used ( % )"), WeeksUseageLb);
    add(QStringLiteral("Calculated battery life left  ( % )"), CalcbattleftLb);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    connect(OkBtn, &QPushButton::clicked, this, &TBatteryLifeForm::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(UseNmsBtn, &QPushButton::clicked, this, &TBatteryLifeForm::UseNmsBtnClick);
    connect(UserDefRb, &QRadioButton::clicked, this, &TBatteryLifeForm::UserDefRbClick);
    connect(CalcFromNMSRb, &QRadioButton::clicked, this, &TBatteryLifeForm::CalcFromNMSRbClick);
    connect(Weeks, &QSpinBox::valueChanged, this, &TBatteryLifeForm::WeeksChange);

    // FormCreate
    calcSleepUsage();
    // The box takes the recorder's percentage once, at creation, limited to its range of 0 to 100.
    // Execute refreshes only the label RecorderDefBattLeftlb, so a later opening still shows what
    // was last entered here.
    UserTotBattLeft->setValue(EstimateResultsBase().NmsCalcResult.BatteryNow);
}

// Runs the free function CalcSleepUsage, which differs from this method only in its capital
// letter, for the current moment. The labels are rewritten afterwards because they show whatever
// the last calculation left.
void TBatteryLifeForm::calcSleepUsage() {
    CalcSleepUsage(Now());
    showFigures();
}

void TBatteryLifeForm::calcBatteryLeft() {
    CalcBatteryLeft(Weeks->value());
    showFigures();
}

// Calculates nothing itself: it fetches the five texts from operations/BatteryLife, so it has to
// follow the calculation whose figures it should show.
void TBatteryLifeForm::showFigures() {
    CalcTotSleepWeeksLb->setText(SleepWeeksText());
    CalcSleepUsedLb->setText(SleepUsedText());
    NmsPerWeekLb->setText(NmsPerWeekText());
    WeeksUseageLb->setText(WeeksUsageText());
    CalcbattleftLb->setText(BatteryLeftText());
}

bool TBatteryLifeForm::Execute(uint16_t& Value) {
    BatteryLifeEditing = true;
    RecorderDefBattLeftlb->setText(QString::number(EstimateResultsBase().NmsCalcResult.BatteryNow));
    calcSleepUsage();
    // Every label has its figure before the window shows: with a sequence's weekly use known
    // (from this dialog or any estimate since) the battery figures too, else a hint.
    if (EstimateResultsBase().NmsWeeklyUsage != 0)
        calcBatteryLeft();
    // Leaves before Value is touched, which is what keeps the caller's number intact on Cancel.
    if (ShowModal() != mrOk)
        return false;
    // A typed percentage goes through DirectBatteryValue to become the caller's value. In the
    // other mode nothing is recalculated here; the value comes from the shared state as the
    // earlier calculations left it.
    Value = UserDefRb->isChecked() ? DirectBatteryValue(UserTotBattLeft->value())
                                   : BatteryLifeState().CalculatedValue;
    return true;
}

// BatteryLifeOkAllowed judges the chosen mode together with the week count. On refusal done() is
// not reached, so the window stays open and the user can correct the input or cancel.
void TBatteryLifeForm::OkBtnClick() {
    if (!BatteryLifeOkAllowed(CalcFromNMSRb->isChecked(), Weeks->value()))
        return;
    BatteryLifeEditing = false;
    done(mrOk);
}

void TBatteryLifeForm::UseNmsBtnClick() {
    int mode = 0;
    // Only a sequence that was really defined changes the figures; otherwise the labels keep their
    // previous texts. Both steps run, sleep usage first, as in Execute.
    if (SequenceWizards().DefineMeasurementSequence(mode, -1)) {
        calcSleepUsage();
        calcBatteryLeft();
    }
}

// Enables just the input that belongs to the direct mode. The disabled week count keeps its
// number, so switching back does not lose it.
void TBatteryLifeForm::UserDefRbClick() {
    Weeks->setEnabled(false);
    UseNmsBtn->setEnabled(false);
    UserTotBattLeft->setEnabled(true);
}

void TBatteryLifeForm::CalcFromNMSRbClick() {
    Weeks->setEnabled(true);
    UseNmsBtn->setEnabled(true);
    UserTotBattLeft->setEnabled(false);
}

// Recalculates while the user changes the weeks, but only once a battery calculation exists.
// Before that, the new count simply waits in the box until calcBatteryLeft reads it.
void TBatteryLifeForm::WeeksChange() {
    if (BatteryLifeState().BatteryCalculated)
        calcBatteryLeft();
}

TBatteryLifeForm* CreateBatteryLifeForm(QWidget* parent) {
    auto* form = new TBatteryLifeForm(parent);
    // The callback holds a plain pointer to the form, so the form must live for as long as the
    // dialog can be requested.
    SetBatteryLifeDialog([form](uint16_t& Value) { return form->Execute(Value); });
    return form;
}

/*
 * Lets the user pick a start date, hour and minute and exchanges them with a TDateTimeConfigValue.
 * Show copies a value into the three editors and Read builds a new one from them. No copy is kept
 * in between, so the editors hold the state, and the ranges set in the constructor bound what Read
 * can return.
 */
#include "sequence/ui/DateTimeConfigFrame.h"

#include "sequence/ui/NmsControls.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

TDateTimeConfigFrame::TDateTimeConfigFrame(const QString& Name, QWidget* Parent) : QWidget(Parent) {
    setObjectName(Name);
    auto* grid = new QGridLayout(this);
    StartDatePck = new QDateEdit(this);
    StartDatePck->setObjectName(QStringLiteral("StartDatePck"));
    StartDatePck->setCalendarPopup(true);
    StartDatePck->setMinimumDate(ToQDate(TDateTimeConfigValue::EarliestDate()));
    StartDatePck->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    StartTimeHourSpn = new QSpinBox(this);
    StartTimeHourSpn->setObjectName(QStringLiteral("StartTimeHourSpn"));
    StartTimeHourSpn->setRange(0, 23);
    StartTimeMinSpn = new QSpinBox(this);
    StartTimeMinSpn->setObjectName(QStringLiteral("StartTimeMinSpn"));
    StartTimeMinSpn->setRange(0, 59);
    grid->addWidget(new QLabel(QStringLiteral("Start date:"), this), 0, 0);
    grid->addWidget(StartDatePck, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Start time:  Hour"), this), 1, 0);
    grid->addWidget(StartTimeHourSpn, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Min"), this), 1, 2);
    grid->addWidget(StartTimeMinSpn, 1, 3);
}

void TDateTimeConfigFrame::Show(const TDateTimeConfigValue& Value) {
    // The editors clamp what they are given: a date before EarliestDate() becomes that date, and
    // an hour of 24 becomes 23.
    StartDatePck->setDate(ToQDate(Value.Date));
    StartTimeHourSpn->setValue(Value.Hour);
    StartTimeMinSpn->setValue(Value.Minute);
}

TDateTimeConfigValue TDateTimeConfigFrame::Read() const {
    TDateTimeConfigValue v;
    // The date goes through its setter, while hour and minute are assigned directly.
    v.SetStartDate(FromQDate(StartDatePck->date()));
    v.Hour = StartTimeHourSpn->value();
    v.Minute = StartTimeMinSpn->value();
    return v;
}

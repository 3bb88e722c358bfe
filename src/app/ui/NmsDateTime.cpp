/*
 * Asks the user for a start date, hour and minute in a modal dialog. Execute is the way in: it
 * builds the dialog, fills the fields from the caller's value and runs it. The caller's value is
 * replaced only after OK; on Cancel it stays unchanged and false is returned.
 */
#include "app/ui/NmsDateTime.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

TNMSDateTime::TNMSDateTime(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("NmsDateTime"));
    setWindowTitle(QStringLiteral("Recorder Start Date & Time"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    DatePicker = new QDateEdit(this);
    DatePicker->setObjectName(QStringLiteral("DatePicker"));
    DatePicker->setCalendarPopup(true);
    DatePicker->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    HourSpin = new QSpinBox(this);
    HourSpin->setObjectName(QStringLiteral("HourSpin"));
    // The ranges keep the entry a valid time of day, and setValue clamps to them.
    HourSpin->setRange(0, 23);
    MinuteSpin = new QSpinBox(this);
    MinuteSpin->setObjectName(QStringLiteral("MinuteSpin"));
    MinuteSpin->setRange(0, 59);
    form->addRow(QStringLiteral("Date"), DatePicker);
    form->addRow(QStringLiteral("Hour"), HourSpin);
    form->addRow(QStringLiteral("Minute"), MinuteSpin);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool TNMSDateTime::Execute(QDateTime& StartTime, QWidget* Parent) {
    TNMSDateTime dialog(Parent);
    dialog.DatePicker->setDate(StartTime.date());
    dialog.HourSpin->setValue(StartTime.time().hour());
    dialog.MinuteSpin->setValue(StartTime.time().minute());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Seconds are dropped: 14:25:40 accepted unchanged comes back as 14:25:00. The result is in
    // local time.
    StartTime = QDateTime(dialog.DatePicker->date(), QTime(dialog.HourSpin->value(), dialog.MinuteSpin->value(), 0));
    return true;
}

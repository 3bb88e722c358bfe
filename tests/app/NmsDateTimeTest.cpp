/*
 * Opens the recorder start dialog through its modal Execute call, with a callback playing the
 * user, and checks what the dialog shows, what it returns and what it leaves in the caller's time.
 * A second test checks the limits of the hour and minute spins directly, without running the
 * dialog.
 */
#include "app/ui/NmsDateTime.h"

#include "support/ModalAnswers.h"

#include <QDateEdit>
#include <QSpinBox>
#include <gtest/gtest.h>

TEST(NmsDateTime, OkGivesThePickedDateAtHourMinuteZeroSecondsCancelKeepsTheTime) {
    const QDateTime shown(QDate(2026, 12, 13), QTime(10, 37, 45));
    struct Row {
        bool ok;
        QDateTime expect;
    };
    // OK: 2027-01-02 picked, 23:05 spun; the 45 seconds shown go, the start is 23:05:00.
    const Row rows[] = {{true, QDateTime(QDate(2027, 1, 2), QTime(23, 5, 0))}, {false, shown}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.ok);
        // A fresh copy for each row, because an accepted dialog overwrites it and the cancel row
        // must start from 10:37:45 again.
        QDateTime start = shown;
        QDate seenDate;
        // No hour or minute is -1, so the checks below fail if the callback never ran.
        int seenHour = -1;
        int seenMinute = -1;
        QString caption;
        // Set up before Execute, which returns only once the callback has accepted or rejected the
        // dialog.
        AnswerModal(QStringLiteral("NmsDateTime"), [&](QWidget* w) {
            auto* d = static_cast<TNMSDateTime*>(w);
            caption = d->windowTitle();
            seenDate = d->DatePicker->date();
            seenHour = d->HourSpin->value();
            seenMinute = d->MinuteSpin->value();
            d->DatePicker->setDate(QDate(2027, 1, 2));
            d->HourSpin->setValue(23);
            d->MinuteSpin->setValue(5);
            r.ok ? d->accept() : d->reject();
        });
        EXPECT_EQ(TNMSDateTime::Execute(start), r.ok);
        EXPECT_EQ(caption, QStringLiteral("Recorder Start Date & Time"));
        EXPECT_EQ(seenDate, QDate(2026, 12, 13));
        EXPECT_EQ(seenHour, 10);
        EXPECT_EQ(seenMinute, 37);
        EXPECT_EQ(start, r.expect);
    }
}

TEST(NmsDateTime, SpinsStayWithinADay) {
    TNMSDateTime d;
    // QSpinBox clamps to its maximum, so 24 becomes 23 and 60 becomes 59.
    d.HourSpin->setValue(24);
    d.MinuteSpin->setValue(60);
    EXPECT_EQ(d.HourSpin->value(), 23);
    EXPECT_EQ(d.MinuteSpin->value(), 59);
}

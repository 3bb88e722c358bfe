#pragma once
// "Recorder Start Date & Time": the start of a restarted recording, to the minute.
#include <QDateTime>
#include <QDialog>

class QDateEdit;
class QSpinBox;

class TNMSDateTime : public QDialog {
    Q_OBJECT
public:
    explicit TNMSDateTime(QWidget* Parent = nullptr);
    // Shows StartTime; OK sets it to the picked date at the picked hour and minute, second 0.
    static bool Execute(QDateTime& StartTime, QWidget* Parent = nullptr);

    QDateEdit* DatePicker;
    QSpinBox* HourSpin;
    QSpinBox* MinuteSpin;
};

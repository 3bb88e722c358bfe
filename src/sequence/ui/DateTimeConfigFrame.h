#pragma once
// The start date and time frame of the sequence dialogs.
#include "sequence/NmsBase.h"

#include <QWidget>

class QDateEdit;
class QSpinBox;

class TDateTimeConfigFrame : public QWidget {
    Q_OBJECT
public:
    explicit TDateTimeConfigFrame(const QString& Name, QWidget* Parent = nullptr);
    void Show(const TDateTimeConfigValue& Value);
    TDateTimeConfigValue Read() const;

    QDateEdit* StartDatePck;
    QSpinBox* StartTimeHourSpn;
    QSpinBox* StartTimeMinSpn;
};

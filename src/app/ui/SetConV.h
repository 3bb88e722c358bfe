#pragma once
// "Pasteurisation Definition": the temperature from which pasteurisation units count.
#include "core/ui/MasterForm.h"

class QSpinBox;

class TSetCovForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TSetCovForm(QWidget* parent = nullptr);
    QSpinBox* PUST = nullptr;
};

TSetCovForm& SetCovForm();

// Shows the limit; on OK the limit and the reference temperature text take the new value.
// True on OK (the caller saves the settings file).
bool EditPasteurisationLimit();

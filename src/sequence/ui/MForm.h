/*
 * Declares the modal dialog that answers the interval question through IIntervalModeDialog; its
 * buttons are public members.
 */
#pragma once
// "Measurement intervals ": one interval or several.
#include "core/ui/MasterForm.h"
#include "sequence/DefNMS2.h"

class QPushButton;
class QRadioButton;

class TMForm : public TMasterForm, public IIntervalModeDialog {
    Q_OBJECT
public:
    TMForm();
    bool Ask(bool& Multi) override;

    QRadioButton* SRbtn;
    QRadioButton* MRbtn;
    QPushButton* OkBtn;
    QPushButton* CBtn;
};

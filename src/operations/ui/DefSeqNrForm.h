#pragma once
// "Set Sequence Number and battery life": a thin window over operations/DefSeqNr.
#include "core/ui/MasterForm.h"
#include "operations/DefSeqNr.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

class TDefSeqNrForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TDefSeqNrForm(QWidget* parent = nullptr);
    // Shows Values; on OK the edited values go back into it.
    bool Execute(TDefSeqNrValues& Values);

    QLabel* Lrbd = nullptr;
    QSpinBox* Snr = nullptr;
    QSpinBox* Bl = nullptr;
    QCheckBox* ChangePLRef = nullptr;
    QSpinBox* PLimit = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

public slots:
    void ChangePLRefClick();
};

// Creates the dialog (owned by parent) and registers it as the restore's dialog.
TDefSeqNrForm* CreateDefSeqNrForm(QWidget* parent);

#pragma once
// The dialog "Magnetic field definition". Its rules are conversion/DefPos.h.
#include "conversion/DefPos.h"
#include "conversion/ui/ReconvertBlocks.h"

class QCheckBox;
class QDateEdit;

class TPosForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TPosForm(QWidget* mainForm = nullptr);

    void ShowState(const TMagneticFieldState& State);
    TMagneticFieldState State() const;
    void WriteInPlace() {}
    std::function<void(TPosForm&)> OnShown;
    bool Confirmed = false;

    // One of "Deployment" and "Retrieval".
    struct TPlace {
        QGroupBox* Box = nullptr;
        QDateEdit* Date = nullptr;
        QSpinBox* Hour = nullptr;
        QSpinBox* Minute = nullptr;
        QSpinBox* LatD = nullptr;
        QSpinBox* LatM = nullptr;
        QSpinBox* LatS = nullptr;
        QSpinBox* Field = nullptr;
    };
    TPlace Deployment; // DDate, DH, DM, DLatD, DLatM, DLatS, DHVL
    TPlace Retrieval;  // RDate, RH, RM, RLatD, RLatM, RLatS, RHVL
    QGroupBox* LocationBox = nullptr;
    QCheckBox* UsePosition = nullptr;
    QCheckBox* TcorrMag = nullptr;
    QGroupBox* MagneticBox = nullptr;
    QLabel* RecorderValue = nullptr;
    QSpinBox* MagReference = nullptr;
    QCheckBox* UserOn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    TMagneticFieldState base_;
};

class TPosDialog : public TDefinitionDialog<TPosForm, TMagneticFieldState> {
public:
    using TDefinitionDialog::TDefinitionDialog;
};

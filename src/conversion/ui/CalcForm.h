#pragma once
// "Pasteurization Calculator": two of holding time, temperature and PU give the third.
#include "core/ui/MasterForm.h"

class QButtonGroup;
class QPushButton;
class TPuField;

class TCalcForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TCalcForm(QWidget* parent = nullptr);

    // Computes the selected result from the two other fields; a result outside 1..99999 is
    // shown at the bound and told in a box.
    void CalcClick();
    // The selected result's field becomes read-only with red text, the other two editable. The
    // result field shows no value until Calc computes it from the values shown, and none again
    // once one of those changes: a value it showed before would not be their result.
    void CrgClick();

private:
    TPuField* ResultField() const;

    QButtonGroup* Crg = nullptr;
    TPuField* Time = nullptr;
    TPuField* Temp = nullptr;
    TPuField* PU = nullptr;
    QPushButton* CalcBtn = nullptr;
    QPushButton* OkBtn = nullptr;
};

// Creates the form on first use (it lives until the program ends) and shows it modally.
void ShowPUCalculator();
// The program's calculator, created on first use.
TCalcForm& CalcForm();

#pragma once
// "Set NMS Batt. Calc.  parameters ": the assumptions of the battery estimate the recorder
// cannot tell. Its rules are sequence/DefCalc.h; this is the window. Hidden panels collapse.
#include "core/ui/MasterForm.h"
#include "sequence/DefCalc.h"

#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class QWidget;

class TDefCalcForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TDefCalcForm(QWidget* mainForm = nullptr);

    // Creates the one form on first use, fills and shows it, applies the values on OK.
    static bool Execute(bool Reduced, QWidget* mainForm = nullptr);
    // The form Execute uses (nullptr before the first call).
    static TDefCalcForm* Instance();
    // Hook for tests: called once the dialog is shown modally, before the event loop waits.
    static std::function<void(TDefCalcForm&)> OnShown;

    void ShowView(const TDefCalcInput& In, const TDefCalcView& View);
    TDefCalcChoice Choice() const;

    bool Confirmed = false;

    QWidget* RGPnl = nullptr;
    QGroupBox* RG = nullptr;
    QWidget* GBPnl = nullptr;
    QGroupBox* GB = nullptr;
    QSpinBox* NLogic = nullptr;
    QLabel* LLogic = nullptr;
    QSpinBox* NGPS = nullptr;
    QLabel* LGPS = nullptr;
    QCheckBox* CT = nullptr;
    QWidget* TempOnlyPnl = nullptr;
    QCheckBox* TempOnlyChk = nullptr;
    QCheckBox* BurstChk = nullptr;
    QWidget* BottomPnl = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

public slots:
    void TempOnlyChkClick();
    void OKBtnClick();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void rebuildItems(int Selected);
    QButtonGroup* items_ = nullptr;
    QVBoxLayout* itemsLayout_ = nullptr;
    TLoggerType model_ = KvoBrivoNr;
};

// Removes the form. For tests.
void ResetDefCalcForm();

#pragma once
// "Set Battery Life": a thin window over operations/BatteryLife. One instance lives from its
// first use to the program's end, so a second opening starts from the last calculation.
#include "core/ui/MasterForm.h"

#include <cstdint>

class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TBatteryLifeForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TBatteryLifeForm(QWidget* parent = nullptr);

    // True when the user confirmed, the new value in Value; Value unchanged on Cancel.
    bool Execute(uint16_t& Value);

    QRadioButton* UserDefRb = nullptr;
    QSpinBox* UserTotBattLeft = nullptr;
    QRadioButton* CalcFromNMSRb = nullptr;
    QSpinBox* Weeks = nullptr;
    QPushButton* UseNmsBtn = nullptr;
    QLabel* RecorderDefBattLeftlb = nullptr;
    QLabel* CalcTotSleepWeeksLb = nullptr;
    QLabel* CalcSleepUsedLb = nullptr;
    QLabel* NmsPerWeekLb = nullptr;
    QLabel* WeeksUseageLb = nullptr;
    QLabel* CalcbattleftLb = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

public slots:
    void OkBtnClick();
    void UseNmsBtnClick();
    void UserDefRbClick();
    void CalcFromNMSRbClick();
    void WeeksChange();

private:
    void calcSleepUsage();
    void calcBatteryLeft();
    void showFigures();
};

// Creates the dialog (owned by parent) and registers it as the battery-life dialog.
TBatteryLifeForm* CreateBatteryLifeForm(QWidget* parent);

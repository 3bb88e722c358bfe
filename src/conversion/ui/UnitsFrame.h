#pragma once

#include "core/UnitSettings.h"

// Common shape of the unit frames that offer a choice of units: a radio group of units and a
// decimals spin edit editing one TUnitSetting (rules in conversion/UnitFrames.h).

#include <QString>
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QSpinBox;

class TUnitsRadioFrame : public QWidget {
    Q_OBJECT
public:
    void ShowSetting(const TUnitSetting& Setting);
    void ReadSetting(TUnitSetting& Setting) const;

protected:
    struct Design {
        const char* FrameName;
        const char* GroupName;
        QString GroupCaption;
        QStringList Items;
        const char* SpinName;
        QString DecimalsLabel;
        int DecimalsMax;
        int DecimalsInitial;
    };
    TUnitsRadioFrame(const Design& design, QWidget* parent);

private:
    QGroupBox* group_ = nullptr;
    QButtonGroup* buttons_ = nullptr;
    QSpinBox* decimals_ = nullptr;
    int itemCount_ = 0;
};

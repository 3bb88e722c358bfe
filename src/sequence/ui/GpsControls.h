#pragma once
// The GPS choices both GPS dialogs show: the good rule, the STDI, the receive-code format and the
// initial position.
#include "sequence/DefGPS.h"

class QComboBox;
class QGroupBox;
class QSpinBox;
class QVBoxLayout;
class QWidget;
class TRadioGroup;

struct TGpsCommonWidgets {
    TRadioGroup* RbGood = nullptr;
    QGroupBox* GB2 = nullptr;
    QSpinBox *SIHSpin = nullptr, *SIMSpin = nullptr, *SISSpin = nullptr, *SINSpin = nullptr;
    TRadioGroup* Tmode = nullptr;
    QGroupBox* GB1 = nullptr;
    QComboBox *NS = nullptr, *EW = nullptr;
    QSpinBox *BK = nullptr, *LK = nullptr;

    void Build(QWidget* Parent, QVBoxLayout* Layout, const QStringList& GoodItems,
               const QStringList& FormatItems);
    void Show(const TGpsCommonControls& Value);
    void Read(TGpsCommonControls& Value) const;
};

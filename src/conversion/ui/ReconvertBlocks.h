#pragma once
// Widgets the channel reconvert definitions share: the linear adjustment group and the numeric
// edit. Their rules are conversion/ReconvertBlocks.h.
#include "conversion/ReconvertBlocks.h"

#include <QGroupBox>
#include <QLineEdit>

class QLabel;
class QRadioButton;
class QSpinBox;

// "Linear adjustment": LadRbt, LdRbt, the sign group LMGBox (LMSub, LMAdd), LAV and LAT.
class TLinearAdjustBox : public QGroupBox {
    Q_OBJECT
public:
    // ValueCaption: "Linear adjustment value (mBAR)" ...; ValueMax: LAV's upper bound.
    TLinearAdjustBox(const QString& ValueCaption, int ValueMax, QWidget* parent = nullptr);
    void ShowState(const TLinearAdjustState& State);
    TLinearAdjustState State() const;

    QRadioButton* LadRbt = nullptr;
    QRadioButton* LdRbt = nullptr;
    QGroupBox* LMGBox = nullptr;
    QRadioButton* LMSub = nullptr;
    QRadioButton* LMAdd = nullptr;
    QSpinBox* LAV = nullptr;
    QSpinBox* LAT = nullptr;

private:
    void enableInputs(bool On);
};

// An edit that takes only numbers (FilterNumberText after each change).
class TNumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumberEdit(QWidget* parent = nullptr);
};

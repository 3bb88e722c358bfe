#pragma once

#include "core/UnitSettings.h"

// Decimals of the pasteurisation units and of CO2, whose units are fixed. The setting's Unit
// holds the PU decimals, its Decimals the CO2 decimals.

#include <QWidget>

class QSpinBox;

class TUnitsPuFrame : public QWidget {
    Q_OBJECT
public:
    explicit TUnitsPuFrame(QWidget* parent = nullptr);

    void ShowSetting(const TUnitSetting& Setting);
    void ReadSetting(TUnitSetting& Setting) const;

private:
    QSpinBox* PuSpn = nullptr;
    QSpinBox* CoSpn = nullptr;
};

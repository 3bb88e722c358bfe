#pragma once
// Decimals of the angles (AngleDecimals), whose unit is fixed to degrees.
#include <QWidget>

class QSpinBox;

class TUnitsAFrame : public QWidget {
    Q_OBJECT
public:
    explicit TUnitsAFrame(QWidget* parent = nullptr);

    void ShowDecimals(int Decimals); // clamped to the spin
    int ReadDecimals() const;

    QSpinBox* AngSpn = nullptr;
};

#pragma once
// Compass definition and angle decimals (AngleUnitSetting); the texts and what is shown depend
// on the recorder's model (rules in conversion/UnitFrames.h).
#include "conversion/UnitFrames.h"
#include "core/UnitSettings.h"

#include <QWidget>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QSpinBox;
class TCurrentLogger;

class TUnitsPRFrame : public QWidget {
    Q_OBJECT
public:
    explicit TUnitsPRFrame(QWidget* parent = nullptr);

    void ShowSetting(const TUnitSetting& Setting, const TCurrentLogger& Recorder);
    void ReadSetting(TUnitSetting& Setting) const;

    TUnitsPRView View() const;
    void Apply(const TUnitsPRView& View);

private:
    QGroupBox* Comp8or16 = nullptr;
    QButtonGroup* compassItems_ = nullptr;
    QLabel* Label3 = nullptr;
    QSpinBox* AngND = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
};

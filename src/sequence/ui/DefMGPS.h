/*
 * Declares a dialog whose widgets sit in fixed arrays beside the shared GPS group, with a TDefMGPS
 * object behind them.
 */
#pragma once
// The GPS recorder's multiple-interval dialog.
#include "sequence/DefMGPS.h"
#include "sequence/ui/GpsControls.h"
#include "sequence/ui/NmsBase.h"

#include <array>

class QComboBox;
class QSpinBox;

class TDefMGPSForm : public TNmsBaseForm {
    Q_OBJECT
public:
    TDefMGPSForm();
    static bool Execute(uint8_t Value, bool Unattended, TDateTime StartDateTime);

    std::array<QSpinBox*, 14> IntervalSpn{};
    QGroupBox* IBox;
    std::array<QSpinBox*, 7> HS{}, MS{}, SS{}, NS{}, GS{};
    std::array<QCheckBox*, 7> CbGP{};
    std::array<QComboBox*, 7> CombSI{}, CombAG{};
    TGpsCommonWidgets Gps;

protected:
    void ToControls() override;
    void FromControls() override;

private:
    // The cast is unchecked, so the base must have been given a TDefMGPS at construction.
    TDefMGPS& mgps() const { return static_cast<TDefMGPS&>(logic()); }
};

/*
 * Declares a dialog that adds release, transmission and limit settings to the single-interval form
 * and edits them in a TDefNMSFumaro.
 */
#pragma once
// "Set New Measurement Sequence for PT Fumaro".
#include "sequence/DefNMS.h"
#include "sequence/ui/DefNMS.h"

#include <array>

class QDateEdit;
class TLatLongFrame;

class TDefNMSFumaroForm : public TDefNMSForm {
    Q_OBJECT
public:
    TDefNMSFumaroForm();
    // Hides the static Execute of TDefNMSForm, so callers must name this class to get this dialog.
    static bool Execute(uint8_t Value, bool Unattended, TDateTime StartDateTime);

    QDateEdit* ReleaseDate;
    QSpinBox* ReleaseHour;
    QSpinBox* ReleaseMin;
    TRadioGroup* TransmitMode;
    TRadioGroup* TimeSlot;
    QGroupBox* RunModeBox;
    QComboBox* RunModeCbo;
    TLatLongFrame* LatLongFrame1;
    QGroupBox* BulkBox;
    QSpinBox* BulkStorageInterval;
    QGroupBox* TiltBox;
    // Filled in the constructor; index k pairs with TiltLimits[k].
    std::array<QSpinBox*, 6> Tilt{}; // TiltLimitSpn .. SurfaceDepthTimeLimitSpn

protected:
    void ToControls() override;
    void FromControls() override;

private:
    TDefNMSFumaro& fumaro() const { return static_cast<TDefNMSFumaro&>(logic()); }
};

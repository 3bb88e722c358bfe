/*
 * Declares a form whose public widgets mirror the fields of a TDefGPS, with two overrides that
 * copy between them.
 */
#pragma once
// The GPS recorder's single-interval dialog.
#include "sequence/DefGPS.h"
#include "sequence/ui/GpsControls.h"
#include "sequence/ui/NmsBase.h"

class QSpinBox;

class TDefGPSForm : public TNmsBaseForm {
    Q_OBJECT
public:
    TDefGPSForm();
    static bool Execute(uint8_t Value, bool Unattended, TDateTime StartDateTime);

    QGroupBox* IBox;
    QSpinBox *HSpin, *MSpin, *SSpin, *GSpin;
    QCheckBox* CbGPSPry;
    TRadioGroup* RbAG;
    TRadioGroup* RGSI;
    TGpsCommonWidgets Gps;

protected:
    void ToControls() override;
    void FromControls() override;

private:
    // The constructor hands a TDefGPS to the base form, which makes this downcast valid.
    TDefGPS& gps() const { return static_cast<TDefGPS&>(logic()); }
};

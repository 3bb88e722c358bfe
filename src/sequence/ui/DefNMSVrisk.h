/*
 * Declares a dialog that joins the single-interval form with a pulse frame and a transmission time
 * frame over a TDefNMSVrisk.
 */
#pragma once
// The acoustic transmitter's sequence dialog.
#include "sequence/DefNMS.h"
#include "sequence/ui/DefNMS.h"

class TDateTimeConfigFrame;
class TVriskTxPulseConfigFrame;

class TDefNMSVriskForm : public TDefNMSForm {
    Q_OBJECT
public:
    TDefNMSVriskForm();
    static bool Execute(uint8_t Value, bool Unattended, TDateTime StartDateTime);

    TVriskTxPulseConfigFrame* VriskTxPulseConfigFrame;
    TDateTimeConfigFrame* TransmissionTimeConfig;
    QCheckBox* TestTPChk;

protected:
    void ToControls() override;
    void FromControls() override;

private:
    // The constructor supplies a TDefNMSVrisk, which this unchecked cast depends on.
    TDefNMSVrisk& vrisk() const { return static_cast<TDefNMSVrisk&>(logic()); }
};

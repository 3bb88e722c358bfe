/*
 * Declares a dialog that widens the single-interval form with primary/secondary, heart-rate and RF
 * controls and keeps their state in a TDefNMSTDPS.
 */
#pragma once
// The primary/secondary single-interval dialog.
#include "sequence/DefNMSTDPS.h"
#include "sequence/ui/DefNMS.h"

class TRadioGroup;

class TDefNMSTDPSForm : public TDefNMSForm {
    Q_OBJECT
public:
    TDefNMSTDPSForm();
    // Static, so it hides the inherited Execute instead of overriding it; the class named in the
    // call picks the dialog.
    static bool Execute(uint8_t Value, bool Unattended, TDateTime StartDateTime);

    TRadioGroup* Psdef;
    QSpinBox* TdSpin;
    QLabel* Label7;
    QLabel* Label8;
    QCheckBox* SaveBuffer;
    QCheckBox* HeartBlink;
    QGroupBox* RFOptions;
    QCheckBox* Blink;
    QCheckBox* minCross;
    QCheckBox* HeartRF;
    QLabel* HeartFiltLb;
    QComboBox* HeartFiltVal;
    QCheckBox* ExtraMeasChbox;
    QLabel* MeasPeriodLabel;
    QSpinBox* MeasPeriodDays;
    QLabel* Label9;
    QSpinBox* LevRefVal;
    QPushButton* SIDbtn;

protected:
    void ToControls() override;
    void FromControls() override;

private:
    // Valid because the constructor passes a TDefNMSTDPS up to the base.
    TDefNMSTDPS& ps() const { return static_cast<TDefNMSTDPS&>(logic()); }
    // Runs a handler of the logic between the copies.
    void handle(void (TDefNMSTDPS::*Handler)());
};

/*
 * Declares a dialog with two sets of spin boxes that edits a TDefNMS2 object.
 */
#pragma once
// The two-interval dialog.
#include "sequence/DefNMS2.h"
#include "sequence/ui/NmsBase.h"

class QSpinBox;

class TDefNMS2Form : public TNmsBaseForm {
    Q_OBJECT
public:
    TDefNMS2Form();
    static bool Execute(uint8_t Value, bool Unattended, TDateTime StartDateTime);

    QSpinBox *HSpin, *MSpin, *SSpin, *Nspin;
    QSpinBox *HSpin2, *MSpin2, *SSpin2, *NSpin2;

protected:
    void ToControls() override;
    void FromControls() override;

private:
    // Relies on the constructor handing the base a TDefNMS2; the cast is not checked.
    TDefNMS2& two() const { return static_cast<TDefNMS2&>(logic()); }
};

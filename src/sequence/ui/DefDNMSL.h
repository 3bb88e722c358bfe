/*
 * Extends the interval dialog with a set of level widgets, shown and read through the overridden
 * copy methods.
 */
#pragma once
// The logic-level multiple-interval dialog.
#include "sequence/DefNMSL.h"
#include "sequence/ui/DefDMN.h"
#include "sequence/ui/DefNMSL.h"

class TDefDNMSLForm : public TDefDMNForm {
    Q_OBJECT
public:
    TDefDNMSLForm();
    static bool Execute(uint8_t Value, bool Unattended, TDateTime StartDateTime);

    TLogicLevelWidgets Level;

protected:
    void ToControls() override;
    void FromControls() override;

private:
    // Valid because the constructor creates a TDefDNMSL.
    TDefDNMSL& dnmsl() const { return static_cast<TDefDNMSL&>(logic()); }
};

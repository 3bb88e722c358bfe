#pragma once
// "Set New Measurement Sequence" with one interval.
#include "sequence/DefNMS.h"
#include "sequence/ui/NmsBase.h"

class QComboBox;
class QLabel;
class QSpinBox;

class TDefNMSForm : public TNmsBaseForm {
    Q_OBJECT
public:
    TDefNMSForm();
    // The one dialog, created on first use, run by the protocol.
    static bool Execute(uint8_t Value, bool Unattended, TDateTime StartDateTime);

    QGroupBox* IntervalBox;
    QSpinBox* HSpin;
    QSpinBox* MSpin;
    QSpinBox* SSpin;
    QLabel* SLabel;
    QLabel* VornLabel;
    QCheckBox* VornBlink;
    QComboBox* VornBurst;

protected:
    TDefNMSForm(const QString& Name, std::unique_ptr<TDefNMS> Logic);
    void ToControls() override;
    void FromControls() override;
    TDefNMS& nms() const { return static_cast<TDefNMS&>(logic()); }

private:
    void build();
};

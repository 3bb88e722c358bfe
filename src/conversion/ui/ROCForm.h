#pragma once
// "Rate Of Change Data Settings": whether a reconversion writes the .ROC, time unit, prefix m
// and decimals.
#include "core/ui/MasterForm.h"

class QButtonGroup;
class QCheckBox;
class QSpinBox;

class TROCForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TROCForm(QWidget* parent = nullptr);

    void ShowSettings();  // RocSettings into the controls
    void StoreSettings(); // the controls into RocSettings
    // With the prefix m the decimals are 0 and cannot be edited.
    void UmClick();

private:
    QCheckBox* MROC = nullptr;
    QButtonGroup* TIRbt = nullptr;
    QCheckBox* Um = nullptr;
    QSpinBox* ND = nullptr;
    int decimals_ = 0; // the decimals shown again when the prefix is switched off
};

// Shows RocSettings in the dialog (created on first use); on OK stores them and returns true.
// The caller saves the application settings.
bool EditRocSettings();
TROCForm& ROCForm();

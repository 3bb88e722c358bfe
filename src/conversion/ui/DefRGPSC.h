/*
 * Declares the form for the receive code format, which converts between a TGpsCodeFormatState and
 * its controls, and the dialog class that binds both to the shared definition dialog template.
 */
#pragma once
// The dialog "Set Primary GPS Receive Code Formats". Its rules are conversion/DefRGPSC.h.
#include "conversion/DefRGPSC.h"
#include "conversion/ui/ReconvertBlocks.h"

class QComboBox;

class TDefRGpsCForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TDefRGpsCForm(QWidget* mainForm = nullptr);

    void ShowState(const TGpsCodeFormatState& State);
    TGpsCodeFormatState State() const;
    void WriteInPlace() {}
    std::function<void(TDefRGpsCForm&)> OnShown;
    // Set only by OK and cleared by each ShowState.
    bool Confirmed = false;

    QComboBox* NS = nullptr;
    QComboBox* EW = nullptr;
    QSpinBox* BK = nullptr;
    QSpinBox* LK = nullptr;
    QComboBox* Tmode = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
};

// Adds nothing but the inherited constructors.
class TDefRGpsCDialog : public TDefinitionDialog<TDefRGpsCForm, TGpsCodeFormatState> {
public:
    using TDefinitionDialog::TDefinitionDialog;
};

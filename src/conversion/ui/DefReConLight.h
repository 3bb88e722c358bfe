/*
 * Declares the light reconvert form, which edits a TLightReconvertState through plain controls and
 * embedded frames, and the dialog class that binds form and state to TDefinitionDialog.
 */
#pragma once
// The dialog "Light Reconvertion Definition ". Its rules are conversion/DefReConLight.h.
#include "conversion/DefReConLight.h"
#include "conversion/ui/ReconvertBlocks.h"

class QCheckBox;
class TLinearEstimationFrame;
class TOffSetFrame;
class TSingleSpikeCorrectionComponent2;

class TDRLForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TDRLForm(QWidget* mainForm = nullptr);

    void ShowState(const TLightReconvertState& State);
    TLightReconvertState State() const;
    // Handles the spike settings, which State() does not return; a caller that accepts the edit
    // needs both calls.
    void WriteInPlace();
    std::function<void(TDRLForm&)> OnShown;
    bool Confirmed = false;

    QCheckBox* TempBox = nullptr;
    TSingleSpikeCorrectionComponent2* SpikeBox = nullptr;
    TOffSetFrame* OffsetFrame = nullptr;
    TLinearAdjustBox* LinearBox = nullptr;
    TLinearEstimationFrame* LinearEstimation = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    // The state last passed to ShowState(), used by State() as its starting point.
    TLightReconvertState base_;
};

class TDRLDialog : public TDefinitionDialog<TDRLForm, TLightReconvertState> {
public:
    using TDefinitionDialog::TDefinitionDialog;
};

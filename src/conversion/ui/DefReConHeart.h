/*
 * Declares the heart rate reconvert form, which shows a THeartReconvertState and gives back the
 * edited one, and the dialog class that binds both types to the TDefinitionDialog template.
 */
#pragma once
// The dialog "Heart Rate Reconvert Definition ". Its rules are conversion/DefReConHeart.h.
#include "conversion/DefReConHeart.h"
#include "conversion/ui/ReconvertBlocks.h"

class QButtonGroup;
class QCheckBox;
class TSingleSpikeCorrectionComponent2;

class TDRHForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TDRHForm(QWidget* mainForm = nullptr);

    void ShowState(const THeartReconvertState& State);
    // Reads the controls as they stand, whether or not OK was pressed; Confirmed tells the two
    // cases apart.
    THeartReconvertState State() const;
    void WriteInPlace();
    std::function<void(TDRHForm&)> OnShown;
    bool Confirmed = false;

    TSingleSpikeCorrectionComponent2* SpikeBox = nullptr;
    QCheckBox* HRQIon = nullptr;
    QGroupBox* AndOrLimits = nullptr;
    QGroupBox* QIdef = nullptr;
    QGroupBox* OUTbox = nullptr;
    QSpinBox* HighLim = nullptr;
    QSpinBox* LowLim = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    // Button ids in these groups equal the mode numbers kept in the state.
    QButtonGroup* andOrItems_ = nullptr;
    QButtonGroup* qiItems_ = nullptr;
    QButtonGroup* outItems_ = nullptr;
};

class TDRHDialog : public TDefinitionDialog<TDRHForm, THeartReconvertState> {
public:
    using TDefinitionDialog::TDefinitionDialog;
};

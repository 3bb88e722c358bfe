#pragma once
// The dialog "Compass Reconvert Definition". Its rules are conversion/DefCompRec.h.
#include "conversion/DefCompRec.h"
#include "conversion/ui/ReconvertBlocks.h"

class TSingleSpikeCorrectionComponent2;

class TDCompassForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TDCompassForm(QWidget* mainForm = nullptr);

    void ShowState(const TCompassReconvertState& State);
    TCompassReconvertState State() const;
    void WriteInPlace(); // the spike record, after OK only
    std::function<void(TDCompassForm&)> OnShown;
    bool Confirmed = false;

    QSpinBox* Boundary = nullptr;      // "Boundary Round Off"
    TAxisOffsetBox* Offsets = nullptr; // XOV "Offset adjustment (°)" only
    TAxisRangeBox* Range = nullptr;    // X (U), Y (V) and W
    QCheckBox* TiltCompensation = nullptr;
    QCheckBox* KeepOnBigTilt = nullptr;
    QCheckBox* KeepOnBadG = nullptr;
    QGroupBox* PositionBox = nullptr; // "Correct for recorder position "
    QCheckBox* UPR2CC = nullptr;
    QSpinBox* PCorr = nullptr;
    QSpinBox* RCorr = nullptr;
    TSingleSpikeCorrectionComponent2* SpikeBox = nullptr; // "Comp.Head"
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    TCompassReconvertState base_;
};

class TDCompassDialog : public TDefinitionDialog<TDCompassForm, TCompassReconvertState> {
public:
    using TDefinitionDialog::TDefinitionDialog;
};

/*
 * Declares the conductivity and salinity reconvert form, which edits a TSaltReconvertState, and
 * the dialog class that binds both to TDefinitionDialog.
 */
#pragma once
// The dialog "Conductivity / Salinity Reconvert Definition ". Its rules are
// conversion/DefReConSalt.h.
#include "conversion/DefReConSalt.h"
#include "conversion/ui/ReconvertBlocks.h"

class QCheckBox;
class QLabel;
class TOffSetFrame;
class TSingleSpikeCorrectionComponent2;

class TDRSForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TDRSForm(QWidget* mainForm = nullptr);

    void ShowState(const TSaltReconvertState& State);
    TSaltReconvertState State() const;
    // Covers the spike settings, which are not part of the value returned by State().
    void WriteInPlace();
    std::function<void(TDRSForm&)> OnShown;
    bool Confirmed = false;

    TSingleSpikeCorrectionComponent2* SpikeBox = nullptr;
    QCheckBox* CircuitBox = nullptr;
    QCheckBox* UserPressureBox = nullptr;
    QSpinBox* CTP = nullptr;
    QCheckBox* ZeroBox = nullptr;
    TOffSetFrame* OffsetFrame = nullptr;
    TLinearAdjustBox* LinearBox = nullptr;
    // Placed inside LinearBox by the constructor, together with CondLinearFromPoint, and enabled
    // or disabled with it.
    QLabel* FromPointLabel = nullptr;
    QSpinBox* CondLinearFromPoint = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    // Derives visibility and enabling from LinearBox alone, so it can be called at any time after
    // construction.
    void linearChanged();
    TSaltReconvertState base_;
};

class TDRSDialog : public TDefinitionDialog<TDRSForm, TSaltReconvertState> {
public:
    using TDefinitionDialog::TDefinitionDialog;
};

/*
 * Declares the form and dialog wrapper through which a TTempReconvertState is edited: ShowState
 * takes a state in, State hands one back, and TDRTDialog ties both types to TDefinitionDialog. The
 * child widgets are public pointers that start as null.
 */
#pragma once
// The dialog "Temperature Reconvert Definition ". Its rules are conversion/DefReConTemp.h.
#include "conversion/DefReConTemp.h"
#include "conversion/ui/ReconvertBlocks.h"
#include "core/ui/MasterForm.h"

#include <functional>

// Forward declarations are enough because the header holds no more than pointers to these classes.
class QCheckBox;
class QGroupBox;
class QPushButton;
class QSpinBox;
class TLinearEstimationFrame;
class TOffSetFrame;
class TSingleSpikeCorrectionComponent2;

class TDRTForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TDRTForm(QWidget* mainForm = nullptr);

    void ShowState(const TTempReconvertState& State);
    TTempReconvertState State() const;
    // Empty until a caller assigns it; calling an empty std::function throws, so test it first.
    std::function<void(TDRTForm&)> OnShown;
    void WriteInPlace();

    bool Confirmed = false;

    TSingleSpikeCorrectionComponent2* SpikeBox = nullptr;
    TOffSetFrame* OffsetFrame = nullptr;
    TLinearEstimationFrame* LinearEstimation = nullptr;
    QCheckBox* TiBox = nullptr;
    QGroupBox* DiveBox = nullptr;
    QCheckBox* DiveEnabled = nullptr;
    QSpinBox* StartTSD = nullptr;
    QSpinBox* EndTSD = nullptr;
    QSpinBox* ShiftTSD = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

public slots:
    void DiveEnabledClick();
    void OKBtnClick();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    TTempReconvertState base_;
};

// Adds no members; it just fixes the template arguments and inherits the constructors.
class TDRTDialog : public TDefinitionDialog<TDRTForm, TTempReconvertState> {
public:
    using TDefinitionDialog::TDefinitionDialog;
};

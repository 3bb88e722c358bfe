/*
 * Declares the pressure reconvert form and the dialog class that binds it to TDefinitionDialog.
 * The form takes a TPresReconvertState in ShowState(), lets the user edit it and returns the
 * result from State(), with Confirmed showing whether a validated OK ended the session.
 */
#pragma once
// The dialog "Pressure Reconvert Definition ". Its rules are conversion/DefReConPres.h.
#include "conversion/DefReConPres.h"
#include "conversion/ui/ReconvertBlocks.h"
#include "core/ui/MasterForm.h"

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TLinearAdjustBox;
class TLinearEstimationFrame;
class TNumberEdit;
class TOffSetFrame;
class TSingleSpikeCorrectionComponent2;

class TDRPForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TDRPForm(QWidget* mainForm = nullptr);

    void ShowState(const TPresReconvertState& State);
    // Can be called while the form is open, as the OK handler does for validation. It also commits
    // text pending in the two point boxes.
    TPresReconvertState State() const;
    std::function<void(TDRPForm&)> OnShown;
    void WriteInPlace();

    // Set only after validation has passed; reset by the next ShowState().
    bool Confirmed = false;

    TSingleSpikeCorrectionComponent2* SpikeBox = nullptr;
    QCheckBox* TiBox = nullptr;
    QCheckBox* TempBox = nullptr;
    QGroupBox* GravityBox = nullptr;
    QRadioButton* DSBtn = nullptr;
    QRadioButton* DUBtn = nullptr;
    TNumberEdit* ReDepthG = nullptr;
    QGroupBox* DensityBox = nullptr;
    QCheckBox* USWD = nullptr;
    QCheckBox* AtRDcb = nullptr;
    QCheckBox* TP = nullptr;
    QLabel* TPLabel = nullptr;
    TNumberEdit* TPEdit = nullptr;
    TLinearAdjustBox* LinearBox = nullptr;
    TLinearEstimationFrame* LinearEstimation = nullptr;
    QGroupBox* FreezeBox = nullptr;
    QCheckBox* FreezeStep = nullptr;
    QSpinBox* FromPoint = nullptr;
    QSpinBox* ToPoint = nullptr;
    TNumberEdit* FTemp = nullptr;
    TOffSetFrame* OffsetFrame = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

public slots:
    // Also called directly by ShowState() to bring the reference temperature controls into step
    // with TP.
    void TPClick();
    void OKBtnClick();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    // Copy of the shown state; it supplies the fields that State() does not read from controls.
    TPresReconvertState base_;
};

class TDRPDialog : public TDefinitionDialog<TDRPForm, TPresReconvertState> {
public:
    using TDefinitionDialog::TDefinitionDialog;
};

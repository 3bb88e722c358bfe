/*
 * Declares the form that edits a TTiReconvertState and the dialog type that binds it to
 * TDefinitionDialog. Offset and linear estimation travel through ShowState and State, while the
 * spike record has its own write step, WriteInPlace.
 */
#pragma once
// The dialog "Temp. Inner Reconvert Definition ". Its rules are conversion/DefReConTi.h.
#include "conversion/DefReConTi.h"
#include "conversion/ui/ReconvertBlocks.h"

class TLinearEstimationFrame;
class TOffSetFrame;
class TSingleSpikeCorrectionComponent2;

class TDRTiForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TDRTiForm(QWidget* mainForm = nullptr);

    void ShowState(const TTiReconvertState& State);
    TTiReconvertState State() const;
    void WriteInPlace();
    std::function<void(TDRTiForm&)> OnShown;
    // Cleared by each ShowState and set by the OK button, so a reused form does not keep an
    // earlier answer.
    bool Confirmed = false;

    TSingleSpikeCorrectionComponent2* SpikeBox = nullptr;
    TOffSetFrame* OffsetFrame = nullptr;
    TLinearEstimationFrame* LinearEstimation = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    TTiReconvertState base_;
};

class TDRTiDialog : public TDefinitionDialog<TDRTiForm, TTiReconvertState> {
public:
    using TDefinitionDialog::TDefinitionDialog;
};

#pragma once
// The dialog "Tilt Reconvert Definition". Its rules are conversion/DefTiltRec.h.
#include "conversion/DefTiltRec.h"
#include "conversion/ui/ReconvertBlocks.h"

class TSingleSpikeCorrectionComponent2;

class TTiltForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TTiltForm(QWidget* mainForm = nullptr);

    void ShowState(const TTiltReconvertState& State);
    TTiltReconvertState State() const;
    void WriteInPlace(); // the spike record, after OK only
    std::function<void(TTiltForm&)> OnShown;
    bool Confirmed = false;

    TAxisOffsetBox* Offsets = nullptr;
    TAxisRangeBox* Range = nullptr; // "New Tilt Range Values "
    QCheckBox* Sum90 = nullptr;     // "Use 90° sum correction"
    TSingleSpikeCorrectionComponent2* SpikeBox = nullptr; // "Tilt-X"
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    TTiltReconvertState base_;
};

class TTiltDialog : public TDefinitionDialog<TTiltForm, TTiltReconvertState> {
public:
    using TDefinitionDialog::TDefinitionDialog;
};

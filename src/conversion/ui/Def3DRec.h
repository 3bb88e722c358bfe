/*
 * Declares the form for the 3D temperature switch and offsets, and the wrapper that ties it to
 * T3DReconvertState.
 */
#pragma once
// The dialog "3D Reconvert Definition". Its rules are conversion/Def3DRec.h.
#include "conversion/Def3DRec.h"
#include "conversion/ui/ReconvertBlocks.h"

class TD3DRForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TD3DRForm(QWidget* mainForm = nullptr);

    void ShowState(const T3DReconvertState& State);
    T3DReconvertState State() const;
    // Does nothing, since the switch and the offsets both travel through State().
    void WriteInPlace() {}
    std::function<void(TD3DRForm&)> OnShown;
    bool Confirmed = false;

    QCheckBox* TempOff = nullptr; // "Disable temperature correction in angle calculation"
    TAxisOffsetBox* Offsets = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    // Copy of the state last shown; State() overwrites only TempOff and Offsets in it.
    T3DReconvertState base_;
};

class TD3DRDialog : public TDefinitionDialog<TD3DRForm, T3DReconvertState> {
public:
    using TDefinitionDialog::TDefinitionDialog;
};

/*
 * Declares the form for pitch and roll offsets and ranges, and the wrapper that ties it to
 * T2DReconvertState.
 */
#pragma once
// The dialog "Pitch & Roll Reconvert Definition". Its rules are conversion/Def2DRec.h.
#include "conversion/Def2DRec.h"
#include "conversion/ui/ReconvertBlocks.h"

class TD2DRForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TD2DRForm(QWidget* mainForm = nullptr);

    void ShowState(const T2DReconvertState& State);
    T2DReconvertState State() const;
    // Nothing to write here: both blocks are read by State().
    void WriteInPlace() {}
    std::function<void(TD2DRForm&)> OnShown;
    bool Confirmed = false;

    TAxisOffsetBox* Offsets = nullptr;
    TAxisRangeBox* Range = nullptr; // "New P&R Range Values "
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    // Copy of the state last shown; it supplies whatever State() does not read from the two
    // blocks.
    T2DReconvertState base_;
};

class TD2DRDialog : public TDefinitionDialog<TD2DRForm, T2DReconvertState> {
public:
    using TDefinitionDialog::TDefinitionDialog;
};

/*
 * Declares the check box form for the view options and its dialog wrapper, which passes a
 * TViewDataState in and out through TDefinitionDialog.
 */
#pragma once
// The dialog "View Data Definition". Its rules are conversion/ConvDef.h.
#include "conversion/ConvDef.h"
#include "conversion/ui/ReconvertBlocks.h"

#include <functional>

class QCheckBox;
class QPushButton;

class TConvDefForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TConvDefForm(QWidget* mainForm = nullptr);

    void ShowState(const TViewDataState& State);
    TViewDataState State() const;
    // Empty, as State() returns all that the form edits.
    void WriteInPlace() {}
    std::function<void(TConvDefForm&)> OnShown;
    // Cleared by ShowState and set by the OK handler.
    bool Confirmed = false;

    QCheckBox* VDT = nullptr;
    QCheckBox* VDAT = nullptr;
    QCheckBox* VTSD = nullptr;
    QCheckBox* VROC = nullptr;
    QCheckBox* VDAS = nullptr;
    QCheckBox* OnlBin = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    // The state last shown, which State() uses as its starting point.
    TViewDataState base_;
};

class TConvDefDialog : public TDefinitionDialog<TConvDefForm, TViewDataState> {
public:
    using TDefinitionDialog::TDefinitionDialog;
};

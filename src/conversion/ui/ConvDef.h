#pragma once
// The dialog "View Data Definition". Its rules are conversion/ConvDef.h.
#include "conversion/ConvDef.h"
#include "core/ui/MasterForm.h"

#include <functional>

class QCheckBox;
class QPushButton;

class TConvDefForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TConvDefForm(QWidget* mainForm = nullptr);

    void ShowState(const TViewDataState& State);
    TViewDataState State() const;
    std::function<void(TConvDefForm&)> OnShown;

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
    TViewDataState base_;
};

class TConvDefDialog : public IViewDataDialog {
public:
    explicit TConvDefDialog(QWidget* mainForm) : mainForm_(mainForm) {}
    ~TConvDefDialog() override;
    bool Execute(TViewDataState& State) override;
    TConvDefForm* Form() const { return form_; }
    std::function<void(TConvDefForm&)> OnShown;

private:
    QWidget* mainForm_ = nullptr;
    TConvDefForm* form_ = nullptr;
};

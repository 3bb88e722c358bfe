#pragma once
// The temperature units dialog and the base of the other unit dialogs: a stack of unit frames
// over an OK / Cancel row. Descendants add their frames to Frames() and extend ReadSettings
// and WriteSettings. Rules in conversion/UnitDialogs.h.
#include "conversion/UnitDialogs.h"
#include "core/ui/MasterForm.h"

#include <functional>

class QPushButton;
class QVBoxLayout;
class TUnitsPuFrame;
class TUnitsTFrame;
class TUnitsTiFrame;

class TUTForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TUTForm(QWidget* mainForm = nullptr);

    // State to frames (visibility included) and frames back to State.
    virtual void ReadSettings(const TUnitDialogState& State);
    virtual void WriteSettings(TUnitDialogState& State) const;

    std::function<void(TUTForm&)> OnShown;

    TUnitsTFrame* UnitsTFrame = nullptr;
    TUnitsPuFrame* UnitsPuFrame = nullptr;
    TUnitsTiFrame* UnitsTiFrame = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    QVBoxLayout* Frames() const { return frames_; }
    void showEvent(QShowEvent* Event) override;

private:
    QVBoxLayout* frames_ = nullptr;
};

// The IUnitDialog over one form class, created on first use.
template <typename Form> class TUnitDialogWindow : public IUnitDialog {
public:
    explicit TUnitDialogWindow(QWidget* mainForm) : mainForm_(mainForm) {}
    ~TUnitDialogWindow() override {
        if (form_ && !form_->parent())
            delete form_;
    }
    bool Execute(TUnitDialogState& State) override {
        if (!form_)
            form_ = new Form(mainForm_);
        form_->OnShown = OnShown;
        form_->ReadSettings(State);
        if (form_->ShowModal() != mrOk)
            return false;
        form_->WriteSettings(State);
        return true;
    }
    Form* form() const { return form_; }
    std::function<void(TUTForm&)> OnShown;

private:
    QWidget* mainForm_ = nullptr;
    Form* form_ = nullptr;
};

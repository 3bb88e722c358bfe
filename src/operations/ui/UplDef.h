#pragma once
// The dialog "Retrieve Data Options": the byte count a retrieval downloads. Its rules are
// operations/UplDef.h; this is the window.
#include "core/ui/MasterForm.h"
#include "operations/UplDef.h"

#include <functional>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TUplDefForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TUplDefForm(QWidget* mainForm = nullptr);

    // Fills the controls from View (the dialog as it opens).
    void ShowView(const TRetrieveOptionsView& View);
    // The chosen radio button.
    TRetrieveChoice Choice() const;
    // Hook for tests: called once the dialog is shown modally, before the event loop waits.
    std::function<void(TUplDefForm&)> OnShown;

    bool Confirmed = false;

    QLabel* Lbl1 = nullptr;
    QLabel* MNB = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* MNM = nullptr;
    QGroupBox* RDdefBox = nullptr;
    QRadioButton* LNDRbtn = nullptr;
    QLabel* Sbyte = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Smeas = nullptr;
    QRadioButton* UserRBtn = nullptr;
    QSpinBox* UND = nullptr;
    QRadioButton* MaxRbtn = nullptr;
    QLabel* MNB2 = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

public slots:
    void LNDRbtnClick();
    void UserRBtnClick();
    void MaxRbtnClick();
    void OKBtnClick();

protected:
    void showEvent(QShowEvent* Event) override;
};

// The program's dialog for EditRetrieveOptions: one form, created on first use.
class TUplDefDialog : public IRetrieveOptionsDialog {
public:
    explicit TUplDefDialog(QWidget* mainForm) : mainForm_(mainForm) {}
    ~TUplDefDialog() override;
    bool Execute(const TRetrieveOptionsView& View, TRetrieveChoice& Choice, int32_t& SpinValue) override;
    TUplDefForm* Form() const { return form_; }

private:
    QWidget* mainForm_ = nullptr;
    TUplDefForm* form_ = nullptr;
};

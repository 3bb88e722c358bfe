/*
 * Declares the modal form with its two radio groups and the dialog object that keeps one form and
 * runs it on request.
 */
#pragma once
// The dialog "OOR Correction": how out-of-range DV and UV values are corrected. Its rules are
// in conversion/DefOOR.h.
#include "conversion/DefOOR.h"
#include "core/ui/MasterForm.h"

#include <functional>

class QButtonGroup;
class QGroupBox;
class QPushButton;

class TDEfOorCorrForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TDEfOorCorrForm(QWidget* mainForm = nullptr);
    void ShowState(const TOorCorrectionState& State);
    TOorCorrectionState State() const;
    std::function<void(TDEfOorCorrForm&)> OnShown;
    // Cleared by ShowState and set only by OK, so a reused form does not carry over an earlier
    // answer.
    bool Confirmed = false;

    QGroupBox* DVRG = nullptr;
    QGroupBox* UVRG = nullptr;
    // The ids in these groups are the DvItem and UvItem numbers of the state.
    QButtonGroup* DvItems = nullptr;
    QButtonGroup* UvItems = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
};

class TDefOorCorrDialog : public IOorCorrectionDialog {
public:
    explicit TDefOorCorrDialog(QWidget* mainForm) : mainForm_(mainForm) {}
    ~TDefOorCorrDialog() override;
    bool Execute(TOorCorrectionState& State) override;
    std::function<void(TDEfOorCorrForm&)> OnShown;

private:
    QWidget* mainForm_ = nullptr;
    // Created by the first Execute and reused; owned by its parent if it has one, otherwise by
    // this object.
    TDEfOorCorrForm* form_ = nullptr;
};

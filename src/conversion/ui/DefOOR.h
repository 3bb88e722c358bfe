#pragma once
// The limits dialog "Set Out Of Range (OOR) Parameters": a grid of the rows its rules choose
// (conversion/DefOOR.h), "Default", "Previous", "Cancel" and "OK".
#include "conversion/DefOOR.h"
#include "core/ui/MasterForm.h"

#include <functional>
#include <vector>

class QGridLayout;
class QLabel;
class QPushButton;
class QSpinBox;

class TDefTOORForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TDefTOORForm(QWidget* mainForm = nullptr);

    void ShowState(const TOorLimitsState& State);
    // The spins over the shown rows.
    TOorLimitsState State() const;
    std::function<void(TDefTOORForm&)> OnShown;
    bool Confirmed = false;

    struct TRowControls {
        QLabel* Label = nullptr;
        QSpinBox* DvMin = nullptr;
        QSpinBox* DvMax = nullptr;
        QSpinBox* UvMin = nullptr;
        QSpinBox* UvMax = nullptr;
        QLabel* Range = nullptr;
    };
    std::vector<TRowControls> RowControls;
    QLabel* Heading = nullptr; // the two-angle form's caption of its angle rows
    QLabel* Note = nullptr;
    QPushButton* DefaultBtn = nullptr;
    QPushButton* PreviousBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

public slots:
    void DefaultBtnClick();
    void PreviousBtnClick();
    void OKBtnClick();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void showRows();
    QGridLayout* grid_ = nullptr;
    TOorLimitsState state_;
};

// The temperature-and-pressure form: the same window with the third row.
class TDefTDOORForm : public TDefTOORForm {
    Q_OBJECT
public:
    using TDefTOORForm::TDefTOORForm;
};

class TDefOorDialog : public IOorLimitsDialog {
public:
    explicit TDefOorDialog(QWidget* mainForm) : mainForm_(mainForm) {}
    ~TDefOorDialog() override;
    bool Execute(TOorLimitsState& State) override;
    TDefTOORForm* Form() const { return form_; }
    std::function<void(TDefTOORForm&)> OnShown;

private:
    QWidget* mainForm_ = nullptr;
    TDefTOORForm* form_ = nullptr;
};

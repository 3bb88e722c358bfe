#pragma once
// The dialog "Data Reconvert Definition". Its rules are conversion/DefReCon.h; this is the
// window.
#include "conversion/DefReCon.h"
#include "core/ui/MasterForm.h"

#include <functional>

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TDRForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TDRForm(QWidget* mainForm = nullptr);

    void ShowState(const TReconvertDefState& State);
    // The controls' values over Base (which keeps what the window does not show).
    TReconvertDefState State(const TReconvertDefState& Base) const;
    // Hook for tests: called once the dialog is shown modally.
    std::function<void(TDRForm&)> OnShown;

    bool Confirmed = false;
    TReconvertDefState Accepted;

    QGroupBox* StartBox = nullptr;
    QDateEdit* DatePicker = nullptr;
    QSpinBox* SHSpin = nullptr;
    QSpinBox* SMSpin = nullptr;
    QPushButton* MidBt = nullptr;
    QPushButton* PrevBt = nullptr;
    QRadioButton* URIbtn = nullptr;
    QRadioButton* UNIbtn = nullptr;
    QRadioButton* Abtn = nullptr;
    QRadioButton* UBtn = nullptr;
    QSpinBox* ReConSD = nullptr;
    QSpinBox* ReConND = nullptr;
    QRadioButton* CCMid = nullptr;
    QRadioButton* CCRID = nullptr;
    QRadioButton* CCRBD = nullptr;
    QRadioButton* OorRb0 = nullptr;
    QRadioButton* OorRb1 = nullptr;
    QRadioButton* OorRb2 = nullptr;
    QRadioButton* OorRb3 = nullptr;
    QLineEdit* CommentBox = nullptr;
    QRadioButton* LadRbt = nullptr;
    QRadioButton* LdRbt = nullptr;
    QRadioButton* LMSub = nullptr;
    QRadioButton* LMAdd = nullptr;
    QSpinBox* LAV = nullptr;
    QSpinBox* LAT = nullptr;
    QLabel* LastTimeLabel = nullptr;
    QGroupBox* TOCR_box = nullptr;
    QButtonGroup* TocrGroup = nullptr;
    QCheckBox* RemoveFutureChbox = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

public slots:
    void MidBtClick();
    void PrevBtClick();
    void AbtnClick();
    void UBtnClick();
    void LadRbtClick();
    void LdRbtClick();
    void OKBtnClick();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void showStart(const TReconvertDefState& State);
    void showLinearInputs(bool On);
    TReconvertDefState base_;
};

// The program's dialog for EditReconvertDefinition: one form, created on first use.
class TDRDialog : public IReconvertDefinitionDialog {
public:
    explicit TDRDialog(QWidget* mainForm) : mainForm_(mainForm) {}
    ~TDRDialog() override;
    bool Execute(const TReconvertContext& Context, TReconvertDefState& State) override;
    TDRForm* Form() const { return form_; }
    // Handed to the form (tests drive it from here).
    std::function<void(TDRForm&)> OnShown;

private:
    QWidget* mainForm_ = nullptr;
    TDRForm* form_ = nullptr;
};

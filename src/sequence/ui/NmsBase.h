#pragma once
// The base widget of every "Set New Measurement Sequence" dialog: the start frame, the mode,
// the template and default buttons, "Previous", the save box and OK/Cancel, over a logic value
// (sequence/NmsBase) that the widget copies its controls to and from around each operation.
#include "core/ui/MasterForm.h"
#include "sequence/NmsBase.h"

#include <memory>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QVBoxLayout;
class TDateTimeConfigFrame;
class TRadioGroup;

class TNmsBaseForm : public TMasterForm, public INmsForm {
    Q_OBJECT
public:
    ~TNmsBaseForm() override;

    // INmsForm: each operation runs on the logic value between the copies.
    void SaveControls() override;
    void RestoreControls() override;
    void LoadFromNms() override;
    void StoreToNms(uint8_t Value, TDateTime& StartDateTime) override;
    void LoadTemplate(bool FromTemplate) override;
    bool ValidateOk() override;
    void CancelEdit() override;
    bool OkBtnClick() override;
    bool ShowModalOk() override;
    void DefaultBtnClick() override;
    void SetFrameStartDateTime(TDateTime Value) override;
    bool SaveAsTemplateChecked() const override;

    // The run protocol on this dialog.
    bool Run(uint8_t Value, bool Unattended, TDateTime StartDateTime);

    void TemplateBtnClick();
    void PreviousBtnClick();

    QGroupBox* StartTimeBox;
    TDateTimeConfigFrame* StartTimeConfigFrame;
    TRadioGroup* ModeBox;
    QPushButton* TemplateBtn;
    QPushButton* DefaultBtn;
    QPushButton* PreviousBtn;
    QCheckBox* SaveAsTemplateChk;
    QPushButton* CancelBtn2;
    QPushButton* OKBtn2;

public slots:
    // OK validates; a refusal keeps the dialog open.
    void accept() override;

protected:
    TNmsBaseForm(const QString& Name, std::unique_ptr<TNmsBase> Logic);
    // Descendants lay their groups out here, above the start and the buttons.
    QVBoxLayout* Content() const { return content_; }
    // Controls from the value, and back.
    virtual void ToControls();
    virtual void FromControls();
    TNmsBase& logic() const { return *logic_; }

private:
    std::unique_ptr<TNmsBase> logic_;
    QVBoxLayout* content_;
};

// One check box as the logic value describes it.
class QCheckBox;
struct TOptionBox;
void ShowOptionBox(QCheckBox* Box, const TOptionBox& Value);
void ReadOptionBox(const QCheckBox* Box, TOptionBox& Value);

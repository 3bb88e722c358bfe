#pragma once
// TAxisSettingsDlg, "Axis Settings": the title, automatic or fixed range and gridlines of the
// axis the user clicked. One instance, made on first use and kept.
#include "views/AxisLimits.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TAxisSettingsDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAxisSettingsDlg(QWidget* Parent = nullptr);

    // Shows Axis; on OK (true) Axis takes the dialog's settings and, on a date-time axis,
    // TimeLabel the title.
    bool Run(TAxisState& Axis, bool ShowGridlines, QString& TimeLabel);

    // Tests replace the modal run and the input boxes (false on Cancel).
    void SetRunner(std::function<int(TAxisSettingsDlg&)> Runner) { runner_ = std::move(Runner); }
    void SetInput(std::function<bool(const QString& Caption, const QString& Prompt, QString& Text)> Input) {
        input_ = std::move(Input);
    }

    void ChangeMaxButtonClick();
    void ChangeMinButtonClick();
    void OkBtnClick();

    QLineEdit* TitleEdit = nullptr;
    QLabel* MaxLabel = nullptr;
    QLabel* MinLabel = nullptr;
    QCheckBox* AutomaticCheck = nullptr;
    QCheckBox* AutoMaxCheck = nullptr;
    QCheckBox* AutoMinCheck = nullptr;
    QPushButton* ChangeMaxButton = nullptr;
    QPushButton* ChangeMinButton = nullptr;
    QCheckBox* GridlinesChk = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

private:
    void showChecks(const TAxisChecks& Checks);
    TAxisChecks checks() const;
    bool ask(const QString& Caption, const QString& Prompt, QString& Text);

    TAxisState axis_;
    QString title_;
    std::function<int(TAxisSettingsDlg&)> runner_;
    std::function<bool(const QString&, const QString&, QString&)> input_;
};

// The program's axis dialog (made on first use).
TAxisSettingsDlg& AxisSettingsDlg();

// ShowAxisSettings: runs the dialog on Axis; true on OK.
bool ShowAxisSettings(TAxisState& Axis, bool ShowGridlines, QString& TimeLabel);

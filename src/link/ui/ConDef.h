#pragma once
// "Connection Options": ID-memory checks, the data echo check, retrieval on connect and the
// cable option.
#include "core/ui/MasterForm.h"
#include "link/ComSettings.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;

class TConDefForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TConDefForm(QWidget* parent = nullptr);
    ~TConDefForm() override;

    void Load(const TConnectionOptionsState& State);
    TConnectionOptionsState State() const;

    // Copies the options in for Model, shows the form and on OK stores them: true. Cancel
    // changes nothing, the port power neither.
    bool EditConnectionOptions(TLoggerType Model);

private:
    QCheckBox* CRCBox = nullptr;
    QCheckBox* CompareBox = nullptr;
    QCheckBox* DataEchoCheck = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QButtonGroup* retrieveItems_ = nullptr;
    QCheckBox* TestBoard = nullptr;
};

TConDefForm& ConDefForm();
// The options for the current model; false on Cancel or without a current recorder.
bool ShowConnectionOptions();

#pragma once
// A Yes/No question with "Remember this setting ".
#include "core/ui/MasterForm.h"

class QCheckBox;
class QLabel;

class TAskUserRememberSetting : public TMasterForm {
    Q_OBJECT
public:
    explicit TAskUserRememberSetting(QWidget* parent = nullptr);
    // True for Yes; Remember := the box is ticked and the answer was Yes or No.
    bool Execute(const QString& Text, bool& Remember);

    QLabel* TextLbl = nullptr;
    QCheckBox* RememberBox = nullptr;
};

TAskUserRememberSetting& AskUserRememberSetting();

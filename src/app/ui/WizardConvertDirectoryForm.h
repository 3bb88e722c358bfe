#pragma once
// "Source path": the folder the directory wizard converts and what it shows afterwards. Made
// once and kept, so the last choice is offered again.
#include "app/WizardConvertDirectory.h"
#include "core/ui/MasterForm.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

class TWizardConvertDirectoryForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TWizardConvertDirectoryForm(QWidget* parent = nullptr);
    ~TWizardConvertDirectoryForm() override;

    // Shows the form; on OK (an existing folder) Options takes the choice, true.
    bool Execute(TConvertDirectoryOptions& Options);

    QLineEdit* PathTxt = nullptr;
    QPushButton* Button2 = nullptr; // "..."
    QCheckBox* ViewDAB = nullptr;
    QCheckBox* ViewDAT = nullptr;
    QCheckBox* ViewOld = nullptr;
    QPushButton* Button1 = nullptr; // "OK"

private:
    void browse();
    void ok();
};

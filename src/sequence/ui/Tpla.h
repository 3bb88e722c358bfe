#pragma once
// "Template description": the description of a template being saved, or of a listed one.
#include "core/ui/MasterForm.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TTplaForm : public TMasterForm {
    Q_OBJECT
public:
    TTplaForm();
    // "Save NMS as Template": true on OK with NmsTemplateDesc set (the text, or the list's count
    // and " - No description").
    bool AskTemplateDescription();
    // "Edit Template Description" preset with Description; true on OK with the text in it.
    bool EditDescription(QString& Description);

    QLabel* NameLabel;
    QLabel* LabelFName;
    QLabel* DescLabel;
    QLineEdit* PL;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
};

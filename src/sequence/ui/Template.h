#pragma once
// "Select Template": the template list, its deletions and description edits.
#include "core/ui/MasterForm.h"
#include "sequence/TemplateList.h"

class QComboBox;
class QPushButton;

class TTemplateForm : public TMasterForm {
    Q_OBJECT
public:
    TTemplateForm();
    // True when the user chose a template with OK; NmsTemplateName then names it and the list
    // file holds the list as shown. Cancel discards deletions and edits.
    bool SelectTemplate();
    // "Edit description" on the selected entry.
    bool EditTemplateDescription();
    void DeleteTemplate();

    QComboBox* TemplateName;
    QComboBox* TemplateLys;
    QComboBox* IT;
    QComboBox* PRT;
    QPushButton* EditDescBtn;
    QPushButton* DeleteBtn;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

public slots:
    void accept() override;

private:
    void showList();
    void select(int Index);

    TTemplateList list_;
};

#pragma once
// "New Group": asks for a name and a description (also used for a member's alias). The rules
// (forbidden characters, an existing group, line breaks in the description) are in GroupUtils.h.
#include "core/GroupUtils.h"
#include "core/ui/MasterForm.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TNewGroupInputForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TNewGroupInputForm(QWidget* parent = nullptr);
    ~TNewGroupInputForm() override;

    // Fills the name, clears the description, sets caption and label, keeps the forbidden
    // characters and shows the form modally; true on OK.
    bool Execute(const QString& Caption, const QString& LabelText, const QString& Name,
                 const QString& Forbidden);
    QString GetName() const;
    // The memo's text, each run of line breaks as one character 172.
    QString GetDescription() const;

    // OK keeps the form open when the name holds a forbidden character (told) or names an
    // existing group the user does not want to overwrite.
    void OkBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void GroupNameTxtChange();
    bool HasInvalidNameChars();

    QLabel* NameLbl = nullptr;
    QLineEdit* GroupNameTxt = nullptr;
    QPlainTextEdit* GroupDescriptionTxt = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QString forbidden_;
};

// The program's form, created on first use and kept.
TNewGroupInputForm& NewGroupInputForm();

// Makes the form the groups' name input (AddSequenceToCurrentGroup); called at start-up.
void RegisterNewGroupInput();

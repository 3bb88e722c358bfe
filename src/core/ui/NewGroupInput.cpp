/*
 * Builds and runs the modal form that takes a name and a description. Execute fills the widgets,
 * keeps the forbidden characters and waits in ShowModal; OkBtnClick decides whether the form may
 * close with mrOk. The results stay in the widgets after closing, and GetName and GetDescription
 * read them from there. Callers of NewGroupInputForm share one form, so they must read the results
 * before the next Execute overwrites them. RegisterNewGroupInput puts an adapter in front, so code
 * that needs a name depends on IGroupNameInput alone.
 */
#include "core/ui/NewGroupInput.h"

#include "core/ProgramTitle.h"
#include "core/VornMessage.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

class FormNameInput : public IGroupNameInput {
public:
    bool Execute(const QString& Caption, const QString& LabelText, const QString& Name,
                 const QString& Forbidden, QString& NameOut, QString& DescriptionOut) override {
        TNewGroupInputForm& form = NewGroupInputForm();
        // The out parameters are written only after OK; on Cancel the caller's strings keep what
        // they held.
        if (!form.Execute(Caption, LabelText, Name, Forbidden))
            return false;
        NameOut = form.GetName();
        DescriptionOut = form.GetDescription();
        return true;
    }
};

} // namespace

TNewGroupInputForm::TNewGroupInputForm(QWidget* parent) : TMasterForm(parent) {
    setWindowTitle(QStringLiteral("New Group"));
    auto* grid = new QGridLayout(this);
    NameLbl = new QLabel(QStringLiteral("Name"), this);
    NameLbl->setObjectName(QStringLiteral("NameLbl"));
    GroupNameTxt = new QLineEdit(this);
    GroupNameTxt->setObjectName(QStringLiteral("GroupNameTxt"));
    NameLbl->setBuddy(GroupNameTxt);
    auto* descLbl = new QLabel(QStringLiteral("Description"), this);
    GroupDescriptionTxt = new QPlainTextEdit(this);
    GroupDescriptionTxt->setObjectName(QStringLiteral("GroupDescriptionTxt"));
    descLbl->setBuddy(GroupDescriptionTxt);
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    // The name field starts empty, and textChanged reports changes only, so the disabled state has
    // to be set by hand.
    OkBtn->setEnabled(false);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    grid->addWidget(NameLbl, 0, 0);
    grid->addWidget(GroupNameTxt, 0, 1);
    grid->addWidget(descLbl, 1, 0, Qt::AlignTop);
    grid->addWidget(GroupDescriptionTxt, 1, 1);
    grid->addLayout(buttons, 2, 0, 1, 2);

    connect(GroupNameTxt, &QLineEdit::textChanged, this, [this] { GroupNameTxtChange(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TNewGroupInputForm::~TNewGroupInputForm() = default;

bool TNewGroupInputForm::Execute(const QString& Caption, const QString& LabelText, const QString& Name,
                                 const QString& Forbidden) {
    GroupNameTxt->setText(Name);
    // QLineEdit stays silent when the new text equals the old one, so the OK button's state is
    // worked out here and not left to the signal.
    GroupNameTxtChange();
    GroupDescriptionTxt->clear();
    setWindowTitle(Caption);
    NameLbl->setText(LabelText);
    // Must be set before ShowModal, because OkBtnClick reads it while the form is open.
    forbidden_ = Forbidden;
    // Centred on the main window when there is one.
    if (QWidget* main = QApplication::activeWindow(); main && main != this)
        move(main->frameGeometry().center() - rect().center());
    return ShowModal() == mrOk;
}

QString TNewGroupInputForm::GetName() const {
    return GroupNameTxt->text();
}

QString TNewGroupInputForm::GetDescription() const {
    return JoinDescriptionLines(GroupDescriptionTxt->toPlainText());
}

void TNewGroupInputForm::GroupNameTxtChange() {
    OkBtn->setEnabled(!GroupNameTxt->text().isEmpty());
}

// True means that the name was refused and the user has been told. The label's present text goes
// into the message, so it follows the LabelText given to Execute.
bool TNewGroupInputForm::HasInvalidNameChars() {
    if (!HasForbiddenChar(GroupNameTxt->text(), forbidden_))
        return false;
    VornMessageBox(InvalidNameCharsText(NameLbl->text(), forbidden_), ProgramTitle(),
                   MB_OK);
    return true;
}

void TNewGroupInputForm::OkBtnClick() {
    // The order matters: a name reaches RejectExistingGroup only when it is not empty and holds no
    // forbidden character. The empty test is needed besides the disabled button, as this method is
    // public and can be called directly.
    if (GroupNameTxt->text().isEmpty() || HasInvalidNameChars() || RejectExistingGroup(GroupNameTxt->text()))
        return;
    done(mrOk);
}

void TNewGroupInputForm::showEvent(QShowEvent* event) {
    TMasterForm::showEvent(event);
    // The form is reused, so without this it could reopen with the focus where the last use left
    // it.
    GroupNameTxt->setFocus();
}

TNewGroupInputForm& NewGroupInputForm() {
    static std::unique_ptr<TNewGroupInputForm> form;
    if (!form) {
        form = std::make_unique<TNewGroupInputForm>();
        // A widget must not outlive the application object. The post routine destroys the form
        // while that object goes down, and the static pointer is then already null at program
        // exit.
        qAddPostRoutine([] { form.reset(); });
    }
    return *form;
}

void RegisterNewGroupInput() {
    SetGroupNameInput(std::make_shared<FormNameInput>());
}

/*
 * Asks for a folder and three viewing choices in a modal form. Browsing only fills the path field;
 * OK closes the form with mrOk once the path check returns no error text, and Execute then copies
 * the widgets' values into the caller's options.
 */
#include "app/ui/WizardConvertDirectoryForm.h"

#include "app/RecorderFiles.h"
#include "core/VornMessage.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TWizardConvertDirectoryForm::TWizardConvertDirectoryForm(QWidget* parent) : TMasterForm(parent) {
    setObjectName(QStringLiteral("WizardConvertDirectoryForm"));
    setWindowTitle(QStringLiteral("Source path"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Directory"), this));
    auto* row = new QHBoxLayout;
    PathTxt = new QLineEdit(this);
    PathTxt->setObjectName(QStringLiteral("PathTxt"));
    PathTxt->setMinimumWidth(320);
    Button2 = new QPushButton(QStringLiteral("..."), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    row->addWidget(PathTxt, 1);
    row->addWidget(Button2);
    layout->addLayout(row);
    // Box is a reference to the member pointer, so the assignment sets ViewDAB, ViewDAT or ViewOld
    // itself. The call order is the order on the form.
    const auto box = [this, layout](QCheckBox*& Box, const char* Name, const char* Text) {
        Box = new QCheckBox(QString::fromLatin1(Text), this);
        Box->setObjectName(QString::fromLatin1(Name));
        layout->addWidget(Box);
    };
    box(ViewDAB, "ViewDAB", "View DAB after conversion");
    box(ViewDAT, "ViewDAT", "View DAT after conversion");
    box(ViewOld, "ViewOld", "View previously converted");
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    layout->addWidget(Button1, 0, Qt::AlignRight);
    connect(Button2, &QPushButton::clicked, this, [this] { browse(); });
    connect(Button1, &QPushButton::clicked, this, [this] { ok(); });
}

TWizardConvertDirectoryForm::~TWizardConvertDirectoryForm() = default;

void TWizardConvertDirectoryForm::browse() {
    // An empty result leaves the path that was typed before.
    const QString folder = FileDialogs().ChooseFolder(QStringLiteral("Select a directory"), PathTxt->text());
    if (!folder.isEmpty())
        PathTxt->setText(folder);
}

void TWizardConvertDirectoryForm::ok() {
    const QString error = ConvertDirectoryPathError(PathTxt->text());
    if (!error.isEmpty()) {
        // The form stays open for another folder.
        VornMessageBox(error, windowTitle(), MB_OK | MB_ICONWARNING);
        return;
    }
    // Ends the modal run with the value Execute compares against.
    done(mrOk);
}

bool TWizardConvertDirectoryForm::Execute(TConvertDirectoryOptions& Options) {
    // Any other result returns before the first assignment, so a cancelled form leaves the
    // caller's Options untouched.
    if (ShowModal() != mrOk)
        return false;
    Options.Path = PathTxt->text().trimmed();
    Options.ViewDab = ViewDAB->isChecked();
    Options.ViewDat = ViewDAT->isChecked();
    Options.ViewOld = ViewOld->isChecked();
    return true;
}

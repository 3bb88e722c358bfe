/*
 * Asks the user for the analysis program when its place is not known. RegisterOpenVtForm installs
 * a locator that runs Locate, which shows the form modally; BrowseClick ends that run with mrOk
 * once a file passes IsVestrelExe. The path travels through chosen_, which Locate clears first, so
 * a cancelled run cannot return an earlier choice.
 */
#include "core/ui/OpenVtForm.h"

#include "core/OpenVt.h"

#include <QApplication>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TOpenVtForm::TOpenVtForm(QWidget* parent) : TMasterForm(parent) {
    setWindowTitle(QStringLiteral("Buy Vestrel"));
    auto* outer = new QVBoxLayout(this);
    auto* panel = new QFrame(this);
    // Without this the form's background would show through the panel and the white set below
    // would not be painted.
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);
    auto* texts = new QVBoxLayout(panel);
    auto* title = new QLabel(QStringLiteral("Vestrel"), panel);
    QFont big = title->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    title->setFont(big);
    texts->addWidget(title);
    // No product page here, so no "click for more information" line either.
    for (const char* line : {"* Diagnostic software", "* Pattern and event analysis",
                             "* Statistical analysis", "* Overlaying data"})
        texts->addWidget(new QLabel(QString::fromLatin1(line), panel));
    outer->addWidget(panel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    Browse = new QPushButton(QStringLiteral("Browse"), this);
    Browse->setObjectName(QStringLiteral("Browse"));
    Browse->setToolTip(QStringLiteral("Click to browse for Vestrel executable"));
    buttons->addWidget(Browse);
    outer->addLayout(buttons);
    connect(Browse, &QPushButton::clicked, this, [this] { BrowseClick(); });
}

TOpenVtForm::~TOpenVtForm() = default;

void TOpenVtForm::BrowseClick() {
    const QString file =
        chooser_ ? chooser_()
                 : QFileDialog::getOpenFileName(this, QString(), QString(),
                                                QStringLiteral("Vt executable (Vestrel Vestrel.exe)"));
    // A refused file leaves the form open and chosen_ untouched, so the user can browse again.
    if (!IsVestrelExe(file))
        return;
    chosen_ = file;
    done(mrOk);
}

QString TOpenVtForm::Locate() {
    chosen_.clear();
    return ShowModal() == mrOk ? chosen_ : QString();
}

void TOpenVtForm::OpenFile(const QString& FileName) {
    TOpenVt::OpenFile(FileName);
}

TOpenVtForm& OpenVtForm() {
    static std::unique_ptr<TOpenVtForm> form;
    if (!form) {
        form = std::make_unique<TOpenVtForm>();
        // Destroys the form along with the application object and not at static destruction, when
        // widgets may no longer exist.
        qAddPostRoutine([] { form.reset(); });
    }
    return *form;
}

void RegisterOpenVtForm() {
    // The form is looked up when the locator runs, so registering does not create it.
    SetVestrelLocator([] { return OpenVtForm().Locate(); });
}

/*
 * Fills the about form, shows it as a splash at the end of the constructor and lets a single-shot
 * timer hide it. The form is hidden, not destroyed, so that the Help menu item can bring it back
 * through ShowAbout, this time modal.
 */
#include "app/ui/AboutBox.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TAboutForm::TAboutForm(const QString& ProductNameText, const QString& VersionText, QMenu* HelpMenu, QWidget* parent)
    : TMasterForm(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));
    auto* layout = new QVBoxLayout(this);
    ProductName = new QLabel(ProductNameText, this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont big = ProductName->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    ProductName->setFont(big);
    Version = new QLabel(VersionText, this);
    Version->setObjectName(QStringLiteral("Version"));
    Note = new QLabel(this);
    Note->setObjectName(QStringLiteral("Note"));
    layout->addWidget(ProductName);
    layout->addWidget(Version);
    layout->addWidget(Note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("OKButton"));
    connect(ok, &QPushButton::clicked, this, [this] { done(mrOk); });
    layout->addWidget(buttons);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(2000);
    connect(Timer1, &QTimer::timeout, this, [this] {
        Timer1->stop();
        hide(); // hidden, kept for "About..."
    });

    // Without a Help menu no item is added, and the form comes back only if ShowAbout is called
    // directly.
    if (HelpMenu) {
        QAction* about = HelpMenu->addAction(QStringLiteral("About..."));
        about->setObjectName(QStringLiteral("About1"));
        connect(about, &QAction::triggered, this, &TAboutForm::ShowAbout);
    }
    if (parent)
        move(parent->geometry().center() - rect().center());
    show();
    // Started after show, so the 2000 ms count from the showing.
    Timer1->start();
}

TAboutForm::~TAboutForm() = default;

void TAboutForm::ShowAbout() {
    // Stopped first, as a timeout still pending would hide the modal form; the modeless showing is
    // then taken down before ShowModal.
    Timer1->stop();
    hide();
    ShowModal();
}

void TAboutForm::setNoteText(const QString& Text) { Note->setText(Text); }

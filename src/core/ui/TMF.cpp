/*
 * Shows the progress of a conversion or a load in one small window. MsgShowConverting and
 * MsgShowLoading switch the same three labels between two states, then size, centre and raise the
 * window. The cancel handler ties the rest together: while one is set, the Cancel button shows and
 * the line counter may appear during converting too.
 */
#include "core/ui/TMF.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

TMF::TMF(QWidget* mainForm)
    : TMasterForm(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      mainForm_(mainForm) {
    setObjectName(QStringLiteral("MF"));
    setWindowTitle(QStringLiteral("Please Wait !"));
    setModal(false);

    QPalette pal = palette();
    // Background and text colour are taken from the tooltip roles together, so the theme's
    // contrast between them is kept.
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
    setPalette(pal);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    ConMes = new QLabel(QStringLiteral("Converting data (DAD->DAT) "), this);
    ConMes->setObjectName(QStringLiteral("ConMes"));
    LoadMes = new QLabel(QStringLiteral("Loading data "), this);
    LoadMes->setObjectName(QStringLiteral("LoadMes"));
    Line = new QLabel(QStringLiteral("1"), this);
    Line->setObjectName(QStringLiteral("Line"));
    Line->setAlignment(Qt::AlignCenter);
    for (QLabel* label : {ConMes, LoadMes, Line}) {
        // Hidden explicitly, since a child that was not would appear as soon as the form is shown.
        label->setVisible(false);
        layout->addWidget(label);
    }
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    Cancel->setVisible(false);
    layout->addWidget(Cancel, 0, Qt::AlignHCenter);
    connect(Cancel, &QPushButton::clicked, this, [this] {
        if (onCancel_)
            onCancel_();
    });
    setMinimumWidth(240);
}

TMF::~TMF() = default;

void TMF::SetMainForm(QWidget* mainForm) {
    mainForm_ = mainForm;
}

void TMF::showCentred() {
    // The size must be settled before the centring below, which works from geometry(). Without a
    // visible main form the position is left as it is.
    adjustSize();
    if (mainForm_ && mainForm_->isVisible()) {
        QRect r = geometry();
        r.moveCenter(mainForm_->frameGeometry().center());
        move(r.topLeft());
    }
    show();
    raise();
}

void TMF::MsgShowConverting(const QString& Msg) {
    LoadMes->setVisible(false);
    Line->setVisible(false);
    ConMes->setText(Msg);
    ConMes->setVisible(true);
    showCentred();
}

void TMF::MsgShowLoading() {
    LoadMes->setVisible(true);
    // The label still holds the last count of an earlier run, so it is set back before it shows.
    Line->setText(QStringLiteral("0"));
    Line->setVisible(true);
    ConMes->setVisible(false);
    showCentred();
}

void TMF::MsgSetLineNumber(const QString& Number) {
    Line->setText(Number);
    // An operation that can be cancelled shows how far it got, converting included.
    if (onCancel_ && !Line->isVisibleTo(this)) {
        Line->setVisible(true);
        adjustSize();
    }
}

void TMF::MsgClose() {
    close();
}

void TMF::MsgSetCancel(std::function<void()> OnCancel) {
    onCancel_ = std::move(OnCancel);
    Cancel->setVisible(static_cast<bool>(onCancel_));
    // Without a handler converting goes back to its message alone, while loading keeps the
    // counter. isVisibleTo tells whether the label would show with the form, so the test also
    // works while the form is hidden.
    if (!onCancel_ && ConMes->isVisibleTo(this))
        Line->setVisible(false);
    if (isVisible())
        adjustSize();
}

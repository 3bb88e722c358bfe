/*
 * Edits a copy of one axis's settings in a modal dialog that can be run again and again. Run
 * copies the axis into axis_, fills the controls and writes back to the caller only when the
 * result is Accepted. The limits live as text in MaxLabel and MinLabel until OkBtnClick has them
 * applied to a copy and stores that in axis_. The rules linking the check boxes are separate
 * functions on TAxisChecks; checks() and showChecks() carry that state from and to the widgets.
 */
#include "views/ui/AxisSettings.h"

#include "core/VornMessage.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

TAxisSettingsDlg::TAxisSettingsDlg(QWidget* Parent) : QDialog(Parent) {
    setWindowTitle(QStringLiteral("Axis Settings"));
    auto* main = new QVBoxLayout(this);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(QStringLiteral("Title:"), this));
    TitleEdit = new QLineEdit(this);
    titleRow->addWidget(TitleEdit, 1);
    main->addLayout(titleRow);

    auto* scales = new QGroupBox(QStringLiteral("Scales"), this);
    auto* grid = new QGridLayout(scales);
    AutomaticCheck = new QCheckBox(QStringLiteral("Automatic"), scales);
    grid->addWidget(AutomaticCheck, 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Maximum:"), scales), 1, 0);
    MaxLabel = new QLabel(scales);
    grid->addWidget(MaxLabel, 1, 1);
    AutoMaxCheck = new QCheckBox(QStringLiteral("Auto"), scales);
    grid->addWidget(AutoMaxCheck, 1, 2);
    ChangeMaxButton = new QPushButton(QStringLiteral("Change Max"), scales);
    grid->addWidget(ChangeMaxButton, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Minimum:"), scales), 2, 0);
    MinLabel = new QLabel(scales);
    grid->addWidget(MinLabel, 2, 1);
    AutoMinCheck = new QCheckBox(QStringLiteral("Auto"), scales);
    grid->addWidget(AutoMinCheck, 2, 2);
    ChangeMinButton = new QPushButton(QStringLiteral("Change Min"), scales);
    grid->addWidget(ChangeMinButton, 2, 3);
    main->addWidget(scales);

    GridlinesChk = new QCheckBox(QStringLiteral("Display Gridlines"), this);
    main->addWidget(GridlinesChk);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setDefault(true);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    main->addLayout(buttons);

    // clicked comes only from the user, not from setChecked, so showChecks cannot set off these
    // handlers again. The box already has its new state when the handler runs, so checks()
    // includes it.
    connect(AutomaticCheck, &QCheckBox::clicked, this,
            [this](bool on) { showChecks(CheckAutomatic(checks(), on)); });
    connect(AutoMaxCheck, &QCheckBox::clicked, this, [this](bool on) { showChecks(CheckAutoMax(checks(), on)); });
    connect(AutoMinCheck, &QCheckBox::clicked, this, [this](bool on) { showChecks(CheckAutoMin(checks(), on)); });
    connect(ChangeMaxButton, &QPushButton::clicked, this, [this] { ChangeMaxButtonClick(); });
    connect(ChangeMinButton, &QPushButton::clicked, this, [this] { ChangeMinButtonClick(); });
    // OK does not go straight to accept(), since OkBtnClick may have to refuse the limits.
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// The enabled states are read along with the ticks, so the rule functions get the complete present
// state and showChecks can apply their result whole.
TAxisChecks TAxisSettingsDlg::checks() const {
    TAxisChecks c;
    c.Automatic = AutomaticCheck->isChecked();
    c.AutoMax = AutoMaxCheck->isChecked();
    c.AutoMin = AutoMinCheck->isChecked();
    c.AutoMaxEnabled = AutoMaxCheck->isEnabled();
    c.AutoMinEnabled = AutoMinCheck->isEnabled();
    c.ChangeMaxEnabled = ChangeMaxButton->isEnabled();
    c.ChangeMinEnabled = ChangeMinButton->isEnabled();
    return c;
}

void TAxisSettingsDlg::showChecks(const TAxisChecks& c) {
    // The blockers last until the function returns, so nothing listening to the boxes is called
    // while only some of them are updated.
    const QSignalBlocker b1(AutomaticCheck), b2(AutoMaxCheck), b3(AutoMinCheck);
    AutomaticCheck->setChecked(c.Automatic);
    AutoMaxCheck->setChecked(c.AutoMax);
    AutoMinCheck->setChecked(c.AutoMin);
    AutoMaxCheck->setEnabled(c.AutoMaxEnabled);
    AutoMinCheck->setEnabled(c.AutoMinEnabled);
    ChangeMaxButton->setEnabled(c.ChangeMaxEnabled);
    ChangeMinButton->setEnabled(c.ChangeMinEnabled);
}

bool TAxisSettingsDlg::Run(TAxisState& Axis, bool ShowGridlines, QString& TimeLabel) {
    axis_ = Axis;
    // On a date-time axis the edit box stands for TimeLabel, and Axis.Title passes through
    // unchanged.
    TitleEdit->setText(Axis.DateTime ? TimeLabel : Axis.Title);
    showChecks(AxisChecks(Axis.Automatic, Axis.AutoMax, Axis.AutoMin));
    MaxLabel->setText(AxisLimitText(Axis.DateTime, Axis.Max));
    MinLabel->setText(AxisLimitText(Axis.DateTime, Axis.Min));
    GridlinesChk->setChecked(Axis.Grid);
    GridlinesChk->setVisible(ShowGridlines);
    // The dialog is reused, so an earlier Accepted may still be stored. exec() resets it by
    // itself, but a runner_ that reads result() needs it cleared here.
    setResult(QDialog::Rejected);
    const int result = runner_ ? runner_(*this) : exec();
    // Leaving here keeps Axis and TimeLabel as the caller passed them, whatever was changed in the
    // controls.
    if (result != QDialog::Accepted)
        return false;
    // axis_ holds what OkBtnClick accepted.
    if (Axis.DateTime)
        TimeLabel = TitleEdit->text();
    else
        axis_.Title = TitleEdit->text();
    Axis = axis_;
    return true;
}

// Text is both the initial value and the answer. The built-in input box changes it only on OK, and
// the returned flag tells an empty answer from Cancel.
bool TAxisSettingsDlg::ask(const QString& Caption, const QString& Prompt, QString& Text) {
    if (input_)
        return input_(Caption, Prompt, Text);
    bool ok = false;
    const QString answer = QInputDialog::getText(this, Caption, Prompt, QLineEdit::Normal, Text, &ok);
    if (ok)
        Text = answer;
    return ok;
}

void TAxisSettingsDlg::ChangeMaxButtonClick() {
    QString text = MaxLabel->text();
    if (!ask(QStringLiteral("Axis Maximum"), QStringLiteral("Enter new maximum value:"), text))
        return;
    // The label takes the text before it is checked and keeps it even when a message follows. The
    // message is only a notice; OkBtnClick decides whether the limits can be applied.
    MaxLabel->setText(text);
    const QString message = CheckChangedMax(axis_.DateTime, text, MinLabel->text());
    if (!message.isEmpty())
        VornMessageBox(message, QString(), MB_OK | MB_ICONINFORMATION);
}

void TAxisSettingsDlg::ChangeMinButtonClick() {
    QString text = MinLabel->text();
    if (!ask(QStringLiteral("Axis Minimum"), QStringLiteral("Enter new minimum value:"), text))
        return;
    MinLabel->setText(text);
    // As with the maximum, the new text stays in the label after a message. The argument order is
    // still maximum first, then minimum.
    const QString message = CheckChangedMin(axis_.DateTime, MaxLabel->text(), text);
    if (!message.isEmpty())
        VornMessageBox(message, QString(), MB_OK | MB_ICONINFORMATION);
}

void TAxisSettingsDlg::OkBtnClick() {
    // Working on a copy means that a refused limit leaves axis_ as it was, and the user can
    // correct the text and press OK again.
    TAxisState next = axis_;
    QString message;
    // Every fixed end is read before anything is applied: a bad limit keeps the dialog open.
    if (!ApplyAxisLimits(next, checks(), MaxLabel->text(), MinLabel->text(), message)) {
        VornMessageBox(message, QString(), MB_OK | MB_ICONERROR);
        return;
    }
    next.Grid = GridlinesChk->isChecked();
    // This has to come before accept(), because Run copies axis_ to the caller once the modal run
    // has ended.
    axis_ = next;
    accept();
}

TAxisSettingsDlg& AxisSettingsDlg() {
    // QPointer turns null when the dialog is deleted, so a later call makes a new one and does not
    // return a dangling reference.
    static QPointer<TAxisSettingsDlg> dialog;
    if (!dialog) {
        dialog = new TAxisSettingsDlg;
        // The dialog has no parent to delete it, so its deletion is tied to the application's
        // quitting.
        if (auto* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, dialog.data(), &QObject::deleteLater);
    }
    return *dialog;
}

bool ShowAxisSettings(TAxisState& Axis, bool ShowGridlines, QString& TimeLabel) {
    return AxisSettingsDlg().Run(Axis, ShowGridlines, TimeLabel);
}

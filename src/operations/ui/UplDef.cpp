/*
 * Builds a modal dialog that shows sizes and lets the user pick one of three byte-count sources,
 * with a spin box for a figure of their own. TUplDefDialog::Execute drives it: it creates the form
 * on first use, fills it from the view, runs it modally and reads the choice and number back. The
 * form is reused between runs, so ShowView must come before each ShowModal to replace what the
 * previous run left. The Confirmed flag, not the modal result, tells Execute whether the answers
 * count.
 */
#include "operations/ui/UplDef.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

TUplDefForm::TUplDefForm(QWidget* mainForm)
    : TMasterForm(mainForm, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("UplDefForm"));
    setWindowTitle(QStringLiteral("Retrieve Data Options"));
    // Returns plain QWidget*, so each caller casts back to the type it has just constructed.
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };

    auto* layout = new QVBoxLayout(this);
    auto* capacity = new QGridLayout;
    Lbl1 = static_cast<QLabel*>(named(new QLabel(QStringLiteral("Recorder capacity:     Byte"), this), "Lbl1"));
    MNB = static_cast<QLabel*>(named(new QLabel(this), "MNB"));
    Label2 = static_cast<QLabel*>(named(new QLabel(QStringLiteral("Measurements:"), this), "Label2"));
    MNM = static_cast<QLabel*>(named(new QLabel(this), "MNM"));
    capacity->addWidget(Lbl1, 0, 0);
    capacity->addWidget(MNB, 0, 1);
    capacity->addWidget(Label2, 1, 0);
    capacity->addWidget(MNM, 1, 1);
    layout->addLayout(capacity);

    RDdefBox = static_cast<QGroupBox*>(
        named(new QGroupBox(QStringLiteral("Retrieve number of data according to:"), this), "RDdefBox"));
    auto* box = new QGridLayout(RDdefBox);
    LNDRbtn = static_cast<QRadioButton*>(
        named(new QRadioButton(QStringLiteral("Last saved number of byte: "), RDdefBox), "LNDRbtn"));
    Sbyte = static_cast<QLabel*>(named(new QLabel(RDdefBox), "Sbyte"));
    Label1 = static_cast<QLabel*>(
        named(new QLabel(QStringLiteral("Equivalent number of measurements"), RDdefBox), "Label1"));
    Smeas = static_cast<QLabel*>(named(new QLabel(RDdefBox), "Smeas"));
    UserRBtn = static_cast<QRadioButton*>(
        named(new QRadioButton(QStringLiteral("User defined number of byte"), RDdefBox), "UserRBtn"));
    UND = static_cast<QSpinBox*>(named(new QSpinBox(RDdefBox), "UND"));
    // Must precede any setValue: a QSpinBox starts with the range 0 to 99 and clamps larger values
    // to it.
    UND->setRange(0, RetrieveUserByteCountMax);
    MaxRbtn = static_cast<QRadioButton*>(
        named(new QRadioButton(QStringLiteral("The whole recorder memory: "), RDdefBox), "MaxRbtn"));
    MNB2 = static_cast<QLabel*>(named(new QLabel(RDdefBox), "MNB2"));
    box->addWidget(LNDRbtn, 0, 0);
    box->addWidget(Sbyte, 0, 1);
    box->addWidget(Label1, 1, 0);
    box->addWidget(Smeas, 1, 1);
    box->addWidget(UserRBtn, 2, 0);
    box->addWidget(UND, 2, 1);
    box->addWidget(MaxRbtn, 3, 0);
    box->addWidget(MNB2, 3, 1);
    // The three buttons share RDdefBox as parent, which makes them mutually exclusive.
    LNDRbtn->setChecked(true);
    layout->addWidget(RDdefBox);

    auto* buttons = new QHBoxLayout;
    OKBtn = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("OK"), this), "OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("Cancel"), this), "CancelBtn"));
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    // clicked comes from the user's clicks, not from setChecked, so filling the form does not run
    // these handlers.
    connect(LNDRbtn, &QRadioButton::clicked, this, &TUplDefForm::LNDRbtnClick);
    connect(UserRBtn, &QRadioButton::clicked, this, &TUplDefForm::UserRBtnClick);
    connect(MaxRbtn, &QRadioButton::clicked, this, &TUplDefForm::MaxRbtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &TUplDefForm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TUplDefForm::ShowView(const TRetrieveOptionsView& View) {
    // Without this reset, an OK from an earlier run would make a later Cancel look accepted.
    Confirmed = false;
    UND->setValue(View.UND);
    Sbyte->setText(View.Sbyte);
    Smeas->setText(View.Smeas);
    // Qt ignores unchecking the checked button of an exclusive group; the one call that passes
    // true unchecks the others, so the order of these three does not matter.
    UserRBtn->setChecked(View.Choice == TRetrieveChoice::UserDefined);
    MaxRbtn->setChecked(View.Choice == TRetrieveChoice::WholeMemory);
    LNDRbtn->setChecked(View.Choice == TRetrieveChoice::LastSaved);
    UND->setEnabled(View.UndEnabled);
    MNM->setText(View.MNM);
    MNB->setText(View.MNB);
    MNB2->setText(View.MNB2);
}

// LastSaved is also the answer when no button is checked.
TRetrieveChoice TUplDefForm::Choice() const {
    if (UserRBtn->isChecked())
        return TRetrieveChoice::UserDefined;
    if (MaxRbtn->isChecked())
        return TRetrieveChoice::WholeMemory;
    return TRetrieveChoice::LastSaved;
}

// The click handlers switch only the spin box's enabled state; its number survives a change of
// choice.
void TUplDefForm::LNDRbtnClick() { UND->setEnabled(RetrieveSpinEnabled(TRetrieveChoice::LastSaved)); }
void TUplDefForm::UserRBtnClick() { UND->setEnabled(RetrieveSpinEnabled(TRetrieveChoice::UserDefined)); }
void TUplDefForm::MaxRbtnClick() { UND->setEnabled(RetrieveSpinEnabled(TRetrieveChoice::WholeMemory)); }

void TUplDefForm::OKBtnClick() {
    Confirmed = true;
    done(mrOk);
}

void TUplDefForm::showEvent(QShowEvent* Event) {
    TMasterForm::showEvent(Event);
    // The zero timer delays the hook until the event loop runs, and passing this as context drops
    // the call if the form is destroyed first.
    if (OnShown)
        QTimer::singleShot(0, this, [this] { OnShown(*this); });
}

TUplDefDialog::~TUplDefDialog() {
    // A form without a main window to own it is the dialog's.
    if (form_ && !form_->parent())
        delete form_;
}

// Choice and SpinValue are written only after OK; closing the window any other way returns false
// and leaves them as they were.
bool TUplDefDialog::Execute(const TRetrieveOptionsView& View, TRetrieveChoice& Choice, int32_t& SpinValue) {
    if (!form_)
        form_ = new TUplDefForm(mainForm_);
    form_->ShowView(View);
    form_->ShowModal();
    if (!form_->Confirmed)
        return false;
    // The spin box may hold typed text not yet taken as its value.
    form_->UND->interpretText();
    Choice = form_->Choice();
    // Reported whatever the choice: a view opened with LastSaved and UND 0, then confirmed
    // unchanged, gives LastSaved and 0.
    SpinValue = form_->UND->value();
    return true;
}

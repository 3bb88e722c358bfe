/*
 * Asks for the battery estimate's parameters in a modal dialog and applies them when the user
 * confirms. Execute computes an input and a view, ShowView loads them into the widgets, and after
 * the modal run Choice collects the answers for DefCalcApply. One form object is reused between
 * calls, so ShowView has to reset whatever an earlier run left behind. The list of memory sizes is
 * rebuilt whenever the model or the temperature choice may have changed.
 */
#include "sequence/ui/DefCalc.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Turns null by itself when the form is destroyed, for instance together with its parent window,
// so Execute then creates a new form instead of using a dangling pointer.
QPointer<TDefCalcForm> form;

template <typename W>
W* named(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

// A panel that takes no room when hidden.
QWidget* panel(QWidget* parent, const char* name) {
    auto* w = named(new QWidget(parent), name);
    QSizePolicy p = w->sizePolicy();
    p.setRetainSizeWhenHidden(false);
    w->setSizePolicy(p);
    return w;
}

} // namespace

std::function<void(TDefCalcForm&)> TDefCalcForm::OnShown;

TDefCalcForm::TDefCalcForm(QWidget* mainForm)
    : TMasterForm(mainForm, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("DefCalcForm"));
    setWindowTitle(QStringLiteral("Set NMS Batt. Calc.  parameters "));
    auto* layout = new QVBoxLayout(this);
    // Ties the window to the layout's size hint: the dialog shrinks when a panel is hidden, and
    // the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    RGPnl = panel(this, "RGPnl");
    auto* rgLayout = new QVBoxLayout(RGPnl);
    rgLayout->setContentsMargins(0, 0, 0, 0);
    RG = named(new QGroupBox(QStringLiteral("Memory size"), RGPnl), "RG");
    itemsLayout_ = new QVBoxLayout(RG);
    items_ = new QButtonGroup(this);
    rgLayout->addWidget(RG);
    layout->addWidget(RGPnl);

    GBPnl = panel(this, "GBPnl");
    auto* gbLayout = new QVBoxLayout(GBPnl);
    gbLayout->setContentsMargins(0, 0, 0, 0);
    GB = named(new QGroupBox(GBPnl), "GB");
    auto* grid = new QGridLayout(GB);
    NLogic = named(new QSpinBox(GB), "NLogic");
    NLogic->setRange(0, 100);
    NLogic->setValue(60);
    LLogic = named(new QLabel(QStringLiteral("Time on deck/land (0-100%)"), GB), "LLogic");
    NGPS = named(new QSpinBox(GB), "NGPS");
    NGPS->setRange(0, 9999);
    NGPS->setSingleStep(10);
    NGPS->setValue(100);
    LGPS = named(new QLabel(QStringLiteral("Number of  GPS Measurements"), GB), "LGPS");
    CT = named(new QCheckBox(QStringLiteral("CT Type"), GB), "CT");
    grid->addWidget(NLogic, 0, 0);
    grid->addWidget(LLogic, 0, 1);
    grid->addWidget(NGPS, 1, 0);
    grid->addWidget(LGPS, 1, 1);
    grid->addWidget(CT, 2, 0, 1, 2);
    gbLayout->addWidget(GB);
    layout->addWidget(GBPnl);

    TempOnlyPnl = panel(this, "TempOnlyPnl");
    auto* tempLayout = new QVBoxLayout(TempOnlyPnl);
    tempLayout->setContentsMargins(0, 0, 0, 0);
    TempOnlyChk = named(new QCheckBox(QStringLiteral("Temp. only"), TempOnlyPnl), "TempOnlyChk");
    BurstChk = named(new QCheckBox(QStringLiteral("Burst Option"), TempOnlyPnl), "BurstChk");
    tempLayout->addWidget(TempOnlyChk);
    tempLayout->addWidget(BurstChk);
    layout->addWidget(TempOnlyPnl);

    BottomPnl = panel(this, "BottomPnl");
    auto* buttons = new QHBoxLayout(BottomPnl);
    OKBtn = named(new QPushButton(QStringLiteral("OK"), BottomPnl), "OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = named(new QPushButton(QStringLiteral("Cancel"), BottomPnl), "CancelBtn");
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addWidget(BottomPnl);

    // clicked() comes from the user and not from setChecked(), so ShowView can set these boxes
    // without starting a rebuild for each of them.
    connect(TempOnlyChk, &QCheckBox::clicked, this, &TDefCalcForm::TempOnlyChkClick);
    connect(BurstChk, &QCheckBox::clicked, this, &TDefCalcForm::TempOnlyChkClick);
    connect(OKBtn, &QPushButton::clicked, this, &TDefCalcForm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TDefCalcForm* TDefCalcForm::Instance() {
    return form.data();
}

// Replaces the radio buttons with the texts for model_ and the current state of TempOnlyChk, so
// both must be set beforehand. A button's id is its index in the list, which makes checkedId() the
// item index. A Selected outside the list checks nothing: with two texts and Selected = 2, neither
// 0 nor 1 matches and checkedId() gives -1.
void TDefCalcForm::rebuildItems(int Selected) {
    // buttons() returns a list of its own, so taking buttons out of the group does not disturb the
    // loop. Deleting a button also takes it out of itemsLayout_.
    for (QAbstractButton* b : items_->buttons()) {
        items_->removeButton(b);
        delete b;
    }
    const QStringList texts = DefCalcMemoryItems(model_, TempOnlyChk->isChecked());
    for (int i = 0; i < texts.size(); ++i) {
        auto* b = new QRadioButton(texts[i], RG);
        b->setObjectName(QStringLiteral("RGItem%1").arg(i));
        items_->addButton(b, i);
        itemsLayout_->addWidget(b);
        b->setChecked(i == Selected);
    }
}

void TDefCalcForm::ShowView(const TDefCalcInput& In, const TDefCalcView& View) {
    // The form may still carry true from an earlier OK. Cancel and the close button do not touch
    // the flag, so it has to start as false.
    Confirmed = false;
    model_ = In.Model;
    TempOnlyChk->setChecked(View.TempOnlyChecked);
    TempOnlyChk->setEnabled(View.TempOnlyEnabled);
    TempOnlyChk->setVisible(View.TempOnlyVisible);
    BurstChk->setText(View.BurstCaption);
    BurstChk->setChecked(View.BurstChecked);
    BurstChk->setEnabled(View.BurstEnabled);
    BurstChk->setVisible(View.BurstVisible);
    TempOnlyPnl->setVisible(View.TempOnlyPanel);
    RGPnl->setVisible(View.MemoryPanel);
    GBPnl->setVisible(View.GroupPanel);
    NLogic->setVisible(View.LogicVisible);
    LLogic->setVisible(View.LogicVisible);
    NGPS->setVisible(View.GpsVisible);
    LGPS->setVisible(View.GpsVisible);
    CT->setVisible(View.CtVisible);
    CT->setChecked(View.CtChecked);
    NLogic->setValue(View.Logic);
    NGPS->setValue(View.Gps);
    // Comes after model_ and TempOnlyChk are set, because the item texts depend on both.
    rebuildItems(View.ItemIndex);
    adjustSize();
}

TDefCalcChoice TDefCalcForm::Choice() const {
    TDefCalcChoice c;
    // -1 when no memory size is selected.
    c.Item = items_->checkedId();
    c.TempOnly = TempOnlyChk->isChecked();
    c.Burst = BurstChk->isChecked();
    c.Ct = CT->isChecked();
    // Turns text still being typed into a value, so that an edit not yet finished with Enter or a
    // change of focus counts too.
    NLogic->interpretText();
    NGPS->interpretText();
    c.Logic = NLogic->value();
    c.Gps = NGPS->value();
    return c;
}

void TDefCalcForm::TempOnlyChkClick() {
    // The checked index is read before the rebuild deletes the buttons, so the same position stays
    // selected if the new list still has it.
    rebuildItems(items_->checkedId());
}

void TDefCalcForm::OKBtnClick() {
    // Execute decides by this flag and not by the dialog's result code, so it must be set before
    // the modal run ends.
    Confirmed = true;
    done(mrOk);
}

void TDefCalcForm::showEvent(QShowEvent* Event) {
    TMasterForm::showEvent(Event);
    // A zero timer runs the hook from the event loop, after this handler has returned. The hook is
    // tested again there because it may have been cleared meanwhile, and with the form as context
    // the call is dropped if the form is destroyed first.
    if (OnShown)
        QTimer::singleShot(0, this, [this] {
            if (OnShown)
                OnShown(*this);
        });
}

bool TDefCalcForm::Execute(bool Reduced, QWidget* mainForm) {
    // mainForm matters when the form is created; while that form exists, a different parent passed
    // later is ignored.
    if (!form)
        form = new TDefCalcForm(mainForm);
    const TDefCalcInput in = CurrentDefCalcInput(Reduced);
    const TDefCalcView view = DefCalcView(in);
    form->ShowView(in, view);
    form->ShowModal();
    if (!form->Confirmed)
        return false;
    // Uses the same input and view the user was shown, so the choice is judged against what was on
    // screen.
    ApplyDefCalcResult(DefCalcApply(in, view, form->Choice()));
    return true;
}

void ResetDefCalcForm() {
    // The hook is static and would otherwise outlive the form. Deleting clears the pointer too,
    // and deleting null does nothing, so repeated calls are allowed.
    TDefCalcForm::OnShown = nullptr;
    delete form.data();
}

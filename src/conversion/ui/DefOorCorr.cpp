/*
 * Asks the user how out-of-range DV and UV values are to be corrected, with one group of three
 * radio buttons for each. Execute builds the form on first use, loads the caller's state into it,
 * runs it modally and copies the choices back only after OK. The state's numbers are the button
 * ids, so loading and reading go through the two button groups.
 */
#include "conversion/ui/DefOorCorr.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Builds one captioned group and hands its button group back through items. The box owns the
// layout, the buttons and the group, so nothing here needs deleting.
QGroupBox* radioGroup(QWidget* parent, const char* caption, const char* name, const char* last,
                      QButtonGroup*& items) {
    auto* box = new QGroupBox(QLatin1String(caption), parent);
    box->setObjectName(QLatin1String(name));
    auto* l = new QVBoxLayout(box);
    items = new QButtonGroup(box);
    const QString texts[] = {QStringLiteral("No Correction"), QStringLiteral("Last Value"), QLatin1String(last)};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(texts[i], box);
        b->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
        // The id is the number kept in the state: 0 is "No Correction", 1 is "Last Value", 2 is
        // the limit choice. Reordering texts would change what stored numbers mean.
        items->addButton(b, i);
        l->addWidget(b);
    }
    return box;
}
} // namespace

TDEfOorCorrForm::TDEfOorCorrForm(QWidget* mainForm)
    : TMasterForm(mainForm, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("DEfOorCorrForm"));
    setWindowTitle(QStringLiteral("OOR Correction"));
    auto* layout = new QVBoxLayout(this);
    DVRG = radioGroup(this, "DV-Correction", "DVRG", "Max/Min DV-limits", DvItems);
    UVRG = radioGroup(this, "UV-Correction", "UVRG", "Max/Min UV-limits", UvItems);
    layout->addWidget(DVRG);
    layout->addWidget(UVRG);
    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        // Cancel and the close box leave this flag false, so Execute need not look at the modal
        // result.
        Confirmed = true;
        done(mrOk);
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TDEfOorCorrForm::ShowState(const TOorCorrectionState& State) {
    Confirmed = false;
    // button() gives null for a number without a button; the selection then stays as it was.
    if (auto* b = DvItems->button(State.DvItem))
        b->setChecked(true);
    if (auto* b = UvItems->button(State.UvItem))
        b->setChecked(true);
}

TOorCorrectionState TDEfOorCorrForm::State() const {
    // checkedId() is -1 while no button is checked, which is reported as item 0.
    return {std::max(0, DvItems->checkedId()), std::max(0, UvItems->checkedId())};
}

void TDEfOorCorrForm::showEvent(QShowEvent* Event) {
    TMasterForm::showEvent(Event);
    if (OnShown)
        QTimer::singleShot(0, this, [this] { OnShown(*this); });
}

TDefOorCorrDialog::~TDefOorCorrDialog() {
    // A form with a parent is deleted by that parent, so only a parentless one is deleted here.
    if (form_ && !form_->parent())
        delete form_;
}

bool TDefOorCorrDialog::Execute(TOorCorrectionState& State) {
    if (!form_)
        form_ = new TDEfOorCorrForm(mainForm_);
    form_->OnShown = OnShown;
    form_->ShowState(State);
    form_->ShowModal();
    // State is left untouched unless OK was pressed.
    if (!form_->Confirmed)
        return false;
    State = form_->State();
    return true;
}

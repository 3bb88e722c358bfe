/*
 * Builds the heart rate reconvert dialog and moves values between its controls and a
 * THeartReconvertState. ShowState() loads the controls, the user edits them, and OK commits typed
 * limits, sets Confirmed and closes with mrOk; State() reads the controls into a new state. The
 * spike settings take another path: ShowState() looks their record up by name, the state does not
 * carry them, and WriteInPlace() has their box read its controls.
 */
#include "conversion/ui/DefReConHeart.h"

#include "conversion/SingleSpikeCorrection.h"
#include "conversion/ui/SingleSpikeCorrectionComponent.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// A radio group whose item index is the button id.
QGroupBox* radioGroup(QWidget* parent, const char* name, const QString& caption, const QStringList& items,
                      QButtonGroup*& buttons) {
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    // The box owns the group, so the pointer handed back through the reference lives as long as
    // the box and must not be deleted by the caller.
    buttons = new QButtonGroup(box);
    auto* l = new QVBoxLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box);
        buttons->addButton(b, i);
        l->addWidget(b);
    }
    return box;
}

// Selects the button with this id. An id without a button changes nothing: a group of three has
// ids 0 to 2, so 3 keeps the earlier choice, or leaves checkedId() at -1 if there was none.
void check(QButtonGroup* buttons, int id) {
    if (QAbstractButton* b = buttons->button(id))
        b->setChecked(true);
}

QSpinBox* limitSpin(QWidget* parent, const char* name) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    // QSpinBox clamps setValue() to this range, so a stored limit above HrLimitMax is shown, and
    // read back, as HrLimitMax.
    s->setRange(0, HrLimitMax);
    return s;
}
} // namespace

TDRHForm::TDRHForm(QWidget* mainForm) : TMasterForm(mainForm, DefinitionFormFlags) {
    setObjectName(QStringLiteral("DRHForm"));
    setWindowTitle(QStringLiteral("Heart Rate Reconvert Definition "));
    auto* layout = new QGridLayout(this);
    SpikeBox = new TSingleSpikeCorrectionComponent2(this);
    SpikeBox->setObjectName(QStringLiteral("SpikeBox"));
    layout->addWidget(SpikeBox, 0, 0, 1, 2);
    HRQIon = new QCheckBox(QStringLiteral("Use HR correction"), this);
    HRQIon->setObjectName(QStringLiteral("HRQIon"));
    layout->addWidget(HRQIon, 1, 0, 1, 2);
    // The order of the captions is the stored number: QiMode 1 selects "QI=3 and 2". Reordering
    // them would change what existing states mean.
    QIdef = radioGroup(this, "QIdef", QStringLiteral("HR filter options"),
                       {QStringLiteral("QI=3"), QStringLiteral("QI=3 and 2"), QStringLiteral("Limits only")},
                       qiItems_);
    AndOrLimits =
        radioGroup(this, "AndOrLimits", QStringLiteral("Limits with QI filter"),
                   {QStringLiteral("Disabled"), QStringLiteral("AND"), QStringLiteral("OR")}, andOrItems_);
    OUTbox = radioGroup(this, "OUTbox", QStringLiteral("HR filter output"),
                        {QStringLiteral("As last good HR value"), QStringLiteral("Remove")}, outItems_);
    layout->addWidget(QIdef, 2, 0);
    layout->addWidget(AndOrLimits, 2, 1);
    layout->addWidget(OUTbox, 3, 0);
    auto* limits = new QGridLayout;
    HighLim = limitSpin(this, "HighLim");
    LowLim = limitSpin(this, "LowLim");
    limits->addWidget(new QLabel(QStringLiteral("High limit"), this), 0, 0);
    limits->addWidget(HighLim, 0, 1);
    limits->addWidget(new QLabel(QStringLiteral("Low limit"), this), 1, 0);
    limits->addWidget(LowLim, 1, 1);
    layout->addLayout(limits, 3, 1);
    layout->addLayout(AddOkCancelRow(this, OKBtn, CancelBtn), 4, 0, 1, 2);
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        // Commits text still being typed, so that State() reads the limits as the user left them.
        HighLim->interpretText();
        LowLim->interpretText();
        Confirmed = true;
        done(mrOk);
    });
}

void TDRHForm::ShowState(const THeartReconvertState& State) {
    Confirmed = false;
    SpikeBox->ShowRecord(TSingleSpikeCorrection::FindRecord(QStringLiteral("Heart rate")));
    HRQIon->setChecked(State.On);
    check(andOrItems_, State.LimitsMode);
    check(qiItems_, State.QiMode);
    check(outItems_, State.OutputMode);
    HighLim->setValue(State.HighLimit);
    LowLim->setValue(State.LowLimit);
}

// Starts from a default state, not from the one last shown, so a new field in THeartReconvertState
// is lost unless it is filled here.
THeartReconvertState TDRHForm::State() const {
    THeartReconvertState s;
    s.On = HRQIon->isChecked();
    s.LimitsMode = andOrItems_->checkedId();
    s.QiMode = qiItems_->checkedId();
    s.OutputMode = outItems_->checkedId();
    s.HighLimit = HighLim->value();
    s.LowLimit = LowLim->value();
    return s;
}

void TDRHForm::WriteInPlace() {
    SpikeBox->ReadRecord();
}

void TDRHForm::showEvent(QShowEvent* Event) {
    TMasterForm::showEvent(Event);
    // The zero timer runs the hook from the event loop, after this show event has been handled.
    if (OnShown)
        QTimer::singleShot(0, this, [this] { OnShown(*this); });
}

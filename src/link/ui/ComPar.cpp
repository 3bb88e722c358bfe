/*
 * Builds the dialog that edits the command-layer timing values and carries them between the stored
 * settings and the controls. The constructor creates the controls from the ranges of its kind, and
 * the helpers add each one below the last. Execute loads a fresh copy of the settings, shows the
 * form modally and writes the controls back only after OK. CPForm hands out one kept form, so each
 * showing must load its values anew.
 */
#include "link/ui/ComPar.h"

#include "link/ui/ComDef.h"
#include "link/ui/OkCancelButtons.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

TCPForm::TCPForm(TComParKind Kind, QWidget* parent) : TMasterForm(parent), kind_(Kind) {
    setWindowTitle(QStringLiteral("Communication parameters"));
    setObjectName(Kind == TComParKind::Mrl ? QStringLiteral("MRLCPForm") : QStringLiteral("CPForm"));
    // The layout installs itself on the form. Both add helpers reach it through layout(), and
    // addTrackBar casts it to a box layout, so it must exist before the first control and stay a
    // QBoxLayout.
    new QVBoxLayout(this);
    const TComParRanges& r = ComParRanges(Kind);
    NCP =
        addTrackBar(QStringLiteral("NCP"), QStringLiteral("Number of connection prompts [1 - 5]"), r.NCP, 0);
    CPD = addTrackBar(QStringLiteral("CPD"), QStringLiteral("Delay between connection promts [0 - 4] (sec)"),
                      r.CPD, 1);
    CPTout = addTrackBar(QStringLiteral("CPTout"), QStringLiteral("Command replay timeout [1 - 4] (sec)"),
                         r.CPTout, 100);
    F0D = addTrackBar(QStringLiteral("F0D"), QStringLiteral("Delay between commands [0 -1] (sec)"), r.F0D, 1);
    POD = addSpinEdit(QStringLiteral("POD"), QStringLiteral("Power on delay [10 -2000] (ms]"), r.POD);
    // Only this kind gets the two pulse controls; for the other they stay null, which Load and
    // Values test before use.
    if (Kind == TComParKind::Mrl) {
        IPL = addSpinEdit(QStringLiteral("IPL"), QStringLiteral("Interrupt pulse length [10 - 2000] (ms)"),
                          r.IPL);
        IWT = addSpinEdit(QStringLiteral("IWT"),
                          QStringLiteral("Interupt wakeup time delay [10 - 2000] (ms)"), r.IWT);
    }

    auto* buttons = CreateOkCancelButtons(this);
    // ResetRole raises neither accepted nor rejected, so the form stays open after a click.
    auto* dbut = buttons->addButton(QStringLiteral("Default"), QDialogButtonBox::ResetRole);
    dbut->setObjectName(QStringLiteral("DBut"));
    connect(dbut, &QPushButton::clicked, this, &TCPForm::DButClick);
    layout()->addWidget(buttons);
}

TCPForm::~TCPForm() = default;

QSlider* TCPForm::addTrackBar(const QString& name, const QString& label, const TControlRange& range,
                              int unitMs) {
    auto* caption = new QLabel(label, this);
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(name);
    slider->setRange(range.Min, range.Max);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(range.Step);
    slider->setPageStep(range.Step);
    caption->setBuddy(slider);
    // A track bar shows no number; this line does, in the unit the variable keeps.
    auto* value = new QLabel(this);
    value->setObjectName(name + QStringLiteral("Value"));
    // A unitMs of 0 shows the bare position; otherwise the text is position times unit, so CPTout
    // at 40 with unit 100 reads "4000 ms".
    auto show = [value, unitMs](int pos) {
        value->setText(unitMs ? QStringLiteral("%1 ms").arg(pos * unitMs) : QString::number(pos));
    };
    connect(slider, &QSlider::valueChanged, value, show);
    // The slider emits valueChanged only on a change, so the first text is set by hand.
    show(slider->value());
    value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("4000 ms")));
    auto* row = new QHBoxLayout;
    row->addWidget(slider, 1);
    row->addWidget(value);
    layout()->addWidget(caption);
    static_cast<QBoxLayout*>(layout())->addLayout(row);
    return slider;
}

QSpinBox* TCPForm::addSpinEdit(const QString& name, const QString& label, const TControlRange& range) {
    auto* caption = new QLabel(label, this);
    auto* spin = new QSpinBox(this);
    spin->setObjectName(name);
    spin->setRange(range.Min, range.Max);
    spin->setSingleStep(range.Step);
    caption->setBuddy(spin);
    layout()->addWidget(caption);
    layout()->addWidget(spin);
    return spin;
}

// Each control clamps to its range, so a stored value outside it comes back from Values as the
// nearest bound.
void TCPForm::Load(const TComParValues& Values) {
    NCP->setValue(Values.NCP);
    CPD->setValue(Values.CPD);
    CPTout->setValue(Values.CPTout);
    F0D->setValue(Values.F0D);
    POD->setValue(Values.POD);
    if (IPL)
        IPL->setValue(Values.IPL);
    if (IWT)
        IWT->setValue(Values.IWT);
}

TComParValues TCPForm::Values() const {
    TComParValues v;
    v.NCP = NCP->value();
    v.CPD = CPD->value();
    v.CPTout = CPTout->value();
    v.F0D = F0D->value();
    v.POD = POD->value();
    v.IPL = IPL ? IPL->value() : 0;
    v.IWT = IWT ? IWT->value() : 0;
    return v;
}

// Starts from the current entries, so a field that ComParDefaults leaves alone keeps what the user
// set. Only the controls change; nothing is stored until OK.
void TCPForm::DButClick() {
    TComParValues v = Values();
    ComParDefaults(kind_, v);
    Load(v);
}

bool TCPForm::Execute() {
    Load(ComParCopyIn(kind_));
    CenterOnMainForm(*this);
    if (ShowModal() != mrOk)
        return false;
    ComParCopyBack(kind_, Values());
    return true;
}

TCPForm& CPForm() {
    return KeptForm<TCPForm>();
}

bool EditCommunicationParameters() {
    return CPForm().Execute();
}

/*
 * Copies a TOffsetFrameView to and from the controls and leaves the decisions to the functions of
 * OffsetSettings. A record is turned into a view and applied; reading goes the other way, from
 * controls to view to record. A click on one of the two mode buttons takes the same route: View
 * captures the controls, a rule function changes that view, and Apply writes it back. View and
 * Apply must therefore cover the same properties, or a click would lose one.
 */
#include "conversion/ui/OffsetFrame.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <utility>

namespace {

// Returns the pointer with its own type, so a widget can be created, named and assigned in one
// expression.
template <typename T> T* named(T* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

TOffSetFrame::TOffSetFrame(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("OffSetFrame"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    ZeroBox = named(new QGroupBox(this), "ZeroBox");
    outer->addWidget(ZeroBox);

    ZAdRbt = named(new QRadioButton(QStringLiteral("No offset adjustment"), ZeroBox), "ZAdRbt");
    AdRbt = named(new QRadioButton(QStringLiteral("Offset adjustment value"), ZeroBox), "AdRbt");
    ZA = named(new QSpinBox(ZeroBox), "ZA");
    // The spin box holds whole thousandths, so 250 stands for 0.250 of the unit.
    ZA->setRange(0, OffsetThousandthsMax);

    // Radio buttons exclude each other per parent. This inner box keeps the sign pair apart from
    // the mode pair in ZeroBox; with one shared parent, choosing a sign would clear the mode.
    PMGBox = named(new QGroupBox(ZeroBox), "PMGBox");
    PMSub = named(new QRadioButton(QStringLiteral("Subtract the value"), PMGBox), "PMSub");
    PMAdd = named(new QRadioButton(QStringLiteral("Add the value"), PMGBox), "PMAdd");
    auto* signs = new QVBoxLayout(PMGBox);
    signs->addWidget(PMSub);
    signs->addWidget(PMAdd);

    Label4 = named(new QLabel(QStringLiteral("Start in point nr."), ZeroBox), "Label4");
    CondOffsetFromPoint = named(new QSpinBox(ZeroBox), "CondOffsetFromPoint");
    CondOffsetFromPoint->setRange(OffsetFromPointMin, OffsetFromPointMax);
    Label4->setBuddy(CondOffsetFromPoint);
    CB2 =
        named(new QCheckBox(QStringLiteral("Use at next data retrieval for this recorder"), ZeroBox), "CB2");

    auto* grid = new QGridLayout(ZeroBox);
    grid->addWidget(ZAdRbt, 0, 0);
    grid->addWidget(AdRbt, 1, 0);
    grid->addWidget(ZA, 1, 1);
    grid->addWidget(PMGBox, 0, 2, 2, 1);
    grid->addWidget(Label4, 2, 0);
    grid->addWidget(CondOffsetFromPoint, 2, 1);
    grid->addWidget(CB2, 3, 0, 1, 3);

    // clicked is emitted for user clicks but not by setChecked, so the Apply call inside the
    // handlers does not trigger them again.
    connect(ZAdRbt, &QRadioButton::clicked, this, &TOffSetFrame::ZAdRbtClick);
    connect(AdRbt, &QRadioButton::clicked, this, &TOffSetFrame::AdRbtClick);

    // Puts the controls into the state of a default view, so the frame is consistent before the
    // first ShowRecord.
    Apply(TOffsetFrameView{});
}

void TOffSetFrame::ShowRecord(const TOffsetRecord& Rec, bool ShowFromPoint) {
    Apply(ShowOffsetRecord(Rec, ShowFromPoint));
}

void TOffSetFrame::ReadRecord(TOffsetRecord& Rec) const {
    // The whole record is replaced, so nothing the caller had in Rec is merged in.
    Rec = ReadOffsetRecord(View());
}

void TOffSetFrame::AdRbtClick() {
    // Taken after Qt has already switched the radio buttons, so the view holds the new choice
    // along with the values typed so far.
    TOffsetFrameView v = View();
    OffsetAdjustClick(v);
    Apply(v);
}

void TOffSetFrame::ZAdRbtClick() {
    TOffsetFrameView v = View();
    OffsetNoAdjustClick(v);
    Apply(v);
}

TOffsetFrameView TOffSetFrame::View() const {
    TOffsetFrameView v;
    v.NoAdjustChecked = ZAdRbt->isChecked();
    v.AdjustChecked = AdRbt->isChecked();
    v.Thousandths = ZA->value();
    v.ThousandthsEnabled = ZA->isEnabled();
    // isHidden reports the widget's own flag. isVisible would also be false while the dialog is
    // not yet shown, and the sign box would then be read as absent.
    v.SignBoxVisible = !PMGBox->isHidden();
    v.SignBoxEnabled = PMGBox->isEnabled();
    v.SubtractChecked = PMSub->isChecked();
    v.AddChecked = PMAdd->isChecked();
    // The spin box answers for its label too, since Apply gives both the same visibility and
    // enabled state.
    v.FromPointVisible = !CondOffsetFromPoint->isHidden();
    v.FromPointEnabled = CondOffsetFromPoint->isEnabled();
    v.FromPoint = CondOffsetFromPoint->value();
    switch (CB2->checkState()) {
    case Qt::Checked:
        v.AtRetrieve = TCheckState::Checked;
        break;
    case Qt::PartiallyChecked:
        v.AtRetrieve = TCheckState::Grayed;
        break;
    default:
        v.AtRetrieve = TCheckState::Unchecked;
        break;
    }
    v.AtRetrieveEnabled = CB2->isEnabled();
    return v;
}

void TOffSetFrame::Apply(const TOffsetFrameView& View) {
    // Radio buttons of one parent are exclusive: check the one that is on, then clear the
    // other, or an all-clear view could not be shown.
    for (auto [box, on] : {std::pair{ZAdRbt, View.NoAdjustChecked}, std::pair{AdRbt, View.AdjustChecked},
                           std::pair{PMSub, View.SubtractChecked}, std::pair{PMAdd, View.AddChecked}}) {
        // Exclusivity is off just for the assignment. Going from "no adjustment" to "adjustment",
        // the first pass clears ZAdRbt although nothing else is checked yet, and the second checks
        // AdRbt; afterwards user clicks exclude each other again.
        box->setAutoExclusive(false);
        box->setChecked(on);
        box->setAutoExclusive(true);
    }
    // QSpinBox clamps to its range, so a value above OffsetThousandthsMax would be shown, and
    // later read, as that maximum.
    ZA->setValue(View.Thousandths);
    ZA->setEnabled(View.ThousandthsEnabled);
    PMGBox->setVisible(View.SignBoxVisible);
    PMGBox->setEnabled(View.SignBoxEnabled);
    Label4->setVisible(View.FromPointVisible);
    CondOffsetFromPoint->setVisible(View.FromPointVisible);
    Label4->setEnabled(View.FromPointEnabled);
    CondOffsetFromPoint->setEnabled(View.FromPointEnabled);
    CondOffsetFromPoint->setValue(View.FromPoint);
    // Grayed is a display state only; the user cannot click the box into it.
    if (View.AtRetrieve == TCheckState::Grayed) {
        CB2->setTristate(true);
        CB2->setCheckState(Qt::PartiallyChecked);
    } else {
        CB2->setCheckState(View.AtRetrieve == TCheckState::Checked ? Qt::Checked : Qt::Unchecked);
        // Two states again, so clicks alternate between checked and unchecked after a grayed
        // record was shown.
        CB2->setTristate(false);
    }
    CB2->setEnabled(View.AtRetrieveEnabled);
}

void TOffSetFrame::SetCaptions(const QString& Group, const QString& Value) {
    ZeroBox->setTitle(Group);
    AdRbt->setText(Value);
}

QString TOffSetFrame::GroupCaption() const {
    return ZeroBox->title();
}

QString TOffSetFrame::ValueCaption() const {
    return AdRbt->text();
}

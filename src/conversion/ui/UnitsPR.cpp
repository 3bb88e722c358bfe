/*
 * Edits the compass and angle setting through a TUnitsPRView, a plain description of texts,
 * visibility, choice, decimals and height. Apply puts a view into the controls and View collects
 * one from them. ShowSetting and ReadSetting wrap these two with the rule functions that convert
 * between a view and a TUnitSetting. A caller that already has a view can use Apply directly, as
 * TUnitSettingsForm does.
 */
#include "conversion/ui/UnitsPR.h"

#include "core/CurrentLogger.h"
#include "core/UnitSettings.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

TUnitsPRFrame::TUnitsPRFrame(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("UnitsPRFrame"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);

    Comp8or16 = new QGroupBox(QStringLiteral("Compass definition"), this);
    Comp8or16->setObjectName(QStringLiteral("Comp8or16"));
    compassItems_ = new QButtonGroup(this);
    auto* columns = new QHBoxLayout(Comp8or16);
    const QString items[CompassItemCount] = {QStringLiteral("4 point compass"),
                                             QStringLiteral("8 point compass"),
                                             QStringLiteral("16 point compass")};
    // The id is the CompassIndex of the view: 0 for 4 points, 1 for 8, 2 for 16.
    for (int i = 0; i < CompassItemCount; ++i) {
        auto* item = new QRadioButton(items[i], Comp8or16);
        compassItems_->addButton(item, i);
        columns->addWidget(item);
    }
    compassItems_->button(0)->setChecked(true);

    Label4 = new QLabel(QStringLiteral("Tilt angle units are (-90° <-> 90°)"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label5 = new QLabel(QStringLiteral("Compass units are (0° <-> 360°)"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label3 = new QLabel(QStringLiteral("Number of decimals:  (0-1)"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    AngND = new QSpinBox(this);
    AngND->setObjectName(QStringLiteral("AngND"));
    AngND->setRange(0, AngleDecimalsMax);
    AngND->setValue(0);
    Label3->setBuddy(AngND);

    auto* texts = new QVBoxLayout;
    texts->addWidget(Label4);
    texts->addWidget(Label5);
    auto* row = new QHBoxLayout;
    row->addLayout(texts, 1);
    row->addWidget(Label3);
    row->addWidget(AngND);
    outer->addWidget(Comp8or16);
    outer->addLayout(row);
    outer->addStretch(1);
}

// The logger type goes into the conversion, so the same setting can give a different view for
// another recorder.
void TUnitsPRFrame::ShowSetting(const TUnitSetting& Setting, const TCurrentLogger& Recorder) {
    Apply(ShowUnitsPRSetting(Setting, Recorder.GetLoggerType()));
}

void TUnitsPRFrame::ReadSetting(TUnitSetting& Setting) const {
    ReadUnitsPRSetting(View(), Setting);
}

TUnitsPRView TUnitsPRFrame::View() const {
    TUnitsPRView v;
    v.TiltText = Label4->text();
    v.CompassText = Label5->text();
    // isHidden() reports only the widget's own hidden state. isVisible() would also be false
    // whenever the dialog is closed, which is the case when the settings are read after OK.
    v.CompassVisible = !Comp8or16->isHidden();
    v.CompassIndex = compassItems_->checkedId();
    v.DecimalsVisible = !AngND->isHidden();
    v.Decimals = AngND->value();
    v.Height = height();
    return v;
}

void TUnitsPRFrame::Apply(const TUnitsPRView& View) {
    Label4->setText(View.TiltText);
    Label5->setText(View.CompassText);
    Comp8or16->setVisible(View.CompassVisible);
    // An index outside the group has no button and leaves the choice as it was.
    if (QAbstractButton* b = compassItems_->button(View.CompassIndex))
        b->setChecked(true);
    Label3->setVisible(View.DecimalsVisible);
    AngND->setVisible(View.DecimalsVisible);
    // The spin box bounds the value to 0..AngleDecimalsMax, so View may return fewer decimals than
    // were applied.
    AngND->setValue(View.Decimals);
    // Sets minimum and maximum height alike, so the surrounding layout cannot stretch or squeeze
    // the frame.
    setFixedHeight(View.Height);
}

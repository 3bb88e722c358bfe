/*
 * Lets the user edit the RocSettings held by ConversionSettings() in one reused form.
 * EditRocSettings loads the controls, runs the form modally and stores the controls after OK; a
 * cancel leaves the settings untouched, because the controls write to them nowhere else. The
 * prefix box governs the decimals field, and UmClick keeps the two in step both on a click and
 * after loading.
 */
#include "conversion/ui/ROCForm.h"

#include "conversion/ConversionSettings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

TROCForm::TROCForm(QWidget* parent) : TMasterForm(parent) {
    setObjectName(QStringLiteral("ROCForm"));
    setWindowTitle(QStringLiteral("Rate Of Change Data Settings"));
    auto* layout = new QVBoxLayout(this);
    MROC = new QCheckBox(QStringLiteral("Make ROC file when converting DAD->DAT"), this);
    MROC->setObjectName(QStringLiteral("MROC"));
    layout->addWidget(MROC);

    auto* box = new QGroupBox(QStringLiteral("Time Unit Selection"), this);
    box->setObjectName(QStringLiteral("TIRbt"));
    auto* boxLayout = new QVBoxLayout(box);
    TIRbt = new QButtonGroup(this);
    const QString items[] = {QStringLiteral("hour"), QStringLiteral("minute"), QStringLiteral("sec"),
                             QStringLiteral("no unit (constant = 1)")};
    // The loop index is the button id and also the stored Unit: 0 is hour, 1 minute, 2 sec and 3
    // no unit. Reordering the captions would change the meaning of saved settings.
    for (int i = 0; i < 4; ++i) {
        auto* item = new QRadioButton(items[i], box);
        item->setObjectName(QStringLiteral("TIRbt%1").arg(i));
        TIRbt->addButton(item, i);
        boxLayout->addWidget(item);
    }
    layout->addWidget(box);

    Um = new QCheckBox(QStringLiteral("Units with prefix m (E-3)"), this);
    Um->setObjectName(QStringLiteral("Um"));
    layout->addWidget(Um);
    auto* decimalsRow = new QHBoxLayout;
    ND = new QSpinBox(this);
    ND->setObjectName(QStringLiteral("ND"));
    ND->setRange(0, 4);
    auto* ndLabel = new QLabel(QStringLiteral("Number of decimals (0-4)"), this);
    ndLabel->setBuddy(ND);
    decimalsRow->addWidget(ndLabel);
    decimalsRow->addWidget(ND);
    layout->addLayout(decimalsRow);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OkBtn"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // setChecked does not emit clicked, which is why ShowSettings calls UmClick itself.
    connect(Um, &QCheckBox::clicked, this, [this] { UmClick(); });
    connect(ok, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TROCForm::ShowSettings() {
    MROC->setChecked(ConversionSettings().RocSettings.Make);
    // button() returns null for an unknown id, so the stored unit is first forced into 0 to 3; a 7
    // selects item 3 and a -1 item 0.
    TIRbt->button(std::clamp(ConversionSettings().RocSettings.Unit, 0, 3))->setChecked(true);
    Um->setChecked(ConversionSettings().RocSettings.m);
    // Must be set before UmClick, which copies it into ND when the prefix is off.
    decimals_ = std::clamp(ConversionSettings().RocSettings.TU, 0, 4);
    UmClick();
}

void TROCForm::UmClick() {
    if (Um->isChecked()) {
        // A disabled ND shows the forced 0, which must not replace the remembered number. With ND
        // at 3, ticking the prefix saves 3 and shows 0; unticking brings the 3 back.
        if (ND->isEnabled())
            decimals_ = ND->value();
        ND->setValue(0);
        ND->setEnabled(false);
    } else {
        ND->setEnabled(true);
        ND->setValue(decimals_);
    }
}

void TROCForm::StoreSettings() {
    ConversionSettings().RocSettings.Make = MROC->isChecked();
    // checkedId is -1 when no button is checked; that is stored as 0, hour.
    ConversionSettings().RocSettings.Unit = std::max(0, TIRbt->checkedId());
    // Factor, TU and m are written together, so the stored factor and decimals agree with the
    // prefix.
    if (Um->isChecked()) {
        ConversionSettings().RocSettings.Factor = 1000;
        ConversionSettings().RocSettings.TU = 0;
        ConversionSettings().RocSettings.m = true;
    } else {
        ConversionSettings().RocSettings.Factor = 1;
        ConversionSettings().RocSettings.TU = ND->value();
        ConversionSettings().RocSettings.m = false;
    }
}

TROCForm& ROCForm() {
    static std::unique_ptr<TROCForm> form;
    if (!form) {
        form = std::make_unique<TROCForm>();
        // Destroys the form while the application object is shutting down; left to the static
        // pointer, a widget would outlive QApplication. It is registered together with the
        // creation, once per form.
        qAddPostRoutine([] { form.reset(); });
    }
    return *form;
}

bool EditRocSettings() {
    TROCForm& form = ROCForm();
    form.ShowSettings();
    if (form.ShowModal() != mrOk)
        return false;
    form.StoreSettings();
    return true;
}

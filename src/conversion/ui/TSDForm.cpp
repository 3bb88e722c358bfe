/*
 * Edits ConversionSettings().TsdSettings through one shared dialog. EditTsdSettings loads the
 * controls, runs the form modally and stores them back only when it ends with mrOk, so Cancel
 * leaves the settings as they were. The form outlives each call, which is why ShowSettings must
 * run before every showing: otherwise entries from a cancelled visit would reappear.
 */
#include "conversion/ui/TSDForm.h"

#include "conversion/ConversionSettings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

TTSDForm::TTSDForm(QWidget* parent) : TMasterForm(parent) {
    setObjectName(QStringLiteral("TSDForm"));
    setWindowTitle(QStringLiteral("Time Synchronous Data Settings"));
    auto* layout = new QVBoxLayout(this);
    MTSD = new QCheckBox(QStringLiteral("Make TSD file when converting DAD -> DAT"), this);
    MTSD->setObjectName(QStringLiteral("MTSD"));
    IES = new QCheckBox(QStringLiteral("Include empty cells"), this);
    IES->setObjectName(QStringLiteral("IES"));
    layout->addWidget(MTSD);
    layout->addWidget(IES);

    auto* box = new QGroupBox(QStringLiteral("Sample Interval"), this);
    box->setObjectName(QStringLiteral("SIRbt"));
    auto* boxLayout = new QVBoxLayout(box);
    SIRbt = new QButtonGroup(this);
    const QString items[] = {QStringLiteral("   1 Hour"), QStringLiteral("10 Minutes"),
                             QStringLiteral("  5 Minutes"), QStringLiteral("  1 Minute")};
    // The button id is the value kept in TsdSettings.IS: 0 is 1 hour, 1 is 10 minutes, 2 is 5
    // minutes and 3 is 1 minute. Reordering the items would change what stored settings mean.
    for (int i = 0; i < 4; ++i) {
        auto* item = new QRadioButton(items[i], box);
        item->setObjectName(QStringLiteral("SIRbt%1").arg(i));
        SIRbt->addButton(item, i);
        boxLayout->addWidget(item);
    }
    layout->addWidget(box);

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
    connect(ok, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TTSDForm::ShowSettings() {
    MTSD->setChecked(ConversionSettings().TsdSettings.Make);
    IES->setChecked(ConversionSettings().TsdSettings.IES);
    // button() returns null for an unknown id, so the index is bounded first: a stored 7 selects
    // item 3, a stored -1 item 0.
    SIRbt->button(std::clamp(ConversionSettings().TsdSettings.IS, 0, 3))->setChecked(true);
}

void TTSDForm::StoreSettings() {
    ConversionSettings().TsdSettings.Make = MTSD->isChecked();
    ConversionSettings().TsdSettings.IES = IES->isChecked();
    // checkedId() is -1 when nothing is checked; that is stored as 0, 1 hour.
    ConversionSettings().TsdSettings.IS = std::max(0, SIRbt->checkedId());
}

TTSDForm& TSDForm() {
    static std::unique_ptr<TTSDForm> form;
    if (!form) {
        form = std::make_unique<TTSDForm>();
        // Deletes the form while the application object is being destroyed. Left to static
        // destruction, the widget would be deleted after QApplication had gone.
        qAddPostRoutine([] { form.reset(); });
    }
    return *form;
}

bool EditTsdSettings() {
    TTSDForm& form = TSDForm();
    form.ShowSettings();
    if (form.ShowModal() != mrOk)
        return false;
    form.StoreSettings();
    return true;
}

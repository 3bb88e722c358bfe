/*
 * Edits the temperature limit for pasteurisation. EditPasteurisationLimit loads the current
 * setting into a kept form and, on OK, updates both the setting and the reference text in the
 * conversion results. Cancel leaves both as they were.
 */
#include "app/ui/SetConV.h"

#include "conversion/Conv.h"
#include "conversion/ConversionSettings.h"
#include "link/ui/ComDef.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TSetCovForm::TSetCovForm(QWidget* parent) : TMasterForm(parent) {
    setObjectName(QStringLiteral("SetCovForm"));
    setWindowTitle(QStringLiteral("Pasteurisation Definition"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Pasteurisation Temperature Start Limit (\u00b0C)"), this));
    PUST = new QSpinBox(this);
    PUST->setObjectName(QStringLiteral("PUST"));
    // The spin box clamps to this range, so a stored limit of 120 would show as 99, and OK would
    // then store 99. The range also keeps the cast to uint16_t lossless.
    PUST->setRange(0, 99);
    PUST->setValue(60);
    layout->addWidget(PUST);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { done(mrOk); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(mrCancel); });
    layout->addWidget(buttons);
}

TSetCovForm& SetCovForm() { return KeptForm<TSetCovForm>(); }

bool EditPasteurisationLimit() {
    TSetCovForm& form = SetCovForm();
    form.PUST->setValue(ConversionSettings().PuLimit);
    if (form.ShowModal() != mrOk)
        return false;
    ConversionSettings().PuLimit = static_cast<uint16_t>(form.PUST->value());
    // Kept in step with the limit: 65 in the spin box gives PuLimit 65 and the text "65".
    ConversionResults().Pasteurisation.PuReferenceText = QString::number(ConversionSettings().PuLimit);
    return true;
}

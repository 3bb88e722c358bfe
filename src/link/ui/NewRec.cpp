/*
 * Lets the user pick a recorder model from a combo box. Execute fills it, shows the form modally
 * and hands the choice back through the reference parameter; SelectType does the same with the
 * models allowed at present.
 */
#include "link/ui/NewRec.h"

#include "link/ComSettings.h"
#include "link/ui/ComDef.h"
#include "link/ui/OkCancelButtons.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

TNewRecForm::TNewRecForm(QWidget* parent) : TMasterForm(parent) {
    setObjectName(QStringLiteral("NewRecForm"));
    auto* layout = new QVBoxLayout(this);
    RecorderCombo = new QComboBox(this);
    RecorderCombo->setObjectName(QStringLiteral("RecorderCombo"));
    layout->addWidget(RecorderCombo);

    auto* buttons = CreateOkCancelButtons(this);
    layout->addWidget(buttons);
}

TNewRecForm::~TNewRecForm() = default;

void TNewRecForm::Load(std::span<const TLoggerType> Types, TLoggerType LoggerType) {
    // The edition is known only after start-up, so the caption is set at each showing.
    setWindowTitle(SelectRecorderTypeCaption());
    RecorderCombo->clear();
    // Each item carries its model number as data, so Selected needs no lookup by text or position.
    for (const TRecorderTypeEntry& e : RecorderTypeEntries(Types))
        RecorderCombo->addItem(e.Text, static_cast<int>(e.Model));
    RecorderCombo->setCurrentIndex(RecorderTypeIndex(Types, LoggerType));
}

bool TNewRecForm::Selected(TLoggerType& LoggerType) const {
    const QVariant data = RecorderCombo->currentData();
    // An empty combo box has no current data; LoggerType is then left as it was.
    if (!data.isValid())
        return false;
    LoggerType = ToLoggerType(data.toInt());
    return true;
}

bool TNewRecForm::Execute(std::span<const TLoggerType> Types, TLoggerType& LoggerType) {
    if (Types.empty())
        return false;
    Load(Types, LoggerType);
    CenterOnMainForm(*this);
    // Cancel leaves the caller's LoggerType untouched.
    if (ShowModal() != mrOk)
        return false;
    return Selected(LoggerType);
}

bool TNewRecForm::SelectType(TLoggerType& LoggerType) {
    // The span passed on views this local, which lives until Execute returns.
    const RArrayOfLoggerType types = AllowedRecorderTypes();
    return Execute(types, LoggerType);
}

TNewRecForm& NewRecForm() {
    return KeptForm<TNewRecForm>();
}

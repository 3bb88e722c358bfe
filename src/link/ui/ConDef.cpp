/*
 * Shows the connection options as check boxes and one group of radio buttons, and moves them to
 * and from a TConnectionOptionsState. EditConnectionOptions copies the options in for a model,
 * loads the form, runs it modally and copies the state back only on OK. Load also decides which of
 * the two optional boxes are shown, and State reports that decision back along with the values.
 */
#include "link/ui/ConDef.h"

#include "core/ConnectionOptions.h"
#include "core/CurrentLogger.h"
#include "link/ui/ComDef.h"
#include "link/ui/OkCancelButtons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TConDefForm::TConDefForm(QWidget* parent) : TMasterForm(parent) {
    setWindowTitle(QStringLiteral("Connection Options"));
    setObjectName(QStringLiteral("ConDefForm"));
    auto* layout = new QVBoxLayout(this);

    CRCBox = new QCheckBox(QStringLiteral("Perform CRC test when retrieving RID"), this);
    CRCBox->setObjectName(QStringLiteral("CRCBox"));
    CompareBox = new QCheckBox(QStringLiteral("Perform Comparison test on  RID in SNMS"), this);
    CompareBox->setObjectName(QStringLiteral("CompareBox"));
    DataEchoCheck = new QCheckBox(
        QStringLiteral("Check Data Echo in SNMS and updating settings in Disconnect and Retrieve Data"),
        this);
    DataEchoCheck->setObjectName(QStringLiteral("DataEchoCheck"));
    layout->addWidget(CRCBox);
    layout->addWidget(CompareBox);
    layout->addWidget(DataEchoCheck);

    RadioGroup1 = new QGroupBox(QStringLiteral("If data is in the recorder then:"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto* groupLayout = new QVBoxLayout(RadioGroup1);
    retrieveItems_ = new QButtonGroup(this);
    const QString items[] = {
        QStringLiteral("Don't retrieve the data automatically"),
        QStringLiteral("Automatic data retrieval upon connection"),
        QStringLiteral("Ask user whether to retrieve the data"),
    };
    // The button id is the index in items, so checkedId gives the option's number directly: "Ask
    // user" is id 2. Reordering the texts would change what a stored number means.
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(items[i], RadioGroup1);
        b->setObjectName(QStringLiteral("RetrieveItem%1").arg(i));
        retrieveItems_->addButton(b, i);
        groupLayout->addWidget(b);
    }
    layout->addWidget(RadioGroup1);

    TestBoard = new QCheckBox(QStringLiteral("Using a VornCom cable"), this);
    TestBoard->setObjectName(QStringLiteral("TestBoard"));
    layout->addWidget(TestBoard);

    auto* buttons = CreateOkCancelButtons(this);
    layout->addWidget(buttons);
}

TConDefForm::~TConDefForm() = default;

void TConDefForm::Load(const TConnectionOptionsState& State) {
    CRCBox->setChecked(State.CrcBox);
    CompareBox->setChecked(State.CompareBox);
    // A hidden box still receives its check mark, so State returns the loaded value unchanged for
    // an option the user never saw.
    DataEchoCheck->setVisible(State.EchoVisible);
    DataEchoCheck->setEnabled(State.EchoVisible);
    DataEchoCheck->setChecked(State.EchoChecked);
    // button() returns null for a number outside 0 to 2, and then the earlier choice in the group
    // stays.
    if (QAbstractButton* item = retrieveItems_->button(State.RetrieveItem))
        item->setChecked(true);
    TestBoard->setVisible(State.CableVisible);
    TestBoard->setEnabled(State.CableVisible);
    TestBoard->setChecked(State.CableChecked);
}

TConnectionOptionsState TConDefForm::State() const {
    TConnectionOptionsState s;
    s.CrcBox = CRCBox->isChecked();
    s.CompareBox = CompareBox->isChecked();
    // isVisible() is false while the form is hidden; the hidden flag is what was decided.
    s.EchoVisible = !DataEchoCheck->isHidden();
    s.EchoChecked = DataEchoCheck->isChecked();
    // checkedId is -1 while no radio button is checked.
    s.RetrieveItem = retrieveItems_->checkedId();
    s.CableVisible = !TestBoard->isHidden();
    s.CableChecked = TestBoard->isChecked();
    return s;
}

// The form is kept between showings, so the load before each one also discards edits left by a
// Cancel.
bool TConDefForm::EditConnectionOptions(TLoggerType Model) {
    Load(ConnectionOptionsCopyIn(Model));
    CenterOnMainForm(*this);
    if (ShowModal() != mrOk)
        return false;
    ConnectionOptionsCopyBack(State(), Model);
    return true;
}

TConDefForm& ConDefForm() {
    return KeptForm<TConDefForm>();
}

bool ShowConnectionOptions() {
    // Without a recorder there is no type to pick the options by, so nothing is shown.
    if (!CurrentLogger)
        return false;
    return ConDefForm().EditConnectionOptions(CurrentLogger->GetLoggerType());
}

/*
 * Builds the port and power dialog and carries its values in and out. Execute loads a state into
 * the widgets, shows the form modally and copies the choice back only on OK. The port buttons are
 * rebuilt at each load, with list indexes as their ids, while the rest of the form is kept between
 * showings.
 */
#include "link/ui/ComDef.h"

#include "link/ui/OkCancelButtons.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

void CenterOnMainForm(QWidget& Form) {
    // The size must be settled first, since the centring below uses the form's own rectangle.
    Form.adjustSize();
    QWidget* main = QApplication::activeWindow();
    // With no other active window there is nothing to centre on, and the form keeps its position.
    if (!main || main == &Form)
        return;
    Form.move(main->frameGeometry().center() - Form.rect().center());
}

TComForm::TComForm(QWidget* parent) : TMasterForm(parent) {
    setWindowTitle(QStringLiteral("Communication Definition"));
    setObjectName(QStringLiteral("ComForm"));
    auto* layout = new QVBoxLayout(this);

    auto* power = new QGroupBox(QStringLiteral("Port enable / Power :"), this);
    auto* powerLayout = new QHBoxLayout(power);
    RbPON = new QRadioButton(QStringLiteral("ON"), power);
    RbPON->setObjectName(QStringLiteral("RbPON"));
    RbPOFF = new QRadioButton(QStringLiteral("OFF"), power);
    RbPOFF->setObjectName(QStringLiteral("RbPOFF"));
    powerLayout->addWidget(RbPON);
    powerLayout->addWidget(RbPOFF);
    layout->addWidget(power);

    auto* ports = new QGroupBox(QStringLiteral("Select communication port"), this);
    ports->setObjectName(QStringLiteral("AvailablePorts"));
    auto* portsLayout = new QVBoxLayout(ports);
    portGrid_ = new QGridLayout;
    portsLayout->addLayout(portGrid_);
    // Groups the port buttons for exclusive choice and maps the checked one to its id; it does not
    // place them.
    AvailablePorts = new QButtonGroup(this);
    // Pseudo-terminals and other devices the system does not list are typed by path.
    auto* pathRow = new QHBoxLayout;
    auto* pathLabel = new QLabel(QStringLiteral("Device path:"), ports);
    typedPath_ = new QLineEdit(ports);
    typedPath_->setObjectName(QStringLiteral("TypedPath"));
    typedPath_->setPlaceholderText(QStringLiteral("/dev/..."));
    pathLabel->setBuddy(typedPath_);
    pathRow->addWidget(pathLabel);
    pathRow->addWidget(typedPath_);
    portsLayout->addLayout(pathRow);
    layout->addWidget(ports);

    auto* buttons = CreateOkCancelButtons(this);
    layout->addWidget(buttons);
}

TComForm::~TComForm() = default;

void TComForm::Load(const TComDefState& State) {
    // Kept whole so that State can return the fields the widgets do not show.
    loaded_ = State;
    RbPON->setChecked(State.PowerOn);
    RbPOFF->setChecked(!State.PowerOn);

    // buttons() returns a copy of the list, so removing from the group inside the loop does not
    // disturb it.
    for (QAbstractButton* b : AvailablePorts->buttons()) {
        AvailablePorts->removeButton(b);
        delete b; // owned by the group box; rebuilt at each showing
    }
    const int count = static_cast<int>(State.Ports.size());
    const int rows = (count + 1) / 2; // two columns, filled top to bottom
    for (int i = 0; i < count; ++i) {
        auto* b = new QRadioButton(State.Ports[static_cast<std::size_t>(i)].Text);
        b->setObjectName(QStringLiteral("Port%1").arg(i));
        AvailablePorts->addButton(b, i);
        // With 5 ports there are 3 rows: indexes 0 to 2 fill the first column, and index 4 lands
        // in row 1 of the second.
        portGrid_->addWidget(b, rows ? i % rows : 0, rows ? i / rows : 0);
        b->setChecked(i == State.Selected);
    }
    typedPath_->setText(State.TypedPath);
}

TComDefState TComForm::State() const {
    TComDefState s = loaded_;
    s.PowerOn = RbPON->isChecked();
    // The id is the index into Ports, or -1 when no port is checked.
    s.Selected = AvailablePorts->checkedId();
    s.TypedPath = typedPath_->text();
    return s;
}

bool TComForm::Execute(bool& PowerOn, QString& PortNumber) {
    return Execute(ComDefCopyIn(PowerOn, PortNumber), PowerOn, PortNumber);
}

// Cancel returns before the copy back, leaving PowerOn and PortNumber as they were.
bool TComForm::Execute(const TComDefState& Initial, bool& PowerOn, QString& PortNumber) {
    Load(Initial);
    CenterOnMainForm(*this);
    if (ShowModal() != mrOk)
        return false;
    ComDefCopyBack(State(), PowerOn, PortNumber);
    return true;
}

// The same instance serves each call; Load replaces choices left from a cancelled showing.
TComForm& ComForm() {
    return KeptForm<TComForm>();
}
